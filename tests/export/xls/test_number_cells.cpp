// Numeric memos give the same cells in every spreadsheet format: a text that is one number as a
// whole becomes that number, anything else stays the text the report shows. Each file is read
// back by its own outside reader.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ExternalTools.h"
#include "export/office/frxExportODF.h"
#include "export/office/frxExportXLSX.h"
#include "export/xls/frxExportBIFF.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxHighlight.h"
#include "report/frxMemoView.h"

using namespace vemora;
using namespace vemora::testing_tools;

namespace {

// The display texts, one a row, with what every reader must see.
const std::vector<std::pair<const char16_t*, const char*>> kCases = {
    {u"12,5", "number 12.5"}, {u"1e3", "number 1000.0"}, {u"none", "text none"}, {u"n/a", "text n/a"},
    {u"—", "text —"},         {u"", "empty"},            {u"-0", "number 0.0"},  {u"see note", "text see note"},
};

// Each reader prints, for the first column of the rows 0..n-1, "number V", "text T" or "empty".
const char* kShow = R"py(
def show(v):
    if v is None or v == "":
        return "empty"
    if isinstance(v, (int, float)):
        return "number %r" % (float(v) + 0.0)
    return "text " + str(v)
)py";

const char* kXlrd = R"py(
import xlrd
s = xlrd.open_workbook(path).sheet_by_index(0)
for r in range(n):
    c = s.cell(r, 0) if r < s.nrows else None
    v = None if c is None or c.ctype in (0, 6) else c.value
    print(show(v))
)py";

const char* kOpenpyxl = R"py(
import openpyxl
s = openpyxl.load_workbook(path).worksheets[0]
for r in range(n):
    print(show(s.cell(row=r + 1, column=1).value))
)py";

// A row's cells, repeats unfolded; a float cell's value is its office:value.
const char* kOdfpy = R"py(
from odf.opendocument import load
from odf import table, teletype
t = load(path).spreadsheet.getElementsByType(table.Table)[0]
rows = []
for row in t.getElementsByType(table.TableRow):
    for _ in range(int(row.getAttribute("numberrowsrepeated") or 1)):
        rows.append(row)
for r in range(n):
    cells = rows[r].getElementsByType(table.TableCell) if r < len(rows) else []
    c = cells[0] if cells else None
    if c is None:
        print("empty")
    elif c.getAttribute("valuetype") == "float":
        print(show(float(c.getAttribute("value"))))
    else:
        print(show(teletype.extractText(c)))
)py";

class NumberCellsTest : public ::testing::Test {
 protected:
  NumberCellsTest() {
    for (size_t r = 0; r < kCases.size(); ++r) {
      auto m = std::make_unique<TfrxMemoView>(nullptr);
      m->SetBounds(0, static_cast<double>(r) * 20, 100, 20);
      m->SetText(kCases[r].first);
      m->DisplayFormat()->SetKind(fkNumeric);
      m->DisplayFormat()->SetFormatStr(u"%2.2n");
      m->DisplayFormat()->SetDecimalSeparator(u",");
      memos.push_back(std::move(m));
      // A second column keeps every row in the grid, the empty one too.
      auto side = std::make_unique<TfrxMemoView>(nullptr);
      side->SetBounds(100, static_cast<double>(r) * 20, 100, 20);
      side->SetText(u"row");
      memos.push_back(std::move(side));
    }
  }
  // Exports the memos as one page through Filter into File, then runs the reader over it.
  std::string Run(TfrxCustomExportFilter& Filter, const std::string& File, const std::string& Module,
                  const char* Reader) {
    const std::string python = FindPython(Module);
    if (python.empty()) return {};
    Filter.SetShowDialog(false);
    Filter.SetShowProgress(false);
    Filter.SetFileName(Utf8ToUnicode(Dir.File(File)));
    EXPECT_TRUE(Filter.Start());
    Filter.StartPage(nullptr, 0);
    for (auto& m : memos) Filter.ExportObject(m.get());
    Filter.FinishPage(nullptr, 0);
    Filter.Finish();
    std::ofstream(Dir.File("check.py")) << "import sys\npath = sys.argv[1]\nn = " << kCases.size() << "\n"
                                        << kShow << Reader;
    int rc = -1;
    std::string out = RunCommand(python + " " + Dir.File("check.py") + " " + Dir.File(File) + " 2>&1", &rc);
    if (rc != 0) out += "exit " + std::to_string(rc);
    return out;
  }
  static std::string Expected() {
    std::string s;
    for (const auto& c : kCases) s += std::string(c.second) + "\n";
    return s;
  }

  TempDir Dir;
  std::vector<std::unique_ptr<TfrxMemoView>> memos;
};

TEST_F(NumberCellsTest, EveryFormatKeepsTheSameTypesAndValues) {
  TfrxBIFFExport xls(TfrxNoRegister{});
  TfrxXLSXExport xlsx(TfrxNoRegister{});
  TfrxODSExport ods(TfrxNoRegister{});
  struct Format {
    TfrxCustomExportFilter* filter;
    const char* file;
    const char* module;
    const char* reader;
  };
  int checked = 0;
  for (const Format& f : {Format{&xls, "out.xls", "xlrd", kXlrd}, Format{&xlsx, "out.xlsx", "openpyxl", kOpenpyxl},
                          Format{&ods, "out.ods", "odf", kOdfpy}}) {
    const std::string out = Run(*f.filter, f.file, f.module, f.reader);
    if (out.empty()) continue;
    ++checked;
    EXPECT_EQ(out, Expected()) << f.file;
  }
  if (checked == 0) GTEST_SKIP() << "none of xlrd, openpyxl, odfpy is available";
}

}  // namespace
