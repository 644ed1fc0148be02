/*
 * Supplies the concrete dialog objects, each wrapping one platform control. A class has three
 * parts: class info with its published properties, defaults and events; a constructor that makes
 * the control without a platform owner, hands it to BindControl and sets the starting size; and
 * accessors that reach the control through As. The base class owns the control, and the accessors
 * work only once BindControl has run. Some properties live in the control alone, others are also
 * kept in a field of the wrapper. frxRegisterDialogClasses enters the classes in the registries.
 */
#include "report/frxDialogControls.h"

#include "platform/forms/ControlProperties.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/MoreControls.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/Math.h"
#include "report/frxDialogComponent.h"
#include "report/frxPicture.h"
#include "report/frxRegistries.h"

namespace vemora {

// A name's position is the property's number, and the setters pass that number on to the platform
// control, so these lists must keep the order of the platform's enums. In this one 2 is
// ssVertical.
const TEnumNames frxScrollStyleNames = {u"ssNone", u"ssHorizontal", u"ssVertical", u"ssBoth"};
const TEnumNames frxComboBoxStyleNames = {u"csDropDown", u"csSimple", u"csDropDownList", u"csOwnerDrawFixed",
                                          u"csOwnerDrawVariable"};
const TEnumNames frxBevelCutNames = {u"bvNone", u"bvLowered", u"bvRaised", u"bvSpace"};
const TEnumNames frxBevelShapeNames = {u"bsBox",      u"bsFrame",       u"bsTopLine", u"bsBottomLine",
                                       u"bsLeftLine", u"bsRightLine",   u"bsSpacer"};
const TEnumNames frxBevelStyleNames = {u"bsLowered", u"bsRaised"};

namespace {

// Each serves as a published default of Color and has to equal what Color() answers for a control
// without a colour of its own, FDefaultColor. Classes using kWindowColor therefore set
// FDefaultColor themselves; the base already starts with the value of kBtnFaceColor. The cast
// keeps the bits and makes the number negative: 0xFF000005 becomes -16777211.
constexpr int32_t kWindowColor = static_cast<int32_t>(0xFF000005);
constexpr int32_t kBtnFaceColor = static_cast<int32_t>(0xFF00000F);

// The mouse events of controls that take no focus.
template <class T, class B>
B& MouseEvents(B& b) {
  // T cannot be deduced from b, so the caller names it; it is the concrete class whose info is
  // being built.
  return b.template Event<&T::OnClick, &T::SetOnClick>("OnClick")
      .template Event<&T::OnDblClick, &T::SetOnDblClick>("OnDblClick")
      .template Event<&T::OnMouseDown, &T::SetOnMouseDown>("OnMouseDown")
      .template Event<&T::OnMouseMove, &T::SetOnMouseMove>("OnMouseMove")
      .template Event<&T::OnMouseUp, &T::SetOnMouseUp>("OnMouseUp");
}

template <class P, class T>
P* As(const T* self) {
  // The cast is unchecked: P must be the type made in the wrapper's own constructor. Before
  // BindControl the control is null and so is the result, which the accessors below do not test
  // for.
  return static_cast<P*>(self->Control());
}

}  // namespace

// ---- label ------------------------------------------------------------------------------------

const TClassInfo& TfrxLabelControl::StaticClassInfo() {
  using T = TfrxLabelControl;
  // The lambda runs once, on the first call. It gives the builder a name because MouseEvents and
  // frxPublishInputEvents take it by non-const reference; the other classes follow the same
  // pattern.
  static const TClassInfo* info = [] {
    TClassBuilder<T> b("TfrxLabelControl", &TfrxDialogControl::StaticClassInfo());
    b.Bool<&T::AutoSize, &T::SetAutoSize>("AutoSize", true)
        .String<&T::Caption, &T::SetCaption>("Caption")
        .Int<&T::Color, &T::SetColor>("Color", kBtnFaceColor)
        .Bool<&T::WordWrap, &T::SetWordWrap>("WordWrap", false);
    return MouseEvents<T>(b).Build();
  }();
  return *info;
}

TfrxLabelControl::TfrxLabelControl(TComponent* AOwner) : TfrxDialogControl(AOwner) {
  auto* c = new TLabel(nullptr);
  // Read by SetName on a rename. If caption and old name are both still empty they count as equal
  // too, so the first name given becomes the caption.
  FSetCaption = true;
  BindControl(c);
  // The fields are set directly and the control once through SetBounds, so both hold 50 x 13; the
  // other constructors use SetWidth and SetHeight, which do both.
  FWidth = 50;
  FHeight = 13;
  c->SetBounds(Round(FLeft), Round(FTop), 50, 13);
}

TLabel* TfrxLabelControl::Label() const { return As<TLabel>(this); }

// v is only remembered in FAutoSize; whether it is true or false, the platform label's own sizing
// is switched off.
void TfrxLabelControl::SetAutoSize(bool v) {
  FAutoSize = v;
  Label()->SetAutoSize(false);  // the wrapper keeps the size it was given
}

void TfrxLabelControl::SetWordWrap(bool v) {
  FWordWrap = v;
  Label()->SetWordWrap(v);
}

// ---- edit -------------------------------------------------------------------------------------

const TClassInfo& TfrxEditControl::StaticClassInfo() {
  using T = TfrxEditControl;
  static const TClassInfo* info = [] {
    TClassBuilder<T> b("TfrxEditControl", &TfrxDialogControl::StaticClassInfo());
    b.Int<&T::Color, &T::SetColor>("Color", kWindowColor)
        .Int<&T::MaxLength, &T::SetMaxLength>("MaxLength", 0)
        .Bool<&T::ReadOnly, &T::SetReadOnly>("ReadOnly", false)
        .Bool<&T::TabStop, &T::SetTabStop>("TabStop", true)
        .String<&T::Text, &T::SetText>("Text")
        .Event<&T::OnChange, &T::SetOnChange>("OnChange");
    return frxPublishInputEvents<T>(b).Build();
  }();
  return *info;
}

TfrxEditControl::TfrxEditControl(TComponent* AOwner) : TfrxDialogControl(AOwner) {
  auto* c = new TEdit(nullptr);
  FDefaultColor = kWindowColor;
  // FOnChange is looked up when the change happens, so a handler named later is found. Going
  // through DoOnChange holds back changes made while a template is read, such as a stored Text
  // being set.
  c->OnChange = [this](TComponent*) { DoOnChange(FOnChange); };
  BindControl(c);
  // Sizes come after BindControl, so that the setters reach the control as well as the report
  // object's fields.
  SetWidth(121);
  SetHeight(21);
}

TEdit* TfrxEditControl::Edit() const { return As<TEdit>(this); }
UnicodeString TfrxEditControl::Text() const { return Edit()->Text(); }
void TfrxEditControl::SetText(const UnicodeString& v) { Edit()->SetText(v); }

// FMaxLength keeps v as given, while zero or less becomes 32767 for the control: 10 limits it to
// 10, but 0 and -5 both to 32767. Reading the property back still gives the number that was set
// only if it is taken from the field, not from the control.
void TfrxEditControl::SetMaxLength(int32_t v) {
  FMaxLength = v;
  Edit()->SetMaxLength(v > 0 ? v : 32767);
}

void TfrxEditControl::SetReadOnly(bool v) {
  FReadOnly = v;
  Edit()->SetReadOnly(v);
}

// ---- memo -------------------------------------------------------------------------------------

static TStrings& MemoLines(TfrxMemoControl& c) { return c.Memo()->Lines(); }

const TClassInfo& TfrxMemoControl::StaticClassInfo() {
  using T = TfrxMemoControl;
  static const TClassInfo* info = [] {
    TClassBuilder<T> b("TfrxMemoControl", &TfrxDialogControl::StaticClassInfo());
    // Lines is given two routes: the whole text as one string through Text and SetText, and the
    // control's own list through MemoLines.
    b.Int<&T::Color, &T::SetColor>("Color", kWindowColor)
        .Strings<&T::Text, &T::SetText, MemoLines>("Lines")
        .Bool<&T::ReadOnly, &T::SetReadOnly>("ReadOnly", false)
        .Enum<&T::ScrollBars, &T::SetScrollBars>("ScrollBars", frxScrollStyleNames, 0)
        .Bool<&T::TabStop, &T::SetTabStop>("TabStop", true)
        .Bool<&T::WordWrap, &T::SetWordWrap>("WordWrap", true)
        .Event<&T::OnChange, &T::SetOnChange>("OnChange");
    return frxPublishInputEvents<T>(b).Build();
  }();
  return *info;
}

TfrxMemoControl::TfrxMemoControl(TComponent* AOwner) : TfrxDialogControl(AOwner) {
  auto* c = new TMemo(nullptr);
  FDefaultColor = kWindowColor;
  c->OnChange = [this](TComponent*) { DoOnChange(FOnChange); };
  BindControl(c);
  SetWidth(185);
  SetHeight(89);
}

TMemo* TfrxMemoControl::Memo() const { return As<TMemo>(this); }
UnicodeString TfrxMemoControl::Text() const { return Memo()->Text(); }
void TfrxMemoControl::SetText(const UnicodeString& v) {
  // A list's text ends with a line break that is no line of its own.
  UnicodeString s = v;
  // At most one CR LF pair goes: a text ending in two of them keeps one, and so its blank last
  // line. The size test comes first because size() - 2 would wrap round for a shorter string.
  if (s.size() >= 2 && s.compare(s.size() - 2, 2, u"\r\n") == 0) s.resize(s.size() - 2);
  Memo()->SetText(s);
}
bool TfrxMemoControl::ReadOnly() const { return Memo()->ReadOnly(); }
void TfrxMemoControl::SetReadOnly(bool v) { Memo()->SetReadOnly(v); }
int32_t TfrxMemoControl::ScrollBars() const { return Memo()->ScrollBars(); }
// The cast does not check v; 0 to 3 are the positions in frxScrollStyleNames.
void TfrxMemoControl::SetScrollBars(int32_t v) { Memo()->SetScrollBars(static_cast<TScrollStyle>(v)); }
bool TfrxMemoControl::WordWrap() const { return Memo()->WordWrap(); }
void TfrxMemoControl::SetWordWrap(bool v) { Memo()->SetWordWrap(v); }

// ---- button -----------------------------------------------------------------------------------

const TClassInfo& TfrxButtonControl::StaticClassInfo() {
  using T = TfrxButtonControl;
  static const TClassInfo* info = [] {
    TClassBuilder<T> b("TfrxButtonControl", &TfrxDialogControl::StaticClassInfo());
    b.Bool<&T::Cancel, &T::SetCancel>("Cancel", false)
        .String<&T::Caption, &T::SetCaption>("Caption")
        .Bool<&T::Default, &T::SetDefault>("Default", false)
        .Int<&T::ModalResult, &T::SetModalResult>("ModalResult", 0)
        .Bool<&T::TabStop, &T::SetTabStop>("TabStop", true);
    return frxPublishInputEvents<T>(b).Build();
  }();
  return *info;
}

TfrxButtonControl::TfrxButtonControl(TComponent* AOwner) : TfrxDialogControl(AOwner) {
  auto* c = new TButton(nullptr);
  FSetCaption = true;
  // The button reports its own clicks; the true given to BindControl turns off those derived from
  // the mouse, so one press reaches DoOnClick once.
  c->OnClick = [this](TComponent* s) { DoOnClick(s); };
  BindControl(c, true);
  SetWidth(75);
  SetHeight(25);
}

TButton* TfrxButtonControl::Button() const { return As<TButton>(this); }
// Cancel, Default and ModalResult have no field in the wrapper: a read shows what the platform
// button holds now.
bool TfrxButtonControl::Cancel() const { return Button()->Cancel(); }
void TfrxButtonControl::SetCancel(bool v) { Button()->SetCancel(v); }
bool TfrxButtonControl::Default() const { return Button()->Default(); }
void TfrxButtonControl::SetDefault(bool v) { Button()->SetDefault(v); }
int32_t TfrxButtonControl::ModalResult() const { return Button()->ModalResult(); }
void TfrxButtonControl::SetModalResult(int32_t v) { Button()->SetModalResult(v); }

// ---- check box and radio button ---------------------------------------------------------------

const TClassInfo& TfrxCheckBoxControl::StaticClassInfo() {
  using T = TfrxCheckBoxControl;
  static const TClassInfo* info = [] {
    TClassBuilder<T> b("TfrxCheckBoxControl", &TfrxDialogControl::StaticClassInfo());
    b.String<&T::Caption, &T::SetCaption>("Caption")
        .Bool<&T::Checked, &T::SetChecked>("Checked", false)
        .Int<&T::Color, &T::SetColor>("Color", kBtnFaceColor)
        .Bool<&T::TabStop, &T::SetTabStop>("TabStop", true);
    return frxPublishInputEvents<T>(b).Build();
  }();
  return *info;
}

TfrxCheckBoxControl::TfrxCheckBoxControl(TComponent* AOwner) : TfrxDialogControl(AOwner) {
  auto* c = new TCheckBox(nullptr);
  FSetCaption = true;
  // As with the button, the control's own click is the only source, hence the true for BindControl
  // below.
  c->OnClick = [this](TComponent* s) { DoOnClick(s); };
  BindControl(c, true);
  SetWidth(97);
  SetHeight(17);
}

TCheckBox* TfrxCheckBoxControl::CheckBox() const { return As<TCheckBox>(this); }
// Read from the control each time, so the user's clicks show up here with no event needed to copy
// the state.
bool TfrxCheckBoxControl::Checked() const { return CheckBox()->Checked(); }
void TfrxCheckBoxControl::SetChecked(bool v) { CheckBox()->SetChecked(v); }

const TClassInfo& TfrxRadioButtonControl::StaticClassInfo() {
  using T = TfrxRadioButtonControl;
  static const TClassInfo* info = [] {
    TClassBuilder<T> b("TfrxRadioButtonControl", &TfrxDialogControl::StaticClassInfo());
    b.String<&T::Caption, &T::SetCaption>("Caption")
        .Bool<&T::Checked, &T::SetChecked>("Checked", false)
        .Int<&T::Color, &T::SetColor>("Color", kBtnFaceColor)
        .Bool<&T::TabStop, &T::SetTabStop>("TabStop", true);
    return frxPublishInputEvents<T>(b).Build();
  }();
  return *info;
}

TfrxRadioButtonControl::TfrxRadioButtonControl(TComponent* AOwner) : TfrxDialogControl(AOwner) {
  auto* c = new TRadioButton(nullptr);
  FSetCaption = true;
  c->OnClick = [this](TComponent* s) { DoOnClick(s); };
  BindControl(c, true);
  SetWidth(113);
  SetHeight(17);
}

TRadioButton* TfrxRadioButtonControl::RadioButton() const { return As<TRadioButton>(this); }
bool TfrxRadioButtonControl::Checked() const { return RadioButton()->Checked(); }
// Goes straight to the platform radio button; the wrapper itself does nothing about other radio
// buttons in the same parent.
void TfrxRadioButtonControl::SetChecked(bool v) { RadioButton()->SetChecked(v); }

// ---- list box and combo box -------------------------------------------------------------------

static TStrings& ListBoxItems(TfrxListBoxControl& c) { return c.ListBox()->Items(); }

const TClassInfo& TfrxListBoxControl::StaticClassInfo() {
  using T = TfrxListBoxControl;
  static const TClassInfo* info = [] {
    TClassBuilder<T> b("TfrxListBoxControl", &TfrxDialogControl::StaticClassInfo());
    // Items stands before ItemIndex: if properties are set in this order, an index of 2 meets a
    // list that already has its third entry. The default -1 stands for no selection.
    b.Int<&T::Color, &T::SetColor>("Color", kWindowColor)
        .Strings<&T::ItemsText, &T::SetItemsText, ListBoxItems>("Items")
        .Int<&T::ItemIndex, &T::SetItemIndex>("ItemIndex", -1)
        .Bool<&T::TabStop, &T::SetTabStop>("TabStop", true);
    return frxPublishInputEvents<T>(b).Build();
  }();
  return *info;
}

TfrxListBoxControl::TfrxListBoxControl(TComponent* AOwner) : TfrxDialogControl(AOwner) {
  auto* c = new TListBox(nullptr);
  FDefaultColor = kWindowColor;
  c->OnClick = [this](TComponent* s) { DoOnClick(s); };
  BindControl(c, true);
  SetWidth(121);
  SetHeight(97);
}

TListBox* TfrxListBoxControl::ListBox() const { return As<TListBox>(this); }
UnicodeString TfrxListBoxControl::ItemsText() const { return ListBox()->Items().Text(); }
// The text goes to the list untrimmed, unlike in the memo: a final line break there ends the last
// entry and adds no further one.
void TfrxListBoxControl::SetItemsText(const UnicodeString& v) { ListBox()->Items().SetText(v); }
int32_t TfrxListBoxControl::ItemIndex() const { return ListBox()->ItemIndex(); }
void TfrxListBoxControl::SetItemIndex(int32_t v) { ListBox()->SetItemIndex(v); }

static TStrings& ComboBoxItems(TfrxComboBoxControl& c) { return c.ComboBox()->Items(); }

const TClassInfo& TfrxComboBoxControl::StaticClassInfo() {
  using T = TfrxComboBoxControl;
  static const TClassInfo* info = [] {
    TClassBuilder<T> b("TfrxComboBoxControl", &TfrxDialogControl::StaticClassInfo());
    // Items and Text both come before ItemIndex, so when properties are set in this order the
    // index is applied last.
    b.Int<&T::Color, &T::SetColor>("Color", kWindowColor)
        .Strings<&T::ItemsText, &T::SetItemsText, ComboBoxItems>("Items")
        .Enum<&T::Style, &T::SetStyle>("Style", frxComboBoxStyleNames, 0)
        .Bool<&T::TabStop, &T::SetTabStop>("TabStop", true)
        .String<&T::Text, &T::SetText>("Text")
        .Int<&T::ItemIndex, &T::SetItemIndex>("ItemIndex", -1)
        .Event<&T::OnChange, &T::SetOnChange>("OnChange");
    return frxPublishInputEvents<T>(b).Build();
  }();
  return *info;
}

TfrxComboBoxControl::TfrxComboBoxControl(TComponent* AOwner) : TfrxDialogControl(AOwner) {
  // csDropDown is the first name in frxComboBoxStyleNames, so the control starts in the style that
  // the published default 0 stands for.
  auto* c = new TComboBox(nullptr, csDropDown);
  FDefaultColor = kWindowColor;
  c->OnClick = [this](TComponent* s) { DoOnClick(s); };
  c->OnChange = [this](TComponent*) { DoOnChange(FOnChange); };
  BindControl(c, true);
  SetWidth(145);
  SetHeight(21);
}

TComboBox* TfrxComboBoxControl::ComboBox() const { return As<TComboBox>(this); }
UnicodeString TfrxComboBoxControl::ItemsText() const { return ComboBox()->Items().Text(); }
void TfrxComboBoxControl::SetItemsText(const UnicodeString& v) { ComboBox()->Items().SetText(v); }
int32_t TfrxComboBoxControl::ItemIndex() const { return ComboBox()->ItemIndex(); }
void TfrxComboBoxControl::SetItemIndex(int32_t v) { ComboBox()->SetItemIndex(v); }
UnicodeString TfrxComboBoxControl::Text() const { return ComboBox()->Text(); }
void TfrxComboBoxControl::SetText(const UnicodeString& v) { ComboBox()->SetText(v); }

// v is a position in frxComboBoxStyleNames, for example 2 for csDropDownList. The helper takes it
// as a plain number, so no cast to the platform's enum is made here.
void TfrxComboBoxControl::SetStyle(int32_t v) {
  FStyle = v;
  SetComboBoxStyle(*ComboBox(), v);
}

// ---- date edit --------------------------------------------------------------------------------

const TClassInfo& TfrxDateEditControl::StaticClassInfo() {
  using T = TfrxDateEditControl;
  static const TClassInfo* info = [] {
    TClassBuilder<T> b("TfrxDateEditControl", &TfrxDialogControl::StaticClassInfo());
    b.Int<&T::Color, &T::SetColor>("Color", kWindowColor)
        .Float<&T::Date, &T::SetDate>("Date")
        .Bool<&T::TabStop, &T::SetTabStop>("TabStop", true)
        .Event<&T::OnChange, &T::SetOnChange>("OnChange");
    return frxPublishInputEvents<T>(b).Build();
  }();
  return *info;
}

TfrxDateEditControl::TfrxDateEditControl(TComponent* AOwner) : TfrxDialogControl(AOwner) {
  auto* c = new TDateEdit(nullptr);
  FDefaultColor = kWindowColor;
  c->OnChange = [this](TComponent*) { DoOnChange(FOnChange); };
  // Without native clicks OnClick comes from the mouse through the events object, while changes of
  // the date come from the control's own OnChange.
  BindControl(c);
  SetWidth(145);
  SetHeight(21);
}

TDateEdit* TfrxDateEditControl::DateEdit() const { return As<TDateEdit>(this); }
double TfrxDateEditControl::Date() const { return DateEdit()->Date(); }
void TfrxDateEditControl::SetDate(double v) { DateEdit()->SetDate(v); }

// ---- group box, panel, bevel ------------------------------------------------------------------

const TClassInfo& TfrxGroupBoxControl::StaticClassInfo() {
  using T = TfrxGroupBoxControl;
  static const TClassInfo* info = [] {
    TClassBuilder<T> b("TfrxGroupBoxControl", &TfrxDialogControl::StaticClassInfo());
    b.String<&T::Caption, &T::SetCaption>("Caption").Int<&T::Color, &T::SetColor>("Color", kBtnFaceColor);
    return MouseEvents<T>(b).Build();
  }();
  return *info;
}

TfrxGroupBoxControl::TfrxGroupBoxControl(TComponent* AOwner) : TfrxDialogControl(AOwner) {
  auto* c = new TGroupBox(nullptr);
  FSetCaption = true;
  // Or-ed in, so that flags set by the base classes stay. A dialog control whose parent is this
  // object gets its platform control placed inside the group box.
  FComponentStyle |= csContainer;
  BindControl(c);
  SetWidth(185);
  SetHeight(105);
}

TGroupBox* TfrxGroupBoxControl::GroupBox() const { return As<TGroupBox>(this); }

const TClassInfo& TfrxPanelControl::StaticClassInfo() {
  using T = TfrxPanelControl;
  static const TClassInfo* info = [] {
    TClassBuilder<T> b("TfrxPanelControl", &TfrxDialogControl::StaticClassInfo());
    b.Enum<&T::BevelOuter, &T::SetBevelOuter>("BevelOuter", frxBevelCutNames, 2)
        .String<&T::Caption, &T::SetCaption>("Caption")
        .Int<&T::Color, &T::SetColor>("Color", kBtnFaceColor);
    return MouseEvents<T>(b).Build();
  }();
  return *info;
}

TfrxPanelControl::TfrxPanelControl(TComponent* AOwner) : TfrxDialogControl(AOwner) {
  auto* c = new TPanel(nullptr);
  FSetCaption = true;
  FComponentStyle |= csContainer;
  BindControl(c);
  // Brings the control in line with the published default of BevelOuter, 2, which is the position
  // of bvRaised in frxBevelCutNames.
  c->SetBevelOuter(bvRaised);
  SetWidth(185);
  SetHeight(41);
}

TPanel* TfrxPanelControl::Panel() const { return As<TPanel>(this); }

// The field and the control are set together. The number is cast unchecked, so it has to be 0 to
// 3, a position in frxBevelCutNames.
void TfrxPanelControl::SetBevelOuter(int32_t v) {
  FBevelOuter = v;
  Panel()->SetBevelOuter(static_cast<TBevelCut>(v));
}

const TClassInfo& TfrxBevelControl::StaticClassInfo() {
  using T = TfrxBevelControl;
  static const TClassInfo* info = [] {
    TClassBuilder<T> b("TfrxBevelControl", &TfrxDialogControl::StaticClassInfo());
    // The defaults 0 name bsBox and bsLowered. The constructor sets neither, so they rest on how
    // the platform bevel starts out.
    b.Enum<&T::Shape, &T::SetShape>("Shape", frxBevelShapeNames, 0)
        .Enum<&T::Style, &T::SetStyle>("Style", frxBevelStyleNames, 0);
    return MouseEvents<T>(b).Build();
  }();
  return *info;
}

TfrxBevelControl::TfrxBevelControl(TComponent* AOwner) : TfrxDialogControl(AOwner) {
  BindControl(new TBevel(nullptr));
  SetWidth(50);
  SetHeight(50);
}

TBevel* TfrxBevelControl::Bevel() const { return As<TBevel>(this); }
int32_t TfrxBevelControl::Shape() const { return Bevel()->Shape(); }
void TfrxBevelControl::SetShape(int32_t v) { Bevel()->SetShape(static_cast<TBevelShape>(v)); }
int32_t TfrxBevelControl::Style() const { return Bevel()->Style(); }
void TfrxBevelControl::SetStyle(int32_t v) { Bevel()->SetStyle(static_cast<TBevelStyle>(v)); }

// ---- image ------------------------------------------------------------------------------------

const TClassInfo& TfrxImageControl::StaticClassInfo() {
  using T = TfrxImageControl;
  static const TClassInfo* info = [] {
    TClassBuilder<T> b("TfrxImageControl", &TfrxDialogControl::StaticClassInfo());
    // Stored belongs to Picture, the property before it: IsPictureStored answers false while there
    // is no graphic, so an empty picture need not be written.
    b.Bool<&T::Center, &T::SetCenter>("Center", false)
        .Object<&T::Picture, &T::SetPicture>("Picture")
        .Stored<&T::IsPictureStored>()
        .Bool<&T::Transparent, &T::SetTransparent>("Transparent", false);
    return MouseEvents<T>(b).Build();
  }();
  return *info;
}

TfrxImageControl::TfrxImageControl(TComponent* AOwner)
    : TfrxDialogControl(AOwner), FPicture(std::make_unique<TfrxPicture>()) {
  // PictureChanged needs the TImage, so no picture may be assigned until BindControl on the next
  // line has run.
  FPicture->OnChange = [this](TfrxPicture*) { PictureChanged(); };
  BindControl(new TImage(nullptr));
  SetWidth(100);
  SetHeight(100);
}

// FPicture is destroyed right after this body, and a change reported then would run PictureChanged
// on an object already half taken down. The TImage itself goes later, in the base destructor.
TfrxImageControl::~TfrxImageControl() { FPicture->OnChange = nullptr; }

TImage* TfrxImageControl::Image() const { return As<TImage>(this); }

// FPicture stays the same object whatever is passed, so its OnChange hook stays too and the
// pointer v is not kept. Null empties the picture.
void TfrxImageControl::SetPicture(TfrxPicture* v) {
  if (v != nullptr) FPicture->Assign(v);
  else FPicture->Clear();
}

bool TfrxImageControl::IsPictureStored() const { return FPicture->HasGraphic(); }

// Runs on each change of FPicture. The bytes go over with their length because picture data may
// contain zero bytes; empty data arrives as length 0.
void TfrxImageControl::PictureChanged() {
  const std::string& data = FPicture->Data();
  Image()->LoadFromBytes(reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

void TfrxImageControl::SetCenter(bool v) {
  FCenter = v;
  Image()->SetCenter(v);
}

void TfrxImageControl::SetTransparent(bool v) {
  FTransparent = v;
  Image()->SetTransparent(v);
}

// ---- registration -----------------------------------------------------------------------------

void frxRegisterDialogClasses() {
  // The work sits in the initialiser of a static, so it is done on the first call and later calls
  // do nothing.
  static const bool done = [] {
    // The two base classes are registered by class alone; the object registry gets only the
    // concrete controls below.
    RegisterClass(TfrxDialogComponent::StaticClassInfo());
    RegisterClass(TfrxDialogControl::StaticClassInfo());
    // The mask 1 << ctDialog has just the one bit for ctDialog set. A new control class has to be
    // added to this list as well to get into the object registry.
    for (const TClassInfo* c :
         {&TfrxLabelControl::StaticClassInfo(), &TfrxEditControl::StaticClassInfo(),
          &TfrxMemoControl::StaticClassInfo(), &TfrxButtonControl::StaticClassInfo(),
          &TfrxCheckBoxControl::StaticClassInfo(), &TfrxRadioButtonControl::StaticClassInfo(),
          &TfrxListBoxControl::StaticClassInfo(), &TfrxComboBoxControl::StaticClassInfo(),
          &TfrxDateEditControl::StaticClassInfo(), &TfrxGroupBoxControl::StaticClassInfo(),
          &TfrxPanelControl::StaticClassInfo(), &TfrxBevelControl::StaticClassInfo(),
          &TfrxImageControl::StaticClassInfo()})
      frxObjectRegistry().RegisterObject1(c, nullptr, UnicodeString(), UnicodeString(), 0, -1, 1 << ctDialog);
    return true;
  }();
  (void)done;
}

}  // namespace vemora
