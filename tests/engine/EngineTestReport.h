#pragma once
// Reports built in code for the builder's tests: a page with bands and memos, prepared with the
// real builder and store, and the texts of the prepared pages read back per page.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/frxEngine.h"
#include "engine/frxPreviewPages.h"
#include "report/frxBands.h"
#include "report/frxDataSet.h"
#include "report/frxMemoView.h"
#include "report/frxPages.h"
#include "report/frxReport.h"
#include "report/frxReportClasses.h"

namespace vemora::test {

// One prepared object: where it is and what it shows.
struct PreparedObject {
  std::string Name;  // source object name ("" when none)
  std::string Text;
  double Left = 0, Top = 0, Width = 0, Height = 0;
};

class EngineTest : public ::testing::Test {
 public:
  void SetUp() override;

  // A band of class T on the page at Top with Height, named Name.
  template <class T>
  T* AddBand(const char16_t* Name, double Top, double Height) {
    auto* band = new T(page);
    band->SetName(Name);
    band->SetTop(Top);
    band->SetHeight(Height);
    return band;
  }
  // A memo on Band.
  TfrxMemoView* AddMemo(TfrxBand* Band, const char16_t* Name, const UnicodeString& Text, double Left = 0,
                        double Top = 0, double Width = 100, double Height = 20);
  // Prepares the report; true when it succeeded.
  bool Prepare();
  int PageCount() const;
  // The memos of prepared page Index with their absolute position on the page.
  std::vector<PreparedObject> Objects(int Index);
  // Texts of the memos named Name on page Index, top to bottom.
  std::vector<std::string> Texts(int Index, const std::string& Name);
  // How many objects named Name there are on page Index.
  int CountOf(int Index, const std::string& Name);
  std::string Errors() const;
  // The first memo named Name on page Index; valid until the next call.
  const PreparedObject* Find(int Index, const std::string& Name) {
    found = Objects(Index);
    for (const PreparedObject& o : found)
      if (o.Name == Name) return &o;
    return nullptr;
  }
  std::vector<PreparedObject> found;
  // A dataset named Name over Rows (one value per field, in the order of Fields), registered
  // with the report.
  TfrxUserDataSet* AddTable(const char16_t* Name, const std::vector<UnicodeString>& Fields,
                            const std::vector<std::vector<Variant>>& Rows);

  // Before the report: it goes first.
  std::vector<std::unique_ptr<TfrxUserDataSet>> tables;
  std::vector<std::unique_ptr<std::vector<std::vector<Variant>>>> tableRows;
  std::unique_ptr<TfrxReport> report;
  TfrxReportPage* page = nullptr;
};

}  // namespace vemora::test
