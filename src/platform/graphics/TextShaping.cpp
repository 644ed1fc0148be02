/*
 * Finds and opens a font file, then turns text into positioned glyphs of that file. ForFont reads
 * the matched file and hands the bytes to FromData, which builds a TShapingFace holding the
 * HarfBuzz objects and the metrics read once through FreeType. Shape splits the text with
 * ItemizeBidi, orders the runs with VisualOrder and shapes them one by one, so its output runs
 * from left to right. After opening, the face is only read; the FreeType library is shared by all
 * faces and is used under one lock.
 */
#include "platform/graphics/TextShaping.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>

#include "platform/graphics/FontEngine.h"
#include "platform/graphics/FontFiles.h"

namespace vemora {

namespace {

// Rounds halves upwards, also below zero: 2.5 becomes 3 and -2.5 becomes -2.
int32_t RoundHalfUp(double v) { return static_cast<int32_t>(std::floor(v + 0.5)); }

// ---- bidirectional classes ----

enum TBidiClass : uint8_t { bcL, bcR, bcEN, bcN };

// The order of the tests matters: Arabic-Indic digits lie inside a right-to-left block and are
// picked out there as numbers, and whatever no test claims counts as left to right.
TBidiClass ClassOf(char32_t c) {
  if (c >= u'0' && c <= u'9') return bcEN;
  if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
      (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF))
    return c >= 0x0660 && c <= 0x0669 ? bcEN : bcR;
  // Setting bit 0x20 folds ASCII capitals onto small letters, so one range test serves both: 'Q'
  // (0x51) becomes 'q' (0x71), while '@' (0x40) becomes 0x60, just below 'a', and stays neutral.
  if (c < 0x80) return ((c | 0x20) >= u'a' && (c | 0x20) <= u'z') ? bcL : bcN;
  if (c == 0xA0 || (c >= 0xA1 && c <= 0xBF && c != 0xAA && c != 0xB5 && c != 0xBA) || c == 0xD7 || c == 0xF7)
    return bcN;
  if ((c >= 0x2000 && c <= 0x206F) || (c >= 0x20A0 && c <= 0x20CF) || (c >= 0x2190 && c <= 0x2BFF) ||
      (c >= 0x3000 && c <= 0x303F) || (c >= 0xFE30 && c <= 0xFE4F))
    return bcN;
  return bcL;
}

// ---- font files ----

FT_Library FreeTypeLibrary() {
  // A local static is initialised once even when several threads arrive together.
  static FT_Library library = [] {
    FT_Library l = nullptr;
    FT_Init_FreeType(&l);
    return l;
  }();
  return library;
}

std::mutex& FreeTypeLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

class TShapingFace {
 public:
  // The blob refers to these bytes without copying them, so they must not be changed or resized
  // once Open has run.
  std::vector<uint8_t> Data;
  std::string File;
  int32_t Index = 0;
  hb_blob_t* Blob = nullptr;
  hb_face_t* Face = nullptr;
  hb_font_t* Font = nullptr;
  TOutlineMetrics Metrics;
  bool Restricted = false;

  // Pointers are null for whatever Open did not reach. The HarfBuzz objects go before Data, which
  // is destroyed only after this body.
  ~TShapingFace() {
    if (Font) hb_font_destroy(Font);
    if (Face) hb_face_destroy(Face);
    if (Blob) hb_blob_destroy(Blob);
  }

  // False when the data holds no face with glyphs.
  bool Open() {
    Blob = hb_blob_create(reinterpret_cast<const char*>(Data.data()), static_cast<unsigned>(Data.size()),
                          HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    Face = hb_face_create(Blob, static_cast<unsigned>(Index));
    // HarfBuzz answers unusable data with an empty face rather than null, so the glyph count is
    // what shows failure.
    if (hb_face_get_glyph_count(Face) == 0) return false;
    Font = hb_font_create(Face);
    hb_ot_font_set_funcs(Font);
    // With this scale HarfBuzz reports thousandths of an em: an advance of 1024 in a font of 2048
    // units per em comes out as 500.
    hb_font_set_scale(Font, 1000, 1000);
    // An immutable font can be used for shaping from several threads at once.
    hb_font_make_immutable(Font);
    ReadMetrics();
    return true;
  }

  void ReadMetrics() {
    std::lock_guard<std::mutex> guard(FreeTypeLock());
    FT_Face f = nullptr;
    // If FreeType cannot open the face, the metrics keep their defaults and Open still succeeds.
    if (FT_New_Memory_Face(FreeTypeLibrary(), Data.data(), static_cast<FT_Long>(Data.size()), Index, &f) != 0) return;
    double scale = 1000.0 / (f->units_per_EM ? f->units_per_EM : 1000);
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
    auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(f, FT_SFNT_POST));
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(f, FT_SFNT_HHEA));
    TOutlineMetrics& m = Metrics;
    m.BBoxLeft = RoundHalfUp(f->bbox.xMin * scale);
    m.BBoxBottom = RoundHalfUp(f->bbox.yMin * scale);
    m.BBoxRight = RoundHalfUp(f->bbox.xMax * scale);
    m.BBoxTop = RoundHalfUp(f->bbox.yMax * scale);
    // The table holds a 16.16 fixed-point number: -786432 / 65536 is -12 degrees.
    if (post) m.ItalicAngle = RoundHalfUp(post->italicAngle / 65536.0);
    // Takes the first source present: OS/2, then hhea, then the face itself. The last two give
    // descents below the baseline as negative numbers, so they are negated to match usWinDescent.
    double winAscent = os2 ? os2->usWinAscent : (hhea ? hhea->Ascender : f->ascender);
    double winDescent = os2 ? os2->usWinDescent : (hhea ? -hhea->Descender : -f->descender);
    m.Ascent = RoundHalfUp((os2 ? os2->sTypoAscender : f->ascender) * scale);
    m.Descent = RoundHalfUp((os2 ? os2->sTypoDescender : f->descender) * scale);
    // Each part is rounded before adding. With 2048 units per em, 1854 and 434 become 905 and 212,
    // so the cell is 1117 high and the internal leading is 117.
    m.CellHeight = RoundHalfUp(winAscent * scale) + RoundHalfUp(winDescent * scale);
    m.InternalLeading = m.CellHeight - 1000;
    m.Weight = os2 && os2->usWeightClass ? os2->usWeightClass : ((f->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400);
    m.AveCharWidth = os2 ? RoundHalfUp(os2->xAvgCharWidth * scale) : 500;
    m.MaxCharWidth = RoundHalfUp((f->bbox.xMax - f->bbox.xMin) * scale);
    // The field exists only from version 2 of the OS/2 table; a zero there leaves the space as
    // default.
    if (os2 && os2->version >= 2 && os2->usDefaultChar) m.DefaultChar = static_cast<char16_t>(os2->usDefaultChar);
    Restricted = (FT_Get_FSType_Flags(f) & (FT_FSTYPE_RESTRICTED_LICENSE_EMBEDDING | FT_FSTYPE_BITMAP_EMBEDDING_ONLY)) != 0;
    FT_Done_Face(f);
  }
};

// Works in passes: classify, settle digits, settle neutrals, assign levels, group equal levels.
// For left-to-right text of a Latin letter, a Hebrew letter, a space and a digit, the space lies
// between a right-to-left letter and a number and becomes right to left; the levels are 0, 1, 1,
// 2, which gives three runs.
std::vector<TBidiRun> ItemizeBidi(UnicodeStringView text, bool rtl) {
  std::vector<TBidiRun> runs;
  const int32_t n = static_cast<int32_t>(text.size());
  if (n == 0) return runs;
  const uint8_t base = rtl ? 1 : 0;
  std::vector<TBidiClass> cls(n);
  for (int32_t i = 0; i < n; ++i) cls[i] = ClassOf(text[i]);
  // Digits take the direction of the strong letter before them: after a right-to-left letter
  // (or at the start of right-to-left text) they are a number inside right-to-left text.
  TBidiClass lastStrong = rtl ? bcR : bcL;
  std::vector<TBidiClass> res(cls);
  for (int32_t i = 0; i < n; ++i) {
    if (cls[i] == bcL || cls[i] == bcR) lastStrong = cls[i];
    else if (cls[i] == bcEN && lastStrong == bcL) res[i] = bcL;
  }
  // Neutrals between two runs of one direction take it (numbers count as right to left);
  // others take the base direction.
  auto dir = [](TBidiClass c) { return c == bcL ? bcL : bcR; };
  for (int32_t i = 0; i < n;) {
    if (res[i] != bcN) {
      ++i;
      continue;
    }
    int32_t j = i;
    while (j < n && res[j] == bcN) ++j;
    // The edges of the text act as neighbours of the base direction.
    TBidiClass before = i == 0 ? (rtl ? bcR : bcL) : dir(res[i - 1]);
    TBidiClass after = j == n ? (rtl ? bcR : bcL) : dir(res[j]);
    TBidiClass fill = before == after ? before : (rtl ? bcR : bcL);
    for (int32_t k = i; k < j; ++k) res[k] = fill;
    i = j;
  }
  std::vector<uint8_t> level(n);
  for (int32_t i = 0; i < n; ++i) {
    // Numbers get level 2 and so keep their digits left to right inside right-to-left text. With a
    // right-to-left base, Latin text shares that level.
    if (base == 0) level[i] = res[i] == bcL ? 0 : (res[i] == bcR ? 1 : 2);
    else level[i] = res[i] == bcR ? 1 : 2;
  }
  // Surrogate pairs and following marks never split from their base.
  for (int32_t i = 1; i < n; ++i)
    if (text[i] >= 0xDC00 && text[i] <= 0xDFFF) level[i] = level[i - 1];
  for (int32_t i = 0; i < n;) {
    int32_t j = i + 1;
    while (j < n && level[j] == level[i]) ++j;
    runs.push_back(TBidiRun{i, j - i, level[i]});
    i = j;
  }
  return runs;
}

// From the highest level down to the lowest odd one, reverses each unbroken stretch at or above
// that level. Levels 0, 1, 2 give the order 0, 2, 1: the number is shown to the left of the
// right-to-left run it follows.
std::vector<int32_t> VisualOrder(const std::vector<uint8_t>& levels) {
  std::vector<int32_t> order(levels.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int32_t>(i);
  if (levels.empty()) return order;
  uint8_t high = *std::max_element(levels.begin(), levels.end());
  uint8_t lowOdd = 255;
  for (uint8_t l : levels)
    if (l & 1) lowOdd = std::min(lowOdd, l);
  if (lowOdd == 255) return order;
  for (int lv = high; lv >= lowOdd; --lv) {
    for (size_t i = 0; i < order.size();) {
      // Levels are looked up through order, since earlier passes have already moved runs.
      if (levels[order[i]] < lv) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < order.size() && levels[order[j]] >= lv) ++j;
      std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i), order.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
    }
  }
  return order;
}

TTextShaper::TTextShaper(std::unique_ptr<TShapingFace> face) : FFace(std::move(face)) {}
TTextShaper::~TTextShaper() = default;

std::unique_ptr<TTextShaper> TTextShaper::ForFont(UnicodeStringView name, TFontStyles style) {
  const TFontFileMatch file =
      MatchFontFile(UnicodeToUtf8(MapFontFamily(name)), style & (1 << fsBold), style & (1 << fsItalic));
  if (file.File.empty()) return nullptr;
  std::ifstream in(file.File, std::ios::binary);
  if (!in) return nullptr;
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto shaper = FromData(std::move(data), file.Index);
  if (shaper) shaper->FFace->File = file.File;
  return shaper;
}

std::unique_ptr<TTextShaper> TTextShaper::FromData(std::vector<uint8_t> data, int32_t index) {
  if (data.empty()) return nullptr;
  auto face = std::make_unique<TShapingFace>();
  // The bytes must be in their final place before Open, which makes the blob point at them.
  face->Data = std::move(data);
  face->Index = index;
  if (!face->Open()) return nullptr;
  return std::unique_ptr<TTextShaper>(new TTextShaper(std::move(face)));
}

const std::vector<uint8_t>& TTextShaper::FontData() const { return FFace->Data; }
int32_t TTextShaper::FaceIndex() const { return FFace->Index; }
const std::string& TTextShaper::FileName() const { return FFace->File; }
const TOutlineMetrics& TTextShaper::Metrics() const { return FFace->Metrics; }

bool TTextShaper::EmbeddingRestricted() const { return FFace->Restricted; }

// HarfBuzz returns an empty blob for a table the face lacks, so the length decides. The reference
// must be released either way.
bool TTextShaper::CffOutlines() const {
  hb_blob_t* cff = hb_face_reference_table(FFace->Face, HB_TAG('C', 'F', 'F', ' '));
  const bool has = hb_blob_get_length(cff) > 0;
  hb_blob_destroy(cff);
  return has;
}

std::vector<TShapedGlyph> TTextShaper::Shape(UnicodeStringView text, bool rtl) const {
  std::vector<TShapedGlyph> out;
  if (text.empty()) return out;
  out.reserve(text.size());
  // Left-to-right text with no code unit at or above the first right-to-left block is one run
  // of level 0, as the itemizer would find: report texts are mostly such, and shaped by the
  // thousand.
  bool plain = !rtl;
  for (char16_t c : text)
    if (c >= 0x0590) {
      plain = false;
      break;
    }
  std::vector<TBidiRun> runs;
  if (plain) runs.push_back(TBidiRun{0, static_cast<int32_t>(text.size()), 0});
  else runs = ItemizeBidi(text, rtl);
  std::vector<uint8_t> levels;
  levels.reserve(runs.size());
  for (const auto& r : runs) levels.push_back(r.Level);
  static const hb_feature_t features[] = {
      {HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
      {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
      {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
  };
  hb_buffer_t* buf = hb_buffer_create();
  for (int32_t v : VisualOrder(levels)) {
    const TBidiRun& run = runs[static_cast<size_t>(v)];
    hb_buffer_clear_contents(buf);
    // The whole text is passed with the run marked inside it, so HarfBuzz sees the characters
    // around the run, which matter for joining scripts such as Arabic.
    hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(text.data()), static_cast<int>(text.size()),
                        static_cast<unsigned>(run.Start), run.Length);
    // Set before the guess, which fills in only properties still unset; the level, not the script,
    // must decide the direction.
    hb_buffer_set_direction(buf, (run.Level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buf);
    hb_shape(FFace->Font, buf, features, 3);
    unsigned count = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
    // HarfBuzz already returns right-to-left glyphs in visual order, so they are appended as they
    // come. After shaping, codepoint holds a glyph number, not a character.
    for (unsigned i = 0; i < count; ++i) {
      TShapedGlyph g;
      g.Glyph = static_cast<uint16_t>(info[i].codepoint);
      g.Advance = pos[i].x_advance;
      g.XOffset = pos[i].x_offset;
      g.Diacritic = hb_ot_layout_get_glyph_class(FFace->Face, info[i].codepoint) == HB_OT_LAYOUT_GLYPH_CLASS_MARK;
      out.push_back(g);
    }
  }
  hb_buffer_destroy(buf);
  return out;
}

}  // namespace vemora
