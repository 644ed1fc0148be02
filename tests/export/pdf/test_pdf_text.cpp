// Memo text as PDF content: the operators around the text and the text objects themselves.

#include <gtest/gtest.h>

#include <charconv>
#include <memory>
#include <regex>
#include <vector>

#include "export/pdf/frxPDFFont.h"
#include "export/pdf/PdfText.h"
#include "platform/graphics/Colors.h"
#include "report/frxMemoView.h"

namespace vemora {
namespace {

class TRecordingTarget : public TfrxPDFTextTarget {
 public:
  void WriteContent(std::string_view bytes) override { Out += bytes; }
  std::string ColorText(int32_t color) override {
    if (color == 0) return "0 0 0";
    const int32_t rgb = ColorToRGB(color);
    return NumberText((rgb & 0xFF) / 255.0) + " " + NumberText(((rgb >> 8) & 0xFF) / 255.0) + " " +
           NumberText(((rgb >> 16) & 0xFF) / 255.0);
  }
  void WriteFrame(std::string& Frame) override { Frame += "FRAME\r\n"; }
  TfrxPDFFont* PageFont(const TFont& font) override {
    for (auto& f : Fonts)
      if (f->Matches(font)) return f.get();
    Fonts.push_back(std::make_unique<TfrxPDFFont>(font));
    Fonts.back()->FillOutlineTextMetrix();
    Fonts.back()->Name = "/F" + std::to_string(Fonts.size() - 1);
    return Fonts.back().get();
  }
  double PageHeight() override { return 841.92; }
  double MarginLeft() override { return 0; }
  double MarginTop() override { return 0; }

  TfrxPDFTextCache* TextCache() override { return Cache.get(); }

  std::string Out;
  std::vector<std::unique_ptr<TfrxPDFFont>> Fonts;
  std::unique_ptr<TfrxPDFTextCache> Cache;  // none: every memo is laid out
};

std::unique_ptr<TfrxMemoView> Memo(const UnicodeString& text, double w = 200, double h = 60) {
  auto m = std::make_unique<TfrxMemoView>(nullptr);
  m->SetBounds(40, 80, w, h);
  m->Memo()->SetText(text);
  m->Font()->SetName(u"Arial");
  m->Font()->SetSize(10);
  return m;
}

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

TEST(PdfText, TenPointFontIsWrittenSlightlySmallerAndOneTextObjectPerLine) {
  auto m = Memo(u"\u041F\u0435\u0440\u0432\u0430\u044F\r\n\r\nthird");
  TRecordingTarget t;
  WriteMemoText(*m, t);
  EXPECT_NE(t.Out.find("/F0 9.90 Tf\r\n0 0 0 rg\r\n"), std::string::npos) << t.Out;
  // The layout keeps an empty line as one blank.
  EXPECT_EQ(Count(t.Out, "BT\r\n"), 3u);
  EXPECT_EQ(Count(t.Out, "> Tj\r\nET\r\n"), 3u);
  EXPECT_EQ(t.Out.substr(0, 4), "q\r\n2");
  // Clip: the box widened by the frame width (1 pixel).
  EXPECT_NE(t.Out.find("29.25 736.17 151.50 46.50 re\r\nW\r\nn\r\n"), std::string::npos) << t.Out;
  EXPECT_EQ(t.Out.substr(t.Out.size() - 3), "Q\r\n");
  EXPECT_EQ(t.Out.find(" Tc\r\n"), std::string::npos);
  // White background of a new memo? A memo has no fill colour by default: no rectangle fill.
  EXPECT_EQ(t.Out.find("re\r\nf\r\n"), std::string::npos);
}

TEST(PdfText, EightPointFontAndCharacterSpacing) {
  auto m = Memo(u"abc");
  m->Font()->SetSize(8);
  m->SetCharSpacing(2);
  TRecordingTarget t;
  WriteMemoText(*m, t);
  EXPECT_NE(t.Out.find("/F0 7.90 Tf\r\n"), std::string::npos);
  EXPECT_NE(t.Out.find("1.50 Tc\r\n"), std::string::npos);
}

TEST(PdfText, ParagraphGapIndentsOnlyTheFirstOfUnwrappedLines) {
  auto m = Memo(u"a\r\nb\r\nc");
  m->SetParagraphGap(10);
  TRecordingTarget t;
  WriteMemoText(*m, t);
  std::regex td("BT\r\n([-0-9.]+) ([-0-9.]+) Td");
  std::vector<std::string> xs;
  for (auto it = std::sregex_iterator(t.Out.begin(), t.Out.end(), td); it != std::sregex_iterator(); ++it)
    xs.push_back((*it)[1]);
  ASSERT_EQ(xs.size(), 3u);
  // Left 40 + GapX 2 (+ 10 for the first line), in points.
  EXPECT_EQ(xs[0], "39.00");
  EXPECT_EQ(xs[1], "31.50");
  EXPECT_EQ(xs[2], "31.50");
}

TEST(PdfText, JustifiedLinesUseTJWithAnAdjustmentAfterSpaces) {
  auto m = Memo(u"one two three four five six seven eight nine ten eleven twelve", 150, 80);
  m->SetWordWrap(true);
  m->SetHAlign(haBlock);
  TRecordingTarget t;
  WriteMemoText(*m, t);
  EXPECT_GE(Count(t.Out, "> Tj\r\n"), 1u);  // the paragraph's last line
  EXPECT_GE(Count(t.Out, ">] TJ\r\n"), 1u);
  EXPECT_TRUE(std::regex_search(t.Out, std::regex("\\[<[0-9A-F]*0003>-?[0-9]+<[0-9A-F]+")));
}

TEST(PdfText, RotationWritesAMatrixBeforeTheText) {
  auto m = Memo(u"up");
  m->SetRotation(90);
  TRecordingTarget t;
  WriteMemoText(*m, t);
  size_t cm = t.Out.find(" cm\r\n");
  ASSERT_NE(cm, std::string::npos);
  EXPECT_LT(cm, t.Out.find("BT\r\n"));
  EXPECT_NE(t.Out.find("0.00 1.00 -1.00 0.00 "), std::string::npos) << t.Out;
}

TEST(PdfText, SimulatedBoldOnlyForOneFaceFonts) {
  auto gothic = Memo(u"x");
  gothic->Font()->SetName(u"MS UI Gothic");
  gothic->Font()->SetStyle(1 << fsBold);
  TRecordingTarget t;
  WriteMemoText(*gothic, t);
  EXPECT_NE(t.Out.find("2 Tr 0.29 w 0 0 0 RG\r\n"), std::string::npos) << t.Out;
  EXPECT_NE(t.Out.find("ET\r\n0 Tr\r\n"), std::string::npos);
  auto arial = Memo(u"x");
  arial->Font()->SetStyle(1 << fsBold);
  TRecordingTarget t2;
  WriteMemoText(*arial, t2);
  EXPECT_EQ(t2.Out.find("Tr"), std::string::npos);
}

TEST(PdfText, UnderlineAndStrikeOut) {
  auto m = Memo(u"AV");
  m->Font()->SetSize(12);
  m->Font()->SetStyle((1 << fsUnderline) | (1 << fsStrikeOut));
  TRecordingTarget t;
  WriteMemoText(*m, t);
  std::smatch td;
  ASSERT_TRUE(std::regex_search(t.Out, td, std::regex("BT\r\n([-0-9.]+) ([-0-9.]+) Td")));
  const double x = std::stod(td[1]), y = std::stod(td[2]);
  // AV is 1334 thousandths of an em: 1334 / 0.75 / 1000 * 12 pixels, drawn 0.75 of that in points.
  const double tw = 1334 / 0.75 / 1000 * 12;
  std::string under = "[] 0 d\r\n0 0 0 RG\r\n0.96 w\r\n" + NumberText(x) + " " + NumberText(y - 1.44) + " m\r\n" +
                      NumberText(x + 0.75 * tw) + " " + NumberText(y - 1.44) + " l\r\nS\r\n";
  EXPECT_NE(t.Out.find(under), std::string::npos) << t.Out;
  EXPECT_NE(t.Out.find("0 0 0 RG\r\n0.96 w\r\n" + NumberText(x) + " " + NumberText(y + 0.28 * 12) + " m\r\n"),
            std::string::npos);
}

TEST(PdfText, DropShadowTakesItsWidthInside) {
  auto m = Memo(u"s", 100, 40);
  m->SetColor(clWhite);
  m->Frame()->SetDropShadow(true);
  m->Frame()->SetShadowWidth(4);
  TRecordingTarget t;
  WriteMemoText(*m, t);
  // Background 96 x 36 pixels; the clip still the whole object plus the frame width.
  EXPECT_NE(t.Out.find("1.00 1.00 1.00 rg\r\n30.00 " + NumberText(841.92 - 0.75 * 116) + " 72.00 27.00 re\r\nf\r\n"),
            std::string::npos)
      << t.Out;
  EXPECT_NE(t.Out.find("29.25 " + NumberText(841.92 - 0.75 * 121) + " 76.50 31.50 re\r\nW\r\n"), std::string::npos);
  EXPECT_NE(t.Out.find(" re\r\nB\r\n"), std::string::npos);
}

TEST(PdfText, MemoWithoutLinesWritesItsBoxOnly) {
  auto m = Memo(u"");
  TRecordingTarget t;
  WriteMemoText(*m, t);
  EXPECT_EQ(t.Out.find("BT"), std::string::npos);
  EXPECT_NE(t.Out.find("FRAME\r\nQ\r\n"), std::string::npos) << t.Out;
}

// Memos that repeat a text are written from the cache exactly as they are without it, and a
// change of anything the layout depends on lays the text out anew.
TEST(PdfText, CachedTextsAreWrittenAsLaidOutAnew) {
  TRecordingTarget cached;
  cached.Cache = std::make_unique<TfrxPDFTextCache>();
  TRecordingTarget plain;
  auto write = [&](TfrxMemoView& m) {
    cached.Out.clear();
    plain.Out.clear();
    WriteMemoText(m, cached);
    WriteMemoText(m, plain);
    EXPECT_EQ(cached.Out, plain.Out);
    return plain.Out;
  };
  const UnicodeString text = u"one two three four five six seven eight nine ten";
  auto m = Memo(text, 150, 80);
  m->SetWordWrap(true);
  m->SetHAlign(haBlock);
  const std::string first = write(*m);
  EXPECT_EQ(write(*m), first);  // found in the cache
  // A narrower box wraps into more lines.
  m->SetWidth(90);
  const std::string narrow = write(*m);
  EXPECT_GT(Count(narrow, "BT\r\n"), Count(first, "BT\r\n"));
  // Another size, style, font, line spacing, paragraph gap, or text.
  m->SetWidth(150);
  m->Font()->SetSize(12);
  EXPECT_NE(write(*m), first);
  m->Font()->SetSize(10);
  m->Font()->SetStyle(1 << fsBold);
  EXPECT_NE(write(*m), first);
  m->Font()->SetStyle(0);
  m->Font()->SetName(u"Times New Roman");
  EXPECT_NE(write(*m), first);
  m->Font()->SetName(u"Arial");
  m->SetLineSpacing(6);
  EXPECT_NE(write(*m), first);
  m->SetLineSpacing(2);
  m->SetParagraphGap(20);
  EXPECT_NE(write(*m), first);
  m->SetParagraphGap(0);
  m->Memo()->SetText(u"one two three\r\nfour five six seven eight nine ten");
  EXPECT_NE(write(*m), first);
  m->Memo()->SetText(text);
  EXPECT_EQ(write(*m), first);
  // Right to left: the same text gives its glyphs in the other order.
  m->SetRTLReading(true);
  write(*m);
  // The same line split into two memo lines is another text.
  auto a = Memo(u"ab\r\nc");
  auto b = Memo(u"a\r\nbc");
  EXPECT_NE(write(*a), write(*b));
  // Every glyph handed out is in the font's alphabet, as without the cache.
  ASSERT_EQ(cached.Fonts.size(), plain.Fonts.size());
  for (size_t i = 0; i < plain.Fonts.size(); ++i)
    EXPECT_EQ(cached.Fonts[i]->UsedAlphabet, plain.Fonts[i]->UsedAlphabet) << i;
  // Emptied, it lays texts out again.
  cached.Cache->Clear();
  EXPECT_EQ(write(*m), write(*m));
}

TEST(PdfText, NumbersAreFixedPointWithTwoDecimals) {
  EXPECT_EQ(NumberText(12.5), "12.50");
  EXPECT_EQ(NumberText(0), "0.00");
  EXPECT_EQ(NumberText(-0.0), "-0.00");
  EXPECT_EQ(NumberText(-0.001), "-0.00");
  EXPECT_EQ(NumberText(0.125), "0.12");  // an exact tie goes to the even neighbour
  EXPECT_EQ(NumberText(595.2756), "595.28");
  EXPECT_EQ(NumberText(-1234567.891), "-1234567.89");
  EXPECT_EQ(NumberText(1e20), "100000000000000000000.00");
  EXPECT_EQ(NumberText(-1e300).substr(0, 5), "-1000");  // 301 digits before the point
  EXPECT_EQ(NumberText(-1e300).size(), 305u);
  // Next to a tie the stored double decides: 1.005 lies just below it, 99.995 just above.
  EXPECT_EQ(NumberText(1.005), "1.00");
  EXPECT_EQ(NumberText(99.995), "100.00");
  EXPECT_EQ(NumberText(-2.675), "-2.67");
  // The same text as the exact conversion for many values.
  uint64_t x = 88172645463325252ull;
  for (int i = 0; i < 200000; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    const double v = (static_cast<double>(x % 200000000) - 100000000) / 1000.0 / ((i % 7) + 1);
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    ASSERT_EQ(NumberText(v), std::string(buf, end)) << v;
  }
}

// The table of recent numbers gives the texts of the plain conversion, for values seen again,
// for values that share a slot, for both zeros and for values too long to keep.
TEST(PdfText, NumberTableGivesThePlainTexts) {
  TfrxPDFNumberCache numbers;
  std::vector<double> values = {0.0, -0.0, 12.5, 0.125, 1.005, 99.995, -2.675, 1e20, -1e300, 595.2756};
  uint64_t x = 2463534242ull;
  for (int i = 0; i < 5000; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    values.push_back((static_cast<double>(x % 2000000) - 1000000) / 100.0 / ((i % 3) + 1));
  }
  for (int round = 0; round < 3; ++round)
    for (double v : values) {
      std::string cached = "<";
      numbers.Append(cached, v);
      ASSERT_EQ(cached, "<" + NumberText(v)) << v;
    }
}

}  // namespace
}  // namespace vemora
