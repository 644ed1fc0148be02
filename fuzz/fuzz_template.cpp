// A whole template: XML, every report class's properties, PropData, pictures, references.

#include "FuzzSupport.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Streams.h"
#include "report/frxReport.h"

using namespace vemora;

VEMORA_FUZZ_TARGET {
  fuzz::InitReport();
  TMemoryStream stream(fuzz::Bytes(Data, Size));
  TfrxReport report;
  report.EngineOptions()->SetNewSilentMode(simReThrow);
  try {
    report.LoadFromStream(stream);
  } catch (const Exception&) {
  }
  return 0;
}
