#pragma once
// The standard controls: label, button, edit, check box, radio button, combo box, list box,
// group box and panel. Each is a thin class over one Qt widget.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/forms/Controls.h"
#include "platform/rtl/Classes.h"

namespace vemora {

class TItemStrings;

class TLabel : public TControl {
 public:
  VEMORA_CLASS_INFO(TLabel)
  explicit TLabel(TWinControl* AParent);
  UnicodeString Caption() const;
  void SetCaption(const UnicodeString& v);
  // Sized to its text (the default) or fixed.
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool v);
  bool WordWrap() const;
  void SetWordWrap(bool v);
  // Horizontal placement of the text: taLeftJustify 0, taRightJustify 1, taCenter 2.
  int Alignment() const;
  void SetAlignment(int v);
  // Vertical placement of the text: tlTop 0, tlCenter 1, tlBottom 2.
  int Layout() const;
  void SetLayout(int v);
  // Pressing the label's accelerator focuses this control.
  void SetFocusControl(TControl* control);

 private:
  bool FAutoSize = true;
};

class TButton : public TControl {
 public:
  VEMORA_CLASS_INFO(TButton)
  explicit TButton(TWinControl* AParent);
  UnicodeString Caption() const;
  void SetCaption(const UnicodeString& v);
  // Clicking sets the form's ModalResult to this value when it is not mrNone.
  int ModalResult() const { return FModalResult; }
  void SetModalResult(int v) { FModalResult = v; }
  // Enter in the form clicks the default button; Esc clicks the cancel button.
  bool Default() const { return FDefault; }
  void SetDefault(bool v);
  bool Cancel() const { return FCancel; }
  void SetCancel(bool v) { FCancel = v; }
  // Drawn without a raised frame until the mouse is over it.
  void SetFlat(bool v);
  // Acts as a click by the user.
  void Click();
  TNotifyEvent OnClick;

 private:
  int FModalResult = 0;
  bool FDefault = false;
  bool FCancel = false;
};

class TEdit : public TControl {
 public:
  VEMORA_CLASS_INFO(TEdit)
  explicit TEdit(TWinControl* AParent);
  // Stops the widget's events before the handlers go: the widget outlives them (TControl frees
  // it), and a focused one still reports losing the focus as it is deleted.
  ~TEdit() override;
  UnicodeString Text() const;
  // Sets the text (OnChange runs).
  void SetText(const UnicodeString& v);
  // Only the digits 0-9 can be typed.
  void SetNumbersOnly(bool v);
  bool ReadOnly() const;
  void SetReadOnly(bool v);
  int MaxLength() const;
  void SetMaxLength(int v);
  // A character other than 0 masks what is typed (the password form); 0 shows the text.
  void SetPasswordChar(char16_t v);
  char16_t PasswordChar() const;
  // The password character as scripts see it: one character, or empty for none.
  UnicodeString PasswordCharText() const;
  void SetPasswordCharText(const UnicodeString& v);
  // ecNormal 0, ecUpperCase 1, ecLowerCase 2: the text shown and held is converted as typed or set.
  int CharCase() const;
  void SetCharCase(int v);
  // A frame around the text (the default) or none.
  void SetBorder(bool v);
  void SelectAll();
  TNotifyEvent OnChange;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;

 private:
  // Watches the widget's keys and focus and carries its change signal to the handlers.
  std::unique_ptr<QObject> FWatcher;
};

// Check box and radio button; radio buttons with the same parent exclude one another.
class TButtonControl : public TControl {
 public:
  VEMORA_CLASS_INFO(TButtonControl)
  using TControl::TControl;
  UnicodeString Caption() const;
  void SetCaption(const UnicodeString& v);
  bool Checked() const;
  // Sets the state; OnClick runs when it changes, as when the user clicks.
  void SetChecked(bool v);
  void Click();
  TNotifyEvent OnClick;
};

class TCheckBox : public TButtonControl {
 public:
  VEMORA_CLASS_INFO(TCheckBox)
  explicit TCheckBox(TWinControl* AParent);
  // cbUnchecked 0, cbChecked 1, cbGrayed 2; code may set cbGrayed even when the user cannot.
  int State() const;
  void SetState(int v);
  // Whether clicks pass through the grayed state too.
  bool AllowGrayed() const;
  void SetAllowGrayed(bool v);
  // taLeftJustify 0: the text left of the box; taRightJustify 1 (the default): right of it.
  int Alignment() const;
  void SetAlignment(int v);
};

class TRadioButton : public TButtonControl {
 public:
  VEMORA_CLASS_INFO(TRadioButton)
  explicit TRadioButton(TWinControl* AParent);
};

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TComboBox : public TControl {
 public:
  VEMORA_CLASS_INFO(TComboBox)
  explicit TComboBox(TWinControl* AParent, TComboBoxStyle AStyle = csDropDownList);
  ~TComboBox() override;
  // csDropDown and csSimple have an edit field; the others choose from the list only (the
  // owner-drawn styles draw as csDropDownList).
  TComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TComboBoxStyle v);
  // The list is shown under the control.
  bool DroppedDown() const;
  void SetDroppedDown(bool v);
  // The item list; changing it changes the control at once.
  TStrings& Items();
  int ItemIndex() const;
  // Selects an item (-1: none); OnClick does not run.
  void SetItemIndex(int v);
  // The text of the selected item, or the edited text of a csDropDown box.
  UnicodeString Text() const;
  void SetText(const UnicodeString& v);
  // Height of each item in the list, pixels.
  void SetItemHeight(int v);
  // Size of the item pictures; each item may carry a picture (PNG or BMP bytes), drawn without
  // the colour of its bottom-left pixel.
  void SetImageSize(int width, int height);
  void SetItemPicture(int index, const uint8_t* data, size_t size);
  int DropDownCount() const;
  void SetDropDownCount(int v);
  // The items are kept in order (case-insensitive); sorting keeps each item's object.
  bool Sorted() const;
  void SetSorted(bool v);
  // The user chose an item (or SelectItem was called).
  TNotifyEvent OnClick;
  TNotifyEvent OnChange;
  // Acts as the user choosing item index: selects it and runs OnClick and OnChange.
  void SelectItem(int index);
  // The list is about to be shown / was closed.
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;

 private:
  std::unique_ptr<TItemStrings> FItems;
  bool FSelecting = false;
  TComboBoxStyle FStyle;
};

class TListBox : public TControl {
 public:
  VEMORA_CLASS_INFO(TListBox)
  explicit TListBox(TWinControl* AParent);
  ~TListBox() override;
  TStrings& Items();
  int ItemIndex() const;
  void SetItemIndex(int v);
  // Several entries may be selected at once.
  bool MultiSelect() const;
  void SetMultiSelect(bool v);
  int SelCount() const;
  bool Selected(int index) const;
  // Raises EListError for an index outside the items.
  void SetSelected(int index, bool v);
  // The items are kept in order (case-insensitive); sorting keeps each item's object.
  bool Sorted() const;
  void SetSorted(bool v);
  // lbStandard 0, lbOwnerDrawFixed 1, lbOwnerDrawVariable 2; the items draw as text in each.
  int Style() const { return FStyle; }
  void SetStyle(int v) { FStyle = v; }
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;

 private:
  std::unique_ptr<TItemStrings> FItems;
  int FStyle = 0;
};

class TGroupBox : public TWinControl {
 public:
  VEMORA_CLASS_INFO(TGroupBox)
  explicit TGroupBox(TWinControl* AParent);
  UnicodeString Caption() const;
  void SetCaption(const UnicodeString& v);
  // Children are placed relative to the box's outer top-left corner, under the caption line.
  QWidget* ClientWidget() const override { return Widget(); }
};

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

class TPanel : public TWinControl {
 public:
  explicit TPanel(TWinControl* AParent);
  UnicodeString Caption() const;
  void SetCaption(const UnicodeString& v);
  void SetBevelOuter(TBevelCut v);
  // Background colour as 0x00BBGGRR.
  void SetColor(uint32_t v);
  // Follows the parent's size on the given side (alNone: stays where it is put).
  void SetAlign(TAlign v);
  TAlign Align() const;
};

}  // namespace vemora
