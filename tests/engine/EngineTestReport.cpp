/*
 * Gives each test an empty one-page report to fill in code, then prepares it and reads the memos
 * back by page. SetUp has to run before anything else, since bands, memos and tables attach to the
 * report and page it creates. After Prepare, Objects reads a prepared page afresh on each call,
 * and Texts and CountOf are filters over its result. Table rows are copied into the fixture, and
 * the datasets read from those copies while the report is being prepared.
 */
#include "EngineTestReport.h"

#include <algorithm>

#include "platform/rtl/SysUtils.h"

namespace vemora::test {

void EngineTest::SetUp() {
  frxRegisterReportClasses();
  frxRegisterEngine();
  // A test may start over: the report goes before the datasets it refers to.
  report.reset();
  // The datasets go before the rows, because their handlers hold plain pointers into them.
  tables.clear();
  tableRows.clear();
  report = std::make_unique<TfrxReport>(nullptr);
  report->EngineOptions()->SetSilentMode(true);
  report->EngineOptions()->SetEnableThreadSafe(true);
  page = new TfrxReportPage(report.get());
  page->SetName(u"Page1");
  page->SetPaperSize(9);
  page->SetLeftMargin(10);
  page->SetRightMargin(10);
  page->SetTopMargin(10);
  page->SetBottomMargin(10);
}

// Band becomes the memo's parent. The plain pointer lets a test set further properties before
// Prepare.
TfrxMemoView* EngineTest::AddMemo(TfrxBand* Band, const char16_t* Name, const UnicodeString& Text, double Left,
                                  double Top, double Width, double Height) {
  auto* memo = new TfrxMemoView(Band);
  memo->SetName(Name);
  memo->SetBounds(Left, Top, Width, Height);
  memo->SetText(Text);
  return memo;
}

bool EngineTest::Prepare() { return report->PrepareReport(true); }

int EngineTest::PageCount() const { return report->PreviewPages()->Count(); }

// Covers memos at any depth and skips other components. A page that cannot be fetched gives an
// empty list; trailing white space is trimmed from the texts.
std::vector<PreparedObject> EngineTest::Objects(int Index) {
  std::vector<PreparedObject> result;
  TfrxReportPage* prepared = report->PreviewPages()->GetPage(Index);
  if (!prepared) return result;
  for (TfrxComponent* c : prepared->AllObjects()) {
    auto* memo = dynamic_cast<TfrxCustomMemoView*>(c);
    if (!memo) continue;
    PreparedObject o;
    o.Name = UnicodeToUtf8(c->Name());
    o.Text = UnicodeToUtf8(TrimRight(memo->Text()));
    o.Left = c->AbsLeft();
    o.Top = c->AbsTop();
    o.Width = c->Width();
    o.Height = c->Height();
    result.push_back(o);
  }
  // A stable sort keeps memos with the same Top in their original order, so a row of cells is not
  // shuffled.
  std::stable_sort(result.begin(), result.end(),
                   [](const PreparedObject& a, const PreparedObject& b) { return a.Top < b.Top; });
  return result;
}

std::vector<std::string> EngineTest::Texts(int Index, const std::string& Name) {
  std::vector<std::string> result;
  for (const PreparedObject& o : Objects(Index))
    if (o.Name == Name) result.push_back(o.Text);
  return result;
}

int EngineTest::CountOf(int Index, const std::string& Name) { return static_cast<int>(Texts(Index, Name).size()); }

TfrxUserDataSet* EngineTest::AddTable(const char16_t* Name, const std::vector<UnicodeString>& Fields,
                                      const std::vector<std::vector<Variant>>& Rows) {
  auto ds = std::make_unique<TfrxUserDataSet>(nullptr);
  ds->SetName(Name);
  ds->SetUserName(Name);
  for (const UnicodeString& f : Fields) ds->Fields().Add(f);
  ds->SetRangeEnd(reCount);
  // Ends the dataset after the last row; an empty Rows gives no records.
  ds->SetRangeEndCount(static_cast<int32_t>(Rows.size()));
  // Each table's rows get their own heap block, so the pointer taken below stays valid when
  // tableRows grows.
  tableRows.push_back(std::make_unique<std::vector<std::vector<Variant>>>(Rows));
  auto* rows = tableRows.back().get();
  TfrxUserDataSet* raw = ds.get();
  // Field names match without regard to case. An unknown field or a record number past the end
  // leaves Value as it was. Each row must hold a value for every field, as the column index is not
  // checked.
  ds->OnGetValue = [raw, rows, Fields](const UnicodeString& Field, Variant& Value) {
    for (size_t i = 0; i < Fields.size(); ++i)
      if (SameText(Fields[i], Field) && raw->RecNo() < static_cast<int32_t>(rows->size()))
        Value = (*rows)[static_cast<size_t>(raw->RecNo())][i];
  };
  report->DataSets()->Add(raw);
  // Moving the owner does not move the dataset, so the pointer given to the report and the handler
  // stays valid.
  tables.push_back(std::move(ds));
  return raw;
}

std::string EngineTest::Errors() const { return UnicodeToUtf8(report->Errors()->Text()); }

}  // namespace vemora::test
