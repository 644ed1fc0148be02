#pragma once
// One element of the template XML tree: a name, the raw attribute text, a value that is only
// ever written, and owned children. Attributes are not parsed into a tree; single ones are read
// and written on demand inside the raw text, which keeps loading of big documents cheap.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/UnicodeString.h"

namespace vemora {

class TfrxXMLDocument;
class TfrxXMLReader;
class TfrxXMLWriter;

class TfrxXMLItem {
 public:
  // An empty item, Loaded true, no parent.
  TfrxXMLItem();
  // Frees the whole subtree and takes the item out of its parent's child list.
  ~TfrxXMLItem();
  TfrxXMLItem(const TfrxXMLItem&) = delete;
  TfrxXMLItem& operator=(const TfrxXMLItem&) = delete;

  // Frees every child. An unloadable item becomes not Loaded; name, text, value and offset stay.
  void Clear();
  // Appends a new child (unnamed, or with the given name) and returns it.
  TfrxXMLItem* Add();
  TfrxXMLItem* Add(const UnicodeString& Name);
  // Makes room for Count more children.
  void ReserveItems(int Count) { FItems.reserve(FItems.size() + static_cast<size_t>(Count > 0 ? Count : 0)); }
  // Appends an existing item, taking it out of its former parent's list (moving it to the
  // end when this item already was its parent).
  void AddItem(TfrxXMLItem* Item);
  // As AddItem, then moves the item to position Index (EListError when out of range).
  void InsertItem(int Index, TfrxXMLItem* Item);
  // Index of the first child named Name, letter case ignored; -1 when there is none.
  int Find(UnicodeStringView Name) const;
  // That child; when there is none a new child with that name is appended and returned.
  TfrxXMLItem* FindItem(const UnicodeString& Name);
  // Position of a child, or -1.
  int IndexOf(const TfrxXMLItem* Item) const;
  // The topmost ancestor (the item itself without a parent).
  TfrxXMLItem* Root();
  // The child at Index; EListError when out of range.
  TfrxXMLItem* GetItems(int Index) const;
  TfrxXMLItem* operator[](int Index) const { return GetItems(Index); }

  // Single attributes of Text, the name matched without regard to letter case.
  // GetProp: the unescaped value, empty when absent (EConvertError on a malformed reference).
  UnicodeString GetProp(UnicodeStringView Index) const;
  // Replaces the attribute in place or appends it; the value is escaped.
  void SetProp(UnicodeStringView Index, UnicodeStringView Value);
  bool PropExists(UnicodeStringView Index) const;
  // Removes the attribute and the character after it (a trailing blank stays after the last).
  void DeleteProp(UnicodeStringView Index);

  int Count() const { return static_cast<int>(FItems.size()); }
  void* Data() const { return FData; }
  void SetData(void* Value) { FData = Value; }
  // False while the children of an unloadable item live only in the document's backing store.
  bool Loaded() const { return FLoaded; }
  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }
  const UnicodeString& Name() const { return FName; }
  void SetName(UnicodeString Value) { FName = std::move(Value); }
  TfrxXMLItem* Parent() const { return FParent; }
  // Raw attribute text: attributes separated by blanks, values still escaped.
  const UnicodeString& Text() const { return FText; }
  void SetText(UnicodeString Value) { FText = std::move(Value); }
  bool Unloadable() const { return FUnloadable; }
  void SetUnloadable(bool Value) { FUnloadable = Value; }
  // Element content; written between the tags of a childless item, never filled by reading.
  const UnicodeString& Value() const { return FValue ? *FValue : EmptyValue(); }
  void SetValue(UnicodeString Value);
  // Stream position where reading of the item starts; 40 bits are kept (up to 2^40 - 1).
  int64_t Offset() const { return (static_cast<int64_t>(FHiOffset) << 32) | FLoOffset; }
  void SetOffset(int64_t Value) {
    FHiOffset = static_cast<uint8_t>(static_cast<uint64_t>(Value) >> 32);
    FLoOffset = static_cast<uint32_t>(Value);
  }

 private:
  friend class TfrxXMLDocument;
  friend class TfrxXMLReader;
  friend class TfrxXMLWriter;

  // Position of the attribute name Index in FText, or npos.
  size_t FindPropPos(UnicodeStringView Index) const;
  void RemoveChild(TfrxXMLItem* Item);

  void* FData = nullptr;
  std::vector<TfrxXMLItem*> FItems;  // owned
  TfrxXMLItem* FParent = nullptr;
  UnicodeString FName;
  UnicodeString FText;
  // Held apart: almost no item has content, and a prepared report holds millions of items.
  std::unique_ptr<UnicodeString> FValue;
  static const UnicodeString& EmptyValue();
  uint32_t FLoOffset = 0;
  uint8_t FHiOffset = 0;
  bool FLoaded = true;
  bool FModified = false;
  bool FUnloadable = false;
  // Where the stored copy of the children is: nowhere (an unloadable item emptied by Clear
  // before it was ever stored has nothing to read back), in the source stream of a partial
  // load, or in the document's temporary file.
  enum class TStore : uint8_t { None, Source, TempFile };
  TStore FStore = TStore::None;
};

}  // namespace vemora
