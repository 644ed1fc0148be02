#include "report/XMLItem.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/rtl/BlockPool.h"
#include "platform/rtl/Exception.h"
#include "report/XMLEncoding_p.h"
#include "report/XMLText.h"

#if defined(__SANITIZE_ADDRESS__)
#define VEMORA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEMORA_ASAN 1
#endif
#endif
#if defined(VEMORA_ASAN)
#include <sanitizer/asan_interface.h>
// Freed room of a pool stays poisoned, so the address sanitizer still sees use after free.
#define VEMORA_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define VEMORA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define VEMORA_POISON(p, n) ((void)(p), (void)(n))
#define VEMORA_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace vemora {

namespace xml_detail {

// The items of one tree and their names. Items are carved from blocks that double in size, so a
// small document costs a few hundred bytes and a prepared report a few large blocks; freed items
// are handed out again. Names are kept once: a prepared report repeats a few hundred aliases.
// A pool belongs to the thread that changes its tree, as the tree itself does.
struct TItemPool {
  static constexpr size_t kFirstBlock = 1024;
  // Blocks of this size are whole huge pages where the system offers them on request.
  static constexpr size_t kHugeBlock = size_t{2} << 20;

  struct TBlock {
    void* Memory;
    size_t Size;
    bool Mapped;
  };

  TItemPool() : Empty{UnicodeString(), this} {}
  ~TItemPool() { ReleaseBlocks(); }
  TItemPool(const TItemPool&) = delete;
  TItemPool& operator=(const TItemPool&) = delete;

  // Names are looked up for every item made, so the table is an open one with a cheap hash.
  const TItemName* Intern(UnicodeStringView Name) {
    if (Name.empty()) return &Empty;
    uint32_t hash = 2166136261u;
    for (char16_t c : Name) hash = (hash ^ c) * 16777619u;
    if (Table.empty()) Table.resize(64);
    size_t mask = Table.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const TSlot& slot = Table[i];
      if (!slot.Name) break;
      if (slot.Hash == hash && UnicodeStringView(slot.Name->Text) == Name) return slot.Name;
    }
    Names.push_back(std::make_unique<TItemName>(TItemName{UnicodeString(Name), this}));
    const TItemName* name = Names.back().get();
    if (Names.size() * 2 > Table.size()) {
      std::vector<TSlot> old(Table.size() * 2);
      old.swap(Table);
      mask = Table.size() - 1;
      for (const TSlot& slot : old)
        if (slot.Name) Place(slot, mask);
    }
    Place(TSlot{hash, name}, mask);
    return name;
  }

  struct TSlot {
    uint32_t Hash = 0;
    const TItemName* Name = nullptr;
  };

  void Place(const TSlot& Slot, size_t Mask) {
    size_t i = Slot.Hash & Mask;
    while (Table[i].Name) i = (i + 1) & Mask;
    Table[i] = Slot;
  }

  // Room of Bytes (a multiple of kGrain, at most kMaxPooled), handed out again once freed.
  void* Allocate(size_t Bytes) {
    ++InUse;
    void*& free = Free[Bytes / kGrain];
    void* slot = free;
    if (slot) {
      VEMORA_UNPOISON(slot, Bytes);
      free = *static_cast<void**>(slot);
      return slot;
    }
    if (static_cast<size_t>(End - Next) < Bytes) NewBlock();
    slot = Next;
    Next += Bytes;
    VEMORA_UNPOISON(slot, Bytes);
    return slot;
  }

  void Deallocate(void* Slot, size_t Bytes) {
    void*& free = Free[Bytes / kGrain];
    *static_cast<void**>(Slot) = free;
    free = Slot;
    VEMORA_POISON(Slot, Bytes);
    if (--InUse == 0) Reuse();
  }

  static size_t TextBytes(size_t Units) { return (Units * sizeof(char16_t) + kGrain - 1) / kGrain * kGrain; }

  // Text of Units code units: pooled when short, else on the heap.
  char16_t* AllocateText(size_t Units) {
    const size_t bytes = TextBytes(Units);
    if (bytes > kMaxPooled) return static_cast<char16_t*>(::operator new(Units * sizeof(char16_t)));
    return static_cast<char16_t*>(Allocate(bytes));
  }

  void DeallocateText(char16_t* Text, size_t Units) {
    const size_t bytes = TextBytes(Units);
    if (bytes > kMaxPooled)
      ::operator delete(Text);
    else
      Deallocate(Text, bytes);
  }

  // Everything freed: the blocks are carved again from the start. They are kept rather than given
  // back, as the allocator would keep them: a tree emptied to its root (a prepared report made
  // again) fills them again, and memory touched for the first time is what costs most.
  void Reuse() {
    std::fill(std::begin(Free), std::end(Free), nullptr);
    Current = 0;
    Next = End = nullptr;
    if (Blocks.empty()) return;
    for (const TBlock& block : Blocks) VEMORA_POISON(block.Memory, block.Size);
    Next = static_cast<char*>(Blocks[0].Memory);
    End = Next + Blocks[0].Size;
  }

  void NewBlock() {
    if (Current + 1 < Blocks.size()) {
      const TBlock& next = Blocks[++Current];
      Next = static_cast<char*>(next.Memory);
      End = Next + next.Size;
      return;
    }
    const size_t size = BlockSize;
    if (BlockSize < kHugeBlock) BlockSize *= 2;
    TBlock block{nullptr, size, false};
    if (size == kHugeBlock) block.Memory = MapHugeBlock();
    if (block.Memory) {
      block.Mapped = true;
    } else {
      block.Memory = ::operator new(size);
    }
    Blocks.push_back(block);
    Current = Blocks.size() - 1;
    VEMORA_POISON(block.Memory, size);
    Next = static_cast<char*>(block.Memory);
    End = Next + size;
  }

  // A block aligned to its size, so the system can back it by one huge page; none when mapping fails.
  static void* MapHugeBlock() { return MapAlignedBlock(kHugeBlock, kHugeBlock); }

  void ReleaseBlocks() {
    for (const TBlock& block : Blocks) {
      VEMORA_UNPOISON(block.Memory, block.Size);
      if (block.Mapped)
        ::munmap(block.Memory, block.Size);
      else
        ::operator delete(block.Memory);
    }
    Blocks.clear();
  }

  static constexpr size_t kGrain = 8;
  static constexpr size_t kMaxPooled = 512;
  static constexpr size_t kSlot = (sizeof(TfrxXMLItem) + kGrain - 1) / kGrain * kGrain;
  static_assert(alignof(TfrxXMLItem) <= kGrain && kSlot <= kMaxPooled);
  // A prepared report holds about a million items: every word counts.
  static_assert(sizeof(void*) != 8 || sizeof(TfrxXMLItem) <= 64);

  std::vector<std::unique_ptr<TItemName>> Names;
  std::vector<TSlot> Table;  // a power of two in size, at most half full
  const TItemName Empty;
  // Items that use the pool: the ones made in it and a heap-made root.
  uint32_t Refs = 0;
  uint32_t InUse = 0;
  void* Free[kMaxPooled / kGrain + 1] = {};  // freed room by size, linked through its first word
  char* Next = nullptr;  // the free end of block Current
  char* End = nullptr;
  size_t BlockSize = kFirstBlock;
  std::vector<TBlock> Blocks;
  size_t Current = 0;
};

namespace {

void ReleasePool(TItemPool* Pool) {
  if (--Pool->Refs == 0) delete Pool;
}

}  // namespace

}  // namespace xml_detail

using xml_detail::SameTextUnits;
using xml_detail::TItemPool;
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

void TfrxXMLItem::operator delete(TfrxXMLItem* Item, std::destroying_delete_t) {
  if (!Item->FPooled) {
    Item->~TfrxXMLItem();
    ::operator delete(Item);
    return;
  }
  TItemPool* pool = Item->FName->Pool;
  Item->~TfrxXMLItem();
  pool->Deallocate(Item, TItemPool::kSlot);
  xml_detail::ReleasePool(pool);
}

TItemPool* TfrxXMLItem::Pool() {
  if (!FName) {
    auto* pool = new TItemPool;
    pool->Refs = 1;
    FName = &pool->Empty;
  }
  return FName->Pool;
}

void TfrxXMLItem::SetName(UnicodeStringView Value) {
  if (!FName && Value.empty()) return;
  FName = Pool()->Intern(Value);
}

void TfrxXMLItem::SetText(UnicodeStringView Value) {
  if (Value.size() > UINT32_MAX) throw std::length_error("XML item text too long");
  // The new text is copied before the old one goes: Value may be a part of it.
  char16_t* text = nullptr;
  if (!Value.empty()) {
    text = Pool()->AllocateText(Value.size());
    std::memcpy(text, Value.data(), Value.size() * sizeof(char16_t));
  }
  FreeText();
  FText = text;
  FTextSize = static_cast<uint32_t>(Value.size());
}

char16_t* TfrxXMLItem::SetTextRoom(size_t Units) {
  if (Units > UINT32_MAX) throw std::length_error("XML item text too long");
  FreeText();
  if (Units == 0) return nullptr;
  FText = Pool()->AllocateText(Units);
  FTextSize = static_cast<uint32_t>(Units);
  return FText;
}

void TfrxXMLItem::FreeText() {
  if (FText) FName->Pool->DeallocateText(FText, FTextSize);
  FText = nullptr;
  FTextSize = 0;
}

TfrxXMLItem* TfrxXMLItem::NewChild() {
  TItemPool* pool = Pool();
  void* memory = pool->Allocate(TItemPool::kSlot);
  auto* item = ::new (memory) TfrxXMLItem;
  ++pool->Refs;
  item->FName = &pool->Empty;
  item->FPooled = true;
  item->FParent = this;
  return item;
}

void TfrxXMLItem::Reserve(uint32_t Capacity) {
  if (Capacity <= FCapacity) return;
  auto* items = new TfrxXMLItem*[Capacity];
  if (FCount) std::memcpy(items, FItems, FCount * sizeof(TfrxXMLItem*));
  delete[] FItems;
  FItems = items;
  FCapacity = Capacity;
}

void TfrxXMLItem::PushItem(TfrxXMLItem* Item) {
  if (FCount == FCapacity) Reserve(FCapacity < 4 ? 4 : FCapacity * 2);
  FItems[FCount++] = Item;
}

void TfrxXMLItem::SetValue(UnicodeString Value) {
  if (!FExtra && Value.empty()) return;
  if (!FExtra) FExtra = std::make_unique<TExtra>();
  FExtra->Value = std::move(Value);
  DropEmptyExtra();
}

void TfrxXMLItem::SetData(void* Value) {
  if (!FExtra && !Value) return;
  if (!FExtra) FExtra = std::make_unique<TExtra>();
  FExtra->Data = Value;
  DropEmptyExtra();
}

void TfrxXMLItem::DropEmptyExtra() {
  if (!FExtra->Data && FExtra->Value.empty()) FExtra.reset();
}

TfrxXMLItem::~TfrxXMLItem() {
  Clear();
  delete[] FItems;
  FreeText();
  if (FParent) FParent->RemoveChild(this);
  // A pooled item's pool is let go by the delete that frees its memory there.
  if (FName && !FPooled) xml_detail::ReleasePool(FName->Pool);
}

void TfrxXMLItem::RemoveChild(TfrxXMLItem* Item) {
  // The first occurrence: AddItem of an item to its own parent appends it again before this
  // removal, which then moves it to the end.
  TfrxXMLItem** end = FItems + FCount;
  TfrxXMLItem** it = std::find(FItems, end, Item);
  if (it == end) return;
  std::memmove(it, it + 1, static_cast<size_t>(end - it - 1) * sizeof(TfrxXMLItem*));
  --FCount;
}

void TfrxXMLItem::Clear() {
  // Most items freed are leaves.
  if (FCount == 0) {
    if (FUnloadable) FLoaded = false;
    return;
  }
  TfrxXMLItem** items = FItems;
  const uint32_t count = FCount;
  FItems = nullptr;
  FCount = FCapacity = 0;
  for (uint32_t i = 0; i < count; ++i) {
    items[i]->FParent = nullptr;
    delete items[i];
  }
  delete[] items;
  if (FUnloadable) FLoaded = false;
}

TfrxXMLItem* TfrxXMLItem::Add() {
  TfrxXMLItem* item = NewChild();
  PushItem(item);
  return item;
}

TfrxXMLItem* TfrxXMLItem::Add(const UnicodeString& Name) {
  TfrxXMLItem* item = Add();
  item->FName = item->FName->Pool->Intern(Name);
  return item;
}

void TfrxXMLItem::AddItem(TfrxXMLItem* Item) {
  PushItem(Item);
  if (Item->FParent) Item->FParent->RemoveChild(Item);
  Item->FParent = this;
}

void TfrxXMLItem::InsertItem(int Index, TfrxXMLItem* Item) {
  AddItem(Item);
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  TfrxXMLItem** end = FItems + FCount;
  TfrxXMLItem** from = std::find(FItems, end, Item);
  TfrxXMLItem** to = FItems + Index;
  if (from > to) std::rotate(to, from, from + 1);
  else if (from < to) std::rotate(from, from + 1, to + 1);
}

int TfrxXMLItem::Find(UnicodeStringView Name) const {
  for (uint32_t i = 0; i < FCount; ++i) {
    if (SameTextUnits(FItems[i]->Name(), Name)) return static_cast<int>(i);
  }
  return -1;
}

TfrxXMLItem* TfrxXMLItem::FindItem(const UnicodeString& Name) {
  const int i = Find(Name);
  return i == -1 ? Add(Name) : FItems[i];
}

int TfrxXMLItem::IndexOf(const TfrxXMLItem* Item) const {
  TfrxXMLItem* const* end = ItemsEnd();
  TfrxXMLItem* const* it = std::find(ItemsBegin(), end, Item);
  return it == end ? -1 : static_cast<int>(it - FItems);
}

TfrxXMLItem* TfrxXMLItem::Root() {
  TfrxXMLItem* item = this;
  while (item->FParent) item = item->FParent;
  return item;
}

TfrxXMLItem* TfrxXMLItem::GetItems(int Index) const {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  return FItems[Index];
}

// The attribute name must stand at the start of the text or after a blank and be followed by
// '="'; the name is compared without regard to letter case.
size_t TfrxXMLItem::FindPropPos(UnicodeStringView Index) const {
  const UnicodeStringView t = Text();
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
  const UnicodeStringView t = Text();
  const size_t start = p + Index.size() + 2;
  const size_t q = t.find(u'"', start);
  if (q == UnicodeString::npos) return {};
  return frxUnescapeXMLChars(t.substr(start, q - start));
}

void TfrxXMLItem::SetProp(UnicodeStringView Index, UnicodeStringView Value) {
  UnicodeString pair;
  pair.reserve(Index.size() + Value.size() + 8);
  pair += Index;
  pair += u"=\"";
  pair += frxEscapeXMLChars(Value);
  pair += u'"';
  UnicodeString text(Text());
  const size_t p = FindPropPos(Index);
  if (p != UnicodeString::npos) {
    const size_t q = text.find(u'"', p + Index.size() + 2);
    const size_t end = q == UnicodeString::npos ? text.size() : q + 1;
    text.erase(p, end - p);
    if (p > 0 && text[p - 1] != u' ') pair.insert(pair.begin(), u' ');
    text.insert(p, pair);
  } else {
    if (!text.empty() && text.back() != u' ') text += u' ';
    text += pair;
  }
  SetText(text);
}

bool TfrxXMLItem::PropExists(UnicodeStringView Index) const {
  return FindPropPos(Index) != UnicodeString::npos;
}

void TfrxXMLItem::DeleteProp(UnicodeStringView Index) {
  const size_t p = FindPropPos(Index);
  if (p == UnicodeString::npos) return;
  SetProp(Index, u"");
  // The empty pair name="" and the character after it, normally the next attribute's blank.
  UnicodeString text(Text());
  text.erase(p, std::min(Index.size() + 4, text.size() - p));
  SetText(text);
}

}  // namespace vemora
