#include "report/frxDialogComponent.h"

#include "platform/components/Filer.h"
#include "platform/rtl/Math.h"

namespace vemora {

const TClassInfo& TfrxDialogComponent::StaticClassInfo() {
  static const TClassInfo* info =
      TClassBuilder<TfrxDialogComponent>("TfrxDialogComponent", &TfrxReportComponent::StaticClassInfo()).Build();
  return *info;
}

TfrxDialogComponent::TfrxDialogComponent(TComponent* AOwner) : TfrxReportComponent(AOwner) {
  FComponentStyle &= static_cast<TfrxComponentStyle>(~csPreviewVisible);
  FWidth = 28;
  FHeight = 28;
}

TfrxDialogComponent::~TfrxDialogComponent() = default;

void TfrxDialogComponent::DefineProperties(TFiler& Filer) {
  TfrxReportComponent::DefineProperties(Filer);
  const bool inReport = ReportComponent() != nullptr;
  Filer.DefineProperty(
      u"pLeft", [this](TReader& r) { FLeft = static_cast<double>(r.ReadInteger()); },
      [this](TWriter& w) { w.WriteInteger(Round(FLeft)); }, inReport);
  Filer.DefineProperty(
      u"pTop", [this](TReader& r) { FTop = static_cast<double>(r.ReadInteger()); },
      [this](TWriter& w) { w.WriteInteger(Round(FTop)); }, inReport);
}

}  // namespace vemora
