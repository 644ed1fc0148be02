#pragma once
// Pictures on sheets as drawing records: the workbook's drawing storage holds every distinct
// picture once (by the MD5 of its bytes) and one drawing group per sheet with pictures; each
// group's shapes are anchored to cell ranges. Every record tree is built in memory first and
// written in one pass, which computes each container's length from its children.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "export/xls/Storage.h"
#include "platform/rtl/Streams.h"

namespace vemora {

class TEscherRec;

// A record's own bytes plus its child records, which it owns.
class TEscherStream : public TMemoryStream {
 public:
  TEscherStream() = default;
  TEscherStream(const TEscherStream&) = delete;
  TEscherStream& operator=(const TEscherStream&) = delete;

  TEscherRec* Add();
  TEscherRec* Add(uint8_t Version, uint16_t Instance, uint16_t Kind);
  // A container: version 0Fh.
  TEscherRec* AddCont(uint16_t Instance, uint16_t Kind);
  // The low Count bytes of Value, least significant first.
  void WriteVal(uint32_t Value, int Count);
  // Every child with its header, own bytes and children, depth first.
  virtual void Flush(TStream& Stream);

  TObjList<TEscherRec> Records;
};

class TEscherRec : public TEscherStream {
 public:
  TEscherRec() = default;
  TEscherRec(uint8_t Version, uint16_t Instance, uint16_t Kind) : Version(Version), Instance(Instance), Kind(Kind) {}

  // The length field: own bytes plus every child's length and header.
  uint32_t GetESize();
  void Flush(TStream& Stream) override;

  uint8_t Version = 0;
  uint16_t Instance = 0;
  uint16_t Kind = 0;
};

// Blip kinds.
enum : uint8_t { ebkEMF = 2, ebkWMF = 3, ebkJPEG = 5, ebkPNG = 6, ebkDIB = 7 };

class TEscherPicture : public TMemoryStream {
 public:
  explicit TEscherPicture(uint8_t Kind) : Kind(Kind) {}
  virtual uint32_t GetESize() = 0;
  virtual void Flush(TEscherStream& Stream) = 0;
  uint8_t Kind;
};

class TEscherBitmap : public TEscherPicture {
 public:
  using TEscherPicture::TEscherPicture;
  uint32_t GetESize() override { return static_cast<uint32_t>(Size()) + 1; }
  void Flush(TEscherStream& Stream) override;
};

class TEscherMetafile : public TEscherPicture {
 public:
  TEscherMetafile() : TEscherPicture(ebkEMF) {}
  uint32_t GetESize() override { return static_cast<uint32_t>(Size()) + 34; }
  void Flush(TEscherStream& Stream) override;

  struct {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  } Bounds;
  struct {
    int32_t X = 0, Y = 0;
  } MFSize;
  bool Compr = false;
};

using TEscherBlipHash = std::array<uint8_t, 16>;

class TEscherBlip {
 public:
  // Takes ownership of Pict and computes its digest.
  explicit TEscherBlip(TEscherPicture* Pict);
  // The FBSE record with the picture record inside, as a child of Stream.
  void Flush(TEscherStream& Stream);

  TEscherBlipHash Hash{};
  int RefCount = 0;
  std::unique_ptr<TEscherPicture> Pict;
  int Index = 0;
};

class TEscherProp {
 public:
  uint16_t Id = 0;
  bool Blip = false;
  bool Complex = false;
  uint32_t Value = 0;
};

class TEscherPropList {
 public:
  // A new property, placed after every property whose id is not greater.
  TEscherProp* Add(uint16_t Id);
  // The OPT record; nothing for an empty list.
  void Flush(TEscherStream& Stream);
  int Count() const { return FS.Count(); }

 private:
  std::vector<TEscherProp*> FOrder;
  TObjList<TEscherProp> FS;
};

class TEscherShapePos {
 public:
  void Flush(TEscherStream& Stream);
  uint16_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  uint16_t LeftOffset = 0, TopOffset = 0, RightOffset = 0, BottomOffset = 0;
};

class TEscherShape {
 public:
  void Flush(TEscherStream& Stream);
  uint32_t Id = 0;
  uint32_t Flags = 0x0800;
  int Image = 0;
  TEscherShapePos Pos;
};

class TEscherGroup {
 public:
  TEscherShape* Add();
  TEscherShape* GetShape(int Index) const { return Index >= 0 && Index < Count() ? Shapes[Index] : nullptr; }
  int Count() const { return Shapes.Count(); }
  uint32_t GetMaxSId() const { return uint32_t(Id) * 1024 + SId; }
  // The drawing container of the sheet's MSODRAWING records; ShapeEnds receives the byte
  // position after each shape's client data in the flushed container.
  void Flush(TEscherStream& Stream, std::vector<uint32_t>* ShapeEnds = nullptr);

  int Id = 0;
  TObjList<TEscherShape> Shapes;
  uint32_t SId = 1;
};

class TEscherStorage {
 public:
  TEscherStorage();
  TEscherGroup* AddGroup();
  TEscherGroup* GetGroup(int Index) const { return Index >= 0 && Index < Groups.Count() ? Groups[Index] : nullptr; }
  // The stored blip equal to Pict (Pict is freed then) or Pict's new blip.
  TEscherBlip* AddImage(TEscherPicture* Pict);
  TEscherBlip* GetImage(int Index) const { return Index >= 0 && Index < Images.Count() ? Images[Index] : nullptr; }
  bool Empty() const { return Groups.Count() == 0; }
  // The drawing-group container of the MSODRAWINGGROUP record.
  void Flush(TEscherStream& Stream);

  TObjList<TEscherGroup> Groups;
  TObjList<TEscherBlip> Images;
  TEscherPropList Props;
};

}  // namespace vemora
