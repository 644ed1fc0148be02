/*
 * Implements named collections: report variables grouped into categories, an array keyed by
 * variants, and the unique naming of their items. A category has no object of its own: it is an
 * entry whose name starts with a space, and the named entries after it belong to it until the next
 * heading or nameless entry. Item order therefore carries meaning, and insertion, deletion and
 * saving all respect it. Variables travel to and from XML through a serializer, one element for
 * each entry.
 */
#include "report/frxCollections.h"

#include "platform/rtl/SysUtils.h"
#include "report/XMLDocument.h"
#include "report/frxXMLSerializer.h"

namespace vemora {

// ---- TfrxCollectionItem / TfrxCollection -----------------------------------------------------

const TClassInfo& TfrxCollectionItem::StaticClassInfo() {
  static const TClassInfo* info =
      TClassBuilder<TfrxCollectionItem>("TfrxCollectionItem", &TCollectionItem::StaticClassInfo())
          .String<&TfrxCollectionItem::InheritedName, &TfrxCollectionItem::SetInheritedNameValue>("InheritedName")
          .Stored<&TfrxCollectionItem::IsInheritedNameStored>()
          .Build();
  return *info;
}

// Tries the class name with 1, 2, 3 and so on until one is free, so gaps are reused: with
// TfrxVariable1 and TfrxVariable3 taken, the result is TfrxVariable2.
void TfrxCollectionItem::CreateUniqueName() {
  TStringList names;
  // Find searches a sorted list, so sorting is set before names are added.
  names.SetSorted(true);
  names.SetCaseSensitive(false);
  if (TCollection* c = Collection())
    for (int i = 0; i < c->Count(); ++i)
      if (auto* it = dynamic_cast<TfrxCollectionItem*>(c->Items(i))) names.Add(it->GetInheritedName());
  for (int64_t n = 1;; ++n) {
    UnicodeString candidate = ClassName() + IntToStr(n);
    int idx;
    if (!names.Find(candidate, idx)) {
      FInheritedName = candidate;
      return;
    }
  }
}

const TClassInfo& TfrxCollection::StaticClassInfo() {
  static const TClassInfo* info =
      TClassBuilder<TfrxCollection>("TfrxCollection", &TCollection::StaticClassInfo()).Build();
  return *info;
}

// Compares exactly, including case, and returns the first match, or null when there is none.
TfrxCollectionItem* TfrxCollection::FindByName(const UnicodeString& Name) const {
  for (int i = 0; i < Count(); ++i)
    if (auto* it = dynamic_cast<TfrxCollectionItem*>(Items(i)); it && it->GetInheritedName() == Name) return it;
  return nullptr;
}

// Naming happens as the item is added, before callers such as SetVariable give it a Name.
void TfrxCollection::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  if (Action == cnAdded)
    if (auto* it = dynamic_cast<TfrxCollectionItem*>(Item)) it->CreateUniqueName();
}

// ---- TfrxVariable ----------------------------------------------------------------------------

const TClassInfo& TfrxVariable::StaticClassInfo() {
  static const TClassInfo* info =
      TClassBuilder<TfrxVariable>("TfrxVariable", &TfrxCollectionItem::StaticClassInfo())
          .String<&TfrxVariable::FName, &TfrxVariable::SetName>("Name")
          .Var<&TfrxVariable::FValue, &TfrxVariable::SetValue>("Value")
          .Build();
  return *info;
}

TfrxVariable::TfrxVariable(TCollection* Collection) : TfrxCollectionItem(Collection) {}

// The generated name stands in only while Name is empty. Once a variable has a Name, its generated
// one no longer counts as taken in CreateUniqueName.
UnicodeString TfrxVariable::GetInheritedName() const { return FName.empty() ? FInheritedName : FName; }

void TfrxVariable::Assign(const TPersistent* Source) {
  auto* v = dynamic_cast<const TfrxVariable*>(Source);
  if (!v) {
    TfrxCollectionItem::Assign(Source);
    return;
  }
  // FInheritedName is not copied, so the target keeps the name generated for it in its own
  // collection.
  FName = v->FName;
  FValue = v->FValue;
  FIsInherited = v->FIsInherited;
}

// ---- TfrxVariables ---------------------------------------------------------------------------

const TClassInfo& TfrxVariables::StaticClassInfo() {
  static const TClassInfo* info =
      TClassBuilder<TfrxVariables>("TfrxVariables", &TfrxCollection::StaticClassInfo()).Build();
  return *info;
}

// Passing the item class makes the collection create TfrxVariable items, which GetItems relies on.
TfrxVariables::TfrxVariables() : TfrxCollection(TfrxVariable::StaticClassInfo()) {}

// Scans from the start, so the first of several equal names wins. Headings are found too, if Name
// includes their leading space.
int TfrxVariables::IndexOf(const UnicodeString& Name) const {
  for (int i = 0; i < Count(); ++i)
    if (CompareTextUnicode(GetItems(i)->Name(), Name) == 0) return i;
  return -1;
}

Variant TfrxVariables::GetVariable(const UnicodeString& Index) const {
  int i = IndexOf(Index);
  // A missing variable and one that holds Null look the same to the caller; use IndexOf to tell
  // them apart.
  return i < 0 ? Variant::Null() : GetItems(i)->Value();
}

void TfrxVariables::SetVariable(const UnicodeString& Index, const Variant& Value) {
  int i = IndexOf(Index);
  // A new variable goes to the end of the list and so falls into the last category, if there is
  // one. AddVariable places it in a chosen category instead.
  TfrxVariable* v = i < 0 ? Add() : GetItems(i);
  if (i < 0) v->SetName(Index);
  v->SetValue(Value);
}

int TfrxVariables::HeadingIndex(const UnicodeString& Category) const {
  // The heading of category Totals is stored as " Totals".
  return IndexOf(u" " + Category);
}

void TfrxVariables::GetCategoriesList(TStrings& List, bool ClearList) const {
  if (ClearList) List.Clear();
  for (int i = 0; i < Count(); ++i) {
    const UnicodeString& n = GetItems(i)->Name();
    // Drops the marking space and keeps at most 255 characters of the name.
    if (!n.empty() && n[0] == u' ') List.Add(n.substr(1, 255));
  }
}

void TfrxVariables::GetVariablesList(const UnicodeString& Category, TStrings& List) const {
  List.Clear();
  // An empty Category lists the variables before the first heading. With entries "A", " Totals",
  // "B", "C", an empty Category gives A, and Totals gives B and C.
  int start = 0;
  if (!Category.empty()) {
    int h = HeadingIndex(Category);
    if (h < 0) return;
    start = h + 1;
  }
  for (int i = start; i < Count(); ++i) {
    const UnicodeString& n = GetItems(i)->Name();
    if (n.empty() || n[0] == u' ') break;
    List.Add(n);
  }
}

void TfrxVariables::DeleteCategory(const UnicodeString& Name) {
  int h = HeadingIndex(Name);
  if (h < 0) return;
  // Each deletion moves the next entry down to h, so the index stays put while the loop runs.
  Delete(h);
  // The category's variables end at the next heading or an entry without a name.
  while (h < Count()) {
    const UnicodeString& n = GetItems(h)->Name();
    if (n.empty() || n[0] == u' ') break;
    Delete(h);
  }
}

void TfrxVariables::DeleteVariable(const UnicodeString& Name) {
  int i = IndexOf(Name);
  if (i >= 0) Delete(i);
}

void TfrxVariables::AddVariable(const UnicodeString& ACategory, const UnicodeString& AName, const Variant& AValue) {
  int h = HeadingIndex(ACategory);
  // An unknown category is not created; the call then changes nothing.
  if (h < 0) return;
  int existing = IndexOf(AName);
  // The search covers the whole list, so a variable in another category gets the new value but
  // stays where it is.
  if (existing >= 0) {
    GetItems(existing)->SetValue(AValue);
    return;
  }
  // Finds the end of the category: with " Totals" at 0, "B" at 1 and " Other" at 2, pos stops at 2
  // and the new variable goes in before " Other".
  int pos = h + 1;
  while (pos < Count()) {
    const UnicodeString& n = GetItems(pos)->Name();
    if (n.empty() || n[0] == u' ') break;
    ++pos;
  }
  TfrxVariable* v = Insert(pos);
  v->SetName(AName);
  v->SetValue(AValue);
}

void TfrxVariables::LoadFromFile(const UnicodeString& FileName) {
  TFileStream f(FileName, fmOpenRead);
  LoadFromStream(f);
}

void TfrxVariables::LoadFromStream(TStream& Stream) {
  // Old variables are dropped before parsing, so a document with another root name leaves the list
  // empty.
  Clear();
  TfrxXMLDocument doc;
  doc.LoadFromStream(Stream);
  if (AsciiSameText(doc.Root()->Name(), u"variables")) LoadFromXMLItem(doc.Root(), doc.OldVersion());
}

void TfrxVariables::LoadFromXMLItem(TfrxXMLItem* Item, bool OldXMLFormat) {
  Clear();
  TfrxXMLSerializer ser(nullptr);
  ser.SetOldFormat(OldXMLFormat);
  for (int i = 0; i < Item->Count(); ++i) {
    TfrxXMLItem* child = Item->GetItems(i);
    // Children with other names are skipped. Items are appended in document order, which restores
    // the categories.
    if (AsciiSameText(child->Name(), u"item")) ser.XMLToObj(child->Text(), Add());
  }
}

void TfrxVariables::SaveToFile(const UnicodeString& FileName) {
  TFileStream f(FileName, fmCreate);
  SaveToStream(f);
}

void TfrxVariables::SaveToStream(TStream& Stream) {
  TfrxXMLDocument doc;
  doc.SetAutoIndent(true);
  SaveToXMLItem(doc.Root());
  doc.SaveToStream(Stream);
}

void TfrxVariables::SaveToXMLItem(TfrxXMLItem* Item) {
  Item->SetName(u"variables");
  TfrxXMLSerializer ser(nullptr);
  // Headings are written as ordinary items in list order, since position alone ties a variable to
  // its category.
  for (int i = 0; i < Count(); ++i) Item->Add(u"item")->SetText(ser.ObjToXML(GetItems(i)));
}

// ---- TfrxArray -------------------------------------------------------------------------------

const TClassInfo& TfrxArray::StaticClassInfo() {
  static const TClassInfo* info = TClassBuilder<TfrxArray>("TfrxArray", &TCollection::StaticClassInfo()).Build();
  return *info;
}

TfrxArray::TfrxArray() : TCollection(TfrxVariable::StaticClassInfo()) {}

int TfrxArray::IndexOf(const Variant& Name) const {
  // Keys are compared as text, so the number 1 and the string "1" reach the same entry.
  UnicodeString key = VarToStr(Name);
  for (int i = 0; i < Count(); ++i)
    if (CompareTextUnicode(GetItems(i)->Name(), key) == 0) return i;
  return -1;
}

Variant TfrxArray::GetVariable(const Variant& Index) const {
  int i = IndexOf(Index);
  return i < 0 ? Variant::Null() : GetItems(i)->Value();
}

void TfrxArray::SetVariable(const Variant& Index, const Variant& Value) {
  int i = IndexOf(Index);
  TfrxVariable* v;
  if (i < 0) {
    // The cast holds because the constructor fixed TfrxVariable as the item class.
    v = static_cast<TfrxVariable*>(Add());
    v->SetName(VarToStr(Index));
  } else {
    v = GetItems(i);
  }
  v->SetValue(Value);
}

}  // namespace vemora
