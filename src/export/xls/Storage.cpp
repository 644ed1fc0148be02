/*
 * Implements block-wise memory streams, an add-only hash table and an object list that can spill
 * to disk. In cached mode the list keeps a table of offsets and lengths on one stream and object
 * images on the other, with a short queue of live objects in front. GetObject and SetObject put
 * objects at the head of that queue; the one pushed off its tail is written out by Unload and
 * freed. The write and read callbacks must therefore be set before objects start to move through
 * the queue.
 */
#include "export/xls/Storage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vemora {

namespace {

[[noreturn]] void OutOfBounds(int64_t value, int64_t low, int64_t high) {
  throw Exception(std::to_string(value) + " is out of bounds [" + std::to_string(low) + ", " +
                  std::to_string(high) + "]");
}

void CheckRange(int64_t value, int64_t low, int64_t high) {
  if (value < low || value > high) OutOfBounds(value, low, high);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TBlockStream

TBlockStream::TBlockStream(int BlockSizeShift) : FBlockShift(BlockSizeShift) {
  CheckRange(BlockSizeShift, 1, 12);
}

// Imm(0x1234, 2) appends 34 12. The returned address is computed back from the end of the data,
// which is why the position has to be at the end.
char* TBlockStream::Imm(uint32_t Value, int Count) {
  CheckRange(Count, 1, 4);
  uint8_t bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(Value >> (8 * i));
  WriteBuffer(bytes, Count);
  return Memory() + Size() - Count;
}

void TBlockStream::Fill(uint8_t Value, int64_t Count) {
  CheckRange(Count, 1, 2147483647);
  std::string& data = DataString();
  const int64_t pos = Position();
  // Callers keep the position at the end; appending directly avoids a temporary buffer.
  if (pos == Size()) {
    data.append(static_cast<size_t>(Count), char(Value));
    // Appending to the string bypasses the stream's own position, which must follow or the next
    // write would land inside the filled bytes.
    Seek(0, TSeekOrigin::soEnd);
  } else {
    const std::string bytes(static_cast<size_t>(Count), char(Value));
    WriteBuffer(bytes.data(), Count);
  }
}

void TBlockStream::EndBlock(uint8_t Value) {
  // The block length is a power of two, so the mask gives the bytes in the partial block: at
  // 512-byte blocks a size of 1000 leaves 488, and 24 bytes are filled. Zero is skipped because
  // Fill rejects a count of 0.
  const int64_t rest = Size() & (BlockLength() - 1);
  if (rest) Fill(Value, BlockLength() - rest);
}

// Rounds up: 1000 bytes in 512-byte blocks give 1511 >> 9 = 2.
int64_t TBlockStream::BlocksCount() { return (Size() + BlockLength() - 1) >> FBlockShift; }

char* TBlockStream::BlockData(int64_t Index) {
  // On an empty stream the upper bound is -1, so every index raises.
  CheckRange(Index, 0, BlocksCount() - 1);
  return Memory() + (Index << FBlockShift);
}

int TBlockStream::BlockSize(int64_t Index) {
  CheckRange(Index, 0, BlocksCount() - 1);
  // Full length except for a partial last block: block 1 of a 1000-byte stream has 488 bytes.
  return static_cast<int>(std::min<int64_t>(BlockLength(), Size() - (Index << FBlockShift)));
}

// ---------------------------------------------------------------------------------------------
// Hash tables

TListHashTable::TListHashTable() {
  // The zeroed block serves as an array of null chain heads.
  FBushes = static_cast<Node**>(std::calloc(kFirstBuckets, sizeof(Node*)));
  if (!FBushes) throw Exception("Failed to allocate memory");
}

// Only the bucket array is freed by hand; the nodes go with FHeap, and the values belong to the
// caller.
TListHashTable::~TListHashTable() { std::free(FBushes); }

TListHashTable::Node* TListHashTable::NewNode() {
  // FHeapUsed starts at the block size, so the first call allocates too. Growing FHeap moves only
  // the block pointers, so node addresses held in chains stay valid.
  if (FHeapUsed == kNodesPerBlock) {
    FHeap.push_back(std::make_unique<Node[]>(kNodesPerBlock));
    FHeapUsed = 0;
  }
  return &FHeap.back()[FHeapUsed++];
}

void TListHashTable::Grow() {
  // Keys are unique, so the order within a chain does not matter.
  const size_t buckets = (FMask + 1) * 2;
  auto** bushes = static_cast<Node**>(std::calloc(buckets, sizeof(Node*)));
  if (!bushes) return;  // longer chains, still correct
  for (size_t b = 0; b <= FMask; ++b)
    for (Node* n = FBushes[b]; n;) {
      Node* next = n->Next;
      // One more key bit now takes part, so a chain splits over two buckets: key 65541 moves from
      // bucket 5 of 65536 to bucket 65541 of 131072.
      Node*& head = bushes[n->Key & (buckets - 1)];
      n->Next = head;
      head = n;
      n = next;
    }
  std::free(FBushes);
  FBushes = bushes;
  FMask = buckets - 1;
}

void* TListHashTable::GetValue(uint32_t Key) {
  for (Node* n = FBushes[Key & FMask]; n; n = n->Next)
    if (n->Key == Key) return n->Value;
  // A stored null value looks the same as a missing key.
  return nullptr;
}

void* TListHashTable::SetValue(uint32_t Key, void* Value) {
  // Walks the links rather than the nodes, so when the key is not found, link is the null pointer
  // at the chain's end where the new node is hooked in.
  Node** link = &FBushes[Key & FMask];
  for (; *link; link = &(*link)->Next)
    if ((*link)->Key == Key) return (*link)->Value;
  Node* node = NewNode();
  node->Next = nullptr;
  node->Key = Key;
  node->Value = Value;
  *link = node;
  // The first growth comes with key 131073, one more than twice 65536. Beyond 2^32 buckets a
  // 32-bit key could not spread any further.
  if (++FCount > 2 * (FMask + 1) && FMask < 0xFFFFFFFFu) Grow();
  return nullptr;
}

bool THashTable::SelfTest(uint32_t RS, int n) {
  // The platform's linear congruential generator: seed * 08088405h + 1, scaled to the range.
  uint32_t seed = RS;
  auto random = [&seed](uint32_t range) {
    seed = seed * 0x08088405u + 1;
    // The high half of the 64-bit product is always below range, without a division.
    return static_cast<uint32_t>((uint64_t(seed) * range) >> 32);
  };
  TListHashTable table;
  for (int i = 0; i < n; ++i) {
    const uint32_t key = random(2147483647u);
    void* value = reinterpret_cast<void*>(static_cast<uintptr_t>(key));
    // A repeated key does no harm here, since the value already stored under it is the same
    // number.
    table.SetValue(key, value);
    if (table.GetValue(key) != value) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// TListCache

TListCacheBase::TListCacheBase(TFreeObj FreeObj) : FFree(FreeObj) {}

TListCacheBase::TListCacheBase(const TLcCreateParams& Params, TFreeObj FreeObj) : FFree(FreeObj) {
  StartCached(Params.CacheStream, Params.ObjectsStream, Params.QueueSize);
}

TListCacheBase::TListCacheBase(const UnicodeString& CacheFile, const UnicodeString& ObjFile, int QueueSize,
                               TFreeObj FreeObj)
    : FFree(FreeObj) {
  FOwnedCache = std::make_unique<TFileStream>(CacheFile, fmCreate);
  FCacheFile = CacheFile;
  FOwnedObjects = std::make_unique<TFileStream>(ObjFile, fmCreate);
  FObjFile = ObjFile;
  StartCached(FOwnedCache.get(), FOwnedObjects.get(), QueueSize);
}

void TListCacheBase::StartCached(TStream* CacheStream, TStream* ObjectsStream, int QueueSize) {
  // Table entries are written at fixed positions from 0, so they would overwrite images kept in
  // the same stream.
  if (CacheStream == ObjectsStream) throw Exception("Caching stream and objects stream must be different streams");
  FCacheStream = CacheStream;
  FObjectsStream = ObjectsStream;
  // At least one slot is needed, because LoadIntoQueue always works on the last and the first
  // slot.
  FCacheQueue.assign(static_cast<size_t>(std::max(1, QueueSize)), TLcLoadedObject{});
  FUpdate = true;
  FProtect = false;
  FStaticSize = false;
}

TListCacheBase::~TListCacheBase() {
  if (FOwnedCache || FOwnedObjects) {
    // The files are closed before they are deleted. Queued objects are then freed without being
    // written, as their images would go with the files.
    FOwnedCache.reset();
    FOwnedObjects.reset();
    if (!FCacheFile.empty()) DeleteFile(FCacheFile);
    if (!FObjFile.empty()) DeleteFile(FObjFile);
  }
  for (void* obj : FObjects)
    if (obj) FFree(obj);
  for (TLcLoadedObject& slot : FCacheQueue)
    if (slot.Reference) FFree(slot.Reference);
}

// Entry Index starts at byte 16 * Index, offset first and length second; both are assembled from
// their highest byte down, whatever the host's byte order.
void TListCacheBase::ReadEntry(int Index, int64_t& Offset, int64_t& Length) {
  uint8_t bytes[16];
  FObjectsStream->SetPosition(int64_t(Index) * 16);
  FObjectsStream->ReadBuffer(bytes, 16);
  uint64_t o = 0, l = 0;
  for (int i = 7; i >= 0; --i) {
    o = o << 8 | bytes[i];
    l = l << 8 | bytes[8 + i];
  }
  Offset = static_cast<int64_t>(o);
  Length = static_cast<int64_t>(l);
}

void TListCacheBase::WriteEntry(int Index, int64_t Offset, int64_t Length) {
  uint8_t bytes[16];
  for (int i = 0; i < 8; ++i) {
    bytes[i] = uint8_t(uint64_t(Offset) >> (8 * i));
    bytes[8 + i] = uint8_t(uint64_t(Length) >> (8 * i));
  }
  FObjectsStream->SetPosition(int64_t(Index) * 16);
  FObjectsStream->WriteBuffer(bytes, 16);
}

// Writes an object back if needed and frees it in every case: the guard's destructor runs even
// when reading the entry or writing the image throws.
void TListCacheBase::Unload(void* Obj, int Index) {
  struct Freer {
    TFreeObj free;
    void* obj;
    ~Freer() { free(obj); }
  } freer{FFree, Obj};
  int64_t offset, length;
  ReadEntry(Index, offset, length);
  // A first image, or any image whose size may vary, is appended and the entry redirected to it;
  // an earlier image stays in the stream as unused space.
  if (!FStaticSize || length == 0) {
    const int64_t start = FCacheStream->Seek(0, TSeekOrigin::soEnd);
    FWriteObj(*FCacheStream, Obj);
    WriteEntry(Index, start, FCacheStream->Position() - start);
  } else if (FUpdate) {
    FCacheStream->SetPosition(offset);
    FWriteObj(*FCacheStream, Obj);
    // A longer image has by now run into the bytes after it, so the mismatch is reported after the
    // damage, not prevented.
    if (FCacheStream->Position() != offset + length)
      throw Exception("The written object corrupted the consequent object");
  }
}

void TListCacheBase::LoadIntoQueue(void* Obj, int Index) {
  TLcLoadedObject& last = FCacheQueue.back();
  if (last.Reference) {
    const TLcLoadedObject leaving = last;
    // The slot is emptied first because Unload frees the object even when it throws; a reference
    // left here would be freed again later.
    last = TLcLoadedObject{};
    try {
      Unload(leaving.Reference, leaving.Index);
    } catch (...) {
      FFree(Obj);  // the cache had taken it over; it cannot be kept
      throw;
    }
  }
  // The last slot is empty now, so everything shifts one place towards the end and slot 0 takes
  // the newcomer.
  for (size_t i = FCacheQueue.size() - 1; i > 0; --i) FCacheQueue[i] = FCacheQueue[i - 1];
  FCacheQueue[0] = TLcLoadedObject{Obj, Index};
}

// Frees queued objects from FromIndex on without writing them, for items that are being removed
// from the list.
void TListCacheBase::DropQueued(int FromIndex) {
  for (TLcLoadedObject& slot : FCacheQueue)
    if (slot.Reference && slot.Index >= FromIndex) {
      FFree(slot.Reference);
      slot = TLcLoadedObject{};
    }
}

void* TListCacheBase::GetObject(int Index) {
  if (Index < 0 || Index >= Count()) return nullptr;
  if (!Cached()) return FObjects[static_cast<size_t>(Index)];
  // The queue comes first because it holds the current state: a newly set object has a table entry
  // of length 0 until it is unloaded. A hit does not reorder the queue, so objects leave in the
  // order they were loaded.
  for (const TLcLoadedObject& slot : FCacheQueue)
    if (slot.Reference && slot.Index == Index) return slot.Reference;
  int64_t offset, length;
  ReadEntry(Index, offset, length);
  if (length == 0) return nullptr;
  FCacheStream->SetPosition(offset);
  void* obj = FReadObj(*FCacheStream);
  // The reader must stop exactly at the end of the image; otherwise the object is discarded before
  // it reaches the queue.
  if (FCacheStream->Position() != offset + length) {
    if (obj) FFree(obj);
    throw Exception("The read object does not match the written object");
  }
  LoadIntoQueue(obj, Index);
  return obj;
}

void TListCacheBase::SetObject(int Index, void* Obj) {
  if (Index < 0) throw Exception("Cannot store an object an a negative index");
  if (!Cached()) {
    if (Index >= Count()) FObjects.resize(static_cast<size_t>(Index) + 1, nullptr);
    void*& item = FObjects[static_cast<size_t>(Index)];
    // The list owns what it holds: an object replaced by another one is freed, not leaked.
    if (item && item != Obj) FFree(item);
    item = Obj;
    return;
  }
  const int count = Count();
  if (FProtect && Index < count) {
    int64_t offset, length;
    ReadEntry(Index, offset, length);
    if (length != 0) throw Exception("Attempt to overwrite an existing object");
  }
  // Every new entry, Index included, starts with length 0, so Count grows at once although the
  // image is written only on unloading.
  for (int i = count; i <= Index; ++i) WriteEntry(i, 0, 0);
  if (!Obj) return;
  // A queued older object of the same index would later be written over the new one's image.
  for (TLcLoadedObject& slot : FCacheQueue)
    if (slot.Reference && slot.Index == Index) {
      // The same object set again keeps its place; freeing it here would leave the caller's
      // pointer dangling.
      if (slot.Reference == Obj) return;
      FFree(slot.Reference);
      slot = TLcLoadedObject{};
    }
  // Close the gap the dropped slot left so that the last slot is the oldest object.
  std::stable_partition(FCacheQueue.begin(), FCacheQueue.end(),
                        [](const TLcLoadedObject& s) { return s.Reference != nullptr; });
  LoadIntoQueue(Obj, Index);
}

// In cached mode the table's size is the only record of the count, at 16 bytes an item.
int TListCacheBase::Count() {
  if (!Cached()) return static_cast<int>(FObjects.size());
  return static_cast<int>(FObjectsStream->Size() / 16);
}

void TListCacheBase::SetCount(int Value) {
  const int count = Count();
  if (Value > count) {
    // A null object at the last index extends the list with empty items and queues nothing.
    SetObject(Value - 1, nullptr);
    return;
  }
  if (!Cached()) {
    for (size_t i = static_cast<size_t>(std::max(0, Value)); i < FObjects.size(); ++i)
      if (FObjects[i]) FFree(FObjects[i]);
    FObjects.resize(static_cast<size_t>(std::max(0, Value)));
    return;
  }
  // Objects past the new end must leave the queue, or unloading them later would look for entries
  // that no longer exist. Their images remain in the cache stream.
  DropQueued(Value);
  FObjectsStream->SetSize(int64_t(std::max(0, Value)) * 16);
}

int TListCacheBase::Add(void* Obj) {
  const int index = Count();
  SetObject(index, Obj);
  return index;
}

void TListCacheBase::Exchange(int Index1, int Index2) {
  if (!Cached()) {
    if (Index1 < 0 || Index1 >= Count() || Index2 < 0 || Index2 >= Count())
      throw EListError("List index out of bounds (" + std::to_string(Index1 < 0 || Index1 >= Count() ? Index1 : Index2) + ")");
    std::swap(FObjects[static_cast<size_t>(Index1)], FObjects[static_cast<size_t>(Index2)]);
    return;
  }
  int64_t o1, l1, o2, l2;
  ReadEntry(Index1, o1, l1);
  ReadEntry(Index2, o2, l2);
  // Only the table entries trade places; the images stay where they are.
  WriteEntry(Index1, o2, l2);
  WriteEntry(Index2, o1, l1);
  // Queued objects must follow their entries, or they would be found, and later written back,
  // under the wrong index.
  for (TLcLoadedObject& slot : FCacheQueue) {
    if (slot.Index == Index1)
      slot.Index = Index2;
    else if (slot.Index == Index2)
      slot.Index = Index1;
  }
}

void TListCacheBase::Clear() {
  if (!Cached()) {
    for (void* obj : FObjects)
      if (obj) FFree(obj);
    FObjects.clear();
    return;
  }
  // Both streams are emptied and the queue is dropped unwritten, so the list starts again at index
  // 0 and offset 0.
  FCacheStream->SetSize(0);
  FObjectsStream->SetSize(0);
  DropQueued(0);
}

}  // namespace vemora
