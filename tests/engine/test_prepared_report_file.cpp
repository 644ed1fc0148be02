// The prepared report file: its exact layout, save and open round trips, and broken files.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>

#include "PreparedPagesFixtures.h"
#include "platform/rtl/SysUtils.h"
#include "report/XMLReader.h"
#include "report/frxPictureView.h"

namespace vemora::test {
namespace {

std::string WithoutUnloadMarkers(std::string s) {
  const std::string marker = " ld=\"0\"";
  for (size_t p; (p = s.find(marker)) != std::string::npos;) s.erase(p, marker.size());
  return s;
}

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
    auto* picture = new TfrxPictureView(data);
    picture->SetName(u"Picture1");
    picture->SetBounds(400, 0, 50, 20);
    pages->Initialize();
    pages->AddSourcePage(page);
    pages->BeginPass();
    for (int p = 0; p < 3; ++p) {
      pages->AddPage(page);
      pages->Outline()->LevelRoot();
      pages->Outline()->AddItem(u"Page " + IntToStr(p + 1), 0);
      engine->SetCurY(p * 10);
      pages->AddAnchor(u"anchor" + IntToStr(p));
      if (p == 0) pages->AddObject(title);
      for (int r = 0; r < 3; ++r) {
        data->SetTop(r * 20.5);
        for (int c = 0; c < kColumns; ++c) cells[c]->SetText(RowText(p, r, c));
        picture->Picture()->SetGraphic(gkPNG, std::string("\x89PNG\r\n\x1a\n", 8) + std::string(3, char('a' + p)));
        picture->SetPictureChanged(true);
        pages->AddObject(data);
      }
      pages->UpdatePageLastColumn(1, 12.25, false);
    }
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
    const size_t first = p == 0 ? 1 : 0;
    ASSERT_EQ(built->Objects().size(), first + 3);
    TfrxComponent* band = built->Objects()[first + 2];
    EXPECT_DOUBLE_EQ(band->Top(), 41);
    EXPECT_EQ(dynamic_cast<TfrxMemoView*>(band->Objects()[1])->Text(), RowText(p, 2, 1) + u"\r\n");
    auto* picture = dynamic_cast<TfrxPictureView*>(band->Objects()[4]);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->ImageIndex(), p * 3 + 3);
    EXPECT_EQ(picture->Picture()->Data(), std::string("\x89PNG\r\n\x1a\n", 8) + std::string(3, char('a' + p)));
  }
  EXPECT_EQ(loaded->GetAnchorPage(u"anchor2"), 3);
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
  EXPECT_FALSE(loaded->LoadFromFile(missing));
  EXPECT_EQ(loaded->Count(), 3);
  EXPECT_THROW(loaded->LoadFromFile(missing, true), EFOpenError);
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
  const size_t afterPages = good.find("</previewpages>") + 15;
  cases.push_back({"cut after a section", good.substr(0, afterPages)});
  cases.push_back({"cut after an element", good.substr(0, good.find("/>", afterPages) + 2)});

  for (const Case& c : cases) {
    TMemoryStream in(c.bytes);
    try {
      target->LoadFromStream(in);
      ADD_FAILURE() << c.what << " " << c.bytes.size() << ": no error";
    } catch (const TfrxInvalidXMLException& e) {
      EXPECT_EQ(e.Message(), u"Invalid file format") << c.what;
    }
    ASSERT_EQ(target->Count(), 3) << c.what;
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
  bytes.replace(p, 12, "name=\"PageX.");
  TMemoryStream in(bytes);
  EXPECT_THROW(pages->LoadFromStream(in), EConvertError);
  EXPECT_EQ(pages->Count(), 3);
  bytes = SaveBytes();
  bytes.replace(bytes.find("name=\"Page0."), 12, "name=\"Page7.");
  TMemoryStream in2(bytes);
  EXPECT_THROW(pages->LoadFromStream(in2), EListError);
  EXPECT_EQ(pages->Count(), 3);
}

TEST_F(PreparedFileTest, AnAliasWithoutItsObjectBreaksOnlyThePagesUsingIt) {
  PrepareRich();
  std::string bytes = SaveBytes();
  // The title memo ("m1") lives on the first page only.
  const size_t p = bytes.find("<m1 name=\"Page0.TitleMemo\"/>");
  ASSERT_NE(p, std::string::npos);
  bytes.replace(p, 28, "<m1 name=\"Page0.NoSuchMemo\"/>");
  TfrxReport other;
  auto* loaded = dynamic_cast<TfrxPreviewPages*>(other.PreviewPages());
  TMemoryStream in(bytes);
  loaded->LoadFromStream(in);
  EXPECT_EQ(loaded->SourceObjectOf(u"m1"), nullptr);
  EXPECT_THROW(loaded->GetPage(0), EClassNotFound);
  EXPECT_NO_THROW(loaded->GetPage(1));
}

TEST_F(PreparedFileTest, ColumnPositionsWithEitherSeparatorReadBack) {
  PrepareRich();
  std::string bytes = SaveBytes();
  const size_t p = bytes.find("cp=\"12,25\"");
  ASSERT_NE(p, std::string::npos);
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

// A prepared object whose position or size is not finite keeps its source's: the value is
// refused when the page is read, as a template's is.
TEST_F(PreparedFileTest, PositionsThatAreNotFiniteAreRefused) {
  PrepareRich();
  std::string bytes = SaveBytes();
  const size_t p = bytes.find("<m", bytes.find("<previewpages>"));
  ASSERT_NE(p, std::string::npos);
  const size_t at = bytes.find(' ', p);
  bytes.insert(at, " l=\"NaN\" t=\"INF\" w=\"1e400\" h=\"-INF\"");
  TfrxReport other;
  auto* loaded = dynamic_cast<TfrxPreviewPages*>(other.PreviewPages());
  TMemoryStream in(bytes);
  loaded->LoadFromStream(in);
  TfrxReportPage* page = loaded->GetPage(0);
  ASSERT_NE(page, nullptr);
  int seen = 0;
  for (TfrxComponent* c : page->AllObjects()) {
    for (double v : {c->Left(), c->Top(), c->Width(), c->Height()}) EXPECT_TRUE(std::isfinite(v)) << UnicodeToUtf8(c->Name());
    ++seen;
  }
  EXPECT_GT(seen, 1);
}

TEST_F(PreparedFileTest, LoadedPagesAreNotUnloadable) {
  PrepareRich();
  const std::string bytes = SaveBytes();
  TMemoryStream in(bytes);
  pages->LoadFromStream(in);
  TfrxXMLItem* list = pages->XMLDoc()->Root()->FindItem(u"previewpages");
  for (int i = 0; i < list->Count(); ++i) EXPECT_FALSE(list->GetItems(i)->Unloadable());
  EXPECT_TRUE(pages->SourcePages()[0]->FindObject(u"Cell1") != nullptr);
  EXPECT_EQ(pages->XMLDoc()->Root()->FindItem(u"sourcepages")->Count(), 0);
}

}  // namespace
}  // namespace vemora::test
