#pragma once
// Pointer lists and lists of UTF-16 lines: the containers the report machinery, the scripts and the
// string tables are written with.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/UnicodeString.h"

namespace vemora {

// A growable list of untyped pointers; it owns nothing.
class TList {
 public:
  using TListSortCompare = std::function<int(void*, void*)>;

  TList() = default;
  virtual ~TList() = default;

  int Count() const { return static_cast<int>(FItems.size()); }
  // Shrinking drops the tail; growing adds null entries.
  void SetCount(int newCount);
  int Capacity() const { return static_cast<int>(FItems.capacity()); }
  void SetCapacity(int newCapacity);

  // Index errors raise EListError "List index out of bounds (%d)".
  void* Get(int index) const;
  void Put(int index, void* item);
  void* Items(int index) const { return Get(index); }
  void SetItems(int index, void* item) { Put(index, item); }
  void* operator[](int index) const { return Get(index); }

  int Add(void* item);
  void Insert(int index, void* item);
  void Delete(int index);
  // Removes the first occurrence; returns the index it had or -1.
  int Remove(void* item);
  // Removes the first occurrence and returns it (null when absent).
  void* Extract(void* item);
  int IndexOf(void* item) const;
  void Clear();
  void Exchange(int index1, int index2);
  void Move(int curIndex, int newIndex);
  void* First() const;
  void* Last() const;
  // Drops every null entry.
  void Pack();
  void Sort(const TListSortCompare& compare);

  const std::vector<void*>& List() const { return FItems; }

 private:
  void CheckIndex(int index) const;
  std::vector<void*> FItems;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

// The abstract list of UTF-16 lines, each with an attached untyped object. Descendants store the
// lines; everything else (text forms, names and values, streams) is written here on top of the
// few virtual accessors.
class TStrings {
 public:
  TStrings() = default;
  TStrings(const TStrings&) = delete;
  TStrings& operator=(const TStrings&) = delete;
  virtual ~TStrings() = default;

  // Storage accessors the descendants provide.
  virtual int Count() const = 0;
  virtual UnicodeString Get(int index) const = 0;
  virtual void Put(int index, const UnicodeString& s);
  virtual void* GetObject(int index) const;
  virtual void PutObject(int index, void* object);
  virtual void Insert(int index, const UnicodeString& s) = 0;
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;

  virtual int Add(const UnicodeString& s);
  virtual int AddObject(const UnicodeString& s, void* object);
  void InsertObject(int index, const UnicodeString& s, void* object);
  virtual void AddStrings(const TStrings& strings);
  // Replaces the content with the lines and objects of source.
  virtual void Assign(const TStrings& source);
  virtual void Exchange(int index1, int index2);
  virtual void Move(int curIndex, int newIndex);
  virtual int IndexOf(const UnicodeString& s) const;
  int IndexOfName(const UnicodeString& name) const;
  int IndexOfObject(void* object) const;
  bool Equals(const TStrings& other) const;

  UnicodeString Strings(int index) const { return Get(index); }
  void SetStrings(int index, const UnicodeString& s) { Put(index, s); }
  UnicodeString operator[](int index) const { return Get(index); }
  void* Objects(int index) const { return GetObject(index); }
  void SetObjects(int index, void* object) { PutObject(index, object); }

  // Name/value lines "name=value" (the separator is NameValueSeparator, '=' by default).
  UnicodeString Names(int index) const;
  UnicodeString Values(const UnicodeString& name) const;
  // An empty value deletes the line of that name.
  void SetValues(const UnicodeString& name, const UnicodeString& value);
  UnicodeString ValueFromIndex(int index) const;
  void SetValueFromIndex(int index, const UnicodeString& value);
  char16_t NameValueSeparator() const { return FNameValueSeparator; }
  void SetNameValueSeparator(char16_t c) { FNameValueSeparator = c; }

  // Every line followed by CR LF. Setting splits at CR LF, lone CR or lone LF; a final line break
  // adds no empty line.
  virtual UnicodeString Text() const;
  virtual void SetText(UnicodeStringView text);
  // The lines separated by commas, quoted when they hold a blank, a comma, a quote or a control
  // character.
  UnicodeString CommaText() const;
  void SetCommaText(UnicodeStringView text);
  UnicodeString DelimitedText() const;
  void SetDelimitedText(UnicodeStringView text);
  char16_t Delimiter() const { return FDelimiter; }
  void SetDelimiter(char16_t c) { FDelimiter = c; }
  char16_t QuoteChar() const { return FQuoteChar; }
  void SetQuoteChar(char16_t c) { FQuoteChar = c; }
  // When set, only Delimiter separates pieces (blanks and control characters stay in them).
  bool StrictDelimiter() const { return FStrictDelimiter; }
  void SetStrictDelimiter(bool v) { FStrictDelimiter = v; }

  // UTF-8 text; a UTF-8 or UTF-16 byte-order mark is recognised on reading, none is written.
  virtual void LoadFromStream(TStream& stream);
  virtual void SaveToStream(TStream& stream) const;
  virtual void LoadFromFile(const UnicodeString& fileName);
  virtual void SaveToFile(const UnicodeString& fileName) const;

  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }

 protected:
  // Called when the update count leaves or returns to 0.
  virtual void SetUpdateState(bool updating) {}
  // The comparison used by IndexOf and the names lookups: AnsiCompareText.
  virtual int CompareStrings(UnicodeStringView a, UnicodeStringView b) const;
  [[noreturn]] static void ListError(int index);

 private:
  UnicodeString DelimitedTextWith(char16_t delimiter, char16_t quote) const;
  void SetDelimitedTextWith(UnicodeStringView text, char16_t delimiter, char16_t quote, bool strict);

  int FUpdateCount = 0;
  char16_t FDelimiter = u',';
  char16_t FQuoteChar = u'"';
  char16_t FNameValueSeparator = u'=';
  bool FStrictDelimiter = false;
};

// The concrete string list: optionally kept sorted (binary search), compared as AnsiCompareText
// does unless CaseSensitive (then as AnsiCompareStr), with a duplicates rule for sorted lists.
class TStringList : public TStrings {
 public:
  using TStringListSortCompare = std::function<int(TStringList&, int, int)>;
  using TNotifyEvent = std::function<void(TStringList&)>;

  TStringList() = default;
  ~TStringList() override = default;

  int Count() const override { return static_cast<int>(FList.size()); }
  UnicodeString Get(int index) const override;
  void Put(int index, const UnicodeString& s) override;
  void* GetObject(int index) const override;
  void PutObject(int index, void* object) override;
  int Add(const UnicodeString& s) override;
  int AddObject(const UnicodeString& s, void* object) override;
  void Insert(int index, const UnicodeString& s) override;
  void Delete(int index) override;
  void Clear() override;
  void Exchange(int index1, int index2) override;
  int IndexOf(const UnicodeString& s) const override;

  // Binary search of a sorted list: true when found; index is the match or the insertion point.
  virtual bool Find(const UnicodeString& s, int& index) const;
  virtual void Sort();
  virtual void CustomSort(const TStringListSortCompare& compare);

  bool Sorted() const { return FSorted; }
  void SetSorted(bool value);
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates value) { FDuplicates = value; }

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  void SetUpdateState(bool updating) override;
  int CompareStrings(UnicodeStringView a, UnicodeStringView b) const override;
  virtual void Changed();
  virtual void Changing();
  void InsertItem(int index, const UnicodeString& s, void* object);

 private:
  struct Item {
    UnicodeString FString;
    void* FObject = nullptr;
  };
  void CheckIndex(int index) const;

  std::vector<Item> FList;
  bool FSorted = false;
  bool FCaseSensitive = false;
  TDuplicates FDuplicates = dupIgnore;
};

}  // namespace vemora
