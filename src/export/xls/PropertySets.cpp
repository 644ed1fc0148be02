/*
 * Serializes typed properties, grouped in sets, into one little-endian property-set stream.
 * Callers add sets and then properties, whose value bytes collect in memory until the stream is
 * flushed. Both Flush methods lay the bodies out in a temporary stream first, which fixes each
 * Offset, and then write the table that quotes those offsets ahead of the bodies.
 */
#include "export/xls/PropertySets.h"

#include <cstring>

namespace vemora {

const TOlepsFmtId FMTID_SummaryInformation = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                              0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
const TOlepsFmtId FMTID_DocSummaryInformation = {0x02, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                                                 0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};

namespace {

void PutU32(TStream& s, uint32_t v) {
  const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  s.WriteBuffer(b, 4);
}

void PutU16(TStream& s, uint16_t v) {
  const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
  s.WriteBuffer(b, 2);
}

}  // namespace

// The count includes the terminator but not the padding: "abcd" gives a count of 5, then four
// letters and the 0 byte, 9 bytes in all, and three zeros bring it to 12.
void TOlepsProp::WriteAnsi(const AnsiString& Str) {
  const int64_t start = Position();
  PutU32(*this, static_cast<uint32_t>(Str.size() + 1));
  WriteString(Str);
  WriteByte(0);
  while ((Position() - start) % 4) WriteByte(0);
}

TOlepsProp* TOlepsPropSet::Add(uint32_t PropId, uint16_t PropType) {
  TOlepsProp* prop = new TOlepsProp(PropId, PropType);
  Props.Add(prop);
  return prop;
}

TOlepsProp* TOlepsPropSet::AddAnsi(uint32_t PropId, const AnsiString& Str) {
  if (Str.empty()) return nullptr;
  TOlepsProp* prop = Add(PropId, VT_LPSTR);
  prop->WriteAnsi(Str);
  return prop;
}

TOlepsProp* TOlepsPropSet::AddTime(uint32_t PropId, uint64_t FileTime) {
  TOlepsProp* prop = Add(PropId, VT_FILETIME);
  PutU32(*prop, static_cast<uint32_t>(FileTime));
  PutU32(*prop, static_cast<uint32_t>(FileTime >> 32));
  return prop;
}

void TOlepsPropSet::Flush(TStream& Stream) {
  TMemoryStream area;
  for (TOlepsProp* prop : Props) {
    prop->Offset = static_cast<int32_t>(area.Position());
    PutU16(area, prop->PropType);
    // These two zero bytes widen the type field to 4, so the value after it starts on a 4-byte
    // boundary.
    PutU16(area, 0);
    if (prop->Size() > 0) area.WriteBuffer(prop->Memory(), prop->Size());
    // Values are padded to multiples of 4 already; keep the next property aligned regardless.
    while (area.Position() % 4) area.WriteByte(0);
  }
  const uint32_t n = static_cast<uint32_t>(Props.Count());
  // Property offsets count from the set's own size field, so the size, the count and 8 bytes per
  // property precede the area: with two properties the first one lies at 24.
  const uint32_t head = 8 + 8 * n;
  PutU32(Stream, head + static_cast<uint32_t>(area.Size()));
  PutU32(Stream, n);
  for (TOlepsProp* prop : Props) {
    PutU32(Stream, prop->PropId);
    PutU32(Stream, head + static_cast<uint32_t>(prop->Offset));
  }
  if (area.Size() > 0) Stream.WriteBuffer(area.Memory(), area.Size());
}

TOlepsPropSet* TOlepsStream::Add(const TOlepsFmtId& FmtId) {
  TOlepsPropSet* set = new TOlepsPropSet(FmtId);
  PropSets.Add(set);
  return set;
}

void TOlepsStream::Flush(TStream& Stream) {
  TMemoryStream sets;
  for (TOlepsPropSet* set : PropSets) {
    set->Offset = static_cast<int32_t>(sets.Position());
    set->Flush(sets);
  }
  const uint32_t n = static_cast<uint32_t>(PropSets.Count());
  // The byte-order mark, stored as FE FF.
  PutU16(Stream, 0xFFFE);
  PutU16(Stream, 0);
  static const uint8_t kSystem[4] = {0x01, 0x00, 0x02, 0x00};
  Stream.WriteBuffer(kSystem, 4);
  static const uint8_t kClsid[16] = {};
  Stream.WriteBuffer(kClsid, 16);
  PutU32(Stream, n);
  for (TOlepsPropSet* set : PropSets) {
    Stream.WriteBuffer(set->FmtId.data(), 16);
    // Set offsets count from the first header byte, past the whole table: with two sets the first
    // begins at 28 + 40 = 68.
    PutU32(Stream, 28 + 20 * n + static_cast<uint32_t>(set->Offset));
  }
  if (sets.Size() > 0) Stream.WriteBuffer(sets.Memory(), sets.Size());
}

}  // namespace vemora
