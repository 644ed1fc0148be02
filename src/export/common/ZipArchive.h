#pragma once
// The ZIP container of the office documents. Write-only: files are queued with AddFile/AddDir
// and packed by SaveToStream (parts made piece by piece may go straight into the output
// first, BeginEntry/EndEntry), entries of at most 128 bytes stored, larger ones deflated, and a
// file deflated while it was written (TfrxZipDeflateStream, SetDeflated) copied as it is. One
// disk, no encryption, no data descriptors, no ZIP64, no comments written. Files are read and
// deflated in chunks, so memory does not grow with their size; an entry or archive too large
// for the 32-bit fields raises an error rather than writing wrapped sizes. The entries written
// straight into the output are deflated and written on threads of the archive's own (one that
// writes in order, two that deflate a large entry's pieces side by side), so the caller goes
// on making the next bytes meanwhile.

#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Streams.h"
#include "platform/rtl/UnicodeString.h"

struct z_stream_s;

namespace vemora {

class TfrxZipWorker;

// Local file header: 30 bytes, the name and the extra field; the entry data follow at once.
class TfrxZipLocalFileHeader {
 public:
  TfrxZipLocalFileHeader() = default;
  void SaveToStream(TStream& Stream) const;

  uint32_t LocalFileHeaderSignature() const { return FLocalFileHeaderSignature; }
  uint16_t Version() const { return FVersion; }
  void SetVersion(uint16_t v) { FVersion = v; }
  uint16_t GeneralPurpose() const { return FGeneralPurpose; }
  void SetGeneralPurpose(uint16_t v) { FGeneralPurpose = v; }
  uint16_t CompressionMethod() const { return FCompressionMethod; }
  void SetCompressionMethod(uint16_t v) { FCompressionMethod = v; }
  uint16_t LastModFileTime() const { return FLastModFileTime; }
  void SetLastModFileTime(uint16_t v) { FLastModFileTime = v; }
  uint16_t LastModFileDate() const { return FLastModFileDate; }
  void SetLastModFileDate(uint16_t v) { FLastModFileDate = v; }
  uint32_t Crc32() const { return FCrc32; }
  void SetCrc32(uint32_t v) { FCrc32 = v; }
  uint32_t CompressedSize() const { return FCompressedSize; }
  void SetCompressedSize(uint32_t v) { FCompressedSize = v; }
  uint32_t UnCompressedSize() const { return FUnCompressedSize; }
  void SetUnCompressedSize(uint32_t v) { FUnCompressedSize = v; }
  uint16_t FileNameLength() const { return FFileNameLength; }
  uint16_t ExtraFieldLength() const { return FExtraFieldLength; }
  const AnsiString& FileName() const { return FFileName; }
  // Stores the name with every "\" turned into "/" and sets its length.
  void SetFileName(const AnsiString& v);
  const AnsiString& ExtraField() const { return FExtraField; }
  void SetExtraField(const AnsiString& v);

 private:
  uint32_t FLocalFileHeaderSignature = 0x04034B50;
  uint16_t FVersion = 20;
  uint16_t FGeneralPurpose = 0;
  uint16_t FCompressionMethod = 0;
  uint32_t FCrc32 = 0;
  uint16_t FLastModFileDate = 0;
  uint16_t FLastModFileTime = 0;
  uint32_t FCompressedSize = 0;
  uint32_t FUnCompressedSize = 0;
  AnsiString FExtraField;
  AnsiString FFileName;
  uint16_t FFileNameLength = 0;
  uint16_t FExtraFieldLength = 0;
};

// Central directory file header: 46 bytes, the name, the extra field and the comment.
class TfrxZipFileHeader {
 public:
  TfrxZipFileHeader() = default;
  void SaveToStream(TStream& Stream) const;

  uint32_t CentralFileHeaderSignature() const { return FCentralFileHeaderSignature; }
  uint16_t VersionMadeBy() const { return FVersionMadeBy; }
  void SetVersionMadeBy(uint16_t v) { FVersionMadeBy = v; }
  uint16_t VersionNeeded() const { return FVersionNeeded; }
  void SetVersionNeeded(uint16_t v) { FVersionNeeded = v; }
  uint16_t GeneralPurpose() const { return FGeneralPurpose; }
  void SetGeneralPurpose(uint16_t v) { FGeneralPurpose = v; }
  uint16_t CompressionMethod() const { return FCompressionMethod; }
  void SetCompressionMethod(uint16_t v) { FCompressionMethod = v; }
  uint16_t LastModFileTime() const { return FLastModFileTime; }
  void SetLastModFileTime(uint16_t v) { FLastModFileTime = v; }
  uint16_t LastModFileDate() const { return FLastModFileDate; }
  void SetLastModFileDate(uint16_t v) { FLastModFileDate = v; }
  uint32_t Crc32() const { return FCrc32; }
  void SetCrc32(uint32_t v) { FCrc32 = v; }
  uint32_t CompressedSize() const { return FCompressedSize; }
  void SetCompressedSize(uint32_t v) { FCompressedSize = v; }
  uint32_t UnCompressedSize() const { return FUnCompressedSize; }
  void SetUnCompressedSize(uint32_t v) { FUnCompressedSize = v; }
  uint16_t FileNameLength() const { return FFileNameLength; }
  uint16_t ExtraFieldLength() const { return FExtraFieldLength; }
  uint16_t FileCommentLength() const { return FFileCommentLength; }
  uint16_t DiskNumberStart() const { return FDiskNumberStart; }
  void SetDiskNumberStart(uint16_t v) { FDiskNumberStart = v; }
  uint16_t InternalFileAttribute() const { return FInternalFileAttribute; }
  void SetInternalFileAttribute(uint16_t v) { FInternalFileAttribute = v; }
  uint32_t ExternalFileAttribute() const { return FExternalFileAttribute; }
  void SetExternalFileAttribute(uint32_t v) { FExternalFileAttribute = v; }
  uint32_t RelativeOffsetLocalHeader() const { return FRelativeOffsetLocalHeader; }
  void SetRelativeOffsetLocalHeader(uint32_t v) { FRelativeOffsetLocalHeader = v; }
  const AnsiString& FileName() const { return FFileName; }
  // Stores the name with every "\" turned into "/" and sets its length.
  void SetFileName(const AnsiString& v);
  const AnsiString& ExtraField() const { return FExtraField; }
  void SetExtraField(const AnsiString& v);
  const AnsiString& FileComment() const { return FFileComment; }
  void SetFileComment(const AnsiString& v);

 private:
  uint32_t FCentralFileHeaderSignature = 0x02014B50;
  uint32_t FRelativeOffsetLocalHeader = 0;
  uint32_t FUnCompressedSize = 0;
  uint32_t FCompressedSize = 0;
  uint32_t FCrc32 = 0;
  uint32_t FExternalFileAttribute = 0;
  AnsiString FExtraField;
  AnsiString FFileComment;
  AnsiString FFileName;
  uint16_t FCompressionMethod = 0;
  uint16_t FDiskNumberStart = 0;
  uint16_t FLastModFileDate = 0;
  uint16_t FLastModFileTime = 0;
  uint16_t FVersionMadeBy = 20;
  uint16_t FGeneralPurpose = 0;
  uint16_t FFileNameLength = 0;
  uint16_t FInternalFileAttribute = 0;
  uint16_t FExtraFieldLength = 0;
  uint16_t FVersionNeeded = 20;
  uint16_t FFileCommentLength = 0;
};

// End of central directory record: 22 bytes and the comment.
class TfrxZipCentralDirectory {
 public:
  TfrxZipCentralDirectory() = default;
  void SaveToStream(TStream& Stream) const;

  uint32_t EndOfChentralDirSignature() const { return FEndOfChentralDirSignature; }
  uint16_t NumberOfTheDisk() const { return FNumberOfTheDisk; }
  void SetNumberOfTheDisk(uint16_t v) { FNumberOfTheDisk = v; }
  uint16_t NumberOfTheDiskStartCentralDir() const { return FNumberOfTheDiskStartCentralDir; }
  void SetNumberOfTheDiskStartCentralDir(uint16_t v) { FNumberOfTheDiskStartCentralDir = v; }
  uint16_t TotalOfEntriesCentralDirOnDisk() const { return FTotalOfEntriesCentralDirOnDisk; }
  void SetTotalOfEntriesCentralDirOnDisk(uint16_t v) { FTotalOfEntriesCentralDirOnDisk = v; }
  uint16_t TotalOfEntriesCentralDir() const { return FTotalOfEntriesCentralDir; }
  void SetTotalOfEntriesCentralDir(uint16_t v) { FTotalOfEntriesCentralDir = v; }
  uint32_t SizeOfCentralDir() const { return FSizeOfCentralDir; }
  void SetSizeOfCentralDir(uint32_t v) { FSizeOfCentralDir = v; }
  uint32_t OffsetStartingDiskDir() const { return FOffsetStartingDiskDir; }
  void SetOffsetStartingDiskDir(uint32_t v) { FOffsetStartingDiskDir = v; }
  uint16_t CommentLength() const { return FCommentLength; }
  const AnsiString& Comment() const { return FComment; }
  void SetComment(const AnsiString& v);

 private:
  uint32_t FEndOfChentralDirSignature = 0x06054B50;
  uint16_t FNumberOfTheDisk = 0;
  uint16_t FTotalOfEntriesCentralDirOnDisk = 0;
  uint16_t FNumberOfTheDiskStartCentralDir = 0;
  uint16_t FTotalOfEntriesCentralDir = 0;
  uint32_t FSizeOfCentralDir = 0;
  uint32_t FOffsetStartingDiskDir = 0;
  AnsiString FComment;
  uint16_t FCommentLength = 0;
};

// One entry while it is written: its local header, its stored or deflated bytes and the
// position of its local header in the output.
class TfrxZipLocalFile {
 public:
  TfrxZipLocalFile() = default;
  // Writes the local header, then the whole entry data.
  void SaveToStream(TStream& Stream) const;

  TfrxZipLocalFileHeader& LocalFileHeader() { return FLocalFileHeader; }
  const TfrxZipLocalFileHeader& LocalFileHeader() const { return FLocalFileHeader; }
  // Null outside the writing of the entry.
  TMemoryStream* FileData() const { return FFileData.get(); }
  void SetFileData(std::unique_ptr<TMemoryStream> Data) { FFileData = std::move(Data); }
  uint32_t Offset() const { return FOffset; }
  void SetOffset(uint32_t v) { FOffset = v; }

 private:
  TfrxZipLocalFileHeader FLocalFileHeader;
  std::unique_ptr<TMemoryStream> FFileData;
  uint32_t FOffset = 0;
};

// A part file written already deflated: what is written goes through raw deflate (the
// archive's level unless told otherwise, chunk by chunk) into the file, so a large part never lies on disk
// uncompressed and is not read back to be packed. Finish ends the deflate data; the archive
// then takes the file as it is (TfrxZipArchive::SetDeflated). Only writing and asking the
// position (the count of bytes written) are supported.
class TfrxZipDeflateStream : public TStream {
 public:
  // Deflate levels as zlib counts them. The archive's own is zlib's default (6). A part of a
  // gigabyte of generated markup takes seconds at that level; the fast level (3, searching on
  // until a match of the longest length) still finds its long repeats, in under half the time
  // for a file about one and a half times as large. At the fast level the compressor's window
  // is also restarted every kRestartSpan bytes with the last kRestartHistory bytes as its
  // history (see Write), which spares zlib the sliding of its window and hash tables, the
  // largest part of its time on such markup. Either way the result is one deflate stream.
  static constexpr int kArchiveLevel = -1;
  static constexpr int kFastLevel = 3;
  static constexpr size_t kRestartHistory = 6144;
  // zlib's window buffer holds twice the 32 KB window and slides once the position comes within
  // its look-ahead (262 bytes) of the end: the history and a span stay just below that.
  static constexpr size_t kRestartSpan = 2 * 32768 - 262 - 1 - kRestartHistory;

  // Creates (or truncates) the file; EFOpenError when it cannot be created.
  explicit TfrxZipDeflateStream(const UnicodeString& FileName, int Level = kArchiveLevel);
  // Deflates into Target at its position instead of a file of its own (Target is not owned
  // and stays open); Name is the entry's, for the errors.
  TfrxZipDeflateStream(TStream& Target, const AnsiString& Name, int Level = kArchiveLevel);
  ~TfrxZipDeflateStream() override;
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  // Ends the deflate data, writes what is left and closes the file; later writes raise an error.
  // Last false ends it on a byte boundary without a final block instead: data to be spliced
  // into another part's stream (Splice).
  void Finish(bool Last = true);
  // Puts at this point the bytes of a part deflated on its own and finished with Finish(false)
  // (Source read from its position to its end; Crc32 and Size are that part's): what was
  // written so far ends on a byte boundary, the bytes are copied as they are, and the
  // compressor starts afresh after them, so the entry is one deflate stream of both parts
  // without the spliced part being unpacked or packed again.
  void Splice(TStream& Source, uint32_t Crc32, uint64_t Size);
  uint32_t Crc32() const { return FCrc; }
  uint64_t UnpackedSize() const { return FUnpacked; }
  uint64_t PackedSize() const { return FPacked; }

 private:
  friend class TfrxZipArchive;
  void Init(int Level);
  // From here on Write gathers the bytes and hands them to Worker in pieces of kPiece bytes;
  // Finish is then called on the worker's thread, after the last piece. An entry of a single
  // piece is deflated there as one stream; the pieces of a larger one are deflated side by
  // side on the worker's helpers, each with the 32 KB before it as its history and ending on
  // a byte boundary, and written in order: one deflate stream at the same level.
  void PackOn(TfrxZipWorker& Worker) { FWorker = &Worker; }
  static constexpr size_t kPiece = 256 * 1024;
  void PostGathered();
  // Writes packed bytes to the file or the target.
  void Emit(const void* Data, size_t Count);
  // The CRC and the deflating of bytes counted already.
  void Pack(const void* Data, size_t Count);
  void Deflate(const void* Data, size_t Count, int Flush);
  void Restart();

  std::unique_ptr<TFileStream> FFile;
  TStream* FTarget = nullptr;
  UnicodeString FFileName;
  std::unique_ptr<::z_stream_s> FZ;
  std::string FOut;
  // Restarting (fast level): the bytes written since the last restart, and the last ones of
  // them that become the history of the next span.
  bool FRestarts = false;
  size_t FSpanIn = 0;
  std::string FHistory;
  uint32_t FCrc = 0;
  uint64_t FUnpacked = 0;
  uint64_t FPacked = 0;
  bool FFinished = false;
  TfrxZipWorker* FWorker = nullptr;
  // The bytes not handed on yet, and the last 32 KB of those that were (the next piece's history).
  std::string FGathered, FHistoryOfNext;
};

class TfrxZipArchive;
using TfrxZipProgressEvent = std::function<void(TfrxZipArchive* Sender)>;
// Gives the local time stamped on the entry of a file (path in its 8-bit form).
using TfrxZipFileTimeSource = std::function<std::tm(const AnsiString& Path)>;

class TfrxZipArchive {
 public:
  TfrxZipArchive();
  // Gives up what the entries' thread still has to write.
  ~TfrxZipArchive();
  TfrxZipArchive(const TfrxZipArchive&) = delete;
  TfrxZipArchive& operator=(const TfrxZipArchive&) = delete;

  // Empties the queue and the errors, clears the root folder and the comment.
  void Clear();
  // Queues one existing file; the first one fixes RootFolder when it is still empty. A missing
  // file adds the line "File <path> not found!" to Errors instead.
  void AddFile(const AnsiString& FileName);
  // Queues every file below an existing folder, subfolders where they are met; a missing
  // folder adds nothing.
  void AddDir(const AnsiString& Dir);
  // Marks a queued file as the raw deflate data of an entry of Size bytes with the CRC (as a
  // finished TfrxZipDeflateStream leaves it): it is copied into the archive as it is.
  void SetDeflated(const AnsiString& FileName, uint32_t Crc32, uint64_t Size);
  // Writes one entry straight into Stream at its position, before the rest of the archive is
  // saved into the same stream after it: what is written to the returned stream is deflated
  // into Stream, so a part made piece by piece is neither kept whole nor put on disk first.
  // EndEntry finishes it; SaveToStream then lists it first in the central directory. The
  // stamp is the time source's for the entry name, else the time now.
  // The entries' headers, deflating and writing run in order on a thread of the archive's
  // while the caller makes the next bytes (the output is the same byte for byte), so nothing
  // but the archive may touch Stream until SaveToStream, DropEntry or the archive's end. A
  // failure there is raised by a later BeginEntry, write, EndEntry, DropEntry or SaveToStream,
  // and by every one after it: the archive cannot be finished then.
  TStream& BeginEntry(TStream& Stream, const AnsiString& EntryName);
  // Ends the deflate data of the entry begun and fills its header's CRC and sizes in place.
  void EndEntry();
  // Gives up the entry begun: the stream goes back to where its header starts, so what follows
  // takes its place (the caller truncates the stream after the archive when it was longer).
  // Without one it only raises a failure of the entries' thread.
  void DropEntry();
  // Writes the whole archive at the stream's position (after the entries written straight
  // into it, if any); offsets count from the stream's start.
  void SaveToStream(TStream& Stream);
  // Creates or truncates the file and writes the archive into it.
  void SaveToFile(const UnicodeString& FileName);

  const AnsiString& RootFolder() const { return FRootFolder; }
  void SetRootFolder(const AnsiString& v) { FRootFolder = v; }
  const std::vector<AnsiString>& Errors() const { return FErrors; }
  const AnsiString& Comment() const { return FComment; }
  void SetComment(const AnsiString& v) { FComment = v; }
  int FileCount() const { return static_cast<int>(FFileList.size()); }
  const std::vector<AnsiString>& FileList() const { return FFileList; }
  const TfrxZipProgressEvent& OnProgress() const { return FProgress; }
  void SetOnProgress(TfrxZipProgressEvent v) { FProgress = std::move(v); }

  // The entry name of a queued path: the first occurrence of RootFolder removed, "\" -> "/".
  AnsiString EntryName(const AnsiString& Path) const;

  // The time stamp of entries comes from here; by default the file's creation time (its last
  // modification where the file system keeps no creation time) in local time. Tests install
  // a fixed source; an empty function restores the default.
  static void SetFileTimeSource(TfrxZipFileTimeSource Source);
  // MS-DOS date and time (2-second resolution) of a local time; years before 1980 give
  // 1980-01-01 00:00, after 2107 2107-12-31 23:59:58.
  static uint16_t DosDate(const std::tm& Local);
  static uint16_t DosTime(const std::tm& Local);

 private:
  AnsiString FRootFolder;
  std::vector<AnsiString> FErrors;
  std::vector<AnsiString> FFileList;
  struct TDeflated {
    uint32_t Crc = 0;
    uint64_t Size = 0;
  };
  std::map<AnsiString, TDeflated> FDeflated;
  // Entries already in the output (BeginEntry), with their local header's offset, and the one
  // being written.
  struct TWritten {
    TfrxZipLocalFileHeader Header;
    uint32_t Offset = 0;
  };
  // A deque: the entries' thread fills in entries while later ones are added.
  std::deque<TWritten> FWritten;
  std::unique_ptr<TfrxZipWorker> FWorker;
  TfrxZipWorker& Worker();
  // Waits until the entries' thread has written everything handed to it; raises its failure.
  void Settle();
  std::unique_ptr<TfrxZipDeflateStream> FEntryData;
  TStream* FEntryTarget = nullptr;
  AnsiString FComment;
  TfrxZipProgressEvent FProgress;
};

}  // namespace vemora
