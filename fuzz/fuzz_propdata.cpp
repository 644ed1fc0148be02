// The binary property reader (PropData) into report objects: a page, a memo and a picture view.

#include "FuzzSupport.h"
#include "platform/components/Filer.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Streams.h"
#include "report/frxMemoView.h"
#include "report/frxPages.h"
#include "report/frxPictureView.h"
#include "report/frxReport.h"

using namespace vemora;

VEMORA_FUZZ_TARGET {
  fuzz::InitReport();
  if (Size == 0) return 0;
  TfrxReport report;
  auto* page = new TfrxReportPage(&report);
  page->SetName(u"Page1");
  auto* memo = new TfrxMemoView(page);
  memo->SetName(u"Memo1");
  auto* picture = new TfrxPictureView(page);
  picture->SetName(u"Picture1");
  // The first byte picks the object, the rest is its property data.
  TPersistent* targets[] = {&report, page, memo, picture};
  TPersistent* target = targets[Data[0] % 4];
  TMemoryStream stream(fuzz::Bytes(Data + 1, Size - 1));
  TReader reader(stream);
  reader.SetRoot(&report);
  try {
    while (stream.Position() < stream.Size()) reader.ReadProperty(*target);
    reader.FixupReferences();
  } catch (const Exception&) {
  }
  return 0;
}
