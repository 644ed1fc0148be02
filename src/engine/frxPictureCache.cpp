/*
 * Lays the bytes of pictures end to end in segment streams and keeps, for each one, just its
 * segment and start offset; a length is worked out from the next entry or the segment's end.
 * Adding goes through NewEntry, which leaves the segment at its end for the caller to write to at
 * once. Loading into a view caps the shared segment with OpenPicture, and ClosePicture has to lift
 * that cap before the segment is used again. Byte copies and the XML export need no cap because
 * they read exact lengths.
 */
#include "engine/frxPictureCache.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/rtl/SysUtils.h"
#include "report/Utils.h"
#include "report/XMLItem.h"
#include "report/frxPicture.h"
#include "report/frxPictureView.h"

namespace vemora {

namespace {

// A new empty file "frPic..." in Folder (the system's temporary folder when empty).
UnicodeString NewPictureTempFile(const UnicodeString& Folder) {
  std::string path = UnicodeToUtf8(Folder.empty() ? frxTempFolderPath() : Folder);
  if (path.empty() || path.back() != '/') path.push_back('/');
  // mkstemp needs the six X at the end and replaces them in place, so path holds the real name
  // afterwards.
  path += "frPicXXXXXX";
  const int fd = ::mkstemp(path.data());
  if (fd < 0)
    throw EFOpenError(u"Cannot create file \"" + Utf8ToUnicode(path) + u"\". " +
                        Utf8ToUnicode(std::strerror(errno)));
  ::close(fd);
  // The descriptor is already closed here: callers get a name and open the file themselves.
  return Utf8ToUnicode(path);
}

// Reads stop at the cap; the base read does the rest.
template <class Base>
int64_t CappedRead(Base& s, uint32_t cap, void* buffer, int64_t count) {
  if (cap != 0) {
    // The Base:: calls bypass the overrides, which would otherwise lead back here. The cap is a
    // position in the segment, not a length: with cap 250 and position 200, a request for 100
    // bytes is cut to 50.
    const int64_t left = static_cast<int64_t>(cap) - s.Base::Seek(0, TSeekOrigin::soCurrent);
    if (left <= 0) return 0;
    if (count > left) count = left;
  }
  return s.Base::Read(buffer, count);
}

}  // namespace

// ---- segments --------------------------------------------------------------------------------

int64_t TfrxMemoryStream::Read(void* buffer, int64_t count) {
  return CappedRead<TMemoryStream>(*this, FSz, buffer, count);
}

int64_t TfrxMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  // Just the "how long is it" seek is answered from the cap; other seeks reach the base and can
  // still go past it.
  if (FSz != 0 && offset == 0 && origin == TSeekOrigin::soEnd) return FSz;
  return TMemoryStream::Seek(offset, origin);
}

int64_t TfrxFileStream::Read(void* buffer, int64_t count) {
  return CappedRead<TFileStream>(*this, FSz, buffer, count);
}

int64_t TfrxFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  if (FSz != 0 && offset == 0 && origin == TSeekOrigin::soEnd) return FSz;
  return TFileStream::Seek(offset, origin);
}

// ---- entries ---------------------------------------------------------------------------------

TfrxPictureCacheEntry* TfrxCacheList::Add() {
  // Entries are allocated one by one, so a returned pointer survives later growth of the vector.
  FItems.push_back(std::make_unique<TfrxPictureCacheEntry>());
  return FItems.back().get();
}

TfrxPictureCacheEntry* TfrxCacheList::Get(int32_t Index) const {
  // Callers pass picture number minus 1, so number 0 arrives as -1 and is refused before the cast
  // to size_t.
  if (Index < 0 || Index >= Count())
    throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
  return FItems[static_cast<size_t>(Index)].get();
}

// ---- the cache -------------------------------------------------------------------------------

TfrxPictureCache::TfrxPictureCache() = default;

TfrxPictureCache::~TfrxPictureCache() {
  try {
    Clear();
  } catch (...) {
    // Destructors never throw; a file that cannot be deleted stays behind.
  }
}

void TfrxPictureCache::Clear() {
  FCacheStreamList.clear();  // closes the files before they are deleted
  for (int i = 0; i < FTempFile.Count(); ++i) DeleteFile(FTempFile[i]);
  FTempFile.Clear();
  // With the segments gone too, SetTempDir and SetUseFileCache take effect again.
  FItems.Clear();
}

void TfrxPictureCache::SetTempDir(const UnicodeString& Value) {
  if (FCacheStreamList.empty()) FTempDir = Value;
}

void TfrxPictureCache::SetUseFileCache(bool Value) {
  if (FCacheStreamList.empty()) FUseFileCache = Value;
}

void TfrxPictureCache::AddSegment() {
  if (FUseFileCache) {
    const UnicodeString name = NewPictureTempFile(FTempDir);
    // The name is recorded before the file is opened, so Clear still deletes it if opening throws.
    FTempFile.Add(name);
    FCacheStreamList.push_back(std::make_unique<TfrxFileStream>(name, fmOpenReadWrite));
  } else {
    FCacheStreamList.push_back(std::make_unique<TfrxMemoryStream>());
  }
}

TStream& TfrxPictureCache::NewEntry() {
  // The empty test comes first because back() needs an element.
  if (FCacheStreamList.empty() || FCacheStreamList.back()->Size() >= SegmentLimit) AddSegment();
  TStream& segment = *FCacheStreamList.back();
  const int64_t end = segment.Seek(0, TSeekOrigin::soEnd);
  TfrxPictureCacheEntry* entry = FItems.Add();
  entry->Segment = static_cast<int32_t>(FCacheStreamList.size()) - 1;
  // The cast fits: a segment is chosen only while its size is below SegmentLimit, which is less
  // than 2^31.
  entry->Offset = static_cast<int32_t>(end);
  return segment;
}

void TfrxPictureCache::AddPicture(TfrxPictureView* Picture) {
  if (!Picture) return;
  if (!Picture->Picture()->HasGraphic()) {
    Picture->SetImageIndex(0);
    return;
  }
  TStream& segment = NewEntry();
  // Count already includes the entry NewEntry made, so the first picture gets number 1. Asking
  // before NewEntry would give the previous picture's number.
  Picture->SetImageIndex(Count());
  Picture->Picture()->SaveGraphicToStream(segment);
}

void TfrxPictureCache::AddPicture(TfrxPicture* Graphic, int32_t& ImageIndex) {
  if (!Graphic || !Graphic->HasGraphic()) return;
  TStream& segment = NewEntry();
  ImageIndex = Count();
  Graphic->SaveGraphicToStream(segment);
}

// Works by subtraction: with starts 0 and 100 in one segment of 250 bytes, picture 1 is 100 long
// and picture 2 is 150. The last picture of a segment runs to Size(), so call this while the
// segment is uncapped; a capped memory segment reports the cap instead.
int64_t TfrxPictureCache::PictureLength(int32_t Index) {
  const TfrxPictureCacheEntry* entry = FItems.Get(Index - 1);
  if (Index < Count()) {
    const TfrxPictureCacheEntry* next = FItems.Get(Index);
    if (next->Segment == entry->Segment) return static_cast<int64_t>(next->Offset) - entry->Offset;
  }
  return FCacheStreamList[static_cast<size_t>(entry->Segment)]->Size() - entry->Offset;
}

TStream& TfrxPictureCache::OpenPicture(int32_t Index) {
  const TfrxPictureCacheEntry* entry = FItems.Get(Index - 1);
  // Measured before FSz is set, since the cap would change the size this relies on.
  const int64_t length = PictureLength(Index);
  TStream& segment = *FCacheStreamList[static_cast<size_t>(entry->Segment)];
  segment.SetPosition(entry->Offset);
  const auto cap = static_cast<uint32_t>(entry->Offset + length);
  // The two stream classes each have their own FSz and share no base that declares it, hence a
  // cast for each.
  if (auto* m = dynamic_cast<TfrxMemoryStream*>(&segment)) m->FSz = cap;
  if (auto* f = dynamic_cast<TfrxFileStream*>(&segment)) f->FSz = cap;
  return segment;
}

// A cap left in place would make NewEntry's seek to the end return FSz without moving, and the
// next picture would be written at the wrong place.
void TfrxPictureCache::ClosePicture(int32_t Index) {
  TStream& segment = *FCacheStreamList[static_cast<size_t>(FItems.Get(Index - 1)->Segment)];
  if (auto* m = dynamic_cast<TfrxMemoryStream*>(&segment)) m->FSz = 0;
  if (auto* f = dynamic_cast<TfrxFileStream*>(&segment)) f->FSz = 0;
}

void TfrxPictureCache::GetPicture(TfrxPictureView* Picture) {
  if (!Picture) return;
  const int32_t index = Picture->ImageIndex();
  if (index < 1 || index > Count()) {
    Picture->Picture()->Clear();
    return;
  }
  TStream& segment = OpenPicture(index);
  // Lifts the cap on scope exit, even when the loader throws.
  struct Uncap {
    TfrxPictureCache* cache;
    int32_t index;
    ~Uncap() { cache->ClosePicture(index); }
  } uncap{this, index};
  Picture->LoadPictureFromStream(segment, false);
}

void TfrxPictureCache::GetPicture(TfrxPicture* Graphic, int32_t ImageIndex) {
  if (!Graphic || ImageIndex < 1 || ImageIndex > Count()) return;
  // Works on a private copy of the bytes, so kind detection and loading leave the segment
  // uncapped.
  const std::string bytes = PictureBytes(ImageIndex);
  TMemoryStream ms(bytes);
  const TfrxGraphicKind kind = TfrxPicture::DetectKind(ms);
  if (kind == gkNone)
    Graphic->Clear();
  else
    Graphic->SetGraphic(kind, bytes);
}

std::string TfrxPictureCache::PictureBytes(int32_t Index) {
  if (Index < 1 || Index > Count()) return std::string();
  std::string bytes(static_cast<size_t>(PictureLength(Index)), '\0');
  const TfrxPictureCacheEntry* entry = FItems.Get(Index - 1);
  TStream& segment = *FCacheStreamList[static_cast<size_t>(entry->Segment)];
  segment.SetPosition(entry->Offset);
  segment.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  return bytes;
}

void TfrxPictureCache::SaveToXML(TfrxXMLItem* Item) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  Item->Clear();
  // One rewind per segment is enough: pictures lie in number order without gaps, so each read ends
  // where the next begins. Nothing in the loop may move a segment's position.
  for (auto& segment : FCacheStreamList) segment->SetPosition(0);
  std::string bytes;
  for (int32_t i = 1; i <= Count(); ++i) {
    const TfrxPictureCacheEntry* entry = FItems.Get(i - 1);
    TStream& segment = *FCacheStreamList[static_cast<size_t>(entry->Segment)];
    bytes.resize(static_cast<size_t>(PictureLength(i)));
    segment.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    UnicodeString text;
    // Two digits per byte, plus 9 for the eight characters of the opening text and the closing
    // quote.
    text.reserve(bytes.size() * 2 + 9);
    text += u"stream=\"";
    for (unsigned char b : bytes) {
      text += kHex[b >> 4];
      text += kHex[b & 15];
    }
    text += u'"';
    Item->Add(u"item")->SetText(std::move(text));
  }
}

void TfrxPictureCache::LoadFromXML(TfrxXMLItem* Item) {
  auto digit = [](char16_t c) -> int {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
  };
  Clear();
  for (int i = 0; i < Item->Count(); ++i) {
    // The entry is made before the text is decoded, so a child without usable hex still takes a
    // number and later pictures keep theirs.
    TStream& segment = NewEntry();
    const UnicodeString hex = Item->GetItems(i)->GetProp(u"stream");
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    // Takes digits in pairs, "4A" giving byte 74; an unpaired last digit is dropped, and the first
    // non-hex character ends the picture with the bytes decoded so far.
    for (size_t p = 0; p + 1 < hex.size(); p += 2) {
      const int hi = digit(hex[p]);
      const int lo = digit(hex[p + 1]);
      if (hi < 0 || lo < 0) break;
      bytes.push_back(static_cast<char>(hi << 4 | lo));
    }
    segment.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  }
}

}  // namespace vemora
