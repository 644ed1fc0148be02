#pragma once
// A tab strip: a row of captioned tabs, each holding an object and showing the image of its
// index from the strip's images. Selecting a tab by hand fires OnChange; selecting or deleting
// tabs from code does not.

#include <memory>

#include "platform/forms/ScrollingControl.h"
#include "platform/graphics/Canvas.h"

namespace vemora {

class TTabControl : public TWinControl {
 public:
  explicit TTabControl(TWinControl* AParent);
  ~TTabControl() override;

  int TabCount() const;
  // Appends a tab; returns its index.
  int AddTab(const UnicodeString& Caption, void* Object);
  void DeleteTab(int Index);
  UnicodeString TabCaption(int Index) const;
  void* TabObject(int Index) const;
  // The selected tab, -1 for none.
  int TabIndex() const;
  void SetTabIndex(int Index);
  // The tab's rectangle in the strip's client coordinates.
  TRect TabRect(int Index) const;

  // The images of the tabs, 16 x 16: tab i shows image i. A picture is added with the pixels of
  // TransparentColor left out (a masked image).
  int ImageCount() const;
  void AddImage(TBitmapCanvas& Picture, TColor TransparentColor);

  // Acts as the user pressing on tab Index: it is selected and OnChange fires.
  void ClickTab(int Index);

  TNotifyEvent OnChange;
  TMouseEvent OnMouseUp;

  // Called by the layer.
  void DoChange() {
    if (OnChange) OnChange(this);
  }
  void DoMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
  }

 private:
  void RefreshIcons();
  struct Impl;
  std::unique_ptr<Impl> FImpl;
};

}  // namespace vemora
