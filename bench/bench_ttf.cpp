// Subsetting DejaVu Sans to 160 code points (Basic Latin, the no-break space and the Russian
// alphabet), keeping glyph numbers, as the PDF export embeds a font. The yardstick is
// HarfBuzz's subsetter on the same font and glyph set with glyph numbers retained.

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "export/pdf/TrueTypeCollection.h"
#include "platform/graphics/FontFiles.h"
#include "platform/graphics/TextShaping.h"

#ifdef VEMORA_HAVE_HB_SUBSET
#include <hb-subset.h>
#endif

namespace {

using vemora::TrueTypeCollection;

const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct SubsetCase {
  std::vector<uint8_t> font;
  std::vector<uint16_t> glyphs;  // glyph numbers of the 160 code points
};

const SubsetCase& Case() {
  static const SubsetCase c = [] {
    SubsetCase s;
    std::ifstream in(kFontPath, std::ios::binary);
    s.font.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (s.font.empty()) return s;
    std::vector<char16_t> codePoints;
    for (char16_t c = 0x20; c <= 0x7E; ++c) codePoints.push_back(c);
    codePoints.push_back(0xA0);
    for (char16_t c = 0x410; c <= 0x44F; ++c) codePoints.push_back(c);
    std::vector<uint8_t> copy = s.font;
    TrueTypeCollection collection;
    collection.Initialize(copy);
    vemora::TrueTypeFont* face = collection.LoadFont(u"DejaVu Sans", false, false);
    for (char16_t cp : codePoints) s.glyphs.push_back(face->cmap_table->GetGlyphIndex(cp));
    return s;
  }();
  return c;
}

// The whole job of the PDF font: a working copy of the font data, recognition, the face's
// tables with their checksums verified, and the packed subset.
void BM_TrueTypeSubsetDejaVu160(benchmark::State& state) {
  const SubsetCase& c = Case();
  if (c.font.empty()) {
    state.SkipWithError("DejaVu Sans not installed");
    return;
  }
  size_t out = 0;
  for (auto _ : state) {
    std::vector<uint8_t> data = c.font;
    TrueTypeCollection collection;
    collection.Initialize(data);
    vemora::TrueTypeFont* face = collection.LoadFont(u"DejaVu Sans", false, false);
    std::vector<uint8_t> subset = collection.PackFont(face, c.glyphs);
    out = subset.size();
    benchmark::DoNotOptimize(subset.data());
  }
  state.counters["subset_bytes"] = static_cast<double>(out);
  state.counters["glyphs"] = static_cast<double>(c.glyphs.size());
}
BENCHMARK(BM_TrueTypeSubsetDejaVu160)->Unit(benchmark::kMicrosecond);

// The share of the copy alone (the subsetter works in place, so every run needs fresh data).
void BM_TrueTypeFontCopy(benchmark::State& state) {
  const SubsetCase& c = Case();
  for (auto _ : state) {
    std::vector<uint8_t> data = c.font;
    benchmark::DoNotOptimize(data.data());
  }
}
BENCHMARK(BM_TrueTypeFontCopy)->Unit(benchmark::kMicrosecond);

// An OpenType font with CFF outlines (the URW core font standing in for Helvetica) cut to the
// same 160 code points, glyph numbers kept, as the PDF export embeds it.
void BM_CffSubsetNimbusSans160(benchmark::State& state) {
  auto shaper = vemora::TTextShaper::ForFont(u"Nimbus Sans", 0);
  if (!shaper || !shaper->CffOutlines()) {
    state.SkipWithError("no OpenType CFF font for Nimbus Sans");
    return;
  }
  std::u16string text;
  for (char16_t c = 0x20; c <= 0x7E; ++c) text += c;
  text += char16_t{0xA0};
  for (char16_t c = 0x410; c <= 0x44F; ++c) text += c;
  std::vector<uint16_t> glyphs;
  for (const auto& g : shaper->Shape(text, false)) glyphs.push_back(g.Glyph);
  size_t out = 0;
  for (auto _ : state) {
    std::vector<uint8_t> subset = vemora::SubsetKeepingGlyphNumbers(shaper->FontData(), shaper->FaceIndex(), glyphs);
    out = subset.size();
    benchmark::DoNotOptimize(subset.data());
  }
  state.counters["subset_bytes"] = static_cast<double>(out);
  state.counters["font_bytes"] = static_cast<double>(shaper->FontData().size());
}
BENCHMARK(BM_CffSubsetNimbusSans160)->Unit(benchmark::kMicrosecond);

#ifdef VEMORA_HAVE_HB_SUBSET
// HarfBuzz: a fresh face over the same bytes each run (its table cache would otherwise carry
// over), the same glyph numbers, glyph numbers retained.
void BM_HbSubsetDejaVu160(benchmark::State& state) {
  const SubsetCase& c = Case();
  if (c.font.empty()) {
    state.SkipWithError("DejaVu Sans not installed");
    return;
  }
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(c.font.data()), static_cast<unsigned>(c.font.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  size_t out = 0;
  for (auto _ : state) {
    hb_face_t* face = hb_face_create(blob, 0);
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    hb_set_t* glyphs = hb_subset_input_glyph_set(input);
    for (uint16_t g : c.glyphs) hb_set_add(glyphs, g);
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
    hb_face_t* subset = hb_subset_or_fail(face, input);
    hb_blob_t* result = hb_face_reference_blob(subset);
    out = hb_blob_get_length(result);
    benchmark::DoNotOptimize(out);
    hb_blob_destroy(result);
    hb_face_destroy(subset);
    hb_subset_input_destroy(input);
    hb_face_destroy(face);
  }
  hb_blob_destroy(blob);
  state.counters["subset_bytes"] = static_cast<double>(out);
}
BENCHMARK(BM_HbSubsetDejaVu160)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
