#pragma once
// Pictures, the up-down pair of an edit and timers.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/forms/StdCtrls.h"

namespace vemora {

// Shows a picture at its top-left corner. Pixels equal to the picture's bottom-left pixel
// are left out when Transparent is set (the platform's masked drawing).
class TImage : public TControl {
 public:
  explicit TImage(TWinControl* AParent);
  // A PNG or BMP picture; false when the bytes are not a picture.
  bool LoadFromBytes(const uint8_t* data, size_t size);
  // Shows the same picture as another image.
  void AssignPicture(const TImage& source);
  bool Empty() const { return FBytes.empty(); }
  void SetTransparent(bool v);
  void SetCenter(bool v);
  // Fills the area outside the picture with this colour (0x00BBGGRR); by default the parent's.
  void SetColor(uint32_t v);
  TNotifyEvent OnClick;

 private:
  void Refresh();
  std::vector<uint8_t> FBytes;
  bool FTransparent = false;
  bool FCenter = false;
};

// Arrow buttons attached to an edit that hold a number.
class TUpDown : public TControl {
 public:
  explicit TUpDown(TWinControl* AParent);
  int Min() const { return FMin; }
  int Max() const { return FMax; }
  void SetMin(int v) { FMin = v; }
  void SetMax(int v) { FMax = v; }
  // The number; setting it writes it into the associated edit.
  int Position() const;
  void SetPosition(int v);
  // The edit shown with the arrows; they are placed at its right side.
  void SetAssociate(TEdit* edit);
  TEdit* Associate() const { return FAssociate; }
  // Acts as a click on the upper (true) or lower arrow.
  void Step(bool up);
  TNotifyEvent OnClick;

 private:
  int FMin = 0;
  int FMax = 100;
  int FPosition = 0;
  TEdit* FAssociate = nullptr;
};

// Calls OnTimer every Interval milliseconds while Enabled, from the message loop.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;
  int Interval() const { return FInterval; }
  void SetInterval(int v);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool v);
  TNotifyEvent OnTimer;

 private:
  void Update();
  struct Impl;
  std::unique_ptr<Impl> FImpl;
  int FInterval = 1000;
  bool FEnabled = true;
};

}  // namespace vemora
