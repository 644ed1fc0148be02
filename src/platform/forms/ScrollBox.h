#pragma once
// A windowed control whose client area scrolls: controls placed in it beyond its size are
// reached through scroll bars that appear when needed.

#include "platform/forms/Controls.h"

namespace vemora {

class TScrollBox : public TWinControl {
 public:
  VEMORA_CLASS_INFO(TScrollBox)
  explicit TScrollBox(TWinControl* AParent);
  // The scrolled area that holds the controls; it grows to take in every control placed in it.
  QWidget* ClientWidget() const override;
};

// A component that holds non-visual components (datasets, dialogs) for scripts and forms.
class TDataModule : public TComponent {
 public:
  VEMORA_CLASS_INFO(TDataModule)
  explicit TDataModule(TComponent* AOwner) : TComponent(AOwner) {}
};

}  // namespace vemora
