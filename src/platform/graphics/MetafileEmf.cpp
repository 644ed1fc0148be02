// The enhanced metafile reader: walks the records after the header and hands each one the player
// knows to the device context. Every record's size is checked against the file and every read
// inside it against the record (TRecordReader); a record that does not hold together ends the
// picture.

#include <cmath>

#include "platform/graphics/MetafilePlayer_p.h"
#include "platform/rtl/CodePages.h"

namespace vemora::mf {

namespace {

// Types without a case in TEmfReader::Record are skipped. The 16-bit point records 85 to 89 follow
// the order of 2 to 6, and Record relies on this to fold them together.
enum : uint32_t {
  EMR_HEADER = 1, EMR_POLYBEZIER = 2, EMR_POLYGON = 3, EMR_POLYLINE = 4, EMR_POLYBEZIERTO = 5,
  EMR_POLYLINETO = 6, EMR_POLYPOLYLINE = 7, EMR_POLYPOLYGON = 8, EMR_SETWINDOWEXTEX = 9,
  EMR_SETWINDOWORGEX = 10, EMR_SETVIEWPORTEXTEX = 11, EMR_SETVIEWPORTORGEX = 12, EMR_EOF = 14,
  EMR_SETPIXELV = 15, EMR_SETMAPMODE = 17, EMR_SETBKMODE = 18, EMR_SETPOLYFILLMODE = 19,
  EMR_SETTEXTALIGN = 22, EMR_SETTEXTCOLOR = 24, EMR_SETBKCOLOR = 25, EMR_OFFSETCLIPRGN = 26,
  EMR_MOVETOEX = 27, EMR_EXCLUDECLIPRECT = 29, EMR_INTERSECTCLIPRECT = 30, EMR_SCALEVIEWPORTEXTEX = 31,
  EMR_SCALEWINDOWEXTEX = 32, EMR_SAVEDC = 33, EMR_RESTOREDC = 34, EMR_SETWORLDTRANSFORM = 35,
  EMR_MODIFYWORLDTRANSFORM = 36, EMR_SELECTOBJECT = 37, EMR_CREATEPEN = 38, EMR_CREATEBRUSHINDIRECT = 39,
  EMR_DELETEOBJECT = 40, EMR_ANGLEARC = 41, EMR_ELLIPSE = 42, EMR_RECTANGLE = 43, EMR_ROUNDRECT = 44,
  EMR_ARC = 45, EMR_CHORD = 46, EMR_PIE = 47, EMR_CREATEPALETTE = 49, EMR_LINETO = 54, EMR_ARCTO = 55,
  EMR_SETARCDIRECTION = 57, EMR_BEGINPATH = 59, EMR_ENDPATH = 60, EMR_CLOSEFIGURE = 61, EMR_FILLPATH = 62,
  EMR_STROKEANDFILLPATH = 63, EMR_STROKEPATH = 64, EMR_SELECTCLIPPATH = 67, EMR_ABORTPATH = 68,
  EMR_FILLRGN = 71, EMR_PAINTRGN = 74, EMR_EXTSELECTCLIPRGN = 75, EMR_BITBLT = 76, EMR_STRETCHBLT = 77,
  EMR_SETDIBITSTODEVICE = 80, EMR_STRETCHDIBITS = 81, EMR_EXTCREATEFONTINDIRECTW = 82, EMR_EXTTEXTOUTA = 83,
  EMR_EXTTEXTOUTW = 84, EMR_POLYBEZIER16 = 85, EMR_POLYGON16 = 86, EMR_POLYLINE16 = 87,
  EMR_POLYBEZIERTO16 = 88, EMR_POLYLINETO16 = 89, EMR_POLYPOLYLINE16 = 90, EMR_POLYPOLYGON16 = 91,
  EMR_CREATEMONOBRUSH = 93, EMR_CREATEDIBPATTERNBRUSHPT = 94, EMR_EXTCREATEPEN = 95,
};

constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
// Records of a real picture never come near this; a count beyond it is a lie.
constexpr uint32_t kMaxPoints = 1 << 24;

// Keeps the three colour bytes of a COLORREF and drops the top byte, which can hold palette flags:
// 0x020000FF becomes 0x000000FF, plain red.
TColor Colorref(uint32_t v) { return static_cast<TColor>(v & 0x00FFFFFF); }

// Points after the bounds and the count: 32-bit pairs, or 16-bit pairs.
bool ReadPoints(TRecordReader& r, size_t off, uint32_t count, bool small, std::vector<TDPoint>& out) {
  // The 64-bit size keeps each * count from wrapping. Both tests come before the resize, so a
  // false count cannot make out larger than the record could fill.
  const uint64_t each = small ? 4 : 8;
  if (count > kMaxPoints || !r.Need(off, each * count)) return false;
  out.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t p = off + static_cast<size_t>(i * each);
    out[i] = small ? TDPoint{double(r.I16(p)), double(r.I16(p + 2))} : TDPoint{double(r.I32(p)), double(r.I32(p + 4))};
  }
  return true;
}

// RGNDATA: header (size, type, count, region size, bounds), then the rectangles.
std::optional<TRegion> ReadRegion(TRecordReader& r, size_t off, uint32_t size, const TXForm& map) {
  // A size below the 32-byte header gives no region but leaves the reader intact, while a
  // rectangle count that does not fit fails it and so ends the picture. The count is compared by
  // division to avoid overflow: size 64 leaves 32 bytes, room for two rectangles of 16.
  if (size < 32 || !r.Need(off, size)) return std::nullopt;
  const uint32_t count = r.U32(off + 8);
  if (count > (size - 32) / 16) {
    r.Fail();
    return std::nullopt;
  }
  TRegion region;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t p = off + 32 + static_cast<size_t>(i) * 16;
    // Two opposite corners are mapped, then sorted with min and max, because a mapping that
    // mirrors an axis would swap left and right or top and bottom. Edges are rounded rather than
    // sizes, so rectangles that share an edge still meet after scaling.
    double l, t, rr, b;
    map.Apply(r.I32(p), r.I32(p + 4), l, t);
    map.Apply(r.I32(p + 8), r.I32(p + 12), rr, b);
    const TRect rect{static_cast<int32_t>(std::lround(std::min(l, rr))), static_cast<int32_t>(std::lround(std::min(t, b))),
                     static_cast<int32_t>(std::lround(std::max(l, rr))), static_cast<int32_t>(std::lround(std::max(t, b)))};
    region = region.United(TRegion::FromRect(rect));
  }
  return region;
}

// Checks the data as ReadRegion does, but returns the rectangles as stored: those of fill records
// go to the player's FillRects without the device mapping that clip regions need. A size below 32
// gives an empty list without failing the reader.
std::vector<TRect> RegionRects(TRecordReader& r, size_t off, uint32_t size) {
  std::vector<TRect> rects;
  if (size < 32 || !r.Need(off, size)) return rects;
  const uint32_t count = r.U32(off + 8);
  if (count > (size - 32) / 16) {
    r.Fail();
    return rects;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const size_t p = off + 32 + static_cast<size_t>(i) * 16;
    rects.push_back(TRect{r.I32(p), r.I32(p + 4), r.I32(p + 8), r.I32(p + 12)});
  }
  return rects;
}

// Six 32-bit floats, 24 bytes in all. Callers test r.Ok() before using the result, so a matrix cut
// off by the record's end is not applied.
TXForm ReadXForm(TRecordReader& r, size_t off) {
  TXForm m;
  m.M11 = r.F32(off);
  m.M12 = r.F32(off + 4);
  m.M21 = r.F32(off + 8);
  m.M22 = r.F32(off + 12);
  m.Dx = r.F32(off + 16);
  m.Dy = r.F32(off + 20);
  return m;
}

// A bitmap given by offsets from the record's start; empty views when absent.
void ReadDib(TRecordReader& r, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits, uint32_t cbBits, std::string_view& info,
             std::string_view& bits) {
  // Cleared first, so that an absent bitmap (cbBmi 0) leaves both views empty without failing the
  // reader. Callers can then tell a missing bitmap from a damaged one by r.Ok().
  info = {};
  bits = {};
  if (cbBmi == 0) return;
  info = r.Bytes(offBmi, cbBmi);
  bits = r.Bytes(offBits, cbBits);
}

// Follows the LOGBRUSH styles: 1 is the null brush and 2 a hatch. Other values become a solid
// brush of the given colour, so an unsupported style still fills.
TMfBrush BrushOf(uint32_t style, uint32_t color, uint32_t hatch) {
  TMfBrush b;
  b.Style = style == 1 ? 1 : style == 2 ? 2 : 0;
  b.Color = Colorref(color);
  b.Hatch = hatch;
  return b;
}

// The colour of a pattern brush: the first pixel of its bitmap, else grey.
TColor PatternColor(std::string_view info, std::string_view bits) {
  // 48 bytes are a 40-byte header and two palette entries, the least a one-bit bitmap needs. An
  // empty info view, as ReadDib gives for a missing bitmap, fails here and ends in grey.
  if (info.size() >= 40 + 8 && bits.size() >= 1) {
    const auto* b = reinterpret_cast<const uint8_t*>(info.data());
    const uint16_t bitCount = static_cast<uint16_t>(b[14] | b[15] << 8);
    const auto* px = reinterpret_cast<const uint8_t*>(bits.data());
    if (bitCount <= 8) {
      // The leftmost pixel sits in the high bits of the first byte: at 4 bits per pixel 0x3A gives
      // index 3, whose palette entry starts at 40 + 3 * 4 = 52. Entries are stored blue, green,
      // red, reserved, hence the reversed reads, and an index past the palette falls through to
      // grey.
      const unsigned index = bitCount == 1 ? px[0] >> 7 : bitCount == 4 ? px[0] >> 4 : px[0];
      if (40 + index * 4 + 3 < info.size()) return RGB(b[40 + index * 4 + 2], b[40 + index * 4 + 1], b[40 + index * 4]);
    } else if (bits.size() >= 3) {
      return RGB(px[2], px[1], px[0]);
    }
  }
  return RGB(128, 128, 128);
}

// Turns the record stream into calls on a player. It holds a reference to the player and a view of
// the bytes, so both must outlive it. FDeviceToCanvas has to be set before Run, since clip region
// records read it while playing.
class TEmfReader {
 public:
  TEmfReader(TPlayer& Player, std::string_view Bytes) : P(Player), FBytes(Bytes) {}
  // Plays the records from the one after the header; stops at EOF, at the end of the bytes or
  // at the first malformed record.
  void Run(size_t start);
  // Reference-device pixels to canvas pixels, for regions given in device units.
  TXForm FDeviceToCanvas;

 private:
  bool Record(uint32_t type, TRecordReader& r);
  UnicodeString Text(TRecordReader& r, size_t offEmrText, bool wide, std::vector<double>& dx, uint32_t& options,
                     double rect[4], TDPoint& ref);

  TPlayer& P;
  std::string_view FBytes;
};

// Record's return value and the reader's own state are both tested after each record, so a case
// may return true after a failed read and playing still stops. What was drawn up to then stays on
// the canvas.
void TEmfReader::Run(size_t pos) {
  while (pos + 8 <= FBytes.size()) {
    const auto* rec = reinterpret_cast<const uint8_t*>(FBytes.data() + pos);
    TRecordReader head(rec, 8);
    const uint32_t type = head.U32(0), size = head.U32(4);
    // A size of at least 8 makes every pass advance, so a zero size cannot loop for ever. The
    // remaining length is found by subtraction, which cannot wrap as pos is within the bytes: at
    // pos 100 of 120, a size of 24 exceeds the 20 left and ends the picture.
    if (size < 8 || size % 4 != 0 || size > FBytes.size() - pos) return;
    if (type == EMR_EOF) return;
    TRecordReader r(rec, size);
    if (!Record(type, r) || !r.Ok()) return;
    pos += size;
  }
}

// Reads the EMRTEXT block at off: reference point, character count, string offset, options,
// rectangle and advance offset. The two offsets count from the start of the record, not from off.
// dx is left untouched when there are no advances, otherwise it gets one entry per character.
UnicodeString TEmfReader::Text(TRecordReader& r, size_t off, bool wide, std::vector<double>& dx, uint32_t& options,
                               double rect[4], TDPoint& ref) {
  ref = {double(r.I32(off)), double(r.I32(off + 4))};
  const uint32_t chars = r.U32(off + 8), offString = r.U32(off + 12);
  options = r.U32(off + 16);
  for (int i = 0; i < 4; ++i) rect[i] = r.I32(off + 20 + 4 * i);
  const uint32_t offDx = r.U32(off + 36);
  UnicodeString text;
  // A character takes at least one byte, so a count above the record's size is false. Failing here
  // keeps the resize below within bounds.
  if (chars > r.Size()) {
    r.Fail();
    return text;
  }
  const std::string_view raw = r.Bytes(offString, uint64_t(chars) * (wide ? 2 : 1));
  if (!r.Ok()) return text;
  if (wide) {
    text.resize(chars);
    // Units are put together byte by byte, low byte first, so the string may start at an odd
    // offset and the result does not depend on the host's byte order.
    for (uint32_t i = 0; i < chars; ++i)
      text[i] = static_cast<char16_t>(static_cast<uint8_t>(raw[2 * i]) | static_cast<uint8_t>(raw[2 * i + 1]) << 8);
  } else {
    text = AnsiToUnicode(raw);
  }
  // Advances are optional: a zero offset or one past the record means none.
  if (offDx != 0 && r.Has(offDx, uint64_t(chars) * 4)) {
    dx.resize(chars);
    for (uint32_t i = 0; i < chars; ++i) dx[i] = r.I32(offDx + 4 * i);
  }
  return text;
}

// Plays one record; false ends the picture. Offsets count from the record's start, so type and
// size fill bytes 0 to 7 and parameters begin at 8. Drawing records that carry a bounds rectangle
// have it at 8 to 23, which is why their own data starts at 24; the bounds are not used.
bool TEmfReader::Record(uint32_t type, TRecordReader& r) {
  // A reference to the player's state: plain attributes such as colours and text alignment are
  // written straight into it, while mapping, clipping and object selection go through the player's
  // methods.
  TMfState& s = P.State();
  std::vector<TDPoint> pts;
  switch (type) {
    case EMR_POLYBEZIER: case EMR_POLYGON: case EMR_POLYLINE: case EMR_POLYBEZIERTO: case EMR_POLYLINETO:
    case EMR_POLYBEZIER16: case EMR_POLYGON16: case EMR_POLYLINE16: case EMR_POLYBEZIERTO16: case EMR_POLYLINETO16: {
      const bool small = type >= EMR_POLYBEZIER16;
      if (!ReadPoints(r, 28, r.U32(24), small, pts)) return false;
      // Maps a 16-bit type to its 32-bit twin, so one switch serves both: EMR_POLYLINE16 gives 87
      // - 85 + 2 = 4, EMR_POLYLINE.
      switch (small ? type - EMR_POLYBEZIER16 + EMR_POLYBEZIER : type) {
        case EMR_POLYBEZIER: P.PolyBezier(pts); break;
        case EMR_POLYGON: P.Polygon(pts); break;
        case EMR_POLYLINE: P.Polyline(pts); break;
        case EMR_POLYBEZIERTO: P.PolyBezierTo(pts); break;
        default: P.PolylineTo(pts); break;
      }
      return true;
    }
    case EMR_POLYPOLYLINE: case EMR_POLYPOLYGON: case EMR_POLYPOLYLINE16: case EMR_POLYPOLYGON16: {
      const bool small = type >= EMR_POLYPOLYLINE16;
      const uint32_t polys = r.U32(24), total = r.U32(28);
      // The point counts of the shapes start at 32, and the points of all shapes follow them in
      // one run. The counts must be proved to fit before the offset of the points can be derived
      // from polys.
      if (polys > kMaxPoints || !r.Need(32, uint64_t(polys) * 4)) return false;
      if (!ReadPoints(r, 32 + size_t(polys) * 4, total, small, pts)) return false;
      std::vector<std::vector<TDPoint>> shapes;
      uint64_t at = 0;
      for (uint32_t i = 0; i < polys; ++i) {
        const uint32_t n = r.U32(32 + size_t(i) * 4);
        // at never exceeds total, so the subtraction cannot wrap. With a total of 7, counts of 3
        // and 4 pass, while 5 and 4 fail at the second (4 > 2). Drawing waits until the loop is
        // done, so a bad count draws none of the shapes.
        if (n > total - at) return false;
        shapes.emplace_back(pts.begin() + static_cast<ptrdiff_t>(at), pts.begin() + static_cast<ptrdiff_t>(at + n));
        at += n;
      }
      if (type == EMR_POLYPOLYGON || type == EMR_POLYPOLYGON16)
        P.PolyPolygon(shapes);
      else
        P.PolyPolyline(shapes);
      return true;
    }
    case EMR_SETWINDOWEXTEX: P.SetWindowExt(r.I32(8), r.I32(12)); return true;
    case EMR_SETWINDOWORGEX: P.SetWindowOrg(r.I32(8), r.I32(12)); return true;
    case EMR_SETVIEWPORTEXTEX: P.SetViewportExt(r.I32(8), r.I32(12)); return true;
    case EMR_SETVIEWPORTORGEX: P.SetViewportOrg(r.I32(8), r.I32(12)); return true;
    case EMR_SCALEVIEWPORTEXTEX: case EMR_SCALEWINDOWEXTEX: {
      const double xn = r.I32(8), xd = r.I32(12), yn = r.I32(16), yd = r.I32(20);
      // A zero denominator skips the record and leaves the extent as it was. Otherwise the current
      // extent is scaled in floating point, so fractions survive repeated scaling: 25 scaled by
      // 1/2 is 12.5, not 12.
      if (xd == 0 || yd == 0) return true;
      if (type == EMR_SCALEVIEWPORTEXTEX)
        P.SetViewportExt(s.VpExt.X * xn / xd, s.VpExt.Y * yn / yd);
      else
        P.SetWindowExt(s.WinExt.X * xn / xd, s.WinExt.Y * yn / yd);
      return true;
    }
    case EMR_SETPIXELV: P.SetPixel(r.I32(8), r.I32(12), Colorref(r.U32(16))); return true;
    case EMR_SETMAPMODE: P.SetMapMode(r.I32(8)); return true;
    case EMR_SETBKMODE: s.BkMode = r.I32(8); return true;
    case EMR_SETPOLYFILLMODE: s.PolyFillMode = r.I32(8); return true;
    case EMR_SETTEXTALIGN: s.TextAlign = r.U32(8); return true;
    case EMR_SETTEXTCOLOR: s.TextColor = Colorref(r.U32(8)); return true;
    case EMR_SETBKCOLOR: s.BkColor = Colorref(r.U32(8)); return true;
    case EMR_SETARCDIRECTION: s.ArcDirection = r.I32(8); return true;
    case EMR_OFFSETCLIPRGN: P.OffsetClip(r.I32(8), r.I32(12)); return true;
    case EMR_MOVETOEX: P.MoveTo(r.I32(8), r.I32(12)); return true;
    case EMR_LINETO: P.LineTo(r.I32(8), r.I32(12)); return true;
    case EMR_EXCLUDECLIPRECT: P.ExcludeClipRect(r.I32(8), r.I32(12), r.I32(16), r.I32(20)); return true;
    case EMR_INTERSECTCLIPRECT: P.IntersectClipRect(r.I32(8), r.I32(12), r.I32(16), r.I32(20)); return true;
    case EMR_SAVEDC: P.SaveDC(); return true;
    case EMR_RESTOREDC: P.RestoreDC(r.I32(8)); return true;
    case EMR_SETWORLDTRANSFORM: {
      const TXForm m = ReadXForm(r, 8);
      // A failed read skips the call, and Run then stops on r.Ok() although this returns true. The
      // cases that create objects use the same pattern, so a half-read object is never stored.
      if (r.Ok()) P.SetWorldTransform(m);
      return true;
    }
    case EMR_MODIFYWORLDTRANSFORM: {
      const TXForm m = ReadXForm(r, 8);
      const uint32_t mode = r.U32(32);
      if (r.Ok()) P.ModifyWorldTransform(m, mode);
      return true;
    }
    case EMR_SELECTOBJECT: {
      const uint32_t ih = r.U32(8);
      // The high bit marks a stock object, which no record creates: 0x80000005 selects stock
      // object 5, while 5 alone selects the object the file stored under that number.
      if (ih & 0x80000000u)
        P.SelectStock(ih & 0x7FFFFFFFu);
      else
        P.SelectObject(ih);
      return true;
    }
    case EMR_CREATEPEN: {
      TMfObject o;
      o.Kind = TMfObject::okPen;
      o.Pen.Style = r.U32(12);
      o.Pen.Width = r.I32(16);
      // A LOGPEN has no geometric flag, so the width decides: 0 and 1 are cosmetic and wider pens
      // are not. The width is stored as a point of which x counts; its y at offset 20 is skipped.
      o.Pen.Cosmetic = o.Pen.Width <= 1;
      o.Pen.Color = Colorref(r.U32(24));
      if (r.Ok()) P.SetObject(r.U32(8), o);
      return true;
    }
    case EMR_EXTCREATEPEN: {
      TMfObject o;
      o.Kind = TMfObject::okPen;
      const uint32_t style = r.U32(28);
      o.Pen.Style = style;
      o.Pen.Width = r.U32(32);
      // PS_GEOMETRIC (0x10000) pens scale with the picture; cosmetic ones stay one pixel.
      o.Pen.Cosmetic = (style & 0x000F0000u) == 0;
      const uint32_t brushStyle = r.U32(36);
      o.Pen.Color = Colorref(r.U32(40));
      // Brush style 1 is the null brush, so the pen must draw nothing. The low four bits, which
      // hold the line style, are replaced by 5 (PS_NULL) and the type and cap bits are kept:
      // 0x00010000 becomes 0x00010005.
      if (brushStyle == 1) o.Pen.Style = (style & ~0x0Fu) | 5;
      if (r.Ok()) P.SetObject(r.U32(8), o);
      return true;
    }
    case EMR_CREATEBRUSHINDIRECT: {
      TMfObject o;
      o.Kind = TMfObject::okBrush;
      o.Brush = BrushOf(r.U32(12), r.U32(16), r.U32(20));
      if (r.Ok()) P.SetObject(r.U32(8), o);
      return true;
    }
    case EMR_CREATEMONOBRUSH: case EMR_CREATEDIBPATTERNBRUSHPT: {
      std::string_view info, bits;
      ReadDib(r, r.U32(16), r.U32(20), r.U32(24), r.U32(28), info, bits);
      TMfObject o;
      o.Kind = TMfObject::okBrush;
      // The pattern is reduced to a solid brush of one colour. A record without a bitmap gives
      // grey, while one whose bitmap lies outside the record fails the reader and stores no brush.
      o.Brush = TMfBrush{0, PatternColor(info, bits), 0};
      if (r.Ok()) P.SetObject(r.U32(8), o);
      return true;
    }
    case EMR_CREATEPALETTE: {
      TMfObject o;
      // The palette's colours are not read. Its handle is registered with a kind of its own, so
      // that it does not pass for a pen, brush or font.
      o.Kind = TMfObject::okOther;
      P.SetObject(r.U32(8), o);
      return true;
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
      TMfObject o;
      o.Kind = TMfObject::okFont;
      TMfFont& f = o.Font;
      f.Height = r.I32(12);
      f.Escapement = r.I32(20);
      f.Weight = r.I32(28);
      f.Italic = r.U8(32) != 0;
      f.Underline = r.U8(33) != 0;
      f.StrikeOut = r.U8(34) != 0;
      f.Charset = r.U8(35);
      f.Face.clear();
      // The face name holds at most 32 UTF-16 units and may lack a terminating zero. Has only asks
      // whether the bytes are there, so a record that ends inside the name gives a shorter name
      // instead of failing the reader.
      for (size_t i = 0; i < 32 && r.Has(40 + 2 * i, 2); ++i) {
        const char16_t c = r.U16(40 + 2 * i);
        if (c == 0) break;
        f.Face += c;
      }
      if (r.Ok()) P.SetObject(r.U32(8), o);
      return true;
    }
    case EMR_DELETEOBJECT: P.DeleteObject(r.U32(8)); return true;
    case EMR_ANGLEARC: P.AngleArc(r.I32(8), r.I32(12), r.U32(16), r.F32(20), r.F32(24)); return true;
    case EMR_ELLIPSE: P.Ellipse(r.I32(8), r.I32(12), r.I32(16), r.I32(20)); return true;
    case EMR_RECTANGLE: P.Rectangle(r.I32(8), r.I32(12), r.I32(16), r.I32(20)); return true;
    case EMR_ROUNDRECT:
      P.RoundRect(r.I32(8), r.I32(12), r.I32(16), r.I32(20), r.I32(24), r.I32(28));
      return true;
    case EMR_ARC: case EMR_CHORD: case EMR_PIE: case EMR_ARCTO: {
      const int kind = type == EMR_ARC ? 0 : type == EMR_CHORD ? 1 : type == EMR_PIE ? 2 : 3;
      // All eight coordinates, the box and then the two points that bound the arc, are read before
      // the test, so a truncated record draws nothing.
      const double v[8] = {double(r.I32(8)), double(r.I32(12)), double(r.I32(16)), double(r.I32(20)),
                           double(r.I32(24)), double(r.I32(28)), double(r.I32(32)), double(r.I32(36))};
      if (r.Ok()) P.Arc(kind, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
      return true;
    }
    case EMR_BEGINPATH: P.BeginPath(); return true;
    case EMR_ENDPATH: P.EndPath(); return true;
    case EMR_CLOSEFIGURE: P.CloseFigure(); return true;
    case EMR_FILLPATH: P.FillPath(); return true;
    case EMR_STROKEANDFILLPATH: P.StrokeAndFillPath(); return true;
    case EMR_STROKEPATH: P.StrokePath(); return true;
    case EMR_ABORTPATH: P.AbortPath(); return true;
    case EMR_SELECTCLIPPATH: P.SelectClipPath(r.I32(8)); return true;
    case EMR_EXTSELECTCLIPRGN: {
      const uint32_t size = r.U32(8);
      const int32_t mode = r.I32(12);
      // No region data is valid with mode 5 (RGN_COPY), where it removes the clip. With other
      // modes there is nothing to combine, so the clip stays as it is.
      if (size == 0) {
        if (mode == 5) P.CombineClip(std::nullopt, 5);
        return true;
      }
      // Clip regions are in device units: only the device-to-canvas mapping applies.
      std::optional<TRegion> region = ReadRegion(r, 16, size, FDeviceToCanvas);
      if (!r.Ok()) return false;
      P.CombineClip(region, mode);
      return true;
    }
    case EMR_FILLRGN: case EMR_PAINTRGN: {
      const uint32_t size = r.U32(24);
      const bool fill = type == EMR_FILLRGN;
      // EMR_FILLRGN has a brush handle at 28, which pushes its region data to 32; EMR_PAINTRGN has
      // none, so its data starts at 28.
      std::vector<TRect> rects = RegionRects(r, fill ? 32 : 28, size);
      if (!r.Ok()) return false;
      P.FillRects(rects, nullptr);
      return true;
    }
    case EMR_BITBLT: case EMR_STRETCHBLT: {
      const int32_t xd = r.I32(24), yd = r.I32(28), wd = r.I32(32), hd = r.I32(36);
      const uint32_t rop = r.U32(40);
      if (!r.Ok()) return false;
      if (r.Size() < (type == EMR_STRETCHBLT ? 108u : 100u)) {
        // A transfer without a source bitmap may end after the raster operation.
        P.StretchDib(xd, yd, wd, hd, 0, 0, 0, 0, {}, {}, rop);
        return true;
      }
      const int32_t xs = r.I32(44), ys = r.I32(48);
      const uint32_t offBmi = r.U32(84), cbBmi = r.U32(88), offBits = r.U32(92), cbBits = r.U32(96);
      // EMR_BITBLT has no source size and copies one to one, so the destination size stands in.
      // EMR_STRETCHBLT appends its own at 100 and 104, hence the larger minimum of 108 bytes
      // above.
      int32_t ws = wd, hs = hd;
      if (type == EMR_STRETCHBLT) {
        ws = r.I32(100);
        hs = r.I32(104);
      }
      std::string_view info, bits;
      ReadDib(r, offBmi, cbBmi, offBits, cbBits, info, bits);
      if (!r.Ok()) return false;
      // Without a bitmap the raster operation alone decides the result, as when a rectangle is
      // filled with the brush, so the source rectangle is passed as zeros.
      if (cbBmi == 0) {
        P.StretchDib(xd, yd, wd, hd, 0, 0, 0, 0, {}, {}, rop);
        return true;
      }
      // Source coordinates count from the top of the bitmap.
      P.StretchDib(xd, yd, wd, hd, xs, ys, ws, hs, info, bits, rop);
      return true;
    }
    case EMR_STRETCHDIBITS: case EMR_SETDIBITSTODEVICE: {
      const bool stretch = type == EMR_STRETCHDIBITS;
      const int32_t xd = r.I32(24), yd = r.I32(28), xs = r.I32(32), ys = r.I32(36), ws = r.I32(40), hs = r.I32(44);
      const uint32_t offBmi = r.U32(48), cbBmi = r.U32(52), offBits = r.U32(56), cbBits = r.U32(60);
      // EMR_SETDIBITSTODEVICE carries neither a raster operation nor a destination size, so it is
      // played as a plain copy at the source's size.
      const uint32_t rop = stretch ? r.U32(68) : ROP_SRCCOPY;
      const int32_t wd = stretch ? r.I32(72) : ws, hd = stretch ? r.I32(76) : hs;
      if (!r.Ok()) return false;
      std::string_view info, bits;
      ReadDib(r, offBmi, cbBmi, offBits, cbBits, info, bits);
      if (!r.Ok()) return false;
      // The source rectangle counts from the bitmap's bottom line when the bitmap is bottom-up.
      int32_t top = ys;
      // Twelve bytes cover the height in either header form: 16 bits at offset 6 in the 12-byte
      // core header, otherwise 32 bits at offset 8. A positive height means bottom-up, so with
      // height 100, ys 10 and hs 30 the top row is 100 - 10 - 30 = 60. A negative height means
      // top-down and leaves ys as it is.
      if (info.size() >= 12) {
        TRecordReader h(reinterpret_cast<const uint8_t*>(info.data()), info.size());
        const bool core = h.U32(0) == 12;
        const int32_t height = core ? h.U16(6) : h.I32(8);
        if (height > 0) top = height - ys - hs;
      }
      P.StretchDib(xd, yd, wd, hd, xs, top, ws, hs, info, bits, rop);
      return true;
    }
    case EMR_EXTTEXTOUTA: case EMR_EXTTEXTOUTW: {
      std::vector<double> dx;
      uint32_t options = 0;
      double rect[4];
      TDPoint ref;
      const UnicodeString text = Text(r, 36, type == EMR_EXTTEXTOUTW, dx, options, rect, ref);
      if (!r.Ok()) return false;
      // An empty string still matters with ETO_OPAQUE, which fills the rectangle with the
      // background colour; programs use this to paint plain areas.
      if (!text.empty() || (options & ETO_OPAQUE)) P.TextOut(ref.X, ref.Y, options, rect, text, dx);
      return true;
    }
    default:
      // Comments (with their embedded EMF+ records), palettes, colour management and the rest
      // change nothing the canvas can show.
      return true;
  }
}

}  // namespace

// Returns false when the bytes are not an enhanced metafile. Once the header type and signature
// match it returns true, even if the header is unusable or the records break off and little or
// nothing is drawn.
bool PlayEnhanced(TCanvas& Canvas, const TRect& Dest, std::string_view Bytes) {
  TRecordReader h(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size());
  if (h.U32(0) != EMR_HEADER || h.U32(40) != kEmfSignature || !h.Ok()) return false;
  const uint32_t headerSize = h.U32(4);
  // The header fields used here end with the device height in millimetres at 84 to 87, so a header
  // needs at least 88 bytes.
  if (headerSize < 88 || headerSize > Bytes.size() || !h.Ok()) return true;
  // The frame (0.01 mm) in reference-device pixels, stretched onto the destination.
  const double fl = h.I32(24), ft = h.I32(28), fr = h.I32(32), fb = h.I32(36);
  const double devX = h.I32(72), devY = h.I32(76), mmX = h.I32(80), mmY = h.I32(84);
  // Rejects an empty frame or device before the divisions below.
  if (devX <= 0 || devY <= 0 || mmX <= 0 || mmY <= 0 || fr <= fl || fb <= ft) return true;
  // With 1920 pixels on 480 mm there are 4 pixels per mm, so a frame from 1000 to 11000 (100 mm)
  // starts at x0 = 40 and is w = 400 wide. On a destination 800 wide M11 is 2 and Dx is Dest.Left
  // - 80, which puts the frame's left edge exactly on Dest.Left.
  const double perMMX = devX / mmX, perMMY = devY / mmY;
  const double x0 = fl / 100 * perMMX, y0 = ft / 100 * perMMY;
  const double w = (fr - fl) / 100 * perMMX, hgt = (fb - ft) / 100 * perMMY;
  if (w <= 0 || hgt <= 0) return true;
  TXForm toCanvas;
  toCanvas.M11 = Dest.Width() / w;
  toCanvas.M22 = Dest.Height() / hgt;
  toCanvas.Dx = Dest.Left - x0 * toCanvas.M11;
  toCanvas.Dy = Dest.Top - y0 * toCanvas.M22;
  if (!toCanvas.Finite()) return true;
  TPlayer player(Canvas, Dest);
  // The player needs its resolution and mapping, and the reader its copy of the mapping, before
  // the first record is played. Starting at headerSize also skips any header extensions.
  player.SetDevicePerMM(perMMX, perMMY);
  player.SetDeviceToCanvas(toCanvas);
  TEmfReader reader(player, Bytes);
  reader.FDeviceToCanvas = toCanvas;
  reader.Run(headerSize);
  return true;
}

}  // namespace vemora::mf
