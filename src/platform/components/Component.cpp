/*
 * Implements a tree of components in which an owner deletes what it owns, finds it by name and
 * passes on word of components that go away. Owned components sit in FComponents, where a removal
 * can leave a null hole that Compact closes later. FNameIndex maps upper-cased names to components
 * and is kept in step by SetName, Insert and Remove. FFreeNotifies links components that hold each
 * other, whoever owns them. In destruction those links go first, then the owned components, then
 * the place in the owner.
 */
#include "platform/components/Component.h"

#include <algorithm>

#include "platform/components/Filer.h"

namespace vemora {

namespace {
bool IsIdentStart(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; }
bool IsIdentChar(char16_t c) { return IsIdentStart(c) || (c >= u'0' && c <= u'9'); }
}  // namespace

TComponent* AsComponentOwner(TPersistent* Owner) {
  return Owner && Owner->InheritsFrom(TComponent::StaticClassInfo()) ? static_cast<TComponent*>(Owner) : nullptr;
}

// ASCII only: "Button1" passes, "1Button" and an empty name do not.
bool IsValidIdent(UnicodeStringView s) {
  if (s.empty() || !IsIdentStart(s[0])) return false;
  return std::all_of(s.begin() + 1, s.end(), IsIdentChar);
}

const TClassInfo& TComponent::StaticClassInfo() {
  static const TClassInfo* info =
      TClassBuilder<TComponent>("TComponent", &TPersistent::StaticClassInfo())
          .String<&TComponent::FName, &TComponent::SetName>("Name")
          .Stored(false)
          .Int64<&TComponent::FTag, &TComponent::SetTag>("Tag", 0)
          .Build();
  return *info;
}

TComponent::TComponent(TComponent* AOwner) {
  // The name is still empty here, so the component enters the owner's index only when SetName
  // runs. The derived part is not built yet when the owner hears opInsert.
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  Destroying();
  // Holders first: they drop their pointers while this object is still whole.
  while (!FFreeNotifies.empty()) {
    TComponent* holder = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    auto& back = holder->FFreeNotifies;
    back.erase(std::remove(back.begin(), back.end(), this), back.end());
    holder->Notification(this, opRemove);
  }
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::SetName(const UnicodeString& NewName) {
  if (FName == NewName) return;
  if (!NewName.empty() && !IsValidIdent(NewName))
    throw EComponentError(u"\"" + NewName + u"\" is not a valid component name");
  if (FOwner)
    FOwner->ValidateRename(this, FName, NewName);
  else
    ValidateRename(nullptr, FName, NewName);
  // The index key comes from FName, so the old entry has to go before ChangeName and the new one
  // can be made only after it.
  if (FOwner) FOwner->UnindexName(this);
  ChangeName(NewName);
  if (FOwner) FOwner->IndexName(this);
}

void TComponent::IndexName(TComponent* AComponent) {
  if (AComponent->FName.empty()) return;
  // emplace does not replace: with two equal names the first stays findable, and FSharedNames
  // records that there was a second.
  if (!FNameIndex.emplace(AsciiUpperCase(AComponent->FName), AComponent).second) FSharedNames = true;
}

void TComponent::UnindexName(TComponent* AComponent) {
  if (AComponent->FName.empty() || HasState(csDestroying)) return;
  auto it = FNameIndex.find(AsciiUpperCase(AComponent->FName));
  if (it == FNameIndex.end() || it->second != AComponent) return;
  FNameIndex.erase(it);
  if (!FSharedNames) return;
  // Another owned component may bear the same name (names set before joining); keep it findable.
  for (TComponent* c : FComponents)
    if (c && c != AComponent && AsciiSameText(c->FName, AComponent->FName)) {
      FNameIndex.emplace(AsciiUpperCase(c->FName), c);
      break;
    }
}

void TComponent::ValidateRename(TComponent* AComponent, const UnicodeString& CurName,
                                const UnicodeString& NewName) {
  // A change of case only, such as button1 to Button1, is let through, and so is an empty name,
  // which FindComponent does not find. A component not yet owned by this one is not tested, so
  // equal names can meet in one owner.
  if (AComponent && !AsciiSameText(CurName, NewName) && AComponent->FOwner == this &&
      FindComponent(NewName))
    throw EDuplicateName(u"A component named " + NewName + u" already exists");
}

void TComponent::SetDesigning(bool value) {
  if (value)
    FComponentState |= csDesigning;
  else
    FComponentState &= ~static_cast<uint32_t>(csDesigning);
}

void TComponent::SetLoading(bool loading) {
  if (loading)
    FComponentState |= csLoading;
  else
    FComponentState &= ~static_cast<uint32_t>(csLoading);
}

void TComponent::SetAncestorState(bool ancestor) {
  if (ancestor)
    FComponentState |= csAncestor;
  else
    FComponentState &= ~static_cast<uint32_t>(csAncestor);
}

void TComponent::SetWritingState(bool writing) {
  if (writing)
    FComponentState |= csWriting;
  else
    FComponentState &= ~static_cast<uint32_t>(csWriting);
}

// Closes the gaps in place: j never passes i, so no unread slot is overwritten. A, null, C becomes
// A, C, and the FOwnerIndex of C goes from 2 to 1.
void TComponent::Compact() const {
  if (!FHoles) return;
  size_t j = 0;
  for (size_t i = 0; i < FComponents.size(); ++i)
    if (TComponent* c = FComponents[i]) {
      c->FOwnerIndex = j;
      FComponents[j++] = c;
    }
  FComponents.resize(j);
  FHoles = 0;
}

int TComponent::ComponentIndex() const {
  if (!FOwner) return -1;
  FOwner->Compact();
  auto& list = FOwner->FComponents;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

TComponent* TComponent::FindComponent(UnicodeStringView AName) const {
  if (AName.empty()) return nullptr;
  auto it = FNameIndex.find(AsciiUpperCase(AName));
  return it == FNameIndex.end() ? nullptr : it->second;
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  ValidateRename(AComponent, UnicodeString(), AComponent->FName);
  Insert(AComponent);
  // Only the owner hears of an insertion; telling every owned component would make building a
  // tree of n objects cost n squared.
  NotifyInsert(AComponent);
}

void TComponent::NotifyInsert(TComponent* AComponent) { Notification(AComponent, opInsert); }

void TComponent::RemoveComponent(TComponent* AComponent) {
  // Only components that somebody holds need telling the others; the rest leave quietly, which
  // keeps freeing a large tree linear.
  if (AComponent->HasState(csFreeNotification) && !HasState(csDestroying))
    Notification(AComponent, opRemove);
  Remove(AComponent);
}

void TComponent::Insert(TComponent* AComponent) {
  // Compacts when over half of the slots are holes, say 6 of 10, and does so before the new index
  // is taken from the size.
  if (FHoles > FComponents.size() / 2) Compact();
  AComponent->FOwnerIndex = FComponents.size();
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
  IndexName(AComponent);
}

void TComponent::Remove(TComponent* AComponent) {
  UnindexName(AComponent);
  AComponent->FOwner = nullptr;
  // FOwnerIndex spares a search and a shift: the last slot is popped, and one in the middle
  // becomes a hole so that the later indexes stay valid.
  size_t i = AComponent->FOwnerIndex;
  if (i < FComponents.size() && FComponents[i] == AComponent) {
    if (i + 1 == FComponents.size()) {
      FComponents.pop_back();
    } else {
      FComponents[i] = nullptr;
      ++FHoles;
    }
    return;
  }
  Compact();
  auto it = std::find(FComponents.begin(), FComponents.end(), AComponent);
  if (it != FComponents.end()) {
    FComponents.erase(it);
    Compact();
    // The erase shifted the later entries, and Compact does nothing without holes, so the indexes
    // are numbered anew here.
    for (size_t k = 0; k < FComponents.size(); ++k) FComponents[k]->FOwnerIndex = k;
  }
}

void TComponent::DestroyComponents() {
  Compact();
  while (!FComponents.empty()) {
    TComponent* c = FComponents.back();
    if (c->HasState(csFreeNotification)) Notification(c, opRemove);
    // Taken out before the delete: with FOwner null, the destructor of c does not call back into
    // this list.
    Remove(c);
    delete c;
  }
}

// The link is made on both sides, so whichever is destroyed first tells the other. Dropping a link
// does not clear csFreeNotification, so the flag only means that one may exist.
void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
    FFreeNotifies.push_back(AComponent);
  if (std::find(AComponent->FFreeNotifies.begin(), AComponent->FFreeNotifies.end(), this) ==
      AComponent->FFreeNotifies.end())
    AComponent->FFreeNotifies.push_back(this);
  FComponentState |= csFreeNotification;
  AComponent->FComponentState |= csFreeNotification;
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  RemoveNotification(AComponent);
  AComponent->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* AComponent) {
  FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent),
                      FFreeNotifies.end());
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opInsert) return;
  if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
  Compact();
  // An override may add or remove components during the walk, so it goes by index and skips slots
  // that have become null.
  for (size_t i = 0; i < FComponents.size(); ++i)
    if (FComponents[i] && FComponents[i] != AComponent) FComponents[i]->Notification(AComponent, Operation);
}

void TComponent::Loaded() { SetLoading(false); }

void TComponent::DefineProperties(TFiler& Filer) {
  int32_t ancestorInfo = 0;
  // Without an ancestor the halves are compared with 0, so only a nonzero Left or Top is written.
  if (auto* anc = dynamic_cast<const TComponent*>(Filer.Ancestor())) ancestorInfo = anc->FDesignInfo;
  // FDesignInfo holds Left in the low 16 bits and Top in the high 16: Left 10 and Top 20 give 20 *
  // 65536 + 10 = 1310730. Each reader below replaces only its own half, and a value that does not
  // fit is cut to 16 bits, so 70000 becomes 4464.
  auto lo = [](int32_t v) { return static_cast<int16_t>(v & 0xFFFF); };
  auto hi = [](int32_t v) { return static_cast<int16_t>((v >> 16) & 0xFFFF); };
  Filer.DefineProperty(
      u"Left",
      [this](TReader& r) {
        int32_t v = static_cast<int32_t>(r.ReadInteger());
        FDesignInfo = static_cast<int32_t>((static_cast<uint32_t>(FDesignInfo) & 0xFFFF0000u) |
                                           (static_cast<uint32_t>(v) & 0xFFFFu));
      },
      [this, lo](TWriter& w) { w.WriteInteger(lo(FDesignInfo)); }, lo(FDesignInfo) != lo(ancestorInfo));
  Filer.DefineProperty(
      u"Top",
      [this](TReader& r) {
        int32_t v = static_cast<int32_t>(r.ReadInteger());
        FDesignInfo = static_cast<int32_t>((static_cast<uint32_t>(FDesignInfo) & 0xFFFFu) |
                                           (static_cast<uint32_t>(v) << 16));
      },
      [this, hi](TWriter& w) { w.WriteInteger(hi(FDesignInfo)); }, hi(FDesignInfo) != hi(ancestorInfo));
}

}  // namespace vemora
