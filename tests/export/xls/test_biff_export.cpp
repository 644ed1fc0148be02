// The workbook export filter: its settings, the three sheet layouts, the pool, the packed file
// read back by xlrd.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BiffRecords.h"
#include "ExternalTools.h"
#include "../common/WindowedSheetPages.h"
#include "engine/frxEngine.h"
#include "export/xls/frxExportBIFF.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxMemoView.h"
#include "report/frxReport.h"
#include "report/frxReportOptions.h"
#include "report/frxView.h"

using namespace vemora;
using namespace vemora::testing_tools;

namespace {

// Returns the bytes unchanged. A file that cannot be opened gives an empty string, which
// ChunksWithSingleSheetAreRefusedAndNothingIsWritten uses to show that no output was made.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Turns a throw into a UTF-8 text that can be compared. Just the library's Exception is caught;
// another type would pass through to the test. When f returns normally the placeholder comes back,
// which equals none of the expected messages.
std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& E) {
    return UnicodeToUtf8(E.Message());
  }
  return "(no exception)";
}

// Gives each test its own exporter writing to out.xls in a temporary directory. Dir is declared
// before xls and is therefore destroyed after it, so the directory is still there while the
// exporter is taken down. Tests either call Export for whole pages or drive Start, StartPage,
// ExportObject, FinishPage and Finish themselves.
class BiffExportTest : public ::testing::Test {
 protected:
  BiffExportTest() : xls(TfrxNoRegister{}) {
    xls.SetShowDialog(false);
    xls.SetShowProgress(false);
    // A TDateTime: day 44000 is 18 June 2020 and .5 is noon. PropertiesReachTheFile relies on the
    // year.
    xls.SetCreationTime(44000.5);
    xls.SetFileName(Utf8ToUnicode(Dir.File("out.xls")));
  }

  TfrxMemoView* Memo(double l, double t, double w, double h, const UnicodeString& text) {
    auto m = std::make_unique<TfrxMemoView>(nullptr);
    m->SetName(u"Memo" + IntToStr(static_cast<int64_t>(views.size())));
    m->SetBounds(l, t, w, h);
    m->SetText(text);
    views.push_back(std::move(m));
    return views.back().get();
  }
  // Pages of Rows rows each: a text column and a number column.
  std::vector<std::vector<TfrxView*>> Pages(int Count, int Rows) {
    // The inner pointers are borrowed; the memos belong to views and live as long as the fixture.
    std::vector<std::vector<TfrxView*>> pages(Count);
    for (int p = 0; p < Count; ++p)
      for (int r = 0; r < Rows; ++r) {
        pages[p].push_back(Memo(0, r * 20, 120, 20, u"p" + IntToStr(p) + u"r" + IntToStr(r)));
        // Page and row can be told from the value: page 2, row 3 gives 2 * 1000 + 3 = 2003, as
        // long as a page has no more than 1000 rows.
        TfrxMemoView* n = Memo(120, r * 20, 80, 20, IntToStr(p * 1000 + r));
        n->DisplayFormat()->SetKind(fkNumeric);
        n->DisplayFormat()->SetFormatStr(u"%g");
        pages[p].push_back(n);
      }
    return pages;
  }
  void Export(const std::vector<std::vector<TfrxView*>>& pages) {
    // A failed ASSERT leaves this helper, not the calling test, so the checks after Export still
    // run.
    ASSERT_TRUE(xls.Start());
    for (size_t p = 0; p < pages.size(); ++p) {
      xls.StartPage(nullptr, static_cast<int32_t>(p));
      for (TfrxView* v : pages[p]) xls.ExportObject(v);
      xls.FinishPage(nullptr, static_cast<int32_t>(p));
    }
    xls.Finish();
  }
  // The output of an xlrd script run over out.xls, or "" when xlrd is missing.
  std::string Xlrd(const std::string& body) {
    const std::string python = FindPython("xlrd");
    if (python.empty()) return {};
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before Python starts.
    std::ofstream(Dir.File("check.py")) << "import sys, xlrd\nbook = xlrd.open_workbook(sys.argv[1])\n" << body;
    int rc = -1;
    // stderr is merged in so that a Python traceback shows up in the failed comparison. The exit
    // code appended below also keeps the result non-empty, so a crash is not taken for a missing
    // xlrd.
    std::string out = RunCommand(python + " " + Dir.File("check.py") + " " + Dir.File("out.xls") + " 2>&1", &rc);
    if (rc != 0) out += "exit " + std::to_string(rc);
    return out;
  }

  TempDir Dir;
  std::vector<std::unique_ptr<TfrxMemoView>> views;
  TfrxBIFFExport xls;
};

const char* kSheetRows = "for s in book.sheets():\n    print(s.name, s.nrows)\n";

TEST_F(BiffExportTest, DefaultsAndDescription) {
  EXPECT_FALSE(xls.OpenAfterExport());
  EXPECT_FALSE(xls.SingleSheet());
  EXPECT_FALSE(xls.DeleteEmptyRows());
  EXPECT_EQ(xls.RowHeightScale(), 1.0);
  EXPECT_EQ(xls.ChunkSize(), 0);
  EXPECT_TRUE(xls.GridLines());
  EXPECT_EQ(xls.Inaccuracy(), 10.0);
  EXPECT_FALSE(xls.FitPages());
  EXPECT_TRUE(xls.Pictures());
  EXPECT_TRUE(xls.ExportFormulas());
  EXPECT_TRUE(xls.Password().empty());
  EXPECT_EQ(xls.ParallelPages(), 0);
  EXPECT_EQ(xls.Access(), 0u);
  EXPECT_EQ(xls.DefaultExt(), u".xls");
  EXPECT_EQ(TfrxBIFFExport::GetDescriptionText(), u"Документ Excel 97/2000/XP");
}

TEST_F(BiffExportTest, PropertyWritersRefuseBadValues) {
  struct Case {
    std::function<void()> set;
    const char* message;
  };
  const Case cases[] = {
      {[&] { xls.SetChunkSize(-1); }, "Размер блока должен быть положительным целым числом."},
      {[&] { xls.SetPassword(UnicodeString(256, u'x')); },
       "Попытка установить пароль длиной 256 символов. Максимальная длина пароля равна 255 символов."},
      {[&] { xls.SetRowHeightScale(0); }, "RowHeightScale must be positive"},
      {[&] { xls.SetParallelPages(65); }, "Invalid value of ParallelPages property: 65"},
      {[&] { xls.SetParallelPages(-1); }, "Invalid value of ParallelPages property: -1"},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageOf(c.set), c.message);
  // The largest values still accepted, one below the refused 256 and 65.
  xls.SetPassword(UnicodeString(255, u'x'));
  xls.SetParallelPages(64);
  EXPECT_EQ(xls.Password().size(), 255u);
  EXPECT_EQ(xls.ParallelPages(), 64);
  EXPECT_FALSE(xls.UseParallelPages() && xls.SingleSheet());
  // A single sheet rules out parallel pages, even though ParallelPages was set to 64.
  xls.SetSingleSheet(true);
  EXPECT_FALSE(xls.UseParallelPages());
}

TEST_F(BiffExportTest, ChunksWithSingleSheetAreRefusedAndNothingIsWritten) {
  xls.SetChunkSize(100);
  xls.SetSingleSheet(true);
  // Each setter takes its value on its own; the clash is found in Start, before the output file
  // gets any content.
  EXPECT_EQ(MessageOf([&] { xls.Start(); }), "SingleSheet должно быть False при экспорте блоками.");
  EXPECT_TRUE(ReadFile(Dir.File("out.xls")).empty());
}

TEST_F(BiffExportTest, OneSheetPerPageNamedFromZero) {
  Export(Pages(3, 4));
  // xlrd reports numbers as floats with cell type 2, so "2003.0 2" proves that the cell was stored
  // as a number and not as the text 2003.
  const std::string out = Xlrd(std::string(kSheetRows) +
                               "s = book.sheet_by_index(2)\nprint(s.cell_value(3, 0), s.cell_value(3, 1), s.cell_type(3, 1))\n");
  if (out.empty()) GTEST_SKIP() << "python3 xlrd is not available";
  EXPECT_EQ(out, "Страница 0 4\nСтраница 1 4\nСтраница 2 4\np2r3 2003.0 2\n");
}

// The export counts the cell records its sheets hold, with worker threads too: the figure the
// benchmark reports per second.
TEST_F(BiffExportTest, CellsWrittenCountsTheCellRecords) {
  const std::string python = FindPython("olefile");
  if (python.empty()) GTEST_SKIP() << "python3 olefile is not available";
  // Walks the stream by its record headers, id and size of two bytes each, and counts blank,
  // shared string, number, formula, RK and the two multi-cell records. A multi-cell record counts
  // once, as records are compared, not cells.
  std::ofstream(Dir.File("cells.py")) << "import sys, struct, olefile\n"
                                         "d = olefile.OleFileIO(sys.argv[1]).openstream('Workbook').read()\n"
                                         "i, n = 0, 0\n"
                                         "while i + 4 <= len(d):\n"
                                         "    rid, size = struct.unpack_from('<HH', d, i)\n"
                                         "    n += rid in (0x0201, 0x00FD, 0x0203, 0x0006, 0x027E, 0x00BD, 0x00BE)\n"
                                         "    i += 4 + size\n"
                                         "print(n)\n";
  const auto pages = Pages(3, 4);
  // The same exporter runs twice, first without workers and then with two. The second comparison
  // holds only if the count starts afresh with each export.
  for (int threads : {0, 2}) {
    xls.SetParallelPages(threads);
    Export(pages);
    int rc = -1;
    const std::string out = RunCommand(python + " " + Dir.File("cells.py") + " " + Dir.File("out.xls") + " 2>&1", &rc);
    ASSERT_EQ(rc, 0) << out;
    // Three pages of four rows and two columns give 24 cells with content; the bound is a minimum,
    // since blank cells would add to it.
    EXPECT_GE(xls.CellsWritten(), 3 * 4 * 2);
    EXPECT_EQ(std::to_string(xls.CellsWritten()) + "\n", out) << threads;
  }
}

TEST_F(BiffExportTest, ChunksCutTheRowsIntoSheets) {
  struct Case {
    int rows;
    const char* sheets;
  };
  // 250 rows leave a remainder of 50 for a third sheet. 200 divide evenly, and no empty third
  // sheet may follow.
  for (const Case& c : {Case{250, "Страница 0 100\nСтраница 1 100\nСтраница 2 50\n"},
                        Case{200, "Страница 0 100\nСтраница 1 100\n"}}) {
    TfrxBIFFExport chunked(TfrxNoRegister{});
    chunked.SetShowDialog(false);
    chunked.SetShowProgress(false);
    chunked.SetFileName(Utf8ToUnicode(Dir.File("out.xls")));
    chunked.SetChunkSize(100);
    const auto pages = Pages(1, c.rows);
    ASSERT_TRUE(chunked.Start());
    chunked.StartPage(nullptr, 0);
    for (TfrxView* v : pages[0]) chunked.ExportObject(v);
    chunked.FinishPage(nullptr, 0);
    chunked.Finish();
    const std::string out = Xlrd(kSheetRows);
    if (out.empty()) GTEST_SKIP() << "python3 xlrd is not available";
    EXPECT_EQ(out, c.sheets) << c.rows;
  }
}

TEST_F(BiffExportTest, SingleSheetHoldsEveryPage) {
  xls.SetSingleSheet(true);
  // Zero turns the blocks off again; with 70000 left in place Start would refuse the single sheet.
  xls.SetChunkSize(70000);
  xls.SetChunkSize(0);
  Export(Pages(3, 5));
  const std::string out = Xlrd(kSheetRows);
  if (out.empty()) GTEST_SKIP() << "python3 xlrd is not available";
  EXPECT_EQ(out, "Страница 0 15\n");
}

// Rows of one line each on one long page, every row its own text; one memo is reused, as the
// grid keeps what it reads from a view when the view is added.
void ExportRows(TfrxBIFFExport& x, int Rows) {
  TfrxMemoView memo(nullptr);
  ASSERT_TRUE(x.Start());
  x.StartPage(nullptr, 0);
  for (int r = 0; r < Rows; ++r) {
    memo.SetBounds(0, r * 20.0, 100, 20);
    memo.SetText(u"r" + IntToStr(r));
    x.ExportObject(&memo);
  }
  x.FinishPage(nullptr, 0);
  x.Finish();
}

// Every row once, in order, over all sheets: prints the sheets' row counts and the first
// row that is missing or out of place.
const char* kEveryRowOnce = R"py(
print(book.nsheets, [s.nrows for s in book.sheets()])
seen = [s.cell_value(r, 0) for s in book.sheets() for r in range(s.nrows)]
want = ["r%d" % i for i in range(len(seen))]
print("rows", len(seen), "first wrong", next((i for i, (a, b) in enumerate(zip(seen, want)) if a != b), None))
)py";

TEST_F(BiffExportTest, BlocksReachTheEndOfALongGrid) {
  // 100000 rows are more than one sheet holds, but blocks of 10000 make ten full sheets. The
  // script compares the first column with r0, r1 and so on, so a row lost or doubled at a block
  // edge is reported by its index.
  xls.SetChunkSize(10000);
  ExportRows(xls, 100000);
  const std::string out = Xlrd(kEveryRowOnce);
  if (out.empty()) GTEST_SKIP() << "python3 xlrd is not available";
  EXPECT_EQ(out, "10 [10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000]\n"
                 "rows 100000 first wrong None\n");
}

TEST_F(BiffExportTest, ALongSingleSheetGoesOnOverAFurtherSheetAndSaysSo) {
  TfrxReport report(nullptr);
  report.EngineOptions()->SetSilentMode(true);
  xls.SetReport(&report);
  xls.SetSingleSheet(true);
  // 65535 rows fill the first sheet and 70000 - 65535 = 4465 go to the second.
  ExportRows(xls, 70000);
  const std::string out = Xlrd(kEveryRowOnce);
  // The message is checked before the skip, so this half of the test also runs where xlrd is not
  // installed.
  ASSERT_EQ(report.Errors()->Count(), 1);
  EXPECT_EQ(UnicodeToUtf8(report.Errors()->Get(0)),
            "Лист Excel вмещает 65535 строк: отчёт продолжен на следующих листах (всего листов: 2).");
  if (out.empty()) GTEST_SKIP() << "python3 xlrd is not available";
  EXPECT_EQ(out, "2 [65535, 4465]\nrows 70000 first wrong None\n");
}

TEST_F(BiffExportTest, ADraftThePoolRefusesIsNotCommitted) {
  // A report without prepared pages announces none: the pool refuses the page, and the export
  // still ends with the file of what it has.
  frxRegisterEngine();
  TfrxReport report(nullptr);
  xls.SetReport(&report);
  xls.SetParallelPages(2);
  const auto pages = Pages(1, 2);
  ASSERT_TRUE(xls.Start());
  xls.StartPage(nullptr, 0);
  for (TfrxView* v : pages[0]) xls.ExportObject(v);
  EXPECT_THROW(xls.FinishPage(nullptr, 0), Exception);
  // Finish has to return although the pool refused page 0. If that draft were still counted as
  // pending, this call could wait for it without end.
  xls.Finish();
  EXPECT_FALSE(ReadFile(Dir.File("out.xls")).empty());
}

TEST_F(BiffExportTest, WorkerThreadsGiveTheSameBytes) {
  // 40 pages: more than the drafts a worker may have in flight, so the driver waits for the
  // workers while pages are still being added.
  const auto pages = Pages(40, 6);
  std::vector<std::string> files;
  for (int threads : {0, 1, 2, 4}) {
    TfrxBIFFExport x(TfrxNoRegister{});
    x.SetShowDialog(false);
    x.SetShowProgress(false);
    // Fixed so that the time stored in the file does not differ between runs; the byte comparison
    // depends on it.
    x.SetCreationTime(44000.5);
    x.SetParallelPages(threads);
    TMemoryStream out;
    x.SetStream(&out);
    ASSERT_TRUE(x.Start());
    for (size_t p = 0; p < pages.size(); ++p) {
      x.StartPage(nullptr, static_cast<int32_t>(p));
      for (TfrxView* v : pages[p]) x.ExportObject(v);
      x.FinishPage(nullptr, static_cast<int32_t>(p));
    }
    x.Finish();
    files.emplace_back(static_cast<const char*>(out.Memory()), static_cast<size_t>(out.Size()));
  }
  // Guards against four equal but empty results. The first file, made without workers, is the
  // reference for the others.
  ASSERT_GT(files[0].size(), 1000u);
  // Plain == inside EXPECT_TRUE keeps a mismatch from printing the binary files; i tells which
  // thread count differed.
  for (size_t i = 1; i < files.size(); ++i) EXPECT_TRUE(files[0] == files[i]) << i;
}

TEST_F(BiffExportTest, APageRangeWithThePoolStillEnds) {
  // The pool is told of more pages than are exported; Finish waits for the drafts it got only.
  xls.SetParallelPages(2);
  const auto pages = Pages(3, 2);
  ASSERT_TRUE(xls.Start());
  // Page 1 is left out, and the sheet names follow the page numbers passed to StartPage, not a
  // running count: 0 and 2.
  for (int p : {0, 2}) {
    xls.StartPage(nullptr, p);
    for (TfrxView* v : pages[p]) xls.ExportObject(v);
    xls.FinishPage(nullptr, p);
  }
  xls.Finish();
  const std::string out = Xlrd(kSheetRows);
  if (out.empty()) GTEST_SKIP() << "python3 xlrd is not available";
  EXPECT_EQ(out, "Страница 0 2\nСтраница 2 2\n");
}

TEST_F(BiffExportTest, PropertySetsLeaveEmptyTextsOut) {
  // A property set stream opens with 28 bytes of header, a 16-byte format id and a 4-byte offset,
  // so the section begins at 48. Its size comes first and the number of properties four bytes
  // later.
  auto count = [](const std::string& set) { return Le32(set, 48 + 4); };
  {
    TMemoryStream s, d;
    xls.WriteSummary(s);
    xls.WriteDocSummary(d);
    const std::string sb(static_cast<const char*>(s.Memory()), size_t(s.Size()));
    const std::string db(static_cast<const char*>(d.Memory()), size_t(d.Size()));
    EXPECT_EQ(count(sb), 3u);  // the two times and the security
    EXPECT_EQ(count(db), 0u);
  }
  xls.SetTitle(u"T");
  xls.SetAuthor(u"A");
  xls.SetCompany(u"C");
  TMemoryStream s, d;
  xls.WriteSummary(s);
  xls.WriteDocSummary(d);
  const std::string sb(static_cast<const char*>(s.Memory()), size_t(s.Size()));
  const std::string db(static_cast<const char*>(d.Memory()), size_t(d.Size()));
  EXPECT_EQ(count(sb), 6u);  // title, author twice, the times, the security
  EXPECT_EQ(count(db), 1u);
}

TEST_F(BiffExportTest, PropertiesReachTheFile) {
  xls.SetTitle(u"Итоги");
  xls.SetAuthor(u"Иванов");
  Export(Pages(1, 2));
  const std::string python = FindPython("olefile");
  if (python.empty()) GTEST_SKIP() << "python3 olefile is not available";
  // The title and author come back as bytes in the file's code page, hence the decoding from
  // cp1251. The year 2020 comes from the fixture's creation time.
  std::ofstream(Dir.File("props.py")) << "import sys, olefile\no = olefile.OleFileIO(sys.argv[1])\n"
                                         "m = o.get_metadata()\nprint(o.listdir())\n"
                                         "print(m.title.decode('cp1251'), m.author.decode('cp1251'), m.create_time.year)\n";
  int rc = -1;
  const std::string out = RunCommand(python + " " + Dir.File("props.py") + " " + Dir.File("out.xls") + " 2>&1", &rc);
  EXPECT_EQ(out, "[['\\x05DocumentSummaryInformation'], ['\\x05SummaryInformation'], ['Workbook']]\nИтоги Иванов 2020\n");
}

TEST_F(BiffExportTest, APasswordEncryptsTheWorkbookStream) {
  xls.SetPassword(u"пароль");
  Export(Pages(1, 2));
  const std::string python = FindPython("olefile");
  if (python.empty()) GTEST_SKIP() << "python3 olefile is not available";
  // The record after the globals' BOF is FILEPASS (002Fh) with RC4 CryptoAPI or RC4 (version 1).
  std::ofstream(Dir.File("pass.py")) << "import sys, struct, olefile\n"
                                        "d = olefile.OleFileIO(sys.argv[1]).openstream('Workbook').read()\n"
                                        "n = struct.unpack('<H', d[2:4])[0]\n"
                                        "print(hex(struct.unpack('<H', d[4 + n:6 + n])[0]))\n";
  int rc = -1;
  // BOF and FILEPASS keep readable headers in an encrypted stream, so no password is needed here.
  // The script skips the four-byte header and the n bytes of BOF and reads the next record's id.
  EXPECT_EQ(RunCommand(python + " " + Dir.File("pass.py") + " " + Dir.File("out.xls") + " 2>&1", &rc), "0x2f\n");
}

}  // namespace

// The one sheet and the blocks laid out a few objects at a time are the files the whole grid
// gives, byte for byte: objects over the window's and the blocks' edges, pictures, and a rich
// text cell made after its block's rows.
TEST_F(BiffExportTest, SheetsLaidOutByWindowsEqualTheWholeGrid) {
  // Owns the views that are not made by Memo; it lives to the end of the test because pages keeps
  // raw pointers to them.
  std::vector<std::unique_ptr<TfrxView>> others;
  auto pages = vemora::testing::WindowedSheetPages(
      [this](double l, double t, double w, double h, const UnicodeString& text, bool numeric) {
        TfrxMemoView* m = Memo(l, t, w, h, text);
        if (numeric) {
          m->DisplayFormat()->SetKind(fkNumeric);
          m->DisplayFormat()->SetFormatStr(u"%g");
        }
        return m;
      },
      [&others](std::unique_ptr<TfrxView> v) {
        others.push_back(std::move(v));
        return others.back().get();
      });
  TfrxMemoView* rich = Memo(100, 380, 200, 20, u"<b>rich</b> text");
  rich->SetAllowHTMLTags(true);
  pages[1].push_back(rich);
  std::vector<std::string> sheetRows;
  // All four pairs of single sheet and empty-row deletion. The two single-sheet passes append to
  // sheetRows, so index 0 keeps the empty rows and index 1 drops them.
  for (const auto& [single, deleteEmpty] : {std::pair{true, false}, {false, false}, {true, true}, {false, true}}) {
    std::vector<std::string> files;
    // The file made with -1 comes first and is the reference; those made with 1, 4 and 0 must
    // equal it.
    for (const int32_t chunk : {-1, 1, 4, 0}) {
      TfrxBIFFExport x(TfrxNoRegister{});
      x.SetShowDialog(false);
      x.SetShowProgress(false);
      x.SetCreationTime(44000.5);
      x.SetSingleSheet(single);
      x.SetDeleteEmptyRows(deleteEmpty);
      // Start refuses blocks together with a single sheet, so the block size is set just in the
      // other case.
      if (!single) x.SetChunkSize(40);
      x.SetGridChunk(chunk);
      TMemoryStream out;
      x.SetStream(&out);
      ASSERT_TRUE(x.Start());
      for (size_t p = 0; p < pages.size(); ++p) {
        x.StartPage(nullptr, static_cast<int32_t>(p));
        for (TfrxView* v : pages[p]) x.ExportObject(v);
        x.FinishPage(nullptr, static_cast<int32_t>(p));
      }
      x.Finish();
      files.emplace_back(static_cast<const char*>(out.Memory()), static_cast<size_t>(out.Size()));
    }
    ASSERT_GT(files[0].size(), 1000u);
    for (size_t i = 1; i < files.size(); ++i) EXPECT_TRUE(files[0] == files[i]) << single << deleteEmpty << " " << i;
    if (!single) continue;
    // x wrote to memory, but Xlrd opens out.xls, so the bytes are put there first.
    std::ofstream(Dir.File("out.xls"), std::ios::binary) << files.back();
    sheetRows.push_back(Xlrd(kSheetRows));
  }
  if (sheetRows[0].empty()) GTEST_SKIP() << "python3 xlrd is not available";
  // The empty rows between the pages go.
  EXPECT_EQ(sheetRows[0], "Страница 0 76\n");
  EXPECT_EQ(sheetRows[1], "Страница 0 74\n");
}
