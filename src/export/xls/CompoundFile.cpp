/*
 * Turns a tree of named entries into a compound file. Flush numbers the tree, writes the directory
 * without positions, then places each stream's contents and patches its start and size into the
 * directory bytes still in memory. Small streams are gathered in one stream with its own
 * allocation table; large ones only get sector numbers reserved and are copied out at the end, so
 * reservations have to precede writes to the main stream. The allocation table comes late because
 * it also describes itself, and the header goes out once its fields are known.
 */
#include "export/xls/CompoundFile.h"

#include <cstring>
#include <string>
#include <vector>

namespace vemora {

namespace {

// Special sector numbers, negative here and stored as unsigned 32-bit values: -1 becomes
// FFFFFFFFh, so the FFh bytes that pad a table's last sector read as free entries.
constexpr int32_t kFreeSect = -1;
constexpr int32_t kEndOfChain = -2;
constexpr int32_t kFatSect = -3;
constexpr int32_t kDifSect = -4;
constexpr int32_t kNoStream = -1;
constexpr int kHeaderDifatSlots = 109;
constexpr int kEntrySize = 128;

void PutLE(char* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = char(uint8_t(value >> (8 * i)));
}

// A parent is numbered before its children, so the root gets 0. SelfID is the entry's position
// both in order and in the directory, where Flush finds the bytes to patch.
void Number(TCbffDir* dir, std::vector<TCbffDir*>& order) {
  dir->SelfID = static_cast<int32_t>(order.size());
  order.push_back(dir);
  for (TCbffDir* child : dir->Childs) Number(child, order);
}

// One 128-byte directory entry; the starting sector and size are patched in later.
void WriteEntry(TBlockStream& dir, const UnicodeString& name, uint8_t type, int32_t left, int32_t right,
                int32_t child) {
  char entry[kEntrySize] = {};
  // The name field has 64 bytes: at most 31 code units and a terminating zero, which the zeroed
  // buffer supplies. The length counts bytes with the terminator, so "Root Entry" gives (10 + 1) *
  // 2 = 22.
  const size_t chars = std::min<size_t>(name.size(), 31);
  for (size_t i = 0; i < chars; ++i) PutLE(entry + 2 * i, name[i], 2);
  PutLE(entry + 64, static_cast<uint32_t>((chars + 1) * 2), 2);
  entry[66] = char(type);
  entry[67] = 1;  // black
  PutLE(entry + 68, uint32_t(left), 4);
  PutLE(entry + 72, uint32_t(right), 4);
  PutLE(entry + 76, uint32_t(child), 4);
  PutLE(entry + 116, uint32_t(kEndOfChain), 4);
  dir.WriteBuffer(entry, kEntrySize);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TCbffDir::TCbffDir(UnicodeString name, TCbffDir* parent) : Name(std::move(name)), Parent(parent) {}

TCbffDir* TCbffDir::Add(const UnicodeString& name) {
  TCbffDir* child = new TCbffDir(name, this);
  if (Childs.Count() > 0) Childs.Last()->Right = child;
  Childs.Add(child);
  return child;
}

TCbffDirKind TCbffDir::Kind() const {
  if (!Parent) return dkRoot;
  if (Childs.Count() > 0) return dkStorage;
  return dkStream;
}

void TCbffDir::SetContent(int64_t Size, std::function<void(TStream& Out)> Writer) {
  ContentSize = Size;
  Content = std::move(Writer);
}

int64_t TCbffDir::StreamSize() const { return Content ? ContentSize : const_cast<TBlockStream&>(Stream).Size(); }

// The first block number is taken before the write, as writing moves CurrentBlock on. With 64-byte
// blocks, 130 bytes starting at block 5 fill blocks 5, 6 and 7; their SAT entries are 6, 7 and -2,
// and 5 is returned.
int32_t TCbffStream::WriteStream(const void* Data, int64_t Size) {
  if (Size <= 0) return kEndOfChain;
  const int64_t first = CurrentBlock();
  Stream.WriteBuffer(Data, Size);
  Stream.EndBlock(0xFF);
  const int64_t last = CurrentBlock() - 1;
  for (int64_t block = first; block <= last; ++block)
    SAT.Imm(block == last ? uint32_t(kEndOfChain) : uint32_t(block + 1), 4);
  return static_cast<int32_t>(first);
}

int32_t TCbffStream::ReserveStream(int64_t Size) {
  if (Size <= 0) return kEndOfChain;
  // Reserving shifts the numbers of Stream's own blocks, so chains already recorded for written
  // data would point at the wrong blocks.
  if (Stream.Size() > 0) throw EListError("A reserved stream must come before the written ones");
  const int64_t first = CurrentBlock();
  // Rounds up to whole blocks: 5000 bytes in 512-byte sectors reserve 10.
  const int64_t blocks = (Size + Stream.BlockLength() - 1) >> Stream.BlockShift();
  for (int64_t block = first; block < first + blocks; ++block)
    SAT.Imm(block == first + blocks - 1 ? uint32_t(kEndOfChain) : uint32_t(block + 1), 4);
  Reserved += blocks;
  return static_cast<int32_t>(first);
}

// ---------------------------------------------------------------------------------------------

TCbffDocument::TCbffDocument() : Root(std::make_unique<TCbffDir>(u"Root Entry")) {}

void TCbffDocument::Flush(TStream& Out) {
  const int secSize = 1 << SecShift;
  TCbffStream main(SecShift);
  TCbffStream mini(ShortSecShift);
  TBlockStream dir(SecShift);

  char header[512] = {};
  static const uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(header, kSignature, 8);
  PutLE(header + 24, 0x003E, 2);
  PutLE(header + 26, 3, 2);
  PutLE(header + 28, 0xFFFE, 2);
  PutLE(header + 30, uint32_t(SecShift), 2);
  PutLE(header + 32, uint32_t(ShortSecShift), 2);
  PutLE(header + 56, MinStreamSize, 4);

  // Pre-order numbering, then the links: each child's left link is the child added before it,
  // the parent points at the last child; no right links.
  std::vector<TCbffDir*> order;
  Number(Root.get(), order);
  for (TCbffDir* e : order) {
    e->LeftID = e->RightID = e->ChildID = kNoStream;
    e->IsBlack = true;
  }
  // Children come up in the order they were added, so the last one to set the parent's ChildID
  // wins. For children A, B, C the parent points at C, C's left link is B and B's is A.
  for (TCbffDir* e : order) {
    if (e->Right) e->Right->LeftID = e->SelfID;
    if (e->Parent) e->Parent->ChildID = e->SelfID;
  }

  for (TCbffDir* e : order) {
    const TCbffDirKind kind = e->Kind();
    WriteEntry(dir, e->Name, uint8_t(kind), e->LeftID, e->RightID, e->ChildID);
  }
  // Stub entries fill the last directory sector.
  const int64_t rest = dir.Size() % secSize;
  // With 512-byte sectors, five entries take 640 bytes and leave 128 in the second sector, so n
  // runs from 2 to 0 and three stubs complete it. Stubs are not in order and are not patched
  // later.
  if (rest)
    for (int64_t n = (secSize - rest) / kEntrySize - 1; n >= 0; --n)
      WriteEntry(dir, u"Stub" + Utf8ToUnicode(std::to_string(n)), dkRoot, kNoStream, kNoStream, kNoStream);

  // Contents: small streams into the mini stream; the others are the first sectors of the
  // main stream, written straight to Out after the header.
  std::vector<TCbffDir*> large;
  // Starts at 1 because entry 0 is the root, whose start sector is that of the mini stream, set
  // after the loop.
  for (size_t i = 1; i < order.size(); ++i) {
    TCbffDir* e = order[i];
    e->SecID = kEndOfChain;
    if (e->Kind() != dkStream) continue;
    const int64_t size = e->StreamSize();
    if (size < int64_t(MinStreamSize)) {
      if (e->Content) {
        // A small stream given by a writer is collected first: the mini stream is in memory.
        TMemoryStream bytes;
        e->Content(bytes);
        e->SecID = mini.WriteStream(bytes.Memory(), bytes.Size());
      } else {
        e->SecID = mini.WriteStream(e->Stream.Memory(), size);
      }
    } else {
      e->SecID = main.ReserveStream(size);
      large.push_back(e);
    }
  }
  // Has to follow the loop: once main holds written bytes, ReserveStream raises an error.
  Root->SecID = mini.Stream.Size() > 0 ? main.WriteStream(mini.Stream.Memory(), mini.Stream.Size()) : kEndOfChain;

  // An entry's bytes lie at SelfID * 128. The root carries the start and length of the mini
  // stream, in which the small streams' start numbers count 64-byte blocks rather than sectors.
  for (TCbffDir* e : order) {
    char* entry = dir.Memory() + int64_t(e->SelfID) * kEntrySize;
    uint32_t size = 0;
    int32_t start = e->SecID;
    if (e == Root.get())
      size = static_cast<uint32_t>(mini.Stream.Size());
    else if (e->Kind() == dkStream)
      size = static_cast<uint32_t>(e->StreamSize());
    else
      start = 0;  // storages have no content
    PutLE(entry + 116, uint32_t(start), 4);
    PutLE(entry + 120, size, 4);
  }
  // WriteStream copies the directory, so the patching above has to be finished by now.
  PutLE(header + 48, uint32_t(main.WriteStream(dir.Memory(), dir.Size())), 4);

  if (mini.SAT.Size() > 0) {
    PutLE(header + 60, uint32_t(main.WriteStream(mini.SAT.Memory(), mini.SAT.Size())), 4);
    PutLE(header + 64, uint32_t((mini.SAT.Size() + secSize - 1) / secSize), 4);
  } else {
    PutLE(header + 60, uint32_t(kEndOfChain), 4);
    PutLE(header + 64, 0, 4);
  }

  // The FAT must also describe its own sectors and the DIFAT's: solve for both counts.
  const int64_t tableBytes = main.SAT.Size();
  const int64_t perDifat = secSize / 4 - 1;
  int64_t fat = 0, difat = 0, extra = 0;
  // Each table sector needs a 4-byte entry of its own, which can in turn call for another sector,
  // so the counts are repeated until they settle. For 512 bytes of entries: fat is 1 with extra 4,
  // then 516 bytes need 2 with extra 8, then 520 bytes still need 2 and the loop ends.
  for (;;) {
    fat = (tableBytes + extra + secSize - 1) / secSize;
    difat = fat <= kHeaderDifatSlots ? 0 : (fat - kHeaderDifatSlots + perDifat - 1) / perDifat;
    if (4 * (fat + difat) == extra) break;
    extra = 4 * (fat + difat);
  }
  // The entries added next follow the sectors' order, FAT before DIFAT. The table is then written
  // directly, since WriteStream would append further entries to the table being written.
  const int64_t firstFat = main.CurrentBlock();
  for (int64_t i = 0; i < fat; ++i) main.SAT.Imm(uint32_t(kFatSect), 4);
  for (int64_t i = 0; i < difat; ++i) main.SAT.Imm(uint32_t(kDifSect), 4);
  main.Stream.WriteBuffer(main.SAT.Memory(), main.SAT.Size());
  main.Stream.EndBlock(0xFF);
  PutLE(header + 44, uint32_t(fat), 4);

  for (int i = 0; i < kHeaderDifatSlots; ++i)
    PutLE(header + 76 + 4 * i, i < fat ? uint32_t(firstFat + i) : uint32_t(kFreeSect), 4);
  if (difat == 0) {
    PutLE(header + 68, uint32_t(kEndOfChain), 4);
    PutLE(header + 72, 0, 4);
  } else {
    const int64_t firstDifat = firstFat + fat;
    PutLE(header + 68, uint32_t(firstDifat), 4);
    PutLE(header + 72, uint32_t(difat), 4);
    // The header lists the first 109 FAT sectors. Each DIFAT sector lists 127 more and ends with
    // the number of the next DIFAT sector. With 300 FAT sectors, 191 remain: the first DIFAT
    // sector is full, the second holds 64 numbers and 63 free slots.
    int64_t next = kHeaderDifatSlots;
    for (int64_t d = 0; d < difat; ++d) {
      for (int64_t slot = 0; slot < perDifat; ++slot, ++next)
        main.Stream.Imm(next < fat ? uint32_t(firstFat + next) : uint32_t(kFreeSect), 4);
      main.Stream.Imm(d + 1 < difat ? uint32_t(firstDifat + d + 1) : uint32_t(kEndOfChain), 4);
    }
  }

  Out.WriteBuffer(header, sizeof header);
  // Same order as the reservations, so the bytes land on the sectors already chained for them.
  for (TCbffDir* e : large) {
    const int64_t size = e->StreamSize();
    if (e->Content) {
      const int64_t before = Out.Position();
      e->Content(Out);
      // A writer that gives more or fewer bytes than announced would shift the sectors after it
      // away from their recorded numbers.
      if (Out.Position() - before != size) throw EWriteError("Stream content of unexpected length");
    } else {
      Out.WriteBuffer(e->Stream.Memory(), size);
    }
    // The outer remainder turns a full sector of padding into none: 4096 bytes need 0, 5000 bytes
    // need 120.
    const int64_t pad = (secSize - size % secSize) % secSize;
    if (pad > 0) {
      const std::string fill(static_cast<size_t>(pad), char(0xFF));
      Out.WriteBuffer(fill.data(), pad);
    }
  }
  Out.WriteBuffer(main.Stream.Memory(), main.Stream.Size());
}

}  // namespace vemora
