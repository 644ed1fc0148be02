/*
 * Exercises the report's component tree through small test classes: joining and leaving parents,
 * names, fonts, positions, clearing, and the texts that describe property differences. The fixture
 * builds a new report holding one page before a test runs, and the test hangs its own objects on
 * that page through raw pointers. The tree finds its report through the chain of parents, so
 * moving or detaching one object changes the answer for everything below it.
 */
#include <gtest/gtest.h>

#include "TestReportClasses.h"
#include "platform/rtl/SysUtils.h"
#include "report/Resources.h"

using namespace vemora;
using namespace vemora::test;

namespace {

class ComponentTree : public ::testing::Test {
 protected:
  // Runs before each test in the process, so RegisterTestClasses has to bear being called
  // repeatedly.
  void SetUp() override {
    RegisterTestClasses();
    report = std::make_unique<TTestReport>();
    page = new TTestPage(report.get());
    page->SetName(u"Page1");
  }
  std::unique_ptr<TTestReport> report;
  TTestPage* page = nullptr;
};

}  // namespace

TEST_F(ComponentTree, NewObjectJoinsParentAndReport) {
  // Set before the view exists, so the name read back from the view shows that the font is taken
  // over on joining the parent.
  page->Font()->SetName(u"Tahoma");
  auto* v = new TTestView(page);
  EXPECT_EQ(page->Objects().back(), v);
  EXPECT_EQ(v->Parent(), page);
  EXPECT_EQ(v->Owner(), report.get());
  EXPECT_TRUE(v->ParentFont());
  EXPECT_TRUE(v->Visible());
  EXPECT_EQ(v->Font()->Name(), u"Tahoma");
  EXPECT_EQ(v->ReportComponent(), report.get());
  EXPECT_NE(v->Page(), nullptr);
  EXPECT_EQ(v->BaseName(), u"TTest");  // the first "View" is dropped
}

TEST_F(ComponentTree, ReportFollowsEveryChangeOfParent) {
  auto* band = new TTestView(page);
  auto* view = new TTestView(band);
  auto* inner = new TTestView(view);
  const TfrxReport* first = report->AsReport();
  // Asked before any move, so an answer remembered inside the objects would show up as stale
  // further down.
  EXPECT_EQ(inner->Report(), first);
  EXPECT_EQ(view->Report(), first);
  // A whole branch moves to another report.
  TTestReport other;
  auto* otherPage = new TTestPage(&other);
  band->SetParent(otherPage);
  EXPECT_EQ(inner->Report(), other.AsReport());
  EXPECT_EQ(band->Report(), other.AsReport());
  // Detached: no report, and none once attached under a parent without one.
  band->SetParent(nullptr);
  EXPECT_EQ(inner->Report(), nullptr);
  TTestView loose(nullptr);
  band->SetParent(&loose);
  EXPECT_EQ(inner->Report(), nullptr);
  band->SetParent(page);
  EXPECT_EQ(inner->Report(), first);
  // A child asked before its parent, then moved on its own.
  auto* late = new TTestView(view);
  EXPECT_EQ(late->Report(), first);
  late->SetParent(otherPage);
  EXPECT_EQ(late->Report(), other.AsReport());
  // Moving late away leaves its former parent on the first report: a change of parent affects the
  // moved branch and not what is above it.
  EXPECT_EQ(view->Report(), first);
  // Objects freed with their parent's Clear are detached before they go; ancestor children
  // are kept and still reach the report.
  auto* kept = new TTestView(band);
  kept->SetAncestorState(true);
  auto* keptChild = new TTestView(kept);
  EXPECT_EQ(keptChild->Report(), first);
  band->Clear();
  ASSERT_EQ(band->Objects().size(), 1u);
  EXPECT_EQ(kept->Report(), first);
  // An ancestor child outlives its parent, detached and without a report, so the test has to
  // delete it itself.
  delete band;
  EXPECT_EQ(kept->Parent(), nullptr);
  EXPECT_EQ(kept->Report(), nullptr);
  delete kept;
}

TEST_F(ComponentTree, FontChangeFlowsDownToParentFontChildren) {
  auto* a = new TTestView(page);
  auto* b = new TTestView(a);
  auto* own = new TTestView(page);
  own->Font()->SetSize(20);  // its own font: ParentFont becomes false
  // The change passes through a to its child b, while own keeps style 0 because it stopped
  // following its parent's font.
  page->Font()->SetStyle(1);
  EXPECT_FALSE(page->ParentFont());
  EXPECT_EQ(a->Font()->Style(), 1);
  EXPECT_EQ(b->Font()->Style(), 1);
  EXPECT_TRUE(b->ParentFont());
  EXPECT_FALSE(own->ParentFont());
  EXPECT_EQ(own->Font()->Style(), 0);
}

TEST_F(ComponentTree, AllObjectsIsDepthFirstAndFindObjectIgnoresCase) {
  auto* a = new TTestView(page);
  a->SetName(u"A");
  auto* a1 = new TTestView(a);
  a1->SetName(u"A1");
  auto* b = new TTestView(page);
  b->SetName(u"B");
  // The page itself is listed but the report is not, and a1 comes before b because a branch is
  // finished before the next sibling.
  std::vector<TfrxComponent*> expected = {page, a, a1, b};
  EXPECT_EQ(report->AllObjects(), expected);
  EXPECT_EQ(report->FindObject(u"a1"), a1);
  EXPECT_EQ(report->FindObject(u"none"), nullptr);
}

TEST_F(ComponentTree, RenameOnlyInCaseChangesNothing) {
  auto* m = new TTestMemo(page);
  m->SetName(u"Memo1");
  m->SetName(u"memo1");
  EXPECT_EQ(m->Name(), u"Memo1");
}

TEST_F(ComponentTree, DuplicateNameRaisesAndKeepsOldName) {
  auto* a = new TTestView(page);
  a->SetName(u"A");
  auto* b = new TTestView(page);
  b->SetName(u"B");
  // Names are compared without regard to case, so "a" collides with "A".
  EXPECT_THROW(b->SetName(u"a"), EDuplicateName);
  EXPECT_EQ(b->Name(), u"B");
}

TEST_F(ComponentTree, AncestorObjectCannotBeRenamed) {
  auto* a = new TTestView(page);
  a->SetName(u"A");
  a->SetAncestor(true);
  try {
    a->SetName(u"Other");
    FAIL();
  } catch (const Exception& e) {
    // The message carries the current name A, not the refused one.
    EXPECT_EQ(e.Message(), Format(frxResources().Get(u"clCantRen"), {Variant(u"A")}));
  }
  EXPECT_EQ(a->Name(), u"A");
}

TEST_F(ComponentTree, CreateUniqueNameTakesTheSmallestFreeNumber) {
  auto* m1 = new TTestMemo(page);
  m1->SetName(u"TTestMemo1");
  auto* m2 = new TTestMemo(page);
  // The lower-case name still occupies number 2, so with 1 and 2 taken the next free number is 3.
  m2->SetName(u"ttestmemo2");
  auto* m3 = new TTestMemo(page);
  m3->CreateUniqueName();
  EXPECT_EQ(m3->Name(), u"TTestMemo3");
  m3->SetBaseName(u"Memo");
  m1->SetName(u"Memo1");
  m2->SetName(u"Memo2");
  m3->CreateUniqueName();
  EXPECT_EQ(m3->Name(), u"Memo3");
}

TEST_F(ComponentTree, SetLeftHonoursRestrictionsOnlyWhileDesigning) {
  auto* v = new TTestView(page);
  // Restrictions are a bit set and rfDontMove is a bit number, hence the shift. The refused move
  // is ignored without an exception.
  v->SetRestrictions(1 << rfDontMove);
  v->SetIsDesigning(true);
  v->SetLeft(5);
  EXPECT_EQ(v->Left(), 0);
  v->SetIsDesigning(false);
  v->SetLeft(5);
  EXPECT_EQ(v->Left(), 5);
}

TEST_F(ComponentTree, ClearKeepsAncestorChildren) {
  auto* a = new TTestView(page);
  a->SetAncestorState(true);
  new TTestView(a);
  new TTestView(page);
  page->Clear();
  ASSERT_EQ(page->Objects().size(), 1u);
  EXPECT_EQ(page->Objects()[0], a);
  // Clear also empties the children it keeps: a stays, but its own non-ancestor child goes.
  EXPECT_TRUE(a->Objects().empty());
}

TEST_F(ComponentTree, FreeNotificationClearsReferences) {
  auto* ds = new TTestDataSet(report.get());
  auto* v = new TTestView(page);
  v->SetDataSet(ds);
  delete ds;
  EXPECT_EQ(v->FDataSet, nullptr);
}

TEST_F(ComponentTree, AbsLeftSumsTheParents) {
  report->SetLeft(1);
  page->SetLeft(2);
  auto* v = new TTestView(page);
  v->SetLeft(3);
  // The report's own Left counts too: 1 + 2 + 3 = 6.
  EXPECT_EQ(v->AbsLeft(), 6);
}

TEST_F(ComponentTree, CommonDiff) {
  auto* a = new TTestView(page);
  auto* b = new TTestView(page);
  EXPECT_EQ(frxCommonPropsDiff(a, a), u"");
  // A difference of 0.00005 counts as equal and 0.0002 does not, so positions are compared with a
  // tolerance between the two.
  b->SetLeft(0.00005);
  EXPECT_EQ(frxCommonPropsDiff(b, a), u"");
  b->SetLeft(0.0002);
  b->SetVisible(false);
  b->SetTag(7);
  EXPECT_EQ(frxCommonPropsDiff(b, a), u" l=\"0,0002\" Visible=\"0\" Tag=\"7\"");
}

TEST_F(ComponentTree, FontDiffOfStyleOnly) {
  auto* a = new TTestView(page);
  auto* b = new TTestView(page);
  a->Font()->SetStyle(1);
  b->Font()->SetStyle(3);
  a->SetParentFont(false);
  // Style is the one font property that differs, 3 against 1, so no other font attribute is
  // written.
  EXPECT_EQ(frxCommonPropsDiff(b, a), u" Font.Style=\"3\"");
}

TEST_F(ComponentTree, AllDiffOfObjectWithoutAttributes) {
  auto* d = new TTestDataSet(report.get());
  d->SetParent(page);
  EXPECT_EQ(d->AllDiff(nullptr), u"");
  auto* v = new TTestView(page);
  v->SetWidth(10);
  // Without an object to compare with, all four bounds are written, zeros included. Comparing an
  // object with itself gives a single space instead.
  EXPECT_EQ(v->AllDiff(nullptr), u"Left=\"0\" Top=\"0\" Width=\"10\" Height=\"0\"");
  EXPECT_EQ(d->AllDiff(d), u" ");
}

TEST_F(ComponentTree, AssignCopiesPropertiesNotChildren) {
  auto* a = new TTestView(page);
  a->SetName(u"A");
  a->SetLeft(12.5);
  a->FCaption = u"x";
  new TTestView(a);
  auto* b = new TTestView(page);
  b->SetName(u"B");
  b->Assign(a);
  EXPECT_EQ(b->Left(), 12.5);
  EXPECT_EQ(b->FCaption, u"x");
  EXPECT_TRUE(b->Objects().empty());
}
