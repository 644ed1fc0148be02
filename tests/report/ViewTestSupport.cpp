/*
 * Fills a test report with view objects whose properties are set to chosen values, ready to be
 * saved and compared. RegisterViewTestClasses makes the test classes and the view classes known to
 * the registry, BuildAllViews creates the objects, and SaveBytes turns a component into its stream
 * bytes. The small setters are shared between views: SetViewProps gives the common part, and the
 * fill, frame, font and memo setters add what a view kind supports. Fill setters depend on the
 * fill a view has at that moment, so their place in the sequence counts.
 */
#include "ViewTestSupport.h"

#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxViewClasses.h"

namespace vemora::test {

// Publishes no properties beyond those of TTestReport, but has an entry under its own class name.
const TClassInfo& TViewsReport::StaticClassInfo() {
  static const TClassInfo* info =
      TClassBuilder<TViewsReport>("TViewsReport", &TTestReport::StaticClassInfo()).Build();
  return *info;
}

void RegisterViewTestClasses() {
  // The initialiser of a local static runs once, so this may be called from many tests without
  // registering twice. The lambda returns a value only because the static needs one.
  static const bool done = [] {
    RegisterTestClasses();
    RegisterClass(TViewsReport::StaticClassInfo());
    frxRegisterViewClasses();
    return true;
  }();
  (void)done;
}

std::string ViewsDataPath(const char* name) { return std::string(VEMORA_TEST_DATA) + "/views/" + name; }

std::string SaveBytes(TfrxComponent& Report) {
  TMemoryStream ms;
  Report.SaveToStream(ms);
  return ms.DataString();
}

namespace {

// Every property that TfrxView publishes, set away from its default.
void SetViewProps(TfrxView* v, int n) {
  // The number n goes into the description, tag and left position, so views can be told apart: n =
  // 3 gives tag 1003 and left 13.5.
  v->SetDescription(u"Описание " + IntToStr(n));
  v->SetTag(1000 + n);
  v->SetAlign(baWidth);
  v->SetShiftMode(smWhenOverlapped);
  v->SetLeft(10.5 + n);
  v->SetTop(20.25);
  v->SetWidth(100.75);
  v->SetHeight(30.125);
  v->SetGroupIndex(3);
  // Sets are passed as bit masks, with the enum value as the bit position.
  v->SetRestrictions(1 << rfDontMove | 1 << rfDontSize);
  v->SetVisible(false);
  v->SetOnAfterData(u"AfterData");
  v->SetOnAfterPrint(u"AfterPrint");
  v->SetOnBeforePrint(u"BeforePrint");
  v->SetOnMouseEnter(u"MouseEnter");
  v->SetOnMouseLeave(u"MouseLeave");
  v->SetOnMouseDown(u"MouseDown");
  v->SetOnMouseMove(u"MouseMove");
  v->SetOnMouseUp(u"MouseUp");
  v->SetOnPreviewClick(u"PreviewClick");
  v->SetOnPreviewDblClick(u"PreviewDblClick");
  TfrxHyperlink* h = v->Hyperlink();
  h->SetKind(hkDetailReport);
  h->SetDetailReport(u"detail.xml");
  h->SetDetailPage(u"Page2");
  h->SetExpression(u"<Orders.\"ID\">");
  h->SetReportVariable(u"Var1|Var2");
  // With the separator "|" this holds two values, one for each name in Var1|Var2. The ampersand
  // and quotes in the second also need escaping in XML.
  h->SetValue(u"a|b & \"c\"");
  h->SetValuesSeparator(u"|");
  h->SetTabCaption(u"Детали");
  v->SetHint(u"Hint text");
  v->SetShowHint(true);
  v->SetVisibility(1 << vsPreview | 1 << vsExport);
}

// Values for the whole frame come before those of single lines. In the other order, a frame setter
// that passes its value on to the lines would overwrite them.
void SetFrame(TfrxFrame* f) {
  f->SetColor(255);
  f->SetDropShadow(true);
  f->SetShadowColor(0x808080);
  f->SetShadowWidth(2.5);
  f->SetStyle(fsDash);
  f->SetTyp(15);
  f->SetWidth(1.5);
  f->LeftLine()->SetColor(0xFF0000);
  f->TopLine()->SetStyle(fsDouble);
  f->RightLine()->SetWidth(3);
  f->BottomLine()->SetColor(0x00FF00);
  f->BottomLine()->SetStyle(fsDot);
  f->BottomLine()->SetWidth(0.5);
}

void SetGradient(TfrxView* v) {
  v->SetFillType(ftGradient);
  // The cast is unchecked and holds only because the fill type was set to gradient on the line
  // before.
  auto* g = static_cast<TfrxGradientFill*>(v->Fill());
  g->SetStartColor(0x112233);
  g->SetEndColor(0x445566);
  g->SetGradientStyle(gsVertCenter);
}

void SetGlass(TfrxView* v) {
  v->SetFillType(ftGlass);
  // As with the gradient, the fill must already be a glass fill when it is cast.
  auto* g = static_cast<TfrxGlassFill*>(v->Fill());
  g->SetColor(0x102030);
  g->SetBlend(0.25);
  g->SetHatch(true);
  g->SetOrientation(foHorizontalMirror);
}

// Does not set the fill type, so the view must still have a brush fill. Calling this after
// SetGradient or SetGlass would cast to the wrong class.
void SetBrush(TfrxView* v) {
  auto* b = static_cast<TfrxBrushFill*>(v->Fill());
  b->SetBackColor(0xC0C0C0);
  b->SetForeColor(0x0000FF);
  b->SetStyle(bsDiagCross);
}

void SetFont(TfrxComponent* c) {
  // The font is a local, so the pointer handed over is good only during the SetFont call.
  TFont f;
  f.SetName(u"Times New Roman");
  f.SetSize(14);
  f.SetColor(0x800000);
  f.SetStyle(1 << fsBold | 1 << fsItalic);
  f.SetCharset(204);
  c->SetFont(&f);
}

// Both ds and flow may be null: a null ds skips the dataset call, while a null flow is passed on
// to SetFlowTo.
void SetMemoProps(TfrxCustomMemoView* m, TfrxComponent* ds, TfrxCustomMemoView* flow) {
  m->SetStretchMode(smMaxHeight);
  m->SetAutoWidth(true);
  m->SetAllowExpressions(false);
  m->SetAllowHTMLTags(true);
  m->SetCharSpacing(0.5);
  m->SetClipped(false);
  m->SetDataField(u"Name");
  // The cast picks the SetDataSet that TfrxView offers, which accepts ds as a plain component.
  if (ds) static_cast<TfrxView*>(m)->SetDataSet(ds);
  m->SetExpressionDelimiters(u"<%,%>");
  m->SetFlowTo(flow);
  SetFont(m);
  SetFrame(m->Frame());
  m->SetGapX(3);
  m->SetGapY(4);
  m->SetHAlign(haBlock);
  m->SetHideZeros(true);
  m->SetLineSpacing(5);
  // The text mixes two alphabets, an expression in brackets and a tag, and ends with a line break
  // that is part of the value.
  m->SetText(u"First line [Sum]\r\nВторая строка <tag>\r\n");
  m->SetParagraphGap(6);
  m->SetRotation(90);
  m->SetRTLReading(true);
  m->SetStyle(u"Heading");
  m->SetSuppressRepeated(true);
  m->SetUnderlines(true);
  m->SetUseDefaultCharset(true);
  m->SetWordBreak(true);
  m->SetWordWrap(false);
  m->SetWysiwyg(false);
  m->SetVAlign(vaCenter);
  m->SetFirstParaBreak(true);
  m->SetLastParaBreak(true);
  m->SetCursor(-21);
  m->SetTagStr(u"[Tag]");
}

}  // namespace

void BuildAllViews(TViewsReport& r) {
  r.SetScriptText(u"begin\r\n\r\nend.");
  auto* page = new TTestPage(&r);
  page->SetName(u"Page1");
  auto* ds = new TTestDataSet(&r);
  ds->SetName(u"DS1");
  ds->FUserName = u"Orders";
  r.FDataSets.Add(ds);

  // Memo2 is created before Memo1 because Memo1 flows into it and needs the pointer.
  auto* flow = new TfrxMemoView(page);
  flow->SetName(u"Memo2");
  auto* memo = new TfrxMemoView(page);
  memo->SetName(u"Memo1");
  SetViewProps(memo, 1);
  SetMemoProps(memo, ds, flow);
  SetGradient(memo);
  TfrxFormat* f = memo->DisplayFormat();
  f->SetKind(fkNumeric);
  f->SetFormatStr(u"%2.2f");
  f->SetDecimalSeparator(u",");
  f->SetThousandSeparator(u" ");
  TfrxHighlight* h = memo->Highlight();
  // Font and fill values are set below although their apply flags are off, so the stored values do
  // not depend on the flags.
  h->SetApplyFont(false);
  h->SetApplyFill(false);
  h->SetApplyFrame(true);
  h->SetCondition(u"Value < 0");
  h->Font()->SetName(u"Courier New");
  h->SetFillType(ftGlass);
  h->Frame()->SetTyp(3);
  h->SetVisible(false);

  // Two formats and two highlights travel as nested elements.
  for (int i = 0; i < 2; ++i) {
    TfrxFormat* ff = flow->Formats()->Add();
    ff->SetKind(i ? fkDateTime : fkBoolean);
    ff->SetFormatStr(i ? u"dd.mm.yyyy" : u"Нет,Да");
    TfrxHighlight* hh = flow->Highlights()->Add();
    hh->SetCondition(i ? u"<Line> mod 2 = 0" : u"Value > 10");
    // The two highlights get neighbouring colours: 0x00FFFF for the first and 0x010000 for the
    // second, where the addition carries into the next byte.
    hh->SetColor(0x00FFFF + i);
  }
  flow->SetText(u"[Line]");

  auto* sys = new TfrxSysMemoView(page);
  sys->SetName(u"SysMemo1");
  SetViewProps(sys, 2);
  // Null for both pointers leaves this memo without a dataset and without a flow target.
  SetMemoProps(sys, nullptr, nullptr);
  SetGlass(sys);
  sys->DisplayFormat()->SetKind(fkDateTime);
  sys->Highlight()->SetCondition(u"True");

  auto* shape = new TfrxShapeView(page);
  shape->SetName(u"Shape1");
  SetViewProps(shape, 3);
  shape->SetCursor(5);
  shape->SetCurve(7);
  // Nothing has changed the fill of this new shape, as SetBrush requires.
  SetBrush(shape);
  SetFrame(shape->Frame());
  shape->SetShape(skDiamond);
  shape->SetTagStr(u"shape tag");

  auto* line = new TfrxLineView(page);
  line->SetName(u"Line1");
  SetViewProps(line, 4);
  line->SetStretchMode(smActualHeight);
  line->SetColor(0x0000FF);
  line->SetTagStr(u"line tag");
  line->SetArrowEnd(true);
  line->SetArrowLength(30);
  line->SetArrowSolid(true);
  line->SetArrowStart(true);
  line->SetArrowWidth(8);
  SetFrame(line->Frame());
  line->SetDiagonal(true);

  // One picture object is made per image format, so each file goes through its own load.
  const char* pictures[] = {"pic.bmp", "pic.jpg", "pic.png", "pic.ico", "pic.wmf", "pic.emf"};
  int n = 0;
  for (const char* file : pictures) {
    auto* pic = new TfrxPictureView(page);
    pic->SetName(u"Picture" + IntToStr(++n));
    // n has already been raised by the name above, so it runs from 1 to 6 and the views get
    // numbers 5 to 10. These stay clear of 1 to 4 used before and 20 to 23 used after.
    SetViewProps(pic, 4 + n);
    pic->SetCursor(-21);
    pic->SetCenter(true);
    pic->SetDataField(u"Photo");
    pic->SetDataSet(ds);
    SetFrame(pic->Frame());
    SetGlass(pic);
    pic->SetFileLink(u"[Path]\\pic.png");
    pic->SetImageIndex(n);
    pic->SetKeepAspectRatio(false);
    // The path is built as bytes and converted from UTF-8, since the picture loader is given a
    // Unicode string.
    pic->Picture()->LoadFromFile(Utf8ToUnicode(ViewsDataPath(file)));
    pic->SetAutoSize(true);  // after loading, so the bounds stay as SetViewProps made them
    pic->SetStretched(false);
    pic->SetTagStr(u"picture tag");
    pic->SetHightQuality(true);
    pic->SetTransparent(true);
    pic->SetTransparentColor(0x00FF00);
  }

  auto* cb = new TfrxCheckBoxView(page);
  cb->SetName(u"CheckBox1");
  SetViewProps(cb, 20);
  cb->SetCheckColor(0x0000FF);
  cb->SetChecked(false);
  cb->SetCheckStyle(csPlus);
  cb->SetCursor(1);
  cb->SetDataField(u"Flag");
  cb->SetDataSet(ds);
  cb->SetExpression(u"<Orders.\"Flag\"> = 1");
  // The check box also keeps its initial fill until here, so the brush cast holds.
  SetBrush(cb);
  SetFrame(cb->Frame());
  cb->SetTagStr(u"cb tag");
  cb->SetUncheckStyle(usMinus);

  auto* dm = new TfrxDMPMemoView(page);
  dm->SetName(u"DMPMemo1");
  SetViewProps(dm, 21);
  dm->SetStretchMode(smActualHeight);
  dm->SetAutoWidth(true);
  dm->SetAllowExpressions(false);
  dm->SetDataField(u"Name");
  dm->SetDataSet(ds);
  dm->DisplayFormat()->SetKind(fkNumeric);
  dm->SetExpressionDelimiters(u"{,}");
  // Memo2 is now the flow target of two memos, this one and Memo1.
  dm->SetFlowTo(flow);
  dm->SetFontStyle(1 << fsxBold | 1 << fsxCondensed);
  SetFrame(dm->Frame());
  dm->SetHAlign(haRight);
  dm->SetHideZeros(true);
  dm->SetText(u"DMP text");
  dm->SetRTLReading(true);
  dm->SetSuppressRepeated(true);
  dm->SetWordWrap(false);
  dm->SetTruncOutboundText(true);
  dm->SetVAlign(vaBottom);

  auto* dl = new TfrxDMPLineView(page);
  dl->SetName(u"DMPLine1");
  SetViewProps(dl, 22);
  dl->SetStretchMode(smMaxHeight);
  dl->SetColor(0xFF);
  dl->SetTagStr(u"dl");
  dl->SetArrowEnd(true);
  dl->SetArrowLength(10);
  dl->SetArrowSolid(true);
  dl->SetArrowStart(true);
  dl->SetArrowWidth(3);
  SetFrame(dl->Frame());
  dl->SetDiagonal(true);
  dl->SetFontStyle(1 << fsxItalic);

  // Takes the shared view properties plus its command text, with no frame or fill settings.
  auto* cmd = new TfrxDMPCommand(page);
  cmd->SetName(u"DMPCommand1");
  SetViewProps(cmd, 23);
  cmd->SetCommand(u"#27#64");

  // This page is created on the report and stays empty; the dot-matrix views above were placed on
  // Page1.
  auto* dp = new TfrxDMPPage(&r);
  dp->SetName(u"DMPPage1");
  dp->SetFontStyle(1 << fsxItalic | 1 << fsx15cpi);
}

}  // namespace vemora::test
