#pragma once
// A report with one template page (title band, master data band with memos, page footer) and a
// stand-in builder that lays rows out the way the report builder feeds the prepared pages.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/frxPreviewPages.h"
#include "report/frxBands.h"
#include "report/frxMemoView.h"
#include "report/frxPages.h"
#include "report/frxReport.h"

namespace vemora::test {

// A builder that only carries the state the store reads (current Y, passes, running, totals).
class StubEngine : public TfrxCustomEngine {
 public:
  explicit StubEngine(TfrxReport* Report) : TfrxCustomEngine(Report) {}
  void EndPage() override {}
  void NewColumn() override {}
  void NewPage() override {}
  void ShowBand(TfrxBand*) override {}
  void ShowBand(const TClassInfo&) override {}
  double HeaderHeight() override { return 0; }
  double FooterHeight() override { return 0; }
  double FreeSpace() override { return 0; }
  Variant GetAggregateValue(const UnicodeString&, const UnicodeString&, TfrxBand*, int32_t) override {
    return Variant();
  }
  bool Run(bool, bool, TfrxPage*) override { return true; }
};

class PreparedPagesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The memo text of row r on page p.
  static UnicodeString RowText(int Page, int Row, int Column);
  // Initialize, register the page, one pass of Pages pages with Rows data rows each, Finish.
  void Prepare(int Pages, int Rows);
  // Writes one page: AddPage, the title on the first page, Rows rows, the page footer.
  void WritePage(int Page, int Rows);
  // Checks that page Index rebuilds to what WritePage(Written, Rows) wrote (Written -1: Index).
  void ExpectPage(int Index, int Rows, int Written = -1);
  std::string SaveBytes();

  std::unique_ptr<TfrxReport> report;
  std::unique_ptr<StubEngine> engine;
  TfrxPreviewPages* pages = nullptr;
  TfrxReportPage* page = nullptr;
  TfrxReportTitle* title = nullptr;
  TfrxMasterData* data = nullptr;
  TfrxPageFooter* footer = nullptr;
  TfrxMemoView* titleMemo = nullptr;
  TfrxMemoView* cells[4] = {};
  static constexpr int kColumns = 4;
};

}  // namespace vemora::test
