// Diff texts of the view classes against their source copies, and the small behaviours of the
// view objects (accessors, snapping, printer codes, picture loading from raw bytes).

#include <gtest/gtest.h>

#include "ViewTestSupport.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxCollections.h"
#include "report/frxRegistries.h"

namespace vemora::test {
namespace {

// GoogleTest builds a new fixture object for each TEST_F, so the registration runs again before
// every body and has to tolerate being repeated within one process.
class ViewDiffs : public ::testing::Test {
 protected:
  void SetUp() override { RegisterViewTestClasses(); }
};

// Diff lists the fields in which the fill it is called on departs from the one passed in, each
// with a leading space and the caller's prefix. Against a fill of the same class equal fields are
// left out. Against a fill of another class all of its own fields are written, even those still at
// their defaults.
TEST_F(ViewDiffs, FillDiffs) {
  TfrxBrushFill a, b;
  EXPECT_EQ(a.Diff(&b, u"Fill"), u"");
  a.SetStyle(bsCross);
  EXPECT_EQ(a.Diff(&b, u"Fill"), u" Fill.Style=\"6\"");
  TfrxGradientFill g;
  EXPECT_EQ(a.Diff(&g, u"Fill"), u" Fill.BackColor=\"536870911\" Fill.ForeColor=\"0\" Fill.Style=\"6\"");
  EXPECT_EQ(g.Diff(&a, u"Fill"), u" Fill.StartColor=\"16777215\" Fill.EndColor=\"0\" Fill.GradientStyle=\"0\"");
  TfrxGlassFill x, y;
  x.SetBlend(0.75);
  x.SetHatch(true);
  // Fractions are written with a decimal comma, so 0.75 becomes "0,75". Color and Orientation are
  // equal in both glass fills and stay out.
  EXPECT_EQ(x.Diff(&y, u"Fill"), u" Fill.Blend=\"0,75\" Fill.Hatch=\"1\"");
  // The untouched glass fill shows its defaults here: 8421504 is 0x808080, and the blend is one
  // half.
  EXPECT_EQ(y.Diff(&a, u"F"), u" F.Color=\"8421504\" F.Blend=\"0,5\" F.Hatch=\"0\" F.Orientation=\"1\"");
}

TEST_F(ViewDiffs, FrameDiffs) {
  TfrxFrame a, b;
  EXPECT_EQ(a.Diff(&b), u"");
  a.SetColor(255);
  // Setting the frame's colour also carries its four lines along: none of them is reported,
  // although the other frame's lines still have the old colour.
  EXPECT_EQ(a.Diff(&b), u" Frame.Color=\"255\"");
  // The left line back at the old colour now differs from its own frame.
  a.LeftLine()->SetColor(0);
  EXPECT_EQ(a.Diff(&b), u" Frame.Color=\"255\" Frame.LeftLine.Color=\"0\"");
  TfrxFrame c, d;
  c.SetTyp(5);
  c.SetDropShadow(true);
  c.SetShadowWidth(4.00005);  // within 0.0001: no attribute
  // The frame-wide width reaches the lines as well, so one Frame.Width attribute stands for all
  // four. Only the bottom line, given its own style afterwards, gets an attribute of its own.
  c.SetWidth(2);
  c.BottomLine()->SetStyle(fsDot);
  // The attributes come in a fixed order, not in the order of the setter calls: DropShadow is
  // written before Typ although Typ was set first.
  EXPECT_EQ(c.Diff(&d), u" Frame.DropShadow=\"1\" Frame.Typ=\"5\" Frame.Width=\"2\" Frame.BottomLine.Style=\"2\"");
}

TEST_F(ViewDiffs, HyperlinkDiffLeavesOutTheExpression) {
  TfrxHyperlink a, b;
  a.SetKind(hkPageNumber);
  a.SetExpression(u"<Page>");
  a.SetValue(u"5 & \"x\"");
  a.SetValuesSeparator(u",");
  a.SetTabCaption(u"T");
  // Characters that would end or corrupt an attribute become numeric entities: the ampersand turns
  // into &#38; and the double quote into &#34;. The expression set above is missing on purpose, so
  // text that relies on Diff alone does not carry it.
  EXPECT_EQ(a.Diff(&b, u"Hyperlink"), u" Hyperlink.Kind=\"2\" Hyperlink.TabCaption=\"T\" Hyperlink.Value=\"5 &#38; &#34;x&#34;\""
                                      u" Hyperlink.ValuesSeparator=\",\"");
}

TEST_F(ViewDiffs, ViewDiff) {
  TfrxCheckBoxView src(nullptr), v(nullptr);
  EXPECT_EQ(v.Diff(&src), u"");
  // The difference of 0.0002 is above the 0.0001 tolerance that swallows the shadow width in
  // FrameDiffs, so the coordinate is written with its decimals.
  v.SetLeft(10.0002);
  v.SetAlign(baClient);
  v.Frame()->SetTyp(15);
  v.SetCursor(-21);
  // Printable is not written under its own name: it is one bit of Visibility, and clearing it
  // takes 7 down to 3.
  v.SetPrintable(false);
  v.SetTagStr(u"<a>");
  // The source keeps its brush fill, so the two fills differ in class and the gradient is written
  // with all its fields after FillType.
  v.SetFillType(ftGradient);
  v.SetURL(u"#Top");
  EXPECT_EQ(v.Diff(&src),
            u" l=\"10,0002\" Align=\"6\" Frame.Typ=\"15\" Cursor=\"-21\" Visibility=\"3\" TagStr=\"&#60;a&#62;\""
            u" FillType=\"1\" Fill.StartColor=\"16777215\" Fill.EndColor=\"0\" Fill.GradientStyle=\"0\""
            u" Hyperlink.Kind=\"1\" Hyperlink.Value=\"Top\"");
}

// Equal frames, fills and links are passed over as a whole; a single field changed anywhere in
// them must still be written.
TEST_F(ViewDiffs, ViewDiffSeesOneChangedFieldOfAFrameFillOrLink) {
  // One row changes a single field through a plain function pointer, which works because the
  // lambdas capture nothing. Expected is the whole text Diff may return, so an extra attribute
  // fails as well as a missing one.
  struct TCase {
    void (*Change)(TfrxView&);
    const char16_t* Expected;
  };
  // The casts to TfrxBrushFill hold because a new view starts with a brush fill; a row that
  // switched the fill type first would have to cast to the new class.
  const TCase cases[] = {
      {[](TfrxView& v) { v.Frame()->TopLine()->SetWidth(3); }, u" Frame.TopLine.Width=\"3\""},
      {[](TfrxView& v) { v.Frame()->RightLine()->SetStyle(fsDash); }, u" Frame.RightLine.Style=\"1\""},
      {[](TfrxView& v) { v.Frame()->BottomLine()->SetColor(7); }, u" Frame.BottomLine.Color=\"7\""},
      {[](TfrxView& v) { v.Frame()->SetShadowColor(9); }, u" Frame.ShadowColor=\"9\""},
      {[](TfrxView& v) { static_cast<TfrxBrushFill*>(v.Fill())->SetForeColor(5); }, u" Fill.ForeColor=\"5\""},
      {[](TfrxView& v) { static_cast<TfrxBrushFill*>(v.Fill())->SetBackColor(6); }, u" Fill.BackColor=\"6\""},
      {[](TfrxView& v) { v.Hyperlink()->SetDetailPage(u"P"); }, u" Hyperlink.DetailPage=\"P\""},
      {[](TfrxView& v) { v.Hyperlink()->SetValuesSeparator(u","); }, u" Hyperlink.ValuesSeparator=\",\""},
      {[](TfrxView& v) { v.Hyperlink()->SetReportVariable(u"R"); }, u" Hyperlink.ReportVariable=\"R\""},
  };
  for (const TCase& c : cases) {
    // A new pair for each row keeps the changes from adding up across rows.
    TfrxCheckBoxView src(nullptr), v(nullptr);
    // Both with a link, so the links are compared as a whole.
    src.Hyperlink();
    v.Hyperlink();
    // Checked before the change, so that the text found afterwards can come from that one change
    // alone.
    EXPECT_EQ(v.Diff(&src), u"");
    c.Change(v);
    EXPECT_EQ(v.Diff(&src), c.Expected);
  }
}

TEST_F(ViewDiffs, ShapeDiffAddsTheShapeButNotTheCurve) {
  TfrxShapeView src(nullptr), v(nullptr);
  v.SetShape(skEllipse);
  v.SetCurve(3);
  // The curve of 3 differs from the source too, yet Diff passes it over; only the shape's ordinal
  // is written.
  EXPECT_EQ(v.Diff(&src), u" Shape=\"2\"");
  EXPECT_FALSE(v.frComponentStyle() & csDefaultDiff);
}

TEST_F(ViewDiffs, MemoDiff) {
  TfrxMemoView src(nullptr), m(nullptr);
  // A memo writes its text even when it equals the source's, so a memo's diff is never empty.
  EXPECT_EQ(m.Diff(&src), u" u=\"\"");
  m.SetText(u"one");
  EXPECT_EQ(m.Diff(&src), u" u=\"one\"");
  // The line break between the lines is kept as &#13;&#10;, while the one after the last line is
  // dropped from the attribute.
  m.SetText(u"a\r\nb & c\r\n");
  m.SetAutoWidth(true);
  m.SetWidth(50);  // AutoWidth: no " w="
  m.SetGapX(2.5);
  m.SetHAlign(haCenter);
  m.SetUseDefaultCharset(true);
  m.SetHint(u"h");
  // The angle is reduced by a full turn when set, 450 - 360 = 90, and that reduced value is what
  // Diff writes.
  m.SetRotation(450);
  m.SetWordWrap(false);
  m.DisplayFormat()->SetKind(fkNumeric);
  m.DisplayFormat()->SetFormatStr(u"%2.2f");
  EXPECT_EQ(m.Diff(&src),
            u" AutoWidth=\"1\" GapX=\"2,5\" HAlign=\"2\" UseDefaultCharset=\"1\" u=\"a&#13;&#10;b &#38; c\" Hint=\"h\""
            u" Rotation=\"90\" WordWrap=\"0\" DisplayFormat.Kind=\"1\" DisplayFormat.FormatStr=\"%2.2f\"");
  // Reading the source's display format created it there.
  EXPECT_EQ(src.Formats()->Count(), 1);
}

// Diff changes the memo it is called on. The first call writes LastParaBreak, clears it and sets
// FirstParaBreak; the second writes FirstParaBreak and clears that. Two calls in a row give
// different texts, so call Diff once for each time the memo is really written.
TEST_F(ViewDiffs, MemoDiffMovesTheParagraphBreaksOn) {
  TfrxMemoView src(nullptr), m(nullptr);
  m.SetLastParaBreak(true);
  EXPECT_EQ(m.Diff(&src), u" u=\"\" LastParaBreak=\"1\"");
  EXPECT_TRUE(m.FirstParaBreak());
  EXPECT_FALSE(m.LastParaBreak());
  EXPECT_EQ(m.Diff(&src), u" u=\"\" FirstParaBreak=\"1\"");
  EXPECT_FALSE(m.FirstParaBreak());
}

TEST_F(ViewDiffs, PictureDiffAlwaysHasTheImageIndex) {
  TfrxPictureView src(nullptr), p(nullptr);
  // The first of the two spaces is a separator that stands even when the inherited part is empty.
  // With a changed left edge, as below, the inherited attributes go between it and ImageIndex.
  EXPECT_EQ(p.Diff(&src), u"  ImageIndex=\"0\"");
  p.SetImageIndex(3);
  p.SetTransparent(true);
  // Zero is a real change here, not an unset value: TransparentColor appears in the second text
  // but not in the first.
  p.SetTransparentColor(0);
  p.SetLeft(5);
  EXPECT_EQ(p.Diff(&src), u"  l=\"5\" ImageIndex=\"3\" Transparent=\"1\" TransparentColor=\"0\"");
}

TEST_F(ViewDiffs, ChangedPictureGoesToThePictureCacheOnce) {
  // Static storage lets the lambda count without a capture, and the count doubles as the image
  // index it hands out.
  static int calls = 0;
  frxSetAddPictureHook([](TfrxComponent*, TfrxPictureView* v) { v->SetImageIndex(++calls); });
  TfrxPictureView src(nullptr), p(nullptr);
  p.Picture()->LoadFromFile(Utf8ToUnicode(ViewsDataPath("pic.png")));
  EXPECT_EQ(p.Diff(&src), u"  ImageIndex=\"1\"");
  // With no new load in between, the picture is not passed to the hook again and keeps index 1.
  // Loading another file makes it count as changed once more, which gives index 2.
  EXPECT_EQ(p.Diff(&src), u"  ImageIndex=\"1\"");
  p.Picture()->LoadFromFile(Utf8ToUnicode(ViewsDataPath("pic.bmp")));
  EXPECT_EQ(p.Diff(&src), u"  ImageIndex=\"2\"");
  // The hook outlives this test unless it is taken out, and later tests would then get its
  // indexes. The checks above use EXPECT, so a failed one still reaches this line.
  frxSetAddPictureHook(nullptr);
}

// ---- view accessors ----------------------------------------------------------------------------

TEST_F(ViewDiffs, NewViewDefaults) {
  TfrxShapeView v(nullptr);
  EXPECT_EQ(v.Visibility(), 7);
  EXPECT_TRUE(v.Printable());
  EXPECT_EQ(v.ShiftMode(), smAlways);
  EXPECT_EQ(v.FillType(), ftBrush);
  EXPECT_EQ(v.Color(), clNone);
  EXPECT_EQ(v.BrushStyle(), bsSolid);
  v.SetPrintable(false);
  EXPECT_EQ(v.Visibility(), 3);
  v.SetFillType(ftGradient);
  EXPECT_EQ(v.Color(), 0x808080);
  EXPECT_EQ(v.BrushStyle(), bsClear);
  v.SetColor(5);  // a gradient fill ignores it
  EXPECT_EQ(v.Color(), 0x808080);
  v.SetFillType(ftGlass);
  EXPECT_EQ(v.Color(), clNone);
}

// The first character of the URL picks the kind: # makes an anchor, @ a page number, and both are
// stripped from the value. Other text is kept whole as a URL. An empty string leaves the earlier
// link as it was.
TEST_F(ViewDiffs, URLBecomesHyperlinkSettings) {
  TfrxMemoView v(nullptr);
  v.SetURL(u"#Chapter");
  EXPECT_EQ(v.Hyperlink()->Kind(), hkAnchor);
  EXPECT_EQ(v.Hyperlink()->Value(), u"Chapter");
  v.SetURL(u"@5");
  EXPECT_EQ(v.Hyperlink()->Kind(), hkPageNumber);
  EXPECT_EQ(v.Hyperlink()->Value(), u"5");
  v.SetURL(u"http://x/");
  EXPECT_EQ(v.Hyperlink()->Kind(), hkURL);
  EXPECT_EQ(v.Hyperlink()->Value(), u"http://x/");
  v.SetURL(u"");
  EXPECT_EQ(v.Hyperlink()->Value(), u"http://x/");
  EXPECT_EQ(v.URL(), u"");
}

// BeforePrint saves the template's texts and position, so it has to run before they are replaced
// with printed values. AfterPrint then puts back the tag, the link value, the text and the left
// edge.
TEST_F(ViewDiffs, BeforeAndAfterPrintRestoreTheTemplateTexts) {
  TfrxMemoView v(nullptr);
  v.SetTagStr(u"[1+1]");
  v.Hyperlink()->SetValue(u"[x]");
  v.SetText(u"[Sum]");
  v.BeforePrint();
  v.SetTagStr(u"2");
  v.Hyperlink()->SetValue(u"7");
  v.SetText(u"100");
  v.SetLeft(40);
  v.AfterPrint();
  EXPECT_EQ(v.TagStr(), u"[1+1]");
  EXPECT_EQ(v.Hyperlink()->Value(), u"[x]");
  // The text reads back with a line break after its last line, though it was set without one.
  EXPECT_EQ(v.Text(), u"[Sum]\r\n");
  EXPECT_EQ(v.Left(), 0);
}

TEST_F(ViewDiffs, HasNextDataPart) {
  TfrxMemoView v(nullptr);
  v.SetTop(20);
  v.FSaveHeight = 90;
  // The view's end is its top plus the saved height: 20 + 90 = 110 passes the limit of 100. With
  // 80 the end falls exactly on 100, which does not count as a next part.
  EXPECT_TRUE(v.HasNextDataPart(100));
  v.FSaveHeight = 80;
  EXPECT_FALSE(v.HasNextDataPart(100));
}

TEST_F(ViewDiffs, DataSetIsDroppedWhenFreed) {
  TViewsReport r;
  auto* ds = new TTestDataSet(&r);
  ds->FUserName = u"Orders";
  auto* v = new TfrxMemoView(&r);
  v->SetDataSet(ds);
  v->SetDataField(u"Name");
  EXPECT_TRUE(v->IsDataField());
  EXPECT_EQ(v->DataSetName(), u"Orders");
  // Freeing the data set first must clear the view's pointer, since the view lives on in the
  // report. The name stays, so the binding is still readable.
  delete ds;
  EXPECT_EQ(v->DataSet(), nullptr);
  EXPECT_EQ(v->DataSetName(), u"Orders");
}

TEST_F(ViewDiffs, HighlightAppliesAndTheLookComesBack) {
  TfrxMemoView m(nullptr);
  TfrxHighlight* h = m.Highlight();
  h->SetColor(0x00FF00);
  h->SetApplyFrame(true);
  h->Frame()->SetTyp(15);
  h->SetVisible(false);
  // The look has to be saved before the highlight overwrites it; AfterPrint restores from this
  // copy.
  m.SaveLook();
  m.ApplyHighlight(h);
  // Nothing above sets a font colour: 255 comes from the font a new highlight starts with.
  EXPECT_EQ(m.Font()->Color(), 255);
  EXPECT_EQ(m.Color(), 0x00FF00);
  EXPECT_EQ(m.Frame()->Typ(), 15);
  EXPECT_FALSE(m.Visible());
  m.AfterPrint();
  EXPECT_EQ(m.Font()->Color(), 0);
  EXPECT_EQ(m.Color(), clNone);
  EXPECT_EQ(m.Frame()->Typ(), 0);
  EXPECT_TRUE(m.Visible());
  EXPECT_FALSE(m.HighlightActivated());
}

TEST_F(ViewDiffs, HighlightAssignCopiesAllButActive) {
  TfrxHighlight a, b;
  a.SetActive(true);
  a.SetCondition(u"x");
  a.SetFillType(ftGradient);
  a.SetApplyFrame(true);
  b.Assign(&a);
  EXPECT_FALSE(b.Active());
  EXPECT_EQ(b.Condition(), u"x");
  EXPECT_EQ(b.FillType(), ftGradient);
  EXPECT_TRUE(b.ApplyFrame());
}

TEST_F(ViewDiffs, MemoProperties) {
  TfrxMemoView m(nullptr);
  m.SetRotation(450);
  EXPECT_EQ(m.Rotation(), 90);
  m.SetRotation(-30);
  // Only full turns are taken off; a negative angle is not moved into the range from 0 to 360.
  EXPECT_EQ(m.Rotation(), -30);
  EXPECT_FALSE(m.frComponentStyle() & csDefaultDiff);
  EXPECT_TRUE(m.frComponentStyle() & csHandlesNestedProperties);
  m.SetText(u"Total [TotalPages] of [totalpages]");
  m.TotalPages = 12;
  // This replacement matches the exact spelling, so the lower-case macro stays. The macros ending
  // in # that ExtractMacros handles ignore case.
  EXPECT_EQ(m.GetComponentText(), u"Total 12 of [totalpages]\r\n");
  m.SetAnsiText("\xCF\xF0\xE8");  // "При" in code page 1251
  EXPECT_EQ(m.Text(), u"При\r\n");
  m.LastValue = Variant(u"x");
  m.ResetSuppress();
  EXPECT_EQ(VarToStr(m.LastValue), u"");
}

TEST_F(ViewDiffs, HyperlinkAssignVariables) {
  TfrxVariables vars;
  vars.Add()->SetName(u"A");
  vars.Add()->SetName(u"B");
  TfrxHyperlink h;
  // Names and values are both split at the semicolon and paired by position. When there is a
  // single value for several names, as with 7 below, each name receives it.
  h.SetReportVariable(u"A;B");
  h.SetValue(u"1;2");
  h.AssignVariables(&vars);
  EXPECT_EQ(VarToStr(vars.GetVariable(u"A")), u"1");
  EXPECT_EQ(VarToStr(vars.GetVariable(u"B")), u"2");
  h.SetValue(u"7");
  h.AssignVariables(&vars);
  EXPECT_EQ(VarToStr(vars.GetVariable(u"A")), u"7");
  EXPECT_EQ(VarToStr(vars.GetVariable(u"B")), u"7");
}

// ---- line, picture, check box ---------------------------------------------------------------

TEST_F(ViewDiffs, LineDefaultsAndDesignFlags) {
  TfrxLineView l(nullptr);
  EXPECT_EQ(l.ArrowWidth(), 5);
  EXPECT_EQ(l.ArrowLength(), 20);
  EXPECT_EQ(l.Color(), clNone);
  EXPECT_FALSE(l.frComponentStyle() & csDefaultDiff);
  l.ApplyDesignFlags(4);
  EXPECT_TRUE(l.Diagonal() && l.ArrowEnd() && l.ArrowStart());
  // The flags replace the earlier state rather than add to it: 2 after 4 takes the start arrow
  // away again.
  l.ApplyDesignFlags(2);
  EXPECT_TRUE(l.Diagonal() && l.ArrowEnd() && !l.ArrowStart());
  l.ApplyDesignFlags(0);
  EXPECT_FALSE(l.Diagonal() || l.ArrowEnd() || l.ArrowStart());
}

TEST_F(ViewDiffs, CheckBoxDefaults) {
  TfrxCheckBoxView c(nullptr);
  // This is 5 mm at 3.77953 pixels per millimetre.
  EXPECT_DOUBLE_EQ(c.Width(), 18.89765);
  EXPECT_DOUBLE_EQ(c.Height(), 18.89765);
  EXPECT_TRUE(c.Checked());
  EXPECT_EQ(c.CheckStyle(), csCross);
  EXPECT_EQ(c.UncheckStyle(), usEmpty);
}

TEST_F(ViewDiffs, LoadPictureFromStreamSkipsTheFieldHeader) {
  const std::string jpg = ReadFileBytes(Utf8ToUnicode(ViewsDataPath("pic.jpg")));
  // The explicit length keeps the two zero bytes, at which a plain C string would end. Four more
  // bytes with the picture's length follow, and neither part may end up in the stored data.
  std::string blob = std::string("\x01\x00\x00\x01", 4);
  uint32_t len = static_cast<uint32_t>(jpg.size());
  blob += std::string(reinterpret_cast<const char*>(&len), 4) + jpg;
  TfrxPictureView v(nullptr);
  TMemoryStream ms(blob);
  EXPECT_EQ(v.LoadPictureFromStream(ms), S_OK);
  EXPECT_EQ(v.Picture()->Kind(), gkJPEG);
  EXPECT_EQ(v.Picture()->Data(), jpg);
  EXPECT_TRUE(v.PictureChanged());

  TMemoryStream one(std::string("\x42", 1));
  EXPECT_EQ(v.LoadPictureFromStream(one), E_INVALIDARG);
  // A failed load does not keep the JPEG loaded before: the picture is emptied.
  EXPECT_FALSE(v.Picture()->HasGraphic());
}

TEST_F(ViewDiffs, LoadPictureFromStreamAtTheCurrentPosition) {
  struct Case {
    const char* file;
    TfrxGraphicKind kind;
  };
  for (Case c : {Case{"pic.bmp", gkBitmap}, Case{"pic.jpg", gkJPEG}, Case{"pic.png", gkPNG},
                 Case{"pic.ico", gkIcon}, Case{"pic.wmf", gkMetafile}, Case{"pic.emf", gkMetafile}}) {
    const std::string bytes = ReadFileBytes(Utf8ToUnicode(ViewsDataPath(c.file)));
    TMemoryStream ms("xyz" + bytes);
    // Passing false reads from this position, so the three leading bytes must not show up in the
    // data. The kind has to be recognised from the bytes, since no file name is given.
    ms.SetPosition(3);
    TfrxPictureView v(nullptr);
    EXPECT_EQ(v.LoadPictureFromStream(ms, false), S_OK) << c.file;
    EXPECT_EQ(v.Picture()->Kind(), c.kind) << c.file;
    EXPECT_EQ(v.Picture()->Data(), bytes) << c.file;
  }
}

TEST_F(ViewDiffs, FileLinksWithEitherDelimiterLoadThePicture) {
  const std::string path = ViewsDataPath("pic.png");
  std::string backslashed = path;
  for (char& c : backslashed) c = c == '/' ? '\\' : c;
  for (const std::string& link : {path, backslashed}) {
    TfrxPictureView v(nullptr);
    v.SetFileLink(Utf8ToUnicode(link));
    v.GetData();
    EXPECT_EQ(v.Picture()->Kind(), gkPNG) << link;
    EXPECT_EQ(v.Picture()->Data(), ReadFileBytes(Utf8ToUnicode(path))) << link;
  }
  TfrxPictureView missing(nullptr);
  // A graphic is loaded first to show that a link to a file that does not exist clears it instead
  // of leaving an outdated picture.
  missing.Picture()->LoadFromFile(Utf8ToUnicode(path));
  missing.SetFileLink(Utf8ToUnicode(backslashed + ".none"));
  missing.GetData();
  EXPECT_FALSE(missing.Picture()->HasGraphic());
}

TEST_F(ViewDiffs, AutoSizeTakesThePictureSize) {
  TfrxPictureView v(nullptr);
  v.SetBounds(0, 0, 100, 100);
  v.SetAutoSize(true);
  EXPECT_EQ(v.Width(), 100);  // no graphic yet
  v.Picture()->LoadFromFile(Utf8ToUnicode(ViewsDataPath("pic.emf")));
  EXPECT_EQ(v.Width(), 96);
  EXPECT_EQ(v.Height(), 48);
}

// ---- dot-matrix objects ------------------------------------------------------------------------

TEST_F(ViewDiffs, DotMatrixSnapping) {
  // Cells are 9.6 wide and 17 high. For the memo 15 / 9.6 = 1.56 rounds to 2 cells, 19.2, and a
  // width of 50 to 5 cells, 48. Aligned right, the left edge is rounded down instead, to 9.6.
  TfrxDMPMemoView m(nullptr);
  m.SetLeft(15);
  m.SetWidth(50);
  EXPECT_DOUBLE_EQ(m.Left(), 19.2);
  EXPECT_DOUBLE_EQ(m.Width(), 48);
  m.SetAlign(baRight);
  m.SetLeft(15);
  EXPECT_DOUBLE_EQ(m.Left(), 9.6);
  m.SetHeight(40);
  EXPECT_DOUBLE_EQ(m.Height(), 34);
  // The memo's calculated height goes to whole cell heights.
  m.SetText(u"a\r\nb\r\nc");
  // The qualified name runs the base class's calculation, past the rounding under test. The check
  // for a positive value keeps the comparison from passing as 0 = 0.
  const double text = m.TfrxCustomMemoView::CalcHeight();
  EXPECT_GT(text, 0);
  EXPECT_DOUBLE_EQ(m.CalcHeight(), static_cast<double>(Round(text / 17)) * 17);

  TfrxDMPLineView l(nullptr);
  l.SetTop(20);
  // A line sits in the middle of a cell: 20 lies in the second row, 17 to 34, whose middle is
  // 25.5. A left edge of -5 goes to the middle of the first column left of zero, -4.8.
  EXPECT_DOUBLE_EQ(l.Top(), 25.5);
  l.SetLeft(15);
  EXPECT_DOUBLE_EQ(l.Left(), 14.4);
  l.SetLeft(-5);
  EXPECT_DOUBLE_EQ(l.Left(), -4.8);

  TfrxDMPCommand c(nullptr);
  c.SetLeft(15);
  c.SetTop(9);
  EXPECT_DOUBLE_EQ(c.Left(), 19.2);
  EXPECT_DOUBLE_EQ(c.Top(), 17);
}

TEST_F(ViewDiffs, DotMatrixMemoFont) {
  TfrxDMPMemoView m(nullptr);
  EXPECT_EQ(m.Font()->Name(), u"Courier New");
  EXPECT_EQ(m.Font()->Size(), 12);
  EXPECT_EQ(m.LineSpacing(), 1);
  EXPECT_EQ(m.GapX(), 0);
  EXPECT_TRUE(m.ParentFont());
  m.SetFontStyle(1 << fsxBold | 1 << fsxUnderline | 1 << fsxWide);
  EXPECT_FALSE(m.ParentFont());
  // The wide style has no counterpart in an ordinary font style, so only bold and underline are
  // carried over.
  EXPECT_EQ(m.Font()->Style(), 1 << fsBold | 1 << fsUnderline);
}

TEST_F(ViewDiffs, DotMatrixOutboundText) {
  TfrxDMPMemoView m(nullptr);
  m.SetBoundsDirect(0, 0, 30, 30);  // 3 characters, 2 lines
  m.SetText(u"abcdef\r\nxy\r\nzzz");
  // Long lines are cut at the width rather than wrapped, and lines past the height are left out.
  EXPECT_EQ(m.GetoutBoundText(), u"abc\r\nxy\r\n");
}

TEST_F(ViewDiffs, DotMatrixPage) {
  TfrxDMPPage page(nullptr);
  page.SetPaperWidth(210);
  page.SetPaperHeight(297);
  // The setters take the nearest whole cells: 83 columns of 9.6 pixels, 66 rows of 17 pixels.
  EXPECT_NEAR(page.PaperWidth() * fr01cm, 796.8, 1e-6);
  // 210 mm are 793.7 pixels or 82.68 columns, which gives 83 when rounded and 82 when cut. 297 mm
  // are 66.03 rows, so both ways give 66.
  EXPECT_NEAR(page.PaperHeight() * fr01cm, 1122, 1e-6);
  // The defaults (an A4 printer) cut down: 82 columns, 66 rows, margins of one cell.
  page.SetDefaults();
  EXPECT_NEAR(page.PaperWidth() * fr01cm, 787.2, 1e-6);
  EXPECT_NEAR(page.PaperHeight() * fr01cm, 1122, 1e-6);
  EXPECT_NEAR(page.LeftMargin() * fr01cm, 9.6, 1e-9);
  EXPECT_NEAR(page.TopMargin() * fr01cm, 17, 1e-9);
  EXPECT_EQ(page.Font()->Name(), u"Courier New");
  auto* m = new TfrxDMPMemoView(&page);
  EXPECT_TRUE(m->ParentFont());
  page.SetFontStyle(1 << fsxBold);
  EXPECT_EQ(m->FontStyle(), 1 << fsxBold);
  // A style of its own takes the memo off the parent font, so the page's next change reaches m but
  // not this one.
  auto* own = new TfrxDMPMemoView(&page);
  own->SetFontStyle(1 << fsxItalic);
  page.SetFontStyle(1 << fsxUnderline);
  EXPECT_EQ(own->FontStyle(), 1 << fsxItalic);
  EXPECT_EQ(m->FontStyle(), 1 << fsxUnderline);
}

// Two notations are read: decimal codes each led by #, with $ marking a hexadecimal one, and plain
// pairs of hexadecimal digits. An odd last digit is dropped without an error, while an empty
// number between two # or a character that is no digit throws.
TEST_F(ViewDiffs, PrinterCodes) {
  TfrxDMPCommand c(nullptr);
  c.SetCommand(u"#27#64");
  EXPECT_EQ(c.ToChr(), UnicodeString(u"\x1B\x40"));
  c.SetCommand(u"1B40");
  EXPECT_EQ(c.ToChr(), UnicodeString(u"\x1B\x40"));
  c.SetCommand(u"1B4");
  EXPECT_EQ(c.ToChr(), UnicodeString(u"\x1B"));
  c.SetCommand(u"#$1B");
  EXPECT_EQ(c.ToChr(), UnicodeString(u"\x1B"));
  c.SetCommand(u"#27##64");
  EXPECT_THROW(c.ToChr(), EConvertError);
  c.SetCommand(u"1G");
  EXPECT_THROW(c.ToChr(), EConvertError);
}

TEST_F(ViewDiffs, RegistrationsMakeTheClassesKnown) {
  for (const char16_t* name : {u"TfrxMemoView", u"TfrxSysMemoView", u"TfrxCustomMemoView", u"TfrxShapeView",
                               u"TfrxLineView", u"TfrxCustomLineView", u"TfrxPictureView", u"TfrxFrame",
                               u"TfrxHighlight", u"TfrxCheckBoxView", u"TfrxDMPMemoView", u"TfrxDMPLineView",
                               u"TfrxDMPCommand"})
    EXPECT_NE(GetClass(name), nullptr) << UnicodeToUtf8(name);
  TfrxObjectCollection& reg = frxObjectRegistry();
  int found = 0;
  for (int i = 0; i < reg.Count(); ++i) {
    const TfrxObjectItem& it = reg.GetObjectItem(i);
    if (it.ClassRef == &TfrxCheckBoxView::StaticClassInfo()) {
      EXPECT_EQ(it.ButtonImageIndex, 24);
      EXPECT_EQ(it.Category, 1 << ctReport);
      ++found;
    }
    if (it.ClassRef == &TfrxDMPLineView::StaticClassInfo()) {
      EXPECT_EQ(it.ButtonImageIndex, 5);
      EXPECT_EQ(it.Category, 1 << ctDMP);
      ++found;
    }
  }
  // Entries are matched by the address of their class info. A class that is missing or registered
  // twice moves this count away from 2.
  EXPECT_EQ(found, 2);
}

}  // namespace
}  // namespace vemora::test
