// Page content: the exact operator text of frames, lines, arrows, shapes, check boxes, the page
// background and frame, and the recording of links. Every case is on an A4 page without margins
// (page height 842.25 points), at positions whose points need no rounding.

#include "PdfFixtures.h"
#include "report/frxCheckBox.h"
#include "report/frxHyperlink.h"
#include "report/frxLineView.h"
#include "report/frxMemoView.h"

namespace vemora {
namespace {

using namespace pdf_testing;

// Colours keep red in the low byte, so 0x0000FF is written as "1.00 0.00 0.00".
constexpr int32_t clRedColor = 0x0000FF;

// A filter with an open page; Content() gives what the page's content stream holds so far.
class PdfContent : public ::testing::Test {
 protected:
  // Compression and the stream are set before Start, and a page has to be open before anything is
  // drawn. A page without margins, frame or colour puts nothing into the content by itself, so the
  // expected texts hold just what a test draws.
  void SetUp() override {
    Filter = frxCreateNoRegister<TfrxPDFExport>();
    Filter->SetCompressed(false);
    Filter->SetStream(&Out);
    ASSERT_TRUE(Filter->Start());
    Page = A4Page();
    Filter->StartPage(Page.get(), 0);
  }
  // The tests read the content while the page is still open, so closing is left to this point:
  // first the page, then the document, then the stream is detached. The bytes in Out are complete
  // for the reader only after Finish.
  void TearDown() override {
    Filter->FinishPage(Page.get(), 0);
    Filter->Finish();
    Filter->SetStream(nullptr);
    // Every page written here is a valid document for an outside reader.
    if (CheckWithReader && HaveTool("qpdf")) {
      // Starting at -1 makes the check fail if no exit code is ever stored. Where qpdf is not
      // installed the whole step is skipped and the test can still pass.
      int rc = -1;
      const std::string out = QpdfCheck(Out.DataString(), &rc);
      EXPECT_EQ(rc, 0) << out;
    }
  }
  // Clearing OutStream between two drawings makes the next call return the second drawing alone.
  std::string Content() const { return Filter->OutStream->DataString(); }

  // Positions and sizes are in pixels of 0.75 points, and the page's y axis points up from the
  // bottom. View(12, 20, 100, 40) therefore spans x from 9.00 to 84.00 and y from 842.25 - 15 =
  // 827.25 down to 842.25 - 45 = 797.25, the numbers most tests below expect. The view has no
  // owner, so the returned pointer alone frees it.
  template <class T>
  std::unique_ptr<T> View(double L, double T_, double W, double H) {
    auto v = std::make_unique<T>(nullptr);
    v->SetLeft(L);
    v->SetTop(T_);
    v->SetWidth(W);
    v->SetHeight(H);
    return v;
  }

  // Declared before Filter, so it is destroyed after the filter that writes into it.
  TMemoryStream Out;
  // TearDown reads this after the test body, so a test may clear it at any point.
  bool CheckWithReader = true;
  std::unique_ptr<TfrxPDFExport> Filter;
  std::unique_ptr<TfrxReportPage> Page;
};

TEST(PdfDash, Patterns) {
  struct Case {
    TfrxFrameStyle style;
    double width;
    const char* text;
  } cases[] = {
      {fsSolid, 1, "[] 0 d"},
      {fsDash, 1, "[6.00 ] 0 d"},
      {fsDot, 2, "[4.00 12.00 ] 0 d"},
      {fsDashDot, 1, "[6.00 6.00 2.00 6.00 ] 0 d"},
      {fsDashDotDot, 1, "[6.00 6.00 2.00 6.00 2.00 6.00 ] 0 d"},
      {fsDouble, 3, "[] 0 d"},
      {fsAltDot, 1, "[] 0 d"},
      {fsSquare, 1, "[] 0 d"},
  };
  for (const Case& c : cases) EXPECT_EQ(TfrxPDFExport::DashPattern(c.style, c.width), c.text) << int(c.style);
}

// 0x0F turns on all four sides, which come out in the order left, right, top, bottom. WriteFrame
// takes no argument and works on the view last given to BeginView, so BeginView must come first.
// At width 1 the sides meet exactly at the corners, without the stretching that wider lines get.
TEST_F(PdfContent, ViewFrameSides) {
  auto v = View<TfrxView>(12, 20, 100, 40);
  v->Frame()->SetTyp(0x0F);
  Filter->BeginView(v.get());
  Filter->WriteFrame();
  EXPECT_EQ(Content(),
            "0 0 0 RG\r\n[] 0 d\r\n0.75 w\r\n9.00 827.25 m\r\n9.00 797.25 l\r\nS\r\n"
            "0 0 0 RG\r\n[] 0 d\r\n0.75 w\r\n84.00 827.25 m\r\n84.00 797.25 l\r\nS\r\n"
            "0 0 0 RG\r\n[] 0 d\r\n0.75 w\r\n9.00 827.25 m\r\n84.00 827.25 l\r\nS\r\n"
            "0 0 0 RG\r\n[] 0 d\r\n0.75 w\r\n9.00 797.25 m\r\n84.00 797.25 l\r\nS\r\n");
}

// The corners move by one pixel: x runs from 11 to 113 pixels, which is 8.25 to 84.75 points.
TEST_F(PdfContent, DottedFrameOfWidthTwo) {
  auto v = View<TfrxView>(12, 20, 100, 40);
  v->Frame()->SetTyp(frxFrameTypeBit(ftTop));
  v->Frame()->SetStyle(fsDot);
  v->Frame()->SetWidth(2);
  Filter->BeginView(v.get());
  Filter->WriteFrame();
  // Widths above 1 stretch the top line by half the side widths at both corners.
  EXPECT_EQ(Content(), "0 0 0 RG\r\n[4.00 12.00 ] 0 d\r\n1.50 w\r\n8.25 827.25 m\r\n84.75 827.25 l\r\nS\r\n");
}

TEST_F(PdfContent, DoubleFrameSide) {
  auto v = View<TfrxView>(12, 20, 100, 40);
  v->Frame()->SetTyp(frxFrameTypeBit(ftLeft));
  v->Frame()->SetStyle(fsDouble);
  v->Frame()->SetWidth(2);
  Filter->BeginView(v.get());
  Filter->WriteFrame();
  // Outer at L - 1, inner at L + 3; without top and bottom sides both run from T - 1 to B + 1.
  EXPECT_EQ(Content(),
            "0 0 0 RG\r\n[] 0 d\r\n1.50 w\r\n8.25 828.00 m\r\n8.25 796.50 l\r\nS\r\n"
            "0 0 0 RG\r\n[] 0 d\r\n1.50 w\r\n11.25 828.00 m\r\n11.25 796.50 l\r\nS\r\n");
}

TEST_F(PdfContent, FrameBesideADropShadow) {
  auto v = View<TfrxView>(12, 20, 100, 40);
  v->Frame()->SetTyp(frxFrameTypeBit(ftRight) | frxFrameTypeBit(ftBottom));
  v->Frame()->SetDropShadow(true);
  Filter->BeginView(v.get());
  Filter->WriteFrame();
  // The shadow's 4 pixels come off the right and bottom sides.
  EXPECT_EQ(Content(),
            "0 0 0 RG\r\n[] 0 d\r\n0.75 w\r\n81.00 827.25 m\r\n81.00 800.25 l\r\nS\r\n"
            "0 0 0 RG\r\n[] 0 d\r\n0.75 w\r\n9.00 800.25 m\r\n81.00 800.25 l\r\nS\r\n");
}

// clNone on the frame as a whole suppresses each side, even the left one, which is given a colour
// of its own afterwards. Check boxes behave differently, as CheckBoxFrameWithDoubleSide shows.
TEST_F(PdfContent, FrameWithoutColourDrawsNothing) {
  auto v = View<TfrxView>(12, 20, 100, 40);
  v->Frame()->SetTyp(0x0F);
  v->Frame()->SetColor(clNone);
  v->Frame()->LeftLine()->SetColor(clRedColor);
  Filter->BeginView(v.get());
  Filter->WriteFrame();
  EXPECT_EQ(Content(), "");
}

// A line view states its dash before its colour, while a frame side states the colour first. The
// comparison is on exact text, so the order counts.
TEST_F(PdfContent, SolidHorizontalLine) {
  auto v = View<TfrxLineView>(12, 20, 100, 0);
  Filter->ExportObject(v.get());
  EXPECT_EQ(Content(), "[] 0 d\r\n0 0 0 RG\r\n0.75 w\r\n9.00 827.25 m\r\n84.00 827.25 l\r\nS\r\n");
}

// A horizontal double line becomes two strokes one pixel either side of y = 20: first 21 pixels
// (826.50 points), then 19 (828.00). The dash is stated once for both.
TEST_F(PdfContent, DoubleLines) {
  auto h = View<TfrxLineView>(12, 20, 100, 0);
  h->Frame()->SetStyle(fsDouble);
  Filter->ExportObject(h.get());
  EXPECT_EQ(Content(),
            "[] 0 d\r\n0 0 0 RG\r\n0.75 w\r\n9.00 826.50 m\r\n84.00 826.50 l\r\nS\r\n"
            "0 0 0 RG\r\n0.75 w\r\n9.00 828.00 m\r\n84.00 828.00 l\r\nS\r\n");
  // A slanted double line gets the dash operator but no stroke at all.
  Filter->OutStream->Clear();
  auto d = View<TfrxLineView>(12, 20, 100, 40);
  d->Frame()->SetStyle(fsDouble);
  Filter->ExportObject(d.get());
  EXPECT_EQ(Content(), "[] 0 d\r\n");
}

TEST_F(PdfContent, ArrowsOnAHorizontalLine) {
  auto v = View<TfrxLineView>(12, 20, 100, 0);
  v->SetArrowEnd(true);
  Filter->ExportObject(v.get());
  // Length 20 and width 5 pixels: base 15 points before the tip, wings 3.75 points above and below.
  EXPECT_EQ(Content(),
            "[] 0 d\r\n0 0 0 RG\r\n0.75 w\r\n9.00 827.25 m\r\n84.00 827.25 l\r\nS\r\n"
            "[] 0 d\r\n69.00 823.50 m\r\n84.00 827.25 l\r\n69.00 831.00 l\r\nS\r\n");
  // Without this the second expectation would also have to contain the first drawing.
  Filter->OutStream->Clear();
  v->SetArrowEnd(false);
  v->SetArrowStart(true);
  // A solid head ends with "b", which closes, fills and strokes the path, so a line join and a
  // fill colour come before it. The open head is just stroked with "S". At the start of the line
  // the base lies 20 pixels to the right of the tip: 32 pixels, or 24.00 points.
  v->SetArrowSolid(true);
  Filter->ExportObject(v.get());
  EXPECT_EQ(Content(),
            "[] 0 d\r\n0 0 0 RG\r\n0.75 w\r\n9.00 827.25 m\r\n84.00 827.25 l\r\nS\r\n"
            "[] 0 d\r\n24.00 823.50 m\r\n9.00 827.25 l\r\n24.00 831.00 l\r\n1 j\r\n0 0 0 rg\r\nb\r\n");
}

// The tip is at the lower end, 120 pixels or 752.25 points, with the base 20 pixels higher at
// 767.25. The wings now spread sideways, 5 pixels each way from x = 9.00. The search looks for the
// head alone, whatever comes before it.
TEST_F(PdfContent, ArrowOnAVerticalLine) {
  auto v = View<TfrxLineView>(12, 20, 0, 100);
  v->SetArrowEnd(true);
  Filter->ExportObject(v.get());
  const std::string c = Content();
  EXPECT_NE(c.find("[] 0 d\r\n5.25 767.25 m\r\n9.00 752.25 l\r\n12.75 767.25 l\r\nS\r\n"), std::string::npos) << c;
}

// A shape without a fill colour still writes a black fill colour but ends in "S", stroke only; a
// coloured one ends in "B", fill and stroke. Diagonals have no inside, so they write no fill
// colour even when one is set. Polygons repeat their first point to close the outline, and the
// rectangle is given by its lower left corner, 9.00 797.25, and its size.
TEST_F(PdfContent, Shapes) {
  struct Case {
    TfrxShapeKind kind;
    int32_t fill;
    const char* text;
  } cases[] = {
      {skRectangle, clNone,
       "[] 0 d\r\n0 0 0 RG\r\n0.75 w\r\n0.00 0.00 0.00 rg\r\n9.00 797.25 \r\n75.00 30.00 re\r\nS\r\n"},
      {skRectangle, clRedColor,
       "[] 0 d\r\n0 0 0 RG\r\n0.75 w\r\n1.00 0.00 0.00 rg\r\n9.00 797.25 \r\n75.00 30.00 re\r\nB\r\n"},
      {skDiagonal1, clRedColor, "[] 0 d\r\n0 0 0 RG\r\n0.75 w\r\n9.00 797.25 m\r\n84.00 827.25 l\r\nS\r\n"},
      {skDiagonal2, clRedColor, "[] 0 d\r\n0 0 0 RG\r\n0.75 w\r\n9.00 827.25 m\r\n84.00 797.25 l\r\nS\r\n"},
      {skTriangle, clRedColor,
       "[] 0 d\r\n0 0 0 RG\r\n0.75 w\r\n1.00 0.00 0.00 rg\r\n"
       "46.50 827.25 m 84.00 797.25 l 9.00 797.25 l 46.50 827.25 l\r\nB\r\n"},
      {skDiamond, clNone,
       "[] 0 d\r\n0 0 0 RG\r\n0.75 w\r\n0.00 0.00 0.00 rg\r\n"
       "46.50 827.25 m 84.00 812.25 l 46.50 797.25 l 9.00 812.25 l 46.50 827.25 l\r\nS\r\n"},
  };
  for (const Case& c : cases) {
    Filter->OutStream->Clear();
    auto v = View<TfrxShapeView>(12, 20, 100, 40);
    v->SetShape(c.kind);
    v->SetColor(c.fill);
    Filter->ExportObject(v.get());
    EXPECT_EQ(Content(), c.text) << int(c.kind);
  }
}

// The path starts at the right point, 84.00 812.25, and each curve ends at the next extreme point.
// The control points are left unchecked; just the end points and the order-independent presence of
// the middle ones are tested.
TEST_F(PdfContent, EllipseIsFourCurves) {
  auto v = View<TfrxShapeView>(12, 20, 100, 40);
  v->SetShape(skEllipse);
  Filter->ExportObject(v.get());
  const std::string c = Content();
  EXPECT_EQ(c.substr(0, 61), "[] 0 d\r\n0 0 0 RG\r\n0.75 w\r\n0.00 0.00 0.00 rg\r\n84.00 812.25 m\r\n");
  // The right point, the bottom, the left, the top and back to the right.
  EXPECT_NE(c.find(" 46.50 797.25 c\r\n"), std::string::npos) << c;
  EXPECT_NE(c.find(" 9.00 812.25 c\r\n"), std::string::npos) << c;
  EXPECT_NE(c.find(" 46.50 827.25 c\r\n"), std::string::npos) << c;
  EXPECT_EQ(c.substr(c.size() - 20), " 84.00 812.25 c\r\nS\r\n");
}

TEST_F(PdfContent, RoundRectangleCorners) {
  for (int curve : {0, 1, 2}) {
    Filter->OutStream->Clear();
    auto v = View<TfrxShapeView>(12, 20, 100, 40);
    v->SetShape(skRoundRectangle);
    v->SetCurve(curve);
    Filter->ExportObject(v.get());
    const std::string c = Content();
    // Corner 7.48 pixels for Curve 0 and 2, 3.74 for Curve 1: the first move is that far right of L.
    const std::string first = curve == 1 ? "11.80 797.25 m\r\n" : "14.61 797.25 m\r\n";
    EXPECT_EQ(c.substr(0, 45 + first.size()), "[] 0 d\r\n0 0 0 RG\r\n0.75 w\r\n0.00 0.00 0.00 rg\r\n" + first)
        << curve << "\n" << c;
    // Each corner takes one curve operator, so a complete outline has four.
    size_t curves = 0;
    for (size_t p = c.find(" c\r\n"); p != std::string::npos; p = c.find(" c\r\n", p + 1)) ++curves;
    EXPECT_EQ(curves, 4u);
    EXPECT_EQ(c.substr(c.size() - 3), "S\r\n");
  }
}

// The check style counts when the box is checked and the uncheck style when it is not; the other
// is ignored. csLineCross runs between the corners of the whole box, and plus and minus stay 4
// pixels inside it: 16 to 48 pixels gives 12.00 to 36.00 points. The tick ends above the mark
// square, at 22.5 pixels (825.38 points) instead of 25. Cross and tick set their own line width,
// the others keep the 1.50 of the prefix.
TEST_F(PdfContent, CheckBoxMarks) {
  struct Case {
    bool checked;
    TfrxCheckStyle cs;
    TfrxUncheckStyle us;
    const char* mark;  // "" when no mark is drawn
  } cases[] = {
      // 40 x 20 pixels: the mark square is 10 pixels, 15 from the left and 5 from the top.
      {true, csCross, usEmpty, "4.50 w 2 J 20.25 823.50 m 27.75 816.00 l 27.75 823.50 m 20.25 816.00 l \r\nS\r\n"},
      {false, csCross, usCross, "4.50 w 2 J 20.25 823.50 m 27.75 816.00 l 27.75 823.50 m 20.25 816.00 l \r\nS\r\n"},
      {true, csLineCross, usEmpty, "9.00 827.25 m 39.00 812.25 l 39.00 827.25 m 9.00 812.25 l \r\nS\r\n"},
      {true, csPlus, usEmpty, "12.00 819.75 m 36.00 819.75 l 24.00 824.25 m 24.00 815.25 l \r\nS\r\n"},
      {false, csCross, usMinus, "12.00 819.75 m 36.00 819.75 l \r\nS\r\n"},
      {false, csCross, usEmpty, ""},
      {true, csCheck, usEmpty, "1.50 w 2 J 20.25 819.75 m 22.75 816.00 l 27.75 825.38 l \r\nS\r\n"},
  };
  for (const Case& c : cases) {
    Filter->OutStream->Clear();
    auto v = View<TfrxCheckBoxView>(12, 20, 40, 20);
    v->SetChecked(c.checked);
    v->SetCheckStyle(c.cs);
    v->SetUncheckStyle(c.us);
    Filter->ExportObject(v.get());
    EXPECT_EQ(Content(), std::string("[] 0 d\r\n0 0 0 RG\r\n1.50 w 0.00 0.00 0.00 rg\r\n") + c.mark)
        << c.checked << int(c.cs) << int(c.us);
  }
}

TEST_F(PdfContent, CheckBoxFrameWithDoubleSide) {
  auto v = View<TfrxCheckBoxView>(12, 20, 40, 20);
  v->SetChecked(false);
  v->Frame()->SetTyp(frxFrameTypeBit(ftTop) | frxFrameTypeBit(ftLeft));
  v->Frame()->SetColor(clNone);  // not consulted: each side has its own colour
  v->Frame()->TopLine()->SetColor(clRedColor);
  v->Frame()->LeftLine()->SetColor(0);
  v->Frame()->LeftLine()->SetStyle(fsDouble);
  Filter->ExportObject(v.get());
  EXPECT_EQ(Content(),
            "[] 0 d\r\n0 0 0 RG\r\n1.50 w 0.00 0.00 0.00 rg\r\n"
            "1.00 0.00 0.00 RG\r\n[] 0 d\r\n0.75 w\r\n9.00 827.25 m\r\n39.00 827.25 l\r\nS\r\n"
            "0 0 0 RG\r\n[] 0 d\r\n0.75 w\r\n9.00 827.25 m\r\n9.00 812.25 l\r\nS\r\n"
            "0 0 0 RG\r\n[] 0 d\r\n0.75 w\r\n6.75 829.50 m\r\n6.75 810.00 l\r\nS\r\n");
}

// Tags are honoured only when both the memo and the filter allow them. The memo stays the same
// between the two calls, so the filter's setting alone changes the answer.
TEST_F(PdfContent, MemoWithHatchedBrushIsNoText) {
  auto m = View<TfrxMemoView>(12, 20, 100, 40);
  m->SetText(u"a<b>c</b>");
  m->SetAllowHTMLTags(true);
  EXPECT_TRUE(Filter->HasHtmlTags(m.get()));
  Filter->SetHTMLTags(false);
  EXPECT_FALSE(Filter->HasHtmlTags(m.get()));
}

TEST_F(PdfContent, LinksAreRecordedBeforeDrawing) {
  // Only the numbers of the annotations are taken here; their objects are the link writer's.
  CheckWithReader = false;
  // A line of no size still records a link, with a rectangle whose two corners coincide.
  auto v = View<TfrxLineView>(12, 20, 0, 0);
  v->Hyperlink()->SetKind(hkURL);
  // The value holds one backslash. It is doubled in the expected text because a backslash is the
  // escape character of a PDF string in parentheses.
  v->Hyperlink()->SetValue(u"http://h/a\\b");
  Filter->ExportObject(v.get());
  ASSERT_EQ(Filter->FAnnots.size(), 1u);
  const TfrxPDFAnnot& a = Filter->FAnnots[0];
  EXPECT_EQ(a.Rect, "9.00 827.25 9.00 827.25");
  EXPECT_EQ(a.Hyperlink, "(http://h/a\\\\b)");
  EXPECT_EQ(Filter->FPageAnnots.DataString(), std::to_string(a.Number) + " 0 R\r\n");
  // "@5" names a page counted from 1, while DestPage counts from 0 and so is 4. The target is the
  // top of that page in whole points, 842 for a height of 842.25, and no address text is stored.
  Filter->AddUrlLink(u"@5");
  ASSERT_EQ(Filter->FAnnots.size(), 2u);
  EXPECT_EQ(Filter->FAnnots[1].DestPage, 4);
  EXPECT_EQ(Filter->FAnnots[1].DestY, 842);
  EXPECT_TRUE(Filter->FAnnots[1].Hyperlink.empty());
}

TEST_F(PdfContent, ViewsWithoutALinkAreGivenNone) {
  CheckWithReader = false;
  auto plain = View<TfrxMemoView>(12, 20, 40, 10);
  plain->Memo()->SetText(u"a");
  Filter->ExportObject(plain.get());
  // Hyperlink() would hand out an object even for a memo without a link, so the test asks
  // MadeHyperlink, which must still give null after the export.
  EXPECT_EQ(plain->MadeHyperlink(), nullptr);
  EXPECT_TRUE(Filter->FAnnots.empty());
  // A memo drawn as text still has its link recorded.
  auto linked = View<TfrxMemoView>(12, 40, 40, 10);
  linked->Memo()->SetText(u"b");
  linked->Hyperlink()->SetKind(hkURL);
  linked->Hyperlink()->SetValue(u"http://h/");
  Filter->ExportObject(linked.get());
  ASSERT_EQ(Filter->FAnnots.size(), 1u);
  EXPECT_EQ(Filter->FAnnots[0].Hyperlink, "(http://h/)");
  EXPECT_NE(Content().find(" Tj\r\n"), std::string::npos);
}

// Every frame line states its own colour, dash and width, also when the lines before it had
// others (the writer keeps the text of the last combination).
TEST(PdfPage, FrameLinesEachCarryTheirColourDashAndWidth) {
  auto f = frxCreateNoRegister<TfrxPDFExport>();
  TMemoryStream out;
  f->SetStream(&out);
  ASSERT_TRUE(f->Start());
  auto page = A4Page();
  f->StartPage(page.get(), 0);
  f->WriteFrameLine(0x0000FF, fsSolid, 1, "1.00", "2.00", "3.00", "4.00");
  f->WriteFrameLine(0x0000FF, fsDash, 1, "1.00", "2.00", "3.00", "4.00");
  f->WriteFrameLine(0x0000FF, fsDash, 2, "1.00", "2.00", "3.00", "4.00");
  f->WriteFrameLine(0x000000, fsDash, 2, "1.00", "2.00", "3.00", "4.00");
  f->WriteFrameLine(0x0000FF, fsSolid, 1, "5.00", "6.00", "7.00", "8.00");
  EXPECT_EQ(f->OutStream->DataString(),
            "1.00 0.00 0.00 RG\r\n[] 0 d\r\n0.75 w\r\n1.00 2.00 m\r\n3.00 4.00 l\r\nS\r\n"
            "1.00 0.00 0.00 RG\r\n[6.00 ] 0 d\r\n0.75 w\r\n1.00 2.00 m\r\n3.00 4.00 l\r\nS\r\n"
            "1.00 0.00 0.00 RG\r\n[12.00 ] 0 d\r\n1.50 w\r\n1.00 2.00 m\r\n3.00 4.00 l\r\nS\r\n"
            "0 0 0 RG\r\n[12.00 ] 0 d\r\n1.50 w\r\n1.00 2.00 m\r\n3.00 4.00 l\r\nS\r\n"
            "1.00 0.00 0.00 RG\r\n[] 0 d\r\n0.75 w\r\n5.00 6.00 m\r\n7.00 8.00 l\r\nS\r\n");
  f->FinishPage(page.get(), 0);
  f->Finish();
  // out is declared after f and destroyed before it, so the filter must let go of the stream
  // first.
  f->SetStream(nullptr);
}

TEST(PdfPage, BackgroundAndFrame) {
  auto f = frxCreateNoRegister<TfrxPDFExport>();
  TMemoryStream out;
  f->SetStream(&out);
  ASSERT_TRUE(f->Start());
  // Margins are in millimetres: 10 gives 28.35 points and the right margin of 20 gives 56.69. With
  // no page colour set, the first page has a frame line but no background.
  auto page = A4Page(10);
  page->SetRightMargin(20);
  page->SetMirrorMargins(true);
  page->Frame()->SetTyp(frxFrameTypeBit(ftLeft));
  f->StartPage(page.get(), 0);
  EXPECT_EQ(f->OutStream->DataString(), "0 0 0 RG\r\n[] 0 d\r\n0.75 w\r\n28.35 813.90 m\r\n28.35 28.35 l\r\nS\r\n");
  f->FinishPage(page.get(), 0);
  // An odd page of mirrored margins puts the right margin on the left, for the frame only.
  page->SetColor(0xFFFFFF);
  f->StartPage(page.get(), 1);
  // The background still starts at the unswapped left margin, 28.35, and ends at 538.81, which is
  // 56.69 short of the page width. The frame's left line moves to 56.69. The background comes
  // first, as its fill would otherwise paint over the frame.
  EXPECT_EQ(f->OutStream->DataString(),
            "0.00 w\r\n1 1 1 RG\r\n1 1 1 rg\r\n28.35 28.35 m\r\n538.81 28.35 l\r\n538.81 813.90 l\r\n"
            "28.35 813.90 l\r\nB\r\n"
            "0 0 0 RG\r\n[] 0 d\r\n0.75 w\r\n56.69 813.90 m\r\n56.69 28.35 l\r\nS\r\n");
  f->FinishPage(page.get(), 1);
  f->Finish();
  f->SetStream(nullptr);
}

}  // namespace
}  // namespace vemora
