#pragma once
// A combo box with an edit field whose frame, drop-down button and list size belong to the
// class built on it: the control paints itself through Paint on a canvas (the edit field, a
// child, is drawn over it), places the edit field where the class puts it, and asks the class
// for the size and the scrolling of the drop-down list when it drops down. Items are drawn
// one line each at a fixed ItemHeight.

#include <memory>

#include "platform/components/Font.h"
#include "platform/forms/Controls.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/Classes.h"

namespace vemora {

class TCustomComboBox : public TControl {
 public:
  explicit TCustomComboBox(TWinControl* AParent);
  ~TCustomComboBox() override;

  // The list items; Sorted keeps them in order.
  TStringList& Items() { return FItems; }
  const TStringList& Items() const { return FItems; }
  bool Sorted() const { return FItems.Sorted(); }
  void SetSorted(bool v) { FItems.SetSorted(v); }
  // The selected item, -1 for none (also when the text was typed over). Setting it shows the
  // item's text; OnClick and OnChange do not run.
  int ItemIndex() const;
  void SetItemIndex(int v);
  // The edit field's text; setting it keeps ItemIndex.
  UnicodeString Text() const;
  void SetText(const UnicodeString& v);
  // The caret position and the length of the selection in the edit field.
  int SelStart() const;
  void SetSelStart(int v);
  int SelLength() const;
  void SetSelLength(int v);
  // The most characters the edit field takes (0: no limit).
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int v);
  // Items shown at once in the list before it scrolls (8 by default).
  int DropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(int v) { FDropDownCount = v; }
  // Height of one item in the list, pixels.
  int ItemHeight() const { return FItemHeight; }
  void SetItemHeight(int v) { FItemHeight = v > 0 ? v : 1; }
  // Whether the edit field refuses typing (the list still selects).
  bool EditReadOnly() const;
  void SetEditReadOnly(bool v);
  // Background of the control and of its edit field (clWindow by default).
  TColor Color() const { return FColor; }
  void SetColor(TColor v);
  // The control's font; a change applies at once and calls FontChanged.
  TFont& Font() { return FFont; }

  // The list is shown under the control.
  bool DroppedDown() const;
  void SetDroppedDown(bool v);
  // The edit field has the keyboard focus.
  bool EditFocused() const;
  // Where the edit field lies in the control.
  TRect EditBounds() const;
  void SetEditBounds(int ALeft, int ATop, int AWidth, int AHeight);
  // The shown list's bounds on the screen and its first visible item (empty and -1 when the
  // list is not shown).
  TRect ListBounds() const;
  int ListTopIndex() const;

  // Acts as the user choosing item index in the list: selects it, closes the list, runs
  // OnClick and OnChange.
  void SelectItem(int index);
  // Acts as the user typing these characters into the edit field.
  void TypeText(const UnicodeString& text);

  TNotifyEvent OnChange;
  TNotifyEvent OnClick;
  TNotifyEvent OnDropDown;

  // ---- what a class built on it overrides (called by the layer) ----
  // Draws the control onto Canvas (its size; already filled with Color).
  virtual void Paint(TCanvas& Canvas) {}
  // The control has taken the size Width x Height.
  virtual void WindowPosChanging(int Width, int Height) {}
  // The list is about to be shown Width x Height (the control's width and DropDownCount
  // items); the values set here are used.
  virtual void ListWindowPosChanging(int& Width, int& Height) {}
  // The list asks to scroll TopIndex (the selected item) to its top; false leaves it at the
  // first item.
  virtual bool ListSetTopIndex(int TopIndex) { return true; }
  // A character typed into the edit field. The platform's handling puts it in and completes
  // the text from the first item that begins with it, selecting the completed part; setting
  // Key to 0 swallows it.
  virtual void KeyPress(char16_t& Key);
  virtual void MouseEnter() {}
  virtual void MouseLeave() {}
  // The edit field got (true) or lost the keyboard focus.
  virtual void EditFocusChanged(bool Focused) {}
  // The list was closed.
  virtual void CloseUp() {}
  virtual void EnabledChanged() {}
  virtual void FontChanged() {}
  // The text was set by code.
  virtual void TextSet() {}

  // Paints the control onto a fresh canvas of its size: what it shows under its edit field.
  std::unique_ptr<TBitmapCanvas> PaintToCanvas();

 private:
  struct Impl;
  friend struct Impl;
  std::unique_ptr<Impl> FImpl;
  TStringList FItems;
  int FItemIndex = -1;
  int FDropDownCount = 8;
  int FItemHeight = 16;
  int FMaxLength = 0;
  TColor FColor = clWindow;
  TFont FFont;
  void ApplyFont();
  void ApplyColors();
  void ShowList();
};

}  // namespace vemora
