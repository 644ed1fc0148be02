#pragma once
// The base of non-visual report objects (datasets, databases): kept out of prepared pages, its
// position travels rounded in the binary properties pLeft and pTop.

#include <memory>

#include "report/frxComponent.h"

namespace vemora {

class TfrxDialogComponent : public TfrxReportComponent {
 public:
  VEMORA_CLASS_INFO(TfrxDialogComponent)
  // Not in prepared pages; 28 x 28 pixels.
  explicit TfrxDialogComponent(TComponent* AOwner);
  // Frees the wrapped component.
  ~TfrxDialogComponent() override;

  // pLeft and pTop: written (rounded) only while the object belongs to a report.
  void DefineProperties(TFiler& Filer) override;
  // The design-time look: width and height back to 28, a raised 28 x 28 square at Left, Top
  // with the class's object picture when one is registered, the name centred below it.
  // Scale and offsets are not used.
  void Draw(TCanvas* Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY) override;

  // The wrapped platform component (owned; may be none).
  TComponent* Component() const { return FComponent.get(); }
  void SetComponent(TComponent* Value) { FComponent.reset(Value); }
  int32_t ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int32_t v) { FImageIndex = v; }

 protected:
  std::unique_ptr<TComponent> FComponent;
  int32_t FImageIndex = 0;
};

}  // namespace vemora
