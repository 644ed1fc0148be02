#pragma once
// The record layer of the workbook stream: records of a 4-byte header (type, length) and at
// most 8,224 data bytes, appended to one byte store in file order; data beyond that limit goes
// on in CONTINUE records. TBiffUCS writes the format's Unicode strings, which split across
// records by their own rules. TBiffObject is the base of every model object that writes
// records.
//
// The byte store lives in memory blocks, or (cached) in a temporary file, with a tail buffer of
// at most a few hundred kilobytes: the last records, whose length fields still change, stay in
// the buffer, so appending costs no seeks. The record index (one 32-bit offset per record)
// is paged the same way, so a cached stream of millions of records keeps a flat footprint.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/UnicodeString.h"

namespace vemora {

// Misuse of the record layer by its callers (a broken internal contract).
class EBiffAssertion : public Exception { using Exception::Exception; };

constexpr int kBiffMaxRecordData = 8224;

enum : uint16_t {
  BIFF_CONTINUE = 0x003C,
  BIFF_BOF = 0x0809,
  BIFF_EOF = 0x000A,
};

enum : uint16_t { BIFF_BOF_GLOBALS = 0x0005, BIFF_BOF_WORKSHEET = 0x0010 };

class TBiffStream;

// A handle on one record of a stream: only the owner and the header's position.
class TBiffRecord {
 public:
  TBiffRecord() = default;
  TBiffRecord(TBiffStream* Owner, uint32_t Offset) : FOwner(Owner), FOffset(Offset) {}

  // False for the empty handle that Records gives outside the list.
  bool Assigned() const { return FOwner != nullptr; }
  uint16_t Id() const;
  uint16_t Size() const;
  // Only the length field changes; Value at most 8,224.
  void SetSize(int Value);
  uint32_t Offset() const { return FOffset; }

  // Appends Count bytes to the record's data (to its last continuation once it spilled).
  void Write(const void* Buffer, int Count);
  // The low Size (1 to 4) bytes of Value, least significant first.
  void WriteConst(uint32_t Value, int Size);
  void WriteZeros(int Size);
  void WriteDouble(double Value);
  // The whole of Stream from position 0, in pieces of 64 bytes.
  void WriteStream(TStream& Stream);
  // Overwrites Count (1 to 4) data bytes at data position Offset with the low bytes of Data.
  void WriteBytes(int Offset, uint32_t Data, int Count);
  // The record's data without header, at Stream's position.
  void SaveToStream(TStream& Stream) const;
  // Overwrites the data with Size() bytes read from Stream.
  void LoadFromStream(TStream& Stream);

 private:
  friend class TBiffStream;
  TBiffStream* FOwner = nullptr;
  uint32_t FOffset = 0;
};

class TBiffStream {
 public:
  // Cached: the bytes and the record index live in temporary files, deleted with the stream.
  explicit TBiffStream(bool Cached);
  ~TBiffStream();
  TBiffStream(const TBiffStream&) = delete;
  TBiffStream& operator=(const TBiffStream&) = delete;

  TBiffRecord Add(uint16_t Id);
  // BOF of 16 bytes for the given substream kind (BIFF_BOF_GLOBALS, BIFF_BOF_WORKSHEET).
  void AddBOF(uint16_t Kind);
  void AddEOF();
  // Appends a record whose data is Size (at most 8,224) bytes of Data, in one step: the cell
  // records' fast path.
  void AddRecord(uint16_t Id, const void* Data, int Size);

  // The handle of record Index, or an unassigned handle outside 0 to Count - 1.
  TBiffRecord Records(int Index);
  int Count() const { return FCount; }
  int64_t Size() const { return FFlushed + static_cast<int64_t>(FBuf.size()); }
  bool Cached() const { return FCached; }

  // Every byte, from the start, to Stream at its position.
  void SaveToStream(TStream& Stream);

  // The writer behind TBiffRecord::Write.
  void WriteRecord(const TBiffRecord& Rec, const void* Buffer, int Count);

  // Little-endian values of 1 to 4 bytes at a stream position, and raw bytes.
  uint32_t ReadValue(int64_t Position, int Count);
  void WriteValue(int64_t Position, uint32_t Value, int Count);
  void ReadBytes(int64_t Position, void* Buffer, int64_t Count);
  void WriteBytesAt(int64_t Position, const void* Buffer, int64_t Count);
  void Append(const void* Buffer, int64_t Count);
  void AppendValue(uint32_t Value, int Count);
  // Count bytes of whole records of another stream, from its byte Position, appended as they
  // are. They do not enter the record index, and no record can be extended after them.
  void AppendRaw(TBiffStream& From, int64_t Position, int64_t Count);

  // Data length of the stream's last record (0 without records).
  int LastRecordSize() const { return FLastSize; }
  uint32_t LastRecordOffset() const { return FLastOffset; }

 private:
  friend class TBiffRecord;
  // Starts a record: index entry and header; Regular records become FLastRec.
  void StartRecord(uint16_t Id, bool Regular);
  // Makes the last record's length field Size (it lives in the tail buffer or the file).
  void SetLastSize(int Size);
  void PushOffset(uint32_t Offset);
  uint32_t OffsetOf(int Index);
  // Moves the tail buffer to the file once it is large; the last record stays behind.
  void MaybeFlushTail();

  // Byte store: [0, FFlushed) in FFile (the cache file, or memory in blocks that never move),
  // [FFlushed, Size) in the tail buffer FBuf.
  bool FCached;
  std::unique_ptr<TStream> FFile;
  UnicodeString FFileName;
  int64_t FFlushed = 0;
  std::string FBuf;

  // Record index: pages of offsets; in cached mode full pages go to FIndexFile.
  std::unique_ptr<TFileStream> FIndexFile;
  UnicodeString FIndexFileName;
  std::vector<uint32_t> FIndexTail;  // the offsets after the stored pages
  int FStoredPages = 0;
  std::vector<uint32_t> FPage;  // one page read back, for Records
  int FPageNo = -1;

  int FCount = 0;
  uint32_t FLastRecOffset = 0;  // FLastRec: the last record added by Add that is not CONTINUE
  bool FHasLastRec = false;
  uint32_t FLastOffset = 0;  // the stream's last record, CONTINUE included
  int FLastSize = 0;
};

// Base of the objects that write records.
class TBiffObject {
 public:
  virtual ~TBiffObject() = default;
  virtual void Flush(TBiffStream& Stream) = 0;
  virtual uint32_t GetHashCode() { return 0; }
  virtual bool Equals(TBiffObject* Obj) { return Obj == this; }

  template <class List>
  static void FlushList(const List& Items, TBiffStream& Stream) {
    for (auto* item : Items) item->Flush(Stream);
  }
};

// One string of the format, with optional formatting runs.
class TBiffUCS : public TBiffObject {
 public:
  TBiffUCS() = default;
  TBiffUCS(UnicodeString S, bool UCS16) : Len16(UCS16), FData(std::move(S)) {}
  // With Hash = HashOf(S), worked out by the caller already (away from the workbook's lock).
  TBiffUCS(UnicodeString S, bool UCS16, uint32_t Hash) : Len16(UCS16), FData(std::move(S)), FHash(Hash) {}

  const UnicodeString& Data() const { return FData; }
  void SetData(UnicodeString S) {
    FData = std::move(S);
    FHash = 0;
  }
  bool Compress() const { return FCompress; }
  void SetCompress(bool Value) { FCompress = Value; }
  // A run: the first character it formats and its font index.
  void AddFormat(uint16_t Position, uint16_t Font);
  int RunsCount() const { return static_cast<int>(FRuns.size() / 4); }

  // Writes the string at the end of the stream's last record.
  void Flush(TBiffStream& Stream) override;
  // The same for a text held elsewhere, with its options and runs (4 bytes each).
  static void FlushText(TBiffStream& Stream, UnicodeStringView Text, bool Len16, bool Compress,
                        const std::string& Runs);
  uint32_t GetHashCode() override;
  bool Equals(TBiffObject* Obj) override;
  // The hash code of a string of that text (the runs do not count).
  static uint32_t HashOf(UnicodeStringView S);

  bool Len16 = false;
  int Tag = 0;
  uint32_t SstIndex = 0;

 private:
  UnicodeString FData;
  std::string FRuns;
  uint32_t FHash = 0;
  bool FCompress = true;
};

// Deletes every carriage return (U+000D); line feeds stay.
void RemoveCarriageReturns(UnicodeString& S);

}  // namespace vemora
