// Controls, forms, data modules and the application object as scripts see them, with the
// modal results, cursors, border styles, key codes, alignments and the enumerations and sets of
// the form layer. Control and form events reach script procedures through the adapters of
// fs_events; the platform's own events of a class (a button's click, a combo box's change) are
// published for that class, the mouse, focus and key events of any control for TControl.

#include <any>
#include <utility>

#include "platform/components/TypeInfo.h"
#include "platform/forms/Application.h"
#include "platform/forms/ControlEvents.h"
#include "platform/forms/CustomComboBox.h"
#include "platform/forms/Form.h"
#include "platform/forms/MoreControls.h"
#include "platform/forms/ScrollBox.h"
#include "platform/forms/StdCtrls.h"
#include "platform/graphics/Canvas.h"
#include "bindings/fs_bindings.h"
#include "bindings/fs_bindings_p.h"

namespace vemora {

namespace {

using V = Variant;

// Script callbacks have to yield a Variant even for setters and procedures. The lambdas below
// therefore write `action, Done()`: the comma operator runs the action first, throws away its
// result if it has one, and leaves 0 as the value of the call.
V Done() { return V(0); }

// The receiver as the common base class. The combo box and list box helpers start from this
// pointer and narrow it with dynamic_cast, so the wrong kind of control ends in an exception
// rather than in a misread object.
TControl* Control(TfsCall& C) { return C.Self<TControl>(); }
TForm* Form(TfsCall& C) { return C.Self<TForm>(); }

// The two combo boxes of the platform: the standard one and the one whose class draws it.
V ComboItemIndex(TfsCall& C) {
  // The script class TCustomComboBox stands for two native classes, so each accessor tries
  // TComboBox first and TCustomComboBox second. dynamic_cast gives null for a mismatch and also
  // for a null pointer, so a receiver that is neither of the two falls through both tests to the
  // exception. A further native combo box class that derives from neither would need its own
  // branch in all five Combo functions.
  TControl* Ctl = Control(C);
  if (auto* B = dynamic_cast<TComboBox*>(Ctl)) return V(B->ItemIndex());
  if (auto* B = dynamic_cast<TCustomComboBox*>(Ctl)) return V(B->ItemIndex());
  throw EConvertError("Invalid class typecast: TCustomComboBox expected");
}
V SetComboItemIndex(TfsCall& C) {
  TControl* Ctl = Control(C);
  // The written value is converted only after the cast has matched. A call on the wrong control
  // therefore reports the typecast error, even when the value could not be converted either.
  if (auto* B = dynamic_cast<TComboBox*>(Ctl)) return B->SetItemIndex(fsToInt(C.Written())), Done();
  if (auto* B = dynamic_cast<TCustomComboBox*>(Ctl)) return B->SetItemIndex(fsToInt(C.Written())), Done();
  throw EConvertError("Invalid class typecast: TCustomComboBox expected");
}
V ComboDroppedDown(TfsCall& C) {
  TControl* Ctl = Control(C);
  // Same two-step test as for the item index; both branches have to answer with the same meaning,
  // because the script sees one property, DroppedDown, for both native classes.
  if (auto* B = dynamic_cast<TComboBox*>(Ctl)) return V(B->DroppedDown());
  if (auto* B = dynamic_cast<TCustomComboBox*>(Ctl)) return V(B->DroppedDown());
  throw EConvertError("Invalid class typecast: TCustomComboBox expected");
}
V SetComboDroppedDown(TfsCall& C) {
  TControl* Ctl = Control(C);
  // The script value goes through fsToBool before it reaches the control, so the setter accepts
  // what that conversion accepts and not only a Boolean Variant.
  if (auto* B = dynamic_cast<TComboBox*>(Ctl)) return B->SetDroppedDown(fsToBool(C.Written())), Done();
  if (auto* B = dynamic_cast<TCustomComboBox*>(Ctl)) return B->SetDroppedDown(fsToBool(C.Written())), Done();
  throw EConvertError("Invalid class typecast: TCustomComboBox expected");
}
V ComboItems(TfsCall& C) {
  TControl* Ctl = Control(C);
  // The address is cast to TStrings* so that the pointer type agrees with the class name passed
  // beside it; the two must change together. The handle of the combo box goes along because the
  // list is part of that control and not an object made for the script. The script works on the
  // live list, since an address is passed and no copy is made here.
  if (auto* B = dynamic_cast<TComboBox*>(Ctl))
    return fsNativeResult(static_cast<TStrings*>(&B->Items()), u"TStrings", fsHandle(C.Instance));
  // This class hands out its list under the name TStringList and without a cast, unlike the branch
  // above. The property is declared as TStrings for both.
  if (auto* B = dynamic_cast<TCustomComboBox*>(Ctl))
    return fsNativeResult(&B->Items(), u"TStringList", fsHandle(C.Instance));
  throw EConvertError("Invalid class typecast: TCustomComboBox expected");
}

TListBox* ListBox(TfsCall& C) {
  // Throws instead of returning null, so the property lambdas of TCustomListBox can call straight
  // through the result without a test of their own.
  auto* B = dynamic_cast<TListBox*>(Control(C));
  if (!B) throw EConvertError("Invalid class typecast: TCustomListBox expected");
  return B;
}

TApplication* App(TfsCall& C) { return C.Self<TApplication>(); }

// ---- events

template <class E>
E MethodOf(const std::any& Method) {
  // An empty std::any is the request to clear the event: the result is a default-constructed E,
  // and assigning it removes the handler that was set before.
  if (!Method.has_value()) return E();
  // The pointer form of any_cast returns null on a type mismatch where the reference form would
  // throw std::bad_any_cast, so the mismatch can be reported as EConvertError. The match is on the
  // exact type: a stored TNotifyEvent does not pass for a TMouseEvent, and nothing is converted.
  const E* Typed = std::any_cast<E>(&Method);
  if (!Typed) throw EConvertError("The event handler does not fit the event");
  return *Typed;
}

// An event of the control's watcher of mouse, focus and key input.
template <class E, E TControlEvents::*Member>
void PublishWatchedEvent(const char16_t* Name, const char16_t* ClassName = u"TControl") {
  // The lambda captures nothing: the event type and the member pointer are template arguments, so
  // each instantiation has them built in. Only the event name and the class name are run-time
  // values, and they are used just for the registration.
  fsRegisterEventProperty(ClassName, Name, [](void* Instance, const std::any& Method) {
    TControl* Ctl = fsInstance<TControl>(Instance);
    if (!Ctl) throw EConvertError("Cannot set an event of a nil object");
    // `.*` binds more loosely than `->` and the call, so Member is picked from the object that
    // Events() returns. If MethodOf throws because the handler has the wrong type, the assignment
    // does not happen and the earlier handler stays in place.
    Ctl->Events().*Member = MethodOf<E>(Method);
  });
}

// Ties event names to the native fields that hold the handlers. Two routes are used:
// PublishWatchedEvent for fields of TControlEvents, and fsPublishEvent for fields that the class
// declares itself. The same name may appear under several classes, as OnClick does, each time
// bound to a different field.
void PublishEvents() {
  // The initialiser of a function-local static runs once for the whole process, on the first forms
  // module that is built; later modules skip it. The language also makes concurrent first calls
  // wait for it, and runs it again on the next call if it was left by an exception. The returned
  // true only gives the static something to hold.
  static const bool Published = [] {
    PublishWatchedEvent<TNotifyEvent, &TControlEvents::OnClick>(u"OnClick");
    PublishWatchedEvent<TNotifyEvent, &TControlEvents::OnDblClick>(u"OnDblClick");
    PublishWatchedEvent<TMouseEvent, &TControlEvents::OnMouseDown>(u"OnMouseDown");
    PublishWatchedEvent<TMouseMoveEvent, &TControlEvents::OnMouseMove>(u"OnMouseMove");
    PublishWatchedEvent<TMouseEvent, &TControlEvents::OnMouseUp>(u"OnMouseUp");
    PublishWatchedEvent<TNotifyEvent, &TControlEvents::OnResize>(u"OnResize");
    // The one event in this group that is a field of TControl itself and not of TControlEvents,
    // hence the different publishing call.
    fsPublishEvent<TControl, &TControl::OnCanResize>(u"OnCanResize");
    PublishWatchedEvent<TNotifyEvent, &TControlEvents::OnEnter>(u"OnEnter");
    PublishWatchedEvent<TNotifyEvent, &TControlEvents::OnExit>(u"OnExit");
    PublishWatchedEvent<TKeyEvent, &TControlEvents::OnKeyDown>(u"OnKeyDown");
    PublishWatchedEvent<TKeyPressEvent, &TControlEvents::OnKeyPress>(u"OnKeyPress");
    PublishWatchedEvent<TKeyEvent, &TControlEvents::OnKeyUp>(u"OnKeyUp");
    // controls that report clicks of their own
    fsPublishEvent<TButton, &TButton::OnClick>(u"OnClick");
    // From the buttons to the combo boxes, OnClick is bound to the field of the class named here,
    // while the entry for TControl points at the field of the watcher. A control class with its
    // own OnClick field needs its own line here, or its name is bound only through TControl.
    fsPublishEvent<TButtonControl, &TButtonControl::OnClick>(u"OnClick");
    fsPublishEvent<TListBox, &TListBox::OnClick>(u"OnClick");
    fsPublishEvent<TListBox, &TListBox::OnDblClick>(u"OnDblClick");
    fsPublishEvent<TComboBox, &TComboBox::OnClick>(u"OnClick");
    fsPublishEvent<TComboBox, &TComboBox::OnChange>(u"OnChange");
    fsPublishEvent<TComboBox, &TComboBox::OnDropDown>(u"OnDropDown");
    fsPublishEvent<TComboBox, &TComboBox::OnCloseUp>(u"OnCloseUp");
    // forms
    fsPublishEvent<TForm, &TForm::OnActivate>(u"OnActivate");
    // Of the form events in this block, this is the one kept in TControlEvents. The second
    // argument replaces the default class name, so OnDeactivate is published for TForm and not for
    // every TControl.
    PublishWatchedEvent<TNotifyEvent, &TControlEvents::OnDeactivate>(u"OnDeactivate", u"TForm");
    fsPublishEvent<TForm, &TForm::OnClose>(u"OnClose");
    fsPublishEvent<TForm, &TForm::OnCloseQuery>(u"OnCloseQuery");
    fsPublishEvent<TForm, &TForm::OnCreate>(u"OnCreate");
    fsPublishEvent<TForm, &TForm::OnDestroy>(u"OnDestroy");
    fsPublishEvent<TForm, &TForm::OnHide>(u"OnHide");
    fsPublishEvent<TForm, &TForm::OnPaint>(u"OnPaint");
    fsPublishEvent<TForm, &TForm::OnShow>(u"OnShow");
    // the form's own key event sees the keys of its controls when KeyPreview is set
    fsPublishEvent<TForm, &TForm::OnKeyDown>(u"OnKeyDown");
    return true;
  }();
  (void)Published;
}

// Virtual-key codes scripts know by name.
const TfsConstRow kKeys[] = {
    {u"VK_RBUTTON", u"Integer", V(2)},      {u"VK_CANCEL", u"Integer", V(3)},    {u"VK_MBUTTON", u"Integer", V(4)},
    {u"VK_BACK", u"Integer", V(8)},         {u"VK_TAB", u"Integer", V(9)},       {u"VK_RETURN", u"Integer", V(13)},
    {u"VK_SHIFT", u"Integer", V(16)},       {u"VK_CONTROL", u"Integer", V(17)},  {u"VK_MENU", u"Integer", V(18)},
    {u"VK_PAUSE", u"Integer", V(19)},       {u"VK_CAPITAL", u"Integer", V(20)},  {u"VK_ESCAPE", u"Integer", V(27)},
    {u"VK_SPACE", u"Integer", V(32)},       {u"VK_PRIOR", u"Integer", V(33)},    {u"VK_NEXT", u"Integer", V(34)},
    {u"VK_END", u"Integer", V(35)},         {u"VK_HOME", u"Integer", V(36)},     {u"VK_LEFT", u"Integer", V(37)},
    {u"VK_UP", u"Integer", V(38)},          {u"VK_RIGHT", u"Integer", V(39)},    {u"VK_DOWN", u"Integer", V(40)},
    {u"VK_INSERT", u"Integer", V(45)},      {u"VK_DELETE", u"Integer", V(46)},   {u"VK_HELP", u"Integer", V(47)},
    {u"VK_LWIN", u"Integer", V(91)},        {u"VK_RWIN", u"Integer", V(92)},     {u"VK_APPS", u"Integer", V(93)},
    {u"VK_NUMPAD0", u"Integer", V(96)},     {u"VK_NUMPAD1", u"Integer", V(97)},  {u"VK_NUMPAD2", u"Integer", V(98)},
    {u"VK_NUMPAD3", u"Integer", V(99)},     {u"VK_NUMPAD4", u"Integer", V(100)}, {u"VK_NUMPAD5", u"Integer", V(101)},
    {u"VK_NUMPAD6", u"Integer", V(102)},    {u"VK_NUMPAD7", u"Integer", V(103)}, {u"VK_NUMPAD8", u"Integer", V(104)},
    {u"VK_NUMPAD9", u"Integer", V(105)},    {u"VK_MULTIPLY", u"Integer", V(106)}, {u"VK_ADD", u"Integer", V(107)},
    {u"VK_SEPARATOR", u"Integer", V(108)},  {u"VK_SUBTRACT", u"Integer", V(109)}, {u"VK_DECIMAL", u"Integer", V(110)},
    {u"VK_DIVIDE", u"Integer", V(111)},     {u"VK_F1", u"Integer", V(112)},      {u"VK_F2", u"Integer", V(113)},
    {u"VK_F3", u"Integer", V(114)},         {u"VK_F4", u"Integer", V(115)},      {u"VK_F5", u"Integer", V(116)},
    {u"VK_F6", u"Integer", V(117)},         {u"VK_F7", u"Integer", V(118)},      {u"VK_F8", u"Integer", V(119)},
    {u"VK_F9", u"Integer", V(120)},         {u"VK_F10", u"Integer", V(121)},     {u"VK_F11", u"Integer", V(122)},
    {u"VK_F12", u"Integer", V(123)},        {u"VK_NUMLOCK", u"Integer", V(144)}, {u"VK_SCROLL", u"Integer", V(145)},
};

// Shorthand that keeps the event rows of the class table short; it adds nothing to fsEventClass.
template <class E>
TfsEventClass Adapter() {
  return fsEventClass<E>();
}

// All the work is done in the constructor: it publishes the events, then gives the script the
// constants, the types and enumerations, the class table and finally the Application object. The
// module keeps no fields of its own. Constants and types come before the classes whose members use
// them.
class TfsFormsModule : public TfsBindingModule {
 public:
  explicit TfsFormsModule(TfsScript* AScript) : TfsBindingModule(AScript) {
    // Called for every module, though the events are registered only the first time. The
    // registrations take no script, so they serve all scripts alike.
    PublishEvents();
    // The numbers are not contiguous, so a new name cannot simply take the next one: modal results
    // jump from mrNo at 7 to mrAll at 12, and the cursors have no name for -5, because crSize
    // shares -22 with crSizeAll. The border styles are plain Integer constants from 0 to 5 and not
    // an enumeration, in step with the integer type TFormBorderStyle declared below.
    AddConsts({{u"mrNone", u"Integer", V(0)},      {u"mrOk", u"Integer", V(1)},      {u"mrCancel", u"Integer", V(2)},
               {u"mrAbort", u"Integer", V(3)},     {u"mrRetry", u"Integer", V(4)},   {u"mrIgnore", u"Integer", V(5)},
               {u"mrYes", u"Integer", V(6)},       {u"mrNo", u"Integer", V(7)},      {u"mrAll", u"Integer", V(12)},
               {u"mrNoToAll", u"Integer", V(13)},  {u"mrYesToAll", u"Integer", V(14)},
               // cursors; crSize is the platform's old name of crSizeAll
               {u"crDefault", u"Integer", V(0)},   {u"crNone", u"Integer", V(-1)},   {u"crArrow", u"Integer", V(-2)},
               {u"crCross", u"Integer", V(-3)},    {u"crIBeam", u"Integer", V(-4)},  {u"crSize", u"Integer", V(-22)},
               {u"crSizeNESW", u"Integer", V(-6)}, {u"crSizeNS", u"Integer", V(-7)}, {u"crSizeNWSE", u"Integer", V(-8)},
               {u"crSizeWE", u"Integer", V(-9)},   {u"crUpArrow", u"Integer", V(-10)}, {u"crHourGlass", u"Integer", V(-11)},
               {u"crDrag", u"Integer", V(-12)},    {u"crNoDrop", u"Integer", V(-13)}, {u"crHSplit", u"Integer", V(-14)},
               {u"crVSplit", u"Integer", V(-15)},  {u"crMultiDrag", u"Integer", V(-16)}, {u"crSQLWait", u"Integer", V(-17)},
               {u"crNo", u"Integer", V(-18)},      {u"crAppStart", u"Integer", V(-19)}, {u"crHelp", u"Integer", V(-20)},
               {u"crHandPoint", u"Integer", V(-21)}, {u"crSizeAll", u"Integer", V(-22)},
               // form border styles
               {u"bsNone", u"Integer", V(0)},      {u"bsSingle", u"Integer", V(1)},  {u"bsSizeable", u"Integer", V(2)},
               {u"bsDialog", u"Integer", V(3)},    {u"bsToolWindow", u"Integer", V(4)}, {u"bsSizeToolWin", u"Integer", V(5)}});
    // The key codes follow two simple runs: digit n of the numeric pad is 96 + n, and function key
    // n is 111 + n, so VK_NUMPAD3 is 99 and VK_F5 is 116. They are added one at a time from the
    // shared table, as a static array and not an initialiser list.
    for (const TfsConstRow& K : kKeys) FScript->AddConst(K.Name, K.Type, K.Value);
    // These type names are known to scripts as integers and not as enumerations, which fits the bs
    // and ta constants, all typed Integer.
    for (const char16_t* Name : {u"TFormBorderStyle", u"TBorderStyle", u"TAlignment", u"TLeftRight"})
      FScript->AddType(Name, fvtInt);
    // The order is left, right, centre: right is 1 and centre is 2, which is easy to get wrong
    // when writing a bare number.
    AddConsts({{u"taLeftJustify", u"Integer", V(0)}, {u"taRightJustify", u"Integer", V(1)},
               {u"taCenter", u"Integer", V(2)}});
    // Each row is a type name and the names of its values; a trailing true marks a set, as for
    // TShiftState, TAnchors and TBorderIcons. No numbers are written, so the order of the names is
    // all that ties them to values: inserting or moving a name shifts those after it.
    AddEnums({{u"TShiftState", u"ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble", true},
              {u"TAlign", u"alNone, alTop, alBottom, alLeft, alRight, alClient"},
              {u"TMouseButton", u"mbLeft, mbRight, mbMiddle"},
              {u"TAnchors", u"akLeft, akTop, akRight, akBottom", true},
              {u"TBevelCut", u"bvNone, bvLowered, bvRaised, bvSpace"},
              {u"TTextLayout", u"tlTop, tlCenter, tlBottom"},
              {u"TEditCharCase", u"ecNormal, ecUpperCase, ecLowerCase"},
              {u"TScrollStyle", u"ssNone, ssHorizontal, ssVertical, ssBoth"},
              {u"TComboBoxStyle", u"csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable"},
              {u"TCheckBoxState", u"cbUnchecked, cbChecked, cbGrayed"},
              {u"TListBoxStyle", u"lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable"},
              {u"TWindowState", u"wsNormal, wsMinimized, wsMaximized"},
              {u"TFormStyle", u"fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop"},
              {u"TBorderIcons", u"biSystemMenu, biMinimize, biMaximize, biHelp", true},
              {u"TPosition", u"poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, "
                             u"poDesktopCenter"},
              {u"TCloseAction", u"caNone, caHide, caFree, caMinimize"}});
    // Comes after the enumerations, since the class members refer to types by name.
    AddClasses(Classes());
    // named without starting the windowing system: scripts that show nothing never need it
    FScript->AddObject(u"Application", static_cast<TPersistent*>(&ApplicationObject()));
  }

 private:
  // The class table, ordered so that each parent named here stands above its descendants;
  // TComponent and TPersistent are not among these rows. Rows with nullptr or no info, such as
  // TCustomComboBox, carry members for the concrete class below them. TCustomForm lists Show and
  // Hide again because a form has its own Show and Hide, where the TControl versions only switch
  // the visibility.
  static std::vector<TfsClassRow> Classes() {
    // One adapter class serves every event that passes only the sender, so it is fetched once and
    // reused across the rows.
    const TfsEventClass Notify = Adapter<TfsNotifyEvent>();
    return {
        {u"TControl", u"TComponent", fsInfoOf<TControl>,
         {fsProp(u"Parent", u"TWinControl", [](TfsCall& C) { return fsObjectResult(Control(C)->Parent()); },
                 [](TfsCall& C) { return Control(C)->SetParent(C.ObjOf<TWinControl>(C.Written())), Done(); }),
          fsMethod(u"procedure Hide", [](TfsCall& C) { return Control(C)->SetVisible(false), Done(); }),
          fsMethod(u"procedure Show", [](TfsCall& C) { return Control(C)->SetVisible(true), Done(); }),
          fsMethod(u"procedure SetBounds(ALeft, ATop, AWidth, AHeight: Integer)",
                   [](TfsCall& C) { return Control(C)->SetBounds(C.Int(0), C.Int(1), C.Int(2), C.Int(3)), Done(); }),
          fsEvent(u"OnCanResize", Adapter<TfsCanResizeEvent>()), fsEvent(u"OnClick", Notify),
          fsEvent(u"OnDblClick", Notify), fsEvent(u"OnMouseDown", Adapter<TfsMouseEvent>()),
          fsEvent(u"OnMouseMove", Adapter<TfsMouseMoveEvent>()), fsEvent(u"OnMouseUp", Adapter<TfsMouseEvent>()),
          fsEvent(u"OnResize", Notify)}},
        {u"TWinControl", u"TControl", fsInfoOf<TWinControl>,
         {fsMethod(u"procedure SetFocus", [](TfsCall& C) { return Control(C)->SetFocus(), Done(); }),
          fsMethod(u"procedure Invalidate", [](TfsCall& C) { return Control(C)->Invalidate(), Done(); }),
          fsEvent(u"OnEnter", Notify), fsEvent(u"OnExit", Notify), fsEvent(u"OnKeyDown", Adapter<TfsKeyEvent>()),
          fsEvent(u"OnKeyPress", Adapter<TfsKeyPressEvent>()), fsEvent(u"OnKeyUp", Adapter<TfsKeyEvent>())}},
        {u"TCustomControl", u"TWinControl"},
        {u"TGraphicControl", u"TControl"},
        {u"TGroupBox", u"TWinControl", fsInfoOf<TGroupBox>},
        {u"TLabel", u"TControl", fsInfoOf<TLabel>},
        {u"TEdit", u"TWinControl", fsInfoOf<TEdit>},
        {u"TMemo", u"TWinControl", fsInfoOf<TMemo>,
         // the lines, a published property on the platform
         {fsProp(u"Lines", u"TStrings",
                 [](TfsCall& C) {
                   // The script receives the memo's live list, passed by address together with the
                   // memo's handle. Lines has a getter only; no write function is given.
                   return fsNativeResult(&C.Self<TMemo>()->Lines(), u"TStrings", fsHandle(C.Instance));
                 })}},
        {u"TCustomComboBox", u"TWinControl", nullptr,
         {fsProp(u"DroppedDown", u"Boolean", ComboDroppedDown, SetComboDroppedDown),
          fsProp(u"ItemIndex", u"Integer", ComboItemIndex, SetComboItemIndex),
          // the item list, a published property on the platform
          fsProp(u"Items", u"TStrings", ComboItems), fsEvent(u"OnChange", Notify), fsEvent(u"OnDropDown", Notify),
          fsEvent(u"OnCloseUp", Notify)}},
        {u"TComboBox", u"TCustomComboBox", fsInfoOf<TComboBox>},
        {u"TButton", u"TWinControl", fsInfoOf<TButton>},
        {u"TCheckBox", u"TWinControl", fsInfoOf<TCheckBox>},
        {u"TRadioButton", u"TWinControl", fsInfoOf<TRadioButton>},
        {u"TCustomListBox", u"TWinControl", nullptr,
         {fsProp(u"ItemIndex", u"Integer", [](TfsCall& C) { return V(ListBox(C)->ItemIndex()); },
                 [](TfsCall& C) { return ListBox(C)->SetItemIndex(fsToInt(C.Written())), Done(); }),
          fsProp(u"SelCount", u"Integer", [](TfsCall& C) { return V(ListBox(C)->SelCount()); }, fsIgnoreWrite),
          fsIndexProp(u"Selected", u"Integer", u"Boolean", [](TfsCall& C) { return V(ListBox(C)->Selected(C.Int(0))); },
                      [](TfsCall& C) { return ListBox(C)->SetSelected(C.Int(0), fsToBool(C.Written())), Done(); }),
          // the item list, a published property on the platform
          fsProp(u"Items", u"TStrings",
                 [](TfsCall& C) {
                   // Same arrangement as the items of a combo box: the pointer is brought to
                   // TStrings* to fit the name passed with it, and the handle of the list box goes
                   // along. ListBox has already thrown if the receiver is some other control.
                   return fsNativeResult(static_cast<TStrings*>(&ListBox(C)->Items()), u"TStrings",
                                         fsHandle(C.Instance));
                 })}},
        {u"TListBox", u"TCustomListBox", fsInfoOf<TListBox>},
        {u"TControlScrollBar", u"TPersistent"},
        {u"TScrollingWinControl", u"TWinControl"},
        {u"TScrollBox", u"TScrollingWinControl", fsInfoOf<TScrollBox>},
        {u"TCustomForm", u"TScrollingWinControl", nullptr,
         {fsMethod(u"procedure Close", [](TfsCall& C) { return Form(C)->Close(), Done(); }),
          fsMethod(u"procedure Hide", [](TfsCall& C) { return Form(C)->Hide(), Done(); }),
          fsMethod(u"procedure Show", [](TfsCall& C) { return Form(C)->Show(), Done(); }),
          fsMethod(u"function ShowModal: Integer", [](TfsCall& C) { return V(Form(C)->ShowModal()); }),
          fsEvent(u"OnActivate", Notify), fsEvent(u"OnClose", Adapter<TfsCloseEvent>()),
          fsEvent(u"OnCloseQuery", Adapter<TfsCloseQueryEvent>()), fsEvent(u"OnCreate", Notify),
          fsEvent(u"OnDestroy", Notify), fsEvent(u"OnDeactivate", Notify), fsEvent(u"OnHide", Notify),
          fsEvent(u"OnPaint", Notify), fsEvent(u"OnShow", Notify),
          fsProp(u"Canvas", u"TCanvas",
                 [](TfsCall& C) { return fsNativeResult(&Form(C)->Canvas(), u"TCanvas", fsHandle(C.Instance)); },
                 fsIgnoreWrite),
          fsProp(u"ModalResult", u"Integer", [](TfsCall& C) { return V(Form(C)->ModalResult()); },
                 [](TfsCall& C) { return Form(C)->SetModalResult(fsToInt(C.Written())), Done(); })}},
        {u"TForm", u"TCustomForm", fsInfoOf<TForm>},
        {u"TDataModule", u"TComponent", fsInfoOf<TDataModule>},
        {u"TApplication", u"TComponent", fsInfoOf<TApplication>,
         {fsMethod(u"procedure Minimize", [](TfsCall& C) { return App(C)->Minimize(), Done(); }),
          fsMethod(u"procedure ProcessMessages", [](TfsCall& C) { return App(C)->ProcessMessages(), Done(); }),
          fsMethod(u"procedure Restore", [](TfsCall& C) { return App(C)->Restore(), Done(); }),
          fsProp(u"ExeName", u"String", [](TfsCall& C) { return V(App(C)->ExeName()); }, fsIgnoreWrite)}},
    };
  }
};

}  // namespace

// The module is allocated with new and returned as its base class, so the caller takes it over.
// The script must be ready to accept constants, types and classes, because the constructor fills
// it before this returns.
TfsRTTIModule* fsNewFormsModule(TfsScript* AScript) { return new TfsFormsModule(AScript); }

}  // namespace vemora
