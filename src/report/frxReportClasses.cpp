/*
 * Registers each report object class with the runtime's class registry, so a template reader can
 * create objects from the class names it meets. The bands, pages, report and style item are listed
 * directly here, while the view and dialog classes come from two helper functions.
 */
#include "report/frxReportClasses.h"

#include "report/frxBands.h"
#include "report/frxDialogControls.h"
#include "report/frxPages.h"
#include "report/frxReport.h"
#include "report/frxViewClasses.h"

namespace vemora {

void frxRegisterReportClasses() {
  // The work sits in the initialiser of a local static, so the language runs it once and makes
  // other threads wait for it. If it throws, the next call tries again. Nothing called from the
  // lambda may call this function, as re-entering the initialisation is undefined.
  static const bool done = [] {
    for (const TClassInfo* c : {
             &TfrxChild::StaticClassInfo(),         &TfrxColumnFooter::StaticClassInfo(),
             &TfrxColumnHeader::StaticClassInfo(),  &TfrxMasterData::StaticClassInfo(),
             &TfrxDetailData::StaticClassInfo(),    &TfrxSubdetailData::StaticClassInfo(),
             &TfrxDataBand4::StaticClassInfo(),     &TfrxDataBand5::StaticClassInfo(),
             &TfrxDataBand6::StaticClassInfo(),     &TfrxDialogPage::StaticClassInfo(),
             &TfrxFooter::StaticClassInfo(),        &TfrxGroupFooter::StaticClassInfo(),
             &TfrxGroupHeader::StaticClassInfo(),   &TfrxHeader::StaticClassInfo(),
             &TfrxOverlay::StaticClassInfo(),       &TfrxPageFooter::StaticClassInfo(),
             &TfrxPageHeader::StaticClassInfo(),    &TfrxReport::StaticClassInfo(),
             &TfrxReportPage::StaticClassInfo(),    &TfrxReportSummary::StaticClassInfo(),
             &TfrxReportTitle::StaticClassInfo(),   &TfrxSubreport::StaticClassInfo(),
             &TfrxNullBand::StaticClassInfo(),      &TfrxDataPage::StaticClassInfo(),
             &TfrxStyleItem::StaticClassInfo()})
      RegisterClass(*c);
    // TfrxCustomMemoView, TfrxFrame, TfrxHighlight, TfrxLineView, TfrxMemoView, TfrxPictureView,
    // TfrxShapeView, TfrxSysMemoView and TfrxCustomLineView, and the dot-matrix and check-box objects.
    frxRegisterViewClasses();
    frxRegisterDialogClasses();
    return true;
  }();
  (void)done;
}

}  // namespace vemora
