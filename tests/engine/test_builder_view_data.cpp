// Data steps of views over SQL rows: check boxes bound to a field or an expression, pictures from
// blobs and linked files, and computed columns whose rows each keep their own kind of number.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BuilderHarness.h"
#include "engine/frxPreviewPages.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxCheckBox.h"
#include "report/frxPages.h"
#include "report/frxPictureView.h"

using namespace vemora;
using namespace vemora::test;

namespace {

// Reads a test file in binary mode, so its bytes can be compared with what a picture holds. A file
// that cannot be opened gives an empty string.
std::string FileBytes(const std::string& Name) {
  std::ifstream f(std::string(VEMORA_TEST_DATA) + "/views/" + Name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Writes bytes as an SQL blob literal: the two bytes "PN" become x'504E'. The loop variable is
// unsigned so that bytes above 7F stay two digits and are not sign-extended. The buffer holds two
// digits and the closing zero.
std::string HexLiteral(const std::string& Bytes) {
  std::string hex = "x'";
  char buf[3];
  for (unsigned char c : Bytes) {
    std::snprintf(buf, sizeof buf, "%02X", c);
    hex += buf;
  }
  return hex + "'";
}

// Every prepared object of class T named Name, in page order.
template <class T>
std::vector<T*> Prepared(TfrxReport& Report, const UnicodeString& Name) {
  // The result points at the objects on the report's prepared pages and not at copies, so the
  // harness has to outlive it.
  std::vector<T*> result;
  TfrxCustomPreviewPages* pages = Report.PreviewPages();
  for (int i = 0; i < pages->Count(); ++i) {
    TfrxReportPage* page = pages->GetPage(i);
    if (!page) continue;
    // A match needs both the class and the exact name, so objects of another class with the same
    // name are passed over.
    for (TfrxComponent* c : page->AllObjects())
      if (auto* t = dynamic_cast<T*>(c); t && t->Name() == Name) result.push_back(t);
  }
  return result;
}

// A report with one data band over the query. Inner is the XML of the band's objects. The summary
// band is added only if Summary has content.
std::string OneBand(const std::string& Sql, const std::string& Inner, const std::string& Summary = "") {
  std::string bands = BandXml("TfrxMasterData", "MasterData1", 0, 30, "DataSet=\"q\" DataSetName=\"q\"", Inner);
  if (!Summary.empty()) bands += BandXml("TfrxReportSummary", "ReportSummary1", 100, 20, "", Summary);
  return ReportXml({{"q", Sql, ""}}, bands);
}

}  // namespace

// Expressions such as PRICE * QTY have no declared type: every row prints and sums its own value.
TEST(BuilderComputedColumns, EachRowKeepsItsOwnNumber) {
  // Rows holds the text printed for each row and Sum the total in the summary.
  struct Case {
    const char* Sql;
    std::vector<std::string> Rows;
    std::string Sum;
  };
  // In the first query 5 * 2 is a whole number but 3.5 * 3 is 10.5, so a type taken from the first
  // row would drop the fraction. The sum is 10 + 10.5 + 4.5 = 25. In the second the first row is
  // NULL, as ID 3 is not above 3. It prints as 0, and the sum is 4 + 5 = 9. Fractions are printed
  // with a comma.
  const Case cases[] = {
      {"SELECT PRICE * QTY AS TOTAL FROM Lines ORDER BY ID", {"10", "10,5", "4,5"}, "25"},
      {"SELECT CASE WHEN ID > 3 THEN ID END AS TOTAL FROM Nums ORDER BY ID", {"0", "4", "5"}, "9"},
  };
  for (const Case& c : cases) {
    BuilderHarness h(
        "CREATE TABLE Lines (ID INTEGER, PRICE NUMERIC, QTY NUMERIC);"
        "INSERT INTO Lines VALUES (1, 5, 2), (2, 3.5, 3), (3, 1.5, 3);"
        "CREATE TABLE Nums (ID INTEGER);"
        "INSERT INTO Nums VALUES (3), (4), (5);");
    ASSERT_TRUE(h.Load(OneBand(c.Sql, MemoXml("mV", 0, 0, 100, 20, "[q.\"TOTAL\"]"),
                               MemoXml("mSum", 0, 0, 100, 20, "[SUM(<q.\"TOTAL\">,MasterData1)]"))))
        << h.Errors();
    ASSERT_TRUE(h.Prepare()) << h.Errors();
    EXPECT_EQ(h.Texts("mV"), c.Rows) << c.Sql;
    EXPECT_EQ(h.Texts("mSum"), std::vector<std::string>{c.Sum}) << c.Sql;
  }
}

// Three check boxes on the same four rows, bound to a field, to an expression and to nothing.
TEST(BuilderCheckBox, CheckedFollowsTheFieldOrTheExpressionOnEveryRow) {
  BuilderHarness h(
      "CREATE TABLE T (ID INTEGER, OK BOOLEAN);"
      "INSERT INTO T VALUES (1, 1), (2, 0), (3, NULL), (4, 1);");
  // The expression is escaped for XML and reads <q."ID"> mod 2 = 0 once loaded. cField stores
  // Checked="False", so a true result can only come from the data.
  const std::string inner =
      "<TfrxCheckBoxView Name=\"cField\" Left=\"0\" Top=\"0\" Width=\"20\" Height=\"20\" DataSet=\"q\" "
      "DataSetName=\"q\" DataField=\"OK\" Checked=\"False\"/>"
      "<TfrxCheckBoxView Name=\"cExpr\" Left=\"30\" Top=\"0\" Width=\"20\" Height=\"20\" "
      "Expression=\"&lt;q.&quot;ID&quot;&gt; mod 2 = 0\"/>"
      "<TfrxCheckBoxView Name=\"cStored\" Left=\"60\" Top=\"0\" Width=\"20\" Height=\"20\" Checked=\"False\"/>";
  ASSERT_TRUE(h.Load(OneBand("SELECT ID, OK FROM T ORDER BY ID", inner))) << h.Errors();
  ASSERT_TRUE(h.Prepare()) << h.Errors();
  // Collects one state per row, in the order of the prepared pages.
  auto states = [&](const char16_t* name) {
    std::vector<bool> v;
    for (auto* c : Prepared<TfrxCheckBoxView>(h.Report(), name)) v.push_back(c->Checked());
    return v;
  };
  // The NULL in row 3 counts as not checked and is not an error.
  EXPECT_EQ(states(u"cField"), (std::vector<bool>{true, false, false, true}));
  EXPECT_EQ(states(u"cExpr"), (std::vector<bool>{false, true, false, true}));
  // Without a field or an expression the stored value stays, and nothing carries over from the
  // other boxes.
  EXPECT_EQ(states(u"cStored"), (std::vector<bool>{false, false, false, false}));
}

// The text "maybe" cannot be read as a Boolean. Loading still succeeds, because the value is
// converted only when the row is built.
TEST(BuilderCheckBox, AValueThatIsNoBooleanStopsThePreparationWithTheConversionError) {
  BuilderHarness h("CREATE TABLE T (ID INTEGER, S VARCHAR(10)); INSERT INTO T VALUES (1, 'maybe');");
  const std::string inner =
      "<TfrxCheckBoxView Name=\"c\" Width=\"20\" Height=\"20\" DataSet=\"q\" DataSetName=\"q\" DataField=\"S\"/>";
  ASSERT_TRUE(h.Load(OneBand("SELECT ID, S FROM T", inner))) << h.Errors();
  EXPECT_FALSE(h.Prepare());
  EXPECT_NE(h.Errors().find("into type (Boolean)"), std::string::npos) << h.Errors();
}

// The query gives no file name or format, so the kind of each picture must be told from the blob's
// bytes. Three formats in a row also show that no row keeps the picture of the one before.
TEST(BuilderPictureView, EachRowShowsItsOwnBlob) {
  const std::string png = FileBytes("pic.png"), jpg = FileBytes("pic.jpg"), bmp = FileBytes("pic.bmp");
  BuilderHarness h("CREATE TABLE P (ID INTEGER, IMG BLOB);"
                   "INSERT INTO P VALUES (1, " + HexLiteral(png) + "), (2, " + HexLiteral(jpg) + "), (3, " +
                   HexLiteral(bmp) + ");");
  const std::string inner =
      "<TfrxPictureView Name=\"pic\" Width=\"30\" Height=\"20\" DataSet=\"q\" DataSetName=\"q\" DataField=\"IMG\"/>";
  ASSERT_TRUE(h.Load(OneBand("SELECT ID, IMG FROM P ORDER BY ID", inner))) << h.Errors();
  ASSERT_TRUE(h.Prepare()) << h.Errors();
  const auto views = Prepared<TfrxPictureView>(h.Report(), u"pic");
  ASSERT_EQ(views.size(), 3u);
  EXPECT_EQ(views[0]->Picture()->Kind(), gkPNG);
  // Data equals the file byte for byte, so the picture is stored as it came and not encoded again.
  EXPECT_EQ(views[0]->Picture()->Data(), png);
  EXPECT_EQ(views[1]->Picture()->Kind(), gkJPEG);
  EXPECT_EQ(views[1]->Picture()->Data(), jpg);
  EXPECT_EQ(views[2]->Picture()->Kind(), gkBitmap);
  EXPECT_EQ(views[2]->Picture()->Data(), bmp);
  // A graphic that is not null shows that the bytes were decoded and not merely stored.
  for (auto* v : views) ASSERT_NE(v->Graphic(), nullptr);
}

TEST(BuilderPictureView, ACorruptBlobPutsTheDecodersMessageInTheErrorList) {
  // The first 40 bytes hold the PNG signature (8) and the header chunk (25) but break off inside
  // the next chunk. The blob is therefore still recognised as PNG, and it is the decoder that
  // fails.
  std::string broken = FileBytes("pic.png").substr(0, 40);
  BuilderHarness h("CREATE TABLE P (ID INTEGER, IMG BLOB); INSERT INTO P VALUES (1, " + HexLiteral(broken) + ");");
  const std::string inner =
      "<TfrxPictureView Name=\"pic\" Width=\"30\" Height=\"20\" DataSet=\"q\" DataSetName=\"q\" DataField=\"IMG\"/>";
  ASSERT_TRUE(h.Load(OneBand("SELECT ID, IMG FROM P", inner))) << h.Errors();
  EXPECT_FALSE(h.Prepare());
  EXPECT_NE(h.Errors().find("Invalid PNG image"), std::string::npos) << h.Errors();
}

// FileLink is expanded for each row: row 1 gives pic1.png, row 2 pic2.jpg and row 3 pic3.png,
// which is never created.
TEST(BuilderPictureView, FileLinkExpandsItsExpressionsAndFollowsLinks) {
  // mkdtemp writes the final name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char dir[] = "/tmp/vemora-filelinkXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string folder = dir;
  {
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before the report reads them.
    std::ofstream(folder + "/pic1.png", std::ios::binary) << FileBytes("pic.png");
    std::ofstream(folder + "/real.jpg", std::ios::binary) << FileBytes("pic.jpg");
  }
  // pic2.jpg is only a symbolic link to real.jpg, so row 2 gets its picture only if the link is
  // followed.
  ASSERT_EQ(symlink((folder + "/real.jpg").c_str(), (folder + "/pic2.jpg").c_str()), 0);
  BuilderHarness h(
      "CREATE TABLE F (ID INTEGER, EXT VARCHAR(5));"
      "INSERT INTO F VALUES (1, 'png'), (2, 'jpg'), (3, 'png');");
  const std::string inner = "<TfrxPictureView Name=\"pic\" Width=\"30\" Height=\"20\" FileLink=\"" + folder +
                            "/pic[q.&quot;ID&quot;].[q.&quot;EXT&quot;]\"/>";
  ASSERT_TRUE(h.Load(OneBand("SELECT ID, EXT FROM F ORDER BY ID", inner))) << h.Errors();
  ASSERT_TRUE(h.Prepare()) << h.Errors();
  const auto views = Prepared<TfrxPictureView>(h.Report(), u"pic");
  ASSERT_EQ(views.size(), 3u);
  EXPECT_EQ(views[0]->Picture()->Data(), FileBytes("pic.png"));
  EXPECT_EQ(views[1]->Picture()->Data(), FileBytes("pic.jpg"));
  // No file of that name: the picture is empty.
  EXPECT_FALSE(views[2]->Picture()->HasGraphic());
  // The folder must be empty before rmdir can remove it. Unlinking pic2.jpg removes just the link,
  // so real.jpg is listed as well.
  for (const char* f : {"/pic1.png", "/real.jpg", "/pic2.jpg"}) unlink((folder + f).c_str());
  rmdir(dir);
}
