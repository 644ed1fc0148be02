// The XML reader of templates and prepared files.

#include "FuzzSupport.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Streams.h"
#include "report/XMLDocument.h"

using namespace vemora;

VEMORA_FUZZ_TARGET {
  TMemoryStream stream(fuzz::Bytes(Data, Size));
  TfrxXMLDocument doc;
  try {
    doc.LoadFromStream(stream);
  } catch (const Exception&) {
  }
  return 0;
}
