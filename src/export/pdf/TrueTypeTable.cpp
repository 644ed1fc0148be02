/*
 * Provides the checked big-endian access to the font buffer and the directory-entry handling that
 * the table classes inherit. A table is constructed from its 16-byte directory entry, and Save
 * then moves its bytes and records the new offset in the entry. StoreDescriptor writes that entry
 * back, so it has to follow Save, or the directory would hold the old position. The checksum in
 * the entry is not recomputed here; StoreDescriptor writes whatever value was last set.
 */
#include "export/pdf/TrueTypeTable.h"

#include <algorithm>
#include <cstring>

namespace vemora {

std::string TTF_TagText(uint32_t tag) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((tag >> (8 * i)) & 0xFF);
  return s;
}

// The null test comes first because Contains asks for Size(), which dereferences FBytes; a
// default-constructed object therefore raises the same error as a bad range.
void TTF_FontData::Check(uint64_t offset, uint64_t count) const {
  if (!FBytes || !Contains(offset, count)) throw ETrueTypeError("Font data out of bounds");
}

uint16_t TTF_FontData::U16(size_t offset) const {
  Check(offset, 2);
  const uint8_t* p = Data() + offset;
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

uint32_t TTF_FontData::U32(size_t offset) const {
  Check(offset, 4);
  const uint8_t* p = Data() + offset;
  // The top bytes are widened before the shift, since a promoted int would be shifted into its
  // sign bit.
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

void TTF_FontData::PutU16(size_t offset, uint16_t v) const {
  Check(offset, 2);
  uint8_t* p = Data() + offset;
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

void TTF_FontData::PutU32(size_t offset, uint32_t v) const {
  Check(offset, 4);
  uint8_t* p = Data() + offset;
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

void TTF_FontData::ReadPadded(size_t offset, size_t count, uint8_t* out) const {
  // An offset at or past the end leaves avail at 0, so the output is all zeros. With 10 bytes of
  // data, offset 8 and count 4, two bytes are copied and two zeros follow.
  size_t avail = offset < Size() ? std::min(count, Size() - offset) : 0;
  if (avail) std::memcpy(out, Data() + offset, avail);
  if (avail < count) std::memset(out + avail, 0, count - avail);
}

uint32_t TTF_FontData::CheckSum(size_t offset, size_t count) const {
  size_t avail = offset < Size() ? std::min(count, Size() - offset) : 0;
  const uint8_t* p = Data() + offset;
  uint32_t sum = 0;
  size_t i = 0;
  for (; i + 4 <= avail; i += 4)
    sum += static_cast<uint32_t>(p[i]) << 24 | static_cast<uint32_t>(p[i + 1]) << 16 | static_cast<uint32_t>(p[i + 2]) << 8 | p[i + 3];
  if (i < avail) {
    uint8_t last[4] = {0, 0, 0, 0};
    std::memcpy(last, p + i, avail - i);
    // The partial word is filled on the right: the six bytes 00 01 00 00 80 00 sum to 0x00010000 +
    // 0x80000000 = 0x80010000.
    sum += static_cast<uint32_t>(last[0]) << 24 | static_cast<uint32_t>(last[1]) << 16 | static_cast<uint32_t>(last[2]) << 8 | last[3];
  }
  return sum;
}

TrueTypeTable::TrueTypeTable(const TTF_FontData& font, size_t entryOffset) {
  font.Check(entryOffset, 16);
  std::memcpy(&entry.tag, font.Data() + entryOffset, 4);  // tag stays in file byte order
  entry.checkSum = font.U32(entryOffset + 4);
  entry.offset = font.U32(entryOffset + 8);
  entry.length = font.U32(entryOffset + 12);
}

void TrueTypeTable::Load(const TTF_FontData&) {}

void TrueTypeTable::CheckBounds(const TTF_FontData& font) const {
  if (!font.Contains(entry.offset, entry.length)) FormatError("out of bounds");
}

void TrueTypeTable::CheckInTable(uint64_t pos, uint64_t count) const {
  // Subtracting instead of adding pos and count keeps a huge count from wrapping round and passing
  // the test.
  if (pos > entry.length || count > entry.length - pos) FormatError("out of bounds");
}

void TrueTypeTable::FormatError(std::string_view what) const {
  throw ETrueTypeError("Table ID \"" + TAGLINE() + "\" " + std::string(what));
}

uint32_t TrueTypeTable::Save(const TTF_FontData& font, uint32_t newOffset) {
  // Rounds up in 64 bits so that a length near 2^32 cannot wrap to 0; a length of 10 becomes 12.
  // The buffer must reach the padded end even when the table stays where it is.
  const uint64_t rounded = (static_cast<uint64_t>(entry.length) + 3) & ~uint64_t{3};
  font.Check(newOffset, rounded);
  if (newOffset != entry.offset) {
    // Through a temporary buffer: the old and new places may overlap.
    std::vector<uint8_t> temp(rounded);
    font.ReadPadded(entry.offset, rounded, temp.data());
    if (rounded) std::memcpy(font.Data() + newOffset, temp.data(), rounded);
  }
  entry.offset = newOffset;
  return static_cast<uint32_t>(newOffset + rounded);
}

size_t TrueTypeTable::StoreDescriptor(const TTF_FontData& font, size_t pos) const {
  font.Check(pos, 16);
  std::memcpy(font.Data() + pos, &entry.tag, 4);
  font.PutU32(pos + 4, entry.checkSum);
  font.PutU32(pos + 8, entry.offset);
  font.PutU32(pos + 12, entry.length);
  return pos + 16;
}

}  // namespace vemora
