#pragma once
// How cells look: fonts (FONT), cell formats (XF) and styles (STYLE). The workbook keeps one
// copy of each distinct font and cell format; their hash codes are the keys of its look-up
// tables, and Equals compares every field, so that two different items never merge on an
// equal code.

#include <cstdint>

#include "export/xls/Biff.h"
#include "platform/rtl/UnicodeString.h"

namespace vemora {

enum TBiffFontEscapement : uint16_t { feNone = 0, feSuperScript = 1, feSubScript = 2 };
enum TBiffFontFamily : uint8_t { ffNone = 0, ffRoman, ffSwiss, ffModern, ffScript, ffDecorative };

struct TBiffFontData {
  int32_t Height = 240;  // twips
  uint16_t Options = 0;  // bit 1 italic, bit 3 strike-out
  uint16_t Color = 0;    // palette index
  uint16_t Weight = 400;
  TBiffFontEscapement Esc = feNone;
  int32_t Underline = 0;
  TBiffFontFamily Family = ffNone;
  uint8_t Charset = 0;

  bool operator==(const TBiffFontData&) const = default;
};

class TBiffFont : public TBiffObject {
 public:
  TBiffFont() = default;

  void Flush(TBiffStream& Stream) override;
  uint32_t GetHashCode() override;
  // Every field and the name equal.
  bool Equals(TBiffObject* Obj) override;
  // Width in display pixels of Str in this font; 0 for an empty text.
  int StrWidth(UnicodeStringView Str) const;

  TBiffFontData Data;
  UnicodeString Name = u"Arial";
  uint32_t Hash = 0;
  int FontIndex = 0;
};

enum TBiffXFHAlign : uint8_t {
  xfhaGeneral = 0, xfhaLeft, xfhaCentered, xfhaRight, xfhaFilled, xfhaJustified, xfhaCAS, xfhaDistributed
};
enum TBiffXFVAlign : uint8_t { xfvaTop = 0, xfvaCentered, xfvaBottom, xfvaJustified, xfvaDistributed };
enum TBiffXFTextDir : uint8_t { xftdAuto = 0, xftdLTR, xftdRTL };
enum TBiffLineStyle : uint8_t {
  lsNone = 0, lsThin, lsMedium, lsDashed, lsDotted, lsThick, lsDouble, lsHair, lsMediumDashed,
  lsThinDashDotted, lsMediumDashDotted, lsThinDashDotDotted, lsMediumDashDotDotted, lsSlantedMediumDashDotted
};

struct TBiffLine {
  TBiffLineStyle Style = lsNone;
  uint8_t Color = 0;
  bool operator==(const TBiffLine&) const = default;
};

struct TBiffXfData {
  uint16_t Font = 0;
  uint16_t Format = 0;
  uint8_t Prot = 1;          // bit 0 locked, bit 1 hidden, bit 2 style format
  uint16_t Parent = 0x0FFF;  // no parent: a style format
  TBiffXFHAlign HAlign = xfhaLeft;
  bool WordWrap = true;
  TBiffXFVAlign VAlign = xfvaTop;
  bool Justify = false;
  uint8_t Rotation = 0;
  uint8_t Indent = 0;
  bool Shrink = false;
  TBiffXFTextDir Direction = xftdAuto;
  uint8_t UsedAttrs = 0;
  TBiffLine L, T, R, B, D;
  bool LTRB = false;
  bool LBRT = false;
  uint8_t Patt = 0;
  uint16_t PattColor = 0;
  uint16_t PattBgColor = 0;

  bool operator==(const TBiffXfData&) const = default;
};

class TBiffXF : public TBiffObject {
 public:
  TBiffXF() = default;

  void Flush(TBiffStream& Stream) override;
  uint32_t GetHashCode() override;
  bool Equals(TBiffObject* Obj) override;

  int XfIndex = 0;
  TBiffXfData Data;
  uint32_t Hash = 0;
};

class TBiffStyle : public TBiffObject {
 public:
  TBiffStyle() = default;

  void Flush(TBiffStream& Stream) override;

  uint16_t XF = 0;
  uint8_t StyleId = 0;
  int Level = -1;
  UnicodeString Name;
};

}  // namespace vemora
