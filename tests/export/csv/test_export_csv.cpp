/*
 * Runs the CSV export filter in process and compares the bytes it writes with exact expected
 * strings. Most tests turn small cells into memos at given pixel bounds and pass them through
 * Start, StartPage, ExportObject, FinishPage and Finish, the order a run of the filter follows.
 * One fixture collects the output in a memory stream, while the other lets the filter create real
 * files in a temporary folder. The last tests check key filtering in the dialog and the defaults
 * of a new filter.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "export/csv/frxExportCSV.h"
#include "export/csv/frxExportCSVDialog.h"
#include "export/common/frxFileUtils.h"
#include "platform/components/TypeInfo.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxMemoView.h"

using namespace vemora;

namespace {

// A view the grid exports as rich text; reading its text fails, as a broken view would.
class FailingRichView : public TfrxView {
 public:
  VEMORA_CLASS_INFO(FailingRichView)
  explicit FailingRichView(TComponent* AOwner) : TfrxView(AOwner) {}
  UnicodeString GetComponentText() override { throw Exception(u"broken view"); }
};

// The info is built once, on the first call, and carries the name TfrxRichView instead of the C++
// class name, so code that asks for the class name sees a rich text view.
const TClassInfo& FailingRichView::StaticClassInfo() {
  static const TClassInfo* info = TClassBuilder<FailingRichView>("TfrxRichView", &TfrxView::StaticClassInfo()).Build();
  return *info;
}

struct Cell {
  double l, t, w, h;
  UnicodeString text;
};

// The stream is set before each test, so no file name is needed. Members are destroyed in reverse
// order: the memos go first, then the filter, and the stream it was given goes last.
class CsvTest : public ::testing::Test {
 protected:
  CsvTest() : csv(TfrxNoRegister{}) {
    csv.SetStream(&out);
    csv.SetSeparator(u";");
  }

  // The fixture owns the memo. The returned pointer stays valid when the vector grows, because
  // only the unique_ptrs move and not the memos they hold.
  TfrxMemoView* Memo(const Cell& c) {
    auto m = std::make_unique<TfrxMemoView>(nullptr);
    m->SetBounds(c.l, c.t, c.w, c.h);
    m->SetText(c.text);
    views.push_back(std::move(m));
    return static_cast<TfrxMemoView*>(views.back().get());
  }
  // Runs the filter over pages of memos; the bytes written.
  std::string Export(const std::vector<std::vector<Cell>>& pages) {
    // ASSERT_TRUE can't be used here, since it returns without a value and this function returns a
    // string.
    EXPECT_TRUE(csv.Start());
    for (size_t p = 0; p < pages.size(); ++p) {
      csv.StartPage(nullptr, static_cast<int32_t>(p));
      for (const Cell& c : pages[p]) csv.ExportObject(Memo(c));
      csv.FinishPage(nullptr, static_cast<int32_t>(p));
    }
    csv.Finish();
    // This returns the whole stream and not just the bytes of the latest run, so a test that
    // exports twice clears the stream in between.
    return std::string(static_cast<const char*>(out.Memory()), static_cast<size_t>(out.Size()));
  }
  std::string Export(const std::vector<Cell>& page) { return Export(std::vector<std::vector<Cell>>{page}); }

  TMemoryStream out;
  TfrxCSVExport csv;
  std::vector<std::unique_ptr<TfrxView>> views;
};

// The separator stands between fields and not after the last one, although FieldBytes ends each
// field with it; the row closes with a carriage return and line feed.
TEST_F(CsvTest, TwoTextsInOneRowGiveTwoFieldsAndALineBreak) {
  EXPECT_EQ(Export({{0, 0, 100, 20, u"a"}, {100, 0, 100, 20, u"b"}}), "a;b\r\n");
}

TEST_F(CsvTest, TextIsAnsiByDefaultAndUtf8OnRequestWithoutByteOrderMark) {
  // These are the Windows-1251 bytes, one for each letter; the UTF-8 run below gives two for each.
  EXPECT_EQ(Export({{0, 0, 100, 20, u"Ёж"}}), "\xA8\xE6\r\n");
  out.Clear();
  csv.SetUTF8(true);
  EXPECT_EQ(Export({{0, 0, 100, 20, u"Ёж"}}), "\xD0\x81\xD0\xB6\r\n");
}

TEST_F(CsvTest, FieldsAreQuotedWhenTheyHoldTheSeparatorAControlByteOrAQuote) {
  struct Case {
    bool noSys, forced;
    const char* text;
    const char* field;
  };
  // With noSys the breaks vanish, so x, break, y, break becomes xy and needs no quotes. Without it
  // the inner break stays and forces quotes, while the trailing break is still dropped. Inner
  // quotes are doubled, and an empty field stays bare even when quotes are forced.
  for (const Case& c : {
           Case{true, false, "x;y", "\"x;y\";"},
           Case{true, false, "say \"hi\"", "\"say \"\"hi\"\"\";"},
           Case{true, false, "x\r\ny\r\n", "xy;"},
           Case{false, false, "x\r\ny\r\n", "\"x\r\ny\";"},
           Case{false, false, "tab\there", "\"tab\there\";"},
           Case{true, false, "\r\n", ";"},
           Case{true, true, "plain", "\"plain\";"},
           Case{true, true, "", ";"},
           Case{true, false, "plain", "plain;"},
       }) {
    // Both switches are set for every case because the cases share one filter and a setting would
    // otherwise carry over.
    csv.SetNoSysSymbols(c.noSys);
    csv.SetForcedQuotes(c.forced);
    EXPECT_EQ(csv.FieldBytes(c.text, ';'), c.field) << c.text;
  }
}

TEST_F(CsvTest, TwoLinesBecomeOneFieldWithOrWithoutTheirBreak) {
  EXPECT_EQ(Export({{0, 0, 100, 40, u"x\r\ny"}}), "xy\r\n");
  out.Clear();
  csv.SetNoSysSymbols(false);
  EXPECT_EQ(Export({{0, 0, 100, 40, u"x\r\ny"}}), "\"x\r\ny\"\r\n");
}

TEST_F(CsvTest, WrappedLinesKeepTheirWordsAndHardBreaksFollowNoSysSymbols) {
  // 60 pixels hold a word or two: the names wrap on the page, as a narrow column of a report.
  struct Case {
    bool noSys, tags;
    const char16_t* text;
    const char* field;
  };
  // A soft wrap must leave no trace: words and double blanks come out as typed. Only a hard break
  // depends on noSys: dropping it joins "wraps" and "second" without a blank, keeping it puts the
  // field in quotes. The comma in the first text needs no quotes, as the separator is a semicolon.
  for (const Case& c : {
           Case{true, false, u"Лоток перфорированный L=3000, сталь 1,5", "Лоток перфорированный L=3000, сталь 1,5"},
           Case{false, false, u"Лоток перфорированный L=3000, сталь 1,5", "Лоток перфорированный L=3000, сталь 1,5"},
           Case{true, false, u"15.03.2024 10:30:00", "15.03.2024 10:30:00"},
           Case{true, false, u"first line wraps\r\nsecond one too", "first line wrapssecond one too"},
           Case{false, false, u"first line wraps\r\nsecond one too", "\"first line wraps\r\nsecond one too\""},
           Case{true, false, u"two  blanks between words here", "two  blanks between words here"},
           Case{true, true, u"<b>bold words</b> and plain words", "bold words and plain words"},
           Case{false, true, u"<i>a b c d e f</i>\r\ng h i j k l", "\"a b c d e f\r\ng h i j k l\""},
       }) {
    out.Clear();
    csv.SetUTF8(true);
    csv.SetNoSysSymbols(c.noSys);
    ASSERT_TRUE(csv.Start());
    csv.StartPage(nullptr, 0);
    TfrxMemoView* m = Memo({0, 0, 60, 200, c.text});
    // Wrapping and tags have to be set before ExportObject, which is why this test spells out the
    // run instead of calling Export.
    m->SetWordWrap(true);
    m->SetAllowHTMLTags(c.tags);
    csv.ExportObject(m);
    csv.FinishPage(nullptr, 0);
    csv.Finish();
    const std::string got(static_cast<const char*>(out.Memory()), static_cast<size_t>(out.Size()));
    EXPECT_EQ(got, std::string(c.field) + "\r\n") << UnicodeToUtf8(c.text);
  }
  // The memo does wrap at this width: the display lines are several.
  TfrxMemoView* wide = Memo({0, 0, 60, 200, u"Лоток перфорированный L=3000, сталь 1,5"});
  wide->SetWordWrap(true);
  // Guards the cases above: if the text fitted on one line at this width, they would pass without
  // testing any wrapping.
  EXPECT_GT(wide->WrapText(true).size(), wide->WrapText(false).size());
}

// The edges at 0, 100, 200 and 300 make three columns. The wide memo puts its text in the first
// and leaves the other two empty, hence two separators after it.
TEST_F(CsvTest, AnObjectOverThreeColumnsGivesTwoEmptyFields) {
  EXPECT_EQ(Export({{0, 0, 300, 20, u"wide"},
                    {0, 20, 100, 20, u"a"},
                    {100, 20, 100, 20, u"b"},
                    {200, 20, 100, 20, u"c"}}),
            "wide;;\r\na;b;c\r\n");
}

TEST_F(CsvTest, ForcedQuotesQuoteEveryNonEmptyField) {
  csv.SetForcedQuotes(true);
  EXPECT_EQ(Export({{0, 0, 100, 20, u"a"}, {100, 0, 100, 20, u""}, {200, 0, 100, 20, u"c"}}), "\"a\";;\"c\"\r\n");
}

// The first page has no objects and adds not even a line break. On the second, the gap from 20,
// where a ends, to 50, where b starts, becomes a row of its own and yields the blank line.
TEST_F(CsvTest, EmptyPagesWriteNothingAndEmptyRowsGiveEmptyLines) {
  EXPECT_EQ(Export(std::vector<std::vector<Cell>>{{}, {{0, 0, 100, 20, u"a"}, {0, 50, 100, 20, u"b"}}}),
            "a\r\n\r\nb\r\n");
}

// The expected bytes fit a field closed by one character, w|, then the full |# for the second
// column it spans, with the last byte of the row dropped: w||# becomes w||.
TEST_F(CsvTest, ALongSeparatorEndsFieldsWithItsFirstCharacterAndFillsSpansWhole) {
  csv.SetSeparator(u"|#");
  EXPECT_EQ(Export({{0, 0, 200, 20, u"w"}, {0, 20, 100, 20, u"a"}, {100, 20, 100, 20, u"b"}}), "w||\r\na|b\r\n");
}

TEST_F(CsvTest, OemCodePageConvertsTheAnsiBytes) {
  csv.SetOEMCodepage(true);
  // The same two letters in code page 866, against A8 and E6 in the ANSI run.
  EXPECT_EQ(Export({{0, 0, 100, 20, u"Ёж"}}), "\xF0\xA6\r\n");
}

TEST_F(CsvTest, HiddenFromExportAndNonViewsAreIgnored) {
  ASSERT_TRUE(csv.Start());
  csv.StartPage(nullptr, 0);
  TfrxMemoView* hidden = Memo({0, 0, 100, 20, u"hidden"});
  // The mask holds the preview bit alone, so the memo doesn't count for export. It also leaves no
  // blank line, though it sits above the shown one.
  hidden->SetVisibility(1 << vsPreview);
  csv.ExportObject(hidden);
  csv.ExportObject(Memo({0, 20, 100, 20, u"shown"}));
  csv.FinishPage(nullptr, 0);
  csv.Finish();
  EXPECT_EQ(std::string(static_cast<const char*>(out.Memory()), static_cast<size_t>(out.Size())), "shown\r\n");
}

class CsvFileTest : public ::testing::Test {
 protected:
  CsvFileTest() : csv(TfrxNoRegister{}) {
    // mkdtemp overwrites the X characters in place, so the template must be a writable array; the
    // resulting path is copied into folder before the array goes out of scope.
    char tmpl[] = "/tmp/csvtestXXXXXX";
    folder = ::mkdtemp(tmpl);
  }
  ~CsvFileTest() override { RemoveDirectoryTree(Utf8ToUnicode(folder)); }
  std::string folder;
  TfrxCSVExport csv;
};

TEST_F(CsvFileTest, ANameWithoutFolderGoesToTheDefaultPath) {
  csv.SetFileName(u"plain.csv");
  csv.SetDefaultPath(Utf8ToUnicode(folder));
  ASSERT_TRUE(csv.Start());
  csv.Finish();
  // Start has joined the default path and the bare name, and FileName now reports the full path.
  // The file exists even though no page was exported.
  EXPECT_EQ(csv.FileName(), Utf8ToUnicode(folder + "/plain.csv"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/plain.csv"));
}

TEST_F(CsvFileTest, NoNameAndNoStreamExportsNothing) { EXPECT_FALSE(csv.Start()); }

TEST_F(CsvFileTest, AFileThatCannotBeCreatedIsReportedWithItsPath) {
  const UnicodeString name = Utf8ToUnicode(folder + "/missing/out.csv");
  csv.SetFileName(name);
  try {
    csv.Start();
    // FAIL records the failure and returns from the test; it doesn't normally throw, so the catch
    // below won't hide it.
    FAIL() << "the failure must reach the user";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find(name), UnicodeString::npos);
  }
}

TEST_F(CsvFileTest, ASlaveExportWithoutNameWritesAFreshTemporaryFile) {
  csv.SetSlaveExport(true);
  ASSERT_TRUE(csv.Start());
  csv.Finish();
  const std::string name = UnicodeToUtf8(csv.FileName());
  EXPECT_EQ(name.substr(name.size() - 4), ".csv");
  EXPECT_NE(name.find("/fr"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(name));
  // The test deletes this file itself, because the fixture removes only its own folder.
  std::filesystem::remove(name);
}

// Page one succeeds, so the run fails midway. The exception from the broken view leaves
// ExportObject, and Finish must still be called, without FinishPage for the open page; after it
// the file is gone.
TEST_F(CsvFileTest, AFailedExportRemovesItsPartialFile) {
  const std::string name = folder + "/partial.csv";
  csv.SetFileName(Utf8ToUnicode(name));
  ASSERT_TRUE(csv.Start());
  TfrxMemoView memo(nullptr);
  memo.SetBounds(0, 0, 100, 20);
  memo.SetText(u"page one");
  csv.StartPage(nullptr, 0);
  csv.ExportObject(&memo);
  csv.FinishPage(nullptr, 0);
  FailingRichView broken(nullptr);
  broken.SetBounds(0, 0, 100, 20);
  csv.StartPage(nullptr, 1);
  EXPECT_THROW(csv.ExportObject(&broken), Exception);
  csv.Finish();
  EXPECT_FALSE(std::filesystem::exists(name));
}

// The filter takes the key by reference: digits, comma, hyphen and backspace pass unchanged, and
// the rejected keys tried here are set to zero.
TEST(CsvDialog, PageNumberKeysAreFiltered) {
  for (char16_t c : std::u16string(u"0123456789,-\b")) {
    char16_t k = c;
    TfrxCSVExportDialog::FilterPageNumberKey(k);
    EXPECT_EQ(k, c);
  }
  for (char16_t c : std::u16string(u"a ;.")) {
    char16_t k = c;
    TfrxCSVExportDialog::FilterPageNumberKey(k);
    EXPECT_EQ(k, 0);
  }
}

// NoSysSymbols starts as true, which is why the fixture tests lose line breaks inside a field
// unless they switch it off.
TEST(CsvExport, DescriptionAndDefaults) {
  TfrxCSVExport csv(TfrxNoRegister{});
  EXPECT_EQ(csv.GetDescription(), u"CSV файл");
  EXPECT_EQ(csv.FilterDesc(), u"CSV файл (*.csv)|*.csv");
  EXPECT_EQ(csv.DefaultExt(), u".csv");
  EXPECT_EQ(csv.Separator(), u";");
  EXPECT_TRUE(csv.NoSysSymbols());
  EXPECT_FALSE(csv.OverwritePrompt());
  EXPECT_TRUE(csv.ShowDialog());
}

}  // namespace
