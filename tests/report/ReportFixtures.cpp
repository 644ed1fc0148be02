/*
 * Builds a report in code out of pages, bands, datasets and a subreport, and moves templates
 * between a TfrxReport and byte strings through memory streams. BuildAllClassesReport sets the
 * report's own options first, then creates the data page with its datasets, the main page with its
 * bands, and finally the subreport, dot-matrix and dialog pages. That order matters, because later
 * objects take pointers to earlier ones: pages and bands refer to datasets, and the subreport
 * refers to both a band and a page. Saved text can then be compared with FirstDifference, which
 * gives an excerpt of both sides where they part.
 */
#include "ReportFixtures.h"

#include <fstream>
#include <sstream>

#include "report/frxBands.h"
#include "report/frxDotMatrix.h"
#include "report/frxDataSet.h"
#include "report/frxPages.h"

namespace vemora::test {

std::string SaveReportBytes(TfrxReport& Report) {
  TMemoryStream ms;
  Report.SaveToStream(ms);
  return ms.DataString();
}

void LoadReportBytes(TfrxReport& Report, const std::string& Bytes) {
  TMemoryStream ms(Bytes);
  // Loading starts at the stream's current position, so it is put on the first byte whatever
  // position the constructor leaves.
  ms.SetPosition(0);
  Report.LoadFromStream(ms);
}

std::string AllClassesFixturePath() { return std::string(VEMORA_TEST_DATA) + "/report_root/all_classes.xml"; }

// The scan stops at the end of the shorter text, so a text that is a prefix of the other differs
// at its own length: "abc" against "abcd" reports byte 3.
std::string FirstDifference(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  if (i == a.size() && i == b.size()) return std::string();
  // Shows up to 60 matching bytes before the difference. The test comes first because size_t would
  // wrap below zero: i = 100 starts at 40, i = 25 starts at 0.
  size_t from = i > 60 ? i - 60 : 0;
  // from is at most i, and i is at most either size, so substr cannot throw; the length of 160 is
  // cut at the end of a text. The excerpt counts bytes, so a multi-byte character may be split at
  // its edges.
  return "at byte " + std::to_string(i) + ":\n  " + a.substr(from, 160) + "\n  " + b.substr(from, 160);
}

std::string ReadFileText(const std::string& Path) {
  // Binary mode keeps CR LF pairs as they are in the file, which a byte comparison needs. A file
  // that cannot be opened gives an empty string, the same as an empty file.
  std::ifstream f(Path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

namespace {

void SetBandLook(TfrxBand* b, double top) {
  b->SetFillType(ftGradient);
  // The four sides get four different numbers, so two sides swapped in saving or loading would
  // show.
  b->FillGap()->SetTop(1);
  b->FillGap()->SetLeft(2);
  b->FillGap()->SetBottom(3);
  b->FillGap()->SetRight(4);
  b->Frame()->SetTyp(5);
  b->Font()->SetName(u"Tahoma");
  b->SetHeight(22.5);
  b->SetLeft(0);
  b->SetTop(top);
  b->SetRestrictions(3);
  b->SetVertical(true);
  b->SetVisible(false);
  b->SetWidth(718.1);
  b->SetOnAfterCalcHeight(u"AfterCalc");
  b->SetOnAfterPrint(u"AfterPrint");
  b->SetOnBeforePrint(u"BeforePrint");
  b->SetDescription(u"band");
  b->SetTag(7);
}

// T appears only in the result, so callers must name it. The common look is applied before the
// pointer is returned, and callers add the settings of the band's own kind on top.
template <class T> T* NewBand(TfrxReportPage* page, const char16_t* name, double top) {
  auto* b = new T(page);
  b->SetName(name);
  SetBandLook(b, top);
  return b;
}

}  // namespace

// Kept apart from the builder so that a report that only loads a template can be given the same
// values before it is compared with a built one.
void ConfigureHostOptions(TfrxReport& r) {
  r.EngineOptions()->SetMaxMemSize(20);
  r.SetIniFile(u"/tmp/settings.ini");
  r.SetOldStyleProgress(true);
  r.SetShowProgress(false);
  r.SetStoreInDFM(false);
}

void BuildAllClassesReport(TfrxReport& r) {
  ConfigureHostOptions(r);
  r.SetName(u"Report");
  r.SetDotMatrixReport(true);
  r.EngineOptions()->SetDoublePass(true);
  r.PreviewOptions()->FOutlineVisible = true;
  r.PrintOptions()->FCopies = 2;
  r.ReportOptions()->FAuthor = u"Иванов";
  // The whole part counts days and the fraction is the time of day, so .5 is noon and .25 is six
  // in the morning. Both fractions are exact in binary.
  r.ReportOptions()->FCreateDate = 45000.5;
  r.ReportOptions()->FLastChange = 45001.25;
  r.SetScriptLanguage(u"JScript");
  // The empty middle line is part of the value: the text has three lines, and dropping the blank
  // one would change it.
  r.SetScriptTextText(u"var a = 1;\r\n\r\na = a + 1;");
  // The script above defines none of these procedures; the handlers are set as names only.
  r.SetOnReportPrint(u"ReportPrint");
  r.SetOnRunDialogs(u"RunDialogs");
  r.SetOnStartReport(u"StartReport");
  r.SetOnStopReport(u"StopReport");
  TfrxVariable* v = r.Variables()->Add();
  v->SetName(u"Total");
  // The string holds angle brackets and double quotes, characters that XML text has to escape.
  v->SetValue(Variant(u"Sum(<Orders.\"Price\">)"));
  r.Styles()->Add()->SetName(u"Header");

  auto* data = new TfrxDataPage(&r);
  data->SetName(u"Data");
  data->SetLeft(1);
  data->SetTop(2);
  data->SetWidth(800);
  data->SetHeight(600);
  data->Font()->SetSize(9);
  data->SetVisible(false);

  auto* users = new TfrxUserDataSet(data);
  users->SetName(u"Users");
  users->SetUserName(u"Пользователи");
  users->SetEnabled(false);
  users->SetRangeBegin(rbCurrent);
  users->SetRangeEnd(reCount);
  users->SetRangeEndCount(5);
  users->SetFieldsText(u"Name\r\nAge");
  users->SetLeft(60);
  users->SetTop(20);
  users->SetDescription(u"users");

  auto* orders = new TfrxCustomDBDataSet(data);
  orders->SetName(u"Orders");
  orders->SetRangeEnd(reCurrent);
  orders->SetCloseDataSource(true);
  orders->SetFieldAliasesText(u"ORD_ID=Id\r\n-HIDDEN=Hidden");
  orders->SetOpenDataSource(false);
  orders->SetLeft(124);
  orders->SetTop(20);
  // The datasets were created on the data page; the report's own list is filled separately here.
  r.DataSets()->Add(users);
  r.DataSets()->Add(orders);
  // The report takes Orders while the page below takes Users, so a mixed-up reference is visible.
  r.SetDataSet(orders);

  auto* page = new TfrxReportPage(&r);
  page->SetName(u"Page1");
  page->SetLeftMargin(10);
  page->SetRightMargin(20);
  page->SetTopMargin(30);
  page->SetBottomMargin(40);
  page->SetOrientation(poLandscape);
  page->SetMirrorMargins(true);
  page->SetColumns(2);
  page->SetBin(1);
  page->SetBinOtherPages(2);
  page->SetBackPictureVisible(false);
  page->SetBackPicturePrintable(false);
  page->SetBackPictureStretched(false);
  page->SetPageCount(3);
  page->SetColor(0xFF);
  page->SetDataSet(users);
  page->SetDuplex(dmVertical);
  page->Frame()->SetTyp(15);
  page->SetEndlessHeight(true);
  page->SetEndlessWidth(true);
  page->SetLargeDesignHeight(true);
  page->SetOutlineText(u"<Users.\"Name\">");
  page->SetPrintIfEmpty(false);
  page->SetPrintOnPreviousPage(true);
  page->SetShowTitleOnPreviousPage(false);
  page->SetResetPageNumbers(true);
  page->SetTitleBeforeHeader(false);
  page->SetHGuidesText(u"10\r\n20");
  page->SetVGuidesText(u"30");
  page->SetOnAfterPrint(u"PageAfter");
  page->SetOnBeforePrint(u"PageBefore");
  page->SetOnManualBuild(u"PageManual");
  page->Font()->SetName(u"Courier New");
  page->SetVisible(false);

  // Band tops run from 10 to 550 in steps of 30. With a height of 22.5 the first band ends at
  // 32.5, before the next one starts at 40.
  auto* title = NewBand<TfrxReportTitle>(page, u"ReportTitle1", 10);
  auto* child = NewBand<TfrxChild>(page, u"Child1", 40);
  title->SetAllowSplit(true);
  title->SetChild(child);
  title->SetKeepChild(true);
  title->SetPrintChildIfInvisible(true);
  title->SetStartNewPage(true);
  title->SetStretched(true);
  child->SetAllowSplit(true);
  auto* summary = NewBand<TfrxReportSummary>(page, u"ReportSummary1", 70);
  summary->SetStretched(true);
  auto* ph = NewBand<TfrxPageHeader>(page, u"PageHeader1", 100);
  ph->SetPrintOnFirstPage(false);
  ph->SetPrintChildIfInvisible(true);
  auto* pf = NewBand<TfrxPageFooter>(page, u"PageFooter1", 130);
  pf->SetPrintOnFirstPage(false);
  pf->SetPrintOnLastPage(false);
  auto* header = NewBand<TfrxHeader>(page, u"Header1", 160);
  header->SetReprintOnNewPage(true);
  header->SetKeepChild(true);
  auto* footer = NewBand<TfrxFooter>(page, u"Footer1", 190);
  footer->SetAllowSplit(true);
  auto* master = NewBand<TfrxMasterData>(page, u"MasterData1", 220);
  master->SetColumns(2);
  master->SetColumnWidth(100.5);
  master->SetColumnGap(4.25);
  master->SetDataSet(users);
  master->SetFooterAfterEach(true);
  master->SetFilter(u"<Users.\"Age\"> > 18");
  master->SetKeepFooter(true);
  master->SetKeepHeader(true);
  master->SetKeepTogether(true);
  master->SetOutlineText(u"'Row'");
  master->SetPrintIfDetailEmpty(true);
  master->SetRowCount(4);
  master->SetStartNewPage(true);
  master->SetOnMasterDetail(u"MasterDetail");
  // Bands that need one extra setting get it straight on the returned pointer.
  NewBand<TfrxDetailData>(page, u"DetailData1", 250)->SetDataSet(orders);
  NewBand<TfrxSubdetailData>(page, u"SubdetailData1", 280)->SetRowCount(1);
  NewBand<TfrxDataBand4>(page, u"Data4_1", 310)->SetFilter(u"True");
  NewBand<TfrxDataBand5>(page, u"Data5_1", 340)->SetKeepTogether(true);
  NewBand<TfrxDataBand6>(page, u"Data6_1", 370)->SetColumns(3);
  auto* gh = NewBand<TfrxGroupHeader>(page, u"GroupHeader1", 400);
  gh->SetCondition(u"<Users.\"Name\">");
  gh->SetDrillDown(true);
  gh->SetExpandDrillDown(true);
  gh->SetKeepTogether(true);
  gh->SetReprintOnNewPage(true);
  gh->SetResetPageNumbers(true);
  gh->SetShowFooterIfDrillDown(true);
  gh->SetShowChildIfDrillDown(true);
  gh->SetDrillName(u"drill");
  auto* gf = NewBand<TfrxGroupFooter>(page, u"GroupFooter1", 430);
  gf->SetHideIfSingleDataRecord(true);
  NewBand<TfrxColumnHeader>(page, u"ColumnHeader1", 460)->SetStretched(true);
  NewBand<TfrxColumnFooter>(page, u"ColumnFooter1", 490);
  NewBand<TfrxOverlay>(page, u"Overlay1", 520)->SetPrintOnTop(true);
  NewBand<TfrxNullBand>(page, u"NullBand1", 550);

  // The target page must exist before SetPage can point to it. It is created on the report, while
  // the subreport object itself is created on the MasterData1 band.
  auto* subPage = new TfrxReportPage(&r);
  subPage->SetName(u"Page2");
  subPage->SetPaperWidth(100.125);
  subPage->SetPaperHeight(50);
  auto* sub = new TfrxSubreport(master);
  sub->SetName(u"Subreport1");
  // The object ends at 2 + 18 = 20, inside the band's height of 22.5.
  sub->SetBounds(5, 2, 200, 18);
  sub->SetPage(subPage);
  sub->SetPrintOnParent(true);

  auto* dmp = new TfrxDMPPage(&r);
  dmp->SetName(u"DMPPage1");
  dmp->SetFontStyle(3);
  dmp->SetPaperWidth(200);
  NewBand<TfrxPageHeader>(dmp, u"PageHeader2", 17);

  auto* dialog = new TfrxDialogPage(&r);
  dialog->SetName(u"DialogPage1");
  dialog->SetBorderStyle(3);
  dialog->SetCaption(u"Параметры");
  dialog->SetColor(0xFFFFFF);
  dialog->SetBounds(100, 120, 316, 240);
  // The client area is smaller than the outer bounds by 316 - 300 = 16 in width and 240 - 201 = 39
  // in height.
  dialog->SetClientWidth(300);
  dialog->SetClientHeight(201);
  dialog->SetPosition(0);
  dialog->SetWindowState(2);
  dialog->SetOnActivate(u"DlgActivate");
  dialog->SetOnClick(u"DlgClick");
  dialog->SetOnCloseQuery(u"DlgCloseQuery");
  dialog->SetOnDeactivate(u"DlgDeactivate");
  dialog->SetOnHide(u"DlgHide");
  dialog->SetOnKeyDown(u"DlgKeyDown");
  dialog->SetOnKeyPress(u"DlgKeyPress");
  dialog->SetOnKeyUp(u"DlgKeyUp");
  dialog->SetOnShow(u"DlgShow");
  dialog->SetOnResize(u"DlgResize");
}

}  // namespace vemora::test
