/*
 * Builds the drawing records of a workbook as a tree in memory and writes it out. A record holds
 * its own bytes and child records, and its header needs the size of both, so pictures, shapes and
 * groups first add records to a parent and the bytes are produced when the tree is flushed. The
 * storage hands out group numbers and keeps one copy of equal pictures; groups number their
 * shapes. Counts and reference counts are read at flush time, so shapes and pictures have to be
 * registered before that.
 */
#include "export/xls/Escher.h"

#include <algorithm>

#include "platform/crypto/CryptoHash.h"

namespace vemora {

// ---------------------------------------------------------------------------------------------
// TEscherStream, TEscherRec

TEscherRec* TEscherStream::Add() {
  auto* rec = new TEscherRec();
  Records.Add(rec);
  return rec;
}

TEscherRec* TEscherStream::Add(uint8_t Version, uint16_t Instance, uint16_t Kind) {
  auto* rec = new TEscherRec(Version, Instance, Kind);
  Records.Add(rec);
  return rec;
}

// Version 0Fh marks a record as a container of other records.
TEscherRec* TEscherStream::AddCont(uint16_t Instance, uint16_t Kind) { return Add(0x0F, Instance, Kind); }

// Writes the low Count bytes of Value, lowest first; Count is at most 4, the size of the buffer.
void TEscherStream::WriteVal(uint32_t Value, int Count) {
  char bytes[4];
  for (int i = 0; i < Count; ++i) bytes[i] = static_cast<char>(Value >> (8 * i));
  WriteBuffer(bytes, Count);
}

// Writes the child records only. A record's own header and bytes are written by TEscherRec::Flush,
// which then calls this.
void TEscherStream::Flush(TStream& Stream) {
  for (TEscherRec* rec : Records) rec->Flush(Stream);
}

// The record's own 8-byte header is left out, while each child counts with its header: 10 own
// bytes and one child of 16 give 10 + 16 + 8 = 34.
uint32_t TEscherRec::GetESize() {
  uint32_t size = static_cast<uint32_t>(Size());
  for (TEscherRec* rec : Records) size += rec->GetESize() + 8;
  return size;
}

void TEscherRec::Flush(TStream& Stream) {
  // The version takes the low 4 bits and the instance the 12 above: version 2 with instance 75
  // gives 04B2h, written as B2 04.
  const uint32_t head = uint32_t(Version & 0x0F) | uint32_t(Instance) << 4;
  const uint32_t size = GetESize();
  const uint8_t header[8] = {uint8_t(head), uint8_t(head >> 8), uint8_t(Kind), uint8_t(Kind >> 8),
                             uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)};
  Stream.WriteBuffer(header, 8);
  if (Size() > 0) Stream.WriteBuffer(Memory(), Size());
  TEscherStream::Flush(Stream);
}

// ---------------------------------------------------------------------------------------------
// Pictures

void TEscherBitmap::Flush(TEscherStream& Stream) {
  Stream.WriteVal(0xFF, 1);
  if (Size() > 0) Stream.WriteBuffer(Memory(), Size());
}

void TEscherMetafile::Flush(TEscherStream& Stream) {
  // Written twice below, as the uncompressed and as the stored size; they agree because the
  // metafile's bytes go out uncompressed.
  const auto size = static_cast<uint32_t>(Size());
  Stream.WriteVal(size, 4);
  Stream.WriteVal(static_cast<uint32_t>(Bounds.Left), 4);
  Stream.WriteVal(static_cast<uint32_t>(Bounds.Top), 4);
  Stream.WriteVal(static_cast<uint32_t>(Bounds.Right), 4);
  Stream.WriteVal(static_cast<uint32_t>(Bounds.Bottom), 4);
  Stream.WriteVal(static_cast<uint32_t>(MFSize.X), 4);
  Stream.WriteVal(static_cast<uint32_t>(MFSize.Y), 4);
  Stream.WriteVal(size, 4);
  Stream.WriteVal(0xFE, 1);
  Stream.WriteVal(0xFE, 1);
  if (Size() > 0) Stream.WriteBuffer(Memory(), Size());
}

// The hash covers the picture's bytes but not its kind. AddImage compares it to find equal
// pictures, and Flush writes it into the file.
TEscherBlip::TEscherBlip(TEscherPicture* Pict) : Pict(Pict) {
  TCryptoHash::Hash("MD5", Hash.data(), 16, Pict->Memory(), Pict->Size());
}

void TEscherBlip::Flush(TEscherStream& Stream) {
  struct Sig {
    uint8_t Kind;
    uint16_t Instance;
  };
  static constexpr Sig kSignatures[] = {
      {ebkEMF, 0x03D4}, {ebkWMF, 0x0216}, {ebkJPEG, 0x046A}, {ebkPNG, 0x06E0}, {ebkDIB, 0x07A8}};
  // A kind that is not in the table keeps instance 0.
  uint16_t instance = 0;
  for (const Sig& s : kSignatures)
    if (s.Kind == Pict->Kind) instance = s.Instance;

  TEscherRec* fbse = Stream.Add(2, Pict->Kind, 0xF007);
  fbse->WriteVal(Pict->Kind, 1);
  fbse->WriteVal(Pict->Kind, 1);
  fbse->WriteBuffer(Hash.data(), 16);
  fbse->WriteVal(0, 2);
  // The size of the nested picture record: 8 bytes of header, 16 of hash and what Pict->Flush
  // writes. GetESize therefore has to include the lead bytes written there, 1 for a bitmap and 34
  // for a metafile.
  fbse->WriteVal(Pict->GetESize() + 24, 4);
  fbse->WriteVal(static_cast<uint32_t>(RefCount), 4);
  fbse->WriteVal(0, 4);
  fbse->WriteVal(0, 4);
  TEscherRec* blip = fbse->Add(0, instance, static_cast<uint16_t>(0xF018 + Pict->Kind));
  blip->WriteBuffer(Hash.data(), 16);
  Pict->Flush(*blip);
}

// ---------------------------------------------------------------------------------------------
// Properties, shapes, groups

TEscherProp* TEscherPropList::Add(uint16_t Id) {
  auto* prop = new TEscherProp();
  prop->Id = Id;
  FS.Add(prop);
  // FOrder stays sorted by Id, and equal ids keep the order in which they were added. Value and
  // the flags may be set after Add, but a changed Id would leave the property in the wrong place.
  const auto at = std::upper_bound(FOrder.begin(), FOrder.end(), Id,
                                   [](uint16_t id, const TEscherProp* p) { return id < p->Id; });
  FOrder.insert(at, prop);
  return prop;
}

void TEscherPropList::Flush(TEscherStream& Stream) {
  if (FOrder.empty()) return;
  TEscherRec* opt = Stream.Add(3, static_cast<uint16_t>(FOrder.size()), 0xF00B);
  for (const TEscherProp* p : FOrder) {
    // The id fills 14 bits and the flags the top two: 0104h with Blip set is written as 4104h.
    // Each property takes 6 bytes, and the record's instance is their number.
    opt->WriteVal((p->Id & 0x3FFFu) | (p->Blip ? 0x4000u : 0) | (p->Complex ? 0x8000u : 0), 2);
    opt->WriteVal(p->Value, 4);
  }
}

void TEscherShapePos::Flush(TEscherStream& Stream) {
  TEscherRec* anchor = Stream.Add(0, 0, 0xF010);
  anchor->WriteVal(0, 2);
  for (uint16_t v : {Left, LeftOffset, Top, TopOffset, Right, RightOffset, Bottom, BottomOffset}) anchor->WriteVal(v, 2);
}

void TEscherShape::Flush(TEscherStream& Stream) {
  TEscherRec* sp = Stream.AddCont(0, 0xF004);
  TEscherRec* fsp = sp->Add(2, 75, 0xF00A);
  fsp->WriteVal(Id, 4);
  fsp->WriteVal(Flags, 4);
  TEscherPropList props;
  TEscherProp* pib = props.Add(0x0104);
  pib->Blip = true;
  // Picture references count from 1, so image 0 is written as 1.
  pib->Value = static_cast<uint32_t>(Image + 1);
  props.Flush(*sp);
  Pos.Flush(*sp);
  // The client data closes the shape: the sheet's OBJ record for it follows in the stream.
  sp->Add(0, 0, 0xF011);
}

TEscherShape* TEscherGroup::Add() {
  auto* shape = new TEscherShape();
  // Each group has its own range of ids: shape number 3 of group 2 gets 2 * 1024 + 3 = 2051. The
  // group shape written by Flush takes Id * 1024 itself.
  shape->Id = uint32_t(Id) * 1024 + SId;
  ++SId;
  Shapes.Add(shape);
  return shape;
}

void TEscherGroup::Flush(TEscherStream& Stream, std::vector<uint32_t>* ShapeEnds) {
  TEscherRec* dg = Stream.AddCont(0, 0xF002);
  TEscherRec* fdg = dg->Add(0, static_cast<uint16_t>(Id), 0xF008);
  // One more than the added shapes, for the group shape; next comes the last id in use, which is
  // the group shape's own when there are no others.
  fdg->WriteVal(static_cast<uint32_t>(Count() + 1), 4);
  fdg->WriteVal(Count() > 0 ? Shapes.Last()->Id : uint32_t(Id) * 1024, 4);
  TEscherRec* spgr = dg->AddCont(0, 0xF003);
  TEscherRec* groupShape = spgr->AddCont(0, 0xF004);
  TEscherRec* fspgr = groupShape->Add(1, 0, 0xF009);
  for (int i = 0; i < 4; ++i) fspgr->WriteVal(0, 4);
  TEscherRec* fsp = groupShape->Add(2, 0, 0xF00A);
  fsp->WriteVal(uint32_t(Id) * 1024, 4);
  fsp->WriteVal(5, 4);
  for (TEscherShape* shape : Shapes) shape->Flush(*spgr);
  if (ShapeEnds) {
    // Headers of the drawing and group containers, the FDG and the group shape, then each
    // shape container in turn.
    uint32_t end = 8 + 8 + fdg->GetESize() + 8 + 8 + groupShape->GetESize();
    ShapeEnds->clear();
    // Record 0 is the group shape, already counted in the lead-in.
    for (int i = 1; i < spgr->Records.Count(); ++i) {
      end += 8 + spgr->Records[i]->GetESize();
      ShapeEnds->push_back(end);
    }
  }
}

TEscherStorage::TEscherStorage() {
  Props.Add(0x00BF)->Value = 0x00080008;
  Props.Add(0x0181)->Value = 0x08000041;
  Props.Add(0x01C0)->Value = 0x08000040;
}

TEscherGroup* TEscherStorage::AddGroup() {
  auto* group = new TEscherGroup();
  Groups.Add(group);
  // Taken after the group is added, so numbering starts at 1.
  group->Id = Groups.Count();
  return group;
}

// Pict belongs to the new blip from here on. When an equal picture is already stored, the new blip
// and Pict are freed and the stored one is returned, so the caller must not use Pict afterwards.
TEscherBlip* TEscherStorage::AddImage(TEscherPicture* Pict) {
  auto blip = std::make_unique<TEscherBlip>(Pict);
  for (TEscherBlip* stored : Images)
    if (stored->Hash == blip->Hash) return stored;  // blip frees Pict
  blip->Index = Images.Count();
  // The blip is released only after it is in the list, so it is still freed if adding fails.
  Images.Add(blip.get());
  return blip.release();
}

void TEscherStorage::Flush(TEscherStream& Stream) {
  TEscherRec* dgg = Stream.AddCont(0, 0xF000);
  TEscherRec* fdgg = dgg->Add(0, 0, 0xF006);
  const auto groups = static_cast<uint32_t>(Groups.Count());
  uint32_t shapes = 0;
  // The extra one is each group's own group shape, as in TEscherGroup::Flush.
  for (TEscherGroup* g : Groups) shapes += static_cast<uint32_t>(g->Count() + 1);
  fdgg->WriteVal((groups + 1) * 1024 + 1, 4);
  fdgg->WriteVal(groups + 1, 4);
  fdgg->WriteVal(shapes, 4);
  fdgg->WriteVal(groups, 4);
  for (TEscherGroup* g : Groups) {
    fdgg->WriteVal(static_cast<uint32_t>(g->Id), 4);
    fdgg->WriteVal(static_cast<uint32_t>(g->Count() + 1), 4);
  }
  // The instance is the number of pictures. They are written in list order, which is what a
  // shape's picture number refers to.
  TEscherRec* bstore = dgg->AddCont(static_cast<uint16_t>(Images.Count()), 0xF001);
  for (TEscherBlip* blip : Images) blip->Flush(*bstore);
  Props.Flush(*dgg);
  // The instance, 4, is the number of colour values that follow.
  TEscherRec* colors = dgg->Add(0, 4, 0xF11E);
  for (uint32_t c : {0x0800000Du, 0x0800000Cu, 0x08000017u, 0x100000F7u}) colors->WriteVal(c, 4);
}

}  // namespace vemora
