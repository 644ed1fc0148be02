// The objects an export is handed on its walk over the prepared pages are the same, property by
// property, as the pages rebuilt one by one outside an export: memos kept from page to page and
// built into again show nothing of their earlier pages.

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "PreparedPagesFixtures.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxExportFilter.h"
#include "report/frxXMLSerializer.h"

namespace vemora {
namespace {

// Everything the template form holds of an object, with its name, place and font.
std::string Describe(TfrxComponent* Obj) {
  TfrxXMLSerializer serializer;
  std::string out = UnicodeToUtf8(serializer.WriteComponentStr(Obj));
  out += " name=" + UnicodeToUtf8(Obj->Name());
  out += " parent=" + (Obj->Parent() ? UnicodeToUtf8(Obj->Parent()->Name()) : std::string("-"));
  out += " bounds=" + UnicodeToUtf8(FloatToStr(Obj->Left())) + "," + UnicodeToUtf8(FloatToStr(Obj->Top())) + "," +
         UnicodeToUtf8(FloatToStr(Obj->Width())) + "," + UnicodeToUtf8(FloatToStr(Obj->Height()));
  const TFont* font = Obj->Font();
  out += " font=" + UnicodeToUtf8(font->Name()) + "/" + std::to_string(font->Height()) + "/" +
         std::to_string(static_cast<int>(font->Style())) + "/" + std::to_string(font->Color());
  out += " parentFont=" + std::to_string(Obj->ParentFont());
  out += " children=" + std::to_string(Obj->Objects().size());
  return out;
}

// Describes every band and object of every page as the export hands them over.
class DescribingFilter : public TfrxCustomExportFilter {
 public:
  DescribingFilter() : TfrxCustomExportFilter(TfrxNoRegister{}) {
    SetShowDialog(false);
    SetShowProgress(false);
  }
  void StartPage(TfrxReportPage*, int32_t) override { pages.emplace_back(); }
  void ExportObject(TfrxComponent* Obj) override {
    if (Obj->Name() != u"_pagebackground") pages.back().push_back(Describe(Obj));
  }
  std::vector<std::vector<std::string>> pages;
};

class ExportWalkObjectsTest : public test::PreparedPagesTest {
 protected:
  // Rows whose memos differ from their sources in more than the text on some rows: other
  // sizes and places, a bold font, a band with another font, a memo with its own width.
  void PrepareVaried(int Pages, int Rows) {
    pages->Initialize();
    pages->AddSourcePage(page);
    pages->BeginPass();
    engine->SetRunning(true);
    int row = 0;
    for (int p = 0; p < Pages; ++p) {
      pages->AddPage(page);
      double y = 0;
      if (p == 0) {
        pages->AddObject(title);
        y += title->Height();
      }
      for (int r = 0; r < Rows; ++r, ++row) {
        data->SetTop(y);
        for (int c = 0; c < kColumns; ++c) {
          cells[c]->SetText(RowText(p, r, c));
          cells[c]->SetBounds(c * 100, 0, 100, 20);
        }
        if (row % 3 == 1) cells[0]->SetHeight(20 + row % 5);
        if (row % 4 == 2) cells[1]->SetLeft(105);
        if (row % 4 == 3) cells[1]->SetWidth(90 + row % 7);
        if (row % 5 == 4) cells[2]->Font()->SetStyle(static_cast<TFontStyles>(1 << fsBold));
        if (row % 7 == 5) data->Font()->SetColor(clRed);
        if (row % 6 == 0) cells[3]->SetText(u"");
        pages->AddObject(data);
        // Back to the fonts of the template for the next row.
        data->SetParentFont(true);
        cells[2]->SetParentFont(true);
        y += data->Height();
      }
      pages->AddObject(footer);
    }
    engine->SetRunning(false);
    pages->Finish();
  }

  // Every page rebuilt on its own, outside an export, described as the export would hand it.
  std::vector<std::vector<std::string>> RebuiltOneByOne() {
    std::vector<std::vector<std::string>> out;
    for (int i = 0; i < pages->Count(); ++i) {
      pages->DropCachedPages();
      TfrxReportPage* built = pages->GetPage(i);
      out.emplace_back();
      for (TfrxComponent* band : built->Objects()) {
        out.back().push_back(Describe(band));
        for (TfrxComponent* child : band->Objects()) out.back().push_back(Describe(child));
      }
    }
    pages->DropCachedPages();
    return out;
  }
};

TEST_F(ExportWalkObjectsTest, MemosKeptFromPageToPageMatchPagesBuiltAlone) {
  PrepareVaried(6, 9);
  DescribingFilter filter;
  ASSERT_TRUE(pages->Export(&filter));
  const auto alone = RebuiltOneByOne();
  ASSERT_EQ(filter.pages.size(), alone.size());
  for (size_t p = 0; p < alone.size(); ++p) EXPECT_EQ(filter.pages[p], alone[p]) << "page " << p;
  // A second walk starts from nothing kept and gives the same.
  DescribingFilter again;
  ASSERT_TRUE(pages->Export(&again));
  EXPECT_EQ(again.pages, filter.pages);
}

TEST_F(ExportWalkObjectsTest, TextsWithReferencesAndOddNumbersMatchPagesBuiltAlone) {
  // Texts written with references (quotes, markup, ampersands, line breaks), texts that look like
  // references, empty texts, and places and sizes that are negative, fractional or so small that
  // they are written with an exponent.
  const UnicodeString texts[] = {
      u"say \"hi\" & <b>bye</b>", u"line one\r\nline two\nthree", u"&amp; &#65; &lt; &x", u"", u"tab\there 'q' \u00e9\u4e2d",
      u"&", u"\"", u"x\r", u"12.5",
  };
  pages->Initialize();
  pages->AddSourcePage(page);
  pages->BeginPass();
  engine->SetRunning(true);
  int row = 0;
  for (int p = 0; p < 5; ++p) {
    pages->AddPage(page);
    double y = 0;
    for (int r = 0; r < 7; ++r, ++row) {
      data->SetTop(y);
      for (int c = 0; c < kColumns; ++c) {
        cells[c]->SetText(texts[(row + c) % std::size(texts)]);
        cells[c]->SetBounds(c * 100, 0, 100, 20);
      }
      if (row % 3 == 0) cells[0]->SetLeft(-3.25 - row);
      if (row % 4 == 1) cells[1]->SetTop(0.125 * row);
      if (row % 5 == 2) cells[2]->SetWidth(99.0 / 7.0);
      if (row % 6 == 3) cells[3]->SetHeight(0.00000025);
      if (row % 7 == 4) cells[0]->SetTop(-0.5);
      pages->AddObject(data);
      y += data->Height();
    }
    pages->AddObject(footer);
  }
  engine->SetRunning(false);
  pages->Finish();

  DescribingFilter filter;
  ASSERT_TRUE(pages->Export(&filter));
  const auto alone = RebuiltOneByOne();
  ASSERT_EQ(filter.pages.size(), alone.size());
  for (size_t p = 0; p < alone.size(); ++p) EXPECT_EQ(filter.pages[p], alone[p]) << "page " << p;
  // The texts read back are the texts written.
  bool sawReferences = false;
  for (const auto& described : filter.pages)
    for (const std::string& d : described) sawReferences |= d.find("&#34;") != std::string::npos;
  EXPECT_TRUE(sawReferences);
  TfrxReportPage* first = pages->GetPage(0);
  ASSERT_FALSE(first->Objects().empty());
  int found = 0;
  for (TfrxComponent* band : first->Objects())
    for (TfrxComponent* child : band->Objects())
      if (auto* memo = dynamic_cast<TfrxMemoView*>(child))
        found += memo->Text().starts_with(u"say \"hi\" & <b>bye</b>") ? 1 : 0;
  EXPECT_GT(found, 0);
}

TEST_F(ExportWalkObjectsTest, PagesKeptForThePreviewAreLeftWhole) {
  PrepareVaried(3, 4);
  // With the file cache the walk reads the pages back from the temporary file: the same again.
  report->EngineOptions()->SetUseFileCache(true);
  DescribingFilter filter;
  ASSERT_TRUE(pages->Export(&filter));
  const auto alone = RebuiltOneByOne();
  EXPECT_EQ(filter.pages, alone);
  // A page still cached after the walk keeps all its objects.
  TfrxReportPage* last = pages->GetPage(pages->Count() - 1);
  size_t objects = 0;
  for (TfrxComponent* band : last->Objects()) objects += 1 + band->Objects().size();
  EXPECT_EQ(objects, alone.back().size());
}

TEST_F(ExportWalkObjectsTest, PagesReadBackFromTheTemporaryFileMatchPagesInMemory) {
  PrepareVaried(6, 9);
  DescribingFilter inMemory;
  ASSERT_TRUE(pages->Export(&inMemory));
  // With the file cache each page let go on the walk goes to the temporary file; the next walk
  // reads every page from the third on back from there.
  report->EngineOptions()->SetUseFileCache(true);
  DescribingFilter storing;
  ASSERT_TRUE(pages->Export(&storing));
  TfrxXMLItem* list = pages->XMLDoc()->Root()->FindItem(u"previewpages");
  int unloaded = 0;
  for (int i = 0; i < list->Count(); ++i) unloaded += list->GetItems(i)->Loaded() ? 0 : 1;
  EXPECT_EQ(unloaded, pages->Count() - 2);
  DescribingFilter readBack;
  ASSERT_TRUE(pages->Export(&readBack));
  EXPECT_EQ(storing.pages, inMemory.pages);
  EXPECT_EQ(readBack.pages, inMemory.pages);
}

}  // namespace
}  // namespace vemora
