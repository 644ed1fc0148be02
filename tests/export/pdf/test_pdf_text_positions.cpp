// Texts of the PDF stand where the preview draws them: the word boxes poppler finds in the
// exported page against the text runs the memos draw on a recording canvas.

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>

#include "PdfFixtures.h"
#include "platform/graphics/Recording.h"
#include "platform/graphics/Colors.h"
#include "report/frxMemoView.h"

namespace vemora {
namespace {

using namespace pdf_testing;

// Carries one word that pdftotext found, with its box in points. The first test draws each memo on
// a recording canvas, exports the same memos to a PDF, reads the words back through WordBoxes and
// pairs run i with word i. That pairing needs one recorded run and one word per memo, in the same
// order. The second test compares no positions: it relies on pdftoppm's exit code and messages.
struct TWordBox {
  std::string Text;
  double XMin, YMin, XMax, YMax;
};

std::vector<TWordBox> WordBoxes(const std::string& html) {
  std::vector<TWordBox> words;
  // The pattern follows the attribute order pdftotext prints and takes no minus sign, so a word
  // with a negative coordinate is left out and shows up as a wrong word count in the caller.
  // Entities in the text are not decoded.
  std::regex word("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it)
    words.push_back(TWordBox{(*it)[5], std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
  return words;
}

TEST(PdfTextPositions, WordsStandWhereThePreviewDrawsThem) {
  if (!HaveTool("pdftotext")) GTEST_SKIP() << "poppler-utils not installed";
  struct TMemoCase {
    const char16_t* Text;
    TfrxHAlign HAlign;
    TfrxVAlign VAlign;
    int32_t Size;
    double Left, Top, Width, Height;
  };
  // No text here holds a space: pdftotext splits at spaces, and a second word from one memo would
  // shift the pairing by index.
  const TMemoCase cases[] = {
      {u"\u0421\u043F\u0435\u0446\u0438\u0444\u0438\u043A\u0430\u0446\u0438\u044F", haLeft, vaTop, 10, 40, 40, 300, 20},
      {u"\u041B\u043E\u0442\u043E\u043A", haCenter, vaCenter, 12, 40, 100, 300, 40},
      {u"2100,00", haRight, vaBottom, 9, 400, 100, 120, 40},
      {u"\u0418\u0442\u043E\u0433\u043E", haRight, vaTop, 14, 100, 200, 400, 30},
      {u"Alpha", haLeft, vaBottom, 8, 100, 300, 200, 60},
  };
  auto page = A4Page(0);
  std::vector<std::unique_ptr<TfrxMemoView>> memos;
  // 794 by 1123 pixels is A4 at 96 dots per inch (210 / 25.4 * 96 = 793.7). The factor 0.75 below
  // is 72 / 96.
  TRecordingCanvas canvas(794, 1123);
  for (const auto& c : cases) {
    auto m = std::make_unique<TfrxMemoView>(nullptr);
    m->SetBounds(c.Left, c.Top, c.Width, c.Height);
    m->Memo()->SetText(c.Text);
    m->Font()->SetName(u"Arial");
    m->Font()->SetSize(c.Size);
    m->SetHAlign(c.HAlign);
    m->SetVAlign(c.VAlign);
    m->Draw(&canvas, 1, 1, 0, 0);
    memos.push_back(std::move(m));
  }
  std::vector<TRecordedText> runs = canvas.Recording().Texts();
  ASSERT_EQ(runs.size(), std::size(cases));

  // The views are borrowed pointers, so memos has to outlive the export.
  std::vector<TfrxView*> views;
  for (auto& m : memos) views.push_back(m.get());
  TfrxPDFExport pdf(TfrxNoRegister{});
  const std::string bytes = ExportPages(pdf, {page.get()}, {views});
  TempFile file(".pdf");
  WriteBytes(file.Path(), bytes);
  int rc = -1;
  // Errors are folded into the captured output so that a failed run prints them. UTF-8 is asked
  // for because the words are compared with UnicodeToUtf8 below.
  const std::string html = RunCommand("pdftotext -bbox -enc UTF-8 " + file.Path() + " - 2>&1", &rc);
  ASSERT_EQ(rc, 0) << html;
  std::vector<TWordBox> words = WordBoxes(html);
  // Must stop the test on a mismatch, since the loop indexes words by the run's number.
  ASSERT_EQ(words.size(), std::size(cases)) << html;
  for (size_t i = 0; i < runs.size(); ++i) {
    const TRecordedText& run = runs[i];
    const TWordBox& w = words[i];
    EXPECT_EQ(w.Text, UnicodeToUtf8(run.Text));
    // Points against pixels x 0.75: the left edge within a point and a half, the line's middle
    // within two points, the width within 5 per cent.
    const double left = run.Bounds.Left * 0.75, right = run.Bounds.Right * 0.75;
    // Only middles are compared, so the two line boxes may differ in height. A run from 40 to 56
    // pixels has its middle at 48, which is 36 points.
    const double middle = (run.Bounds.Top + run.Bounds.Bottom) / 2.0 * 0.75;
    EXPECT_NEAR(w.XMin, left, 1.5) << w.Text;
    EXPECT_NEAR((w.YMin + w.YMax) / 2, middle, 2.0) << w.Text;
    // The fixed half point keeps short words from failing on rounding: a word 40 points wide may
    // be off by 2.5 points.
    EXPECT_NEAR(w.XMax - w.XMin, right - left, (right - left) * 0.05 + 0.5) << w.Text;
  }
}

// Every kind of memo text on one page renders in poppler without a complaint.
TEST(PdfTextPositions, VarietyPageRendersCleanly) {
  if (!HaveTool("pdftoppm")) GTEST_SKIP() << "poppler-utils not installed";
  auto page = A4Page(10);
  std::vector<std::unique_ptr<TfrxMemoView>> memos;
  // The returned pointer stays valid while the vector grows, because only the unique_ptrs move and
  // not the memos they own.
  auto add = [&](const UnicodeString& text, double l, double t, double w, double h) {
    memos.push_back(std::make_unique<TfrxMemoView>(nullptr));
    TfrxMemoView* m = memos.back().get();
    m->SetBounds(l, t, w, h);
    m->Memo()->SetText(text);
    m->Font()->SetName(u"Arial");
    m->Font()->SetSize(11);
    return m;
  };
  TfrxMemoView* justified = add(u"\u0428\u0438\u0440\u043E\u043A\u0430\u044F \u0441\u0442\u0440\u043E\u043A\u0430 "
                                u"\u0442\u0435\u043A\u0441\u0442\u0430 \u0434\u043B\u044F \u0432\u044B\u0440\u0430\u0432\u043D\u0438\u0432\u0430\u043D\u0438\u044F "
                                u"\u043F\u043E \u0448\u0438\u0440\u0438\u043D\u0435 \u0438 \u043F\u0435\u0440\u0435\u043D\u043E\u0441\u0430",
                                20, 20, 220, 80);
  justified->SetWordWrap(true);
  justified->SetHAlign(haBlock);
  justified->Frame()->SetTyp(15);
  TfrxMemoView* rotated = add(u"\u041F\u043E\u0432\u0451\u0440\u043D\u0443\u0442\u043E", 260, 20, 40, 120);
  rotated->SetRotation(90);
  TfrxMemoView* styled = add(u"Underline \u0438 strike", 320, 20, 200, 24);
  styled->Font()->SetStyle((1 << fsUnderline) | (1 << fsStrikeOut) | (1 << fsBold));
  styled->Font()->SetColor(RGB(0, 0, 160));
  TfrxMemoView* shadow = add(u"\u0422\u0435\u043D\u044C", 320, 60, 120, 40);
  shadow->SetColor(RGB(255, 255, 200));
  shadow->Frame()->SetTyp(15);
  shadow->Frame()->SetDropShadow(true);
  TfrxMemoView* ruled = add(u"\u041B\u0438\u043D\u0438\u0438\r\n\u0432 \u0442\u0435\u0442\u0440\u0430\u0434\u0438", 20, 120, 200, 80);
  ruled->SetUnderlines(true);
  // Digits run left to right inside the right-to-left word, so this line mixes both directions.
  TfrxMemoView* rtl = add(u"\u05E9\u05DC\u05D5\u05DD 123", 20, 220, 200, 24);
  rtl->Font()->SetName(u"DejaVu Sans");
  rtl->SetRTLReading(true);
  TfrxMemoView* tagged = add(u"<b>\u0416\u0438\u0440\u043D\u044B\u0439</b> \u0442\u0435\u043A\u0441\u0442", 240, 220, 200, 24);
  tagged->SetAllowHTMLTags(true);
  std::vector<TfrxView*> views;
  for (auto& m : memos) views.push_back(m.get());
  TfrxPDFExport pdf(TfrxNoRegister{});
  pdf.SetEmbeddedFonts(true);
  const std::string bytes = ExportPages(pdf, {page.get()}, {views});
  TempFile file(".pdf");
  WriteBytes(file.Path(), bytes);
  // The variable's value is a path that gets a copy of the PDF, for looking at the page by eye.
  if (const char* keep = std::getenv("VEMORA_KEEP_PDF")) WriteBytes(keep, bytes);
  int rc = -1;
  // The order of redirections matters: stderr goes to the captured pipe first, then stdout with
  // the image is dropped. The other way round both would be lost.
  const std::string messages = RunCommand("pdftoppm -r 30 " + file.Path() + " 2>&1 >/dev/null", &rc);
  EXPECT_EQ(rc, 0);
  // The exit code is not enough, as poppler can report a syntax error and still exit with 0.
  EXPECT_EQ(messages, "");
}

}  // namespace
}  // namespace vemora
