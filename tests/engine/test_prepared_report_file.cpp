// The prepared report file: its exact layout, save and open round trips, and broken files.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "EngineTestReport.h"
#include "PreparedPagesFixtures.h"
#include "report/frxCheckBox.h"
#include "report/frxDotMatrix.h"
#include "report/frxLineView.h"
#include "report/frxXMLSerializer.h"
#include "platform/rtl/SysUtils.h"
#include "report/XMLReader.h"
#include "report/frxPictureView.h"

namespace vemora::test {
namespace {

// Checks what a prepared report looks like when saved and what comes back when it is opened. The
// usual path is to prepare pages, save them to bytes, perhaps change those bytes, load them into
// this or another report and compare the pages, objects or a second save. Loading must be all or
// nothing: a file that is refused leaves the pages already there usable. The last fixture repeats
// the round trip with a report run by the engine instead of pages added by hand.
std::string WithoutUnloadMarkers(std::string s) {
  const std::string marker = " ld=\"0\"";
  // The search starts over after each erase and ends when no marker is left, so text from either
  // kind of save can be compared.
  for (size_t p; (p = s.find(marker)) != std::string::npos;) s.erase(p, marker.size());
  return s;
}

// Five sections are written even when they are empty, while the outline, anchors and page numbers
// appear only once they have been used. There are no line breaks between elements, so any added
// whitespace breaks this comparison.
TEST_F(PreparedPagesTest, EmptyStoreSavesTheBareLayout) {
  EXPECT_EQ(SaveBytes(),
            "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><preparedreport><previewpages/>"
            "<report><TfrxReport DotMatrixReport=\"0\" PreviewOptions.OutlineVisible=\"0\" "
            "PreviewOptions.OutlineWidth=\"120\" ReportOptions.Name=\"\"/></report><sourcepages/><dictionary/>"
            "<picturecache/></preparedreport>");
}

class PreparedFileTest : public PreparedPagesTest {
 protected:
  // Three pages with a picture, outline items, anchors and column state.
  void PrepareRich() {
    // The picture is made a child of the data band after the cells, so it comes fifth in each
    // rebuilt band, at index 4. It belongs to the band and is not deleted here.
    auto* picture = new TfrxPictureView(data);
    picture->SetName(u"Picture1");
    picture->SetBounds(400, 0, 50, 20);
    pages->Initialize();
    pages->AddSourcePage(page);
    pages->BeginPass();
    for (int p = 0; p < 3; ++p) {
      pages->AddPage(page);
      // AddItem enters the item it adds, so without going back to the root the second page's item
      // would end up inside the first one's.
      pages->Outline()->LevelRoot();
      pages->Outline()->AddItem(u"Page " + IntToStr(p + 1), 0);
      engine->SetCurY(p * 10);
      pages->AddAnchor(u"anchor" + IntToStr(p));
      if (p == 0) pages->AddObject(title);
      for (int r = 0; r < 3; ++r) {
        data->SetTop(r * 20.5);
        for (int c = 0; c < kColumns; ++c) cells[c]->SetText(RowText(p, r, c));
        // The last three bytes are the page's letter, so a picture read back under a wrong number
        // from another page would be noticed.
        picture->Picture()->SetGraphic(gkPNG, std::string("\x89PNG\r\n\x1a\n", 8) + std::string(3, char('a' + p)));
        // The picture is stored anew for each row, which gives nine numbers in all: row r of page
        // p has p * 3 + r + 1.
        picture->SetPictureChanged(true);
        pages->AddObject(data);
      }
      pages->UpdatePageLastColumn(1, 12.25, false);
    }
    // Closes the group so that the three pages get their total. Without it the total would read 0
    // after opening.
    pages->ResetLogicalPageNumber();
    pages->Finish();
  }
};

TEST_F(PreparedFileTest, SavedOpenedAndSavedAgainDiffersOnlyInUnloadMarkers) {
  report->ReportOptions()->FName = u"Name with \" and <";
  report->PreviewOptions()->FOutlineVisible = true;
  report->PreviewOptions()->FOutlineWidth = 200;
  PrepareRich();
  const std::string first = SaveBytes();
  // Pages prepared here carry the unload marker in the file, and pages read from a file do not.
  // That is the one difference between the first and the second save.
  EXPECT_NE(first.find("<page0 c=\"1\" cp=\"12,25\" ld=\"0\">"), std::string::npos);
  EXPECT_NE(first.find("ReportOptions.Name=\"Name with &#34; and &#60;\""), std::string::npos);
  EXPECT_NE(first.find("<dictionary><b1 name=\"Page0.ReportTitle1\"/>"), std::string::npos);
  EXPECT_NE(first.find("<picturecache><item stream=\"89504E470D0A1A0A616161\"/>"), std::string::npos);
  // Sections in the order first used, then the four the file adds.
  const size_t order[] = {first.find("<previewpages>"), first.find("<logicalpagenumbers>"), first.find("<outline>"),
                          first.find("<anchors>"),      first.find("<report>"),             first.find("<sourcepages>"),
                          first.find("<dictionary>"),   first.find("<picturecache>")};
  for (size_t i = 1; i < std::size(order); ++i) EXPECT_LT(order[i - 1], order[i]) << i;

  TfrxReport other;
  // A second report with its own pages takes the file, so nothing left in memory from preparing
  // can stand in for data missing from it.
  auto* loaded = dynamic_cast<TfrxPreviewPages*>(other.PreviewPages());
  TMemoryStream in(first);
  loaded->LoadFromStream(in);
  EXPECT_EQ(other.ReportOptions()->FName, u"Name with \" and <");
  EXPECT_TRUE(other.PreviewOptions()->FOutlineVisible);
  EXPECT_EQ(other.PreviewOptions()->FOutlineWidth, 200);
  ASSERT_EQ(loaded->Count(), 3);
  TMemoryStream out;
  loaded->SaveToStream(out);
  EXPECT_NE(out.DataString(), first);
  EXPECT_EQ(out.DataString(), WithoutUnloadMarkers(first));

  // The opened pages rebuild like the prepared ones, pictures included.
  for (int p = 0; p < 3; ++p) {
    TfrxReportPage* built = loaded->GetPage(p);
    // This name hides the saved text of the same name inside the loop. Page 0 begins with the
    // title, so its data bands start at index 1 and it holds four objects instead of three.
    const size_t first = p == 0 ? 1 : 0;
    ASSERT_EQ(built->Objects().size(), first + 3);
    TfrxComponent* band = built->Objects()[first + 2];
    // This is the third data band, printed at 2 * 20.5 = 41.
    EXPECT_DOUBLE_EQ(band->Top(), 41);
    // The memo's text comes back with a line end after it, which the text that was set did not
    // have.
    EXPECT_EQ(dynamic_cast<TfrxMemoView*>(band->Objects()[1])->Text(), RowText(p, 2, 1) + u"\r\n");
    auto* picture = dynamic_cast<TfrxPictureView*>(band->Objects()[4]);
    ASSERT_NE(picture, nullptr);
    // The third row's picture on each page: numbers 3, 6 and 9.
    EXPECT_EQ(picture->ImageIndex(), p * 3 + 3);
    EXPECT_EQ(picture->Picture()->Data(), std::string("\x89PNG\r\n\x1a\n", 8) + std::string(3, char('a' + p)));
  }
  EXPECT_EQ(loaded->GetAnchorPage(u"anchor2"), 3);
  // The current page is chosen first because the page number, the total and the column state are
  // all read for it.
  loaded->SetCurPage(1);
  EXPECT_EQ(loaded->GetLogicalPageNo(), 2);
  EXPECT_EQ(loaded->GetLogicalTotalPages(), 3);
  int32_t column = 0;
  double pos = 0;
  loaded->GetLastColumnPos(column, pos);
  EXPECT_DOUBLE_EQ(pos, 12.25);
  loaded->Outline()->LevelRoot();
  EXPECT_EQ(loaded->Outline()->Count(), 3);
}

TEST_F(PreparedFileTest, FilesSavedAndOpenedByName) {
  PrepareRich();
  // An array and not a pointer to a literal, since mkdtemp writes the unique name over the six X
  // characters.
  char dir[] = "/tmp/prepfileXXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const UnicodeString file = Utf8ToUnicode(std::string(dir) + "/report.za3");
  pages->SaveToFile(file);
  const std::string bytes = ReadFileBytes(file);
  EXPECT_EQ(bytes, SaveBytes());
  TfrxReport other;
  auto* loaded = dynamic_cast<TfrxPreviewPages*>(other.PreviewPages());
  EXPECT_TRUE(loaded->LoadFromFile(file));
  EXPECT_EQ(loaded->Count(), 3);
  const UnicodeString missing = Utf8ToUnicode(std::string(dir) + "/missing.za3");
  // A missing file is a plain false by default and the loaded pages stay. The second argument
  // turns the same case into an exception.
  EXPECT_FALSE(loaded->LoadFromFile(missing));
  EXPECT_EQ(loaded->Count(), 3);
  EXPECT_THROW(loaded->LoadFromFile(missing, true), EFOpenError);
  // rmdir removes an empty folder only, so the file has to go first.
  DeleteFile(file);
  ::rmdir(dir);
}

TEST_F(PreparedFileTest, BrokenFilesRaiseAndLeaveThePagesAsTheyWere) {
  PrepareRich();
  const std::string good = SaveBytes();
  TfrxReport other;
  auto* target = dynamic_cast<TfrxPreviewPages*>(other.PreviewPages());
  {
    TMemoryStream in(good);
    target->LoadFromStream(in);
  }
  ASSERT_EQ(target->Count(), 3);
  // The target is saved once before the bad files and once after them all. Equal bytes show that
  // no failed load changed even a part the page checks do not look at.
  const std::string before = [&] {
    TMemoryStream ms;
    target->SaveToStream(ms);
    return ms.DataString();
  }();

  struct Case {
    const char* what;
    std::string bytes;
  };
  std::vector<Case> cases = {
      {"no declaration", "<preparedreport/>"},
      {"empty", ""},
      {"mismatched end tag", "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><preparedreport><a></b>"},
  };
  // Cut at many places: inside tags, between elements, right after an element.
  for (size_t cut : {good.size() - 1, good.size() - 17, good.size() / 2, good.size() / 3, size_t(120), size_t(60)})
    cases.push_back({"truncated", good.substr(0, cut)});
  // Adds the 15 characters of the end tag, so the cut falls right behind it. Every element up to
  // there is whole and only the enclosing root is still open, which must count as broken too.
  const size_t afterPages = good.find("</previewpages>") + 15;
  cases.push_back({"cut after a section", good.substr(0, afterPages)});
  cases.push_back({"cut after an element", good.substr(0, good.find("/>", afterPages) + 2)});

  for (const Case& c : cases) {
    TMemoryStream in(c.bytes);
    try {
      target->LoadFromStream(in);
      // Reaching this line means the load accepted the damaged file. The failure is recorded and
      // the loop goes on to the next case.
      ADD_FAILURE() << c.what << " " << c.bytes.size() << ": no error";
    } catch (const TfrxInvalidXMLException& e) {
      EXPECT_EQ(e.Message(), u"Invalid file format") << c.what;
    }
    ASSERT_EQ(target->Count(), 3) << c.what;
    // The second page has no title, so its first object is the first data band and the first child
    // of that is the cell of row 0, column 0.
    EXPECT_EQ(dynamic_cast<TfrxMemoView*>(target->GetPage(1)->Objects()[0]->Objects()[0])->Text(),
              RowText(1, 0, 0) + u"\r\n");
  }
  TMemoryStream after;
  target->SaveToStream(after);
  EXPECT_EQ(after.DataString(), before);
}

TEST_F(PreparedFileTest, ABadDictionaryPageRaisesAndKeepsThePages) {
  PrepareRich();
  std::string bytes = SaveBytes();
  const size_t p = bytes.find("name=\"Page0.");
  ASSERT_NE(p, std::string::npos);
  // Both texts are 12 characters long, so the rest of the file stays as it was. The X fails when
  // the page number is converted, while Page7 below is a proper number that fails as an index.
  bytes.replace(p, 12, "name=\"PageX.");
  TMemoryStream in(bytes);
  EXPECT_THROW(pages->LoadFromStream(in), EConvertError);
  EXPECT_EQ(pages->Count(), 3);
  // Saving again works only because the refused load left the pages in place.
  bytes = SaveBytes();
  bytes.replace(bytes.find("name=\"Page0."), 12, "name=\"Page7.");
  TMemoryStream in2(bytes);
  EXPECT_THROW(pages->LoadFromStream(in2), EListError);
  EXPECT_EQ(pages->Count(), 3);
}

// A page that could not be built would fail at every paint, and a number that is not finite
// would be dropped without a word: such a file is refused when read, with the message building
// would give, and the pages shown stay.
TEST_F(PreparedFileTest, AFileWithAPageThatCannotBeBuiltIsRefusedAndThePagesStay) {
  struct Case {
    const char* what;
    // Only the first place where the text occurs is changed, and it must occur, or the case would
    // test an undamaged file.
    std::string from, to;
    std::u16string message;
  } cases[] = {
      // The title memo ("m1") lives on the first page only.
      {"an alias without its object", "<m1 name=\"Page0.TitleMemo\"/>", "<m1 name=\"Page0.NoSuchMemo\"/>",
       u"Не удалось найти класс m1"},
      {"a page without its source page", "</page0>", "</page7>", u"List index out of bounds (page7)"},
      // Numbers that are not finite, in every place a prepared file holds one: the reader's own
      // error, naming the property.
      {"a position of a memo", "<m1 u=\"Title\"/>", "<m1 l=\"NaN\" u=\"Title\"/>",
       u"'NaN' is not a finite number: Left"},
      {"a position of a band", "<b1 t=\"0\">", "<b1 t=\"INF\">", u"'INF' is not a finite number: Top"},
      {"a size too large to hold", "<m2 u=\"p0 r0 c0", "<m2 h=\"1e400\" u=\"p0 r0 c0",
       u"'1e400' is not a finite number: Height"},
      {"a nested property", "<p1 ImageIndex=\"1\"/>", "<p1 ImageIndex=\"1\" Frame.Width=\"-INF\"/>",
       u"'-INF' is not a finite number: Frame.Width"},
      {"an object written whole", "<b1 t=\"0\">", "<b1 t=\"0\"><TfrxMemoView Name=\"Whole\" Width=\"nan\"/>",
       u"'nan' is not a finite number: Width"},
      {"a source page", "Name=\"TitleMemo\" Left=\"0\"", "Name=\"TitleMemo\" Left=\"NaN\"",
       u"'NaN' is not a finite number: Left"},
  };
  PrepareRich();
  // Each case starts from this one good copy, so damage does not add up from case to case.
  const std::string saved = SaveBytes();
  const int32_t count = pages->Count();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = saved;
    const size_t p = bytes.find(c.from);
    ASSERT_NE(p, std::string::npos);
    bytes.replace(p, c.from.size(), c.to);
    // The start tag has to be renamed along with the end tag. Otherwise the load would fail on
    // mismatched tags and never get as far as looking for the source page.
    if (c.from == "</page0>") bytes.replace(bytes.find("<page0"), 6, "<page7");
    TMemoryStream in(bytes);
    try {
      pages->LoadFromStream(in);
      ADD_FAILURE() << "the file was taken";
    } catch (const Exception& e) {
      // The cases raise different kinds of error, so the common base is caught and the message
      // decides.
      EXPECT_EQ(e.Message(), UnicodeString(c.message));
    }
    EXPECT_EQ(pages->Count(), count);
    // Counting the pages is not enough: the first one must still build, since most of the cases
    // damage something it uses.
    EXPECT_NO_THROW(pages->GetPage(0));
  }
}

TEST_F(PreparedFileTest, ColumnPositionsWithEitherSeparatorReadBack) {
  PrepareRich();
  std::string bytes = SaveBytes();
  const size_t p = bytes.find("cp=\"12,25\"");
  ASSERT_NE(p, std::string::npos);
  // Only the first page that has this position is changed, so page 0 is the one to read. The other
  // two keep the comma.
  bytes.replace(p, 10, "cp=\"12.75\"");
  TMemoryStream in(bytes);
  pages->LoadFromStream(in);
  pages->SetCurPage(0);
  int32_t column = 0;
  double pos = 0;
  pages->GetLastColumnPos(column, pos);
  EXPECT_DOUBLE_EQ(pos, 12.75);
  EXPECT_EQ(column, 1);
}

// Numbers that only look odd are read as before: a float written with an exponent, and a
// string property holding what would not be a finite number.
TEST_F(PreparedFileTest, FiniteNumbersInAnyFormAndTextsLikeNaNAreTaken) {
  PrepareRich();
  std::string bytes = SaveBytes();
  const std::string title = "<m1 u=\"Title\"/>";
  // The exponent forms give 1e1 = 10 and 2E0 = 2. TagStr is a string, so the check for finite
  // numbers must not touch it.
  bytes.replace(bytes.find(title), title.size(), "<m1 l=\"1e1\" Frame.Width=\"2E0\" TagStr=\"NaN\" u=\"Title\"/>");
  TMemoryStream in(bytes);
  pages->LoadFromStream(in);
  auto* memo = dynamic_cast<TfrxMemoView*>(pages->GetPage(0)->FindObject(u"TitleMemo"));
  ASSERT_NE(memo, nullptr);
  EXPECT_DOUBLE_EQ(memo->Left(), 10);
  EXPECT_DOUBLE_EQ(memo->Frame()->Width(), 2);
  EXPECT_EQ(memo->TagStr(), u"NaN");
}

TEST_F(PreparedFileTest, LoadedPagesAreNotUnloadable) {
  PrepareRich();
  const std::string bytes = SaveBytes();
  TMemoryStream in(bytes);
  // The pages are loaded into the same store that prepared them, so marks left over from preparing
  // would show up below.
  pages->LoadFromStream(in);
  TfrxXMLItem* list = pages->XMLDoc()->Root()->FindItem(u"previewpages");
  for (int i = 0; i < list->Count(); ++i) EXPECT_FALSE(list->GetItems(i)->Unloadable());
  EXPECT_TRUE(pages->SourcePages()[0]->FindObject(u"Cell1") != nullptr);
  // By now the source pages exist as objects, and their XML section has been emptied.
  EXPECT_EQ(pages->XMLDoc()->Root()->FindItem(u"sourcepages")->Count(), 0);
}

}  // namespace
}  // namespace vemora::test

// ---- a report prepared by the builder, with every kind of view, saved and opened again

namespace vemora::test {
namespace {

class PreparedFileRoundTrip : public EngineTest {
 protected:
  // 120 rows of a memo, two check boxes (by data field and by expression, half of the first
  // checked), pictures (fixed and by file link, changing per row), a shape, lines, a system
  // memo; a dot-matrix page with its memo, line and command.
  void Build() {
    // One row is a number, a flag that is true for even rows, a name and a picture path. Every
    // third row uses the PNG file and the others the bitmap, so the linked picture keeps changing
    // between rows.
    std::vector<std::vector<Variant>> rows;
    const std::string png = std::string(VEMORA_TEST_DATA) + "/views/pic.png";
    const std::string bmp = std::string(VEMORA_TEST_DATA) + "/views/pic.bmp";
    for (int i = 0; i < 120; ++i)
      rows.push_back({Variant(i), Variant(i % 2 == 0), Variant(u"Строка " + IntToStr(i)),
                      Variant(Utf8ToUnicode(i % 3 == 0 ? png : bmp))});
    TfrxUserDataSet* table = AddTable(u"T", {u"ID", u"FLAG", u"NAME", u"PIC"}, rows);
    auto* band = AddBand<TfrxMasterData>(u"MasterData1", 20, 24);
    band->SetDataSet(table);
    AddMemo(band, u"Name", u"[T.\"NAME\"]", 0, 0, 120, 20);
    auto* byField = new TfrxCheckBoxView(band);
    byField->SetName(u"ByField");
    byField->SetBounds(130, 0, 18, 18);
    byField->SetCheckStyle(csCheck);
    byField->SetUncheckStyle(usCross);
    byField->SetChecked(false);  // the template's state differs from half of the rows
    byField->SetDataSet(table);
    byField->SetDataField(u"FLAG");
    auto* byExpression = new TfrxCheckBoxView(band);
    byExpression->SetName(u"ByExpression");
    byExpression->SetBounds(150, 0, 18, 18);
    byExpression->SetCheckStyle(csPlus);
    byExpression->SetUncheckStyle(usMinus);
    // True for 0, 3, 6 and so on up to 117, which is 40 of the 120 rows. The different count keeps
    // this box from being confused with the one bound to the field, which has 60.
    byExpression->SetExpression(u"<T.\"ID\"> mod 3 = 0");
    auto* fixed = new TfrxPictureView(band);
    fixed->SetName(u"Fixed");
    fixed->SetBounds(170, 0, 20, 20);
    fixed->Picture()->LoadFromFile(Utf8ToUnicode(std::string(VEMORA_TEST_DATA) + "/views/pic.jpg"));
    auto* linked = new TfrxPictureView(band);
    linked->SetName(u"Linked");
    linked->SetBounds(200, 0, 20, 20);
    // The link is an expression in brackets, so the file is chosen for each row, unlike the
    // picture above, which is loaded once into the template.
    linked->SetFileLink(u"[T.\"PIC\"]");
    auto* shape = new TfrxShapeView(band);
    shape->SetName(u"Shape");
    shape->SetBounds(230, 0, 20, 20);
    shape->SetShape(skEllipse);
    auto* line = new TfrxLineView(band);
    line->SetName(u"Line");
    line->SetBounds(260, 0, 40, 20);
    line->SetDiagonal(true);
    auto* footer = AddBand<TfrxPageFooter>(u"PageFooter1", 200, 20);
    auto* sys = new TfrxSysMemoView(footer);
    sys->SetName(u"PageNo");
    sys->SetBounds(0, 0, 100, 20);
    sys->SetText(u"[Page#]");

    // This second template page belongs to the report like the first one, so its output follows in
    // the same set of prepared pages.
    auto* dmp = new TfrxDMPPage(report.get());
    dmp->SetName(u"Page2");
    auto* title = new TfrxReportTitle(dmp);
    title->SetName(u"ReportTitle1");
    title->SetHeight(60);
    auto* dmpMemo = new TfrxDMPMemoView(title);
    dmpMemo->SetName(u"DMPMemo");
    dmpMemo->SetBounds(0, 0, 96, 17);
    dmpMemo->SetText(u"Итого");
    auto* dmpLine = new TfrxDMPLineView(title);
    dmpLine->SetName(u"DMPLine");
    // With no height this is a horizontal line, so a size of 0 has to survive the round trip as
    // well.
    dmpLine->SetBounds(0, 20, 96, 0);
    auto* command = new TfrxDMPCommand(title);
    command->SetName(u"DMPCommand");
    command->SetBounds(0, 40, 10, 10);
    command->SetCommand(u"#27#69");
  }

  // Every object of every prepared page as its class and full property text.
  static std::vector<std::string> Contents(TfrxPreviewPages& Pages) {
    std::vector<std::string> out;
    for (int i = 0; i < Pages.Count(); ++i) {
      TfrxReportPage* p = Pages.GetPage(i);
      TfrxXMLSerializer serializer;
      // The page is set as owner before its objects are written, and each page gets a serializer
      // of its own. Both reports are written in the same way, so the texts can be compared
      // directly.
      serializer.SetOwner(p);
      // Nested objects are included, so views inside bands get entries of their own. Each text
      // starts with the class name, which the check for kinds at the end relies on.
      for (TfrxComponent* c : p->AllObjects()) out.push_back(UnicodeToUtf8(serializer.WriteComponentStr(c)));
    }
    return out;
  }

  // Goes through all pages, as the rows are spread over several. A box counts if it is a check
  // box, has this name and is checked.
  static int CountChecked(TfrxPreviewPages& Pages, const char16_t* Name) {
    int n = 0;
    for (int i = 0; i < Pages.Count(); ++i)
      for (TfrxComponent* c : Pages.GetPage(i)->AllObjects())
        if (auto* box = dynamic_cast<TfrxCheckBoxView*>(c); box && box->Name() == Name && box->Checked()) ++n;
    return n;
  }
};

TEST_F(PreparedFileRoundTrip, OpenedFileShowsWhatWasSaved) {
  Build();
  ASSERT_TRUE(Prepare()) << Errors();
  auto& pages = *dynamic_cast<TfrxPreviewPages*>(report->PreviewPages());
  // Makes sure that the rows did not all fit on one page, so that the round trip covers page
  // breaks.
  ASSERT_GT(pages.Count(), 2);
  EXPECT_EQ(CountChecked(pages, u"ByField"), 60);
  EXPECT_EQ(CountChecked(pages, u"ByExpression"), 40);
  // Taken before saving, so it describes the pages exactly as the engine left them.
  const std::vector<std::string> before = Contents(pages);
  TMemoryStream saved;
  pages.SaveToStream(saved);

  TfrxReport other(nullptr);
  auto& opened = *dynamic_cast<TfrxPreviewPages*>(other.PreviewPages());
  // Writing left the position at the end of the stream, and loading from there would find nothing.
  saved.SetPosition(0);
  opened.LoadFromStream(saved);
  ASSERT_EQ(opened.Count(), pages.Count());
  EXPECT_EQ(CountChecked(opened, u"ByField"), 60);
  EXPECT_EQ(CountChecked(opened, u"ByExpression"), 40);
  const std::vector<std::string> after = Contents(opened);
  // This has to stop the test when the sizes differ, because the comparison below walks the second
  // list for the length of the first without checking its end.
  ASSERT_EQ(after.size(), before.size());
  const auto differ = std::mismatch(before.begin(), before.end(), after.begin());
  // The texts after the condition are evaluated only on failure, when both iterators point at real
  // entries. On success they are at the end and must not be read.
  EXPECT_TRUE(differ.first == before.end()) << "object " << (differ.first - before.begin()) << " was\n  "
                                            << *differ.first << "\nand is\n  " << *differ.second;
  // Every kind of view came through.
  for (const char* kind : {"TfrxMemoView ", "TfrxCheckBoxView ", "TfrxPictureView ", "TfrxShapeView ", "TfrxLineView ",
                           "TfrxSysMemoView ", "TfrxDMPMemoView ", "TfrxDMPLineView ", "TfrxDMPCommand "})
    EXPECT_TRUE(std::any_of(after.begin(), after.end(), [&](const std::string& s) { return s.rfind(kind, 0) == 0; }))
        << kind;
}

}  // namespace
}  // namespace vemora::test
