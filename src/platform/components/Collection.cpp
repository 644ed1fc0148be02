/*
 * Keeps an ordered list of items and their links back to it in step. Items join through InsertItem
 * and leave through RemoveItem, which the item's constructor, destructor and SetCollection call.
 * Add creates an item through NewItem, and a deleted item takes itself out of the list. Derived
 * classes can follow these changes by overriding Notify.
 */
#include "platform/components/Collection.h"

#include <algorithm>

namespace vemora {

TCollection* AsCollectionOwner(TPersistent* Owner) { return dynamic_cast<TCollection*>(Owner); }

const TClassInfo& TCollectionItem::StaticClassInfo() {
  static const TClassInfo* info =
      TClassBuilder<TCollectionItem>("TCollectionItem", &TPersistent::StaticClassInfo()).Build();
  return *info;
}

const TClassInfo& TCollection::StaticClassInfo() {
  static const TClassInfo* info =
      TClassBuilder<TCollection>("TCollection", &TPersistent::StaticClassInfo()).Build();
  return *info;
}

// The constructor only joins the list: a collection's added-notification needs the whole item, so
// it runs when the item joins later (SetCollection) or was made by Add.
TCollectionItem::TCollectionItem(TCollection* Collection) {
  if (Collection) Collection->InsertItem(this, false);
}

TCollectionItem::~TCollectionItem() {
  // The derived part of the item is already gone here, so a Notify override that gets cnExtracting
  // from this call may use only what TCollectionItem has.
  if (FCollection) FCollection->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* Value) {
  if (FCollection == Value) return;
  if (FCollection) FCollection->RemoveItem(this);
  if (Value) Value->InsertItem(this, true);
}

int TCollectionItem::Index() const { return FCollection ? FCollection->IndexOf(this) : -1; }

void TCollectionItem::SetIndex(int Value) {
  int cur = Index();
  if (cur < 0 || cur == Value) return;
  auto& items = FCollection->FItems;
  Value = std::clamp(Value, 0, static_cast<int>(items.size()) - 1);
  // Value is the final position, since the item is taken out first: moving A to 2 in A B C D gives
  // B C D, then B C A D. An index of 9 was cut to 3 above.
  items.erase(items.begin() + cur);
  items.insert(items.begin() + Value, this);
}

TPersistent* TCollectionItem::GetOwner() const { return FCollection; }

TCollection::TCollection(const TClassInfo& ItemClass, TPersistent* Owner)
    : FItemClass(&ItemClass), FOwner(Owner) {}

TCollection::~TCollection() {
  FUpdateCount = 1;
  // From this destructor Notify reaches only TCollection's empty version; a derived class that
  // must hear of these deletions has to call Clear in its own destructor.
  Clear();
}

TCollectionItem* TCollection::Items(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FItems[static_cast<size_t>(Index)];
}

TCollectionItem* TCollection::NewItem() {
  TPersistent* p = FItemClass->Create(nullptr);
  auto* item = dynamic_cast<TCollectionItem*>(p);
  if (!item) {
    delete p;
    throw EConvertError(u"Cannot create an item of class " + FItemClass->Name());
  }
  item->SetCollection(this);
  return item;
}

TCollectionItem* TCollection::Add() { return NewItem(); }

TCollectionItem* TCollection::Insert(int Index) {
  TCollectionItem* item = Add();
  item->SetIndex(Index);
  return item;
}

void TCollection::Delete(int Index) {
  TCollectionItem* item = Items(Index);
  Notify(item, cnDeleting);
  delete item;
}

void TCollection::Clear() {
  // The loop ends because each item's destructor takes it out of FItems.
  while (!FItems.empty()) {
    Notify(FItems.back(), cnDeleting);
    delete FItems.back();
  }
}

void TCollection::Exchange(int Index1, int Index2) {
  std::swap(FItems.at(static_cast<size_t>(Index1)), FItems.at(static_cast<size_t>(Index2)));
}

int TCollection::IndexOf(const TCollectionItem* Item) const {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TCollection::Assign(const TPersistent* Source) {
  auto* src = dynamic_cast<const TCollection*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  BeginUpdate();
  Clear();
  for (TCollectionItem* item : src->FItems) Add()->Assign(item);
  EndUpdate();
}

void TCollection::InsertItem(TCollectionItem* Item, bool notify) {
  FItems.push_back(Item);
  Item->FCollection = this;
  // Numbers count up and are not reused after a removal; an item that moves to another collection
  // gets a new one there.
  Item->FID = FNextID++;
  if (notify) Notify(Item, cnAdded);
}

void TCollection::RemoveItem(TCollectionItem* Item) {
  // Sent while the item is still listed, so an override can read its Index.
  Notify(Item, cnExtracting);
  for (size_t i = FItems.size(); i-- > 0;)
    if (FItems[i] == Item) {
      FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  Item->FCollection = nullptr;
}

}  // namespace vemora
