#pragma once
// The numbered picture store of the prepared pages and the export grid. Pictures are appended
// as the bytes of their file form, one after another, into segments kept in memory or in
// temporary files, and read back by number. Numbers start at 1; 0 means "no picture". Nothing is
// deduplicated: every addition stores a new copy.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Streams.h"

namespace vemora {

class TfrxPicture;
class TfrxPictureView;
class TfrxXMLItem;

// Where one picture starts: segment index and byte offset in it.
struct TfrxPictureCacheEntry {
  int32_t Segment = 0;
  int32_t Offset = 0;
};

// One entry per stored picture, in number order (entry n - 1 is picture n).
class TfrxCacheList {
 public:
  // Appends a new entry and returns it.
  TfrxPictureCacheEntry* Add();
  // 0-based; EListError when out of range.
  TfrxPictureCacheEntry* Get(int32_t Index) const;
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  void Clear() { FItems.clear(); }

 private:
  std::vector<std::unique_ptr<TfrxPictureCacheEntry>> FItems;
};

// A segment can be capped: while FSz is not 0 the stream looks FSz bytes long to a reader (a
// seek of 0 from the end answers FSz without moving, and reads stop there), so a picture loader
// that reads "to the end" takes one picture, not the pictures stored after it.
class TfrxMemoryStream : public TMemoryStream {
 public:
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return FSz != 0 ? FSz : TMemoryStream::Size(); }
  uint32_t FSz = 0;
};

class TfrxFileStream : public TFileStream {
 public:
  TfrxFileStream(const UnicodeString& FileName, unsigned Mode) : TFileStream(FileName, Mode) {}
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  uint32_t FSz = 0;
};

class TfrxPictureCache {
 public:
  // A segment takes no further picture once it has reached this size, so 32-bit offsets stay
  // valid (a picture is never split, so a segment may end past it).
  static constexpr int64_t SegmentLimit = 0x6AAAAAAA;

  // Empty, UseFileCache false.
  TfrxPictureCache();
  // Clear.
  ~TfrxPictureCache();
  TfrxPictureCache(const TfrxPictureCache&) = delete;
  TfrxPictureCache& operator=(const TfrxPictureCache&) = delete;

  // Frees every segment (deleting the temporary files) and every entry.
  void Clear();
  // A view with a picture gets the new number in ImageIndex and its picture is stored; a view
  // without one gets ImageIndex 0 and nothing is stored.
  void AddPicture(TfrxPictureView* Picture);
  // A picture with a graphic: ImageIndex becomes the new number. None or empty: nothing happens
  // and ImageIndex stays as it was.
  void AddPicture(TfrxPicture* Graphic, int32_t& ImageIndex);
  // Loads the view's picture from picture ImageIndex; an index out of 1..Count empties it.
  void GetPicture(TfrxPictureView* Picture);
  // Loads picture ImageIndex into Graphic; an index out of range leaves it untouched.
  void GetPicture(TfrxPicture* Graphic, int32_t ImageIndex);
  // The store as "item" children of Item, each with stream="<hex of the bytes>".
  void SaveToXML(TfrxXMLItem* Item);
  // Clear, then one picture per child (whatever its name) from its "stream" hex text.
  void LoadFromXML(TfrxXMLItem* Item);

  int32_t Count() const { return FItems.Count(); }
  // The stored bytes of picture Index (1-based); empty for an index out of range.
  std::string PictureBytes(int32_t Index);
  // Number of segments and the temporary file of each file segment.
  int32_t SegmentCount() const { return static_cast<int32_t>(FCacheStreamList.size()); }
  const TStringList& TempFiles() const { return FTempFile; }

  const UnicodeString& TempDir() const { return FTempDir; }
  // Ignored while a segment exists.
  void SetTempDir(const UnicodeString& Value);
  bool UseFileCache() const { return FUseFileCache; }
  // Ignored while a segment exists.
  void SetUseFileCache(bool Value);

 private:
  // Makes the entry of a new picture and positions its segment where the picture goes.
  TStream& NewEntry();
  void AddSegment();
  // Positions the segment of picture Index (1-based, checked) and caps it at the picture's end.
  TStream& OpenPicture(int32_t Index);
  void ClosePicture(int32_t Index);
  int64_t PictureLength(int32_t Index);

  TfrxCacheList FItems;
  std::vector<std::unique_ptr<TStream>> FCacheStreamList;
  TStringList FTempFile;
  UnicodeString FTempDir;
  bool FUseFileCache = false;
};

}  // namespace vemora
