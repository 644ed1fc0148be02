#pragma once
// Actions: a command with its caption, hint, image and handler, shared by the buttons and menu
// items bound to it. An action list holds actions and the image list they take images from.

#include <memory>
#include <vector>

#include "platform/forms/Controls.h"

namespace vemora {

class TImageList;

class TAction : public TComponent {
 public:
  explicit TAction(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
  UnicodeString Caption;
  UnicodeString Hint;
  UnicodeString Category;
  int ImageIndex = -1;
  bool Visible = true;
  bool Enabled = true;
  // 0: no shortcut key.
  uint32_t ShortCut = 0;
  TNotifyEvent OnExecute;
  // Runs OnExecute with the action as sender; false when it is disabled or has no handler.
  bool Execute() {
    if (!Enabled || !OnExecute) return false;
    OnExecute(this);
    return true;
  }
};

class TActionList : public TComponent {
 public:
  explicit TActionList(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
  TImageList* Images = nullptr;
  // The list owns the new action.
  TAction* Add(const UnicodeString& Name) {
    auto* a = new TAction(this);
    a->SetName(Name);
    FActions.push_back(a);
    return a;
  }
  int ActionCount() const { return static_cast<int>(FActions.size()); }
  TAction* Actions(int Index) const { return FActions.at(static_cast<size_t>(Index)); }

 private:
  std::vector<TAction*> FActions;
};

}  // namespace vemora
