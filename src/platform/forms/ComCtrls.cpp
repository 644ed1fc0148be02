#include "platform/forms/ComCtrls.h"

#include <QProgressBar>

#include <algorithm>

namespace vemora {

TProgressBar::TProgressBar(TWinControl* AParent) : TControl(AParent) {
  auto* w = new QProgressBar;
  w->setTextVisible(false);
  w->setOrientation(Qt::Horizontal);
  SetWidget(w);
  Update();
}

void TProgressBar::SetMin(int v) { SetRange(v, std::max(v, FMax)); }
void TProgressBar::SetMax(int v) { SetRange(std::min(FMin, v), v); }

void TProgressBar::SetRange(int AMin, int AMax) {
  FMin = AMin;
  FMax = std::max(AMin, AMax);
  FPosition = std::clamp(FPosition, FMin, FMax);
  Update();
}

void TProgressBar::SetPosition(int v) {
  FPosition = std::clamp(v, FMin, FMax);
  Update();
}

void TProgressBar::StepIt() {
  int next = FPosition + FStep;
  if (next > FMax) next = FMin + (next - FMax - 1);
  SetPosition(next);
}

void TProgressBar::Update() {
  auto* w = static_cast<QProgressBar*>(Widget());
  if (w == nullptr) return;
  // A bar of range 0..0 would show Qt's "busy" animation; the platform shows an empty bar.
  w->setRange(FMin, FMax > FMin ? FMax : FMin + 1);
  w->setValue(FPosition);
}

}  // namespace vemora
