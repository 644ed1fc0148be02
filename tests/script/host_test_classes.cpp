/*
 * Describes the host test classes to the property system and binds the button to scripts. Class
 * information is built on first use and handed out by reference, and RegisterTestButton passes it
 * to a script together with the enum types, methods and events. Calls from a script to the
 * button's methods all arrive in one handler, which tells them apart by name.
 */
#include "host_test_classes.h"

#include "script/fs_objects.h"
#include "script/fs_value.h"

namespace vemora::testing_host {

namespace {
// The order follows TButtonKind, and the same names in the same order go to AddEnum below.
const TEnumNames kButtonKinds = {u"bkNormal", u"bkDefault", u"bkCancel"};
const TEnumNames kAnchors = {u"akLeft", u"akTop", u"akRight"};

// Stands in for the platform's form class, which the form layer provides.
class TForm : public TComponent {
 public:
  VEMORA_CLASS_INFO(TForm)
  using TComponent::TComponent;
};

const TClassInfo& TForm::StaticClassInfo() {
  // The static pointer is set by the first call alone; later calls return the same object.
  static const TClassInfo* info = TClassBuilder<TForm>("TForm", &TComponent::StaticClassInfo()).Build();
  return *info;
}
}  // namespace

const TClassInfo& TestFormBaseInfo() { return TForm::StaticClassInfo(); }

const TClassInfo& TTestPart::StaticClassInfo() {
  static const TClassInfo* info = TClassBuilder<TTestPart>("TTestPart", &TPersistent::StaticClassInfo())
                                      .Int<&TTestPart::FSize, &TTestPart::FSize>("Size", 8)
                                      .Build();
  return *info;
}

const TClassInfo& TTestButton::StaticClassInfo() {
  // The defaults given here (true, 0, 75 and 3) repeat the field initialisers of TTestButton, so
  // change both together. Caption and Ratio are listed without a default, although their fields
  // start as "OK" and 0.5. Part has a getter only.
  static const TClassInfo* info =
      TClassBuilder<TTestButton>("TTestButton", &TComponent::StaticClassInfo())
          .Bool<&TTestButton::Enabled, &TTestButton::SetEnabled>("Enabled", true)
          .String<&TTestButton::FCaption, &TTestButton::FCaption>("Caption")
          .Enum<&TTestButton::FKind, &TTestButton::FKind>("Kind", kButtonKinds, 0)
          .Float<&TTestButton::FRatio, &TTestButton::FRatio>("Ratio")
          .Int<&TTestButton::FWidth, &TTestButton::FWidth>("Width", 75)
          .Set<&TTestButton::FAnchors, &TTestButton::FAnchors>("Anchors", kAnchors, 3)
          .Event<&TTestButton::FOnBeforePrint, &TTestButton::FOnBeforePrint>("OnBeforePrint")
          .Strings<&TTestButton::LinesText, &TTestButton::SetLinesText>("Lines")
          .Object<&TTestButton::Part>("Part")
          .Ref<&TTestButton::Buddy, &TTestButton::SetBuddy>("Buddy")
          .Build();
  return *info;
}

const TClassInfo& TTestForm::StaticClassInfo() {
  // In the table the parent is TForm, while the C++ class derives straight from TComponent.
  static const TClassInfo* info =
      TClassBuilder<TTestForm>("TTestForm", &TestFormBaseInfo()).Build();
  return *info;
}

void RegisterTestButton(TfsScript& S) {
  fsPublishEvent<TTestButton, &TTestButton::SetOnClick>(u"OnClick");
  fsPublishEvent<TTestButton, &TTestButton::SetOnCloseQuery>(u"OnCloseQuery");
  S.AddEnum(u"TButtonKind", u"bkNormal, bkDefault, bkCancel");
  S.AddEnumSet(u"TAnchors", u"akLeft, akTop, akRight");
  S.AddClass(TTestPart::StaticClassInfo(), u"TPersistent");
  TfsClassVariable* C = S.AddClass(TTestButton::StaticClassInfo(), u"TComponent");
  // Without a class variable there is nothing to attach methods and events to.
  if (!C) return;
  // Serves both methods below. Name is compared in upper case although the declarations use mixed
  // case; an unknown name or another class gives 0.
  auto Call = [](void* Instance, const TfsClassVariable* ClassType, const UnicodeString& Name,
                 TfsMethodHelper* Caller) -> Variant {
    auto* B = fsInstance<TTestButton>(Instance);
    if (ClassType->Name() != u"TTestButton") return Variant(0);
    if (Name == u"PRESS") {
      // Press(3) clicks three times, zero or less not at all. The result is the button's running
      // total over all calls, not Times.
      for (int i = fsToInt(Caller->GetVParam(0)); i > 0; --i) B->Click();
      return Variant(B->Presses);
    }
    if (Name == u"CLOSEQUERY") return Variant(B->CloseQuery());
    return Variant(0);
  };
  C->AddMethod(u"function Press(Times: Integer): Integer", Call);
  C->AddMethod(u"function CloseQuery: Boolean", Call);
  C->AddEvent(u"OnClick", fsEventClass<TfsNotifyEvent>());
  C->AddEvent(u"OnCloseQuery", fsEventClass<TfsCloseQueryEvent>());
}

}  // namespace vemora::testing_host
