// The PDF font: glyph numbers from shaping, the glyphs it records, its name, the bodies of its
// objects and the subset program (checked against the source font by fontTools).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "export/pdf/frxPDFFont.h"
#include "font_fixtures.h"

namespace vemora {
namespace {

// Exercises TfrxPDFFont alone, with no PDF document around it. The usual path is
// FillOutlineTextMetrix, then RemapString, which turns text into glyph numbers and adds each new
// glyph to three parallel lists: its number, its character and its width. The width array and the
// character map are written from those lists. PackTTFFont comes after the remapping, because the
// subset is cut to the recorded glyphs, and it replaces FontData and the widths.
std::unique_ptr<TFont> MakeFont(const UnicodeString& name, TFontStyles style = 0) {
  auto f = std::make_unique<TFont>();
  f->SetName(name);
  f->SetSize(10);
  f->SetStyle(style);
  return f;
}

TEST(PdfFont, RemapsTextToGlyphNumbersAndRecordsThem) {
  // The TFont dies at the end of this statement, so the constructor must take what it needs and
  // keep no reference to it.
  TfrxPDFFont font(*MakeFont(u"Arial"));
  font.FillOutlineTextMetrix();
  UnicodeString g = font.RemapString(u"AV A", false);
  ASSERT_EQ(g.size(), 4u);
  // The returned string carries glyph numbers in its code units, not characters: A is glyph 36 and
  // the space is glyph 3.
  EXPECT_EQ(g[0], 36);
  EXPECT_EQ(g[2], 3);
  // Widths are in thousandths of the font size: three letters of 667 and a space of 278 make 2279,
  // with nothing taken off for kerning between A and V.
  EXPECT_EQ(font.LastRemappedStrWidth, 667 * 3 + 278);
  EXPECT_EQ(font.LastRemappedStrSpacesCount, 1);
  // Entries stand in order of first use, so the second A adds none, and one index means the same
  // glyph in all three lists.
  EXPECT_EQ(font.UsedAlphabet, (std::vector<uint16_t>{36, 57, 3}));
  EXPECT_EQ(font.UsedAlphabetUnicode, (std::vector<char16_t>{u'A', u'V', u' '}));
  EXPECT_EQ(font.Widths, (std::vector<int32_t>{667, 667, 278}));
  ASSERT_NE(font.ttf, nullptr);
  // A glyph's first use stays: nothing new from a repeat.
  font.RemapString(u"VA", false);
  EXPECT_EQ(font.UsedAlphabet.size(), 3u);
  // A text shaped before gives the same glyphs and measures again.
  EXPECT_EQ(font.RemapString(u"AV A", false), g);
  EXPECT_EQ(font.LastRemappedStrWidth, 667 * 3 + 278);
  EXPECT_EQ(font.LastRemappedStrSpacesCount, 1);
}

TEST(PdfFont, EmptyStringGivesNothing) {
  TfrxPDFFont font(*MakeFont(u"Arial"));
  font.FillOutlineTextMetrix();
  EXPECT_TRUE(font.RemapString(u"", false).empty());
  EXPECT_EQ(font.LastRemappedStrWidth, 0);
  EXPECT_TRUE(font.UsedAlphabet.empty());
}

TEST(PdfFont, RightToLeftMapsGlyphsToCharactersFromTheEnd) {
  TfrxPDFFont font(*MakeFont(u"DejaVu Sans"));
  font.FillOutlineTextMetrix();
  UnicodeString g = font.RemapString(u"\u05D0\u05D1", true);
  ASSERT_EQ(g.size(), 2u);
  // Shaping gives right-to-left text from the left edge, so the first glyph belongs to the last
  // character, U+05D1. Counting from the front would swap the letters in text copied from the PDF.
  EXPECT_EQ(font.UsedAlphabetUnicode, (std::vector<char16_t>{u'\u05D1', u'\u05D0'}));
}

TEST(PdfFont, FoldsMarksIntoTheGlyphBefore) {
  TfrxPDFFont font(*MakeFont(u"DejaVu Sans"));
  font.FillOutlineTextMetrix();
  // Unicode has no single character for q with an acute accent, so the mark stays a glyph of its
  // own.
  UnicodeString g = font.RemapString(u"q\u0301", false);
  ASSERT_EQ(g.size(), 2u);
  // A width of -1 marks a folded glyph: it adds nothing to the string's width and is written as 0
  // in the width array.
  EXPECT_EQ(font.Widths[1], -1);
  EXPECT_EQ(font.LastRemappedStrWidth, font.Widths[0]);
  EXPECT_NE(font.WidthArray().find(" [0] "), std::string::npos);
}

TEST(PdfFont, NamesFollowFamilyAndStyle) {
  struct Case {
    UnicodeString name;
    TFontStyles style;
    // When set, text is shaped before the name is asked for, so the face really found is known by
    // then.
    bool remap;
    const char* expected;
  };
  // Characters with a meaning in PDF syntax become # and two hex digits, so a space is #20.
  // Cyrillic letters go through their Windows-1251 bytes: U+0428 is D8. Arial Black gets no style
  // suffix even when bold.
  const Case cases[] = {
      {u"Arial", 0, false, "Arial"},
      {u"Arial", 1 << fsBold, false, "Arial,Bold"},
      {u"Arial", (1 << fsBold) | (1 << fsItalic), false, "Arial,BoldItalic"},
      {u"Arial", 1 << fsItalic, false, "Arial,Italic"},
      // The face found is Liberation Sans: its family name replaces the substituted one.
      {u"Arial", 1 << fsBold, true, "Liberation#20Sans,Bold"},
      {u"Arial Black", 1 << fsBold, false, "Arial#20Black"},
      {u"My (Font)/[x]", 0, false, "My#20#28Font#29#2F#5Bx#5D"},
      {u"\u0428\u0440\u0438\u0444\u0442", 0, false, "#D8#F0#E8#F4#F2"},
  };
  for (const auto& c : cases) {
    TfrxPDFFont font(*MakeFont(c.name, c.style));
    if (c.remap) font.RemapString(u"A", false);
    EXPECT_EQ(font.GetFontName(), c.expected) << UnicodeToUtf8(c.name);
  }
}

TEST(PdfFont, SharedByNameAndStyle) {
  TfrxPDFFont arial(*MakeFont(u"Arial")), black(*MakeFont(u"Arial Black"));
  auto big = MakeFont(u"Arial", 1 << fsUnderline);
  EXPECT_FALSE(arial.Matches(*big));  // underline is part of the style set
  big->SetStyle(0);
  // Size and colour take no part in the match, so one PDF font can serve text of any size.
  big->SetSize(20);
  big->SetColor(0xFF);
  EXPECT_TRUE(arial.Matches(*big));
  EXPECT_FALSE(arial.Matches(*MakeFont(u"Arial", 1 << fsBold)));
  // Names are compared with letter case, so "arial" counts as another font.
  EXPECT_FALSE(arial.Matches(*MakeFont(u"arial")));
  // Arial Black ignores the bold style, so its plain and bold text share one font.
  EXPECT_TRUE(black.Matches(*MakeFont(u"Arial Black", 1 << fsBold)));
  EXPECT_TRUE(IsSimulatedStyleFont(u"ms ui gothic"));
  EXPECT_TRUE(IsSimulatedStyleFont(u"\uFF2D\uFF33 \u660E\u671D"));
  EXPECT_FALSE(IsSimulatedStyleFont(u"Arial"));
}

TEST(PdfFont, ObjectBodies) {
  TfrxPDFFont font(*MakeFont(u"Arial"));
  font.FillOutlineTextMetrix();
  // The lists are filled by hand, so the expected text does not depend on shaping. They must stay
  // equally long, and the -1 stands for a folded mark.
  font.UsedAlphabet = {36, 3, 862};
  font.Widths = {667, 278, -1};
  font.UsedAlphabetUnicode = {u'A', u' ', u'\u0416'};
  // The outer bracket is still open at the end of this text, so whoever writes the object has to
  // close it.
  EXPECT_EQ(font.WidthArray(), "/W [ 36 [667] 3 [278] 862 [0] ");
  std::string cmap = font.ToUnicodeCMap();
  EXPECT_NE(cmap.find("/CMapName /Arial def\r\n"), std::string::npos);
  // Glyph numbers are written as four hex digits: 862 is 3 * 256 + 94, hence 035E.
  EXPECT_NE(cmap.find("3 beginbfchar\r\n<0024> <0041>\r\n<0003> <0020>\r\n<035E> <0416>\r\nendbfchar\r\n"), std::string::npos);
  EXPECT_EQ(cmap.find("/Ordering (Identity)"), std::string::npos);
  EXPECT_NE(cmap.find("/Ordering (UCS)"), std::string::npos);
  // The argument is the object number of the embedded font program; 0 means there is none and
  // leaves the FontFile2 entry out.
  std::string d = font.DescriptorDictionary(0);
  EXPECT_NE(d.find("/StemV 88\r\n"), std::string::npos);
  EXPECT_NE(d.find("/FontName /Arial\r\n/Flags 32\r\n"), std::string::npos);
  EXPECT_EQ(d.find("/FontFile2"), std::string::npos);
  EXPECT_NE(font.DescriptorDictionary(7).find("/FontFile2 7 0 R\r\n>>\r\n"), std::string::npos);
  TfrxPDFFont bold(*MakeFont(u"Arial", 1 << fsBold));
  bold.FillOutlineTextMetrix();
  EXPECT_NE(bold.DescriptorDictionary(0).find("/StemV 166\r\n"), std::string::npos);
}

TEST(PdfFont, PackingGivesTaggedSubsetWithTheFontsWidths) {
  TfrxPDFFont font(*MakeFont(u"Arial"));
  font.FillOutlineTextMetrix();
  font.RemapString(u"\u041F\u0440\u0438\u0432\u0435\u0442 AV", false);
  // The size is taken now because PackTTFFont puts the subset in place of the whole font.
  const size_t whole = font.FontData.size();
  font.PackTTFFont();
  EXPECT_LT(font.FontData.size(), whole / 2);
  // The subset's own advance of V: 1366 units of 2048.
  EXPECT_EQ(font.Widths[font.Widths.size() - 1], 1366 * 1000 / 2048);
  std::string base = font.BaseFontName();
  // The 7 is a tag of six capital letters and a plus sign. This stops the test on a mismatch,
  // since the lines below index into the tag.
  ASSERT_EQ(base.size(), 7 + std::string("Liberation#20Sans").size());
  EXPECT_EQ(base.substr(6), "+Liberation#20Sans");
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(base[i] >= 'A' && base[i] <= 'Z');
}

// fontTools reads the subset and finds every used glyph drawn as in the source font.
TEST(PdfFont, SubsetGlyphsEqualTheSourceFontsInFontTools) {
  std::string py;
  for (const char* candidate : {"/usr/bin/python3", "python3"})
    if (py.empty() && std::system((std::string(candidate) + " -c 'import fontTools' >/dev/null 2>&1").c_str()) == 0)
      py = candidate;
  if (py.empty()) GTEST_SKIP() << "fontTools not installed";
  TfrxPDFFont font(*MakeFont(u"Arial"));
  font.FillOutlineTextMetrix();
  font.RemapString(u"\u0421\u0443\u043C\u043C\u0430: 1 234,50 \u0440\u0443\u0431. \u00C5\u00E9", false);
  font.PackTTFFont();
  // The process number keeps test programs running at the same time out of each other's folder.
  auto dir = std::filesystem::temp_directory_path() / ("pdffont_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  fonttest::WriteBytes((dir / "subset.ttf").string(), font.FontData);
  std::string glyphs;
  // The list ends with a comma, as in "36,57,", and the script skips the empty piece after it.
  for (uint16_t g : font.UsedAlphabet) glyphs += std::to_string(g) + ",";
  // Glyphs are paired by index and the glyph counts must agree: the subset has to keep the source
  // numbering, or the numbers already written as page text would point at other shapes. Outlines
  // are compared in compiled form, along with advance and side bearing.
  std::string script =
      "import sys\n"
      "from fontTools.ttLib import TTFont\n"
      "sub = TTFont(sys.argv[1]); src = TTFont(sys.argv[2])\n"
      "order = src.getGlyphOrder(); sorder = sub.getGlyphOrder()\n"
      "assert len(sorder) == len(order), (len(sorder), len(order))\n"
      "for g in [int(x) for x in sys.argv[3].split(',') if x]:\n"
      "    a = sub['glyf'][sorder[g]]; b = src['glyf'][order[g]]\n"
      "    a.expand(sub['glyf']); b.expand(src['glyf'])\n"
      "    assert a.compile(sub['glyf']) == b.compile(src['glyf']), g\n"
      "    assert sub['hmtx'][sorder[g]] == src['hmtx'][order[g]], g\n"
      "print('ok')\n";
  fonttest::WriteBytes((dir / "check.py").string(), fonttest::Bytes(script.begin(), script.end()));
  // Both output streams go to out.txt, so a failed assertion in the script shows its glyph number
  // in the test's message.
  std::string cmd = py + " " + (dir / "check.py").string() + " " + (dir / "subset.ttf").string() + " " +
                    fonttest::kLiberationSans + " " + glyphs + " > " + (dir / "out.txt").string() + " 2>&1";
  int rc = std::system(cmd.c_str());
  auto out = fonttest::ReadBytes((dir / "out.txt").string());
  EXPECT_EQ(rc, 0) << std::string(out.begin(), out.end());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vemora
