/*
 * Holds the property tables of classes and a process-wide registry of them by name. A table starts
 * as a copy of its parent's, takes its own properties while it is built and is then sealed;
 * lookups go through an index from name to position. Only ASCII letters are folded, so other
 * letters must match in case. The registry stores plain pointers, so a table must outlive its
 * entry.
 */
#include "platform/components/TypeInfo.h"

#include <map>

namespace vemora {

UnicodeString AsciiUpperCase(UnicodeStringView s) {
  UnicodeString r(s);
  for (char16_t& c : r)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return r;
}

bool AsciiSameText(UnicodeStringView a, UnicodeStringView b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
    if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
    if (x != y) return false;
  }
  return true;
}

bool TPropInfo::IsWritable() const {
  switch (Kind) {
    case TTypeKind::tkFloat: return SetFloat != nullptr;
    case TTypeKind::tkString:
    case TTypeKind::tkMethod:
    case TTypeKind::tkStrings:
    case TTypeKind::tkWideStrings: return SetStr != nullptr;
    case TTypeKind::tkVariant: return SetVar != nullptr;
    case TTypeKind::tkClass:
    case TTypeKind::tkComponent: return SetObj != nullptr;
    // The kinds left here are the ordinal ones (integers, enumerations and sets), which share
    // SetOrd.
    default: return SetOrd != nullptr;
  }
}

bool TPropInfo::IsReadable() const {
  return GetOrd || GetFloat || GetStr || GetVar || GetObj;
}

UnicodeString TPropInfo::EnumName(int64_t value) const {
  if (EnumNames && value >= 0 && value < static_cast<int64_t>(EnumNames->size()))
    return (*EnumNames)[static_cast<size_t>(value)];
  // EnumValue does not parse this form back: ordinal 7 of three names gives "7", and looking up
  // "7" gives -1.
  return Utf8ToUnicode(std::to_string(value));
}

int64_t TPropInfo::EnumValue(UnicodeStringView name) const {
  if (!EnumNames) return -1;
  for (size_t i = 0; i < EnumNames->size(); ++i)
    if (AsciiSameText((*EnumNames)[i], name)) return static_cast<int64_t>(i);
  return -1;
}

TClassInfo::TClassInfo(UnicodeString name, const TClassInfo* parent) : FName(std::move(name)), FParent(parent) {
  if (parent) {
    FProps = parent->FProps;
    FIndex = parent->FIndex;
    FAncestors = parent->FAncestors;
  }
  // This class goes last, so the chain's size minus one is the depth InheritsFrom compares:
  // TPersistent sits at 0, TFont at 1.
  FAncestors.push_back(this);
}

bool TClassInfo::InheritsFrom(UnicodeStringView ancestorName) const {
  for (const TClassInfo* c = this; c; c = c->FParent)
    if (AsciiSameText(c->FName, ancestorName)) return true;
  return false;
}

const TPropInfo* TClassInfo::FindProp(UnicodeStringView name) const {
  // Most lookups come with the declared spelling; try it before folding the case.
  auto it = FIndex.find(name);
  // For a property declared as "Height", both "Height" and "HEIGHT" hit at once; "height" misses
  // and needs the folded key.
  if (it == FIndex.end()) it = FIndex.find(AsciiUpperCase(name));
  return it == FIndex.end() ? nullptr : &FProps[it->second];
}

TPersistent* TClassInfo::Create(TPersistent* owner) const {
  if (!FFactory) throw EClassNotFound(u"Cannot create an object of the abstract class " + FName);
  return FFactory(owner);
}

void TClassInfo::Seal() {
  // The index holds upper-case keys; add the declared spellings too, for the fast path.
  std::vector<std::pair<UnicodeString, size_t>> exact;
  for (size_t i = 0; i < FProps.size(); ++i) exact.emplace_back(FProps[i].Name, i);
  for (auto& [k, v] : exact) FIndex[k] = v;
}

void TClassInfo::AddProp(TPropInfo prop) {
  FIndex[AsciiUpperCase(prop.Name)] = FProps.size();
  FProps.push_back(std::move(prop));
}

namespace {
struct ClassRegistry {
  std::map<UnicodeString, const TClassInfo*> byName;  // upper-case name
};
ClassRegistry& Registry() {
  // Created on first use, so classes can register from static initializers of other source files
  // in whatever order those run.
  static ClassRegistry r;
  return r;
}
}  // namespace

void RegisterClass(const TClassInfo& info) {
  // An existing entry wins: emplace ignores a second class whose name folds to the same key.
  Registry().byName.emplace(AsciiUpperCase(info.Name()), &info);
}

void UnRegisterClass(const TClassInfo& info) {
  auto& m = Registry().byName;
  auto it = m.find(AsciiUpperCase(info.Name()));
  // The pointer check keeps a class whose registration was ignored from removing the one that
  // holds the name.
  if (it != m.end() && it->second == &info) m.erase(it);
}

const TClassInfo* GetClass(UnicodeStringView name) {
  auto& m = Registry().byName;
  auto it = m.find(AsciiUpperCase(name));
  return it == m.end() ? nullptr : it->second;
}

const TClassInfo& FindClass(UnicodeStringView name) {
  const TClassInfo* c = GetClass(name);
  if (!c) throw EClassNotFound(u"Класс " + UnicodeString(name) + u" не найден");
  return *c;
}

}  // namespace vemora
