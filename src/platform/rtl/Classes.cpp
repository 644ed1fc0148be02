/*
 * Implements a pointer list and a list of UTF-16 lines with attached objects, the latter split
 * into an abstract layer and a vector-backed one. The abstract layer builds text, delimited,
 * name/value and stream forms from a few virtual accessors, so loading a file runs from bytes to
 * decoded text to line splitting to Add. The concrete list adds sorting, binary search and a
 * duplicates rule, which rely on the lines staying in the order its comparison gives. Bulk
 * operations sit between BeginUpdate and EndUpdate, a nestable count that folds their
 * notifications into one pair and must be balanced even when an exception passes through.
 */
#include "platform/rtl/Classes.h"

#include <algorithm>
#include <string>

#include "platform/rtl/SysUtils.h"

namespace vemora {

namespace {

UnicodeString ListIndexMessage(int index) {
  return u"List index out of bounds (" + Utf8ToUnicode(std::to_string(index)) + u")";
}

// Reads a quoted piece starting at the opening quote at p; p ends after the closing quote (or at
// the end when there is none). A doubled quote stands for one.
UnicodeString ExtractQuotedStr(UnicodeStringView text, size_t& p, char16_t quote) {
  UnicodeString out;
  ++p;
  while (p < text.size()) {
    if (text[p] == quote) {
      // A quote followed by another is content, a lone one closes the piece. From "a""b",c this
      // returns a"b and leaves p at the comma, index 6.
      if (p + 1 < text.size() && text[p + 1] == quote) {
        out.push_back(quote);
        p += 2;
        continue;
      }
      ++p;
      break;
    }
    out.push_back(text[p++]);
  }
  return out;
}

bool IsBlankOrControl(char16_t c) { return c >= 1 && c <= u' '; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// TList

void TList::CheckIndex(int index) const {
  // The vector is indexed without a check of its own, so this test must come before each element
  // access by a caller's index.
  if (index < 0 || index >= Count()) throw EListError(ListIndexMessage(index));
}

void TList::SetCount(int newCount) {
  if (newCount < 0) throw EListError(u"List count out of bounds (" + Utf8ToUnicode(std::to_string(newCount)) + u")");
  FItems.resize(static_cast<size_t>(newCount), nullptr);
}

void TList::SetCapacity(int newCapacity) {
  if (newCapacity < Count())
    throw EListError(u"List capacity out of bounds (" + Utf8ToUnicode(std::to_string(newCapacity)) + u")");
  // reserve only grows, so a value between Count and the present capacity passes the check but
  // changes nothing.
  FItems.reserve(static_cast<size_t>(newCapacity));
}

void* TList::Get(int index) const {
  CheckIndex(index);
  return FItems[index];
}

void TList::Put(int index, void* item) {
  CheckIndex(index);
  FItems[index] = item;
}

int TList::Add(void* item) {
  FItems.push_back(item);
  return Count() - 1;
}

void TList::Insert(int index, void* item) {
  // Count itself is allowed here, unlike in CheckIndex: inserting there appends.
  if (index < 0 || index > Count()) throw EListError(ListIndexMessage(index));
  FItems.insert(FItems.begin() + index, item);
}

void TList::Delete(int index) {
  CheckIndex(index);
  FItems.erase(FItems.begin() + index);
}

int TList::Remove(void* item) {
  const int index = IndexOf(item);
  if (index >= 0) Delete(index);
  return index;
}

void* TList::Extract(void* item) {
  // Only the pointer values are compared. A null result can mean that item was absent or that a
  // null entry was removed.
  const int index = IndexOf(item);
  if (index < 0) return nullptr;
  Delete(index);
  return item;
}

int TList::IndexOf(void* item) const {
  auto it = std::find(FItems.begin(), FItems.end(), item);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TList::Clear() { FItems.clear(); }

void TList::Exchange(int index1, int index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  std::swap(FItems[index1], FItems[index2]);
}

void TList::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  CheckIndex(curIndex);
  CheckIndex(newIndex);
  void* item = FItems[curIndex];
  FItems.erase(FItems.begin() + curIndex);
  // newIndex is the final position, counted after the removal: moving index 0 to 2 in A B C D
  // first leaves B C D, then gives B C A D.
  FItems.insert(FItems.begin() + newIndex, item);
}

void* TList::First() const { return Get(0); }
// On an empty list this asks for index -1, so it raises the index error instead of returning null.
void* TList::Last() const { return Get(Count() - 1); }

// remove shifts the non-null entries forward in their old order and erase cuts off the leftover
// tail.
void TList::Pack() { FItems.erase(std::remove(FItems.begin(), FItems.end(), nullptr), FItems.end()); }

void TList::Sort(const TListSortCompare& compare) {
  // Only a negative result counts as "before"; items that compare equal keep their relative order.
  // The comparison must be consistent, as std::stable_sort requires.
  std::stable_sort(FItems.begin(), FItems.end(), [&](void* a, void* b) { return compare(a, b) < 0; });
}

// ---------------------------------------------------------------------------------------------
// TStrings

void TStrings::ListError(int index) { throw EListError(ListIndexMessage(index)); }

void TStrings::Put(int index, const UnicodeString& s) {
  // The object has to be read before the line is deleted, since Delete takes it away with the
  // text. The insertion then fills the same index.
  void* object = GetObject(index);
  Delete(index);
  InsertObject(index, s, object);
}

// Defaults for descendants that store no objects: reading gives null and writing is ignored.
void* TStrings::GetObject(int) const { return nullptr; }
void TStrings::PutObject(int, void*) {}

int TStrings::Add(const UnicodeString& s) {
  const int result = Count();
  Insert(result, s);
  return result;
}

int TStrings::AddObject(const UnicodeString& s, void* object) {
  // The object goes to the index Add returns, not to the end, because a descendant may place the
  // line elsewhere.
  const int result = Add(s);
  PutObject(result, object);
  return result;
}

void TStrings::InsertObject(int index, const UnicodeString& s, void* object) {
  Insert(index, s);
  PutObject(index, object);
}

void TStrings::AddStrings(const TStrings& strings) {
  // BeginUpdate stays outside the try: if it throws, the count has not been raised and EndUpdate
  // must not run. The handler lowers the count before passing the exception on; otherwise
  // notifications would stay suppressed.
  BeginUpdate();
  try {
    for (int i = 0; i < strings.Count(); ++i) AddObject(strings.Get(i), strings.GetObject(i));
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::Assign(const TStrings& source) {
  // Without this test, Clear would empty the source before it is copied.
  if (&source == this) return;
  BeginUpdate();
  try {
    Clear();
    // The text-format settings are copied, but a TStringList target keeps its own sorting, case
    // and duplicates settings, and these govern how the added lines are placed.
    FDelimiter = source.FDelimiter;
    FQuoteChar = source.FQuoteChar;
    FNameValueSeparator = source.FNameValueSeparator;
    FStrictDelimiter = source.FStrictDelimiter;
    AddStrings(source);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::Exchange(int index1, int index2) {
  BeginUpdate();
  try {
    // Text and object of the first line are saved up front, because the next steps overwrite them
    // with those of the second.
    void* object = GetObject(index1);
    const UnicodeString s = Get(index1);
    Put(index1, Get(index2));
    PutObject(index1, GetObject(index2));
    Put(index2, s);
    PutObject(index2, object);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  BeginUpdate();
  try {
    const UnicodeString s = Get(curIndex);
    void* object = GetObject(curIndex);
    Delete(curIndex);
    InsertObject(newIndex, s, object);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

int TStrings::IndexOf(const UnicodeString& s) const {
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(Get(i), s) == 0) return i;
  return -1;
}

int TStrings::IndexOfName(const UnicodeString& name) const {
  for (int i = 0; i < Count(); ++i) {
    const UnicodeString s = Get(i);
    const auto p = s.find(FNameValueSeparator);
    // Only the part before the first separator is the name, so "a=b=c" has the name "a" and lines
    // without a separator are passed over. The virtual comparison makes the lookup follow a
    // descendant's case rule.
    if (p != UnicodeString::npos && CompareStrings(UnicodeStringView(s).substr(0, p), name) == 0) return i;
  }
  return -1;
}

int TStrings::IndexOfObject(void* object) const {
  for (int i = 0; i < Count(); ++i)
    if (GetObject(i) == object) return i;
  return -1;
}

// Compares texts exactly, whatever the case setting, and leaves the attached objects out.
bool TStrings::Equals(const TStrings& other) const {
  if (Count() != other.Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (Get(i) != other.Get(i)) return false;
  return true;
}

UnicodeString TStrings::Names(int index) const {
  const UnicodeString s = Get(index);
  const auto p = s.find(FNameValueSeparator);
  return p == UnicodeString::npos ? UnicodeString() : s.substr(0, p);
}

UnicodeString TStrings::Values(const UnicodeString& name) const {
  const int i = IndexOfName(name);
  if (i < 0) return {};
  const UnicodeString s = Get(i);
  // IndexOfName matches only lines that hold a separator, so find succeeds here. An absent name
  // and an empty value both come back as an empty string.
  return s.substr(s.find(FNameValueSeparator) + 1);
}

void TStrings::SetValues(const UnicodeString& name, const UnicodeString& value) {
  int i = IndexOfName(name);
  if (!value.empty()) {
    // A new name first gets an empty placeholder line, so that Put handles both cases. With
    // several lines of the same name, only the first is changed.
    if (i < 0) i = Add(UnicodeString());
    Put(i, name + FNameValueSeparator + value);
  } else if (i >= 0) {
    Delete(i);
  }
}

UnicodeString TStrings::ValueFromIndex(int index) const {
  // A negative index yields an empty value, so a failed IndexOfName result can be passed straight
  // in.
  if (index < 0) return {};
  const UnicodeString s = Get(index);
  const auto p = s.find(FNameValueSeparator);
  return p == UnicodeString::npos ? UnicodeString() : s.substr(p + 1);
}

void TStrings::SetValueFromIndex(int index, const UnicodeString& value) {
  if (!value.empty()) {
    if (index < 0) index = Add(UnicodeString());
    // Names is empty for a line without a separator, so setting "x" on the line "abc" leaves "=x".
    Put(index, Names(index) + FNameValueSeparator + value);
  } else if (index >= 0) {
    Delete(index);
  }
}

UnicodeString TStrings::Text() const {
  UnicodeString out;
  for (int i = 0; i < Count(); ++i) {
    out += Get(i);
    out += u"\r\n";
  }
  return out;
}

void TStrings::SetText(UnicodeStringView text) {
  BeginUpdate();
  try {
    Clear();
    size_t p = 0;
    while (p < text.size()) {
      const size_t start = p;
      while (p < text.size() && text[p] != u'\r' && text[p] != u'\n') ++p;
      Add(UnicodeString(text.substr(start, p - start)));
      // CR and then LF are taken as one break, each being optional. "a\r\n\nb" therefore gives
      // "a", an empty line and "b", while LF followed by CR counts as two breaks.
      if (p < text.size() && text[p] == u'\r') ++p;
      if (p < text.size() && text[p] == u'\n') ++p;
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

UnicodeString TStrings::DelimitedTextWith(char16_t delimiter, char16_t quote) const {
  const int count = Count();
  // A single empty line would otherwise produce the same empty text as an empty list; the pair of
  // quotes is read back as one empty line.
  if (count == 1 && Get(0).empty()) return UnicodeString(2, quote);
  UnicodeString out;
  for (int i = 0; i < count; ++i) {
    const UnicodeString s = Get(i);
    // Blanks and control characters force quotes only in the non-strict form, where the reader
    // would split at them. In strict form "a b" is written bare.
    const bool needsQuotes = std::any_of(s.begin(), s.end(), [&](char16_t c) {
      return c == quote || c == delimiter || c == 0 || (!FStrictDelimiter && c <= u' ');
    });
    if (i > 0) out.push_back(delimiter);
    out += needsQuotes ? AnsiQuotedStr(s, quote) : s;
  }
  return out;
}

// In non-strict mode a run of blanks separates pieces just as the delimiter does. The text a
// b,"c,d", gives four lines: a, b, c,d and an empty one. Quotes are special only at the start of a
// piece; further in they are ordinary characters.
void TStrings::SetDelimitedTextWith(UnicodeStringView text, char16_t delimiter, char16_t quote, bool strict) {
  BeginUpdate();
  try {
    Clear();
    size_t p = 0;
    const size_t n = text.size();
    auto skipBlanks = [&] {
      if (!strict)
        while (p < n && IsBlankOrControl(text[p])) ++p;
    };
    skipBlanks();
    while (p < n) {
      UnicodeString piece;
      if (text[p] == quote) {
        piece = ExtractQuotedStr(text, p, quote);
      } else {
        const size_t start = p;
        while (p < n && text[p] != delimiter && (strict || text[p] > u' ')) ++p;
        piece.assign(text.substr(start, p - start));
      }
      Add(piece);
      skipBlanks();
      if (p < n && text[p] == delimiter) {
        // A delimiter as the very last character is followed by an empty piece. The loop would end
        // before adding it, so it is added here.
        if (p + 1 == n) Add(UnicodeString());
        ++p;
        skipBlanks();
      }
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Comma text fixes the delimiter and quote but still follows FStrictDelimiter both ways, so
// writing and reading should use the same setting.
UnicodeString TStrings::CommaText() const { return DelimitedTextWith(u',', u'"'); }
void TStrings::SetCommaText(UnicodeStringView text) { SetDelimitedTextWith(text, u',', u'"', FStrictDelimiter); }
UnicodeString TStrings::DelimitedText() const { return DelimitedTextWith(FDelimiter, FQuoteChar); }
void TStrings::SetDelimitedText(UnicodeStringView text) {
  SetDelimitedTextWith(text, FDelimiter, FQuoteChar, FStrictDelimiter);
}

void TStrings::LoadFromStream(TStream& stream) {
  const std::string bytes = stream.ReadAll();
  UnicodeString text;
  // The byte-order mark decides the decoding and is dropped from the text; without one the bytes
  // are taken as UTF-8.
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    text = Utf8ToUnicode(std::string_view(bytes).substr(3));
  } else if (bytes.size() >= 2 && (static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE)) {
    // Whole 16-bit units only: an odd last byte is dropped, so 5 bytes give (5 - 2) / 2 = 1 unit.
    // The casts to unsigned char keep bytes above 0x7F from being sign-extended into the other
    // half. Here 34 12 becomes 0x1234.
    text.resize((bytes.size() - 2) / 2);
    for (size_t i = 0; i < text.size(); ++i)
      text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                      (static_cast<unsigned char>(bytes[3 + 2 * i]) << 8));
  } else if (bytes.size() >= 2 && (static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF)) {
    // Same layout with the high byte first: 12 34 becomes 0x1234.
    text.resize((bytes.size() - 2) / 2);
    for (size_t i = 0; i < text.size(); ++i)
      text[i] = static_cast<char16_t>((static_cast<unsigned char>(bytes[2 + 2 * i]) << 8) |
                                      static_cast<unsigned char>(bytes[3 + 2 * i]));
  } else {
    text = Utf8ToUnicode(bytes);
  }
  SetText(text);
}

void TStrings::SaveToStream(TStream& stream) const { stream.WriteString(UnicodeToUtf8(Text())); }

void TStrings::LoadFromFile(const UnicodeString& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TStrings::SaveToFile(const UnicodeString& fileName) const {
  TFileStream stream(fileName, fmCreate);
  SaveToStream(stream);
}

void TStrings::BeginUpdate() {
  // The state change is announced while the count is still 0, because TStringList's Changing fires
  // only then. EndUpdate lowers the count first for the same reason. Nested calls announce
  // nothing.
  if (FUpdateCount == 0) SetUpdateState(true);
  ++FUpdateCount;
}

void TStrings::EndUpdate() {
  // An unmatched call is ignored, which keeps the count from going negative.
  if (FUpdateCount <= 0) return;
  --FUpdateCount;
  if (FUpdateCount == 0) SetUpdateState(false);
}

int TStrings::CompareStrings(UnicodeStringView a, UnicodeStringView b) const { return AnsiCompareText(a, b); }

// ---------------------------------------------------------------------------------------------
// TStringList

void TStringList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) ListError(index);
}

UnicodeString TStringList::Get(int index) const {
  CheckIndex(index);
  return FList[index].FString;
}

void TStringList::Put(int index, const UnicodeString& s) {
  // Replacing a text in place could break the order that Find depends on. PutObject has no such
  // test, since objects play no part in the order.
  if (FSorted) throw EListError(u"Operation not allowed on sorted list");
  CheckIndex(index);
  Changing();
  FList[index].FString = s;
  Changed();
}

void* TStringList::GetObject(int index) const {
  CheckIndex(index);
  return FList[index].FObject;
}

void TStringList::PutObject(int index, void* object) {
  CheckIndex(index);
  Changing();
  FList[index].FObject = object;
  Changed();
}

int TStringList::Add(const UnicodeString& s) { return AddObject(s, nullptr); }

int TStringList::AddObject(const UnicodeString& s, void* object) {
  int index;
  if (!FSorted) {
    index = Count();
  } else if (Find(s, index)) {
    switch (FDuplicates) {
      // The existing line keeps its own object; the one passed in is not attached. The duplicates
      // rule applies to sorted lists only.
      case dupIgnore: return index;
      case dupError: throw EListError(u"String list does not allow duplicates");
      // Find gives the first of the equal lines in this mode, so the new one is placed ahead of
      // them.
      case dupAccept: break;
    }
  }
  InsertItem(index, s, object);
  return index;
}

void TStringList::Insert(int index, const UnicodeString& s) {
  if (FSorted) throw EListError(u"Operation not allowed on sorted list");
  if (index < 0 || index > Count()) ListError(index);
  InsertItem(index, s, nullptr);
}

// Checks neither index nor order: callers must pass 0 to Count and, in a sorted list, the position
// from Find. Changing runs before the edit, so an exception from its handler leaves the list as it
// was.
void TStringList::InsertItem(int index, const UnicodeString& s, void* object) {
  Changing();
  FList.insert(FList.begin() + index, Item{s, object});
  Changed();
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  Changing();
  FList.erase(FList.begin() + index);
  Changed();
}

void TStringList::Clear() {
  // Clearing an empty list sends no notifications.
  if (FList.empty()) return;
  Changing();
  FList.clear();
  Changed();
}

void TStringList::Exchange(int index1, int index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  Changing();
  std::swap(FList[index1], FList[index2]);
  Changed();
}

int TStringList::IndexOf(const UnicodeString& s) const {
  if (!FSorted) {
    // Equality only, without copying each line out: texts of different lengths never compare
    // equal, and the case-sensitive order ties only on identical texts.
    for (size_t i = 0; i < FList.size(); ++i) {
      const UnicodeString& item = FList[i].FString;
      if (item.size() != s.size()) continue;
      if (FCaseSensitive ? item == s : AnsiCompareText(item, s) == 0) return static_cast<int>(i);
    }
    return -1;
  }
  int index;
  return Find(s, index) ? index : -1;
}

// Needs lines ordered by CompareStrings. Lines before l are less than s and lines after h are not,
// so l ends as the insertion point. In a, b, b, d, searching c moves l to 2 and then 3, h drops to
// 2, and index is 3.
bool TStringList::Find(const UnicodeString& s, int& index) const {
  bool result = false;
  int l = 0;
  int h = Count() - 1;
  while (l <= h) {
    const int i = (l + h) >> 1;
    const int c = CompareStrings(FList[i].FString, s);
    if (c < 0) {
      l = i + 1;
    } else {
      h = i - 1;
      if (c == 0) {
        result = true;
        // With duplicates allowed the search goes on to the first equal line.
        if (FDuplicates != dupAccept) l = i;
      }
    }
  }
  index = l;
  return result;
}

void TStringList::Sort() {
  CustomSort([](TStringList& list, int a, int b) {
    return list.CompareStrings(list.FList[a].FString, list.FList[b].FString);
  });
}

void TStringList::CustomSort(const TStringListSortCompare& compare) {
  // A sorted list is left alone, so a custom order cannot displace the one Find needs.
  if (FSorted || Count() <= 1) return;
  Changing();
  // The comparer sees indexes, so sort a permutation and apply it afterwards.
  std::vector<int> order(FList.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  // FList stays unmoved while comparing, so the indexes keep their meaning and an exception from
  // the comparer loses no lines. For c, a, b the order becomes 1, 2, 0.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(*this, a, b) < 0; });
  std::vector<Item> sorted;
  sorted.reserve(FList.size());
  for (int i : order) sorted.push_back(std::move(FList[i]));
  FList = std::move(sorted);
  Changed();
}

void TStringList::SetSorted(bool value) {
  if (FSorted == value) return;
  // Sorting must come before the flag is set, because CustomSort returns at once on a sorted list.
  // Turning the flag off keeps the current order, and duplicates already present stay.
  if (value) Sort();
  FSorted = value;
}

void TStringList::SetCaseSensitive(bool value) {
  if (FCaseSensitive == value) return;
  FCaseSensitive = value;
  // The new rule can order the lines differently, so a sorted list is sorted again by switching
  // the flag off and on. FCaseSensitive is set first because the sort compares through it.
  if (FSorted) {
    SetSorted(false);
    SetSorted(true);
  }
}

void TStringList::SetUpdateState(bool updating) {
  if (updating) Changing();
  else Changed();
}

int TStringList::CompareStrings(UnicodeStringView a, UnicodeStringView b) const {
  return FCaseSensitive ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

void TStringList::Changed() {
  // Silent inside an update block; the closing EndUpdate reports once, even if nothing was
  // altered.
  if (UpdateCount() == 0 && OnChange) OnChange(*this);
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(*this);
}

}  // namespace vemora
