#pragma once
// One element of the template XML tree: a name, the raw attribute text, a value that is only
// ever written, and owned children. Attributes are not parsed into a tree; single ones are read
// and written on demand inside the raw text, which keeps loading of big documents cheap.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "platform/rtl/UnicodeString.h"

namespace vemora {

class TfrxXMLDocument;
class TfrxXMLReader;
class TfrxXMLWriter;

namespace xml_detail {
struct TItemPool;
// A name of the items of one pool, kept once for all of them.
struct TItemName {
  UnicodeString Text;
  TItemPool* Pool;
};
}  // namespace xml_detail

class TfrxXMLItem {
 public:
  // An empty item, Loaded true, no parent.
  TfrxXMLItem();
  // Frees the whole subtree and takes the item out of its parent's child list.
  ~TfrxXMLItem();
  TfrxXMLItem(const TfrxXMLItem&) = delete;
  TfrxXMLItem& operator=(const TfrxXMLItem&) = delete;
  // The children of a tree (items made by Add and by reading) come from a pool the tree shares:
  // a prepared report holds about a million items, and one heap block each made preparation
  // wait on the allocator and on first touches of memory. Deleting any item gives its memory
  // back where it came from; the pool goes with the last item that uses it.
  static void* operator new(size_t Size) { return ::operator new(Size); }
  static void operator delete(void* Memory) { ::operator delete(Memory); }
  static void operator delete(TfrxXMLItem* Item, std::destroying_delete_t);

  // Frees every child. An unloadable item becomes not Loaded; name, text, value and offset stay.
  void Clear();
  // Appends a new child (unnamed, or with the given name) and returns it.
  TfrxXMLItem* Add();
  TfrxXMLItem* Add(const UnicodeString& Name);
  // Makes room for Count more children.
  void ReserveItems(int Count) {
    if (Count > 0) Reserve(FCount + static_cast<uint32_t>(Count));
  }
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

  int Count() const { return static_cast<int>(FCount); }
  void* Data() const { return FExtra ? FExtra->Data : nullptr; }
  void SetData(void* Value);
  // False while the children of an unloadable item live only in the document's backing store.
  bool Loaded() const { return FLoaded; }
  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }
  const UnicodeString& Name() const { return FName ? FName->Text : EmptyValue(); }
  void SetName(UnicodeStringView Value);
  TfrxXMLItem* Parent() const { return FParent; }
  // Raw attribute text: attributes separated by blanks, values still escaped. The view lasts
  // until the text is set again or the item goes.
  UnicodeStringView Text() const { return UnicodeStringView(FText, FTextSize); }
  void SetText(UnicodeStringView Value);
  bool Unloadable() const { return FUnloadable; }
  void SetUnloadable(bool Value) { FUnloadable = Value; }
  // Element content; written between the tags of a childless item, never filled by reading.
  const UnicodeString& Value() const { return FExtra ? FExtra->Value : EmptyValue(); }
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

  // Position of the attribute name Index in the text, or npos.
  size_t FindPropPos(UnicodeStringView Index) const;
  void RemoveChild(TfrxXMLItem* Item);
  // Room for Capacity children.
  void Reserve(uint32_t Capacity);
  void FreeText();
  // Replaces the text by Units code units of room for the caller to fill (none when 0).
  char16_t* SetTextRoom(size_t Units);
  void PushItem(TfrxXMLItem* Item);
  // The pool of this item's tree, made on first need.
  xml_detail::TItemPool* Pool();
  // A new unnamed child from the pool, not yet in the list.
  TfrxXMLItem* NewChild();
  TfrxXMLItem* const* ItemsBegin() const { return FItems; }
  TfrxXMLItem* const* ItemsEnd() const { return FItems + FCount; }

  TfrxXMLItem* FParent = nullptr;
  TfrxXMLItem** FItems = nullptr;  // owned, FCount of FCapacity used
  uint32_t FCount = 0;
  uint32_t FCapacity = 0;
  // In the pool; none while the item has neither a pool nor a name.
  const xml_detail::TItemName* FName = nullptr;
  char16_t* FText = nullptr;  // in the pool, or on the heap when long
  // Held apart: almost no item has content or data, and a prepared report holds a million items.
  struct TExtra {
    void* Data = nullptr;
    UnicodeString Value;
  };
  std::unique_ptr<TExtra> FExtra;
  void DropEmptyExtra();
  static const UnicodeString& EmptyValue();
  uint32_t FTextSize = 0;
  uint32_t FLoOffset = 0;
  uint8_t FHiOffset = 0;
  bool FLoaded : 1 = true;
  bool FModified : 1 = false;
  bool FUnloadable : 1 = false;
  // Made in the pool rather than on the heap.
  bool FPooled : 1 = false;
  // Where the stored copy of the children is: nowhere (an unloadable item emptied by Clear
  // before it was ever stored has nothing to read back), in the source stream of a partial
  // load, or in the document's temporary file.
  enum class TStore : uint8_t { None, Source, TempFile };
  TStore FStore = TStore::None;
  // Bytes of the copy in the document's temporary file; it fills what would be padding.
  uint32_t FStoredSize = 0;
};

}  // namespace vemora
