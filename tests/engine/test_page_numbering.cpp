// Logical page numbers and totals, anchors, column state, the bottom of the bands on a page,
// band lookups and the cut and paste of kept-together blocks.

#include <gtest/gtest.h>

#include "PreparedPagesFixtures.h"
#include "platform/rtl/SysUtils.h"

namespace vemora::test {
namespace {

// Checks the bookkeeping kept beside the prepared pages, largely by reading the XML items that
// hold it. AddPage gives a page its number within the group, and ResetLogicalPageNumber later
// writes the group's total back over its pages, so a total is known only once the group is closed.
// Anchors, column state and band positions are stored as text attributes too, which is why many
// checks compare exact strings. Tests that add pages themselves call AddSourcePage and BeginPass
// first.
TfrxXMLItem* Numbers(TfrxPreviewPages* pages) { return pages->XMLDoc()->Root()->FindItem(u"logicalpagenumbers"); }

TEST_F(PreparedPagesTest, ResetAfterThreePagesSetsTheirTotal) {
  pages->AddSourcePage(page);
  pages->BeginPass();
  for (int i = 0; i < 3; ++i) pages->AddPage(page);
  ASSERT_EQ(pages->CurPage(), 2);
  // Closes the group at the current page: the three pages already numbered 1 to 3 get the total 3,
  // and the next page added starts again at 1.
  pages->ResetLogicalPageNumber();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Numbers(pages)->GetItems(i)->GetProp(u"n"), IntToStr(i + 1));
    EXPECT_EQ(Numbers(pages)->GetItems(i)->GetProp(u"t"), u"3");
  }
  pages->AddPage(page);
  EXPECT_EQ(Numbers(pages)->GetItems(3)->GetProp(u"n"), u"1");
  EXPECT_EQ(pages->GetLogicalPageNo(), 1);
  // The last group was never closed: its total reads 0.
  EXPECT_EQ(pages->GetLogicalTotalPages(), 0);
  pages->SetCurPage(1);
  EXPECT_EQ(pages->GetLogicalPageNo(), 2);
  EXPECT_EQ(pages->GetLogicalTotalPages(), 3);
}

TEST_F(PreparedPagesTest, ResetStopsAtTheFirstPageOfTheGroup) {
  pages->AddSourcePage(page);
  pages->BeginPass();
  pages->AddPage(page);
  pages->AddPage(page);
  pages->ResetLogicalPageNumber();  // group of two
  pages->AddPage(page);
  pages->AddPage(page);
  pages->AddPage(page);
  // Walking back from the fifth page must end at the page numbered 1, the third one. Going further
  // would overwrite the total 2 of the first group with 3.
  pages->ResetLogicalPageNumber();  // group of three
  const char16_t* n[] = {u"1", u"2", u"1", u"2", u"3"};
  const char16_t* t[] = {u"2", u"2", u"3", u"3", u"3"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Numbers(pages)->GetItems(i)->GetProp(u"n"), n[i]) << i;
    EXPECT_EQ(Numbers(pages)->GetItems(i)->GetProp(u"t"), t[i]) << i;
  }
}

TEST_F(PreparedPagesTest, FinalPassOfADoublePassKeepsTheFirstPassNumbers) {
  report->EngineOptions()->SetDoublePass(true);
  engine->SetFinalPass(false);
  pages->AddSourcePage(page);
  pages->BeginPass();
  pages->AddPage(page);
  pages->AddPage(page);
  // Drops the pages of the first pass but keeps their numbers. The final pass reuses them, so two
  // more pages leave two number items, not four.
  pages->ClearFirstPassPages();
  engine->SetFinalPass(true);
  pages->AddPage(page);
  pages->AddPage(page);
  EXPECT_EQ(Numbers(pages)->Count(), 2);
  pages->ResetLogicalPageNumber();
  EXPECT_EQ(Numbers(pages)->GetItems(1)->GetProp(u"t"), u"2");
  EXPECT_EQ(pages->GetLogicalPageNo(), 2);
  EXPECT_EQ(pages->GetLogicalTotalPages(), 2);
}

// Without number items both values are derived from the first page, 2: the total is 7 - 2 = 5, and
// page 4 has the number 4 - 2 + 1 = 3.
TEST_F(PreparedPagesTest, TotalsWithoutNumbersComeFromTheBuilder) {
  engine->SetTotalPages(7);
  pages->SetFirstPage(2);
  EXPECT_EQ(pages->GetLogicalTotalPages(), 5);  // no current page
  pages->SetCurPage(4);
  EXPECT_EQ(pages->GetLogicalPageNo(), 3);
  EXPECT_EQ(pages->GetLogicalTotalPages(), 5);
}

TEST_F(PreparedPagesTest, AnchorsRecordPageAndTopAndTheLastOfANameWins) {
  Prepare(3, 1);
  pages->SetCurPage(1);
  // Tops are stored as whole numbers and a half goes to the even neighbour: 12.5 becomes 12 and
  // 13.5 becomes 14.
  engine->SetCurY(12.5);
  pages->AddAnchor(u"Part \"A\"");
  pages->SetCurPage(2);
  engine->SetCurY(13.5);
  pages->AddAnchor(u"part \"a\"");
  TfrxXMLItem* anchors = pages->XMLDoc()->Root()->FindItem(u"anchors");
  ASSERT_EQ(anchors->Count(), 2);
  EXPECT_EQ(anchors->GetItems(0)->Text(), u"text=\"Part &#34;A&#34;\" page=\"1\" top=\"12\"");
  EXPECT_EQ(anchors->GetItems(1)->GetProp(u"top"), u"14");
  // Names are compared without regard to case and the later anchor wins, so all three spellings
  // lead to item 1.
  EXPECT_EQ(pages->FindAnchor(u"PART \"A\""), anchors->GetItems(1));
  // The anchor stores the zero-based page 2, while GetAnchorPage counts from one. An unknown name
  // gives page 1, so only FindAnchor, with its null, tells a missing anchor from one on the first
  // page.
  EXPECT_EQ(pages->GetAnchorPage(u"Part \"A\""), 3);
  EXPECT_EQ(pages->GetAnchorPage(u"nowhere"), 1);
  EXPECT_EQ(pages->FindAnchor(u"nowhere"), nullptr);
  EXPECT_EQ(pages->GetAnchorCurPosition(), 1);
}

TEST_F(PreparedPagesTest, ShiftAnchorsMovesTheAnchorsAfterFrom) {
  Prepare(1, 1);
  for (int y : {10, 30, 50}) {
    engine->SetCurY(y);
    pages->AddAnchor(u"a" + IntToStr(y));
  }
  pages->ShiftAnchors(2, 5);  // the last one: nothing
  // The first anchor after index 0 lands at 5 and the later ones keep their distance: 30 to 5 is
  // -25, so 50 becomes 25. Both move one page on, and anchor 0 itself stays.
  pages->ShiftAnchors(0, 5);
  TfrxXMLItem* anchors = pages->XMLDoc()->Root()->FindItem(u"anchors");
  EXPECT_EQ(anchors->GetItems(0)->Text(), u"text=\"a10\" page=\"0\" top=\"10\"");
  EXPECT_EQ(anchors->GetItems(1)->Text(), u"text=\"a30\" page=\"1\" top=\"5\"");
  EXPECT_EQ(anchors->GetItems(2)->Text(), u"text=\"a50\" page=\"1\" top=\"25\"");
}

TEST_F(PreparedPagesTest, ColumnStateOfThePage) {
  Prepare(1, 1);
  pages->SetCurPage(0);
  int32_t column = -1;
  double pos = -1;
  // A page without column attributes leaves both variables untouched, so the caller's own starting
  // values survive.
  pages->GetLastColumnPos(column, pos);
  EXPECT_EQ(column, -1);
  EXPECT_EQ(pos, -1);
  // A zero state is not written unless the last argument forces it. The forced call further down
  // is what resets a column stored earlier.
  pages->UpdatePageLastColumn(0, 0, false);
  EXPECT_FALSE(pages->CurrentPageItem()->PropExists(u"c"));
  pages->UpdatePageLastColumn(2, 150.25, false);
  // The position is written with a decimal comma.
  EXPECT_EQ(pages->CurrentPageItem()->Text(), u"c=\"2\" cp=\"150,25\"");
  pages->GetLastColumnPos(column, pos);
  EXPECT_EQ(column, 2);
  EXPECT_DOUBLE_EQ(pos, 150.25);
  pages->UpdatePageLastColumn(0, 0, true);
  EXPECT_EQ(pages->CurrentPageItem()->Text(), u"c=\"0\" cp=\"0\"");
  // A value written with "." reads back as well.
  pages->CurrentPageItem()->SetProp(u"cp", u"12.5");
  pages->GetLastColumnPos(column, pos);
  EXPECT_DOUBLE_EQ(pos, 12.5);
}

TEST_F(PreparedPagesTest, LastYIsTheLowestBandBottom) {
  pages->AddSourcePage(page);
  pages->BeginPass();
  pages->AddPage(page);
  EXPECT_EQ(pages->GetLastY(), 0);
  title->SetTop(0);
  pages->AddObject(title);
  data->SetTop(40);
  pages->AddObject(data);
  data->SetLeft(200);
  data->SetTop(60);
  pages->AddObject(data);
  footer->SetTop(900);
  pages->AddObject(footer);  // page footers do not count
  // The lowest data band starts at 60 and is 20 high, which gives 80. The footer at 900 would win
  // if it counted.
  EXPECT_DOUBLE_EQ(pages->GetLastY(), 80);
  // Only the column at 200 (and the title) for a column position.
  EXPECT_DOUBLE_EQ(pages->GetLastY(200), 80);
  data->SetLeft(0);
  // No data band was printed at 300, so only the title is left: top 0 plus height 40. Changing the
  // template's left here does not move bands already on the page.
  EXPECT_DOUBLE_EQ(pages->GetLastY(300), 40);
}

TEST_F(PreparedPagesTest, BandExistsByTemplateBandAndByFooterKind) {
  pages->AddSourcePage(page);
  pages->BeginPass();
  pages->AddPage(page);
  EXPECT_FALSE(pages->BandExists(data));
  pages->AddObject(data);
  EXPECT_TRUE(pages->BandExists(data));
  EXPECT_FALSE(pages->BandExists(title));
  TfrxPageFooter otherFooter(nullptr);
  // A footer is looked up by its kind and not by its template, so this unrelated footer is found
  // as soon as the page's own footer has been printed.
  EXPECT_FALSE(pages->BandExists(&otherFooter));
  pages->AddObject(footer);
  EXPECT_TRUE(pages->BandExists(&otherFooter));
}

TEST_F(PreparedPagesTest, CutAndPasteMovesAKeptBlockToTheNextPage) {
  pages->AddSourcePage(page);
  pages->BeginPass();
  pages->AddPage(page);
  data->SetTop(0);
  pages->AddObject(data);
  // The position is the number of objects on the page so far, so it marks where a kept block
  // begins. Take it before adding the block.
  const int32_t position = pages->GetCurPosition();
  EXPECT_EQ(position, 1);
  data->SetTop(500);
  pages->AddObject(data);
  data->SetTop(520.5);
  pages->AddObject(data);
  pages->CutObjects(position);
  EXPECT_EQ(pages->GetCurPosition(), 1);
  pages->AddPage(page);
  // The block's first band goes to top 30 and the rest keep their distance: 520.5 - 500 + 30 =
  // 50.5. Every band gets the left 10, and its children travel with it.
  pages->PasteObjects(10, 30);
  TfrxXMLItem* item = pages->CurrentPageItem();
  ASSERT_EQ(item->Count(), 2);
  EXPECT_EQ(item->GetItems(0)->GetProp(u"t"), u"30");
  EXPECT_EQ(item->GetItems(0)->GetProp(u"l"), u"10");
  EXPECT_EQ(item->GetItems(1)->GetProp(u"t"), u"50,5");
  EXPECT_EQ(item->GetItems(1)->Count(), 4);
  // The holder for cut objects lives in the document root, so it must be gone after pasting or it
  // would be saved with the pages.
  EXPECT_EQ(pages->XMLDoc()->Root()->Find(u"cutted"), -1);
  pages->Finish();
  TfrxReportPage* rebuilt = pages->GetPage(1);
  ASSERT_EQ(rebuilt->Objects().size(), 2u);
  EXPECT_DOUBLE_EQ(rebuilt->Objects()[1]->Top(), 50.5);
  EXPECT_DOUBLE_EQ(rebuilt->Objects()[1]->Left(), 10);
}

TEST_F(PreparedPagesTest, PasteWithNothingCutLeavesNoTrace) {
  Prepare(1, 2);
  pages->SetCurPage(0);
  pages->PasteObjects(1, 1);
  EXPECT_EQ(pages->XMLDoc()->Root()->Find(u"cutted"), -1);
  // Cutting from the end takes no objects but still creates the holder. The paste removes it and
  // the page keeps its four.
  pages->CutObjects(pages->GetCurPosition());
  EXPECT_NE(pages->XMLDoc()->Root()->Find(u"cutted"), -1);
  pages->PasteObjects(1, 1);
  EXPECT_EQ(pages->XMLDoc()->Root()->Find(u"cutted"), -1);
  EXPECT_EQ(pages->GetCurPosition(), 4);
}

}  // namespace
}  // namespace vemora::test
