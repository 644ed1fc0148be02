// Every file filter offers OpenAfterExport: declared once on the base filter, published by each
// format under the same name and default, so stored settings and scripts see what they saw
// before; the base filter's own published properties do not include it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "export/csv/frxExportCSV.h"
#include "export/office/frxExportDOCX.h"
#include "export/office/frxExportODF.h"
#include "export/office/frxExportXLSX.h"
#include "export/pdf/frxExportPDF.h"
#include "export/xls/frxExportBIFF.h"
#include "platform/components/TypeInfo.h"

namespace vemora {
namespace {

struct FilterCase {
  const char* Name;
  std::function<std::unique_ptr<TfrxCustomExportFilter>()> Make;
};

template <class T>
FilterCase Case(const char* Name) {
  return {Name, [] { return std::unique_ptr<TfrxCustomExportFilter>(frxCreateNoRegister<T>()); }};
}

TEST(FiltersOpenAfterExport, EachFormatPublishesItOffByDefault) {
  for (const FilterCase& c : {Case<TfrxCSVExport>("CSV"), Case<TfrxXLSXExport>("XLSX"), Case<TfrxDOCXExport>("DOCX"),
                              Case<TfrxODSExport>("ODS"), Case<TfrxBIFFExport>("XLS"), Case<TfrxPDFExport>("PDF")}) {
    SCOPED_TRACE(c.Name);
    auto filter = c.Make();
    const TPropInfo* prop = filter->ClassInfo().FindProp(u"OpenAfterExport");
    ASSERT_NE(prop, nullptr);
    EXPECT_TRUE(prop->HasDefault);
    EXPECT_EQ(prop->Default, 0);
    EXPECT_FALSE(filter->OpenAfterExport());
    ASSERT_NE(prop->SetOrd, nullptr);
    prop->SetOrd(filter.get(), 1);
    EXPECT_TRUE(filter->OpenAfterExport());
    EXPECT_EQ(prop->GetOrd(filter.get()), 1);
    filter->SetOpenAfterExport(false);
    EXPECT_EQ(prop->GetOrd(filter.get()), 0);
  }
  EXPECT_EQ(TfrxCustomExportFilter::StaticClassInfo().FindProp(u"OpenAfterExport"), nullptr);
}

}  // namespace
}  // namespace vemora
