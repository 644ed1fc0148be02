/*
 * Builds a stream of BIFF records, the units of an Excel workbook, and the strings stored in them.
 * A record is a four-byte header, id and data size, followed by its data. New bytes gather in a
 * memory tail, which moves to a temporary file or to memory blocks between records once it is
 * large enough. Record handles work through the stream that made them, so it must outlive them.
 * Data can be added only at the end and spills into CONTINUE records, while bytes already stored
 * can be overwritten in place.
 */
#include "export/xls/Biff.h"

#include <algorithm>
#include <cstring>

#include "report/Utils.h"

namespace vemora {

namespace {

// Tail bytes kept in memory before they move to the cache file, and offsets per index page.
constexpr size_t kTailLimit = 256 * 1024;
// A full page takes 256 KiB, as each offset has four bytes.
constexpr size_t kIndexPage = 65536;

// The check runs in every build, unlike the standard assert macro, and a broken rule raises an
// exception.
void Assert(bool Condition, const char* Message) {
  if (!Condition) throw EBiffAssertion(Message);
}

// The low byte comes first whatever the machine's own order, and bytes beyond Count are cut off:
// 0x1234 in two bytes is stored as 34 12.
void PutLE(char* At, uint32_t Value, int Count) {
  for (int i = 0; i < Count; ++i) At[i] = static_cast<char>(Value >> (8 * i));
}

uint32_t GetLE(const char* At, int Count) {
  uint32_t v = 0;
  // The cast to an unsigned byte matters: a plain char of 0x80 or more could be sign-extended and
  // fill the upper bits with ones.
  for (int i = Count - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(At[i]);
  return v;
}

// Bytes in memory blocks of 1 MiB: growing never copies what is stored.
class TBlockMemory : public TStream {
 public:
  int64_t Read(void* Buffer, int64_t Count) override {
    // A read at or behind the end gets zero bytes, and a longer request is cut to what is left.
    Count = std::max<int64_t>(0, std::min(Count, FSize - FPos));
    Copy(static_cast<char*>(Buffer), Count, false);
    return Count;
  }
  int64_t Write(const void* Buffer, int64_t Count) override {
    // All blocks up to the new end must exist before Copy runs, as it does not check. Ten bytes
    // written four bytes before the 1 MiB mark need a second block. New blocks are zeroed, so a
    // gap left by a seek reads as zeros.
    const int64_t end = FPos + Count;
    while (static_cast<int64_t>(FBlocks.size()) * kBlock < end) FBlocks.push_back(std::make_unique<char[]>(kBlock));
    // The const can be cast away because Copy only reads from the caller's memory when its last
    // argument is true.
    Copy(const_cast<char*>(static_cast<const char*>(Buffer)), Count, true);
    FSize = std::max(FSize, end);
    return Count;
  }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    FPos = Origin == TSeekOrigin::soBeginning ? Offset : Origin == TSeekOrigin::soCurrent ? FPos + Offset : FSize + Offset;
    return FPos;
  }
  int64_t Size() override { return FSize; }

 private:
  static constexpr int64_t kBlock = 1 << 20;
  void Copy(char* Data, int64_t Count, bool In) {
    while (Count > 0) {
      // Each pass stops at a block edge, so a range may cross several blocks. The position moves
      // along with the data, for reads and writes alike.
      char* block = FBlocks[static_cast<size_t>(FPos / kBlock)].get() + FPos % kBlock;
      const int64_t n = std::min(Count, kBlock - FPos % kBlock);
      if (In)
        std::memcpy(block, Data, static_cast<size_t>(n));
      else
        std::memcpy(Data, block, static_cast<size_t>(n));
      Data += n;
      FPos += n;
      Count -= n;
    }
  }
  std::vector<std::unique_ptr<char[]>> FBlocks;
  int64_t FSize = 0;
  int64_t FPos = 0;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// TBiffRecord

uint16_t TBiffRecord::Id() const { return static_cast<uint16_t>(FOwner->ReadValue(FOffset, 2)); }

// The size sits behind the two-byte id and does not count the header. It is read from the stream
// on each call, so a handle sees changes made through another.
uint16_t TBiffRecord::Size() const { return static_cast<uint16_t>(FOwner->ReadValue(FOffset + 2, 2)); }

// This changes the header field alone; no data is added or removed. WriteValue notices when the
// record is the last one and updates the stream's own size.
void TBiffRecord::SetSize(int Value) {
  Assert(Value >= 0 && Value <= kBiffMaxRecordData, "Record size is out of range");
  FOwner->WriteValue(int64_t(FOffset) + 2, static_cast<uint32_t>(Value), 2);
}

void TBiffRecord::Write(const void* Buffer, int Count) {
  // An empty write returns before the checks in WriteRecord, so a null buffer is allowed with a
  // count of zero.
  if (Count == 0) return;
  FOwner->WriteRecord(*this, Buffer, Count);
}

void TBiffRecord::WriteConst(uint32_t Value, int Size) {
  Assert(Size >= 1 && Size <= 4, "Invalid value size");
  char bytes[4];
  PutLE(bytes, Value, Size);
  Write(bytes, Size);
}

void TBiffRecord::WriteZeros(int Size) {
  Assert(Size >= 1, "Invalid number of zero bytes");
  static const char zeros[256] = {};
  while (Size > 0) {
    const int n = std::min(Size, 256);
    Write(zeros, n);
    Size -= n;
  }
}

void TBiffRecord::WriteDouble(double Value) {
  static_assert(sizeof(double) == 8);
  char bytes[8];
  std::memcpy(bytes, &Value, 8);  // IEEE-754, little-endian on every target we build
  Write(bytes, 8);
}

void TBiffRecord::WriteStream(TStream& Stream) {
  // The whole stream is copied whatever its position, and it is left at its end. Data that does
  // not fit the record runs on into CONTINUE records through Write.
  Stream.SetPosition(0);
  char piece[64];
  for (;;) {
    const int64_t n = Stream.Read(piece, sizeof piece);
    if (n <= 0) break;
    Write(piece, static_cast<int>(n));
  }
}

void TBiffRecord::WriteBytes(int Offset, uint32_t Data, int Count) {
  Assert(Count >= 1 && Count <= 4, "Invalid value size");
  // This overwrites existing data and never makes the record longer, so it works for earlier
  // records too. Offset counts from the first data byte, behind the four-byte header.
  Assert(Offset >= 0 && Offset + Count <= Size(), "Write beyond the record's data");
  FOwner->WriteValue(int64_t(FOffset) + 4 + Offset, Data, Count);
}

void TBiffRecord::SaveToStream(TStream& Stream) const {
  const int size = Size();
  if (size == 0) return;
  char buf[kBiffMaxRecordData];
  FOwner->ReadBytes(int64_t(FOffset) + 4, buf, size);
  Stream.WriteBuffer(buf, size);
}

// Exactly as many bytes are taken as the record already holds, so it must have its final size
// beforehand.
void TBiffRecord::LoadFromStream(TStream& Stream) {
  const int size = Size();
  if (size == 0) return;
  char buf[kBiffMaxRecordData];
  Stream.ReadBuffer(buf, size);
  FOwner->WriteBytesAt(int64_t(FOffset) + 4, buf, size);
}

// ---------------------------------------------------------------------------------------------
// TBiffStream

TBiffStream::TBiffStream(bool Cached) : FCached(Cached) {
  // A cached stream keeps both data and record offsets in temporary files. An uncached one has no
  // index file, and its offsets all stay in FIndexTail.
  if (Cached) {
    FFileName = frxNewTempFileName();
    FFile = std::make_unique<TFileStream>(FFileName, fmCreate);
    FIndexFileName = frxNewTempFileName();
    FIndexFile = std::make_unique<TFileStream>(FIndexFileName, fmCreate);
  } else {
    FFile = std::make_unique<TBlockMemory>();
  }
  // The tail is checked only when a record starts, so it can pass the limit by a whole record. The
  // extra room avoids a reallocation in that case.
  FBuf.reserve(kTailLimit + kBiffMaxRecordData + 64);
}

TBiffStream::~TBiffStream() {
  if (FCached) {
    // The file is closed before it is deleted, since some systems refuse to delete an open one.
    FFile.reset();
    DeleteFile(FFileName);
  }
  if (FIndexFile) {
    FIndexFile.reset();
    DeleteFile(FIndexFileName);
  }
}

void TBiffStream::MaybeFlushTail() {
  if (FBuf.size() < kTailLimit) return;
  // FFlushed is the stream offset of the first byte in FBuf. The position is set each time because
  // reads and overwrites of older data move it.
  FFile->SetPosition(FFlushed);
  FFile->WriteBuffer(FBuf.data(), static_cast<int64_t>(FBuf.size()));
  FFlushed += static_cast<int64_t>(FBuf.size());
  FBuf.clear();
}

void TBiffStream::PushOffset(uint32_t Offset) {
  FIndexTail.push_back(Offset);
  if (FIndexFile && FIndexTail.size() == kIndexPage) {
    FIndexFile->SetPosition(int64_t(FStoredPages) * kIndexPage * 4);
    FIndexFile->WriteBuffer(FIndexTail.data(), int64_t(kIndexPage) * 4);
    ++FStoredPages;
    FIndexTail.clear();
  }
}

uint32_t TBiffStream::OffsetOf(int Index) {
  const size_t page = static_cast<size_t>(Index) / kIndexPage;
  const size_t at = static_cast<size_t>(Index) % kIndexPage;
  // Offsets not yet stored as a full page are still in the tail. Index 70000 lies on page 1 at
  // place 4464; with one page stored it is FIndexTail[4464].
  if (page >= static_cast<size_t>(FStoredPages)) return FIndexTail[static_cast<size_t>(Index) - FStoredPages * kIndexPage];
  // One stored page is held in memory, so walking through the records in order reads each page
  // once. Stored pages are not changed later, so the copy stays valid.
  if (FPageNo != static_cast<int>(page)) {
    FPage.resize(kIndexPage);
    FIndexFile->SetPosition(int64_t(page) * kIndexPage * 4);
    FIndexFile->ReadBuffer(FPage.data(), int64_t(kIndexPage) * 4);
    FPageNo = static_cast<int>(page);
  }
  return FPage[at];
}

void TBiffStream::StartRecord(uint16_t Id, bool Regular) {
  // The flush must come first: once the header below is in the tail it has to stay there, because
  // SetLastSize patches it in memory.
  MaybeFlushTail();
  const uint32_t offset = static_cast<uint32_t>(Size());
  PushOffset(offset);
  ++FCount;
  // CONTINUE records do not count as regular. The handle of the record they extend therefore stays
  // valid for writing after its data has spilled over.
  if (Regular) {
    FLastRecOffset = offset;
    FHasLastRec = true;
  }
  FLastOffset = offset;
  FLastSize = 0;
  char header[4];
  PutLE(header, Id, 2);
  PutLE(header + 2, 0, 2);
  FBuf.append(header, 4);
}

void TBiffStream::SetLastSize(int Size) {
  FLastSize = Size;
  // The last record's header is always in the tail buffer: the tail moves to the file only
  // before a new record starts.
  PutLE(&FBuf[FLastOffset - FFlushed + 2], static_cast<uint32_t>(Size), 2);
}

// The record starts empty and grows through the handle, which accepts data until the next regular
// record is started.
TBiffRecord TBiffStream::Add(uint16_t Id) {
  StartRecord(Id, Id != BIFF_CONTINUE);
  return TBiffRecord(this, FLastOffset);
}

void TBiffStream::AddRecord(uint16_t Id, const void* Data, int Size) {
  // Data given here is not split, so it must fit one record; longer data goes through Add and
  // Write.
  Assert(Size >= 0 && Size <= kBiffMaxRecordData, "Record size is out of range");
  StartRecord(Id, Id != BIFF_CONTINUE);
  FBuf.append(static_cast<const char*>(Data), static_cast<size_t>(Size));
  SetLastSize(Size);
}

void TBiffStream::AddBOF(uint16_t Kind) {
  char data[16];
  PutLE(data, 0x0600, 2);
  PutLE(data + 2, Kind, 2);
  PutLE(data + 4, 0x2013, 2);
  PutLE(data + 6, 0x07CD, 2);
  PutLE(data + 8, 0x0000C009, 4);
  PutLE(data + 12, 0x00000306, 4);
  AddRecord(BIFF_BOF, data, 16);
}

void TBiffStream::AddEOF() { AddRecord(BIFF_EOF, nullptr, 0); }

TBiffRecord TBiffStream::Records(int Index) {
  // A wrong index gives an empty handle instead of an exception.
  if (Index < 0 || Index >= FCount) return TBiffRecord();
  return TBiffRecord(this, OffsetOf(Index));
}

void TBiffStream::WriteRecord(const TBiffRecord& Rec, const void* Buffer, int Count) {
  Assert(FCount > 0, "The stream holds no record");
  Assert(Buffer != nullptr, "No data to write");
  // Two handles are accepted, that of the last regular record and that of the very last record,
  // which may be a CONTINUE. Either way the bytes go to the end of the stream.
  Assert(Rec.FOwner == this && ((FHasLastRec && Rec.FOffset == FLastRecOffset) || Rec.FOffset == FLastOffset),
         "Only the last record can be modified");
  const char* p = static_cast<const char*>(Buffer);
  // The open record is filled to its limit first and the rest follows in CONTINUE records. With 10
  // bytes free, a write of 25 puts 10 here and 15 in a new record.
  int n = std::min(Count, kBiffMaxRecordData - FLastSize);
  FBuf.append(p, static_cast<size_t>(n));
  SetLastSize(FLastSize + n);
  p += n;
  Count -= n;
  while (Count > 0) {
    n = std::min(Count, kBiffMaxRecordData);
    StartRecord(BIFF_CONTINUE, false);
    FBuf.append(p, static_cast<size_t>(n));
    SetLastSize(n);
    p += n;
    Count -= n;
  }
}

void TBiffStream::ReadBytes(int64_t Position, void* Buffer, int64_t Count) {
  Assert(Position >= 0 && Position + Count <= Size(), "Read beyond the stream");
  char* out = static_cast<char*>(Buffer);
  // The range may lie partly in the file. With 1000 bytes flushed, 30 bytes from position 990 come
  // as 10 from the file and 20 from the start of the tail.
  if (Position < FFlushed) {
    const int64_t n = std::min(Count, FFlushed - Position);
    FFile->SetPosition(Position);
    FFile->ReadBuffer(out, n);
    out += n;
    Position += n;
    Count -= n;
  }
  if (Count > 0) std::memcpy(out, FBuf.data() + (Position - FFlushed), static_cast<size_t>(Count));
}

void TBiffStream::WriteBytesAt(int64_t Position, const void* Buffer, int64_t Count) {
  // Only bytes already stored can be replaced; the stream is never extended here.
  Assert(Position >= 0 && Position + Count <= Size(), "Write beyond the stream");
  const char* in = static_cast<const char*>(Buffer);
  if (Position < FFlushed) {
    const int64_t n = std::min(Count, FFlushed - Position);
    FFile->SetPosition(Position);
    FFile->WriteBuffer(in, n);
    in += n;
    Position += n;
    Count -= n;
  }
  if (Count > 0) std::memcpy(FBuf.data() + (Position - FFlushed), in, static_cast<size_t>(Count));
}

uint32_t TBiffStream::ReadValue(int64_t Position, int Count) {
  Assert(Count >= 1 && Count <= 4, "Invalid value size");
  char bytes[4];
  ReadBytes(Position, bytes, Count);
  return GetLE(bytes, Count);
}

void TBiffStream::WriteValue(int64_t Position, uint32_t Value, int Count) {
  Assert(Count >= 1 && Count <= 4, "Invalid value size");
  char bytes[4];
  PutLE(bytes, Value, Count);
  WriteBytesAt(Position, bytes, Count);
  // A length field written through a handle must be seen by the writer of the last record.
  if (FCount > 0 && Position <= int64_t(FLastOffset) + 3 && Position + Count > int64_t(FLastOffset) + 2)
    FLastSize = static_cast<int>(ReadValue(int64_t(FLastOffset) + 2, 2));
}

// These bytes belong to no record: neither the index nor the size of the last record takes note of
// them.
void TBiffStream::Append(const void* Buffer, int64_t Count) {
  FBuf.append(static_cast<const char*>(Buffer), static_cast<size_t>(Count));
}

// Bytes are copied as they stand, record headers included, so the range should begin and end at
// record borders. Working in pieces keeps a large copy out of memory when the stream is cached.
void TBiffStream::AppendRaw(TBiffStream& From, int64_t Position, int64_t Count) {
  if (&From == this) throw EBiffAssertion("A stream cannot copy from itself");
  std::string piece;
  while (Count > 0) {
    const int64_t n = std::min<int64_t>(Count, kTailLimit);
    piece.resize(static_cast<size_t>(n));
    From.ReadBytes(Position, piece.data(), n);
    // The tail goes to the file between pieces: no record is open.
    if (FBuf.size() >= kTailLimit) {
      FFile->SetPosition(FFlushed);
      FFile->WriteBuffer(FBuf.data(), static_cast<int64_t>(FBuf.size()));
      FFlushed += static_cast<int64_t>(FBuf.size());
      FBuf.clear();
    }
    FBuf.append(piece);
    Position += n;
    Count -= n;
  }
  // The copied records are not in the index, and none of them can be written to.
  FHasLastRec = false;
  // This value stands for no open record. Handles taken before the copy are refused by
  // WriteRecord, and StartRecord sets a real offset again.
  FLastOffset = UINT32_MAX;
  FLastSize = 0;
}

void TBiffStream::AppendValue(uint32_t Value, int Count) {
  Assert(Count >= 1 && Count <= 4, "Invalid value size");
  char bytes[4];
  PutLE(bytes, Value, Count);
  Append(bytes, Count);
}

void TBiffStream::SaveToStream(TStream& Stream) {
  // The flushed part comes first and the tail after it, which gives the original order. The target
  // is written from its current position.
  if (FFlushed > 0) {
    FFile->SetPosition(0);
    std::string piece(65536, '\0');
    int64_t left = FFlushed;
    while (left > 0) {
      const int64_t n = std::min<int64_t>(left, static_cast<int64_t>(piece.size()));
      FFile->ReadBuffer(piece.data(), n);
      Stream.WriteBuffer(piece.data(), n);
      left -= n;
    }
  }
  Stream.WriteBuffer(FBuf.data(), static_cast<int64_t>(FBuf.size()));
}

// ---------------------------------------------------------------------------------------------
// TBiffUCS

void TBiffUCS::AddFormat(uint16_t Position, uint16_t Font) {
  // Each run takes four bytes, which FlushText relies on when it works out their number from the
  // length.
  char run[4];
  PutLE(run, Position, 2);
  PutLE(run + 2, Font, 2);
  FRuns.append(run, 4);
}

uint32_t TBiffUCS::HashOf(UnicodeStringView S) {
  // The Jenkins digest of the code units as bytes, worked out in place: the same bytes as
  // TCryptoJenkins sees, its padding included (0x80, zeros up to 32 bytes before a 64-byte
  // boundary, the bit length in 32 bytes, least significant first), without a copy.
  if (S.empty()) return 0;
  uint32_t h = 0;
  auto mix = [&h](uint8_t b) {
    h += b;
    h += h << 10;
    h ^= h >> 6;
  };
  for (char16_t c : S) {
    mix(static_cast<uint8_t>(c));
    mix(static_cast<uint8_t>(c >> 8));
  }
  const uint64_t length = uint64_t(S.size()) * 2;
  mix(0x80);
  // Three characters make 6 bytes; with the 0x80 and 25 zeros that is 32, and the 32 length bytes
  // complete the block of 64.
  for (uint64_t n = length + 1; n % 64 != 32; ++n) mix(0);
  const uint64_t bits = length * 8;
  for (int i = 0; i < 32; ++i) mix(i < 8 ? static_cast<uint8_t>(bits >> (8 * i)) : 0);
  h += h << 3;
  h ^= h >> 11;
  h += h << 15;
  return h;
}

uint32_t TBiffUCS::GetHashCode() {
  // Zero marks a hash not worked out yet. A text that really hashes to zero is just worked out
  // again.
  if (FHash == 0 && !FData.empty()) FHash = HashOf(FData);
  return FHash;
}

bool TBiffUCS::Equals(TBiffObject* Obj) {
  auto* other = dynamic_cast<TBiffUCS*>(Obj);
  if (!other) return false;
  // Different hashes settle the matter cheaply; equal ones still need the text compared, since two
  // texts can share a hash.
  return GetHashCode() == other->GetHashCode() && FData == other->FData;
}

void TBiffUCS::Flush(TBiffStream& Stream) { FlushText(Stream, FData, Len16, FCompress, FRuns); }

void TBiffUCS::FlushText(TBiffStream& Stream, UnicodeStringView Text, bool Len16, bool Compress,
                         const std::string& Runs) {
  // A text longer than its count field can say is cut to the longest that fits, which keeps
  // the records after it readable.
  const size_t len = std::min(Text.size(), size_t(Len16 ? 65535 : 255));
  // One byte per character is used only if every character kept fits in it; a single one above
  // 0xFF makes the whole string two bytes wide.
  bool compressed = Compress;
  if (compressed)
    for (size_t i = 0; i < len; ++i)
      if (Text[i] > 0xFF) {
        compressed = false;
        break;
      }
  const int charSize = compressed ? 1 : 2;
  const bool rich = !Runs.empty();
  // Bit 0 says that characters take two bytes, and bit 3 that a count of formatting runs follows.
  const uint8_t option = uint8_t((compressed ? 0 : 0x01) | (rich ? 0x08 : 0));
  // The string's header and its first character must not be parted by a record border. At most
  // they take 2 + 1 + 2 + 2 = 7 bytes, which fits the head buffer, and a new CONTINUE is opened if
  // the record has less room.
  const int header = (Len16 ? 2 : 1) + 1 + (rich ? 2 : 0) + (len > 0 ? charSize : 0);
  if (Stream.Count() == 0 || Stream.LastRecordSize() + header > kBiffMaxRecordData) Stream.Add(BIFF_CONTINUE);

  // Everything goes to the stream's last record, whichever record that is now.
  auto last = [&Stream] { return TBiffRecord(&Stream, Stream.LastRecordOffset()); };
  char head[8];
  int h = 0;
  PutLE(head, static_cast<uint32_t>(len), Len16 ? 2 : 1);
  h += Len16 ? 2 : 1;
  head[h++] = static_cast<char>(option);
  if (rich) {
    PutLE(head + h, static_cast<uint32_t>(Runs.size() / 4), 2);
    h += 2;
  }
  if (len > 0) {
    PutLE(head + h, Text[0], charSize);
    h += charSize;
  }
  last().Write(head, h);

  char piece[1024];
  size_t pos = 1;
  bool first = true;
  while (pos < len) {
    size_t room;
    if (first) {
      // The division rounds down, so a two-byte character is never split: 5 free bytes take two
      // characters and one byte stays unused.
      room = static_cast<size_t>(kBiffMaxRecordData - Stream.LastRecordSize()) / charSize;
      first = false;
      // No character fits, so the next pass opens a CONTINUE record, as first is now false.
      if (room == 0) continue;
    } else {
      // A record that continues the characters must begin with an option byte repeating their
      // width. It takes one byte from the room counted below.
      const char opt = static_cast<char>(compressed ? 0 : 0x01);
      Stream.Add(BIFF_CONTINUE);
      last().Write(&opt, 1);
      room = static_cast<size_t>(kBiffMaxRecordData - 1) / charSize;
    }
    // The characters that fit, encoded through a small buffer: no allocation per string.
    for (size_t end = pos + std::min(room, len - pos); pos < end;) {
      // At most 512 characters go in one step, which fits the buffer at either width.
      const size_t k = std::min(end - pos, sizeof piece / 2);
      if (compressed)
        for (size_t i = 0; i < k; ++i) piece[i] = static_cast<char>(Text[pos + i]);
      else
        for (size_t i = 0; i < k; ++i) PutLE(&piece[2 * i], Text[pos + i], 2);
      last().Write(piece, static_cast<int>(k * charSize));
      pos += k;
    }
  }
  if (rich) last().Write(Runs.data(), static_cast<int>(Runs.size()));
}

void RemoveCarriageReturns(UnicodeString& S) { S.erase(std::remove(S.begin(), S.end(), u'\r'), S.end()); }

}  // namespace vemora
