#pragma once
// Components: persistents with a name, an owner that frees them, and free notification.
// A component is owned by the component given to its constructor (or by nobody, and then by
// whoever created it). Other objects hold plain pointers to components and learn of their
// destruction through Notification: a holder registers with FreeNotification, and an owner
// tells all its components when one of them that has holders goes away.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/components/Persistent.h"

namespace vemora {

enum TOperation { opInsert, opRemove };

// Component state flags (a set stored as a bit mask).
enum TComponentStateFlag : uint32_t {
  csLoading = 1u << 0,
  csReading = 1u << 1,
  csWriting = 1u << 2,
  csDestroying = 1u << 3,
  csDesigning = 1u << 4,
  csAncestor = 1u << 5,
  csUpdating = 1u << 6,
  csFixups = 1u << 7,
  csFreeNotification = 1u << 8,
  csInline = 1u << 9,
};
using TComponentState = uint32_t;

// Name errors: an invalid name, or a name another component of the owner bears.
class EComponentError : public Exception { using Exception::Exception; };
class EDuplicateName : public EComponentError { using EComponentError::EComponentError; };

class TComponent : public TPersistent {
 public:
  VEMORA_CLASS_INFO(TComponent)
  explicit TComponent(TComponent* AOwner);
  // Tells holders, frees owned components, leaves the owner.
  ~TComponent() override;

  TComponent* Owner() const { return FOwner; }
  const UnicodeString& Name() const { return FName; }
  // Renames; an invalid identifier or a name another component of the owner bears (letter
  // case ignored) raises EComponentError.
  virtual void SetName(const UnicodeString& NewName);
  int64_t Tag() const { return FTag; }
  void SetTag(int64_t v) { FTag = v; }
  TComponentState ComponentState() const { return FComponentState; }
  bool HasState(TComponentStateFlag f) const { return (FComponentState & f) != 0; }
  void SetDesigning(bool value);
  // Platform design position of non-visual components (the binary "Left"/"Top" entries).
  int32_t DesignInfo() const { return FDesignInfo; }
  void SetDesignInfo(int32_t v) { FDesignInfo = v; }

  int ComponentCount() const {
    Compact();
    return static_cast<int>(FComponents.size());
  }
  TComponent* Components(int index) const {
    Compact();
    return FComponents.at(static_cast<size_t>(index));
  }
  int ComponentIndex() const;
  // The owned component of that name (letter case ignored), or null.
  TComponent* FindComponent(UnicodeStringView AName) const;
  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);
  // Frees every owned component.
  void DestroyComponents();

  // AComponent will call this one's Notification (opRemove) when it is destroyed.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  // Called when reading has finished (clears csLoading).
  virtual void Loaded();
  void SetLoading(bool loading);
  void SetAncestorState(bool ancestor);
  void SetWritingState(bool writing);

  // The children the platform's component streaming writes; base: none.
  virtual void GetChildren(std::vector<TComponent*>& children, TComponent* Root) const {}
  virtual TComponent* GetChildOwner() { return nullptr; }
  TPersistent* GetOwner() const override { return FOwner; }
  void DefineProperties(TFiler& Filer) override;

 protected:
  // opInsert reaches the owner only; opRemove of a component that has holders reaches every
  // owned component (the base forwards it), so references among siblings can be cleared.
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  virtual void ValidateRename(TComponent* AComponent, const UnicodeString& CurName,
                              const UnicodeString& NewName);
  virtual void ChangeName(const UnicodeString& NewName) { FName = NewName; }
  void Destroying() { FComponentState |= csDestroying; }

 private:
  void Insert(TComponent* AComponent);
  void NotifyInsert(TComponent* AComponent);
  void Remove(TComponent* AComponent);
  void RemoveNotification(TComponent* AComponent);
  void IndexName(TComponent* AComponent);
  void UnindexName(TComponent* AComponent);

  TComponent* FOwner = nullptr;
  UnicodeString FName;
  int64_t FTag = 0;
  TComponentState FComponentState = 0;
  int32_t FDesignInfo = 0;
  // Removal leaves a hole (null) at the component's remembered place, so freeing many owned
  // components in any order stays linear; holes are squeezed out before the list is read.
  mutable std::vector<TComponent*> FComponents;
  mutable size_t FHoles = 0;
  mutable size_t FOwnerIndex = 0;  // this component's place in its owner's list
  void Compact() const;
  // Owned components by upper-case name: templates hold tens of thousands of objects, all
  // owned by the report, and every one is looked up by name while it is read.
  std::unordered_map<UnicodeString, TComponent*> FNameIndex;
  bool FSharedNames = false;  // two owned components once bore the same name
  std::vector<TComponent*> FFreeNotifies;
};

// True for a Pascal identifier: a letter or "_" followed by letters, digits and "_".
bool IsValidIdent(UnicodeStringView s);

}  // namespace vemora
