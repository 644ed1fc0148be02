// The prepared-report reader: pages, outline, anchors, picture cache; every page is rebuilt.

#include "FuzzSupport.h"
#include "engine/frxPreviewPages.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Streams.h"
#include "report/frxPages.h"
#include "report/frxReport.h"

using namespace vemora;

VEMORA_FUZZ_TARGET {
  fuzz::InitReport();
  static const bool registered = (frxRegisterPreviewPages(), true);
  (void)registered;
  TMemoryStream stream(fuzz::Bytes(Data, Size));
  TfrxReport report;
  report.EngineOptions()->SetNewSilentMode(simReThrow);
  auto* pages = dynamic_cast<TfrxPreviewPages*>(report.PreviewPages());
  if (!pages) return 0;
  try {
    pages->LoadFromStream(stream);
    // The bound of 20 limits the cost of one input: a stream holding 500 pages has only pages 0 to
    // 19 rebuilt. Count() is read again on each pass, so the index stays below the current count.
    for (int32_t i = 0; i < pages->Count() && i < 20; ++i) {
      pages->GetPage(i);
      pages->GetPageSize(i);
    }
  } catch (const Exception&) {
  }
  return 0;
}
