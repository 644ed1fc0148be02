#pragma once
// A test report root for the view classes (it answers the style-sheet hook), and a template that
// holds one object of every view class with a non-default value in every published property.

#include <string>

#include "TestReportClasses.h"
#include "report/frxCheckBox.h"
#include "report/frxDotMatrix.h"
#include "report/frxLineView.h"
#include "report/frxMemoView.h"
#include "report/frxPictureView.h"

namespace vemora::test {

class TViewsReport : public TTestReport {
 public:
  VEMORA_CLASS_INFO(TViewsReport)
  explicit TViewsReport(TComponent* AOwner = nullptr) : TTestReport(AOwner) {}
  TfrxStyles* ReportStyles() const override { return const_cast<TfrxStyles*>(&FStyles); }
};

// Registers the view classes and the test classes (once).
void RegisterViewTestClasses();

// The fixture folder of the view tests.
std::string ViewsDataPath(const char* name);

// Builds the template with every view class into Report.
void BuildAllViews(TViewsReport& Report);

// Saves a report (children included) and returns the bytes.
std::string SaveBytes(TfrxComponent& Report);

}  // namespace vemora::test
