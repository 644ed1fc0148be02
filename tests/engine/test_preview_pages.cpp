// The prepared-pages store: registration and aliases, objects as differences, rebuilding through
// the page cache, passes and page editing.

#include <gtest/gtest.h>

#include "PreparedPagesFixtures.h"
#include "engine/frxDictionary.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxFill.h"
#include "report/frxPictureView.h"

namespace vemora::test {
namespace {

// ---- dictionary ------------------------------------------------------------------------------

TEST(Dictionary, FirstAliasOfABaseIsOne) {
  TfrxDictionary d;
  // Asking for a name does not reserve it, so the AddUnique that follows still receives m1. Every
  // base counts by itself, which is why b starts at 1 although m1 is taken.
  EXPECT_EQ(d.CreateUniqueName(u"m"), u"m1");
  EXPECT_EQ(d.AddUnique(u"m", u"Page0.Memo1", nullptr), u"m1");
  EXPECT_EQ(d.AddUnique(u"b", u"Page0.Band1", nullptr), u"b1");
}

// Sorted as text, m10 to m19 come between m1 and m2, and m9 ends the list. The last name in order
// is therefore not the one with the highest number, and the next alias must still be m20, then
// m21.
TEST(Dictionary, AliasesContinueAfterNineteen) {
  TfrxDictionary d;
  for (int i = 1; i <= 19; ++i) ASSERT_EQ(d.AddUnique(u"m", u"Page0.Memo" + IntToStr(i), nullptr), u"m" + IntToStr(i));
  EXPECT_EQ(d.AddUnique(u"m", u"Page0.Memo20", nullptr), u"m20");
  EXPECT_EQ(d.AddUnique(u"m", u"Page0.Memo21", nullptr), u"m21");
}

// Lookups answered from the recent answers stay right when the dictionary changes under them.
TEST(Dictionary, LookupsFollowAddAndClear) {
  TfrxDictionary d;
  TfrxMemoView a(nullptr), b(nullptr);
  EXPECT_EQ(d.GetObject(u"m1"), nullptr);
  d.Add(u"m1", u"Page0.A", &a);
  EXPECT_EQ(d.GetObject(u"m1"), &a);
  // Another letter case finds the same entry, and it must not disturb the answer for the first
  // spelling, which is asked for again right after.
  EXPECT_EQ(d.GetObject(u"M1"), &a);
  EXPECT_EQ(d.GetObject(u"m1"), &a);
  // Odd numbers get a and even ones b, so neighbours differ and a remembered answer given for the
  // wrong name would show. The 198 entries share one source name: Add does not need it to be
  // unique.
  for (int i = 2; i < 200; ++i) d.Add(u"m" + IntToStr(i), u"Page0.X", i % 2 ? &a : &b);
  for (int i = 1; i < 200; ++i) EXPECT_EQ(d.GetObject(u"m" + IntToStr(i)), i % 2 ? &a : &b) << i;
  // The lookups above have just answered for m1, so an answer that outlived the entries would show
  // here as a stale pointer. Adding m1 again with b checks the same for a changed object.
  d.Clear();
  EXPECT_EQ(d.GetObject(u"m1"), nullptr);
  d.Add(u"m1", u"Page0.B", &b);
  EXPECT_EQ(d.GetObject(u"m1"), &b);
}

TEST(Dictionary, NamesIgnoreLetterCaseAndStaySorted) {
  TfrxDictionary d;
  int dummy = 0;
  // An int stands behind this pointer, so the dictionary may store, compare and return it but must
  // not read it as a component.
  auto* obj = reinterpret_cast<TfrxComponent*>(&dummy);
  d.Add(u"M1", u"Page0.Memo1", obj);
  // M1 counts as taken for the base m, so the next free name is m2.
  EXPECT_EQ(d.CreateUniqueName(u"m"), u"m2");
  EXPECT_EQ(d.GetObject(u"m1"), obj);
  EXPECT_EQ(d.GetSourceName(u"m1"), u"Page0.Memo1");
  EXPECT_EQ(d.GetObject(u"x1"), nullptr);
  EXPECT_EQ(d.GetSourceName(u"x1"), u"");
  // The alias number comes from the names already taken, not from the source name: Page0.Memo10
  // becomes m2.
  d.AddUnique(u"m", u"Page0.Memo10", nullptr);
  d.Add(u"b1", u"Page0.Band1", nullptr);
  ASSERT_EQ(d.Names().Count(), 3);
  EXPECT_EQ(d.Names()[0], u"b1");
  EXPECT_EQ(d.Names()[1], u"M1");
  EXPECT_EQ(d.Names()[2], u"m2");
  // Names() is sorted while SourceNames() keeps the order of adding. Page0.Band1 was added third
  // and sits at 2, but its alias b1 is at 0, so an index into one list does not fit the other.
  EXPECT_EQ(d.SourceNames()[2], u"Page0.Band1");
  d.Clear();
  EXPECT_EQ(d.GetObject(u"m1"), nullptr);
  EXPECT_EQ(d.CreateUniqueName(u"m"), u"m1");
}

// ---- registration ----------------------------------------------------------------------------

TEST_F(PreparedPagesTest, RegisteringAPageGivesAliasesAndCopies) {
  auto* picture = new TfrxPictureView(data);
  picture->SetName(u"Picture1");
  picture->Picture()->SetGraphic(gkPNG, std::string("\x89PNG\r\n\x1a\n0000", 12));
  pages->AddSourcePage(page);

  ASSERT_EQ(pages->SourcePages().size(), 1u);
  TfrxReportPage* copy = pages->SourcePages()[0].get();
  EXPECT_EQ(copy->OriginalComponent(), page);
  EXPECT_EQ(copy->Name(), u"Page1");
  // Bands get "b", memos "m", pictures "p", numbered per base in registration order.
  EXPECT_EQ(title->AliasName(), u"b1");
  EXPECT_EQ(titleMemo->AliasName(), u"m1");
  EXPECT_EQ(data->AliasName(), u"b2");
  EXPECT_EQ(cells[0]->AliasName(), u"m2");
  // The title's memo took m1, so cell i gets the number i + 2: cells[0] is m2 and cells[3] is m5.
  EXPECT_EQ(cells[3]->AliasName(), u"m5");
  EXPECT_EQ(picture->AliasName(), u"p1");
  EXPECT_EQ(footer->AliasName(), u"b3");
  // The prefix is Page0 although the page is named Page1, so a source name cannot be split to find
  // the page by its Name.
  EXPECT_EQ(pages->Dictionary()->GetSourceName(u"m2"), u"Page0.Cell1");

  TfrxComponent* source = pages->SourceObjectOf(u"m2");
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->OriginalComponent(), cells[0]);
  // The link runs both ways: the copy's original is the template object, and registering sets the
  // template object's original to the copy. Writing an object later can thus start from the
  // template and reach its copy.
  EXPECT_EQ(cells[0]->OriginalComponent(), source);
  EXPECT_EQ(source->AliasName(), u"m2");
  EXPECT_EQ(source->Parent(), pages->SourceObjectOf(u"b2"));
  // The copy's base name holds its full property text.
  EXPECT_EQ(source->BaseName().substr(0, 13), u"TfrxMemoView ");
  // A zero is written out too, so the base text does not leave a property out for being zero.
  EXPECT_NE(source->BaseName().find(u"Left=\"0\""), UnicodeString::npos);
  // Pictures stay out of the copies, and the template keeps its own.
  auto* pictureCopy = dynamic_cast<TfrxPictureView*>(pages->SourceObjectOf(u"p1"));
  ASSERT_NE(pictureCopy, nullptr);
  EXPECT_FALSE(pictureCopy->Picture()->HasGraphic());
  EXPECT_TRUE(picture->IsPictureStored());
}

TEST_F(PreparedPagesTest, ObjectsThatAreNotPreviewVisibleGetNoCopy) {
  // Clears this one flag and leaves the other style bits as they were.
  cells[1]->SetfrComponentStyle(cells[1]->frComponentStyle() & ~csPreviewVisible);
  pages->AddSourcePage(page);
  EXPECT_EQ(cells[1]->AliasName(), u"");
  // The skipped cell uses up no number: cells[2] gets m3, which cells[1] would have had. The
  // copied band holds three of the four cells.
  EXPECT_EQ(cells[2]->AliasName(), u"m3");
  EXPECT_EQ(pages->SourceObjectOf(u"b2")->Objects().size(), 3u);
}

TEST_F(PreparedPagesTest, ObjectsMadeDuringTheRunTakeTheFirstLetterOfTheirBase) {
  pages->AddSourcePage(page);
  // This band has no parent, so it belongs to no template page. AddToSourcePage gives it a copy on
  // the registered page, which is what makes differences possible for it later.
  TfrxMasterData extra(nullptr);
  extra.SetName(u"Extra");
  pages->AddToSourcePage(&extra);
  // Bands are not special here: "MasterData" gives "m".
  EXPECT_EQ(extra.AliasName(), u"m6");
  TfrxComponent* copy = extra.OriginalComponent();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Parent(), pages->SourcePages()[0].get());
  // The copy is not called Extra. It gets a numbered name made from its class, and the dictionary
  // records that made name as the source name.
  EXPECT_EQ(copy->Name(), u"MasterData2");
  EXPECT_EQ(pages->Dictionary()->GetSourceName(u"m6"), u"Page0.MasterData2");
}

// ---- writing and rebuilding ------------------------------------------------------------------

TEST_F(PreparedPagesTest, ObjectsAreStoredAsTheirDifferences) {
  pages->AddSourcePage(page);
  pages->BeginPass();
  pages->AddPage(page);
  // These changes come after registration, so they differ from the copy and must appear in the
  // stored element. Made before AddSourcePage, they would be part of the copy instead.
  data->SetTop(40);
  cells[0]->SetText(u"Hello");
  pages->AddObject(data);
  TfrxXMLItem* item = pages->CurrentPageItem();
  // The element is named after the registered source page, not after the class, which is how
  // rebuilding knows where to take everything that is not stored.
  ASSERT_EQ(item->Name(), u"page0");
  ASSERT_EQ(item->Count(), 1);
  TfrxXMLItem* band = item->GetItems(0);
  EXPECT_EQ(band->Name(), u"b2");
  EXPECT_EQ(band->GetProp(u"t"), u"40");
  ASSERT_EQ(band->Count(), 4);
  EXPECT_EQ(band->GetItems(0)->Name(), u"m2");
  EXPECT_EQ(band->GetItems(0)->GetProp(u"u"), u"Hello") << UnicodeToUtf8(band->GetItems(0)->Text());
  // The cell has not moved since registration, so its element carries no l.
  EXPECT_FALSE(band->GetItems(0)->PropExists(u"l"));
}

// Numbers in differences follow the decimal separator in force when they are written, also for
// a value written before under another separator; pages rebuild from either form.
TEST_F(PreparedPagesTest, NumbersFollowTheDecimalSeparatorOfTheirTime) {
  // The separator is shared by the whole process. The destructor puts it back on every way out,
  // including an ASSERT that leaves the test early, so later tests do not run with a comma.
  struct RestoreSeparator {
    char16_t saved = FormatSettings().DecimalSeparator;
    ~RestoreSeparator() { FormatSettings().DecimalSeparator = saved; }
  } restore;
  pages->AddSourcePage(page);
  pages->BeginPass();
  pages->AddPage(page);
  const struct {
    char16_t separator;
    double top;
    const char16_t* text;
  } cases[] = {{u'.', 40.25, u"40.25"}, {u',', 40.25, u"40,25"}, {u'.', 40.25, u"40.25"}, {u',', -3.5, u"-3,5"}};
  for (const auto& c : cases) {
    FormatSettings().DecimalSeparator = c.separator;
    data->SetTop(c.top);
    pages->AddObject(data);
    TfrxXMLItem* item = pages->CurrentPageItem();
    // Each AddObject appends one band to the same page, so the last element is the one just
    // written. The value 40.25 is written three times, with a dot, a comma and a dot again, so a
    // text kept from an earlier write would fail here.
    EXPECT_EQ(item->GetItems(item->Count() - 1)->GetProp(u"t"), c.text);
  }
  // All four bands are read back with the dot in force, so 40,25 and -3,5 have to be understood
  // although their separator is no longer the current one.
  FormatSettings().DecimalSeparator = u'.';
  TfrxReportPage* built = pages->GetPage(0);
  ASSERT_EQ(built->Objects().size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_DOUBLE_EQ(built->Objects()[i]->Top(), cases[i].top);
}

TEST_F(PreparedPagesTest, InvisibleObjectsAreLeftOut) {
  pages->AddSourcePage(page);
  pages->BeginPass();
  pages->AddPage(page);
  cells[2]->SetVisible(false);
  pages->AddObject(data);
  EXPECT_EQ(pages->CurrentPageItem()->GetItems(0)->Count(), 3);
  footer->SetVisible(false);
  // A hidden band adds no element at all, not even an empty one, so the page still has just the
  // data band.
  pages->AddObject(footer);
  EXPECT_EQ(pages->CurrentPageItem()->Count(), 1);
}

// An object the template does not know (a script made it while the report prepared) is written
// whole; it keeps the name it was given, on the page, in the saved file and after opening it,
// while an unnamed one stays unnamed.
TEST_F(PreparedPagesTest, ObjectsWithoutSourceAreWrittenWhole) {
  pages->AddSourcePage(page);
  pages->BeginPass();
  pages->AddPage(page);
  TfrxMemoView loose(nullptr);
  loose.SetName(u"Loose");
  loose.SetText(u"free");
  loose.SetBounds(5, 6, 7, 8);
  pages->AddObject(&loose);
  pages->AddObject(&loose);
  TfrxMemoView unnamed(nullptr);
  unnamed.SetText(u"anon");
  pages->AddObject(&unnamed);
  TfrxXMLItem* item = pages->CurrentPageItem()->GetItems(0);
  // With no alias to name it, the element takes the class name and carries its own properties.
  EXPECT_EQ(item->Name(), u"TfrxMemoView");
  // The name comes first in the text and takes 13 characters with its closing space. The last part
  // of this test cuts out exactly that piece.
  EXPECT_EQ(item->Text().substr(0, 13), u"Name=\"Loose\" ");
  EXPECT_EQ(item->GetProp(u"Left"), u"5");
  EXPECT_FALSE(pages->CurrentPageItem()->GetItems(2)->PropExists(u"Name"));
  pages->Finish();

  TfrxReport other;
  auto* opened = dynamic_cast<TfrxPreviewPages*>(other.PreviewPages());
  TMemoryStream file(SaveBytes());
  opened->LoadFromStream(file);
  // The same checks run on the store that wrote the objects and on the one that opened the saved
  // bytes, so both ways of rebuilding must agree.
  for (TfrxPreviewPages* store : {pages, opened}) {
    TfrxReportPage* built = store->GetPage(0);
    ASSERT_EQ(built->Objects().size(), 3u);
    // The same name twice on one page, as a template object's copies have it on every row.
    for (int i : {0, 1}) {
      auto* memo = dynamic_cast<TfrxMemoView*>(built->Objects()[i]);
      ASSERT_NE(memo, nullptr);
      EXPECT_EQ(memo->Name(), u"Loose");
      // Text comes back as lines, each ended by a line break, although it was set without one.
      EXPECT_EQ(memo->Text(), u"free\r\n");
      EXPECT_DOUBLE_EQ(memo->Top(), 6);
    }
    EXPECT_EQ(built->Objects()[2]->Name(), u"");
    EXPECT_EQ(dynamic_cast<TfrxMemoView*>(built->Objects()[2])->Text(), u"anon\r\n");
  }

  // A file written before whole objects carried names still opens: the object has none.
  std::string old = SaveBytes();
  const size_t at = old.find("Name=\"Loose\" ");
  ASSERT_NE(at, std::string::npos);
  // find stops at the first match, so the first object loses its name and the second, an equal
  // copy, keeps it. That shows that a missing name affects no other object.
  old.erase(at, 13);
  TfrxReport older;
  auto* olderPages = dynamic_cast<TfrxPreviewPages*>(older.PreviewPages());
  TMemoryStream olderFile(old);
  olderPages->LoadFromStream(olderFile);
  TfrxReportPage* built = olderPages->GetPage(0);
  ASSERT_EQ(built->Objects().size(), 3u);
  EXPECT_EQ(built->Objects()[0]->Name(), u"");
  EXPECT_EQ(built->Objects()[1]->Name(), u"Loose");
}

TEST_F(PreparedPagesTest, FirstPassStoresTheCommonDifferenceOnly) {
  report->EngineOptions()->SetDoublePass(true);
  // Two conditions make this a first pass: the report asks for two passes and the engine is not in
  // the final one.
  engine->SetFinalPass(false);
  pages->AddSourcePage(page);
  pages->BeginPass();
  pages->AddPage(page);
  cells[0]->SetText(u"first pass");
  data->SetTop(20);
  pages->AddObject(data);
  TfrxXMLItem* memo = pages->CurrentPageItem()->GetItems(0)->GetItems(0);
  // The text was changed, yet it is not stored. The band's t is, so positions can be relied on in
  // a first pass while texts cannot.
  EXPECT_FALSE(memo->PropExists(u"u"));
  EXPECT_EQ(pages->CurrentPageItem()->GetItems(0)->GetProp(u"t"), u"20");
}

// A first-pass difference has no text: the rebuilt memo keeps its template's text; the final
// pass's text replaces it.
TEST_F(PreparedPagesTest, MemosWithoutTextInTheirDifferenceKeepTheTemplateText) {
  report->EngineOptions()->SetDoublePass(true);
  cells[1]->SetText(u"[Template]");
  pages->AddSourcePage(page);
  pages->BeginPass();
  engine->SetFinalPass(false);
  pages->AddPage(page);
  cells[1]->SetText(u"first pass");
  pages->AddObject(data);
  // Switching in the middle of the page puts a first-pass band and a final one side by side, so
  // one rebuilt page shows both results.
  engine->SetFinalPass(true);
  cells[1]->SetText(u"final");
  pages->AddObject(data);
  TfrxReportPage* built = pages->GetPage(0);
  ASSERT_EQ(built->Objects().size(), 2u);
  auto* first = dynamic_cast<TfrxMemoView*>(built->Objects()[0]->Objects()[1]);
  auto* last = dynamic_cast<TfrxMemoView*>(built->Objects()[1]->Objects()[1]);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(first->Text(), u"[Template]\r\n");
  EXPECT_EQ(last->Text(), u"final\r\n");
}

// Nested properties of the template (font, frame, fill, display format) come back on every
// rebuilt memo, whatever kind of fill the template has.
TEST_F(PreparedPagesTest, NestedTemplatePropertiesComeBack) {
  cells[0]->Font()->SetStyle(1 << fsBold);
  cells[0]->Frame()->SetTyp(15);
  cells[0]->DisplayFormat()->SetFormatStr(u"%2.2f");
  // The fill type has to be set first: the next line casts Fill() to the gradient class and uses
  // the result without a check.
  cells[1]->SetFillType(ftGradient);
  dynamic_cast<TfrxGradientFill*>(cells[1]->Fill())->SetStartColor(255);
  // All the settings above must be in place before this call, since they have to be part of the
  // registered template for the differences to leave them out.
  Prepare(2, 3);
  for (int p = 0; p < 2; ++p) {
    TfrxReportPage* built = pages->GetPage(p);
    for (TfrxComponent* band : built->Objects()) {
      if (!dynamic_cast<TfrxMasterData*>(band)) continue;
      auto* a = dynamic_cast<TfrxMemoView*>(band->Objects()[0]);
      auto* b = dynamic_cast<TfrxMemoView*>(band->Objects()[1]);
      ASSERT_NE(a, nullptr);
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(a->Font()->Style(), 1 << fsBold);
      EXPECT_EQ(a->Frame()->Typ(), 15);
      EXPECT_EQ(a->DisplayFormat()->FormatStr(), u"%2.2f");
      auto* fill = dynamic_cast<TfrxGradientFill*>(b->Fill());
      ASSERT_NE(fill, nullptr);
      EXPECT_EQ(fill->StartColor(), 255);
    }
  }
}

TEST_F(PreparedPagesTest, PagesRebuildToWhatWasWritten) {
  Prepare(3, 5);
  ASSERT_EQ(pages->Count(), 3);
  for (int p = 0; p < 3; ++p) ExpectPage(p, 5);
  TfrxReportPage* built = pages->GetPage(1);
  // Every page built from one source page bears its name, so the second page is also Page1. The
  // name does not tell pages apart; the index does.
  EXPECT_EQ(built->Name(), u"Page1");
  EXPECT_EQ(built->ClassName(), u"TfrxReportPage");
}

TEST_F(PreparedPagesTest, PageSizeComesFromTheSourcePage) {
  Prepare(2, 1);
  const TPoint size = pages->GetPageSize(1);
  EXPECT_EQ(size.X, Round(page->Width()));
  EXPECT_EQ(size.Y, Round(page->Height()));
  EXPECT_GT(size.X, 0);
  // An index past the end gives a size of 0 by 0 here, whereas GetPage raises for the same index.
  const TPoint none = pages->GetPageSize(2);
  EXPECT_EQ(none.X, 0);
  EXPECT_EQ(none.Y, 0);
}

TEST_F(PreparedPagesTest, EmptyStoreHasNoPages) {
  EXPECT_EQ(pages->Count(), 0);
  // An empty store answers with null instead of raising. Once it holds pages, an index out of
  // range raises EListError, so callers have to expect both.
  EXPECT_EQ(pages->GetPage(0), nullptr);
  EXPECT_EQ(pages->GetPageSize(0).X, 0);
  EXPECT_EQ(pages->CurPage(), -1);
}

TEST_F(PreparedPagesTest, IndexOutOfRangeRaises) {
  Prepare(2, 1);
  EXPECT_THROW(pages->GetPage(2), EListError);
  EXPECT_THROW(pages->GetPage(-1), EListError);
}

// ---- the page cache --------------------------------------------------------------------------

TEST_F(PreparedPagesTest, CacheReturnsTheSamePageAndMovesItToTheFront) {
  Prepare(4, 2);
  TfrxReportPage* first = pages->GetPage(0);
  pages->GetPage(1);
  EXPECT_EQ(pages->GetPage(0), first);
  // Three requests leave two entries, because the second request for page 0 was answered from the
  // cache.
  EXPECT_EQ(pages->PageCacheCount(), 2);
}

TEST_F(PreparedPagesTest, CacheKeepsAtMostPagesInCacheButAlwaysOne) {
  Prepare(5, 1);
  report->PreviewOptions()->FPagesInCache = 2;
  for (int i = 0; i < 5; ++i) pages->GetPage(i);
  EXPECT_EQ(pages->PageCacheCount(), 2);
  pages->DropCachedPages();
  // A limit of 0 works as 1: the page just asked for stays, and page 3 then takes the place of
  // page 0. The cache was emptied before so that the count starts afresh.
  report->PreviewOptions()->FPagesInCache = 0;
  pages->GetPage(0);
  EXPECT_EQ(pages->PageCacheCount(), 1);
  TfrxReportPage* last = pages->GetPage(3);
  EXPECT_EQ(pages->PageCacheCount(), 1);
  EXPECT_EQ(pages->GetPage(3), last);
}

TEST_F(PreparedPagesTest, WhileTheBuilderRunsTheCacheIsNotConsulted) {
  Prepare(2, 1);
  TfrxReportPage* first = pages->GetPage(0);
  engine->SetRunning(true);
  TfrxReportPage* again = pages->GetPage(0);
  // The rebuild may have freed the first page, and the new one may even lie at the same address.
  // So first is tested only for null and not compared with again.
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(pages->PageCacheCount(), 1);
  engine->SetRunning(false);
  // The page built during the run took over the cache entry, and it is the one handed out once the
  // engine has stopped.
  EXPECT_EQ(pages->GetPage(0), again);
}

// ---- pages and passes ------------------------------------------------------------------------

TEST_F(PreparedPagesTest, WriteOverReentersTheNextPageAndAddAppends) {
  Prepare(3, 1);
  pages->SetCurPage(0);
  pages->SetAddPageAction(apWriteOver);
  // Writing over moves from page 0 to the existing page 1 and creates nothing, so the list of
  // logical page numbers also stays at three.
  pages->AddPage(page);
  EXPECT_EQ(pages->Count(), 3);
  EXPECT_EQ(pages->CurPage(), 1);
  EXPECT_EQ(pages->XMLDoc()->Root()->FindItem(u"logicalpagenumbers")->Count(), 3);
  pages->SetCurPage(0);
  pages->SetAddPageAction(apAdd);
  pages->AddPage(page);
  EXPECT_EQ(pages->Count(), 4);
  EXPECT_EQ(pages->CurPage(), 3);
  // apAdd holds for one AddPage and then falls back to apWriteOver. It also appends at the end
  // whatever the current page is: from page 0 the new page is number 3.
  EXPECT_EQ(pages->AddPageAction(), apWriteOver);
}

TEST_F(PreparedPagesTest, PagesFromTheThirdOnMayBeUnloaded) {
  Prepare(4, 1);
  TfrxXMLItem* list = pages->XMLDoc()->Root()->FindItem(u"previewpages");
  EXPECT_FALSE(list->GetItems(0)->Unloadable());
  EXPECT_FALSE(list->GetItems(1)->Unloadable());
  EXPECT_TRUE(list->GetItems(2)->Unloadable());
  EXPECT_TRUE(list->GetItems(3)->Unloadable());
}

TEST_F(PreparedPagesTest, ClearFirstPassPagesOnAnEmptyStoreKeepsAnchorsAndNumbers) {
  report->EngineOptions()->SetDoublePass(true);
  engine->SetFinalPass(false);
  pages->Initialize();
  pages->AddSourcePage(page);
  pages->BeginPass();
  WritePage(0, 2);
  pages->Outline()->LevelRoot();
  pages->Outline()->AddItem(u"Chapter", 5);
  pages->AddAnchor(u"here");
  WritePage(1, 2);
  pages->ClearFirstPassPages();
  TfrxXMLItem* root = pages->XMLDoc()->Root();
  EXPECT_EQ(root->FindItem(u"previewpages")->Count(), 0);
  EXPECT_EQ(root->FindItem(u"outline")->Count(), 0);
  // The anchor and the two page numbers outlive the pages they came from, so they can still be
  // read while the final pass writes. Pages and outline go, as that pass produces them again.
  EXPECT_EQ(root->FindItem(u"anchors")->Count(), 1);
  EXPECT_EQ(root->FindItem(u"logicalpagenumbers")->Count(), 2);
  EXPECT_EQ(pages->CurPage(), -1);
}

TEST_F(PreparedPagesTest, ClearFirstPassPagesAfterEarlierPagesKeepsThem) {
  Prepare(2, 2);
  pages->Outline()->LevelRoot();
  pages->Outline()->AddItem(u"old", 0);
  pages->SetCurPage(1);
  // BeginPass marks where the new pass starts, so the current page must be set before it. Here the
  // mark lies at the end of page 1, after the bands already there.
  pages->BeginPass();
  // The second report appends on the last page, then on new pages.
  pages->AddObject(data);
  pages->Outline()->LevelRoot();
  pages->Outline()->AddItem(u"new", 0);
  pages->SetAddPageAction(apAdd);
  pages->AddPage(page);
  pages->AddObject(data);
  EXPECT_EQ(pages->Count(), 3);
  pages->SetCurPage(2);
  pages->ClearFirstPassPages();
  EXPECT_EQ(pages->Count(), 2);
  EXPECT_EQ(pages->CurPage(), 1);
  // Page 1 held three bands before the pass. The one appended to it is cut off again, while the
  // page itself stays and page 2 disappears whole.
  EXPECT_EQ(pages->XMLDoc()->Root()->FindItem(u"previewpages")->GetItems(1)->Count(), 3);
  pages->Outline()->LevelRoot();
  EXPECT_EQ(pages->Outline()->Count(), 1);
}

TEST_F(PreparedPagesTest, PreparingAgainWithoutClearingAppends) {
  Prepare(3, 1);
  Prepare(2, 1);
  EXPECT_EQ(pages->Count(), 5);
  EXPECT_EQ(pages->SourcePages().size(), 2u);
  // The first run took b1 to b3 for title, data and footer, so the second registration of the same
  // page gives b4 to b6. The template object carries the latest alias.
  EXPECT_EQ(data->AliasName(), u"b5");
  pages->SetCurPage(3);
  // Logical numbers start again with each run: index 3 is the first page of the second run, hence
  // 1.
  EXPECT_EQ(pages->GetLogicalPageNo(), 1);
  ExpectPage(3, 1, 0);
  ExpectPage(4, 1, 1);
}

TEST_F(PreparedPagesTest, UpdatePageDimensionsMakesACustomPaper) {
  pages->AddSourcePage(page);
  // Pixels come in and millimetres are kept. At 3.77953 pixels per millimetre, 3779.53 gives 1000
  // and 7559.06 gives 2000.
  pages->UpdatePageDimensions(page, 3779.53, 7559.06);
  TfrxReportPage* copy = pages->SourcePages()[0].get();
  EXPECT_EQ(copy->PaperSize(), 256);
  EXPECT_NEAR(copy->PaperWidth(), 1000, 1e-6);
  EXPECT_NEAR(copy->PaperHeight(), 2000, 1e-6);
}

TEST_F(PreparedPagesTest, PagesRebuiltAfterNewDimensionsHaveThem) {
  pages->AddSourcePage(page);
  pages->BeginPass();
  pages->AddPage(page);
  pages->AddObject(data);
  const double width = pages->GetPage(0)->PaperWidth();
  EXPECT_NE(pages->GetPage(0)->PaperSize(), 256);
  pages->UpdatePageDimensions(page, 3779.53, 7559.06);
  // The checks above left a page with the old size in the cache. It has to go so that the next
  // GetPage builds from the changed source page.
  pages->DropCachedPages();
  TfrxReportPage* built = pages->GetPage(0);
  EXPECT_EQ(built->PaperSize(), 256);
  EXPECT_NEAR(built->PaperWidth(), 1000, 1e-6);
  EXPECT_NEAR(built->PaperHeight(), 2000, 1e-6);
  EXPECT_NE(built->PaperWidth(), width);
  EXPECT_EQ(built->Objects().size(), 1u);
}

// ---- editing ---------------------------------------------------------------------------------

TEST_F(PreparedPagesTest, EditingPages) {
  Prepare(3, 2);
  pages->AddEmptyPage(1);
  ASSERT_EQ(pages->Count(), 4);
  EXPECT_EQ(pages->GetPage(1)->Objects().size(), 0u);
  // The page that was at index 1 has moved to 2, but its content is still that written for page 1,
  // which the last argument says.
  ExpectPage(2, 2, 1);
  pages->DeletePage(1);
  ASSERT_EQ(pages->Count(), 3);
  ExpectPage(1, 2);

  TfrxReportPage* p = pages->GetPage(2);
  dynamic_cast<TfrxMemoView*>(p->Objects()[0]->Objects()[0])->SetText(u"edited");
  pages->ModifyPage(2, p);
  TfrxXMLItem* item = pages->XMLDoc()->Root()->FindItem(u"previewpages")->GetItems(2);
  // An edited page is stored whole under its class name and no longer as differences from page0.
  EXPECT_EQ(item->Name(), u"TfrxReportPage");
  // Pages from index 2 on are normally marked as unloadable; storing an edited page takes that
  // mark away.
  EXPECT_FALSE(item->Unloadable());
  TfrxReportPage* rebuilt = pages->GetPage(2);
  EXPECT_EQ(dynamic_cast<TfrxMemoView*>(rebuilt->Objects()[0]->Objects()[0])->Text(), u"edited\r\n");
  EXPECT_EQ(rebuilt->Objects().size(), 3u);

  pages->DeletePage(0);
  pages->DeletePage(0);
  // One page is left by now, and DeletePage does not remove the last one.
  pages->DeletePage(0);
  EXPECT_EQ(pages->Count(), 1);
}

TEST_F(PreparedPagesTest, EditingAnEmptyStoreDoesNothing) {
  pages->AddEmptyPage(0);
  pages->DeletePage(0);
  EXPECT_EQ(pages->Count(), 0);
}

TEST_F(PreparedPagesTest, AddFromAppendsPagesAnchorsAndOutline) {
  Prepare(2, 2);
  TfrxReport other;
  auto* otherPages = dynamic_cast<TfrxPreviewPages*>(other.PreviewPages());
  ASSERT_NE(otherPages, nullptr);
  {
    // Prepare the other report from the same template page: swap the stores' roles.
    StubEngine otherEngine(&other);
    otherEngine.SetFinalPass(true);
    otherPages->SetEngine(&otherEngine);
    // Registering the page here gives the template objects new aliases and new copies, those of
    // this store. The first store must have finished writing before this point.
    otherPages->AddSourcePage(page);
    otherPages->BeginPass();
    // The fixture's WritePage writes to whatever store the pages member points to, so the pointers
    // trade places until the second swap.
    std::swap(pages, otherPages);
    WritePage(0, 3);
    pages->Outline()->LevelRoot();
    pages->Outline()->AddItem(u"Top", 10);
    pages->Outline()->AddItem(u"Inner", 20);
    otherEngine.SetCurY(33);
    pages->AddAnchor(u"a");
    std::swap(pages, otherPages);
    otherPages->Finish();
    // The engine lives only in this block, so the store has to let go of it before it is
    // destroyed.
    otherPages->SetEngine(nullptr);
  }
  pages->AddFrom(&other);
  ASSERT_EQ(pages->Count(), 3);
  EXPECT_EQ(pages->XMLDoc()->Root()->FindItem(u"previewpages")->GetItems(2)->Name(), u"TfrxReportPage");
  // Anchor pages count from one and outline pages from zero. The other report's first page lands
  // behind two pages, at index 2, so the anchor says 3 and the outline items below say 2.
  EXPECT_EQ(pages->GetAnchorPage(u"a"), 3);
  pages->Outline()->LevelRoot();
  ASSERT_EQ(pages->Outline()->Count(), 1);
  UnicodeString text;
  int32_t p = -1, top = -1;
  pages->Outline()->GetItem(0, text, p, top);
  EXPECT_EQ(text, u"Top");
  EXPECT_EQ(p, 2);
  EXPECT_EQ(top, 10);
  // Inner was added straight after Top and so became its child. It is reached by going down into
  // item 0, not at the root level.
  pages->Outline()->LevelDown(0);
  ASSERT_EQ(pages->Outline()->Count(), 1);
  pages->Outline()->GetItem(0, text, p, top);
  EXPECT_EQ(text, u"Inner");
  EXPECT_EQ(p, 2);
  // The other report's last page bottom: title 40 + 3 rows of 20.
  EXPECT_DOUBLE_EQ(pages->LastY(), 100);
  TfrxReportPage* appended = pages->GetPage(2);
  ASSERT_EQ(appended->Objects().size(), 5u);
  EXPECT_EQ(dynamic_cast<TfrxMemoView*>(appended->Objects()[1]->Objects()[0])->Text(), RowText(0, 0, 0) + u"\r\n");
}

TEST_F(PreparedPagesTest, ClearEmptiesEverything) {
  Prepare(3, 2);
  // Puts a page in the cache, so that the count of 0 after Clear proves something.
  pages->GetPage(0);
  pages->Clear();
  EXPECT_EQ(pages->Count(), 0);
  EXPECT_EQ(pages->CurPage(), -1);
  EXPECT_EQ(pages->PageCacheCount(), 0);
  EXPECT_TRUE(pages->SourcePages().empty());
  EXPECT_EQ(pages->Dictionary()->Names().Count(), 0);
  EXPECT_EQ(pages->XMLDoc()->Root()->Count(), 0);
  EXPECT_EQ(pages->XMLDoc()->Root()->Name(), u"preparedreport");
}

TEST_F(PreparedPagesTest, ProgressReachesTheHost) {
  std::vector<std::pair<int, int>> calls;
  report->OnProgressStart = [&](TfrxReport*, TfrxProgressType t, int32_t n) { calls.emplace_back(0, n); };
  report->OnProgress = [&](TfrxReport*, TfrxProgressType t, int32_t n) { calls.emplace_back(1, n); };
  report->OnProgressStop = [&](TfrxReport*, TfrxProgressType t, int32_t n) { calls.emplace_back(2, n); };
  Prepare(2, 1);
  // The first number tells which callback ran: 0 start, 1 progress, 2 stop. Progress counts pages
  // from one, while start and stop both pass 0.
  std::vector<std::pair<int, int>> expected = {{0, 0}, {1, 1}, {1, 2}, {2, 0}};
  EXPECT_EQ(calls, expected);
}

}  // namespace
}  // namespace vemora::test

namespace vemora::test {
namespace {

TEST_F(PreparedPagesTest, InitializeTakesThePictureAndTemporaryFileSettings) {
  report->PreviewOptions()->FPictureCacheInFile = true;
  report->EngineOptions()->SetTempDir(u"/tmp");
  // The settings reach the picture cache and the document in this call, so they must be set before
  // it.
  pages->Initialize();
  EXPECT_TRUE(pages->PictureCache()->UseFileCache());
  EXPECT_EQ(pages->PictureCache()->TempDir(), u"/tmp");
  EXPECT_EQ(pages->XMLDoc()->TempDir(), u"/tmp");
}

TEST_F(PreparedPagesTest, APageThatWasNeverRegisteredIsKeptWhole) {
  pages->AddSourcePage(page);
  pages->BeginPass();
  TfrxReportPage loose(nullptr);
  loose.SetPaperSize(256);
  loose.SetPaperWidth(100);
  loose.SetPaperHeight(50);
  pages->AddPage(&loose);
  data->SetTop(5);
  pages->AddObject(data);
  TfrxXMLItem* item = pages->CurrentPageItem();
  EXPECT_EQ(item->Name(), u"TfrxReportPage");
  // The data band is registered and has an alias, yet on a page kept whole it is written under its
  // class name too, with its four cells inside it.
  EXPECT_EQ(item->GetItems(0)->Name(), u"TfrxMasterData");
  pages->Finish();
  TfrxReportPage* built = pages->GetPage(0);
  EXPECT_NEAR(built->PaperWidth(), 100, 1e-9);
  ASSERT_EQ(built->Objects().size(), 1u);
  EXPECT_EQ(built->Objects()[0]->Objects().size(), 4u);
  EXPECT_DOUBLE_EQ(built->Objects()[0]->Top(), 5);
}

}  // namespace
}  // namespace vemora::test
