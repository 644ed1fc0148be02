// The Windows metafile reader: 16-bit records after the (optional) placeable header and the
// metafile header. The window the records set (or the placeable bounding box) is mapped onto the
// destination; objects go into the lowest free slot as the platform numbers them. Every record's
// size is checked against the file and every read against the record.

#include <cmath>

#include "platform/graphics/MetafilePlayer_p.h"
#include "platform/rtl/CodePages.h"

namespace vemora::mf {

namespace {

// Plays a 16-bit Windows metafile onto a canvas. PlayWindows checks the headers, sets up a player
// whose viewport is the destination, and sets the window from the placeable box before the records
// run, so that they can still replace it. TWmfReader::Run then steps from record to record and
// hands the parameters of each to Record, which decodes them into player calls. Drawing state and
// the object table live in the player, so records depend on those before them. A malformed record
// ends playback, and whatever was drawn up to then stays.
enum : uint16_t {
  META_EOF = 0x0000, META_SAVEDC = 0x001E, META_REALIZEPALETTE = 0x0035, META_SETPALENTRIES = 0x0037,
  META_CREATEPALETTE = 0x00F7, META_SETBKMODE = 0x0102, META_SETMAPMODE = 0x0103, META_SETROP2 = 0x0104,
  META_SETPOLYFILLMODE = 0x0106, META_SETSTRETCHBLTMODE = 0x0107, META_RESTOREDC = 0x0127,
  META_SELECTCLIPREGION = 0x012C, META_SELECTOBJECT = 0x012D, META_SETTEXTALIGN = 0x012E,
  META_DIBCREATEPATTERNBRUSH = 0x0142, META_DELETEOBJECT = 0x01F0, META_CREATEPATTERNBRUSH = 0x01F9,
  META_SETBKCOLOR = 0x0201, META_SETTEXTCOLOR = 0x0209, META_SETWINDOWORG = 0x020B,
  META_SETWINDOWEXT = 0x020C, META_SETVIEWPORTORG = 0x020D, META_SETVIEWPORTEXT = 0x020E,
  META_OFFSETWINDOWORG = 0x020F, META_LINETO = 0x0213, META_MOVETO = 0x0214, META_OFFSETCLIPRGN = 0x0220,
  META_SELECTPALETTE = 0x0234, META_CREATEPENINDIRECT = 0x02FA, META_CREATEFONTINDIRECT = 0x02FB,
  META_CREATEBRUSHINDIRECT = 0x02FC, META_POLYGON = 0x0324, META_POLYLINE = 0x0325,
  META_SCALEWINDOWEXT = 0x0410, META_RECTANGLE = 0x041B, META_ELLIPSE = 0x0418, META_SETPIXEL = 0x041F,
  META_EXCLUDECLIPRECT = 0x0415, META_INTERSECTCLIPRECT = 0x0416, META_TEXTOUT = 0x0521,
  META_POLYPOLYGON = 0x0538, META_ROUNDRECT = 0x061C, META_PATBLT = 0x061D, META_ARC = 0x0817,
  META_PIE = 0x081A, META_CHORD = 0x0830, META_BITBLT = 0x0922, META_DIBBITBLT = 0x0940,
  META_EXTTEXTOUT = 0x0A32, META_STRETCHBLT = 0x0B23, META_DIBSTRETCHBLT = 0x0B41,
  META_SETDIBTODEV = 0x0D33, META_STRETCHDIB = 0x0F43, META_CREATEREGION = 0x06FF,
};

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;

// The top byte of a COLORREF holds palette flags, not colour, so 0x02AABBCC becomes 0x00AABBCC.
TColor Colorref(uint32_t v) { return static_cast<TColor>(v & 0x00FFFFFF); }

// Text of a font's character set: symbol fonts byte for byte, the rest in the desktop's code page.
UnicodeString DecodeText(std::string_view raw, uint8_t charset) {
  if (charset == 2) {
    UnicodeString s;
    // Going through uint8_t keeps a signed char from being sign-extended: byte 0xE0 becomes
    // 0x00E0, not 0xFFE0.
    for (char c : raw) s += static_cast<char16_t>(static_cast<uint8_t>(c));
    return s;
  }
  return AnsiToUnicode(raw);
}

// Holds the player by reference and the bytes as a view, so both must outlive the reader.
class TWmfReader {
 public:
  TWmfReader(TPlayer& Player, std::string_view Bytes) : P(Player), FBytes(Bytes) {}
  void Run(size_t start);

 private:
  // Returns false to end playback; a record that is merely ignored returns true.
  bool Record(uint16_t func, TRecordReader& r);
  // Points as pairs of 16-bit values from off.
  bool Points(TRecordReader& r, size_t off, uint32_t count, std::vector<TDPoint>& out);
  // Later records select objects by slot number, so each create record that succeeds must come
  // through here exactly once.
  void NewObject(const TMfObject& o) { P.SetObject(P.FreeSlot(), o); }

  TPlayer& P;
  // The whole input, headers included; Run's positions count from its start.
  std::string_view FBytes;
};

void TWmfReader::Run(size_t pos) {
  // Six bytes are the smallest record: a 32-bit size and a 16-bit function number.
  while (pos + 6 <= FBytes.size()) {
    const auto* rec = reinterpret_cast<const uint8_t*>(FBytes.data() + pos);
    TRecordReader head(rec, 6);
    // The size counts 16-bit words and includes these six bytes: 5 words make 10 bytes, of which 4
    // are parameters. Widening before doubling keeps a size of 0x80000000 from wrapping to 0.
    const uint64_t size = uint64_t(head.U32(0)) * 2;
    const uint16_t func = head.U16(4);
    // A size below 6 would wrap the subtraction for the parameter length, and a size of 0 would
    // never advance pos. Comparing with the bytes left avoids adding an unchecked size to pos.
    if (size < 6 || size > FBytes.size() - pos) return;
    if (func == META_EOF) return;
    // Parameters start after the size and the function number.
    TRecordReader r(rec + 6, static_cast<size_t>(size - 6));
    // Many cases in Record return true without testing their reads; the Ok test here catches
    // those.
    if (!Record(func, r) || !r.Ok()) return;
    pos += static_cast<size_t>(size);
  }
}

bool TWmfReader::Points(TRecordReader& r, size_t off, uint32_t count, std::vector<TDPoint>& out) {
  // The length is tested before the resize, so a false count can't allocate more points than the
  // record holds. Points are stored x first, unlike the y-first scalar parameters.
  if (!r.Need(off, uint64_t(count) * 4)) return false;
  out.resize(count);
  for (uint32_t i = 0; i < count; ++i) out[i] = {double(r.I16(off + 4 * i)), double(r.I16(off + 4 * i + 2))};
  return true;
}

// Scalar parameters lie in the reverse order of the drawing call's arguments. A rectangle has
// bottom at 0, right at 2, top at 4 and left at 6, hence the descending offsets in the calls
// below.
bool TWmfReader::Record(uint16_t func, TRecordReader& r) {
  TMfState& s = P.State();
  std::vector<TDPoint> pts;
  switch (func) {
    case META_SAVEDC: P.SaveDC(); return true;
    case META_RESTOREDC: P.RestoreDC(r.I16(0)); return true;
    case META_SETBKMODE: s.BkMode = r.U16(0); return true;
    case META_SETMAPMODE: return true;  // the window alone maps a Windows metafile onto its frame
    case META_SETPOLYFILLMODE: s.PolyFillMode = r.U16(0); return true;
    case META_SETTEXTALIGN: s.TextAlign = r.U16(0); return true;
    case META_SETBKCOLOR: s.BkColor = Colorref(r.U32(0)); return true;
    case META_SETTEXTCOLOR: s.TextColor = Colorref(r.U32(0)); return true;
    case META_SETWINDOWORG: P.SetWindowOrg(r.I16(2), r.I16(0)); return true;
    case META_SETWINDOWEXT: P.SetWindowExt(r.I16(2), r.I16(0)); return true;
    case META_OFFSETWINDOWORG: P.SetWindowOrg(s.WinOrg.X + r.I16(2), s.WinOrg.Y + r.I16(0)); return true;
    case META_SCALEWINDOWEXT: {
      const double yd = r.I16(0), yn = r.I16(2), xd = r.I16(4), xn = r.I16(6);
      // A zero divisor on either axis leaves both extents alone. With an extent of 1000, xn 1 and
      // xd 2 the new extent is 500.
      if (xd != 0 && yd != 0) P.SetWindowExt(s.WinExt.X * xn / xd, s.WinExt.Y * yn / yd);
      return true;
    }
    case META_SETVIEWPORTORG: case META_SETVIEWPORTEXT: return true;  // the viewport is the destination
    case META_LINETO: P.LineTo(r.I16(2), r.I16(0)); return true;
    case META_MOVETO: P.MoveTo(r.I16(2), r.I16(0)); return true;
    case META_SETPIXEL: P.SetPixel(r.I16(6), r.I16(4), Colorref(r.U32(0))); return true;
    case META_EXCLUDECLIPRECT: P.ExcludeClipRect(r.I16(6), r.I16(4), r.I16(2), r.I16(0)); return true;
    case META_INTERSECTCLIPRECT: P.IntersectClipRect(r.I16(6), r.I16(4), r.I16(2), r.I16(0)); return true;
    case META_OFFSETCLIPRGN: P.OffsetClip(r.I16(2), r.I16(0)); return true;
    // Created regions keep no shape here, so the handle in the record isn't read and no region is
    // passed.
    case META_SELECTCLIPREGION: P.CombineClip(std::nullopt, 5); return true;
    case META_RECTANGLE: P.Rectangle(r.I16(6), r.I16(4), r.I16(2), r.I16(0)); return true;
    case META_ELLIPSE: P.Ellipse(r.I16(6), r.I16(4), r.I16(2), r.I16(0)); return true;
    case META_ROUNDRECT:
      P.RoundRect(r.I16(10), r.I16(8), r.I16(6), r.I16(4), r.I16(2), r.I16(0));
      return true;
    case META_ARC: case META_PIE: case META_CHORD: {
      const int kind = func == META_ARC ? 0 : func == META_CHORD ? 1 : 2;
      const double ye = r.I16(0), xe = r.I16(2), ys = r.I16(4), xs = r.I16(6), b = r.I16(8), rr = r.I16(10),
                   t = r.I16(12), l = r.I16(14);
      // Nothing is drawn from a short record; returning true is enough, since Run sees the failed
      // read and stops.
      if (r.Ok()) P.Arc(kind, l, t, rr, b, xs, ys, xe, ye);
      return true;
    }
    case META_POLYGON: case META_POLYLINE: {
      if (!Points(r, 2, r.U16(0), pts)) return false;
      if (func == META_POLYGON)
        P.Polygon(pts);
      else
        P.Polyline(pts);
      return true;
    }
    case META_POLYPOLYGON: {
      const uint16_t polys = r.U16(0);
      if (!r.Need(2, uint64_t(polys) * 2)) return false;
      std::vector<std::vector<TDPoint>> shapes;
      // The points of all polygons follow the whole list of counts. For two polygons of 4 and 3
      // points they start at 6 and 22 and end at 34.
      size_t off = 2 + size_t(polys) * 2;
      for (uint16_t i = 0; i < polys; ++i) {
        std::vector<TDPoint> one;
        const uint16_t n = r.U16(2 + size_t(i) * 2);
        if (!Points(r, off, n, one)) return false;
        off += size_t(n) * 4;
        shapes.push_back(std::move(one));
      }
      // The shapes go over in one call, after all have been read, so that they are filled together
      // and a short record draws none of them.
      P.PolyPolygon(shapes);
      return true;
    }
    case META_CREATEPENINDIRECT: {
      TMfObject o;
      o.Kind = TMfObject::okPen;
      o.Pen.Style = r.U16(0);
      o.Pen.Width = r.I16(2);
      // Widths of 0 and 1, and negative ones, make a cosmetic pen. The width is stored as a point
      // whose unused y half sits at 4, which is why the colour starts at 6.
      o.Pen.Cosmetic = o.Pen.Width <= 1;
      o.Pen.Color = Colorref(r.U32(6));
      if (!r.Ok()) return false;
      NewObject(o);
      return true;
    }
    case META_CREATEBRUSHINDIRECT: {
      TMfObject o;
      o.Kind = TMfObject::okBrush;
      const uint16_t style = r.U16(0);
      // Null (1) and hatched (2) brushes keep their style; any other style, such as 3, is drawn as
      // solid.
      o.Brush.Style = style == 1 ? 1 : style == 2 ? 2 : 0;
      o.Brush.Color = Colorref(r.U32(2));
      o.Brush.Hatch = r.U16(6);
      if (!r.Ok()) return false;
      NewObject(o);
      return true;
    }
    case META_CREATEFONTINDIRECT: {
      TMfObject o;
      o.Kind = TMfObject::okFont;
      TMfFont& f = o.Font;
      f.Height = r.I16(0);
      f.Escapement = r.I16(4);
      f.Weight = r.I16(8);
      f.Italic = r.U8(10) != 0;
      f.Underline = r.U8(11) != 0;
      f.StrikeOut = r.U8(12) != 0;
      f.Charset = r.U8(13);
      if (!r.Ok()) return false;
      std::string face;
      // The face name ends at a zero, after 32 bytes or at the end of the record. Has tests for
      // each byte first, so a record cut short in the name still makes a font.
      for (size_t i = 18; i < 18 + 32 && r.Has(i, 1); ++i) {
        const char c = static_cast<char>(r.U8(i));
        if (c == 0) break;
        face += c;
      }
      f.Face = AnsiToUnicode(face);
      NewObject(o);
      return true;
    }
    case META_CREATEPALETTE: case META_CREATEPATTERNBRUSH: case META_CREATEREGION: {
      TMfObject o;
      // The placeholder keeps the numbering right. If a pen takes slot 0 and a palette slot 1, the
      // next brush must get 2; without an object for the palette it would land in 1 and later
      // selections would miss it.
      o.Kind = TMfObject::okOther;
      NewObject(o);
      return true;
    }
    case META_DIBCREATEPATTERNBRUSH: {
      TMfObject o;
      o.Kind = TMfObject::okBrush;
      // This mid grey remains when the record is too short for a colour entry or the bitmap has
      // more than 8 bits per pixel.
      o.Brush = TMfBrush{0, RGB(128, 128, 128), 0};
      // The first colour of the pattern's bitmap stands for the pattern.
      if (r.Has(4, 40 + 4)) {
        const uint16_t bitCount = r.U16(4 + 14);
        // Colour table entries are stored blue, green, red, so red is read from the third byte.
        if (bitCount <= 8) o.Brush.Color = RGB(r.U8(4 + 40 + 2), r.U8(4 + 40 + 1), r.U8(4 + 40));
      }
      NewObject(o);
      return true;
    }
    case META_SELECTOBJECT: P.SelectObject(r.U16(0)); return true;
    case META_DELETEOBJECT: P.DeleteObject(r.U16(0)); return true;
    case META_TEXTOUT: {
      const uint16_t count = r.U16(0);
      // Text is padded to a whole word: 5 characters take 6 bytes, which puts y at 8 and x at 10.
      // The pad byte is not part of the text.
      const size_t padded = (size_t(count) + 1) / 2 * 2;
      const std::string_view raw = r.Bytes(2, count);
      const double y = r.I16(2 + padded), x = r.I16(4 + padded);
      if (!r.Ok()) return false;
      P.TextOut(x, y, 0, nullptr, DecodeText(raw, s.Font.Charset), {});
      return true;
    }
    case META_EXTTEXTOUT: {
      const double y = r.I16(0), x = r.I16(2);
      const uint16_t count = r.U16(4), options = r.U16(6);
      if (!r.Ok()) return false;
      size_t off = 8;
      double rect[4] = {0, 0, 0, 0};
      // The rectangle is present only when one of these options is set; otherwise the text starts
      // right at offset 8.
      const bool hasRect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
      if (hasRect) {
        for (int i = 0; i < 4; ++i) rect[i] = r.I16(off + 2 * i);
        off += 8;
      }
      const std::string_view raw = r.Bytes(off, count);
      if (!r.Ok()) return false;
      off += (size_t(count) + 1) / 2 * 2;
      std::vector<double> dx;
      // The spacing array is optional, so its absence is no error. One too short for all the
      // characters is ignored as a whole.
      if (r.Has(off, size_t(count) * 2)) {
        dx.resize(count);
        for (uint16_t i = 0; i < count; ++i) dx[i] = r.I16(off + 2 * i);
      }
      P.TextOut(x, y, options, hasRect ? rect : nullptr, DecodeText(raw, s.Font.Charset), dx);
      return true;
    }
    case META_PATBLT: {
      const uint32_t rop = r.U32(0);
      const double h = r.I16(4), w = r.I16(6), y = r.I16(8), x = r.I16(10);
      if (!r.Ok()) return false;
      // A pattern fill has no source, so the source rectangle and both bitmap views are empty and
      // the raster operation alone decides the result.
      P.StretchDib(x, y, w, h, 0, 0, 0, 0, {}, {}, rop);
      return true;
    }
    case META_DIBBITBLT: case META_DIBSTRETCHBLT: case META_STRETCHDIB: {
      // Without a bitmap the record is the short form with one reserved word.
      const uint32_t rop = r.U32(0);
      size_t off = 4;
      int32_t hs = 0, ws = 0, ys = 0, xs = 0;
      if (func == META_STRETCHDIB) off += 2;  // colour usage
      if (func == META_DIBBITBLT) {
        ys = r.I16(off);
        xs = r.I16(off + 2);
        off += 4;
      } else {
        hs = r.I16(off);
        ws = r.I16(off + 2);
        ys = r.I16(off + 4);
        xs = r.I16(off + 6);
        off += 8;
      }
      const size_t fixed = off + 8;  // destination height, width, y, x
      // The size tells the two forms apart: 4 + 4 + 8 = 16 fixed bytes, so 18 in all without a
      // bitmap, for META_DIBBITBLT, and 20 and 22 for META_DIBSTRETCHBLT. The extra word lies
      // before the destination fields, so off must skip it first.
      const bool noBitmap = func != META_STRETCHDIB && r.Size() == fixed + 2;
      if (noBitmap) off += 2;
      const double hd = r.I16(off), wd = r.I16(off + 2), yd = r.I16(off + 4), xd = r.I16(off + 6);
      off += 8;
      if (!r.Ok()) return false;
      // This record stores no source size because it copies without scaling; the destination size
      // serves for both.
      if (func == META_DIBBITBLT) {
        hs = static_cast<int32_t>(hd);
        ws = static_cast<int32_t>(wd);
      }
      if (noBitmap) {
        P.StretchDib(xd, yd, wd, hd, 0, 0, 0, 0, {}, {}, rop);
        return true;
      }
      // The DIB: header, colours, bits, all to the end of the record.
      const std::string_view dib = r.Bytes(off, r.Size() - off);
      // The smallest bitmap header, the core header, has 12 bytes.
      if (!r.Ok() || dib.size() < 12) return false;
      TRecordReader h(reinterpret_cast<const uint8_t*>(dib.data()), dib.size());
      const uint32_t headerSize = h.U32(0);
      uint64_t colors = 0;
      int32_t height = 0;
      if (headerSize == 12) {
        const uint16_t bits = h.U16(10);
        // Core headers use 3-byte colour entries and always a full table: 8 bits give 256 * 3 =
        // 768 bytes.
        colors = bits <= 8 ? (uint64_t(1) << bits) * 3 : 0;
        height = h.U16(6);
      } else if (headerSize >= 40) {
        const uint16_t bits = h.U16(14);
        uint64_t used = h.U32(32);
        // A count of 0 means a full table at 8 bits or less: 4 bits give 16 entries of 4 bytes, so
        // the pixels start at 40 + 64 = 104.
        if (used == 0 && bits <= 8) used = uint64_t(1) << bits;
        // Compression 3 means bit fields. After a 40-byte header come three 4-byte masks, which
        // are counted as colour entries; longer headers contain the masks themselves.
        if (h.U32(16) == 3 && headerSize == 40) used = 3;
        colors = used * 4;
        height = h.I32(8);
      } else {
        return false;
      }
      // The sum is formed in 64 bits, so a huge colour count can't wrap and pass. Both substr
      // calls below rely on this test.
      if (!h.Ok() || headerSize + colors > dib.size()) return false;
      const size_t infoSize = static_cast<size_t>(headerSize + colors);
      // Source rectangles of bottom-up bitmaps count from the bottom line.
      int32_t top = ys;
      // With height 100, ys 10 and hs 20 the top line is 70. A negative height marks a top-down
      // bitmap, whose ys is used as it is.
      if (height > 0) top = height - ys - hs;
      P.StretchDib(xd, yd, wd, hd, xs, top, ws, hs, dib.substr(0, infoSize), dib.substr(infoSize), rop);
      return true;
    }
    default:
      // Escapes, palettes, mapper flags and the device-dependent bitmap records draw nothing here.
      return true;
  }
}

}  // namespace

// Returns false only when the bytes carry neither a placeable key nor a valid metafile header.
// True means the format was recognised, not that anything was drawn.
bool PlayWindows(TCanvas& Canvas, const TRect& Dest, std::string_view Bytes) {
  TRecordReader h(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size());
  size_t start = 0;
  double l = 0, t = 0, w = 0, hgt = 0;
  if (h.U32(0) == kPlaceableKey && h.Ok()) {
    // The placeable header takes 22 bytes and the metafile header 18; with less there is nothing
    // to play.
    if (Bytes.size() < 22 + 18) return true;
    l = h.I16(6);
    t = h.I16(8);
    // The box stores right and bottom edges, not a size, so left and top are subtracted.
    w = h.I16(10) - l;
    hgt = h.I16(12) - t;
    start = 22;
  }
  // The metafile header: type (1 memory, 2 disk), header size 9 words, version.
  const uint16_t type = h.U16(start), words = h.U16(start + 2);
  // After a placeable key start is 22, so a bad metafile header still returns true; without the
  // key it returns false.
  if (!h.Ok() || (type != 1 && type != 2) || words != 9) return start != 0;
  TPlayer player(Canvas, Dest);
  // In this mode the axes scale independently, so a window of any proportions fills the
  // destination.
  player.SetMapMode(MM_ANISOTROPIC);
  player.SetViewportOrg(Dest.Left, Dest.Top);
  player.SetViewportExt(Dest.Width(), Dest.Height());
  // A box with no width or height can't define a mapping, so the window is left to the records.
  if (w != 0 && hgt != 0) {
    player.SetWindowOrg(l, t);
    player.SetWindowExt(w, hgt);
  }
  TWmfReader reader(player, Bytes);
  reader.Run(start + 18);
  return true;
}

}  // namespace vemora::mf
