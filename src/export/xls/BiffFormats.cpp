/*
 * Turns fonts, cell formats and styles into BIFF records, and gives fonts and cell formats a hash
 * and an equality test. Put appends little-endian integers to a byte string, which becomes either
 * a record body or the input of the Jenkins hash. The two layouts differ: the hash input keeps
 * whole fields, while the record clamps, masks and packs them. A hash is computed on first request
 * and kept, so the fields must be final by then.
 */
#include "export/xls/BiffFormats.h"

#include <string>

#include "platform/crypto/CryptoHash.h"
#include "platform/components/Font.h"
#include "platform/graphics/FontEngine.h"

namespace vemora {

namespace {

// Appends the low n bytes of v, lowest first: Put(s, 0x0FFF, 2) adds FF 0F. n must not exceed 4,
// since shifting a 32-bit value by 32 or more is undefined.
void Put(std::string& s, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) s += static_cast<char>(v >> (8 * i));
}

uint32_t Jenkins(const std::string& bytes) {
  TCryptoJenkins hash;
  hash.Push(bytes.data(), static_cast<int64_t>(bytes.size()));
  uint8_t d[4];
  hash.GetDigest(d, 4);
  return uint32_t(d[0]) | uint32_t(d[1]) << 8 | uint32_t(d[2]) << 16 | uint32_t(d[3]) << 24;
}

// Fields are listed one by one so that struct padding cannot reach the hash. A field added to
// TBiffFontData belongs here too, or fonts that differ in it alone share a hash.
std::string FontBytes(const TBiffFontData& d) {
  std::string s;
  Put(s, static_cast<uint32_t>(d.Height), 4);
  Put(s, d.Options, 2);
  Put(s, d.Color, 2);
  Put(s, d.Weight, 2);
  Put(s, d.Esc, 2);
  Put(s, static_cast<uint32_t>(d.Underline), 4);
  Put(s, d.Family, 1);
  Put(s, d.Charset, 1);
  return s;
}

std::string XfBytes(const TBiffXfData& d) {
  std::string s;
  Put(s, d.Font, 2);
  Put(s, d.Format, 2);
  Put(s, d.Prot, 1);
  Put(s, d.Parent, 2);
  Put(s, d.HAlign, 1);
  Put(s, d.WordWrap, 1);
  Put(s, d.VAlign, 1);
  Put(s, d.Justify, 1);
  Put(s, d.Rotation, 1);
  Put(s, d.Indent, 1);
  Put(s, d.Shrink, 1);
  Put(s, d.Direction, 1);
  Put(s, d.UsedAttrs, 1);
  for (const TBiffLine* l : {&d.L, &d.T, &d.R, &d.B, &d.D}) {
    Put(s, l->Style, 1);
    Put(s, l->Color, 1);
  }
  Put(s, d.LTRB, 1);
  Put(s, d.LBRT, 1);
  Put(s, d.Patt, 1);
  Put(s, d.PattColor, 2);
  Put(s, d.PattBgColor, 2);
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TBiffFont

void TBiffFont::Flush(TBiffStream& Stream) {
  std::string s;
  // Twenty twips make a point, so a height below one point is written as 0; 240 passes unchanged
  // as 12 points.
  const int32_t h = Data.Height < 20 ? 0 : Data.Height > 8191 ? 8191 : Data.Height;
  Put(s, static_cast<uint32_t>(h), 2);
  Put(s, Data.Options, 2);
  Put(s, Data.Color, 2);
  Put(s, Data.Weight, 2);
  Put(s, Data.Esc, 2);
  Put(s, static_cast<uint32_t>(Data.Underline), 1);
  Put(s, Data.Family, 1);
  Put(s, Data.Charset, 1);
  Put(s, 0, 1);
  TBiffRecord rec = Stream.Add(0x0031);
  rec.Write(s.data(), static_cast<int>(s.size()));
  TBiffUCS name(Name, false);
  name.SetCompress(false);
  name.Flush(Stream);
}

uint32_t TBiffFont::GetHashCode() {
  // Zero doubles as "not computed yet"; a real hash of 0 is just computed again on each call.
  if (Hash == 0) {
    std::string s = FontBytes(Data);
    for (char16_t c : Name) Put(s, c, 2);
    Hash = Jenkins(s);
  }
  return Hash;
}

bool TBiffFont::Equals(TBiffObject* Obj) {
  auto* other = dynamic_cast<TBiffFont*>(Obj);
  if (!other) return false;
  return GetHashCode() == other->GetHashCode() && Data == other->Data && Name == other->Name;
}

int TBiffFont::StrWidth(UnicodeStringView Str) const {
  if (Str.empty()) return 0;
  const int32_t cellHeight = Data.Height / 10;
  if (cellHeight <= 0) return 0;
  TFontStyles style = 0;
  if (Data.Weight >= 600) style |= 1 << fsBold;
  if (Data.Options & 0x02) style |= 1 << fsItalic;
  const TFontInstance& font = GetFontInstance(Name, cellHeight, style);
  int width = 0;
  for (char16_t c : Str) width += font.CharWidth(c);
  return width;
}

// ---------------------------------------------------------------------------------------------
// TBiffXF

void TBiffXF::Flush(TBiffStream& Stream) {
  const TBiffXfData& d = Data;
  std::string s;
  Put(s, d.Font, 2);
  Put(s, d.Format, 2);
  Put(s, uint32_t(d.Prot & 0x07) | uint32_t(d.Parent & 0x0FFF) << 4, 2);
  Put(s, uint32_t(d.HAlign & 7) | uint32_t(d.WordWrap) << 3 | uint32_t(d.VAlign & 7) << 4 | uint32_t(d.Justify) << 7, 1);
  Put(s, d.Rotation, 1);
  Put(s, uint32_t(d.Indent & 0x0F) | uint32_t(d.Shrink) << 4 | uint32_t(d.Direction & 3) << 6, 1);
  // The attribute flags occupy bits 2 to 7, and a style format (Prot bit 2) stores them inverted:
  // UsedAttrs 1 becomes 0x04 in a cell format and 0xFB in a style format.
  uint8_t used = static_cast<uint8_t>(d.UsedAttrs << 2);
  if (d.Prot & 0x04) used = static_cast<uint8_t>(~used);
  Put(s, used, 1);
  // Four line styles of 4 bits, two colours of 7 bits and two diagonal flags fill the 32 bits
  // exactly; the masks keep an oversized value out of its neighbour's bits.
  Put(s,
      uint32_t(d.L.Style & 0x0F) | uint32_t(d.R.Style & 0x0F) << 4 | uint32_t(d.T.Style & 0x0F) << 8 |
          uint32_t(d.B.Style & 0x0F) << 12 | uint32_t(d.L.Color & 0x7F) << 16 | uint32_t(d.R.Color & 0x7F) << 23 |
          uint32_t(d.LTRB) << 30 | uint32_t(d.LBRT) << 31,
      4);
  Put(s,
      uint32_t(d.T.Color & 0x7F) | uint32_t(d.B.Color & 0x7F) << 7 | uint32_t(d.D.Color & 0x7F) << 14 |
          uint32_t(d.D.Style & 0x0F) << 21 | uint32_t(d.Patt & 0x3F) << 26,
      4);
  Put(s, uint32_t(d.PattColor & 0x7F) | uint32_t(d.PattBgColor & 0x7F) << 7, 2);
  Stream.AddRecord(0x00E0, s.data(), static_cast<int>(s.size()));
}

uint32_t TBiffXF::GetHashCode() {
  if (Hash == 0) Hash = Jenkins(XfBytes(Data));
  return Hash;
}

bool TBiffXF::Equals(TBiffObject* Obj) {
  auto* other = dynamic_cast<TBiffXF*>(Obj);
  if (!other) return false;
  return GetHashCode() == other->GetHashCode() && Data == other->Data;
}

// ---------------------------------------------------------------------------------------------
// TBiffStyle

void TBiffStyle::Flush(TBiffStream& Stream) {
  if (Name.empty()) {
    std::string s;
    // Bit 15 marks a built-in style, recognised here by its empty name: XF 5 is written as 0x8005.
    // Level -1 becomes 0xFF.
    Put(s, uint32_t(XF) | 0x8000, 2);
    Put(s, StyleId, 1);
    Put(s, static_cast<uint32_t>(Level) & 0xFF, 1);
    Stream.AddRecord(0x0293, s.data(), static_cast<int>(s.size()));
    return;
  }
  TBiffRecord rec = Stream.Add(0x0293);
  rec.WriteConst(XF & 0x7FFF, 2);
  TBiffUCS(Name, true).Flush(Stream);
}

}  // namespace vemora
