// Text measurement against FreeType and fontTools read independently of the font engine.

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/FontEngine.h"
#include "platform/graphics/FontFiles.h"
#include "platform/graphics/TextShaping.h"

using namespace vemora;

namespace {

// Every character here is a single UTF-16 unit, so the tests below can walk the string unit by
// unit and treat each one as a whole character. It mixes Cyrillic letters, digits and spaces.
const UnicodeString kSample = U8("Лоток перфорированный 100х50 оцинкованный");

// Hinted advances straight from FreeType: the rounded 26.6 advance of a hinted glyph.
std::vector<int> FreeTypeAdvances(const std::string& file, int ppem, UnicodeStringView text) {
  FT_Library lib;
  FT_Init_FreeType(&lib);
  FT_Face face;
  EXPECT_EQ(FT_New_Face(lib, file.c_str(), 0, &face), 0);
  // A width of 0 means the same as the height, so the em is ppem pixels both ways.
  FT_Set_Pixel_Sizes(face, 0, ppem);
  std::vector<int> out;
  for (char16_t c : text) {
    FT_Load_Char(face, c, FT_LOAD_DEFAULT);
    // 26.6 values count 64ths of a pixel, so adding 32 rounds to the nearest pixel: 2965 is 46.33
    // pixels, and (2965 + 32) >> 6 gives 46.
    out.push_back(static_cast<int>((face->glyph->advance.x + 32) >> 6));
  }
  // The face goes before its library, because FT_Done_FreeType destroys any face still open and
  // would leave this handle dangling.
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return out;
}

// Returns what the command writes to its standard output, or an empty string when it cannot be
// started. The exit status is not reported, so the caller reads an empty result as a missing tool.
std::string RunCommand(const std::string& cmd) {
  std::string out;
  // The deleter is pclose, which also waits for the child process; fclose would not.
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  if (!p) return out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p.get())) out.append(buf, n);
  return out;
}

// A family installed as Type 1 and as OpenType (the URW fonts) is measured, drawn and shaped for
// the PDF in its OpenType face, the form a PDF can carry as a composite font.
TEST(FontEngine, Type1FilesGiveWayToTheFamilysOpenTypeFace) {
  const TFontFileMatch narrow = MatchFontFile("Nimbus Sans Narrow", false, false);
  // The matcher may answer with a substitute family, so the file name is checked as well as the
  // empty result before the URW expectations are applied.
  if (narrow.File.empty() || narrow.File.find("NimbusSansNarrow") == std::string::npos)
    GTEST_SKIP() << "the URW fonts are not installed";
  for (const char* family : {"Nimbus Sans Narrow", "Nimbus Sans", "URW Bookman"})
    for (bool bold : {false, true}) {
      const TFontFileMatch m = MatchFontFile(family, bold, false);
      EXPECT_NE(m.File.find(".otf"), std::string::npos) << family << " " << m.File;
    }
  const TFontInstance& screen = GetFontInstance(u"Arial Narrow", -20, 1 << fsBold);
  EXPECT_NE(screen.FileName().find("NimbusSansNarrow-Bold.otf"), std::string::npos) << screen.FileName();
  auto shaper = TTextShaper::ForFont(u"Arial Narrow", 1 << fsBold);
  ASSERT_NE(shaper, nullptr);
  // Text is laid out on screen and shaped for the PDF from one file; with two files the widths of
  // the same text could differ.
  EXPECT_EQ(shaper->FileName(), screen.FileName());
  EXPECT_TRUE(shaper->CffOutlines());
  EXPECT_EQ(shaper->Shape(u"Жир", false).size(), 3u);
}

}  // namespace

TEST(FontEngine, CoreFamiliesMapToTheirMetricTwins) {
  struct Case {
    const char16_t* name;
    TFontStyles style;
    const char* file;
  } cases[] = {
      {u"Arial", 0, "LiberationSans-Regular.ttf"},
      {u"Arial", 1 << fsBold, "LiberationSans-Bold.ttf"},
      {u"Arial", (1 << fsBold) | (1 << fsItalic), "LiberationSans-BoldItalic.ttf"},
      {u"Times New Roman", 0, "LiberationSerif-Regular.ttf"},
      {u"Times New Roman", 1 << fsItalic, "LiberationSerif-Italic.ttf"},
      {u"Courier New", 0, "LiberationMono-Regular.ttf"},
      {u"Tahoma", 0, "DejaVuSans.ttf"},
      {u"Tahoma", 1 << fsBold, "DejaVuSans-Bold.ttf"},
  };
  for (const Case& c : cases) {
    const TFontInstance& f = GetFontInstance(c.name, -13, c.style);
    // Only the file name is compared, since the directory the fonts are installed in varies
    // between systems.
    EXPECT_EQ(std::filesystem::path(f.FileName()).filename().string(), c.file) << UnicodeToUtf8(c.name);
  }
}

TEST(FontEngine, AdvancesAtPpem83AreFreeTypeHintedAdvances) {
  const TFontInstance& f = GetFontInstance(u"Arial", -83, 0);
  // The expected advances are computed for exactly 83 pixels per em, so at another size the
  // comparison below would mean nothing.
  ASSERT_EQ(f.Ppem(), 83);
  std::vector<int> expected = FreeTypeAdvances(f.FileName(), 83, kSample);
  for (size_t i = 0; i < kSample.size(); ++i) EXPECT_EQ(f.CharWidth(kSample[i]), expected[i]) << i;
}

TEST(FontEngine, AdvancesAgreeWithFontToolsScaledWidths) {
  // Liberation Sans has no hdmx table: the widths are the scaled hmtx advances rounded, which
  // fontTools reads without FreeType.
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
  const TFontInstance& f = GetFontInstance(u"Arial", -83, 0);
  // For each character the script takes its hmtx advance and rounds advance * 83 / unitsPerEm half
  // up: 1139 of 2048 units gives 46.16, so 46. It stands in double quotes on the shell line, so it
  // must hold no double quote, dollar sign or backquote.
  std::string script =
      "from fontTools.ttLib import TTFont\n"
      "import math\n"
      "f=TTFont('" + f.FileName() + "')\n"
      "assert 'hdmx' not in f\n"
      "c=f.getBestCmap(); h=f['hmtx']; u=f['head'].unitsPerEm\n"
      "s=open(0,encoding='utf-8').read()\n"
      "print(' '.join(str(math.floor(h[c[ord(x)]][0]*83/u+0.5)) for x in s))\n";
  // The sample reaches the script on standard input, which open(0) reads as UTF-8, and stands in
  // single quotes, so it must contain no apostrophe.
  std::string cmd = "printf '%s' '" + UnicodeToUtf8(kSample) + "' | /usr/bin/python3 -c \"" + script + "\" 2>/dev/null";
  std::string out = RunCommand(cmd);
  if (out.empty()) GTEST_SKIP() << "python3 fontTools is not installed";
  std::string mine;
  for (char16_t c : kSample) mine += (mine.empty() ? "" : " ") + std::to_string(f.CharWidth(c));
  // print ends its line with a newline, which the joined widths lack.
  EXPECT_EQ(out, mine + "\n");
}

TEST(FontEngine, MetricsFromWindowsAscentDescentAndLineGap) {
  const TFontInstance& f = GetFontInstance(u"Arial", -83, 0);
  // usWinAscent 1854, usWinDescent 434, hhea line gap 67, 2048 units per em.
  EXPECT_EQ(f.Metrics().tmAscent, 75);
  // Each value is scaled on its own and rounded: 1854 * 83 / 2048 is 75.1, giving 75, and 434 * 83
  // / 2048 is 17.6, giving 18. The height is the sum of the two rounded values, 93.
  EXPECT_EQ(f.Metrics().tmDescent, 18);
  EXPECT_EQ(f.Metrics().tmHeight, 93);
  // The internal leading is the part of the cell beyond the em: 93 - 83.
  EXPECT_EQ(f.Metrics().tmInternalLeading, 10);
  EXPECT_EQ(f.Metrics().tmExternalLeading, 3);
  // A positive height asks for the cell height.
  EXPECT_EQ(GetFontInstance(u"Arial", 93, 0).Ppem(), 83);
}

TEST(FontEngine, CanvasExtentsAreSumsOfAdvancesWithoutKerning) {
  TBitmapCanvas c(1, 1);
  c.Font().SetName(u"Arial");
  c.Font().SetHeight(-83);
  // Taken after the name and height are set, so that it is the instance the canvas measures with.
  const TFontInstance& f = c.FontInstance();
  int sum = 0;
  std::vector<int32_t> partial(kSample.size());
  int32_t fit = 0;
  // partial[i] receives the width of the text up to and including character i, and fit the number
  // of characters that stay within 500 pixels.
  TSize s = c.GetTextExtentExPoint(kSample, 500, &fit, partial.data());
  for (size_t i = 0; i < kSample.size(); ++i) {
    sum += f.CharWidth(kSample[i]);
    EXPECT_EQ(partial[i], sum);
    if (sum <= 500) EXPECT_GE(fit, static_cast<int>(i + 1));
  }
  // The extent covers the whole text, not just the part that fits the limit.
  EXPECT_EQ(s.cx, sum);
  // "AV" is a classic kerning pair, so applied kerning would make it narrower than the two
  // advances.
  EXPECT_EQ(c.TextWidth(u"AV"), f.CharWidth(u'A') + f.CharWidth(u'V'));
  EXPECT_EQ(c.GetTextMetrics().tmHeight, s.cy);
}

TEST(FontEngine, WingdingsMarksShowAsCheckAndCross) {
  EXPECT_EQ(WingdingsToUnicode(0xFC), 0x2713u);
  // Symbol fonts also place their characters at 0xF000 plus the byte, and that form must map like
  // the bare byte.
  EXPECT_EQ(WingdingsToUnicode(0xF0FB), 0x2717u);
  EXPECT_EQ(WingdingsToUnicode(u'A'), static_cast<char32_t>(u'A'));
  const TFontInstance& w = GetFontInstance(u"Wingdings", -20, 0);
  const TFontInstance& d = GetFontInstance(u"DejaVu Sans", -20, 0);
  EXPECT_EQ(w.CharWidth(0xFC), d.CharWidth(0x2713));
  // Shows that the equality above comes from the mapping: measuring the unmapped letter would give
  // another width.
  EXPECT_NE(w.CharWidth(0xFC), d.CharWidth(0xFC));
  TBitmapCanvas c(30, 30);
  c.Font().SetName(u"Wingdings");
  c.Font().SetHeight(-24);
  c.SetBkMode(bkTransparent);
  c.TextOut(2, 2, u"\u00FC");
  int dark = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) dark += (c.Pixel(x, y) & 0xFF) < 100;
  EXPECT_GT(dark, 10);
}

namespace vemora {
namespace {

// A large glyph drawn into a small area is rendered only there, with the same coverage as the
// same pixels of the whole shape; one wholly inside its area is rendered whole.
TEST(FontEngine, ALargeGlyphIsRenderedOnlyWhereItsWindowShowsIt) {
  const TFontInstance& f = GetFontInstance(u"Arial", -2000, 0);
  TGlyphImage wholeScratch, clippedScratch;
  const TGlyphImage whole = f.Glyph(u'W', 0, wholeScratch);
  ASSERT_GT(whole.Width, 1000);
  ASSERT_GT(whole.Height, 1000);
  struct Case {
    TGlyphWindow Window;
    bool Empty;
  };
  // Top is the upper edge with y growing upwards, so the centre lies below it by half the height.
  // The windows use the same axes, with Y0 the lower edge.
  const int32_t cx = whole.Left + whole.Width / 2, cy = whole.Top - whole.Height / 2;
  const Case cases[] = {
      {{cx - 50, cy - 40, cx + 50, cy + 40}, false},                                  // the middle
      {{whole.Left - 10, whole.Top - 30, whole.Left + 20, whole.Top + 10}, false},    // a corner
      {{whole.Left - 100, whole.Top + 10, whole.Left, whole.Top + 50}, true},         // beside it
  };
  for (const Case& c : cases) {
    const TGlyphImage& part = f.Glyph(u'W', 0, clippedScratch, &c.Window);
    if (c.Empty) {
      // Either dimension may be zero for an empty image, so the product is tested.
      EXPECT_EQ(part.Width * part.Height, 0);
      continue;
    }
    // An image without pixels would pass the comparison below without comparing anything.
    ASSERT_GT(part.Width, 0);
    EXPECT_LE(part.Width, c.Window.X1 - c.Window.X0);
    EXPECT_LE(part.Height, c.Window.Y1 - c.Window.Y0);
    int differing = 0;
    for (int32_t y = 0; y < part.Height; ++y)
      for (int32_t x = 0; x < part.Width; ++x) {
        // Rows run downwards while Top is measured upwards. Row y of the part lies at height
        // part.Top - y, so with whole.Top 1400 and part.Top 740 its first row is row 660 of the
        // whole.
        const int32_t wx = part.Left + x - whole.Left, wy = whole.Top - (part.Top - y);
        ASSERT_TRUE(wx >= 0 && wx < whole.Width && wy >= 0 && wy < whole.Height);
        differing += part.Coverage[static_cast<size_t>(y) * part.Width + x] !=
                     whole.Coverage[static_cast<size_t>(wy) * whole.Width + wx];
      }
    EXPECT_EQ(differing, 0);
  }
  // Wholly inside its window: the whole shape.
  const TGlyphWindow around{whole.Left - 1, whole.Top - whole.Height - 1, whole.Left + whole.Width + 1, whole.Top + 1};
  // The window leaves a one-pixel margin on each side, so nothing may be cut off.
  const TGlyphImage& all = f.Glyph(u'W', 0, clippedScratch, &around);
  EXPECT_EQ(all.Width, whole.Width);
  EXPECT_EQ(all.Height, whole.Height);
  EXPECT_EQ(all.Coverage, whole.Coverage);
}

}  // namespace
}  // namespace vemora
