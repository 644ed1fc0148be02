// The class information of the controls and forms: names, parents, how scripts make them and
// their published properties (what type information shows of them to scripts).

#include "platform/components/Font.h"
#include "platform/components/TypeInfo.h"
#include "platform/forms/Form.h"
#include "platform/forms/MoreControls.h"
#include "platform/forms/ScrollBox.h"
#include "platform/forms/StdCtrls.h"

namespace vemora {

namespace {

// A control made by class name: inside its owner when that is a windowed control, else
// outside every window (a script gives it its parent afterwards) and owned by the owner.
template <class T>
TPersistent* MakeControl(TPersistent* owner) {
  // Turns owner into a component first. The two tests below tell apart a windowed owner, an owner
  // that is some other component, and no component at all.
  TComponent* component = AsComponentOwner(owner);
  // dynamic_cast of a null pointer gives null, so a missing component and one that is not a
  // TWinControl both leave parent null.
  auto* parent = dynamic_cast<TWinControl*>(component);
  // The constructor must accept a null parent, because that is what it gets for an owner such as a
  // data module. The control then has no window around it until a parent is set.
  auto* control = new T(parent);
  // Inserted here only when the constructor got no parent. With neither a parent nor a component
  // the control is returned unowned, and the caller has to free it.
  if (!parent && component) component->InsertComponent(control);
  return control;
}

// A combo box made by class name has an edit field, as on the platform.
TPersistent* MakeComboBox(TPersistent* owner) {
  // The static_cast holds because MakeControl<TComboBox> creates exactly that type. The style is
  // set after construction, so it overrides whatever the constructor chose.
  auto* box = static_cast<TComboBox*>(MakeControl<TComboBox>(owner));
  box->SetStyle(csDropDown);
  return box;
}

// In all these tables a name is tied to its number only by its position, counted from 0. Inserting
// or reordering names changes what the numbers returned by the getters mean.
const TEnumNames kComboBoxStyles = {u"csDropDown", u"csSimple", u"csDropDownList", u"csOwnerDrawFixed",
                                    u"csOwnerDrawVariable"};
const TEnumNames kScrollStyles = {u"ssNone", u"ssHorizontal", u"ssVertical", u"ssBoth"};
const TEnumNames kPositions = {u"poDesigned",     u"poDefault",       u"poDefaultPosOnly",  u"poDefaultSizeOnly",
                               u"poScreenCenter", u"poDesktopCenter", u"poMainFormCenter", u"poOwnerFormCenter"};
// SetFormWindowState tests for 1 and 2, the positions of wsMinimized and wsMaximized here.
const TEnumNames kWindowStates = {u"wsNormal", u"wsMinimized", u"wsMaximized"};
// SetAlign rejects numbers outside alNone to alClient, so those two have to stay the first and
// last names.
const TEnumNames kAligns = {u"alNone", u"alTop", u"alBottom", u"alLeft", u"alRight", u"alClient"};
const TEnumNames kAlignments = {u"taLeftJustify", u"taRightJustify", u"taCenter"};
// TForm::FormStyle reports 3 for a form that stays on top, which is the position of fsStayOnTop in
// this list.
const TEnumNames kFormStyles = {u"fsNormal", u"fsMDIChild", u"fsMDIForm", u"fsStayOnTop"};
// A shorter list for check boxes, which have no centred alignment. The two names keep the
// positions they have in kAlignments.
const TEnumNames kLeftRight = {u"taLeftJustify", u"taRightJustify"};
const TEnumNames kTextLayouts = {u"tlTop", u"tlCenter", u"tlBottom"};
const TEnumNames kCharCases = {u"ecNormal", u"ecUpperCase", u"ecLowerCase"};
const TEnumNames kCheckBoxStates = {u"cbUnchecked", u"cbChecked", u"cbGrayed"};
const TEnumNames kListBoxStyles = {u"lbStandard", u"lbOwnerDrawFixed", u"lbOwnerDrawVariable"};
// For a set, the position is the bit number: biSystemMenu is 1, biMinimize 2, biMaximize 4 and
// biHelp 8, the values TForm::BorderIcons combines.
const TEnumNames kBorderIcons = {u"biSystemMenu", u"biMinimize", u"biMaximize", u"biHelp"};
// Also bit numbers: the anchor code tests 1 << akLeft, 1 << akTop and so on, so the order has to
// follow TAnchorKind.
const TEnumNames kAnchorNames = {u"akLeft", u"akTop", u"akRight", u"akBottom"};

// What every control that takes the keyboard focus publishes: its place in the Tab sequence.
template <class T>
TClassBuilder<T>& Windowed(TClassBuilder<T>&& b) {
  // The accessors belong to TControl, so this works for each class derived from it. It takes a
  // temporary builder and returns a reference to it, so the chain must reach Build() within the
  // same full expression, before the temporary dies. The template keyword is required because the
  // type of b depends on T.
  return b.template Int<&TControl::TabOrder, &TControl::SetTabOrder>("TabOrder")
      .template Bool<&TControl::TabStop, &TControl::SetTabStop>("TabStop");
}

}  // namespace

// Root of the control classes: what is published here is found in the classes below through the
// parent link. TabOrder and TabStop are left out, because a label has no place in the Tab
// sequence; Windowed adds them where they apply.
const TClassInfo& TControl::StaticClassInfo() {
  using T = TControl;
  // Built on the first call and kept in a function-local static, as in the functions below. Asking
  // for the parent's information inside the initialiser makes sure that the parent is built first.
  // Where a value follows the name, as with Cursor, Anchors or ParentFont, it agrees with what the
  // getter returns for an untouched control.
  static const TClassInfo* info = TClassBuilder<T>("TControl", &TComponent::StaticClassInfo())
                                      .Int<&T::Left, &T::SetLeft>("Left")
                                      .Int<&T::Top, &T::SetTop>("Top")
                                      .Int<&T::Width, &T::SetWidth>("Width")
                                      .Int<&T::Height, &T::SetHeight>("Height")
                                      .Bool<&T::Enabled, &T::SetEnabled>("Enabled", true)
                                      .Bool<&T::Visible, &T::SetVisible>("Visible", true)
                                      .String<&T::Hint, &T::SetHint>("Hint")
                                      .Bool<&T::ShowHint, &T::SetShowHint>("ShowHint")
                                      .Enum<&T::Align, &T::SetAlign>("Align", kAligns, alNone)
                                      .Set<&T::Anchors, &T::SetAnchors>("Anchors", kAnchorNames, kDefaultAnchors)
                                      .Int<&T::Color, &T::SetColor>("Color")
                                      .Int<&T::Cursor, &T::SetCursor>("Cursor", 0)
                                      .Object<&T::Font, &T::AssignFont>("Font")
                                      .Bool<&T::ParentFont, &T::SetParentFont>("ParentFont", true)
                                      .Build();
  return *info;
}

// Adds only the Tab properties. Group boxes, scroll boxes and forms name this class as their
// parent and so don't call Windowed themselves. It has no factory.
const TClassInfo& TWinControl::StaticClassInfo() {
  static const TClassInfo* info = Windowed(TClassBuilder<TWinControl>("TWinControl", &TControl::StaticClassInfo())).Build();
  return *info;
}

// Hangs directly under TControl without Windowed, so scripts see no TabOrder or TabStop on a
// label. The zeros stand for taLeftJustify and tlTop, the first names of their tables.
const TClassInfo& TLabel::StaticClassInfo() {
  using T = TLabel;
  static const TClassInfo* info = TClassBuilder<T>("TLabel", &TControl::StaticClassInfo())
                                      .Factory(MakeControl<T>)
                                      .String<&T::Caption, &T::SetCaption>("Caption")
                                      .Bool<&T::AutoSize, &T::SetAutoSize>("AutoSize", true)
                                      .Bool<&T::WordWrap, &T::SetWordWrap>("WordWrap", false)
                                      .Enum<&T::Alignment, &T::SetAlignment>("Alignment", kAlignments, 0)
                                      .Enum<&T::Layout, &T::SetLayout>("Layout", kTextLayouts, 0)
                                      .Build();
  return *info;
}

// Names TControl as its parent, not TWinControl, and therefore has to get the Tab properties
// through Windowed. Without that call they would be missing from buttons.
const TClassInfo& TButton::StaticClassInfo() {
  using T = TButton;
  static const TClassInfo* info = Windowed(TClassBuilder<T>("TButton", &TControl::StaticClassInfo()))
                                      .Factory(MakeControl<T>)
                                      .String<&T::Caption, &T::SetCaption>("Caption")
                                      .Int<&T::ModalResult, &T::SetModalResult>("ModalResult", 0)
                                      .Bool<&T::Default, &T::SetDefault>("Default", false)
                                      .Bool<&T::Cancel, &T::SetCancel>("Cancel", false)
                                      .Build();
  return *info;
}

// PasswordChar is published as a string, through the PasswordCharText accessors. CharCase 0 is
// ecNormal.
const TClassInfo& TEdit::StaticClassInfo() {
  using T = TEdit;
  static const TClassInfo* info = Windowed(TClassBuilder<T>("TEdit", &TControl::StaticClassInfo()))
                                      .Factory(MakeControl<T>)
                                      .String<&T::Text, &T::SetText>("Text")
                                      .Bool<&T::ReadOnly, &T::SetReadOnly>("ReadOnly", false)
                                      .Int<&T::MaxLength, &T::SetMaxLength>("MaxLength", 0)
                                      .Enum<&T::CharCase, &T::SetCharCase>("CharCase", kCharCases, 0)
                                      .String<&T::PasswordCharText, &T::SetPasswordCharText>("PasswordChar")
                                      .Build();
  return *info;
}

// Publishes Text as one string. WordWrap is given as true here, while the label gives false.
const TClassInfo& TMemo::StaticClassInfo() {
  using T = TMemo;
  static const TClassInfo* info = Windowed(TClassBuilder<T>("TMemo", &TControl::StaticClassInfo()))
                                      .Factory(MakeControl<T>)
                                      .String<&T::Text, &T::SetText>("Text")
                                      .Bool<&T::ReadOnly, &T::SetReadOnly>("ReadOnly", false)
                                      .Bool<&T::WordWrap, &T::SetWordWrap>("WordWrap", true)
                                      .Enum<&T::ScrollBars, &T::SetScrollBars>("ScrollBars", kScrollStyles, ssNone)
                                      .Enum<&T::Alignment, &T::SetAlignment>("Alignment", kAlignments, 0)
                                      .Build();
  return *info;
}

// Shared base of check boxes and radio buttons, which get Caption, Checked and the Tab properties
// from it. It has no factory; only the two classes below register one.
const TClassInfo& TButtonControl::StaticClassInfo() {
  using T = TButtonControl;
  static const TClassInfo* info = Windowed(TClassBuilder<T>("TButtonControl", &TControl::StaticClassInfo()))
                                      .String<&T::Caption, &T::SetCaption>("Caption")
                                      .Bool<&T::Checked, &T::SetChecked>("Checked", false)
                                      .Build();
  return *info;
}

// Doesn't call Windowed, since TButtonControl already publishes the Tab properties. Alignment uses
// the two-name table, where 1 is taRightJustify.
const TClassInfo& TCheckBox::StaticClassInfo() {
  using T = TCheckBox;
  static const TClassInfo* info = TClassBuilder<T>("TCheckBox", &TButtonControl::StaticClassInfo())
                                      .Factory(MakeControl<T>)
                                      .Enum<&T::State, &T::SetState>("State", kCheckBoxStates, 0)
                                      .Bool<&T::AllowGrayed, &T::SetAllowGrayed>("AllowGrayed", false)
                                      .Enum<&T::Alignment, &T::SetAlignment>("Alignment", kLeftRight, 1)
                                      .Build();
  return *info;
}

// Adds nothing but a factory; all its published properties come from TButtonControl and TControl.
const TClassInfo& TRadioButton::StaticClassInfo() {
  static const TClassInfo* info = TClassBuilder<TRadioButton>("TRadioButton", &TButtonControl::StaticClassInfo())
                                      .Factory(MakeControl<TRadioButton>)
                                      .Build();
  return *info;
}

// Uses MakeComboBox instead of MakeControl, so that a box made by name really starts in
// csDropDown, the value given for Style here.
const TClassInfo& TComboBox::StaticClassInfo() {
  using T = TComboBox;
  static const TClassInfo* info = Windowed(TClassBuilder<T>("TComboBox", &TControl::StaticClassInfo()))
                                      .Factory(MakeComboBox)
                                      .String<&T::Text, &T::SetText>("Text")
                                      .Enum<&T::Style, &T::SetStyle>("Style", kComboBoxStyles, csDropDown)
                                      .Int<&T::DropDownCount, &T::SetDropDownCount>("DropDownCount", 8)
                                      .Bool<&T::Sorted, &T::SetSorted>("Sorted", false)
                                      .Build();
  return *info;
}

// Style 0 is lbStandard. The Tab properties come from Windowed because the parent is TControl.
const TClassInfo& TListBox::StaticClassInfo() {
  using T = TListBox;
  static const TClassInfo* info = Windowed(TClassBuilder<T>("TListBox", &TControl::StaticClassInfo()))
                                      .Factory(MakeControl<T>)
                                      .Bool<&T::MultiSelect, &T::SetMultiSelect>("MultiSelect", false)
                                      .Bool<&T::Sorted, &T::SetSorted>("Sorted", false)
                                      .Enum<&T::Style, &T::SetStyle>("Style", kListBoxStyles, 0)
                                      .Build();
  return *info;
}

// Its parent here is TWinControl, which already brings the Tab properties, so only the caption is
// added.
const TClassInfo& TGroupBox::StaticClassInfo() {
  using T = TGroupBox;
  static const TClassInfo* info = TClassBuilder<T>("TGroupBox", &TWinControl::StaticClassInfo())
                                      .Factory(MakeControl<T>)
                                      .String<&T::Caption, &T::SetCaption>("Caption")
                                      .Build();
  return *info;
}

// Registers a factory so that the class can be made by name; its properties are those of
// TWinControl and TControl.
const TClassInfo& TScrollBox::StaticClassInfo() {
  static const TClassInfo* info = TClassBuilder<TScrollBox>("TScrollBox", &TWinControl::StaticClassInfo())
                                      .Factory(MakeControl<TScrollBox>)
                                      .Build();
  return *info;
}

// Descends from TComponent, not TControl, so it publishes no position, size or other visual
// property. MakeControl finds no windowed control in such an owner and inserts the new control
// into it as a component.
const TClassInfo& TDataModule::StaticClassInfo() {
  static const TClassInfo* info =
      TClassBuilder<TDataModule>("TDataModule", &TComponent::StaticClassInfo()).Build();
  return *info;
}

// No factory is registered for forms. BorderStyle is published as a plain number, not by names.
// FormStyle lists four names, but its setter only distinguishes 3 from the rest, so fsMDIChild and
// fsMDIForm read back as fsNormal.
const TClassInfo& TForm::StaticClassInfo() {
  using T = TForm;
  static const TClassInfo* info = TClassBuilder<T>("TForm", &TWinControl::StaticClassInfo())
                                      .String<&T::Caption, &T::SetCaption>("Caption")
                                      .Int<&T::ClientWidth, &T::SetClientWidth>("ClientWidth")
                                      .Int<&T::ClientHeight, &T::SetClientHeight>("ClientHeight")
                                      .Int<&T::BorderStyle, &T::SetBorderStyle>("BorderStyle", bsSizeable)
                                      .Enum<&T::Position, &T::SetPosition>("Position", kPositions, poDesigned)
                                      .Enum<&T::WindowState, &T::SetWindowState>("WindowState", kWindowStates, wsNormal)
                                      .Set<&T::BorderIcons, &T::SetBorderIcons>("BorderIcons", kBorderIcons)
                                      .Bool<&T::KeyPreview, &T::SetKeyPreview>("KeyPreview", false)
                                      .Enum<&T::FormStyle, &T::SetFormStyle>("FormStyle", kFormStyles, 0)
                                      .Build();
  return *info;
}

}  // namespace vemora
