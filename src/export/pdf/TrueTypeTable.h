#pragma once
// TrueType font data is read and rewritten in place, in the one buffer that holds a font file
// or a whole font collection file. Everything in the file is big-endian.
//
// Safety contract: a font is outside input. Every offset and length taken from the file is
// checked against the buffer before it is used (TTF_FontData::Check, TrueTypeTable::CheckInTable);
// a font that fails a check raises ETrueTypeError and nothing is read or written outside the
// buffer. Positions are kept as offsets from the buffer start, never as pointers, so the buffer
// may grow (PackFont pads it to a multiple of 4) without leaving anything dangling.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Exception.h"

namespace vemora {

// A font or collection file that cannot be parsed or subset; the message says what is wrong.
class ETrueTypeError : public Exception {
  using Exception::Exception;
};

// Byte-order operations shared by the table and font classes.
class TTF_Helpers {
 public:
  // The pointer advanced by count bytes.
  static const uint8_t* Increment(const uint8_t* p, std::ptrdiff_t count) { return p + count; }
  static uint8_t* Increment(uint8_t* p, std::ptrdiff_t count) { return p + count; }
  // The bytes of a value exchanged (big-endian file order <-> native order).
  static uint16_t SwapUInt16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }
  static int16_t SwapInt16(int16_t v) { return static_cast<int16_t>(SwapUInt16(static_cast<uint16_t>(v))); }
  static uint32_t SwapUInt32(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0x0000FF00u) | ((v << 8) & 0x00FF0000u) | (v << 24);
  }
  static int32_t SwapInt32(int32_t v) { return static_cast<int32_t>(SwapUInt32(static_cast<uint32_t>(v))); }
  // Completes the set; no table uses it.
  static uint64_t SwapUInt64(uint64_t v) {
    return (static_cast<uint64_t>(SwapUInt32(static_cast<uint32_t>(v))) << 32) | SwapUInt32(static_cast<uint32_t>(v >> 32));
  }
};

// A tag as the table classes hold it: the four bytes of the file, first character in the
// lowest byte ("cmap" is 0x70616D63).
constexpr uint32_t TTF_Tag(const char (&s)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) | static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24;
}
// The tag as a four-character string.
std::string TTF_TagText(uint32_t tag);
// The tag as a big-endian number (the order of its characters), the order of a table directory.
inline uint32_t TTF_TagOrder(uint32_t tag) { return TTF_Helpers::SwapUInt32(tag); }

// The font data buffer: a font file or a whole collection file. All table offsets count from
// its start. Reads and writes are checked; bytes "after the end" that padding asks for are
// read as zeros (ReadPadded).
class TTF_FontData {
 public:
  TTF_FontData() = default;
  explicit TTF_FontData(std::vector<uint8_t>& bytes) : FBytes(&bytes) {}

  uint8_t* Data() const { return FBytes->data(); }
  size_t Size() const { return FBytes->size(); }
  std::vector<uint8_t>& Bytes() const { return *FBytes; }

  // True when count bytes from offset lie inside the buffer.
  bool Contains(uint64_t offset, uint64_t count) const { return offset <= Size() && count <= Size() - offset; }
  // Raises ETrueTypeError ("Font data out of bounds") unless Contains.
  void Check(uint64_t offset, uint64_t count) const;

  // Checked big-endian reads and writes.
  uint8_t U8(size_t offset) const { Check(offset, 1); return Data()[offset]; }
  uint16_t U16(size_t offset) const;
  int16_t S16(size_t offset) const { return static_cast<int16_t>(U16(offset)); }
  uint32_t U32(size_t offset) const;
  uint64_t U64(size_t offset) const { return static_cast<uint64_t>(U32(offset)) << 32 | U32(offset + 4); }
  void PutU16(size_t offset, uint16_t v) const;
  void PutU32(size_t offset, uint32_t v) const;
  void PutU64(size_t offset, uint64_t v) const { PutU32(offset, static_cast<uint32_t>(v >> 32)); PutU32(offset + 4, static_cast<uint32_t>(v)); }
  // Copies count bytes from offset; bytes past the buffer's end come out as zeros.
  void ReadPadded(size_t offset, size_t count, uint8_t* out) const;
  // Sum modulo 2^32 of the big-endian 32-bit words of count bytes from offset; a last partial
  // word (and anything past the buffer's end) counts as zeros.
  uint32_t CheckSum(size_t offset, size_t count) const;

 private:
  std::vector<uint8_t>* FBytes = nullptr;
};

// One entry of a table directory (16 bytes in the file). The tag is held as the file's bytes,
// the rest in native order.
struct TableEntry {
  uint32_t tag;       // four characters, first in the lowest byte
  uint32_t checkSum;  // sum of the table's big-endian words
  uint32_t offset;    // from the start of the font data
  uint32_t length;    // bytes, without padding
};

// One table of a face. A tag without a class of its own stays a plain TrueTypeTable and is
// moved unchanged by the generic Save.
class TrueTypeTable : public TTF_Helpers {
 public:
  // Reads the 16-byte directory entry at entryOffset of the font data.
  TrueTypeTable(const TTF_FontData& font, size_t entryOffset);
  // Takes the entry of another table object (turns a generic table into the class for its tag).
  explicit TrueTypeTable(const TrueTypeTable& source) : entry(source.entry) {}
  virtual ~TrueTypeTable() = default;

  TableEntry entry;

  uint32_t tag() const { return entry.tag; }
  uint32_t checkSum() const { return entry.checkSum; }
  void SetCheckSum(uint32_t value) { entry.checkSum = value; }
  uint32_t offset() const { return entry.offset; }
  void SetOffset(uint32_t value) { entry.offset = value; }
  uint32_t length() const { return entry.length; }
  void SetLength(uint32_t value) { entry.length = value; }
  // The tag as a four-character string.
  std::string TAGLINE() const { return TTF_TagText(entry.tag); }

  // Reads the table from the font data; the base class reads nothing.
  virtual void Load(const TTF_FontData& font);
  // Writes the table at newOffset and returns the offset after it. The generic move copies the
  // length rounded up to 4 (the padding being whatever followed the table) through a
  // temporary buffer; a table that does not move is not copied.
  virtual uint32_t Save(const TTF_FontData& font, uint32_t newOffset);
  // Writes the entry in file form at pos; returns pos + 16.
  size_t StoreDescriptor(const TTF_FontData& font, size_t pos) const;

  // Raises ETrueTypeError unless the table's declared range lies inside the font data.
  void CheckBounds(const TTF_FontData& font) const;

 protected:
  // Raises ETrueTypeError ("Table ID "tag" out of bounds") unless count bytes from pos
  // (counted from the table start) lie inside the table.
  void CheckInTable(uint64_t pos, uint64_t count) const;
  [[noreturn]] void FormatError(std::string_view what) const;
};

}  // namespace vemora
