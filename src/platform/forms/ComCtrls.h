#pragma once
// The progress bar of the common controls.

#include "platform/forms/Controls.h"

namespace vemora {

// A horizontal bar filled in proportion to Position between Min and Max; no text on it.
class TProgressBar : public TControl {
 public:
  explicit TProgressBar(TWinControl* AParent);
  int Min() const { return FMin; }
  int Max() const { return FMax; }
  // Changing a bound keeps Position inside the range.
  void SetMin(int v);
  void SetMax(int v);
  void SetRange(int AMin, int AMax);
  int Position() const { return FPosition; }
  // Clamped to Min..Max.
  void SetPosition(int v);
  // The amount StepIt adds (1 by default).
  int Step() const { return FStep; }
  void SetStep(int v) { FStep = v; }
  // Position + Step, wrapping to Min when it passes Max (as the platform's bar does).
  void StepIt();

 private:
  void Update();
  int FMin = 0;
  int FMax = 100;
  int FPosition = 0;
  int FStep = 10;
};

}  // namespace vemora
