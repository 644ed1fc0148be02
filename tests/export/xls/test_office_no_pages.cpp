// Every office export of a report without pages: the file opens in its reader, and a failing
// export leaves its message in the report's error list when the report runs silently.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "ExternalTools.h"
#include "engine/frxEngine.h"
#include "export/csv/frxExportCSV.h"
#include "export/office/frxExportDOCX.h"
#include "export/office/frxExportODF.h"
#include "export/office/frxExportXLSX.h"
#include "export/xls/frxExportBIFF.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxReport.h"
#include "report/frxReportOptions.h"

using namespace vemora;
using namespace vemora::testing_tools;

namespace {

struct Format {
  const char* file;
  const char* module;
  const char* reader;  // prints "ok" and what it found
  std::unique_ptr<TfrxCustomExportFilter> (*make)();
};

template <class T>
std::unique_ptr<TfrxCustomExportFilter> Make() {
  return std::make_unique<T>(TfrxNoRegister{});
}

const Format kFormats[] = {
    {"out.xls", "xlrd", "import xlrd\nb = xlrd.open_workbook(path)\nprint('ok', b.nsheets)\n", Make<TfrxBIFFExport>},
    {"out.xlsx", "openpyxl", "import openpyxl\nb = openpyxl.load_workbook(path)\nprint('ok', len(b.worksheets))\n",
     Make<TfrxXLSXExport>},
    {"out.ods", "odf",
     "from odf.opendocument import load\nfrom odf import table\n"
     "print('ok', len(load(path).spreadsheet.getElementsByType(table.Table)))\n",
     Make<TfrxODSExport>},
    {"out.docx", "docx",
     "import docx\ns = docx.Document(path).sections[0]\n"
     "print('ok', 1 if (round(s.page_width.mm), round(s.page_height.mm)) == (210, 297) else s.page_width)\n",
     Make<TfrxDOCXExport>},
    {"out.csv", "csv", "import csv\nprint('ok', 1 + len(list(csv.reader(open(path, newline='')))))\n",
     Make<TfrxCSVExport>},
};

class OfficeNoPagesTest : public ::testing::Test {
 protected:
  // The engine is registered before the report is made: the report takes its page store then.
  OfficeNoPagesTest() : report((frxRegisterEngine(), nullptr)) { report.EngineOptions()->SetSilentMode(true); }
  static void Quiet(TfrxCustomExportFilter& f) {
    f.SetShowDialog(false);
    f.SetShowProgress(false);
  }

  TempDir Dir;
  TfrxReport report;
};

TEST_F(OfficeNoPagesTest, EveryFileOpensInItsReader) {
  int checked = 0;
  for (const Format& f : kFormats) {
    const std::string python = FindPython(f.module);
    if (python.empty()) continue;
    auto filter = f.make();
    Quiet(*filter);
    filter->SetFileName(Utf8ToUnicode(Dir.File(f.file)));
    report.Errors()->Clear();
    EXPECT_TRUE(report.Export(filter.get())) << f.file << ": " << UnicodeToUtf8(report.Errors()->Text());
    std::ofstream(Dir.File("check.py")) << "import sys\npath = sys.argv[1]\n" << f.reader;
    int rc = -1;
    const std::string out = RunCommand(python + " " + Dir.File("check.py") + " " + Dir.File(f.file) + " 2>&1", &rc);
    EXPECT_EQ(rc, 0) << f.file << ": " << out;
    // One empty sheet or page; a page of the report's paper (A4 by default).
    EXPECT_EQ(out.substr(0, 5), "ok 1\n") << f.file << ": " << out;
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "no reader is available";
}

TEST_F(OfficeNoPagesTest, AFailingExportLeavesItsMessageInTheErrorListWhenSilent) {
  for (const Format& f : kFormats) {
    auto filter = f.make();
    Quiet(*filter);
    filter->SetFileName(Utf8ToUnicode(Dir.File("no-such-folder/") + f.file));
    report.Errors()->Clear();
    report.Export(filter.get());
    EXPECT_GE(report.Errors()->Count(), 1) << f.file;
    EXPECT_NE(UnicodeToUtf8(report.Errors()->Text()).find("no-such-folder"), std::string::npos)
        << f.file << ": " << UnicodeToUtf8(report.Errors()->Text());
  }
}

}  // namespace
