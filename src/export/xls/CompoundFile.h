#pragma once
// Writer of compound files (version 3: 512-byte sectors, FAT with DIFAT, 128-byte directory
// entries, a mini stream of 64-byte sectors for streams under 4096 bytes). A tree of storages
// and streams is built in memory and written at once by TCbffDocument::Flush; nothing is read.
//
// Sector order in the file: the large streams in entry order, the mini stream, the directory,
// the mini FAT, the FAT, the DIFAT.

#include <cstdint>
#include <functional>
#include <memory>

#include "export/xls/Storage.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/UnicodeString.h"

namespace vemora {

enum TCbffDirKind { dkEmpty = 0, dkStorage = 1, dkStream = 2, dkLock = 3, dkProp = 4, dkRoot = 5 };

// One directory entry: a storage when it has children, else a stream with the bytes written
// into Stream.
class TCbffDir {
 public:
  explicit TCbffDir(UnicodeString Name, TCbffDir* Parent = nullptr);
  TCbffDir(const TCbffDir&) = delete;
  TCbffDir& operator=(const TCbffDir&) = delete;

  // A new child with that name; children must come in directory order (shorter names first,
  // names of equal length compared in upper case). The previous last child's Right becomes it.
  TCbffDir* Add(const UnicodeString& Name);

  // The stream's bytes come from Writer, which writes exactly Size bytes when the document is
  // flushed, instead of from Stream: a large stream goes to the file without a copy in memory.
  void SetContent(int64_t Size, std::function<void(TStream& Out)> Writer);
  // The stream's length: the content's size when set, else Stream's.
  int64_t StreamSize() const;

  UnicodeString Name;
  TBlockStream Stream{9};
  int64_t ContentSize = -1;
  std::function<void(TStream& Out)> Content;
  TObjList<TCbffDir> Childs;
  TCbffDir* Right = nullptr;
  TCbffDir* Parent = nullptr;
  bool IsBlack = true;
  int32_t SecID = -2;  // ENDOFCHAIN until written
  int32_t LeftID = -1;
  int32_t RightID = -1;
  int32_t ChildID = -1;
  int32_t SelfID = -1;

  // The type written for the entry: root without parent, storage with children, else stream.
  TCbffDirKind Kind() const;
};

// A sector stream under construction and its allocation table, growing in step.
class TCbffStream {
 public:
  explicit TCbffStream(int SecShift) : Stream(SecShift), SAT(2) {}

  // Appends Size bytes padded with FFh to whole blocks and chains the blocks in SAT; returns
  // the first block's number. Zero bytes write nothing and give -2 (ENDOFCHAIN).
  int32_t WriteStream(const void* Data, int64_t Size);
  // Chains the blocks of Size bytes that are written elsewhere, ahead of everything in Stream
  // (only before the first WriteStream); returns the first block's number like WriteStream.
  int32_t ReserveStream(int64_t Size);
  // The number of the next block: the reserved ones and Stream's.
  int64_t CurrentBlock() { return Reserved + Stream.CurrentBlock(); }

  TBlockStream Stream;
  TBlockStream SAT;  // 4-byte entries
  int64_t Reserved = 0;  // blocks before Stream's first
};

class TCbffDocument {
 public:
  TCbffDocument();
  TCbffDocument(const TCbffDocument&) = delete;
  TCbffDocument& operator=(const TCbffDocument&) = delete;

  // Writes the whole file (header, then every sector) to Stream. Renumbers the entries, so a
  // document is flushed once.
  void Flush(TStream& Stream);

  std::unique_ptr<TCbffDir> Root;
  int SecShift = 9;
  int ShortSecShift = 6;
  uint32_t MinStreamSize = 4096;
};

}  // namespace vemora
