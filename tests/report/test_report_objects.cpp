// The report root's empty state and lookups, report pages, bands, the subreport and datasets.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/rtl/SysUtils.h"
#include "report/Resources.h"
#include "report/frxBands.h"
#include "report/frxDotMatrix.h"
#include "report/frxDataSet.h"
#include "report/frxMemoView.h"
#include "report/frxPages.h"
#include "report/frxReport.h"
#include "report/frxReportClasses.h"

namespace vemora::test {
namespace {

// ---- report root -----------------------------------------------------------------------------

TEST(ReportRoot, ClearLeavesTheEmptyReport) {
  TfrxReport r;
  // Script, event, dot-matrix flag and pages are all moved away from their empty state first, so
  // the checks below show that Clear resets them.
  r.SetScriptLanguage(u"JScript");
  r.SetScriptTextText(u"x");
  r.SetOnStartReport(u"Start");
  r.SetDotMatrixReport(true);
  new TfrxReportPage(&r);
  r.Clear();
  EXPECT_EQ(r.ScriptLanguage(), u"PascalScript");
  // Stops the test on a wrong count, since the lines after it index into the list.
  ASSERT_EQ(r.ScriptText().Count(), 3);
  EXPECT_EQ(r.ScriptText()[0], u"begin");
  EXPECT_EQ(r.ScriptText()[1], u"");
  EXPECT_EQ(r.ScriptText()[2], u"end.");
  const char16_t* sys[] = {u"Date", u"Time", u"Page", u"Page#", u"TotalPages", u"TotalPages#", u"Line", u"Line#",
                           u"CopyName#"};
  ASSERT_EQ(r.SysVariables().Count(), 9);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(r.SysVariables()[i], sys[i]) << i;
  EXPECT_EQ(r.PagesCount(), 0);
  EXPECT_EQ(r.OnStartReport(), u"");
  EXPECT_FALSE(r.DotMatrixReport());
}

TEST(ReportRoot, VersionIsFixed) {
  TfrxReport r;
  // The setter accepts a value but the reported version does not change.
  r.SetVersion(u"1.0");
  EXPECT_EQ(r.Version(), u"5.6.18");
}

TEST(ReportRoot, DatasetAndFieldSplitsAtDotQuote) {
  TfrxReport r;
  auto* ds = new TfrxUserDataSet(&r);
  ds->SetName(u"Orders");
  r.DataSets()->Add(ds);
  TfrxDataSet* found = nullptr;
  UnicodeString field;
  // The text is split where a dot is followed by a quote: orders."Name" gives the dataset Orders,
  // matched without regard to case, and the field Name without its quotes.
  r.GetDatasetAndField(u"orders.\"Name\"", found, field);
  EXPECT_EQ(found, ds);
  EXPECT_EQ(field, u"Name");
  // A dot without a quote is no split. Both outputs still hold the former result here, so the
  // checks also show that a failed lookup clears them.
  r.GetDatasetAndField(u"Orders.Name", found, field);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(field, u"");
  EXPECT_EQ(r.GetAlias(ds), u"Orders");
  EXPECT_EQ(r.GetAlias(nullptr), u"");
  // A dataset that is not in the report's list yields a resource text, while a null dataset yields
  // an empty string.
  TfrxUserDataSet other(nullptr);
  EXPECT_EQ(r.GetAlias(&other), frxResources().Get(u"clDSNotIncl"));
}

TEST(ReportRoot, RemovingTheReportDataSetClearsItAndItsEntry) {
  TfrxReport r;
  auto* ds = new TfrxUserDataSet(&r);
  ds->SetName(u"Customers");
  r.DataSets()->Add(ds);
  r.SetDataSet(ds);
  // Deleting the dataset must reach the report in two places, its own dataset pointer and the
  // entry in its list; either one left behind would dangle.
  delete ds;
  EXPECT_EQ(r.DataSet(), nullptr);
  EXPECT_EQ(r.DataSets()->Count(), 0);
}

TEST(ReportRoot, CheckDataPageCreatesAFirstPageAndGathersDialogComponents) {
  TfrxReport r;
  auto* page = new TfrxReportPage(&r);
  page->SetName(u"Data");
  // The datasets start on an ordinary report page, from which CheckDataPage has to move them to
  // the data page.
  auto* a = new TfrxUserDataSet(page);
  a->SetName(u"A");
  auto* b = new TfrxUserDataSet(page);
  b->SetName(u"B");
  r.CheckDataPage();
  // The data page goes to the front of the report's objects, although the report page was created
  // earlier.
  auto* dp = dynamic_cast<TfrxDataPage*>(r.Objects().front());
  ASSERT_NE(dp, nullptr);
  EXPECT_EQ(dp->Name(), u"DataPage1");
  ASSERT_EQ(dp->Objects().size(), 2u);
  EXPECT_EQ(a->Parent(), dp);
  // The components are laid out in a row at top 20, with the second 64 to the right of the first:
  // 60, then 124.
  EXPECT_DOUBLE_EQ(a->Left(), 60);
  EXPECT_DOUBLE_EQ(b->Left(), 124);
  EXPECT_DOUBLE_EQ(b->Top(), 20);
  // A second call finds the data page and adds none, so the count stays at one data page plus one
  // report page.
  r.CheckDataPage();
  EXPECT_EQ(r.PagesCount(), 2);
}

// ---- report page -----------------------------------------------------------------------------

TEST(ReportPage, NewPageIsA4InPixels) {
  TfrxReportPage page(nullptr);
  EXPECT_EQ(page.PaperSize(), 9);
  // At 96 pixels per inch, 210 mm is 793.7 pixels and 297 mm is 1122.5, giving 794 and 1123 as
  // whole pixels.
  EXPECT_DOUBLE_EQ(page.Width(), 794);
  EXPECT_DOUBLE_EQ(page.Height(), 1123);
  // The constructor leaves the margins at zero; the 10 mm margins come only with SetDefaults.
  EXPECT_DOUBLE_EQ(page.LeftMargin(), 0);
  page.SetDefaults();
  EXPECT_DOUBLE_EQ(page.LeftMargin(), 10);
  EXPECT_DOUBLE_EQ(page.BottomMargin(), 10);
  EXPECT_EQ(page.Orientation(), poPortrait);
}

TEST(ReportPage, LandscapeTurnsTheMargins) {
  TfrxReportPage page(nullptr);
  // Four different values, so that each margin can be followed through the turn.
  page.SetLeftMargin(10);
  page.SetRightMargin(20);
  page.SetTopMargin(30);
  page.SetBottomMargin(40);
  // Turning to landscape moves top to left, bottom to right, right to top and left to bottom: 10,
  // 20, 30, 40 for left, right, top, bottom becomes 30, 40, 20, 10.
  page.SetOrientation(poLandscape);
  EXPECT_DOUBLE_EQ(page.PaperWidth(), 297);
  EXPECT_DOUBLE_EQ(page.PaperHeight(), 210);
  EXPECT_DOUBLE_EQ(page.LeftMargin(), 30);
  EXPECT_DOUBLE_EQ(page.RightMargin(), 40);
  EXPECT_DOUBLE_EQ(page.TopMargin(), 20);
  EXPECT_DOUBLE_EQ(page.BottomMargin(), 10);
  // Setting the orientation the page already has must not turn the margins a second time.
  page.SetOrientation(poLandscape);
  EXPECT_DOUBLE_EQ(page.LeftMargin(), 30);
  // Going back applies the inverse turn. Repeating the first one would put 20 in the left margin
  // instead of 10.
  page.SetOrientation(poPortrait);
  EXPECT_DOUBLE_EQ(page.PaperWidth(), 210);
  EXPECT_DOUBLE_EQ(page.LeftMargin(), 10);
  EXPECT_DOUBLE_EQ(page.RightMargin(), 20);
  EXPECT_DOUBLE_EQ(page.TopMargin(), 30);
  EXPECT_DOUBLE_EQ(page.BottomMargin(), 40);
}

TEST(ReportPage, PaperSizeWidthAndUnknownIds) {
  TfrxReportPage page(nullptr);
  page.SetOrientation(poLandscape);
  // Choosing a paper size on a landscape page keeps the orientation, so the longer side stays the
  // width.
  page.SetPaperSize(9);
  EXPECT_DOUBLE_EQ(page.PaperWidth(), 297);
  EXPECT_DOUBLE_EQ(page.PaperHeight(), 210);
  // A width set by hand is rounded to eight decimals and switches the paper size from 9 to 256.
  page.SetPaperWidth(100.123456789);
  EXPECT_EQ(page.PaperSize(), 256);
  EXPECT_DOUBLE_EQ(page.PaperWidth(), 100.12345679);
  page.SetPaperSize(49);  // not in the table
  EXPECT_EQ(page.PaperSize(), 49);
  EXPECT_DOUBLE_EQ(page.PaperWidth(), 100.12345679);
  // 100.12 mm is about 378.4 pixels, which becomes 378.
  EXPECT_DOUBLE_EQ(page.Width(), 378);
}

TEST(ReportPage, ColumnsAndPageCount) {
  TfrxReportPage page(nullptr);
  page.SetLeftMargin(10);
  page.SetRightMargin(10);
  page.SetColumns(3);
  // The 210 mm width less two 10 mm margins leaves 190 mm, and a third of that is 63.33 mm.
  EXPECT_NEAR(page.ColumnWidth(), 63.3333333333333, 1e-9);
  ASSERT_EQ(page.ColumnPositions().Count(), 3);
  EXPECT_EQ(page.ColumnPositions()[0], u"0");
  // Positions are stored as text, so the comparison goes through the same number formatting.
  EXPECT_EQ(page.ColumnPositions()[1], FloatToStr(page.ColumnWidth()));
  // Zero is raised to one, the smallest page count.
  page.SetPageCount(0);
  EXPECT_EQ(page.PageCount(), 1);
  page.SetPageCount(4);
  EXPECT_EQ(page.PageCount(), 4);
}

TEST(ReportPage, FindBandTakesTheFirstOfTheClass) {
  TfrxReport r;
  auto* page = new TfrxReportPage(&r);
  new TfrxReportTitle(page);
  // Created before the master band, so it is the first match. The search asks for the base class
  // TfrxDataBand, which means derived classes count and the title is passed over.
  auto* detail = new TfrxDetailData(page);
  new TfrxMasterData(page);
  EXPECT_EQ(page->FindBand(TfrxDataBand::StaticClassInfo()), detail);
  EXPECT_EQ(page->FindBand(TfrxOverlay::StaticClassInfo()), nullptr);
}

TEST(ReportPage, SubreportAndPageForgetEachOther) {
  TfrxReport r;
  auto* page = new TfrxReportPage(&r);
  auto* band = new TfrxMasterData(page);
  auto* sub = new TfrxSubreport(band);
  auto* subPage = new TfrxReportPage(&r);
  // One call sets both ends of the link and also takes the preview-visible flag from the
  // subreport's style.
  sub->SetPage(subPage);
  EXPECT_TRUE(subPage->IsSubReport());
  EXPECT_EQ(subPage->SubReport(), sub);
  EXPECT_FALSE(sub->frComponentStyle() & csPreviewVisible);
  // The link is broken from both sides in turn: here the page goes first, further down the
  // subreport does, and each time the survivor must drop its pointer.
  delete subPage;
  EXPECT_EQ(sub->Page(), nullptr);
  auto* again = new TfrxReportPage(&r);
  sub->SetPage(again);
  delete sub;
  EXPECT_EQ(again->SubReport(), nullptr);
}

// A page knows one subreport: a second subreport given the same page takes it from the first,
// so the first no longer points at the page once the page is freed.
TEST(ReportPage, TwoSubreportsOnOnePageKeepNoLinkToItOnceFreed) {
  TfrxReport r;
  auto* page = new TfrxReportPage(&r);
  auto* band = new TfrxMasterData(page);
  auto* first = new TfrxSubreport(band);
  auto* second = new TfrxSubreport(band);
  auto* subPage = new TfrxReportPage(&r);
  first->SetPage(subPage);
  second->SetPage(subPage);
  EXPECT_EQ(first->Page(), nullptr);
  EXPECT_EQ(subPage->SubReport(), second);
  delete subPage;
  EXPECT_EQ(second->Page(), nullptr);
  // Both subreports are deleted after the page, so their destructors run with no page to reach
  // back to.
  delete first;
  delete second;
}

TEST(ReportPage, AlignChildrenSizesTheBands) {
  TfrxReport r;
  auto* page = new TfrxReportPage(&r);
  page->SetLeftMargin(10);
  page->SetRightMargin(10);
  page->SetColumns(2);
  auto* title = new TfrxReportTitle(page);
  auto* master = new TfrxMasterData(page);
  master->SetLeft(5);
  page->AlignChildren();
  // The title spans the full 190 mm between the margins, while the data band gets one of the two
  // columns, 95 mm. Its left offset of 5 does not reduce that width.
  EXPECT_NEAR(title->Width(), 190 * fr01cm, 1e-9);
  EXPECT_NEAR(master->Width(), 95 * fr01cm, 1e-9);
  EXPECT_DOUBLE_EQ(page->Width(), 794);
}

// ---- bands -----------------------------------------------------------------------------------

TEST(Bands, NumberAndName) {
  TfrxMasterData master(nullptr);
  TfrxOverlay overlay(nullptr);
  TfrxNullBand null(nullptr);
  TfrxGroupHeader group(nullptr);
  TfrxDataBand4 data4(nullptr);
  EXPECT_EQ(master.BandNumber(), 6);
  EXPECT_EQ(overlay.BandNumber(), 17);
  EXPECT_EQ(null.BandNumber(), 0);
  // The name is the class name without its Tfrx prefix; TfrxDataBand4 also loses the word Band and
  // becomes Data4.
  EXPECT_EQ(group.BandName(), u"GroupHeader");
  EXPECT_EQ(master.BandName(), u"MasterData");
  EXPECT_EQ(data4.BandName(), u"Data4");
}

TEST(Bands, CircularChildIsRefused) {
  TfrxReport r;
  auto* page = new TfrxReportPage(&r);
  auto* a = new TfrxChild(page);
  auto* b = new TfrxChild(page);
  auto* c = new TfrxChild(page);
  // A refused child throws and leaves the previous value in place, here null.
  EXPECT_THROW(a->SetChild(a), Exception);
  EXPECT_EQ(a->Child(), nullptr);
  // With b leading to a, making b the child of a would close a loop, so the call below must walk
  // the chain and not just compare the two bands.
  b->SetChild(a);
  EXPECT_THROW(a->SetChild(b), Exception);
  EXPECT_EQ(a->Child(), nullptr);
  // Pointing b at c opens the loop, and the same assignment that was refused above is now accepted
  // as a to b to c.
  b->SetChild(c);
  a->SetChild(b);
  EXPECT_EQ(a->Child(), b);
  // Deleting the child clears the link in the band that pointed to it.
  delete b;
  EXPECT_EQ(a->Child(), nullptr);
}

TEST(Bands, FillMemoOnlyForAVisibleLook) {
  TfrxReport r;
  auto* page = new TfrxReportPage(&r);
  auto* band = new TfrxMasterData(page);
  new TfrxMasterData(band);  // any object of the band
  // Nothing about the band is visible yet, so no memo is created.
  band->CreateFillMemo();
  EXPECT_EQ(band->FillMemo(), nullptr);
  band->Frame()->SetTyp(1);
  band->SetHeight(20);
  band->SetWidth(100);
  band->FillGap()->SetRight(4);
  band->CreateFillMemo();
  // The second call must not stack another memo: the band ends with two objects, the nested one
  // and a single fill memo placed in front of it.
  band->CreateFillMemo();
  ASSERT_NE(band->FillMemo(), nullptr);
  EXPECT_EQ(band->Objects().front(), static_cast<TfrxComponent*>(band->FillMemo()));
  EXPECT_EQ(band->Objects().size(), 2u);
  EXPECT_DOUBLE_EQ(band->FillMemo()->Height(), 16);
  band->DisposeFillMemo();
  EXPECT_EQ(band->FillMemo(), nullptr);
  EXPECT_EQ(band->Objects().size(), 1u);
  // A null band gets no memo even with a frame set.
  TfrxNullBand null(nullptr);
  null.Frame()->SetTyp(15);
  null.CreateFillMemo();
  EXPECT_EQ(null.FillMemo(), nullptr);
}

TEST(Bands, CurColumnWrapsAndPlacesTheBand) {
  TfrxMasterData band(nullptr);
  band.SetColumns(2);
  band.SetColumnWidth(100);
  band.SetColumnGap(10);
  // Column 2 starts one column width and one gap from the left: 100 + 10 = 110.
  band.SetCurColumn(2);
  EXPECT_DOUBLE_EQ(band.Left(), 110);
  band.FMaxY = 50;
  // Column 3 is past the two columns, so the band wraps to column 1, returns to the left edge and
  // has its FMaxY cleared.
  band.SetCurColumn(3);
  EXPECT_EQ(band.CurColumn(), 1);
  EXPECT_DOUBLE_EQ(band.Left(), 0);
  EXPECT_DOUBLE_EQ(band.FMaxY, 0);
}

TEST(Bands, RowCountDrivesTheVirtualDataSet) {
  TfrxMasterData band(nullptr);
  band.SetRowCount(5);
  // Belongs to the band; the row count set above decides how many records it runs through.
  TfrxUserDataSet* ds = band.VirtualDataSet();
  int rows = 0;
  for (ds->First(); !ds->Eof(); ds->Next()) ++rows;
  EXPECT_EQ(rows, 5);
}

TEST(Bands, DotMatrixPageSnapsToTheCharacterGrid) {
  // Registration comes first because the class is then looked up by name.
  frxRegisterReportClasses();
  const TClassInfo* dmp = GetClass(u"TfrxDMPPage");
  if (!dmp) GTEST_SKIP() << "the dot-matrix page class is not in this build";
  TfrxReport r;
  auto* page = static_cast<TfrxComponent*>(dmp->Create(&r));
  auto* band = new TfrxMasterData(page);
  // The grid cell is 9.6 wide and 17 high, and positions go to the nearest line: 20 / 17 = 1.18
  // gives one row, 17, while 15 / 9.6 = 1.56 gives two columns, 19.2.
  band->SetTop(20);
  band->SetLeft(15);
  EXPECT_DOUBLE_EQ(band->Top(), 17);
  EXPECT_DOUBLE_EQ(band->Left(), 19.2);
}

TEST(ReportPage, DotMatrixPageLiesOnTheGrid) {
  TfrxDMPPage page(nullptr);
  EXPECT_EQ(page.Font()->Name(), u"Courier New");
  EXPECT_EQ(page.Font()->Size(), 12);
  page.SetDefaults();
  // The default margins are one character cell, 9.6 by 17 pixels, converted to millimetres.
  EXPECT_NEAR(page.LeftMargin(), 9.6 / fr01cm, 1e-12);
  EXPECT_NEAR(page.TopMargin(), 17 / fr01cm, 1e-12);
  // 210 mm = 793.7 px = 82.67 cells -> 82 cells.
  EXPECT_NEAR(page.PaperWidth(), 82 * 9.6 / fr01cm, 1e-6);
  // 297 mm is 1122.5 pixels, or 66.03 rows, so 66 whole rows remain. Paper sizes are cut down to
  // whole cells, whereas band positions are rounded to the nearest one.
  EXPECT_NEAR(page.PaperHeight(), 66 * 17 / fr01cm, 1e-6);
  page.SetPaperWidth(100);  // 377.95 px = 39.37 cells -> 39
  EXPECT_NEAR(page.PaperWidth(), 39 * 9.6 / fr01cm, 1e-6);
  EXPECT_EQ(page.PaperSize(), 256);
  page.SetFontStyle(1);
  EXPECT_TRUE(page.Font()->Style() & 1);
}

TEST(Bands, GroupHeaderDiffAddsTheDrillName) {
  TfrxGroupHeader a(nullptr), b(nullptr);
  a.SetDrillName(u"g1");
  // The drill name already differs between the two headers, but it is left out of the difference
  // while drill-down is off.
  EXPECT_EQ(a.Diff(&b).find(u"DrillName"), UnicodeString::npos);
  a.SetDrillDown(true);
  EXPECT_NE(a.Diff(&b).find(u" DrillName=\"g1\""), UnicodeString::npos);
}

// ---- datasets --------------------------------------------------------------------------------

TEST(DataSets, CountingByRange) {
  TfrxUserDataSet ds(nullptr);
  ds.SetRangeEnd(reCount);
  ds.SetRangeEndCount(3);
  // Record numbers start at 0, so a count of 3 covers records 0, 1 and 2.
  ds.First();
  EXPECT_FALSE(ds.Eof());
  ds.Next();
  ds.Next();
  EXPECT_EQ(ds.RecNo(), 2);
  EXPECT_FALSE(ds.Eof());
  // Stepping past the last record leaves the number at 2 and only raises the end flag.
  ds.Next();
  EXPECT_EQ(ds.RecNo(), 2);
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.RecordCount(), 3);
  // With a count of zero the end is reached right after First, so a loop over the dataset has no
  // pass.
  ds.SetRangeEndCount(0);
  ds.First();
  EXPECT_TRUE(ds.Eof());
}

TEST(DataSets, LastRangeEndsOnlyThroughTheHandler) {
  TfrxUserDataSet ds(nullptr);
  // Without a range end set, nothing stops the dataset: ten steps do not reach an end and the
  // record count is given as 0.
  ds.First();
  for (int i = 0; i < 10; ++i) ds.Next();
  EXPECT_FALSE(ds.Eof());
  EXPECT_EQ(ds.RecordCount(), 0);
  // The handler alone decides the end. It answers true at record 4, so the loop sees records 0 to
  // 3, four rows.
  ds.OnCheckEOF = [&](TPersistent*, bool& eof) { eof = ds.RecNo() >= 4; };
  int rows = 0;
  for (ds.First(); !ds.Eof(); ds.Next()) ++rows;
  EXPECT_EQ(rows, 4);
}

TEST(Styles, WritingTheReportsSheetCopiesItAndRestylesTheMemos) {
  TfrxReport r;
  auto* page = new TfrxReportPage(&r);
  page->SetName(u"Page1");
  auto* band = new TfrxMasterData(page);
  band->SetName(u"MasterData1");
  auto* head = new TfrxMemoView(band);
  head->SetName(u"Head");
  // The style name is assigned before the report has such a style; the memo takes on the look only
  // when the sheet is written.
  head->SetStyle(u"Heading");
  auto* lost = new TfrxMemoView(band);
  lost->SetName(u"Lost");
  lost->SetStyle(u"Gone");
  TfrxStyles sheet;
  sheet.SetName(u"Sheet");
  TfrxStyleItem* style = sheet.Add();
  style->SetName(u"Heading");
  // fsBold is a bit position, so it is shifted into the mask that the font style holds.
  style->Font()->SetStyle(1 << fsBold);
  style->Font()->SetColor(0x0000FF);
  r.SetStyles(&sheet);
  EXPECT_EQ(r.Styles()->Name(), u"Sheet");
  ASSERT_EQ(r.Styles()->Count(), 1);
  EXPECT_NE(r.Styles()->Find(u"Heading"), style);  // a copy
  EXPECT_EQ(head->Font()->Style(), 1 << fsBold);
  EXPECT_EQ(head->Font()->Color(), 0x0000FF);
  // A memo whose style is missing from the new sheet loses the style name.
  EXPECT_EQ(lost->Style(), u"");
  // Writing null empties the report's sheet; the sheet object itself stays usable.
  r.SetStyles(nullptr);
  EXPECT_EQ(r.Styles()->Count(), 0);
}

TEST(DataSets, UserNameRules) {
  TfrxUserDataSet ds(nullptr);
  // A name of blanks only is refused with an exception.
  EXPECT_THROW(ds.SetUserName(u"   "), Exception);
  ds.SetName(u"Customers");
  // Until a user name exists, the first component name serves as one.
  EXPECT_EQ(ds.UserName(), u"Customers");
  // A later rename keeps the user name that expressions use.
  ds.SetName(u"Clients");
  EXPECT_EQ(ds.Name(), u"Clients");
  EXPECT_EQ(ds.UserName(), u"Customers");
  // An explicit user name keeps its outer spaces and is not replaced by a later rename of the
  // component.
  ds.SetUserName(u" Кто ");
  ds.SetName(u"Other");
  EXPECT_EQ(ds.UserName(), u" Кто ");
}

TEST(DataSets, UserDataSetFieldsAndValues) {
  TfrxUserDataSet ds(nullptr);
  // One field per line, matched without regard to case.
  ds.SetFieldsText(u"Name\r\nAge");
  EXPECT_TRUE(ds.HasField(u"NAME"));
  EXPECT_FALSE(ds.HasField(u"City"));
  EXPECT_EQ(ds.FieldsCount(), 2);
  // No handler is set yet, so the value is null.
  EXPECT_TRUE(ds.GetValue(u"Name").IsNull());
  ds.OnGetValue = [](const UnicodeString&, Variant& v) { v = Variant(u"first"); };
  // Both handlers are set at once, and the value from this one is the one that remains.
  ds.OnNewGetValue = [](TPersistent*, const UnicodeString&, Variant& v) { v = Variant(u"second"); };
  EXPECT_EQ(VarToStr(ds.GetValue(u"Name")), u"second");
  EXPECT_EQ(ds.GetDisplayText(u"Name"), u"second");
}

TEST(DataSets, FieldAliases) {
  TfrxCustomDBDataSet ds(nullptr);
  // The text reads field=alias. ConvertAlias goes from alias to field and GetAlias the other way;
  // both ignore case, return the stored spelling and pass unknown names through unchanged.
  ds.SetFieldAliasesText(u"CUST_NAME=Customer");
  EXPECT_EQ(ds.ConvertAlias(u"customer"), u"CUST_NAME");
  EXPECT_EQ(ds.GetAlias(u"cust_name"), u"Customer");
  EXPECT_EQ(ds.ConvertAlias(u"Other"), u"Other");
  EXPECT_EQ(ds.GetAlias(u"Other"), u"Other");
}

TEST(DataSets, GlobalListFollowsLifetimes) {
  // Has no owner, so the test deletes it itself, and that deletion is what must take it off the
  // global list.
  auto* ds = new TfrxUserDataSet(nullptr);
  ds->SetName(u"GlobalOne");
  TfrxReport r;
  EXPECT_EQ(frxLookupGlobalDataSet(nullptr, u"globalone", &r), ds);
  EXPECT_EQ(frxLookupGlobalDataSet(ds, u"", &r), nullptr);
  // Without a report the lookup finds nothing, even for a listed name.
  EXPECT_EQ(frxLookupGlobalDataSet(nullptr, u"globalone", nullptr), nullptr);
  TStringList list;
  frxListGlobalDataSets(list);
  // Other datasets may be listed too, so only presence is checked; IndexOf gives -1 for a missing
  // entry.
  EXPECT_GE(list.IndexOf(u"GlobalOne"), 0);
  delete ds;
  EXPECT_EQ(frxLookupGlobalDataSet(nullptr, u"GlobalOne", &r), nullptr);
}

TEST(DataSets, GlobalLookupPassesOverAnotherReportsDataSet) {
  TfrxReport a, b;
  auto* mine = new TfrxUserDataSet(&a);
  mine->SetName(u"Shared");
  auto* theirs = new TfrxUserDataSet(&b);
  theirs->SetName(u"Shared");
  // The same name exists in both reports, so the report passed in decides which dataset is
  // returned.
  EXPECT_EQ(frxLookupGlobalDataSet(nullptr, u"shared", &a), mine);
  EXPECT_EQ(frxLookupGlobalDataSet(nullptr, u"shared", &b), theirs);
  // A band of report b resolves its dataset name to b's dataset.
  auto* page = new TfrxReportPage(&b);
  auto* band = new TfrxMasterData(page);
  band->SetDataSetName(u"Shared");
  EXPECT_EQ(band->DataSet(), theirs);
}

TEST(DataSets, ListingWhileOtherThreadsCreateAndDestroy) {
  std::atomic<bool> stop{false};
  // Each pass adds a dataset to the global list and removes it again, so the list keeps changing
  // while the main thread reads it. Between construction and SetUserName an entry may still be
  // nameless, and the listing must not show it.
  auto churn = [&] {
    while (!stop) {
      TfrxUserDataSet ds(nullptr);
      ds.SetUserName(u"Churn");
    }
  };
  std::thread t1(churn), t2(churn);
  for (int i = 0; i < 2000; ++i) {
    TStringList list;
    frxListGlobalDataSets(list);
    // EXPECT and not ASSERT: an early return would destroy threads that are still joinable, which
    // ends the whole process.
    for (int j = 0; j < list.Count(); ++j) EXPECT_FALSE(list[j].empty());
  }
  // Must be set before the joins, which otherwise would wait forever. The joins in turn keep the
  // captured flag alive until both threads are done.
  stop = true;
  t1.join();
  t2.join();
}

}  // namespace
}  // namespace vemora::test
