#pragma once
// Collections: ordered lists of items of one class that they own. Items are persistents, so
// their published properties are stored like any object's.

#include <vector>

#include "platform/components/Persistent.h"

namespace vemora {

class TCollection;

enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

class TCollectionItem : public TPersistent {
 public:
  VEMORA_CLASS_INFO(TCollectionItem)
  // Joins Collection (at the end) when one is given. Items made by TCollection::Add also get
  // the collection's added-notification; an item constructed directly with a collection does not.
  explicit TCollectionItem(TCollection* Collection);
  // Leaves its collection.
  ~TCollectionItem() override;

  TCollection* Collection() const { return FCollection; }
  void SetCollection(TCollection* Value);
  int Index() const;
  void SetIndex(int Value);
  int ID() const { return FID; }
  TPersistent* GetOwner() const override;

 private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
  int FID = 0;
};

class TCollection : public TPersistent {
 public:
  VEMORA_CLASS_INFO(TCollection)
  explicit TCollection(const TClassInfo& ItemClass, TPersistent* Owner = nullptr);
  ~TCollection() override;

  const TClassInfo& ItemClass() const { return *FItemClass; }
  int Count() const { return static_cast<int>(FItems.size()); }
  TCollectionItem* Items(int Index) const;
  TCollectionItem* Add();
  TCollectionItem* Insert(int Index);
  void Delete(int Index);
  void Clear();
  void Exchange(int Index1, int Index2);
  int IndexOf(const TCollectionItem* Item) const;
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate() { --FUpdateCount; }
  // Copies the items of another collection (each through the items' own Assign).
  void Assign(const TPersistent* Source) override;
  TPersistent* GetOwner() const override { return FOwner; }

 protected:
  // Creates an item of ItemClass belonging to this collection.
  virtual TCollectionItem* NewItem();
  virtual void Notify(TCollectionItem* Item, TCollectionNotification Action) {}

 private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* Item, bool notify);
  void RemoveItem(TCollectionItem* Item);

  const TClassInfo* FItemClass;
  TPersistent* FOwner;
  std::vector<TCollectionItem*> FItems;
  int FNextID = 0;
  int FUpdateCount = 0;
};

}  // namespace vemora
