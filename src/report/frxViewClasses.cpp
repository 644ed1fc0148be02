#include "report/frxViewClasses.h"

#include "report/frxCheckBox.h"
#include "report/frxDotMatrix.h"
#include "report/frxLineView.h"
#include "report/frxMemoView.h"
#include "report/frxPictureView.h"
#include "report/frxRegistries.h"

namespace vemora {

namespace {

void Register() {
  // The report unit's lookups by class name (the views, frame and highlight of its 34).
  for (const TClassInfo* c :
       {&TfrxCustomMemoView::StaticClassInfo(), &TfrxFrame::StaticClassInfo(), &TfrxHighlight::StaticClassInfo(),
        &TfrxLineView::StaticClassInfo(), &TfrxMemoView::StaticClassInfo(), &TfrxPictureView::StaticClassInfo(),
        &TfrxShapeView::StaticClassInfo(), &TfrxSysMemoView::StaticClassInfo(),
        &TfrxCustomLineView::StaticClassInfo()})
    RegisterClass(*c);
  // The check-box unit.
  frxObjectRegistry().RegisterObject1(&TfrxCheckBoxView::StaticClassInfo(), nullptr, UnicodeString(),
                                      UnicodeString(), 0, 24);
  // The dot-matrix unit: its page by class name, its objects in the object-class registry.
  RegisterClass(TfrxDMPPage::StaticClassInfo());
  const TfrxObjectCategories dmp = 1 << ctDMP;
  frxObjectRegistry().RegisterObject1(&TfrxDMPMemoView::StaticClassInfo(), nullptr, UnicodeString(),
                                      UnicodeString(), 0, 2, dmp);
  frxObjectRegistry().RegisterObject1(&TfrxDMPLineView::StaticClassInfo(), nullptr, UnicodeString(),
                                      UnicodeString(), 0, 5, dmp);
  frxObjectRegistry().RegisterObject1(&TfrxDMPCommand::StaticClassInfo(), nullptr, UnicodeString(),
                                      UnicodeString(), 0, 21, dmp);
}

}  // namespace

void frxRegisterViewClasses() {
  static const bool done = (Register(), true);
  (void)done;
}

}  // namespace vemora
