// The text layout: wrapping, hyphenation, paragraph flags, heights, page splits and drawing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/graphics/FontEngine.h"
#include "platform/graphics/Recording.h"
#include "report/DrawText.h"

using namespace vemora;

namespace {

// Holds the shared text layout locked for one test and gives it a known font, options and gaps, so
// that values left by an earlier test do not show through. Text lays the lines out with the
// settings in force, so a test changes whatever moves line breaks before calling it.
struct Layout {
  TfrxDrawText& dt = frxGlobalDrawText();
  TFont font;
  Layout(const char16_t* name = u"Arial", int size = 10, TFontStyles style = 0) {
    dt.Lock();
    font.SetName(name);
    font.SetSize(size);
    font.SetStyle(style);
    font.SetColor(clBlack);
    dt.SetFont(font);
    // As the tests use them, the first argument is word wrap, the second turns tags on, the fourth
    // allows breaks inside words and the last is the rotation in degrees.
    dt.SetOptions(true, false, false, false, true, true, 0);
    dt.SetGaps(0, 0, 0);
  }
  // A failed ASSERT returns from the test early; unlocking in the destructor covers that path too.
  ~Layout() { dt.Unlock(); }
  // Passes the box both in report pixels and at the zoom, rounded to whole pixels: 700 x 40 at
  // 0.57 becomes 399 x 23.
  void Box(int w, int h, double scale = 1) {
    TRect r{0, 0, w, h};
    TRect s{0, 0, static_cast<int>(std::lround(w * scale)), static_cast<int>(std::lround(h * scale))};
    dt.SetDimensions(scale, scale, 1, r, s);
  }
  // Each element is one paragraph in UTF-8, not one display line.
  void Text(const std::vector<const char*>& lines, bool firstParaBreak = false) {
    TfrxWideStrings s;
    for (const char* l : lines) s.Add(U8(l));
    dt.SetText(s, firstParaBreak);
  }
  // Returns the display lines after wrapping, as UTF-8 so that they compare directly with literals
  // and files.
  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    for (int i = 0; i < dt.Text().Count(); ++i) out.push_back(UnicodeToUtf8(dt.Text().Get(i)));
    return out;
  }
  // Bit 1 marks the first line of a paragraph and bit 2 the last, so a paragraph of a single line
  // has 3.
  int Flags(int i) { return TfrxDrawText::ParagraphFlags(dt.Text(), i); }
};

// A file that cannot be opened gives no lines, so the comparison with the layout fails instead of
// passing unnoticed.
std::vector<std::string> ReadLines(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Greedy word wrap summing the font's advances by hand: a word goes to the next line when the
// line up to and including it is wider than the limit.
std::vector<std::string> WrapByHand(const UnicodeString& text, const TFontInstance& f, int limit) {
  std::vector<std::string> lines;
  UnicodeString cur;
  int curW = 0;
  size_t i = 0;
  // The bound includes the size itself so that the step past the last word ends the loop: for "ab
  // cd" i goes 0, 3, 6. An empty text still makes one pass and gives one empty line.
  while (i <= text.size()) {
    size_t j = text.find(u' ', i);
    if (j == UnicodeString::npos) j = text.size();
    UnicodeString word = text.substr(i, j - i);
    int w = 0;
    for (char16_t c : word) w += f.CharWidth(c);
    int blank = cur.empty() ? 0 : f.CharWidth(u' ');
    // A word wider than the limit stays whole on a line of its own, because an empty line accepts
    // whatever comes.
    if (!cur.empty() && curW + blank + w > limit) {
      lines.push_back(UnicodeToUtf8(cur));
      cur = word;
      curW = w;
    } else {
      if (!cur.empty()) cur += u' ';
      cur += word;
      curW += blank + w;
    }
    i = j + 1;
  }
  // The last line is never closed by an overflow, so it is added here.
  lines.push_back(UnicodeToUtf8(cur));
  return lines;
}

}  // namespace

TEST(DrawText, WrapsAt200PixelsWhereHandSummedAdvancesBreak) {
  Layout l;
  l.Box(200, 100);
  const char* text = "Лоток перфорированный 100х50 оцинкованный";
  l.Text({text});
  auto expected = ReadLines(std::string(VEMORA_TEST_DATA) + "/graphics/wrap_200px_arial10.txt");
  EXPECT_EQ(l.Lines(), expected);
  // 10 pt at 600 per inch is ppem 83; 200 report pixels are 1250 measuring units.
  EXPECT_EQ(GetFontInstance(u"Arial", -83, 0).Ppem(), 83);
  // There are 600 / 96 = 6.25 measuring units to a report pixel, hence 200 x 6.25 = 1250. The hand
  // sums must reach the stored lines as well, so the file is confirmed independently of the
  // layout.
  EXPECT_EQ(WrapByHand(U8(text), GetFontInstance(u"Arial", -83, 0), 1250), expected);
  EXPECT_EQ(l.Flags(0), 1);
  EXPECT_EQ(l.Flags(1), 2);
}

TEST(DrawText, WordBreakHyphenatesInTheWordsOwnCase) {
  Layout l;
  l.dt.SetOptions(true, false, false, true, true, true, 0);
  const TFontInstance& f = GetFontInstance(u"Arial", -83, 0);
  int molok = 0;
  // Sums "молок" in measuring units. Taking off 1 and rounding the box width down keeps the limit
  // at molok - 1 units or less, so five letters cannot fit.
  for (char16_t c : U8("молок")) molok += f.CharWidth(c);
  // "моло" fits, "молок" does not: the cut must lie before the fourth letter.
  l.Box(static_cast<int>(std::floor((molok - 1) / 6.25)), 100);
  l.Text({"молоко"});
  EXPECT_EQ(l.Lines(), (std::vector<std::string>{"мо-", "локо"}));
  // Latin words have no cut: broken after the last character that fits, without a hyphen.
  l.Text({"mmmmmmmmmmmmmmmmmmmm"});
  ASSERT_GE(l.Lines().size(), 2u);
  EXPECT_EQ(l.Lines()[0].find('-'), std::string::npos);
}

TEST(DrawText, ParagraphFlagsAndEmptyLines) {
  Layout l;
  l.Box(200, 100);
  l.Text({"one", "", "two"});
  // An empty paragraph is kept as a single blank and so still takes up a line.
  EXPECT_EQ(l.Lines(), (std::vector<std::string>{"one", " ", "two"}));
  EXPECT_EQ(l.Flags(0), 3);
  // Treats the text as the middle piece of a divided paragraph: the first line loses its start
  // bit, 3 to 2, and the last line loses its end bit, 3 to 1.
  l.dt.SetParaBreaks(true, true);
  EXPECT_EQ(l.Flags(0), 2);
  EXPECT_EQ(l.Flags(2), 1);
  EXPECT_EQ(UnicodeToUtf8(l.dt.WrappedText()), "one\r\n \r\ntwo\r\n");
}

TEST(DrawText, EmptyTextGivesNothing) {
  Layout l;
  l.Box(200, 100);
  l.Text({});
  EXPECT_EQ(l.dt.CalcHeight(), 0);
  EXPECT_EQ(l.dt.CalcWidth(), 0);
  EXPECT_TRUE(l.dt.WrappedText().empty());
  // Starts as true so that the check below proves the call wrote false.
  bool pb = true;
  EXPECT_TRUE(l.dt.GetOutBoundsText(pb).empty());
  EXPECT_FALSE(pb);
  TBitmapCanvas c(50, 50);
  // Nothing is asserted here; drawing without any lines just has to return normally.
  l.dt.DrawText(c, haLeft, vaTop);
}

TEST(DrawText, HeightsFollowTheMeasuringFont) {
  Layout l;
  l.Box(200, 100);
  l.Text({"a", "b", "c"});
  double k = 6.25;
  // 83 / 6.25 is 13.28 report pixels. With no extra line spacing the line pitch equals the text
  // height, and three lines come to 39.84 + 1.6 = 41.44.
  EXPECT_DOUBLE_EQ(l.dt.TextHeight(), 83 / k);
  EXPECT_DOUBLE_EQ(l.dt.LineHeight(), 83 / k);
  // Three lines, plus the cell height over the character height once.
  EXPECT_DOUBLE_EQ(l.dt.CalcHeight(), 83 / k * 3 + (93 - 83) / k);
  const TFontInstance& f = GetFontInstance(u"Arial", -83, 0);
  // Each line holds one letter, so the width of the text is that of the widest letter.
  EXPECT_DOUBLE_EQ(l.dt.CalcWidth(), std::max({f.CharWidth(u'a'), f.CharWidth(u'b'), f.CharWidth(u'c')}) / k);
}

// Counting the display lines of a text without tags gives the height of the full layout in
// every setting that moves line breaks.
TEST(DrawText, CountedHeightEqualsTheLaidOutHeight) {
  // The texts cover an empty paragraph, a word too long for a line, a single letter, no paragraphs
  // at all, and tags that count as plain characters because the tag option stays off.
  const std::vector<std::vector<const char*>> texts{
      {"Лоток кабельный перфорированный 123"},
      {"Лоток кабельный перфорированный 123", "", "перфорированный"},
      {"mmmmmmmmmmmmmmmmmmmmmmmmmmmmmm short words after it"},
      {"a"},
      {},
      {"<b>tags</b> are text here, all of them"}};
  struct Setting {
    const char16_t* Font;
    int Size;
    TFontStyles Style;
    bool WordWrap, WordBreak;
    double CharSpacing, ParagraphGap;
  };
  const Setting settings[] = {{u"Arial", 10, 0, true, false, 0, 0},  {u"Arial", 10, 1 << fsBold, true, false, 0, 0},
                              {u"Arial", 14, 0, true, true, 0, 0},   {u"Times New Roman", 9, 0, true, true, 1, 0},
                              {u"Arial", 10, 0, true, false, 0, 12}, {u"Arial", 10, 0, false, false, 0, 0}};
  for (const Setting& st : settings)
    for (int width : {30, 90, 250})
      for (const auto& text : texts) {
        // A fresh Layout for each of the 108 combinations resets the options and gaps of the one
        // before.
        Layout l(st.Font, st.Size, st.Style);
        l.dt.SetOptions(st.WordWrap, false, false, st.WordBreak, true, true, 0);
        l.dt.SetGaps(st.ParagraphGap, st.CharSpacing, 0);
        l.Box(width, 100);
        TfrxWideStrings s;
        for (const char* line : text) s.Add(U8(line));
        l.dt.SetText(s);
        // Read before CalcTextHeight runs, so the counting cannot influence the value it is
        // compared with.
        const double laidOut = l.dt.CalcHeight();
        // Only the text without paragraphs may have height 0. For the others, two wrong zeros
        // would otherwise agree with each other.
        EXPECT_GT(laidOut + (text.empty() ? 1 : 0), 0);
        EXPECT_DOUBLE_EQ(l.dt.CalcTextHeight(s), laidOut) << UnicodeToUtf8(st.Font) << " " << st.Size << " width " << width;
      }
}

TEST(DrawText, UnusedSpaceExactFitAndNoFit) {
  Layout l;
  l.dt.SetGaps(0, 0, 14 - 83 / 6.25);  // a line pitch of exactly 14
  l.Box(200, 27);                      // 28 pixels high: two lines exactly
  l.Text({"a"});
  // An exact fit gives 0.0001 and not 0, because 0 is the answer when not even one line fits, as
  // with the box of height 4 below.
  EXPECT_DOUBLE_EQ(l.dt.UnusedSpace(), 0.0001);
  l.Box(200, 4);
  EXPECT_EQ(l.dt.UnusedSpace(), 0);
  l.Box(200, 30);
  // The box counts as 31 pixels high, and 31 - 2 x 14 leaves 3.
  EXPECT_NEAR(l.dt.UnusedSpace(), 3, 1e-9);
}

TEST(DrawText, LinePitchOfZeroOrLessDoesNotDivideByZero) {
  // The first spacing cancels the text height of 13.28 and gives a pitch of 0; the second gives
  // 13.28 - 50 = -36.72.
  for (double spacing : {-83 / 6.25, -50.0}) {
    Layout l;
    l.dt.SetGaps(0, 0, spacing);
    l.Box(200, 40);
    l.Text({"one two three four five six seven eight nine ten eleven twelve", "x"});
    EXPECT_DOUBLE_EQ(l.dt.UnusedSpace(), 0.0001);
    EXPECT_TRUE(std::isfinite(l.dt.CalcHeight()));
    bool pb = true;
    EXPECT_TRUE(l.dt.GetOutBoundsText(pb).empty());  // every line fits
    EXPECT_FALSE(pb);
    TBitmapCanvas c(220, 60);
    l.dt.DrawText(c, haLeft, vaCenter);
  }
}

TEST(DrawText, TextLongerThanTheWidthArrayLaysOutAndDraws) {
  // The word and its blank are 16 characters. The loop stops after 2501 copies, at 40016
  // characters, since 40000 still satisfies its condition.
  UnicodeString word = U8("перфорированный ");
  UnicodeString big;
  while (big.size() <= 40000) big += word;
  // With wrapping the text becomes many lines; without it the whole text stays one very long line.
  for (bool wrap : {true, false}) {
    Layout l;
    l.dt.SetOptions(wrap, true, false, true, true, true, 0);
    l.Box(300, 200);
    TfrxWideStrings s;
    s.Add(big);
    l.dt.SetText(s);
    EXPECT_GT(l.dt.CalcHeight(), 0);
    TBitmapCanvas c(320, 220);
    l.dt.DrawText(c, haBlock, vaTop);
    l.dt.SetText(s);
    EXPECT_GT(l.dt.CalcWidth(), 0);
  }
}

TEST(DrawText, SplitBetweenPagesKeepsTheStyleOfTheRest) {
  Layout l;
  l.dt.SetOptions(true, true, false, false, true, true, 0);
  // The height counts as 27, which holds 2 x 13.28 = 26.56 but not a third line.
  l.Box(60, 26);  // two lines of 13.28
  l.Text({"<b>aaa bbb ccc ddd eee fff</b>"});
  // Without a third line there would be nothing to cut, and the checks below would mean nothing.
  ASSERT_GT(l.dt.Text().Count(), 2);
  bool pb = false;
  UnicodeString rest = l.dt.GetOutBoundsText(pb);
  EXPECT_TRUE(pb);
  // GetOutBoundsText also takes the returned lines out of the layout, leaving those that fit for
  // GetInBoundsText.
  EXPECT_EQ(l.dt.Text().Count(), 2);
  // The bold tag was opened in the part that stays, so the rest must open it again to look the
  // same on the next page. Searching backwards from position 0 makes this a test of the beginning.
  EXPECT_EQ(UnicodeToUtf8(rest).rfind("<font color=\"#000000\"><b>", 0), 0u) << UnicodeToUtf8(rest);
  // What fits plus what remains is the source (tags of the rest aside).
  EXPECT_NE(UnicodeToUtf8(rest).find("</b>"), std::string::npos);
  EXPECT_EQ(UnicodeToUtf8(l.dt.GetInBoundsText()).rfind("<b>aaa", 0), 0u);
}

TEST(DrawText, TextThatFitsIsNotCut) {
  Layout l;
  l.Box(200, 100);
  l.Text({"short"});
  bool pb = true;
  EXPECT_TRUE(l.dt.GetOutBoundsText(pb).empty());
  // Each line is returned with a line end, including the last.
  EXPECT_EQ(UnicodeToUtf8(l.dt.GetInBoundsText()), "short\r\n");
}

TEST(DrawText, RotationIsKeptModulo360WithItsSign) {
  Layout l;
  l.dt.SetOptions(true, false, false, false, true, true, 450);
  // 450 - 360 = 90. The remainder of a negative angle keeps its sign, so -90 stays as it is until
  // drawing.
  EXPECT_EQ(l.dt.Rotation(), 90);
  l.dt.SetOptions(true, false, false, false, true, true, -90);
  EXPECT_EQ(l.dt.Rotation(), -90);
  // -90 wraps at the horizontal extent; drawing normalises it to 270.
  l.Box(40, 400);
  l.Text({"aaa bbb ccc"});
  // If the lines were measured along the height of 400, this short text would fit on one.
  EXPECT_GT(l.dt.Text().Count(), 1);
  TBitmapCanvas c(60, 420);
  l.dt.DrawText(c, haLeft, vaTop);
  // Drawing writes the normalised angle back, so Rotation reads differently before and after it.
  EXPECT_EQ(l.dt.Rotation(), 270);
}

TEST(DrawText, JustifiedLineAdvancesAddUpToTheLineWidthPlusOne) {
  Layout l;
  l.Box(200, 100);
  l.Text({"Лоток перфорированный 100х50 оцинкованный"});
  TRecordingCanvas rec(200, 100);
  l.dt.DrawText(rec, haBlock, vaTop);
  std::vector<int64_t> sums;
  // Dx holds the advance of each character, so its sum is the width of the drawn run. Each display
  // line is expected to give one text record.
  for (const TRecord& r : rec.Recording().Records()) {
    if (r.Kind != TRecordKind::Text) continue;
    int64_t s = 0;
    for (int32_t d : r.Run.Dx) s += d;
    sums.push_back(s);
  }
  ASSERT_EQ(sums.size(), 2u);
  EXPECT_EQ(sums[0], 200 + 1);  // justified
  EXPECT_LT(sums[1], 200);      // the paragraph's last line stays left aligned
  // After SetParaBreaks with LastParaBreak the last line is justified too.
  l.Text({"Лоток перфорированный 100х50 оцинкованный"});
  // Called after Text because it changes the flags of lines already laid out.
  l.dt.SetParaBreaks(false, true);
  TRecordingCanvas rec2(200, 100);
  l.dt.DrawText(rec2, haBlock, vaTop);
  int64_t last = 0;
  for (const TRecord& r : rec2.Recording().Records())
    if (r.Kind == TRecordKind::Text) {
      // Restarting the sum at each run leaves the total of the last one.
      last = 0;
      for (int32_t d : r.Run.Dx) last += d;
    }
  EXPECT_EQ(last, 201);
}

// Where each character of the first text run starts, relative to the run.
std::vector<double> Starts(TRecordingCanvas& rec) {
  // One start is stored per advance, before that advance is added, so the first is 0. Without a
  // text run the result is empty.
  std::vector<double> xs;
  double x = 0;
  for (const TRecord& r : rec.Recording().Records()) {
    if (r.Kind != TRecordKind::Text) continue;
    for (int32_t d : r.Run.Dx) {
      xs.push_back(x);
      x += d;
    }
    break;
  }
  return xs;
}

TEST(DrawText, PreviewAtZoomPlacesCharactersAtTheLayoutsScaledPositions) {
  const UnicodeString text = U8("Лоток перфорированный, сталь оцинкованная");
  for (const double zoom : {0.5, 0.57, 0.83, 1.0, 1.5}) {
    Layout l(u"Tahoma", 8);
    l.Box(700, 40, zoom);
    // The temporary string lives until the end of this statement, which is enough because Text
    // converts it during the call.
    l.Text({UnicodeToUtf8(text).c_str()});
    // The layout's own positions, measured at 600 per inch, scaled to the zoom.
    std::vector<double> ideal;
    // Each position is the width of all the characters before it. A prefix of 125 units at zoom
    // 0.5 starts the next character at 125 x 0.5 x 0.16 = 10 pixels.
    for (size_t u = 0; u < text.size(); ++u)
      ideal.push_back(l.dt.Canvas().TextWidth(UnicodeStringView(text).substr(0, u)) * zoom * 96.0 / 600.0);
    TRecordingCanvas preview(700, 40);
    preview.SetScaledLayout(true);
    l.dt.DrawText(preview, haLeft, vaTop);
    const std::vector<double> xs = Starts(preview);
    ASSERT_EQ(xs.size(), text.size()) << zoom;
    // Advances are whole pixels, so a start can miss its ideal place by up to half a pixel. The
    // limit is the same for the last character as for the first: rounding errors must not add up
    // along the line.
    for (size_t u = 0; u < xs.size(); ++u)
      EXPECT_LE(std::abs(xs[u] - ideal[u]), 0.5 + 1e-9) << "zoom " << zoom << ", character " << u;
  }
}

TEST(DrawText, PrintingAndExportsKeepTheScreenFontsAdvancesOutsideThePreview) {
  Layout l(u"Tahoma", 8);
  l.Box(700, 40, 0.57);
  l.Text({"Лоток перфорированный, сталь оцинкованная"});
  // Both canvases receive the same text, font and zoom. They differ in the scaled layout flag,
  // which is what the comparison is about.
  TRecordingCanvas plain(700, 40), preview(700, 40);
  preview.SetScaledLayout(true);
  l.dt.DrawText(plain, haLeft, vaTop);
  l.Text({"Лоток перфорированный, сталь оцинкованная"});
  l.dt.DrawText(preview, haLeft, vaTop);
  EXPECT_NE(Starts(plain), Starts(preview)) << "the hinted advances of the screen font are used off the preview";
}

TEST(DrawText, RightAlignmentAndLineSteps) {
  Layout l;
  l.Box(200, 100);
  l.Text({"abc", "abc"});
  TRecordingCanvas rec(200, 100);
  l.dt.DrawText(rec, haRight, vaTop);
  // These pointers refer to records of the canvas, so nothing more may be drawn on it while they
  // are in use.
  std::vector<const TRecord*> runs;
  for (const TRecord& r : rec.Recording().Records())
    if (r.Kind == TRecordKind::Text) runs.push_back(&r);
  ASSERT_EQ(runs.size(), 2u);
  int64_t w = 0;
  for (int32_t d : runs[0]->Run.Dx) w += d;
  // The line ends at the right edge: x = Wl - We + 1 - 1.
  EXPECT_EQ(runs[0]->Run.X + w, 200);
  // Font height on the screen: 10 pt at 96 per inch is 13 pixels; the block of two lines is
  // 2 x 83 / 6.25 = 26.56, so 27 pixels high: the missing pixel goes between the lines.
  EXPECT_EQ(runs[1]->Run.Y - runs[0]->Run.Y, 14);
  // 10 x 96 / 72 = 13.3, rounded to 13. The minus sign asks for a character height instead of a
  // cell height.
  EXPECT_EQ(runs[0]->Font.Height, -13);
}

TEST(DrawText, DrawsOnABitmapInsideTheBox) {
  Layout l;
  l.Box(200, 40);
  l.Text({"Лоток перфорированный"});
  // The canvas is 40 pixels wider and 20 higher than the box, which leaves room to notice text
  // that runs over.
  TBitmapCanvas c(240, 60);
  l.dt.DrawText(c, haLeft, vaTop);
  int dark = 0, outside = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 240; ++x) {
      TColor p = c.Pixel(x, y);
      // The low byte is the red channel, enough to tell black text from white. Pale edge pixels of
      // smoothed glyphs are not counted.
      bool isDark = (p & 0xFF) < 128;
      if (isDark && x < 200 && y < 40) ++dark;
      if (isDark && (x >= 200 || y >= 40)) ++outside;
    }
  EXPECT_GT(dark, 50);
  EXPECT_EQ(outside, 0);
}

namespace {
// A printer's canvas at 600 dots per inch, as the printer layer provides it.
class TTestPrinterCanvas : public TRecordingCanvas {
 public:
  TTestPrinterCanvas() : TRecordingCanvas(5000, 5000) { SetPixelsPerInch(600, 600); }
  bool IsPrinterCanvas() const override { return true; }
};
}  // namespace

TEST(DrawText, PrinterCanvasSizesFontsByItsResolution) {
  Layout l;
  TTestPrinterCanvas printer;
  TRect box{0, 0, 200, 100};
  TRect scaled{0, 0, 1250, 625};
  // 600 / 96 = 6.25, which turns 200 x 100 into exactly 1250 x 625 dots with no rounding.
  l.dt.SetDimensions(6.25, 6.25, 1, box, scaled);
  l.Text({"Лоток перфорированный 100х50 оцинкованный"});
  l.dt.DrawText(printer, haLeft, vaTop);
  std::vector<const TRecord*> runs;
  for (const TRecord& r : printer.Recording().Records())
    if (r.Kind == TRecordKind::Text) runs.push_back(&r);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0]->Font.Height, -83);  // 10 pt at 600 dpi
  // At the measuring resolution the widths need no correction: the advances are the font's own.
  const TFontInstance& f = GetFontInstance(u"Arial", -83, 0);
  for (size_t i = 0; i < runs[0]->Run.Text.size(); ++i) EXPECT_EQ(runs[0]->Run.Dx[i], f.CharWidth(runs[0]->Run.Text[i]));
  // The pitch of 13.28 report pixels times 6.25 is 83 dots, so no spare pixel is put between the
  // lines as on the screen.
  EXPECT_EQ(runs[1]->Run.Y - runs[0]->Run.Y, 83);
}

namespace {

// Draws five framed memos on one canvas: the four horizontal alignments, the three vertical ones,
// a text with tags and one turned by 90 degrees. Changing any of them changes the picture that the
// golden test compares.
void DrawSampleMemos(TBitmapCanvas& c) {
  c.Brush().SetColor(clWhite);
  c.FillRect(TRect{0, 0, c.DeviceSize().cx, c.DeviceSize().cy});
  struct Memo {
    TRect box;
    TfrxHAlign h;
    TfrxVAlign v;
    int rotation;
    bool tags;
    const char* text;
  } memos[] = {
      {{4, 4, 154, 64}, haLeft, vaTop, 0, false, "Лоток перфорированный 100х50 оцинкованный"},
      {{160, 4, 310, 64}, haRight, vaCenter, 0, false, "Лоток перфорированный 100х50 оцинкованный"},
      {{4, 70, 154, 130}, haCenter, vaBottom, 0, true, "<b>Крышка</b> <i>лотка</i> H<sub>2</sub>O <font color=red>красная</font>"},
      {{160, 70, 310, 130}, haBlock, vaTop, 0, false, "Лоток перфорированный 100х50 оцинкованный с крышкой"},
      {{316, 4, 356, 130}, haLeft, vaTop, 90, false, "Повёрнутый текст"},
  };
  for (const Memo& m : memos) {
    // A Layout per memo releases the lock each time and starts from the same defaults.
    Layout l;
    l.dt.SetOptions(true, m.tags, false, true, true, true, m.rotation);
    TRect r = m.box;
    // The first rectangle gives the memo's size from the origin, the second its place on the
    // canvas. For the first memo that is 150 x 60 at (4, 4).
    l.dt.SetDimensions(1, 1, 1, TRect{0, 0, r.Width(), r.Height()}, r);
    l.Text({m.text});
    c.Pen().SetColor(clSilver);
    // The clear brush keeps the frame from filling its inside. The frame lies just outside the
    // box, away from the text area.
    c.Brush().SetStyle(bsClear);
    c.Rectangle(r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1);
    l.dt.DrawText(c, m.h, m.v);
  }
}

}  // namespace

TEST(DrawText, GoldenMemos) {
  TBitmapCanvas c(360, 136);
  DrawSampleMemos(c);
  std::string path = std::string(VEMORA_TEST_DATA) + "/graphics/memos.png";
  // With this variable set the picture is written and not compared, so such a run passes whatever
  // was drawn.
  if (std::getenv("VEMORA_UPDATE_GOLDEN")) {
    ASSERT_TRUE(c.SavePng(path));
    return;
  }
  TPngImage golden;
  golden.LoadFromFile(Utf8ToUnicode(path));
  // The stored picture is drawn on a canvas of the same size so that both sides are read through
  // Pixel.
  TBitmapCanvas g(360, 136);
  g.Draw(0, 0, golden);
  // Counts pixels with a channel off by more than 64, each pixel once however many channels
  // differ. Up to 244 of the 48960 are accepted, about half a percent.
  int bad = 0;
  for (int y = 0; y < 136; ++y)
    for (int x = 0; x < 360; ++x) {
      int32_t a = c.Pixel(x, y), b = g.Pixel(x, y);
      for (int shift : {0, 8, 16})
        if (std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)) > 64) {
          ++bad;
          break;
        }
    }
  // Glyph rendering may differ slightly between FreeType versions.
  EXPECT_LE(bad, 360 * 136 / 200);
}


TEST(DrawText, EightBitCharsetDrawsWhatItsCodePageHas) {
  Layout l;
  l.font.SetCharset(RUSSIAN_CHARSET);
  // The constructor has already handed the font over, so it is set again after the charset change.
  l.dt.SetFont(l.font);
  l.Box(200, 40);
  l.Text({"Ωя"});  // Omega is not in code page 1251: it is drawn, and measured, as "?"
  TRecordingCanvas rec(200, 40);
  rec.Font().SetCharset(RUSSIAN_CHARSET);
  l.dt.DrawText(rec, haLeft, vaTop);
  const TRecord* run = nullptr;
  for (const TRecord& r : rec.Recording().Records())
    if (r.Kind == TRecordKind::Text) run = &r;
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(UnicodeToUtf8(run->Run.Text), "?я");
  // With UseDefaultCharset the wide text is kept.
  l.dt.SetUseDefaultCharset(true);
  l.Text({"Ωя"});
  TRecordingCanvas rec2(200, 40);
  rec2.Font().SetCharset(RUSSIAN_CHARSET);
  l.dt.DrawText(rec2, haLeft, vaTop);
  // If this recording held no text, run would still point to the first one and the comparison
  // would fail on "?я".
  for (const TRecord& r : rec2.Recording().Records())
    if (r.Kind == TRecordKind::Text) run = &r;
  EXPECT_EQ(UnicodeToUtf8(run->Run.Text), "Ωя");
  // The setting belongs to the shared layout and Layout's constructor does not reset it, so it is
  // put back here for later tests.
  l.dt.SetUseDefaultCharset(false);
}

TEST(DrawText, CalcWidthCountsStylesSpacingAndIndent) {
  Layout l;
  // Wrapping is off, so the width is that of the whole line. Tags are on, so the b tag changes the
  // font and adds no width itself.
  l.dt.SetOptions(false, true, false, false, true, true, 0);
  l.Box(1000, 100);
  l.Text({"ab<b>cd</b>"});
  const TFontInstance& regular = GetFontInstance(u"Arial", -83, 0);
  const TFontInstance& bold = GetFontInstance(u"Arial", -83, 1 << fsBold);
  int32_t expected = regular.CharWidth(u'a') + regular.CharWidth(u'b') + bold.CharWidth(u'c') + bold.CharWidth(u'd');
  EXPECT_DOUBLE_EQ(l.dt.CalcWidth(), expected / 6.25);
  l.dt.SetGaps(2, 1, 0);  // indent 2, one report pixel after every character
  // The text is laid out again because the gaps changed after the first call.
  l.Text({"ab<b>cd</b>"});
  // 4 x 6.25 = 25 for the spacing, 2 x 6.25 = 12.5 rounds to the even 12 for the indent.
  EXPECT_DOUBLE_EQ(l.dt.CalcWidth(), (expected + 25 + 12) / 6.25);
}
