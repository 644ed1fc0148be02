#pragma once
// Named collections and report variables. Every item of the report's datasets, variables and
// styles lists has an inherited name, by which an inherited report matches its items with the
// ancestor report's. The variable list is flat but grouped: an entry whose name begins with a
// blank is a category heading, and the variables after it, up to the next heading, belong to it.

#include "platform/components/Collection.h"
#include "platform/components/Filer.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Variant.h"

namespace vemora {

class TfrxXMLItem;

class TfrxCollectionItem : public TCollectionItem {
 public:
  VEMORA_CLASS_INFO(TfrxCollectionItem)
  explicit TfrxCollectionItem(TCollection* Collection) : TCollectionItem(Collection) {}

  UnicodeString InheritedName() const { return GetInheritedName(); }
  void SetInheritedNameValue(const UnicodeString& v) { SetInheritedName(v); }
  bool IsInherited() const { return FIsInherited; }
  void SetIsInherited(bool v) { FIsInherited = v; }
  // The class name followed by the smallest number from 1 that no item of the collection uses
  // as its inherited name (letter case ignored).
  void CreateUniqueName();

  virtual UnicodeString GetInheritedName() const { return FInheritedName; }
  virtual void SetInheritedName(const UnicodeString& Value) { FInheritedName = Value; }
  // Never written as an ordinary attribute (the collection element writes it explicitly).
  virtual bool IsInheritedNameStored() const { return false; }

 protected:
  UnicodeString FInheritedName;
  bool FIsInherited = false;
};

class TfrxCollection : public TCollection {
 public:
  VEMORA_CLASS_INFO(TfrxCollection)
  using TCollection::TCollection;

  virtual void SerializeProperties(TWriter* Writer, TfrxCollection* Ancestor, TPersistent* Owner) {}
  virtual void DeserializeProperties(const UnicodeString& PropName, TReader* Reader, TfrxCollection* Ancestor) {}
  // The first item whose inherited name equals Name exactly; null when none.
  virtual TfrxCollectionItem* FindByName(const UnicodeString& Name) const;

 protected:
  // New items get a unique inherited name.
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;
};

class TfrxVariable : public TfrxCollectionItem {
 public:
  VEMORA_CLASS_INFO(TfrxVariable)
  explicit TfrxVariable(TCollection* Collection);

  const UnicodeString& Name() const { return FName; }
  void SetName(const UnicodeString& v) { FName = v; }
  const Variant& Value() const { return FValue; }
  void SetValue(const Variant& v) { FValue = v; }
  // Name when it is not empty, else the stored inherited name.
  UnicodeString GetInheritedName() const override;
  // Copies Name, Value and IsInherited of another variable.
  void Assign(const TPersistent* Source) override;

 private:
  UnicodeString FName;
  Variant FValue = Variant::Null();
};

class TfrxVariables : public TfrxCollection {
 public:
  VEMORA_CLASS_INFO(TfrxVariables)
  TfrxVariables();

  TfrxVariable* Add() { return static_cast<TfrxVariable*>(TCollection::Add()); }
  TfrxVariable* Insert(int Index) { return static_cast<TfrxVariable*>(TCollection::Insert(Index)); }
  TfrxVariable* GetItems(int Index) const { return static_cast<TfrxVariable*>(Items(Index)); }
  // The first variable named Name (letter case ignored); -1 when none.
  int IndexOf(const UnicodeString& Name) const;
  // The value of the named variable; Null when there is none.
  Variant GetVariable(const UnicodeString& Index) const;
  // Sets the named variable's value, appending a variable when there is none.
  void SetVariable(const UnicodeString& Index, const Variant& Value);

  void GetCategoriesList(TStrings& List, bool ClearList = true) const;
  void GetVariablesList(const UnicodeString& Category, TStrings& List) const;
  void DeleteCategory(const UnicodeString& Name);
  void DeleteVariable(const UnicodeString& Name);
  void AddVariable(const UnicodeString& ACategory, const UnicodeString& AName, const Variant& AValue);

  // Stored lists: root element "variables", one "item" per variable.
  void LoadFromFile(const UnicodeString& FileName);
  void LoadFromStream(TStream& Stream);
  void LoadFromXMLItem(TfrxXMLItem* Item, bool OldXMLFormat = false);
  void SaveToFile(const UnicodeString& FileName);
  void SaveToStream(TStream& Stream);
  void SaveToXMLItem(TfrxXMLItem* Item);

 private:
  int HeadingIndex(const UnicodeString& Category) const;
};

// Variant-keyed variables for scripts: items are found by the key's text.
class TfrxArray : public TCollection {
 public:
  VEMORA_CLASS_INFO(TfrxArray)
  TfrxArray();

  TfrxVariable* GetItems(int Index) const { return static_cast<TfrxVariable*>(Items(Index)); }
  int IndexOf(const Variant& Name) const;
  Variant GetVariable(const Variant& Index) const;
  void SetVariable(const Variant& Index, const Variant& Value);
};

}  // namespace vemora
