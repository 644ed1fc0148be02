/*
 * Stores aliases with their source names and objects and answers lookups by alias. Add appends to
 * the source list and files the new position under the alias twice: in the sorted name list and in
 * a hash index keyed by the ASCII-folded spelling. Lookups ask the hash first and fall back to the
 * sorted list for names with letters beyond ASCII. GetObject puts a small cache in front, which
 * also remembers misses, so a stale "not found" would survive an Add that did not empty it.
 */
#include "engine/frxDictionary.h"

#include "platform/rtl/SysUtils.h"

namespace vemora {

namespace {

UnicodeString FoldAscii(UnicodeStringView s) {
  UnicodeString out(s);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return out;
}

}  // namespace

TfrxDictionary::TfrxDictionary() {
  FNames.SetSorted(true);
  FNames.SetCaseSensitive(false);
  FNames.SetDuplicates(dupAccept);
}

void TfrxDictionary::Add(const UnicodeString& Name, const UnicodeString& SourceName, TfrxComponent* Obj) {
  const int index = FSourceNames.AddObject(SourceName, Obj);
  // The position travels in the object slot as a number, not an address; IndexOf casts it back.
  FNames.AddObject(Name, reinterpret_cast<void*>(static_cast<intptr_t>(index)));
  FIndex.emplace(FoldAscii(Name), index);  // a duplicate keeps its first entry, as the sorted list finds it
  ForgetRecent();
}

void TfrxDictionary::ForgetRecent() {
  for (TRecent& r : FRecent) {
    r.Set = false;
    r.Name.clear();
  }
}

UnicodeString TfrxDictionary::AddUnique(const UnicodeString& Base, const UnicodeString& SourceName,
                                        TfrxComponent* Obj) {
  UnicodeString name = CreateUniqueName(Base);
  Add(name, SourceName, Obj);
  return name;
}

UnicodeString TfrxDictionary::CreateUniqueName(const UnicodeString& Base) const {
  // With m1 to m19 in use the halving runs 10000, 5000, ... 78, 39, 19 and stops at 19; counting
  // up then gives m20.
  int i = 10000;
  while (i > 1 && IndexOf(Base + IntToStr(i)) < 0) i /= 2;
  while (IndexOf(Base + IntToStr(i)) >= 0) ++i;
  return Base + IntToStr(i);
}

int TfrxDictionary::IndexOf(UnicodeStringView Name) const {
  auto it = FIndex.find(FoldAscii(Name));
  if (it != FIndex.end()) return it->second;
  if (IsAscii(Name)) return -1;
  // Letters beyond ASCII: the sorted list's own comparison decides.
  int pos;
  if (!FNames.Find(UnicodeString(Name), pos)) return -1;
  return static_cast<int>(reinterpret_cast<intptr_t>(FNames.Objects(pos)));
}

TfrxComponent* TfrxDictionary::GetObject(UnicodeStringView Name) const {
  size_t hash = Name.size();
  for (char16_t c : Name) hash = hash * 31 + c;
  TRecent& recent = FRecent[hash % kRecentSlots];
  int i;
  if (recent.Set && recent.Name == Name) {
    i = recent.Index;
  } else {
    i = IndexOf(Name);
    recent.Set = true;
    recent.Index = i;
    recent.Name.assign(Name);
  }
  return i < 0 ? nullptr : static_cast<TfrxComponent*>(FSourceNames.Objects(i));
}

UnicodeString TfrxDictionary::GetSourceName(UnicodeStringView Name) const {
  const int i = IndexOf(Name);
  return i < 0 ? UnicodeString() : FSourceNames[i];
}

void TfrxDictionary::Clear() {
  FNames.Clear();
  FSourceNames.Clear();
  FIndex.clear();
  ForgetRecent();
}

}  // namespace vemora
