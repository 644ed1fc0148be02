#pragma once
// The dialog controls a template can place on a dialog page: label, edit, memo, button, check
// box, radio button, list box, combo box, date edit, group box, panel, bevel and image. Each wraps one
// platform control of the same kind; group boxes and panels hold other dialog controls.

#include "report/frxDialogControl.h"

namespace vemora {

class TLabel;
class TEdit;
class TMemo;
class TButton;
class TCheckBox;
class TRadioButton;
class TListBox;
class TComboBox;
class TDateEdit;
class TGroupBox;
class TPanel;
class TBevel;
class TImage;
class TfrxPicture;

extern const TEnumNames frxScrollStyleNames;    // ssNone, ssHorizontal, ssVertical, ssBoth
extern const TEnumNames frxComboBoxStyleNames;  // csDropDown, csSimple, csDropDownList, ...
extern const TEnumNames frxBevelCutNames;       // bvNone, bvLowered, bvRaised, bvSpace
extern const TEnumNames frxBevelShapeNames;     // bsBox, bsFrame, bsTopLine, ...
extern const TEnumNames frxBevelStyleNames;     // bsLowered, bsRaised

// Registers the dialog control classes (object-class registry, category "dialog", and with it
// the class registry) and the two base classes (class registry). Idempotent.
void frxRegisterDialogClasses();

class TfrxLabelControl : public TfrxDialogControl {
 public:
  VEMORA_CLASS_INFO(TfrxLabelControl)
  explicit TfrxLabelControl(TComponent* AOwner);
  TLabel* Label() const;
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool v);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool v);

 private:
  bool FAutoSize = true;
  bool FWordWrap = false;
};

class TfrxEditControl : public TfrxDialogControl {
 public:
  VEMORA_CLASS_INFO(TfrxEditControl)
  explicit TfrxEditControl(TComponent* AOwner);
  TEdit* Edit() const;
  UnicodeString Text() const;
  void SetText(const UnicodeString& v);
  int32_t MaxLength() const { return FMaxLength; }
  void SetMaxLength(int32_t v);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool v);
  const UnicodeString& OnChange() const { return FOnChange; }
  void SetOnChange(const UnicodeString& v) { FOnChange = v; }

 private:
  int32_t FMaxLength = 0;
  bool FReadOnly = false;
  UnicodeString FOnChange;
};

class TfrxMemoControl : public TfrxDialogControl {
 public:
  VEMORA_CLASS_INFO(TfrxMemoControl)
  explicit TfrxMemoControl(TComponent* AOwner);
  TMemo* Memo() const;
  // The lines as one text (CR LF between lines).
  UnicodeString Text() const;
  void SetText(const UnicodeString& v);
  bool ReadOnly() const;
  void SetReadOnly(bool v);
  int32_t ScrollBars() const;
  void SetScrollBars(int32_t v);
  bool WordWrap() const;
  void SetWordWrap(bool v);
  const UnicodeString& OnChange() const { return FOnChange; }
  void SetOnChange(const UnicodeString& v) { FOnChange = v; }

 private:
  UnicodeString FOnChange;
};

class TfrxButtonControl : public TfrxDialogControl {
 public:
  VEMORA_CLASS_INFO(TfrxButtonControl)
  explicit TfrxButtonControl(TComponent* AOwner);
  TButton* Button() const;
  bool Cancel() const;
  void SetCancel(bool v);
  bool Default() const;
  void SetDefault(bool v);
  int32_t ModalResult() const;
  void SetModalResult(int32_t v);
};

class TfrxCheckBoxControl : public TfrxDialogControl {
 public:
  VEMORA_CLASS_INFO(TfrxCheckBoxControl)
  explicit TfrxCheckBoxControl(TComponent* AOwner);
  TCheckBox* CheckBox() const;
  bool Checked() const;
  void SetChecked(bool v);
};

class TfrxRadioButtonControl : public TfrxDialogControl {
 public:
  VEMORA_CLASS_INFO(TfrxRadioButtonControl)
  explicit TfrxRadioButtonControl(TComponent* AOwner);
  TRadioButton* RadioButton() const;
  bool Checked() const;
  void SetChecked(bool v);
};

class TfrxListBoxControl : public TfrxDialogControl {
 public:
  VEMORA_CLASS_INFO(TfrxListBoxControl)
  explicit TfrxListBoxControl(TComponent* AOwner);
  TListBox* ListBox() const;
  UnicodeString ItemsText() const;
  void SetItemsText(const UnicodeString& v);
  int32_t ItemIndex() const;
  void SetItemIndex(int32_t v);
};

class TfrxComboBoxControl : public TfrxDialogControl {
 public:
  VEMORA_CLASS_INFO(TfrxComboBoxControl)
  explicit TfrxComboBoxControl(TComponent* AOwner);
  TComboBox* ComboBox() const;
  UnicodeString ItemsText() const;
  void SetItemsText(const UnicodeString& v);
  int32_t ItemIndex() const;
  void SetItemIndex(int32_t v);
  int32_t Style() const { return FStyle; }
  void SetStyle(int32_t v);
  UnicodeString Text() const;
  void SetText(const UnicodeString& v);
  const UnicodeString& OnChange() const { return FOnChange; }
  void SetOnChange(const UnicodeString& v) { FOnChange = v; }

 private:
  int32_t FStyle = 0;  // csDropDown
  UnicodeString FOnChange;
};

class TfrxDateEditControl : public TfrxDialogControl {
 public:
  VEMORA_CLASS_INFO(TfrxDateEditControl)
  explicit TfrxDateEditControl(TComponent* AOwner);
  TDateEdit* DateEdit() const;
  // Days since 30.12.1899.
  double Date() const;
  void SetDate(double v);
  const UnicodeString& OnChange() const { return FOnChange; }
  void SetOnChange(const UnicodeString& v) { FOnChange = v; }

 private:
  UnicodeString FOnChange;
};

class TfrxGroupBoxControl : public TfrxDialogControl {
 public:
  VEMORA_CLASS_INFO(TfrxGroupBoxControl)
  explicit TfrxGroupBoxControl(TComponent* AOwner);
  TGroupBox* GroupBox() const;
};

class TfrxPanelControl : public TfrxDialogControl {
 public:
  VEMORA_CLASS_INFO(TfrxPanelControl)
  explicit TfrxPanelControl(TComponent* AOwner);
  TPanel* Panel() const;
  int32_t BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(int32_t v);

 private:
  int32_t FBevelOuter = 2;  // bvRaised
};

class TfrxBevelControl : public TfrxDialogControl {
 public:
  VEMORA_CLASS_INFO(TfrxBevelControl)
  explicit TfrxBevelControl(TComponent* AOwner);
  TBevel* Bevel() const;
  int32_t Shape() const;
  void SetShape(int32_t v);
  int32_t Style() const;
  void SetStyle(int32_t v);
};

class TfrxImageControl : public TfrxDialogControl {
 public:
  VEMORA_CLASS_INFO(TfrxImageControl)
  explicit TfrxImageControl(TComponent* AOwner);
  ~TfrxImageControl() override;
  TImage* Image() const;
  // The picture is kept here (its stored form travels in templates) and shown by the control.
  TfrxPicture* Picture() const { return FPicture.get(); }
  void SetPicture(TfrxPicture* v);
  bool IsPictureStored() const;
  bool Center() const { return FCenter; }
  void SetCenter(bool v);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool v);

 private:
  void PictureChanged();
  std::unique_ptr<TfrxPicture> FPicture;
  bool FCenter = false;
  bool FTransparent = false;
};

}  // namespace vemora
