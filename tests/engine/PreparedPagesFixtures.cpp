/*
 * Drives the preview page store through a full write cycle on a small report and compares the
 * pages that come back with what went in. SetUp builds the template once; WritePage then moves and
 * refills those same band objects before each AddObject, so one set of objects stands for all
 * rows. Prepare puts the page writing between the store's opening calls and Finish. ExpectPage
 * repeats the position arithmetic of WritePage, so a change to the band heights has to reach both.
 */
#include "PreparedPagesFixtures.h"

#include "platform/rtl/SysUtils.h"

namespace vemora::test {

void PreparedPagesTest::SetUp() {
  frxRegisterPreviewPages();
  report = std::make_unique<TfrxReport>();
  pages = dynamic_cast<TfrxPreviewPages*>(report->PreviewPages());
  ASSERT_NE(pages, nullptr);
  engine = std::make_unique<StubEngine>(report.get());
  engine->SetFinalPass(true);
  pages->SetEngine(engine.get());

  page = new TfrxReportPage(report.get());
  page->SetName(u"Page1");
  title = new TfrxReportTitle(page);
  title->SetName(u"ReportTitle1");
  title->SetHeight(40);
  titleMemo = new TfrxMemoView(title);
  titleMemo->SetName(u"TitleMemo");
  titleMemo->SetBounds(0, 0, 300, 30);
  titleMemo->SetText(u"Title");
  data = new TfrxMasterData(page);
  data->SetName(u"MasterData1");
  data->SetHeight(20);
  for (int c = 0; c < kColumns; ++c) {
    cells[c] = new TfrxMemoView(data);
    cells[c]->SetName(u"Cell" + IntToStr(c + 1));
    cells[c]->SetBounds(c * 100, 0, 100, 20);
  }
  footer = new TfrxPageFooter(page);
  footer->SetName(u"PageFooter1");
  footer->SetHeight(30);
}

void PreparedPagesTest::TearDown() {
  // SetUp may have stopped at its assertion with pages still null. The engine is detached before
  // it is destroyed so that the store keeps no pointer to a dead object, and the report it was
  // built on goes last.
  if (pages) pages->SetEngine(nullptr);
  engine.reset();
  report.reset();
}

UnicodeString PreparedPagesTest::RowText(int Page, int Row, int Column) {
  // The quotes, angle brackets and ampersand are characters that markup has to escape, so a save
  // or rebuild that mishandles them shows up in the comparison.
  return u"p" + IntToStr(Page) + u" r" + IntToStr(Row) + u" c" + IntToStr(Column) + u" \"<&>\"";
}

void PreparedPagesTest::WritePage(int Page, int Rows) {
  pages->AddPage(page);
  double y = 0;
  if (Page == 0) {
    title->SetTop(0);
    pages->AddObject(title);
    y += title->Height();
  }
  for (int r = 0; r < Rows; ++r) {
    // With two rows, page 0 puts them at 40 and 60, below the title, while later pages put them at
    // 0 and 20.
    data->SetTop(y);
    for (int c = 0; c < kColumns; ++c) cells[c]->SetText(RowText(Page, r, c));
    pages->AddObject(data);
    y += data->Height();
  }
  footer->SetTop(1000);
  pages->AddObject(footer);
}

void PreparedPagesTest::Prepare(int Pages, int Rows) {
  pages->Initialize();
  pages->AddSourcePage(page);
  pages->BeginPass();
  engine->SetRunning(true);
  for (int p = 0; p < Pages; ++p) WritePage(p, Rows);
  engine->SetRunning(false);
  pages->Finish();
}

void PreparedPagesTest::ExpectPage(int Index, int Rows, int Written) {
  // Written separates position from content: ExpectPage(0, 5, 2) reads the page at index 0 but
  // expects the texts of page 2 and no title.
  const int Page = Written < 0 ? Index : Written;
  TfrxReportPage* built = pages->GetPage(Index);
  ASSERT_NE(built, nullptr);
  const auto& bands = built->Objects();
  const int first = Page == 0 ? 1 : 0;
  // Three rows on page 0 make 1 + 3 + 1 = 5 bands. The check is fatal because the code below
  // indexes bands without testing the size.
  ASSERT_EQ(static_cast<int>(bands.size()), first + Rows + 1) << "page " << Page;
  if (Page == 0) {
    ASSERT_EQ(bands[0]->ClassName(), u"TfrxReportTitle");
    ASSERT_EQ(bands[0]->Objects().size(), 1u);
    EXPECT_EQ(static_cast<TfrxMemoView*>(bands[0]->Objects()[0])->Text(), u"Title\r\n");
  }
  double y = Page == 0 ? 40 : 0;
  for (int r = 0; r < Rows; ++r) {
    TfrxComponent* band = bands[static_cast<size_t>(first + r)];
    ASSERT_EQ(band->ClassName(), u"TfrxMasterData");
    EXPECT_EQ(band->Name(), u"MasterData1");
    EXPECT_DOUBLE_EQ(band->Top(), y) << "page " << Page << " row " << r;
    ASSERT_EQ(static_cast<int>(band->Objects().size()), kColumns);
    for (int c = 0; c < kColumns; ++c) {
      auto* memo = dynamic_cast<TfrxMemoView*>(band->Objects()[static_cast<size_t>(c)]);
      ASSERT_NE(memo, nullptr);
      EXPECT_EQ(memo->Name(), u"Cell" + IntToStr(c + 1));
      EXPECT_EQ(memo->Text(), RowText(Page, r, c) + u"\r\n") << "page " << Page << " row " << r;
      EXPECT_DOUBLE_EQ(memo->Left(), c * 100.0);
    }
    y += 20;
  }
  EXPECT_EQ(bands.back()->ClassName(), u"TfrxPageFooter");
  EXPECT_DOUBLE_EQ(bands.back()->Top(), 1000);
}

std::string PreparedPagesTest::SaveBytes() {
  TMemoryStream ms;
  pages->SaveToStream(ms);
  return ms.DataString();
}

}  // namespace vemora::test
