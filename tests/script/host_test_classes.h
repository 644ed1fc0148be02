#pragma once
// Test-only host classes with property tables, and a binding module that shows them to
// scripts the way the real binding modules do.

#include <functional>

#include "platform/components/Component.h"
#include "script/fs_classes.h"
#include "script/fs_events.h"
#include "script/fs_script.h"

namespace vemora::testing_host {

enum TButtonKind { bkNormal, bkDefault, bkCancel };

// An owned part of a button (like a font): a persistent that is no component.
class TTestPart : public TPersistent {
 public:
  VEMORA_CLASS_INFO(TTestPart)
  int FSize = 8;
  static inline int Alive = 0;
  TTestPart() { ++Alive; }
  ~TTestPart() override { --Alive; }
};

class TTestButton : public TComponent {
 public:
  VEMORA_CLASS_INFO(TTestButton)
  explicit TTestButton(TComponent* AOwner) : TComponent(AOwner) { ++Alive; }
  ~TTestButton() override { --Alive; }

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }
  TTestPart* Part() const { return const_cast<TTestPart*>(&FPart); }
  TComponent* Buddy() const { return FBuddy; }
  void SetBuddy(TComponent* Value) { FBuddy = Value; }
  UnicodeString LinesText() const { return FLines; }
  void SetLinesText(const UnicodeString& Value) { FLines = Value; }
  void SetOnClick(std::function<void(TComponent*)> Value) { FOnClick = std::move(Value); }
  void SetOnCloseQuery(std::function<void(TComponent*, bool&)> Value) { FOnCloseQuery = std::move(Value); }

  // Fires OnClick.
  void Click() {
    ++Presses;
    if (FOnClick) FOnClick(this);
  }
  // Fires OnCloseQuery with CanClose true and gives what the handler left.
  bool CloseQuery() {
    bool CanClose = true;
    if (FOnCloseQuery) FOnCloseQuery(this, CanClose);
    return CanClose;
  }

  bool FEnabled = true;
  UnicodeString FCaption = u"OK";
  TButtonKind FKind = bkNormal;
  double FRatio = 0.5;
  int FWidth = 75;
  int64_t FAnchors = 3;
  UnicodeString FOnBeforePrint;  // a report-style event: a procedure name stored as text
  UnicodeString FLines;
  TTestPart FPart;
  TComponent* FBuddy = nullptr;
  std::function<void(TComponent*)> FOnClick;
  std::function<void(TComponent*, bool&)> FOnCloseQuery;
  int Presses = 0;
  static inline int Alive = 0;
};

// A form: its class is registered with the ancestor TForm by AddComponent.
class TTestForm : public TComponent {
 public:
  VEMORA_CLASS_INFO(TTestForm)
  using TComponent::TComponent;
};

// Class information of the form base the test form derives from.
const TClassInfo& TestFormBaseInfo();

// Registers TButtonKind, TAnchors, TTestPart and TTestButton (method Press, CloseQuery,
// events OnClick and OnCloseQuery) into S.
void RegisterTestButton(TfsScript& S);

}  // namespace vemora::testing_host
