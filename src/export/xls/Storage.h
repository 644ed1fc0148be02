#pragma once
// Small containers under the XLS writer, none of which knows the spreadsheet format:
//   TObjList       an owning object list;
//   TBlockStream   a memory stream seen as fixed-size blocks (the compound file's sectors);
//   TListHashTable a chained table from 32-bit keys to object references, add-only;
//   TListCache     an indexed object list that can keep its objects on two streams instead of
//                  in memory, with a small most-recently-used queue of loaded objects.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/UnicodeString.h"

namespace vemora {

// ---------------------------------------------------------------------------------------------
// A list of object references that owns its objects: Clear and destruction free them all.
template <class T>
class TObjList {
 public:
  TObjList() = default;
  ~TObjList() { Clear(); }
  TObjList(const TObjList&) = delete;
  TObjList& operator=(const TObjList&) = delete;

  // Takes ownership; returns the new item's index.
  int Add(T* Obj) {
    FItems.push_back(Obj);
    return Count() - 1;
  }
  // Takes ownership and places Obj at Index (0 to Count), moving the later items up.
  void Insert(int Index, T* Obj) {
    if (Index < 0 || Index > Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    FItems.insert(FItems.begin() + Index, Obj);
  }
  int Count() const { return static_cast<int>(FItems.size()); }
  void Reserve(int Capacity) { FItems.reserve(static_cast<size_t>(Capacity)); }
  // Raises EListError for an index outside 0 to Count - 1.
  T* Items(int Index) const {
    if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FItems[static_cast<size_t>(Index)];
  }
  T* operator[](int Index) const { return Items(Index); }
  T* First() const { return Items(0); }
  T* Last() const { return Items(Count() - 1); }
  void Exchange(int Index1, int Index2) {
    Items(Index1);
    Items(Index2);
    std::swap(FItems[static_cast<size_t>(Index1)], FItems[static_cast<size_t>(Index2)]);
  }
  // Frees every object, then empties the list.
  void Clear() {
    for (T* item : FItems) delete item;
    FItems.clear();
  }
  typename std::vector<T*>::const_iterator begin() const { return FItems.begin(); }
  typename std::vector<T*>::const_iterator end() const { return FItems.end(); }

 private:
  std::vector<T*> FItems;
};

// ---------------------------------------------------------------------------------------------
// A memory stream organised in blocks of 2^BlockShift bytes; the last block may be partial.
// Every writer keeps the position at the end. Range checks raise
// "<value> is out of bounds [<low>, <high>]".
class TBlockStream : public TMemoryStream {
 public:
  // BlockSizeShift in 1 to 12 (9: 512-byte blocks, 6: 64-byte blocks).
  explicit TBlockStream(int BlockSizeShift);

  // Appends the low Count (1 to 4) bytes of Value, least significant first, and returns their
  // address, valid until the next write that grows the memory.
  char* Imm(uint32_t Value, int Count);
  // Appends Count (1 to 2,147,483,647) bytes of Value.
  void Fill(uint8_t Value, int64_t Count);
  // Fills the rest of a partial last block with Value; writes nothing on a block boundary.
  void EndBlock(uint8_t Value);

  int BlockShift() const { return FBlockShift; }
  int BlockLength() const { return 1 << FBlockShift; }
  // Number of complete blocks: the index of the next block once the size is on a boundary.
  int64_t CurrentBlock() { return Size() >> FBlockShift; }
  // Number of blocks, a partial last block included.
  int64_t BlocksCount();
  char* BlockData(int64_t Index);
  int BlockSize(int64_t Index);

 private:
  int FBlockShift;
};

// ---------------------------------------------------------------------------------------------
// Maps an unsigned 32-bit key to an untyped object reference; the table owns no value.
class THashTable {
 public:
  virtual ~THashTable() = default;
  // The value stored under Key, or nullptr.
  virtual void* GetValue(uint32_t Key) = 0;
  // Stores Value under Key when Key is new and returns nullptr; otherwise returns the value
  // already stored and changes nothing. One call both looks an item up and registers it.
  virtual void* SetValue(uint32_t Key, void* Value) = 0;

  void* Items(uint32_t Key) { return GetValue(Key); }
  void SetItems(uint32_t Key, void* Value) { SetValueInternal(Key, Value); }

  // Seeds the random generator with RS, stores n random keys (0 to 2,147,483,646, each with
  // itself as value) into a fresh TListHashTable and reads each back at once; False at the
  // first mismatch.
  static bool SelfTest(uint32_t RS, int n);

 protected:
  void SetValueInternal(uint32_t Key, void* Value) { SetValue(Key, Value); }
};

// A chained table whose buckets are chosen by the key's low bits: 65,536 at first, doubled
// whenever the keys outnumber them twice, so that chains stay short with millions of keys.
// Nodes come from an arena released in one piece with the table. There is no removal and no
// replacement.
class TListHashTable : public THashTable {
 public:
  // Raises "Failed to allocate memory" when the bucket block cannot be had.
  TListHashTable();
  ~TListHashTable() override;
  TListHashTable(const TListHashTable&) = delete;
  TListHashTable& operator=(const TListHashTable&) = delete;

  void* GetValue(uint32_t Key) override;
  void* SetValue(uint32_t Key, void* Value) override;

 private:
  struct Node {
    Node* Next;
    uint32_t Key;
    void* Value;
  };
  static constexpr size_t kFirstBuckets = 65536;
  static constexpr size_t kNodesPerBlock = 4096;

  Node* NewNode();
  void Grow();

  Node** FBushes = nullptr;
  size_t FMask = kFirstBuckets - 1;
  size_t FCount = 0;
  std::vector<std::unique_ptr<Node[]>> FHeap;
  size_t FHeapUsed = kNodesPerBlock;  // nodes used in the last arena block
};

// ---------------------------------------------------------------------------------------------
// Indexed object list: in memory, or cached on two streams (the objects' images and a table of
// 16-byte entries: image offset and image length, both signed 64-bit little-endian; length 0
// means no object). In cached mode at most QueueSize objects live in memory; an object handed
// out lives only while it stays in the queue.

struct TLcLoadedObject {
  void* Reference = nullptr;
  int Index = -1;
};

struct TLcCreateParams {
  TStream* CacheStream = nullptr;
  TStream* ObjectsStream = nullptr;
  int QueueSize = 4;
};

// The untyped core; use TListCache<T>.
class TListCacheBase {
 public:
  using TFreeObj = void (*)(void*);
  using TLcWriteObj = std::function<void(TStream& Stream, void* Obj)>;
  using TLcReadObj = std::function<void*(TStream& Stream)>;

  virtual ~TListCacheBase();
  TListCacheBase(const TListCacheBase&) = delete;
  TListCacheBase& operator=(const TListCacheBase&) = delete;

  void* GetObject(int Index);
  void SetObject(int Index, void* Obj);
  int Count();
  void SetCount(int Value);
  int Add(void* Obj);
  void Exchange(int Index1, int Index2);
  void Clear();

  bool Cached() const { return FCacheStream != nullptr; }
  bool UpdateWhenUnload() const { return FUpdate; }
  void SetUpdateWhenUnload(bool v) { FUpdate = v; }
  bool Protect() const { return FProtect; }
  void SetProtect(bool v) { FProtect = v; }
  bool StaticSize() const { return FStaticSize; }
  void SetStaticSize(bool v) { FStaticSize = v; }

 protected:
  explicit TListCacheBase(TFreeObj FreeObj);
  TListCacheBase(const TLcCreateParams& Params, TFreeObj FreeObj);
  TListCacheBase(const UnicodeString& CacheFile, const UnicodeString& ObjFile, int QueueSize, TFreeObj FreeObj);

  TLcWriteObj FWriteObj;
  TLcReadObj FReadObj;

 private:
  void StartCached(TStream* CacheStream, TStream* ObjectsStream, int QueueSize);
  void ReadEntry(int Index, int64_t& Offset, int64_t& Length);
  void WriteEntry(int Index, int64_t Offset, int64_t Length);
  void LoadIntoQueue(void* Obj, int Index);
  void Unload(void* Obj, int Index);
  void DropQueued(int FromIndex);

  TFreeObj FFree;
  std::vector<void*> FObjects;  // memory mode
  TStream* FCacheStream = nullptr;
  TStream* FObjectsStream = nullptr;
  std::vector<TLcLoadedObject> FCacheQueue;
  bool FUpdate = false;
  bool FProtect = false;
  bool FStaticSize = false;
  UnicodeString FCacheFile;
  UnicodeString FObjFile;
  std::unique_ptr<TFileStream> FOwnedCache;
  std::unique_ptr<TFileStream> FOwnedObjects;
};

template <class T>
class TListCache : public TListCacheBase {
 public:
  using TWrite = std::function<void(TStream& Stream, T* Obj)>;
  using TRead = std::function<T*(TStream& Stream)>;

  // Memory mode.
  TListCache() : TListCacheBase(&Free) {}
  // Cached mode over two different streams that the caller owns; raises "Caching stream and
  // objects stream must be different streams" for one stream given twice.
  explicit TListCache(const TLcCreateParams& Params) : TListCacheBase(Params, &Free) {}
  // Cached mode over two files that the cache creates (or empties), owns and deletes.
  TListCache(const UnicodeString& CacheFile, const UnicodeString& ObjFile, int QueueSize)
      : TListCacheBase(CacheFile, ObjFile, QueueSize, &Free) {}

  // The callbacks that write an object's image at the stream's position and read one back;
  // ReadObj must consume exactly what WriteObj wrote.
  void SetWriteObj(TWrite Write) {
    FWriteObj = [w = std::move(Write)](TStream& s, void* o) { w(s, static_cast<T*>(o)); };
  }
  void SetReadObj(TRead Read) {
    FReadObj = [r = std::move(Read)](TStream& s) -> void* { return r(s); };
  }

  // nullptr for an index outside 0 to Count - 1 or one that holds no object.
  T* Objects(int Index) { return static_cast<T*>(GetObject(Index)); }
  // Stores Obj at Index (growing the list with empty items); the cache owns it from then on.
  void SetObjects(int Index, T* Obj) { SetObject(Index, Obj); }
  int Add(T* Obj) { return TListCacheBase::Add(Obj); }
  T* First() { return Objects(0); }
  T* Last() { return Objects(Count() - 1); }

 private:
  static void Free(void* Obj) { delete static_cast<T*>(Obj); }
};

}  // namespace vemora
