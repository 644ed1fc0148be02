/*
 * Turns report styles into the workbook's cell formats. AddStyle fills a TBiffXF from a grid
 * style, taking the number format from FormatIndex, the font from CreateFont and the frame lines
 * from Border, then hands it to the workbook and gets an index back. FXFi remembers that index per
 * style, fill and direction, so a combination is built once; GetStyle only reads it and gives -1
 * until AddStyle has run.
 */
#include "export/xls/BiffStyles.h"

#include <cmath>

#include "export/common/frxExportMatrix.h"
#include "export/xls/BiffWorkbook.h"
#include "platform/graphics/Colors.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxFrame.h"
#include "report/frxHighlight.h"

namespace vemora {

namespace {

// A printf-style display format with no workbook equivalent.
struct EInvalidFRFormat {};

// The last character picks the conversion and the digits between the dot and it give the decimals:
// "%2.2n" has n = 2, zeros = "0.00" and the result "#,##0.00". Without a dot n stays 0.
// FormatIndex takes the empty result of 'g' as format 0 and catches the throw for an unknown
// letter.
UnicodeString PrintfToExcel(const UnicodeString& f) {
  // n: the number between the first "." and the last character.
  int n = 0;
  const size_t dot = f.find(u'.');
  if (dot != UnicodeString::npos) n = StrToInt(UnicodeStringView(f).substr(dot + 1, f.size() - dot - 2));
  const UnicodeString zeros = n == 0 ? UnicodeString(u"0") : u"0." + UnicodeString(static_cast<size_t>(n), u'0');
  switch (f.back()) {
    case u'd': return u"#." + UnicodeString(static_cast<size_t>(n), u'#');
    case u'f': return zeros;
    case u'g': return {};
    case u'n': return u"#,##" + zeros;
    case u'm': {
      const UnicodeString number = u"#,##" + zeros;
      const UnicodeString& sym = FormatSettings().CurrencyString;
      switch (FormatSettings().CurrencyFormat) {
        case 0: return sym + number;
        case 1: return number + sym;
        case 2: return sym + u" " + number;
        default: return number + u" " + sym;
      }
    }
    default: throw EInvalidFRFormat();
  }
}

}  // namespace

TfrxBiffStyles::TfrxBiffStyles(int StylesCount, TBiffWorkbook* Workbook, int TSW)
    : FXFi(static_cast<size_t>(std::max(StylesCount, 0)) * 4, -1), FWorkbook(Workbook), FTSW(TSW) {}

// Four entries per style: style 3 with fill and right-to-left is 3 * 4 + 1 + 2 = 15. The range
// check guards both readers and AddStyle's write.
int TfrxBiffStyles::Slot(int StyleIndex, bool Background, bool RTL) const {
  if (StyleIndex < 0 || static_cast<size_t>(StyleIndex) * 4 >= FXFi.size())
    throw Exception("StyleIndex is out of bounds");
  return StyleIndex * 4 + (Background ? 1 : 0) + (RTL ? 2 : 0);
}

int TfrxBiffStyles::GetStyle(int StyleIndex, bool Background, bool RTL) const {
  return FXFi[static_cast<size_t>(Slot(StyleIndex, Background, RTL))];
}

int TfrxBiffStyles::CreateFont(const TFont* Font, TSubStyle SubStyle) {
  auto* f = new TBiffFont();
  const int ppi = Font->PixelsPerInch() > 0 ? Font->PixelsPerInch() : 96;
  // Pixels to twips, 1440 to the inch; the sign flips because a font's character height is
  // negative: -16 at 96 ppi gives 240 twips.
  f->Data.Height = -MulDiv(Font->Height(), 1440, ppi);
  const TFontStyles st = Font->Style();
  f->Data.Options = static_cast<uint16_t>(((st & (1 << fsItalic)) ? 2 : 0) | ((st & (1 << fsStrikeOut)) ? 8 : 0));
  if (SubStyle == ssSubscript) f->Data.Esc = feSubScript;
  if (SubStyle == ssSuperscript) f->Data.Esc = feSuperScript;
  f->Data.Color = static_cast<uint16_t>(FWorkbook->AddColor(Font->Color()));
  f->Data.Weight = (st & (1 << fsBold)) ? 700 : 400;
  f->Data.Underline = (st & (1 << fsUnderline)) ? 1 : 0;
  f->Data.Family = Font->Pitch() == fpFixed ? ffModern : ffNone;
  f->Data.Charset = Font->Charset();
  f->Name = Font->Name();
  return FWorkbook->AddFont(f);
}

int TfrxBiffStyles::FormatIndex(const UnicodeString& FormatStr, int Kind) {
  if (FormatStr.empty()) {
    switch (Kind) {
      case fkNumeric: return 2;
      case fkDateTime: return 22;
      default: return 0;
    }
  }
  UnicodeString text;
  if (FormatStr[0] == u'%') {
    try {
      text = PrintfToExcel(FormatStr);
      if (text.empty()) return 0;
    } catch (...) {
      text = FormatStr;  // an unknown or malformed format stays as written
    }
  } else {
    // A bare % in a workbook format would multiply the value by 100, so it is escaped to print as
    // a plain character: "0.0%" becomes "0.0\%".
    for (char16_t c : FormatStr) {
      if (c == u'%') text += u'\\';
      text += c;
    }
  }
  return FWorkbook->AddFormat(text, -1);
}

void TfrxBiffStyles::Border(const TfrxFrameLine* Line, TBiffLine& Out) {
  Out.Color = static_cast<uint8_t>(FWorkbook->AddColor(Line->Color()));
  Out.Style = lsNone;
  const double w = Line->Width();
  if (w <= 0.000001) return;
  TBiffLineStyle s = lsNone;
  switch (Line->Style()) {
    case fsSolid:
      if (w <= 1.5) s = lsThin;
      if (w >= 1.5 && w <= 2.5) s = lsMedium;
      if (w >= 2.5) s = lsThick;
      break;
    case fsDash:
      if (w <= 1.5) s = lsDashed;
      if (w >= 1.5) s = lsMediumDashed;
      break;
    case fsDot: s = lsDotted; break;
    case fsDashDot:
      if (w <= 1.5) s = lsThinDashDotted;
      if (w >= 1.5) s = lsMediumDashDotted;
      break;
    case fsDashDotDot:
      if (w <= 1.5) s = lsThinDashDotDotted;
      if (w >= 1.5) s = lsMediumDashDotDotted;
      break;
    case fsDouble: s = lsDouble; break;
    case fsAltDot: s = lsHair; break;
    case fsSquare: s = lsThin; break;
  }
  Out.Style = s;
}

int TfrxBiffStyles::AddStyle(int StyleIndex, const TfrxIEMStyle* Style, bool Background, bool RTL) {
  const int slot = Slot(StyleIndex, Background, RTL);
  if (FXFi[static_cast<size_t>(slot)] >= 0) return FXFi[static_cast<size_t>(slot)];

  auto* xf = new TBiffXF();
  TBiffXfData& d = xf->Data;
  d.Parent = 0;
  static const TBiffXFHAlign kH[] = {xfhaLeft, xfhaRight, xfhaCentered, xfhaJustified};  // by TfrxHAlign
  static const TBiffXFVAlign kV[] = {xfvaTop, xfvaBottom, xfvaCentered};                  // by TfrxVAlign
  // Turned text swaps its axes, so each alignment is looked up from the other one: at 90 degrees
  // the top of the text faces left and its start faces down, at 270 the reverse.
  if (Style->Rotation == 90) {
    static const TBiffXFHAlign h[] = {xfhaLeft, xfhaRight, xfhaCentered};  // top 1, bottom 3, center 2
    static const TBiffXFVAlign v[] = {xfvaBottom, xfvaTop, xfvaCentered, xfvaJustified};
    d.HAlign = h[Style->VAlign];
    d.VAlign = v[Style->HAlign];
  } else if (Style->Rotation == 270) {
    static const TBiffXFHAlign h[] = {xfhaRight, xfhaLeft, xfhaCentered};  // top 3, bottom 1, center 2
    static const TBiffXFVAlign v[] = {xfvaTop, xfvaBottom, xfvaCentered, xfvaJustified};
    d.HAlign = h[Style->VAlign];
    d.VAlign = v[Style->HAlign];
  } else {
    d.HAlign = kH[Style->HAlign];
    d.VAlign = kV[Style->VAlign];
  }
  d.Direction = RTL ? xftdRTL : xftdLTR;
  d.WordWrap = Style->WordWrap;
  // Brings the angle into -179..180, then into the record's scale, where 0..90 turns
  // counterclockwise and 91..180 means 1..90 clockwise: 45 stays 45, 315 becomes -45 and is stored
  // as 135. Steeper angles, such as 180, are written as unrotated.
  int angle = Style->Rotation % 360;
  if (angle < 0) angle += 360;
  if (angle > 180) angle -= 360;
  if (angle >= 1 && angle <= 90)
    d.Rotation = static_cast<uint8_t>(angle);
  else if (angle <= -1 && angle >= -90)
    d.Rotation = static_cast<uint8_t>(90 - angle);
  else
    d.Rotation = 0;
  if (Style->HAlign == haLeft && Style->ParagraphGap > 1 && FTSW > 0)
    d.Indent = static_cast<uint8_t>(Round(Style->ParagraphGap / 25.4 * 96 / FTSW) & 7);
  if (Style->FrameTyp & (1 << ftLeft)) Border(Style->LeftLine.get(), d.L);
  if (Style->FrameTyp & (1 << ftTop)) Border(Style->TopLine.get(), d.T);
  if (Style->FrameTyp & (1 << ftRight)) Border(Style->RightLine.get(), d.R);
  if (Style->FrameTyp & (1 << ftBottom)) Border(Style->BottomLine.get(), d.B);
  uint8_t pattern = 0;
  if (Background && Style->Color != clNone) {
    switch (Style->BrushStyle) {
      case bsSolid: case bsClear: pattern = 1; break;
      case bsHorizontal: pattern = 11; break;
      case bsVertical: pattern = 12; break;
      case bsFDiagonal: pattern = 13; break;
      case bsBDiagonal: pattern = 14; break;
      case bsCross: pattern = 15; break;
      case bsDiagCross: pattern = 16; break;
    }
  }
  d.Patt = pattern;
  // A solid fill is painted in the pattern colour, so the cell's colour goes there; a hatch draws
  // black lines over the cell's colour, which then is the background.
  if (pattern == 1) {
    d.PattColor = static_cast<uint16_t>(FWorkbook->AddColor(Style->Color));
    d.PattBgColor = 65;
  } else {
    d.PattBgColor = static_cast<uint16_t>(FWorkbook->AddColor(Style->Color));
    d.PattColor = static_cast<uint16_t>(FWorkbook->AddColor(clBlack));
  }
  const TfrxFormat* fmt = Style->DisplayFormat();
  d.Format = static_cast<uint16_t>(FormatIndex(fmt->FormatStr(), fmt->Kind()));
  d.Font = static_cast<uint16_t>(CreateFont(Style->Font.get(), ssNormal));
  d.UsedAttrs = 63;
  // The workbook takes xf over and frees it if an equal one is registered, so neither xf nor d may
  // be used after this call. Different slots can therefore share an index.
  const int index = FWorkbook->AddXF(xf);
  FXFi[static_cast<size_t>(slot)] = index;
  return index;
}

}  // namespace vemora
