/*
 * Keeps a platform control and the report object that wraps it in step. A descendant's constructor
 * makes the control and hands it to BindControl, which takes ownership, hooks the events and
 * applies the parent and bounds held so far; until then FControl is null, which is why the methods
 * test it. Bounds, font and visibility go to the base class first and then to the control. Events
 * come back through FEvents into the DoOn methods, which pass them to the script by way of the
 * report.
 */
#include "report/frxDialogControl.h"

#include "platform/forms/ControlProperties.h"
#include "platform/forms/Form.h"
#include "platform/rtl/Math.h"
#include "report/frxDialogForm.h"
#include "report/frxPages.h"
#include "report/frxReport.h"
#include "script/fs_objects.h"

namespace vemora {

Variant frxObjectArgument(TPersistent* Obj) {
  if (Obj == nullptr) return Variant(static_cast<int64_t>(0));
  return Variant(TfsObjectRegistry::Instance().Register(Obj));
}

// ---- TfrxDialogControl ------------------------------------------------------------------------

const TClassInfo& TfrxDialogControl::StaticClassInfo() {
  using T = TfrxDialogControl;
  // Built on the first call and kept from then on. Caption, Color and TabStop are left to the
  // descendants that have them.
  static const TClassInfo* info =
      TClassBuilder<T>("TfrxDialogControl", &TfrxReportComponent::StaticClassInfo())
          .Float<&T::Left, &T::SetLeft>("Left")
          .Float<&T::Top, &T::SetTop>("Top")
          .Float<&T::Width, &T::SetWidth>("Width")
          .Float<&T::Height, &T::SetHeight>("Height")
          .Object<&T::Font, &T::SetFont>("Font")
          .Stored<&T::IsFontStored>()
          .Int<&T::GroupIndex, &T::SetGroupIndex>("GroupIndex", 0)
          .Bool<&T::ParentFont, &T::SetParentFont>("ParentFont", true)
          .Bool<&T::Enabled, &T::SetEnabled>("Enabled", true)
          .String<&T::Hint, &T::SetHint>("Hint")
          .Bool<&T::ShowHint, &T::SetShowHint>("ShowHint")
          .Bool<&T::Visible, &T::SetVisible>("Visible", true)
          .Build();
  return *info;
}

TfrxDialogControl::TfrxDialogControl(TComponent* AOwner) : TfrxReportComponent(AOwner) {}

// SetParent is called by its base-class name to skip the override in this class, whose Place would
// move the control to the hidden form just before it is freed.
TfrxDialogControl::~TfrxDialogControl() {
  // The report-component part goes first: children (and their controls) are freed while this
  // control still holds their windows.
  TfrxComponent::SetParent(nullptr);
  Clear();
  // FEvents was built on the raw control pointer, so it goes before the control does.
  FEvents.reset();
  FControl.reset();
}

void TfrxDialogControl::BindControl(TControl* AControl, bool NativeClicks) {
  FControl.reset(AControl);
  {
    // The stem of new names: the class name without "Tfrx" and "Control".
    UnicodeString s = ClassName();
    // TfrxCheckBoxControl becomes CheckBoxControl here and CheckBox two steps on. A name without
    // either part is left as it is.
    size_t p = s.find(u"Tfrx");
    if (p != UnicodeString::npos) s.erase(p, 4);
    p = s.find(u"Control");
    if (p != UnicodeString::npos) s.erase(p, 7);
    SetBaseName(s);
  }
  FEvents = std::make_unique<TControlEvents>(AControl);
  TControlEvents& e = *FEvents;
  // A control with native clicks calls DoOnClick from its own OnClick; leaving the mouse clicks on
  // as well would run the script's handler twice for one click.
  e.SetMouseClicks(!NativeClicks);
  e.OnClick = [this](TComponent* s) { DoOnClick(s); };
  e.OnDblClick = [this](TComponent* s) { DoOnDblClick(s); };
  e.OnMouseDown = [this](TComponent* s, TMouseButton b, TShiftState sh, int x, int y) { DoOnMouseDown(s, b, sh, x, y); };
  e.OnMouseMove = [this](TComponent* s, TShiftState sh, int x, int y) { DoOnMouseMove(s, sh, x, y); };
  e.OnMouseUp = [this](TComponent* s, TMouseButton b, TShiftState sh, int x, int y) { DoOnMouseUp(s, b, sh, x, y); };
  if (e.Windowed()) {
    e.OnEnter = [this](TComponent* s) { DoOnEnter(s); };
    e.OnExit = [this](TComponent* s) { DoOnExit(s); };
    e.OnKeyDown = [this](TComponent* s, uint16_t& k, TShiftState sh) { DoOnKeyDown(s, k, sh); };
    e.OnKeyPress = [this](TComponent* s, char16_t& k) { DoOnKeyPress(s, k); };
    e.OnKeyUp = [this](TComponent* s, uint16_t& k, TShiftState sh) { DoOnKeyUp(s, k, sh); };
  }
  // The same parent is set again on purpose: a parent given before the control existed changed
  // only the report object, and this call lets Place put the new control in its window.
  SetParent(Parent());
  FControl->SetBounds(Round(FLeft), Round(FTop), Round(FWidth), Round(FHeight));
}

// A parent control that is missing or has no window of its own gives a null cast, and a page
// without a form gives null too; both fall through to the hidden form.
void TfrxDialogControl::Place() {
  if (!FControl) return;
  TWinControl* window = nullptr;
  if (auto* parentControl = dynamic_cast<TfrxDialogControl*>(Parent()))
    window = dynamic_cast<TWinControl*>(parentControl->Control());
  else if (auto* page = dynamic_cast<TfrxDialogPage*>(Parent()))
    window = page->DialogForm();
  if (window == nullptr) window = frxHiddenParentForm();
  if (FControl->Parent() != window) FControl->SetParent(window);
}

// Place reads Parent(), so the base has to store the new parent first.
void TfrxDialogControl::SetParent(TfrxComponent* Value) {
  TfrxReportComponent::SetParent(Value);
  Place();
}

void TfrxDialogControl::SetName(const UnicodeString& NewName) {
  // Copied before the base call overwrites it. With caption and old name both Button1, a rename to
  // Ok changes the caption as well; a caption of Close stays.
  const UnicodeString oldName = Name();
  TfrxReportComponent::SetName(NewName);
  if (FControl && FSetCaption && !IsLoading() && Caption() == oldName) SetCaption(Name());
}

// The fraction stays in the report object: 10.4 is kept in FLeft while the control sits at 10. The
// other three bounds work alike.
void TfrxDialogControl::SetLeft(double Value) {
  TfrxReportComponent::SetLeft(Value);
  if (FControl) FControl->SetLeft(Round(FLeft));
}

void TfrxDialogControl::SetTop(double Value) {
  TfrxReportComponent::SetTop(Value);
  if (FControl) FControl->SetTop(Round(FTop));
}

void TfrxDialogControl::SetWidth(double Value) {
  TfrxReportComponent::SetWidth(Value);
  if (FControl) FControl->SetWidth(Round(FWidth));
}

void TfrxDialogControl::SetHeight(double Value) {
  TfrxReportComponent::SetHeight(Value);
  if (FControl) FControl->SetHeight(Round(FHeight));
}

void TfrxDialogControl::SetParentFont(bool Value) {
  TfrxReportComponent::SetParentFont(Value);
  if (FControl) SetControlParentFont(*FControl, Value);
}

void TfrxDialogControl::SetVisible(bool Value) {
  TfrxReportComponent::SetVisible(Value);
  if (FControl) FControl->SetVisible(Value);
}

void TfrxDialogControl::FontChanged(TFont* Sender) {
  TfrxReportComponent::FontChanged(Sender);
  if (FControl) SetControlFont(*FControl, FFont);
}

// From here to TabStop the control is the only store: without one a read gives a default and a
// write is lost, so these are set after BindControl.
UnicodeString TfrxDialogControl::Caption() const { return FControl ? ControlText(*FControl) : UnicodeString(); }
void TfrxDialogControl::SetCaption(const UnicodeString& Value) {
  if (FControl) SetControlText(*FControl, Value);
}
int32_t TfrxDialogControl::Color() const { return FControl ? ControlColor(*FControl, FDefaultColor) : FDefaultColor; }
void TfrxDialogControl::SetColor(int32_t Value) {
  if (FControl) SetControlColor(*FControl, Value);
}
bool TfrxDialogControl::Enabled() const { return FControl ? ControlEnabled(*FControl) : true; }
void TfrxDialogControl::SetEnabled(bool Value) {
  if (FControl) FControl->SetEnabled(Value);
}
UnicodeString TfrxDialogControl::Hint() const { return FControl ? ControlHint(*FControl) : UnicodeString(); }
void TfrxDialogControl::SetHint(const UnicodeString& Value) {
  if (FControl) SetControlHint(*FControl, Value);
}
bool TfrxDialogControl::ShowHint() const { return FControl ? ControlShowHint(*FControl) : false; }
void TfrxDialogControl::SetShowHint(bool Value) {
  if (FControl) SetControlShowHint(*FControl, Value);
}
bool TfrxDialogControl::TabStop() const { return FControl ? ControlTabStop(*FControl) : true; }
void TfrxDialogControl::SetTabStop(bool Value) {
  if (FControl) SetControlTabStop(*FControl, Value);
}

// ---- events -----------------------------------------------------------------------------------

void TfrxDialogControl::NotifyEvent(const UnicodeString& EventName) {
  if (TfrxReport* report = Report()) report->DoNotifyEvent(this, EventName, true);
}

// No sender is passed along here, unlike in NotifyEvent, so the callers put the object reference
// first in Params.
void TfrxDialogControl::ParamEvent(const UnicodeString& EventName, std::vector<Variant>& Params) {
  if (TfrxReport* report = Report()) report->DoParamEvent(EventName, Params, true);
}

void TfrxDialogControl::DoOnChange(const UnicodeString& EventName) {
  if (!IsLoading()) NotifyEvent(EventName);
}

void TfrxDialogControl::DoOnClick(TComponent*) { NotifyEvent(FOnClick); }
void TfrxDialogControl::DoOnDblClick(TComponent*) { NotifyEvent(FOnDblClick); }
void TfrxDialogControl::DoOnEnter(TComponent*) { NotifyEvent(FOnEnter); }
void TfrxDialogControl::DoOnExit(TComponent*) { NotifyEvent(FOnExit); }

// Without a handler Key is left alone. Otherwise the script gets it as params[1], and the value
// found there afterwards replaces it: a script that sets it to 0 leaves 0 in Key. The cast keeps
// the low 16 bits, so 65537 comes back as 1.
void TfrxDialogControl::DoOnKeyDown(TComponent*, uint16_t& Key, TShiftState Shift) {
  if (Report() == nullptr || FOnKeyDown.empty()) return;
  std::vector<Variant> params = {frxObjectArgument(this), Variant(static_cast<int32_t>(Key)),
                                 Variant(frxShiftStateByte(Shift))};
  ParamEvent(FOnKeyDown, params);
  Key = static_cast<uint16_t>(params[1].AsInteger());
}

void TfrxDialogControl::DoOnKeyUp(TComponent*, uint16_t& Key, TShiftState Shift) {
  if (Report() == nullptr || FOnKeyUp.empty()) return;
  std::vector<Variant> params = {frxObjectArgument(this), Variant(static_cast<int32_t>(Key)),
                                 Variant(frxShiftStateByte(Shift))};
  ParamEvent(FOnKeyUp, params);
  Key = static_cast<uint16_t>(params[1].AsInteger());
}

void TfrxDialogControl::DoOnKeyPress(TComponent*, char16_t& Key) {
  if (Report() == nullptr || FOnKeyPress.empty()) return;
  std::vector<Variant> params = {frxObjectArgument(this), Variant(UnicodeString(1, Key))};
  ParamEvent(FOnKeyPress, params);
  // Only the first character of what comes back counts: AB gives A, and an empty string gives the
  // null character.
  const UnicodeString s = VarToStr(params[1]);
  Key = s.empty() ? u'\0' : s[0];
}

// The mouse arguments go one way: nothing in params is read back after the call.
void TfrxDialogControl::DoOnMouseDown(TComponent*, TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Report() == nullptr) return;
  std::vector<Variant> params = {frxObjectArgument(this), Variant(static_cast<int32_t>(Button)),
                                 Variant(frxShiftStateByte(Shift)), Variant(X), Variant(Y)};
  ParamEvent(FOnMouseDown, params);
}

void TfrxDialogControl::DoOnMouseUp(TComponent*, TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Report() == nullptr) return;
  std::vector<Variant> params = {frxObjectArgument(this), Variant(static_cast<int32_t>(Button)),
                                 Variant(frxShiftStateByte(Shift)), Variant(X), Variant(Y)};
  ParamEvent(FOnMouseUp, params);
}

void TfrxDialogControl::DoOnMouseMove(TComponent*, TShiftState Shift, int X, int Y) {
  TfrxReport* report = Report();
  if (report == nullptr) return;
  if (FControl && ShowHint()) {
    const UnicodeString hint = Hint();
    if (!hint.empty()) {
      // The long part of a hint follows the separator "|".
      const size_t bar = hint.find(u'|');
      // A hint of Name|Type the full name shows the part after the bar. Only the first bar splits,
      // so a|b|c gives b|c, and a bar at the very end gives an empty message.
      report->SetProgressMessage(bar == UnicodeString::npos ? hint : hint.substr(bar + 1), true);
    }
  }
  std::vector<Variant> params = {frxObjectArgument(this), Variant(frxShiftStateByte(Shift)), Variant(X), Variant(Y)};
  ParamEvent(FOnMouseMove, params);
}

}  // namespace vemora
