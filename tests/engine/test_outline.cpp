// The outline tree kept in the prepared pages' document.

#include <gtest/gtest.h>

#include "PreparedPagesFixtures.h"

namespace vemora::test {
namespace {

// Drives the outline's cursor, through which items are added and read. AddItem stores the current
// page and a top under the cursor and then enters the new item, so the tests go back with LevelUp
// or LevelRoot before adding a sibling. LevelDown enters a child by its index, while GetItem reads
// a child and leaves the cursor where it is.
TEST_F(PreparedPagesTest, OutlineCursorAndNesting) {
  TfrxCustomOutline* o = pages->Outline();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->ClassName(), u"TfrxOutline");
  EXPECT_EQ(o->Count(), 0);  // before any LevelRoot
  o->LevelRoot();
  o->LevelUp();  // at the root: stays
  EXPECT_EQ(o->CurItem(), pages->XMLDoc()->Root()->FindItem(u"outline"));
  pages->SetCurPage(3);
  o->AddItem(u"A", 10);
  o->AddItem(u"B", 20);
  o->LevelRoot();
  EXPECT_EQ(o->Count(), 1);
  o->LevelDown(0);
  EXPECT_EQ(o->Count(), 1);  // "B" is the child of "A"
  UnicodeString text;
  int32_t p = 0, top = 0;
  o->GetItem(0, text, p, top);
  EXPECT_EQ(text, u"B");
  EXPECT_EQ(p, 3);
  EXPECT_EQ(top, 20);
  o->LevelDown(0);
  o->LevelUp();
  o->LevelUp();
  EXPECT_EQ(o->CurItem(), pages->XMLDoc()->Root()->FindItem(u"outline"));
}

// With no page current the item records page -1. Quotes, line breaks and markup characters are
// stored as decimal references and decoded again on reading.
TEST_F(PreparedPagesTest, OutlineItemTextAndMissingAttributes) {
  TfrxCustomOutline* o = pages->Outline();
  o->LevelRoot();
  o->AddItem(u"Say \"hi\"\r\nnow <&>", 7);
  EXPECT_EQ(o->CurItem()->Text(), u"text=\"Say &#34;hi&#34;&#13;&#10;now &#60;&#38;&#62;\" page=\"-1\" top=\"7\"");
  o->LevelRoot();
  UnicodeString text;
  int32_t p = 99, top = 98;
  o->GetItem(0, text, p, top);
  EXPECT_EQ(text, u"Say \"hi\"\r\nnow <&>");
  o->CurItem()->Add(u"item")->SetText(u"text=\"bare\"");
  // The item has a text only, so GetItem must leave the caller's 99 and 98 alone.
  p = 99;
  top = 98;
  o->GetItem(1, text, p, top);
  EXPECT_EQ(text, u"bare");
  EXPECT_EQ(p, 99);
  EXPECT_EQ(top, 98);
}

TEST_F(PreparedPagesTest, OutlineShiftMovesOnlyTheNextSiblingAndItsSubtree) {
  TfrxCustomOutline* o = pages->Outline();
  o->LevelRoot();
  pages->SetCurPage(0);
  o->AddItem(u"one", 100);
  o->LevelUp();
  TfrxXMLItem* from = o->GetCurPosition();
  o->AddItem(u"two", 300);
  o->AddItem(u"two.1", 340);
  o->LevelUp();
  o->LevelUp();
  o->AddItem(u"three", 400);
  o->LevelUp();
  o->ShiftItems(o->GetCurPosition(), 0);  // the last child: nothing
  o->ShiftItems(nullptr, 0);
  // The next sibling's top becomes 20 and its subtree moves by the same difference: 300 to 20 is
  // -280, so 340 becomes 60. Both pages go up by one.
  o->ShiftItems(from, 20);
  TfrxXMLItem* root = o->CurItem();
  EXPECT_EQ(root->GetItems(0)->Text(), u"text=\"one\" page=\"0\" top=\"100\"");
  EXPECT_EQ(root->GetItems(1)->Text(), u"text=\"two\" page=\"1\" top=\"20\"");
  EXPECT_EQ(root->GetItems(1)->GetItems(0)->Text(), u"text=\"two.1\" page=\"1\" top=\"60\"");
  EXPECT_EQ(root->GetItems(2)->Text(), u"text=\"three\" page=\"0\" top=\"400\"");
  o->LevelDown(2);
  EXPECT_EQ(o->GetCurPosition(), nullptr);
}

}  // namespace
}  // namespace vemora::test
