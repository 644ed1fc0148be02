#include "report/XMLItem.h"

#include <algorithm>
#include <string>

#include "platform/rtl/Exception.h"
#include "report/XMLEncoding_p.h"
#include "report/XMLText.h"

namespace vemora {

using xml_detail::SameTextUnits;
using xml_detail::UpperChar;

namespace {

[[noreturn]] void ListIndexError(int index) {
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

}  // namespace

TfrxXMLItem::TfrxXMLItem() = default;

const UnicodeString& TfrxXMLItem::EmptyValue() {
  static const UnicodeString empty;
  return empty;
}

void TfrxXMLItem::SetValue(UnicodeString Value) {
  if (Value.empty())
    FValue.reset();
  else
    FValue = std::make_unique<UnicodeString>(std::move(Value));
}

TfrxXMLItem::~TfrxXMLItem() {
  Clear();
  if (FParent) FParent->RemoveChild(this);
}

void TfrxXMLItem::RemoveChild(TfrxXMLItem* Item) {
  // The first occurrence: AddItem of an item to its own parent appends it again before this
  // removal, which then moves it to the end.
  const auto it = std::find(FItems.begin(), FItems.end(), Item);
  if (it != FItems.end()) FItems.erase(it);
}

void TfrxXMLItem::Clear() {
  // Most items freed are leaves.
  if (FItems.empty()) {
    if (FUnloadable) FLoaded = false;
    return;
  }
  std::vector<TfrxXMLItem*> items;
  items.swap(FItems);
  for (TfrxXMLItem* child : items) {
    child->FParent = nullptr;
    delete child;
  }
  if (FUnloadable) FLoaded = false;
}

TfrxXMLItem* TfrxXMLItem::Add() {
  auto* item = new TfrxXMLItem;
  item->FParent = this;
  FItems.push_back(item);
  return item;
}

TfrxXMLItem* TfrxXMLItem::Add(const UnicodeString& Name) {
  TfrxXMLItem* item = Add();
  item->FName = Name;
  return item;
}

void TfrxXMLItem::AddItem(TfrxXMLItem* Item) {
  FItems.push_back(Item);
  if (Item->FParent) Item->FParent->RemoveChild(Item);
  Item->FParent = this;
}

void TfrxXMLItem::InsertItem(int Index, TfrxXMLItem* Item) {
  AddItem(Item);
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  const auto from = std::find(FItems.begin(), FItems.end(), Item);
  const auto to = FItems.begin() + Index;
  if (from > to) std::rotate(to, from, from + 1);
  else if (from < to) std::rotate(from, from + 1, to + 1);
}

int TfrxXMLItem::Find(UnicodeStringView Name) const {
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (SameTextUnits(FItems[i]->FName, Name)) return static_cast<int>(i);
  }
  return -1;
}

TfrxXMLItem* TfrxXMLItem::FindItem(const UnicodeString& Name) {
  const int i = Find(Name);
  return i == -1 ? Add(Name) : FItems[static_cast<size_t>(i)];
}

int TfrxXMLItem::IndexOf(const TfrxXMLItem* Item) const {
  const auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

TfrxXMLItem* TfrxXMLItem::Root() {
  TfrxXMLItem* item = this;
  while (item->FParent) item = item->FParent;
  return item;
}

TfrxXMLItem* TfrxXMLItem::GetItems(int Index) const {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  return FItems[static_cast<size_t>(Index)];
}

// The attribute name must stand at the start of the text or after a blank and be followed by
// '="'; the name is compared without regard to letter case.
size_t TfrxXMLItem::FindPropPos(UnicodeStringView Index) const {
  const UnicodeString& t = FText;
  const size_t nl = Index.size();
  if (t.size() < nl + 2) return UnicodeString::npos;
  const size_t last = t.size() - nl - 2;
  size_t i = 0;
  while (i <= last) {
    if (t[i + nl] == u'=' && t[i + nl + 1] == u'"') {
      bool same = true;
      for (size_t k = 0; k < nl && same; ++k) {
        same = t[i + k] == Index[k] || UpperChar(t[i + k]) == UpperChar(Index[k]);
      }
      if (same) return i;
    }
    const size_t blank = t.find(u' ', i);
    if (blank == UnicodeString::npos) break;
    i = blank + 1;
  }
  return UnicodeString::npos;
}

UnicodeString TfrxXMLItem::GetProp(UnicodeStringView Index) const {
  const size_t p = FindPropPos(Index);
  if (p == UnicodeString::npos) return {};
  const size_t start = p + Index.size() + 2;
  const size_t q = FText.find(u'"', start);
  if (q == UnicodeString::npos) return {};
  return frxUnescapeXMLChars(UnicodeStringView(FText).substr(start, q - start));
}

void TfrxXMLItem::SetProp(UnicodeStringView Index, UnicodeStringView Value) {
  UnicodeString pair;
  pair.reserve(Index.size() + Value.size() + 8);
  pair += Index;
  pair += u"=\"";
  pair += frxEscapeXMLChars(Value);
  pair += u'"';
  const size_t p = FindPropPos(Index);
  if (p != UnicodeString::npos) {
    const size_t q = FText.find(u'"', p + Index.size() + 2);
    const size_t end = q == UnicodeString::npos ? FText.size() : q + 1;
    FText.erase(p, end - p);
    if (p > 0 && FText[p - 1] != u' ') pair.insert(pair.begin(), u' ');
    FText.insert(p, pair);
  } else {
    if (!FText.empty() && FText.back() != u' ') FText += u' ';
    FText += pair;
  }
}

bool TfrxXMLItem::PropExists(UnicodeStringView Index) const {
  return FindPropPos(Index) != UnicodeString::npos;
}

void TfrxXMLItem::DeleteProp(UnicodeStringView Index) {
  const size_t p = FindPropPos(Index);
  if (p == UnicodeString::npos) return;
  SetProp(Index, u"");
  // The empty pair name="" and the character after it, normally the next attribute's blank.
  FText.erase(p, std::min(Index.size() + 4, FText.size() - p));
}

}  // namespace vemora
