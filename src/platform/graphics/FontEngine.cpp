/*
 * Finds, opens, measures and renders fonts through fontconfig and FreeType, caching the result of
 * each stage. GetFontInstance maps the family name, matches it to a file, opens the face and
 * returns an instance for one pixel size, all under the engine lock. Several instances can share
 * one face, so character widths and glyph images are produced later, on demand, under that face's
 * own lock. The pixel size and transform are state of the shared face: code that loads glyphs sets
 * the size first, and rendering puts the transform back when it is done.
 */
#include "platform/graphics/FontEngine.h"

#include "platform/graphics/FontFiles.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include FT_OUTLINE_H
#include FT_GLYPH_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

namespace vemora {

// One opened font file. FreeType faces are not thread-safe, so every use takes FLock.
class TFontFaceImpl {
 public:
  std::mutex FLock;
  FT_Face FFace = nullptr;
  std::string FFile;
  // hdmx widths by ppem (glyph-indexed), when the font has the table.
  std::map<int, std::vector<uint8_t>> FHdmx;

  // Runs when the last shared owner lets go. FFace is null when the file could not be opened.
  ~TFontFaceImpl() {
    if (FFace) FT_Done_Face(FFace);
  }
};

namespace {

// The process-wide caches. OpenFace and MatchFont read and fill them without locking, so their
// caller must already hold Lock.
struct TEngine {
  std::mutex Lock;
  FT_Library Library = nullptr;
  bool FcReady = false;
  std::map<std::pair<std::string, int>, std::shared_ptr<TFontFaceImpl>> Faces;
  // (family, bold, italic) -> (file, index, synthetic bold, synthetic italic)
  std::map<std::tuple<UnicodeString, bool, bool>, std::tuple<std::string, int, bool, bool>> Matches;
  std::map<std::tuple<UnicodeString, bool, bool, int>, std::unique_ptr<TFontInstance>> Instances;

  TEngine() {
    FT_Init_FreeType(&Library);
    FcReady = FcInit();
  }
  // fontconfig is left initialised: it is one library state per process, shared with Qt, whose
  // font database may still hold fontconfig patterns and caches when static objects are destroyed.
  // Finalising it here made fontconfig assert (and the process abort) at a normal exit after Qt
  // had used it, for instance to find a fallback face while printing.
  ~TEngine() {
    // The order matters: instances share ownership of their faces, so both maps must be emptied
    // before any face is closed, and faces must be closed before the library that owns them. Left
    // to the members' own destructors, this would happen after FT_Done_FreeType.
    Instances.clear();
    Faces.clear();
    if (Library) FT_Done_FreeType(Library);
  }
};

// Built on the first call; C++ makes that initialisation happen once even when several threads
// arrive together.
TEngine& Engine() {
  static TEngine engine;
  return engine;
}

char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

UnicodeString LowerAscii(UnicodeStringView s) {
  UnicodeString r(s);
  for (auto& c : r) c = Lower(c);
  return r;
}

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

// hdmx: version (16), numRecords (16), sizeDeviceRecord (32), then records of pixelSize (8),
// maxWidth (8) and one width (8) per glyph, padded to sizeDeviceRecord.
void LoadHdmx(TFontFaceImpl& f) {
  FT_ULong length = 0;
  // With a null buffer FreeType only reports the table's length. Fewer than 8 bytes cannot hold
  // the header read below.
  if (FT_Load_Sfnt_Table(f.FFace, TTAG_hdmx, 0, nullptr, &length) != 0 || length < 8) return;
  std::vector<uint8_t> t(length);
  if (FT_Load_Sfnt_Table(f.FFace, TTAG_hdmx, 0, t.data(), &length) != 0) return;
  uint16_t count = Be16(&t[2]);
  uint32_t recSize = Be32(&t[4]);
  uint32_t glyphs = static_cast<uint32_t>(f.FFace->num_glyphs);
  // A record must hold its two leading bytes and one width per glyph, or the slices below would
  // run into the next record.
  if (recSize < glyphs + 2) return;
  for (uint32_t i = 0; i < count; ++i) {
    // For 1000 glyphs and a record size of 1004, record 2 starts at 8 + 2 * 1004 = 2016 and its
    // widths at 2018. The 64-bit sum cannot wrap, and a table cut short keeps the records that
    // fit.
    uint64_t off = 8 + uint64_t(i) * recSize;
    if (off + 2 + glyphs > t.size()) break;
    f.FHdmx[t[off]] = std::vector<uint8_t>(t.begin() + off + 2, t.begin() + off + 2 + glyphs);
  }
}

std::shared_ptr<TFontFaceImpl> OpenFace(TEngine& e, const std::string& file, int index) {
  auto key = std::make_pair(file, index);
  auto it = e.Faces.find(key);
  if (it != e.Faces.end()) return it->second;
  auto face = std::make_shared<TFontFaceImpl>();
  face->FFile = file;
  // A face that fails to open is cached too, with a null FFace, so the file is not tried again and
  // instances built on it use approximate metrics.
  if (FT_New_Face(e.Library, file.c_str(), index, &face->FFace) != 0) face->FFace = nullptr;
  if (face->FFace) {
    FT_Select_Charmap(face->FFace, FT_ENCODING_UNICODE);
    LoadHdmx(*face);
  }
  e.Faces[key] = face;
  return face;
}

// The family arrives already lower-cased, so spellings that differ only in ASCII case share one
// cached match.
std::tuple<std::string, int, bool, bool> MatchFont(TEngine& e, const UnicodeString& family, bool bold, bool italic) {
  auto key = std::make_tuple(family, bold, italic);
  auto it = e.Matches.find(key);
  if (it != e.Matches.end()) return it->second;
  std::tuple<std::string, int, bool, bool> result{"", 0, false, false};
  if (e.FcReady) {
    const TFontFileMatch match = MatchFontFile(UnicodeToUtf8(family), bold, italic);
    std::get<0>(result) = match.File;
    std::get<1>(result) = match.Index;
    // A family without a bold or italic face is emboldened or slanted, as GDI simulates them.
    std::get<2>(result) = bold && match.Weight < FC_WEIGHT_DEMIBOLD;
    // Only an upright match is slanted; an oblique face already leans and is used as it is.
    std::get<3>(result) = italic && match.Slant == FC_SLANT_ROMAN;
  }
  e.Matches[key] = result;
  return result;
}

// Halves go towards positive infinity: 2.5 gives 3 and -2.5 gives -2, where std::lround would give
// -3.
int32_t RoundHalfUp(double v) { return static_cast<int32_t>(std::floor(v + 0.5)); }

}  // namespace

UnicodeString MapFontFamily(UnicodeStringView name) {
  UnicodeString l = LowerAscii(name);
  if (l == u"arial") return u"Liberation Sans";
  if (l == u"times new roman") return u"Liberation Serif";
  if (l == u"courier new") return u"Liberation Mono";
  if (l == u"tahoma") return u"DejaVu Sans";
  if (l == u"wingdings") return u"DejaVu Sans";
  return UnicodeString(name);
}

char32_t WingdingsToUnicode(char32_t c) {
  // Folds the symbol area onto the plain codes, so 0xF0FC and 0xFC both give the check mark
  // 0x2713. A code without a case returns c itself, not the folded value.
  char32_t code = (c >= 0xF020 && c <= 0xF0FF) ? c - 0xF000 : c;
  switch (code) {
    case 0xA8: return 0x25FB;  // empty square
    case 0xFB: return 0x2717;  // ballot x
    case 0xFC: return 0x2713;  // check mark
    case 0xFD: return 0x2612;  // ballot box with x
    case 0xFE: return 0x2611;  // ballot box with check
    default: return c;
  }
}

TFontInstance::TFontInstance(std::shared_ptr<TFontFaceImpl> face, int32_t ppem, bool syntheticBold, bool syntheticItalic,
                             bool symbolMap)
    : FFace(std::move(face)), FPpem(ppem), FSyntheticBold(syntheticBold), FSyntheticItalic(syntheticItalic),
      FSymbolMap(symbolMap) {
  // Relaxed order is enough because no other thread can reach the object during construction.
  for (auto& b : FBlocks) b.store(nullptr, std::memory_order_relaxed);
  FT_Face f = FFace->FFace;
  FMetrics.tmWeight = syntheticBold ? 700 : 400;
  if (!f) {
    // Without a face the metrics are estimated from the size alone: 16 pixels give ascent 14,
    // descent 2 and average width 8. The underline and strike-out values keep their defaults of 1.
    FMetrics.tmAscent = ppem * 9 / 10;
    FMetrics.tmDescent = ppem - FMetrics.tmAscent;
    FMetrics.tmHeight = ppem;
    FMetrics.tmAveCharWidth = ppem / 2;
    FMetrics.tmMaxCharWidth = ppem;
    return;
  }
  // The substitute value avoids a division by zero for faces that state no units per em.
  double upem = f->units_per_EM ? f->units_per_EM : 2048;
  double scale = ppem / upem;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(f, FT_SFNT_HHEA));
  auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(f, FT_SFNT_POST));
  double winAscent = os2 ? os2->usWinAscent : f->ascender;
  double winDescent = os2 ? os2->usWinDescent : -f->descender;
  // Each part is rounded before they are added. With 2048 units per em at 16 pixels, 1854 and 434
  // units scale to 14.48 and 3.39, so the height is 14 + 3 = 17, although the unrounded sum,
  // 17.875, would round to 18. Ascent and descent therefore add up exactly to tmHeight, and the
  // internal leading is 1.
  FMetrics.tmAscent = RoundHalfUp(winAscent * scale);
  FMetrics.tmDescent = RoundHalfUp(winDescent * scale);
  FMetrics.tmHeight = FMetrics.tmAscent + FMetrics.tmDescent;
  FMetrics.tmInternalLeading = FMetrics.tmHeight - ppem;
  if (hhea) {
    // The line gap beyond what the Windows ascent and descent already hold.
    double gap = hhea->Line_Gap - ((winAscent + winDescent) - (hhea->Ascender - hhea->Descender));
    FMetrics.tmExternalLeading = gap > 0 ? RoundHalfUp(gap * scale) : 0;
  }
  FMetrics.tmAveCharWidth = os2 ? RoundHalfUp(os2->xAvgCharWidth * scale) : ppem / 2;
  FMetrics.tmMaxCharWidth = RoundHalfUp((f->bbox.xMax - f->bbox.xMin) * scale);
  // A synthetic bold keeps the 700 set above, since the file's own weight class describes the
  // lighter face.
  if (os2 && os2->usWeightClass && !syntheticBold) FMetrics.tmWeight = os2->usWeightClass;
  FMetrics.tmItalic = syntheticItalic || (f->style_flags & FT_STYLE_FLAG_ITALIC);
  if (post) {
    // The table counts upwards from the baseline, so the sign is turned to get an offset
    // downwards. The lower limit of 1 keeps the line from vanishing at small sizes, where the
    // thickness could round to 0.
    FUnderlinePos = std::max(1, RoundHalfUp(-post->underlinePosition * scale));
    FUnderlineSize = std::max(1, RoundHalfUp(post->underlineThickness * scale));
  }
  if (os2) {
    FStrikeoutPos = std::max(1, RoundHalfUp(os2->yStrikeoutPosition * scale));
    FStrikeoutSize = std::max(1, RoundHalfUp(os2->yStrikeoutSize * scale));
  }
}

TFontInstance::~TFontInstance() = default;

// Defined here because the header only declares TFontFaceImpl and cannot reach its members.
const std::string& TFontInstance::FileName() const { return FFace->FFile; }

const int16_t* TFontInstance::FillBlock(unsigned block) const {
  std::lock_guard<std::mutex> guard(FFace->FLock);
  // Another thread may have filled the block while this one waited for the lock; without this
  // second look the block would be measured and stored twice.
  if (const int16_t* done = FBlocks[block].load(std::memory_order_acquire)) return done;
  auto widths = std::make_unique<int16_t[]>(256);
  FT_Face f = FFace->FFace;
  if (!f) {
    for (int i = 0; i < 256; ++i) widths[i] = static_cast<int16_t>(FPpem / 2);
  } else {
    // Another instance of the same face may have left a different size selected, so it is set
    // again under the lock.
    FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(FPpem));
    const std::vector<uint8_t>* hdmx = nullptr;
    auto h = FFace->FHdmx.find(FPpem);
    if (h != FFace->FHdmx.end()) hdmx = &h->second;
    // Remembers the width of glyph 0, the missing-glyph shape, so that a block with many absent
    // characters loads it only once. It is -1 until the first one is met.
    int32_t missing = -1;
    for (int i = 0; i < 256; ++i) {
      char32_t ch = (block << 8) | i;
      if (FSymbolMap) ch = WingdingsToUnicode(ch);
      FT_UInt gi = FT_Get_Char_Index(f, ch);
      int32_t w;
      if (gi == 0 && missing >= 0) {
        w = missing;
      } else if (hdmx && gi < hdmx->size()) {
        w = (*hdmx)[gi];
      } else if (FT_Load_Glyph(f, gi, FT_LOAD_DEFAULT) == 0) {
        // Advances are in 1/64 pixel: 587 is about 9.17 pixels, and (587 + 32) >> 6 gives 9.
        w = static_cast<int32_t>((f->glyph->advance.x + 32) >> 6);
      } else {
        w = 0;
      }
      if (gi == 0) missing = w;
      // One pixel wider, matching the one-pixel emboldening in Render; zero-width characters stay
      // at zero. This follows the saving of missing, so the extra pixel is not added twice to a
      // reused width.
      if (FSyntheticBold && w > 0) ++w;
      widths[i] = static_cast<int16_t>(w);
    }
  }
  // Moving the owner into FBlockStore does not move the array, so this pointer stays valid for the
  // life of the instance. The release store pairs with the acquire load in CharWidth: a thread
  // that sees the pointer also sees the finished widths.
  const int16_t* p = widths.get();
  FBlockStore.push_back(std::move(widths));
  FBlocks[block].store(p, std::memory_order_release);
  return p;
}

namespace {

// Shapes up to this many pixels are rendered whole (and unrotated ones cached) wherever they
// are drawn; larger ones that reach outside the window are rendered only inside it.
constexpr int64_t kWholeGlyphPixels = 512 * 512;

// Renders the part of outline inside window into out. The outline is moved by whole pixels,
// so the coverage is the same as that of the same pixels of the whole shape.
void RenderClipped(FT_Library library, FT_Outline& outline, const FT_BBox& box, const TGlyphWindow& window,
                   TGlyphImage& out) {
  // Overlap of the shape's pixel box with the window. A box from 0 to 2000 and a window from 100
  // to 400 leave columns 100 to 399, a width of 300.
  const int64_t x0 = std::max<int64_t>(box.xMin, window.X0), x1 = std::min<int64_t>(box.xMax, window.X1);
  const int64_t y0 = std::max<int64_t>(box.yMin, window.Y0), y1 = std::min<int64_t>(box.yMax, window.Y1);
  if (x0 >= x1 || y0 >= y1) return;  // nothing of it shows
  out.Left = static_cast<int32_t>(x0);
  out.Top = static_cast<int32_t>(y1);
  out.Width = static_cast<int32_t>(x1 - x0);
  out.Height = static_cast<int32_t>(y1 - y0);
  // FreeType draws into the given buffer without clearing it, so it must start at zero.
  out.Coverage.assign(static_cast<size_t>(out.Width) * out.Height, 0);
  // Brings the lower left corner of the overlap to the bitmap's origin; outline coordinates are
  // 1/64 pixel, hence the factor 64.
  FT_Outline_Translate(&outline, static_cast<FT_Pos>(-x0 * 64), static_cast<FT_Pos>(-y0 * 64));
  FT_Bitmap target{};
  target.rows = static_cast<unsigned>(out.Height);
  target.width = static_cast<unsigned>(out.Width);
  target.pitch = out.Width;  // top row first
  target.buffer = out.Coverage.data();
  target.num_grays = 256;
  target.pixel_mode = FT_PIXEL_MODE_GRAY;
  if (FT_Outline_Get_Bitmap(library, &outline, &target) != 0) out = TGlyphImage{};
}

}  // namespace

// The caller must hold the face's FLock, as Glyph does. If there is no face or the glyph cannot be
// loaded, out stays empty and the result is true, so Glyph caches the blank image as well.
bool TFontInstance::Render(char32_t c, int32_t angleTenths, TGlyphImage& out, const TGlyphWindow* window) const {
  out = TGlyphImage{};
  FT_Face f = FFace->FFace;
  if (!f) return true;
  FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(FPpem));
  FT_Matrix m{0x10000, 0, 0, 0x10000};
  // The matrix is in 16.16 fixed point: 0x366A is about 0.2126, so x shifts by that share of the
  // height above the baseline.
  if (FSyntheticItalic) m.xy = 0x366A;  // a slant of about 12 degrees
  // Whole turns, such as 3600 or 7200 tenths, count as unrotated.
  if (angleTenths % 3600 != 0) {
    double a = angleTenths / 10.0 * M_PI / 180.0;
    FT_Matrix r{static_cast<FT_Fixed>(std::lround(std::cos(a) * 0x10000)), static_cast<FT_Fixed>(std::lround(-std::sin(a) * 0x10000)),
                static_cast<FT_Fixed>(std::lround(std::sin(a) * 0x10000)), static_cast<FT_Fixed>(std::lround(std::cos(a) * 0x10000))};
    FT_Matrix_Multiply(&r, &m);
    m = r;
  }
  FT_Set_Transform(f, &m, nullptr);
  FT_UInt gi = FT_Get_Char_Index(f, FSymbolMap ? WingdingsToUnicode(c) : c);
  FT_Int32 flags = FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP;
  // Hinting fits an upright shape to the pixel grid, which no longer holds once the shape is
  // turned or slanted.
  if (angleTenths % 3600 != 0 || FSyntheticItalic) flags |= FT_LOAD_NO_HINTING;
  bool keep = true;
  if (FT_Load_Glyph(f, gi, flags) == 0) {
    FT_GlyphSlot slot = f->glyph;
    const bool outline = slot->format == FT_GLYPH_FORMAT_OUTLINE;
    if (FSyntheticBold && outline) FT_Outline_Embolden(&slot->outline, 1 << 6);
    FT_BBox box{};
    bool whole = true;
    if (outline) {
      // The pixels the whole shape covers.
      FT_Outline_Get_CBox(&slot->outline, &box);
      // From 1/64 pixels to whole pixels, minimum down and maximum up, so that partly covered edge
      // pixels count: -10 becomes -1 and 130 becomes 3.
      box.xMin = box.xMin >> 6;
      box.yMin = box.yMin >> 6;
      box.xMax = (box.xMax + 63) >> 6;
      box.yMax = (box.yMax + 63) >> 6;
      // The limit is 262144 pixels: a box of 600 by 400 is kept, one of 600 by 500 is not. The
      // product is taken in 64 bits because huge font sizes could overflow a smaller type.
      keep = static_cast<int64_t>(box.xMax - box.xMin) * (box.yMax - box.yMin) <= kWholeGlyphPixels;
      whole = keep || !window ||
              (box.xMin >= window->X0 && box.xMax <= window->X1 && box.yMin >= window->Y0 && box.yMax <= window->Y1);
    }
    if (!whole) {
      RenderClipped(slot->library, slot->outline, box, *window, out);
    } else if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
      const FT_Bitmap& b = slot->bitmap;
      out.Left = slot->bitmap_left;
      out.Top = slot->bitmap_top;
      out.Width = static_cast<int32_t>(b.width);
      out.Height = static_cast<int32_t>(b.rows);
      out.Coverage.resize(static_cast<size_t>(out.Width) * out.Height);
      // Copied row by row because FreeType's pitch may differ from the width, and because the
      // slot's bitmap is replaced by the next glyph loaded into this face.
      for (int32_t y = 0; y < out.Height; ++y)
        std::copy_n(b.buffer + static_cast<ptrdiff_t>(y) * b.pitch, out.Width,
                    out.Coverage.data() + static_cast<size_t>(y) * out.Width);
    }
  }
  // The transform would otherwise stay on the shared face and also alter the advances that
  // FillBlock measures.
  FT_Set_Transform(f, nullptr, nullptr);
  return keep;
}

// A cached image lives as long as the instance; one returned in scratch lasts only until the
// caller uses scratch again.
const TGlyphImage& TFontInstance::Glyph(char32_t c, int32_t angleTenths, TGlyphImage& scratch,
                                        const TGlyphWindow* window) const {
  std::lock_guard<std::mutex> guard(FFace->FLock);
  if (angleTenths % 3600 == 0 && c < 0x10000) {
    // Character 0x2713 is entry 0x13 of block 0x27. An entry holds the cache position plus one, so
    // the zero fill means not rendered yet.
    auto& block = FGlyphIndex[c >> 8];
    if (!block) block = std::make_unique<int32_t[]>(256);  // zero-filled
    int32_t& slot = block[c & 0xFF];
    if (slot) return *FGlyphCache[static_cast<size_t>(slot - 1)];
    auto g = std::make_unique<TGlyphImage>();
    // A large shape is not kept: it may hold only what one place showed.
    if (!Render(c, 0, *g, window)) {
      scratch = std::move(*g);
      return scratch;
    }
    // The cache holds pointers, so its growth does not move images already handed out by
    // reference.
    FGlyphCache.push_back(std::move(g));
    slot = static_cast<int32_t>(FGlyphCache.size());
    return *FGlyphCache.back();
  }
  Render(c, angleTenths, scratch, window);
  return scratch;
}

// The returned reference stays valid until the engine is destroyed, because instances are not
// removed from the map before then.
const TFontInstance& GetFontInstance(UnicodeStringView name, int32_t height, TFontStyles style) {
  TEngine& e = Engine();
  std::lock_guard<std::mutex> guard(e.Lock);
  UnicodeString family = MapFontFamily(name);
  bool bold = style & (1 << fsBold), italic = style & (1 << fsItalic);
  auto [file, index, synthBold, synthItalic] = MatchFont(e, LowerAscii(family), bold, italic);
  auto face = OpenFace(e, file, index);
  int32_t ppem;
  if (height < 0) {
    ppem = -height;
  } else if (height > 0) {
    ppem = height;
    if (face->FFace) {
      auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face->FFace, FT_SFNT_OS2));
      // Turns a cell height into a character height: for 2048 units per em and a cell of 2288
      // units, height 18 gives 18 * 2048 / 2288 = 16.11, so 16. If the face did not open, the
      // height is used unchanged.
      double cell = os2 ? os2->usWinAscent + os2->usWinDescent : face->FFace->height;
      if (cell > 0) ppem = std::max(1, RoundHalfUp(height * face->FFace->units_per_EM / cell));
    }
  } else {
    ppem = 16;
  }
  // Tahoma and Wingdings both map to DejaVu Sans and can end in the same file, so the key needs
  // the symbol mark; without it one would receive the other's character translation.
  bool symbol = LowerAscii(name) == u"wingdings";
  // Faces of one collection file are told apart by their index.
  auto key = std::make_tuple(Utf8ToUnicode(file) + u"#" + Utf8ToUnicode(std::to_string(index)) + (symbol ? u"#symbol" : u""),
                             synthBold, synthItalic, ppem);
  auto it = e.Instances.find(key);
  if (it != e.Instances.end()) return *it->second;
  auto inst = std::make_unique<TFontInstance>(face, ppem, synthBold, synthItalic, symbol);
  const TFontInstance& ref = *inst;
  e.Instances[key] = std::move(inst);
  return ref;
}

}  // namespace vemora
