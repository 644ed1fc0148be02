// The data step of views and memo views: expressions between delimiters with their formats,
// HideZeros, highlights, suppression of repeated texts, the flow into another memo, the
// page-count macro, data fields, and the tag and hyperlink of views.

#include <gtest/gtest.h>

#include <map>

#include "RunFakes.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxBands.h"
#include "report/frxCollections.h"
#include "report/frxDataSet.h"
#include "report/frxHyperlink.h"
#include "report/frxMemoView.h"
#include "report/frxPages.h"
#include "report/frxReport.h"

namespace vemora::test {
namespace {

// Text lines without their last line break.
UnicodeString Shown(const TfrxCustomMemoView& m) {
  // Works on a copy, so the memo is untouched. "a\r\nb\r\n" becomes "a\r\nb": breaks between lines
  // stay.
  UnicodeString s = m.Text();
  while (!s.empty() && (s.back() == u'\n' || s.back() == u'\r')) s.pop_back();
  return s;
}

// Builds a report with one page, one band and one memo, and records each name the report asks the
// host for. The tests feed the memo through Values and look at Asked to see how a text was cut
// into expressions.
class MemoData : public ::testing::Test {
 protected:
  MemoData() : Report(std::make_unique<TfrxReport>()) {
    Report->EngineOptions()->SetNewSilentMode(simSilent);
    Page = new TfrxReportPage(Report.get());
    Page->SetName(u"Page1");
    Band = new TfrxMasterData(Page);
    Band->SetName(u"MasterData1");
    Memo = new TfrxMemoView(Band);
    Memo->SetName(u"Memo1");
    // The name is recorded even when Values has no entry. Value is then left alone, and the report
    // goes on to evaluate the text itself, which is how "[1 + 2]" still gives 3.
    Report->OnGetValue = [this](const UnicodeString& Name, Variant& Value) {
      Asked.push_back(Name);
      auto it = Values.find(Name);
      if (it != Values.end()) Value = it->second;
    };
  }

  // One output of the memo: the text it shows after its data step.
  UnicodeString Output(const UnicodeString& Text) {
    // The order matters: BeforePrint comes before GetData replaces the template with values, and
    // AfterPrint puts the template back, so the shown text has to be read before that last call.
    Memo->SetText(Text);
    Memo->BeforePrint();
    Memo->GetData();
    UnicodeString s = Shown(*Memo);
    Memo->AfterPrint();
    return s;
  }

  // Declared ahead of Report so that it is built before the report and destroyed after it.
  RunFactories Factories;
  std::unique_ptr<TfrxReport> Report;
  TfrxReportPage* Page;
  TfrxBand* Band;
  TfrxMemoView* Memo;
  std::map<UnicodeString, Variant> Values;
  std::vector<UnicodeString> Asked;
};

TEST_F(MemoData, NestedAndQuotedDelimitersMakeOneExpression) {
  // The whole inner text is one name, so the bracket after "a" does not end the expression. In the
  // second case the "]" stands inside quotes and does not end it either.
  Values[u"[a]+1"] = Variant(7);
  EXPECT_EQ(Output(u"x = [[a]+1]!"), u"x = 7!");
  EXPECT_EQ(Asked, std::vector<UnicodeString>{u"[a]+1"});
  Asked.clear();
  Values[u"'x]'"] = Variant(u"q");
  EXPECT_EQ(Output(u"['x]']"), u"q");
  EXPECT_EQ(Asked, std::vector<UnicodeString>{u"'x]'"});
}

TEST_F(MemoData, TextWithoutOpenDelimiterIsLeftAlone) {
  EXPECT_EQ(Output(u"a] b ]"), u"a] b ]");
  EXPECT_TRUE(Asked.empty());
  // The opening and the closing delimiter are given in one string, parted by a comma. After this
  // "[v]" is plain text and only "<%v%>" is evaluated.
  Memo->SetExpressionDelimiters(u"<%,%>");
  Values[u"v"] = Variant(5);
  EXPECT_EQ(Output(u"[v] <%v%>"), u"[v] 5");
}

TEST_F(MemoData, ExpressionsAreEvaluatedBySequence) {
  EXPECT_EQ(Output(u"[1 + 2] and [2 * 3]"), u"3 and 6");
  // Value keeps the result of the last expression in the text, here 2 * 3.
  EXPECT_EQ(Memo->Value().AsInteger(), 6);
  // The template text is back after the output.
  EXPECT_EQ(Shown(*Memo), u"[1 + 2] and [2 * 3]");
}

TEST_F(MemoData, SplitTextIsReusedOnlyWhileTextAndDelimitersStay) {
  Values[u"a"] = Variant(1);
  Values[u"b"] = Variant(2);
  // The value of c looks like an expression itself. It must appear as "[b]" and not as 2.
  Values[u"c"] = Variant(u"[b]");
  for (int row = 0; row < 3; ++row) {
    // The text stays the same over the rows while the value changes, so a reused split must still
    // fetch fresh values. The loop leaves a at 2, which explains the "22!" below.
    Values[u"a"] = Variant(row);
    EXPECT_EQ(Output(u"<[a]|[b]>"), u"<" + IntToStr(row) + u"|2>");
  }
  EXPECT_EQ(Output(u"[b][a]!"), u"22!");
  // An inserted value is not searched for expressions.
  Asked.clear();
  EXPECT_EQ(Output(u"x[c]y"), u"x[b]y");
  EXPECT_EQ(Asked, std::vector<UnicodeString>{u"c"});
  EXPECT_EQ(Output(u"x[c]y"), u"x[b]y");
  Memo->SetExpressionDelimiters(u"{{,}}");
  EXPECT_EQ(Output(u"x[c]y"), u"x[c]y");
  // Both a and b are 2 by now, hence "22", while "[a]" is ordinary text under these delimiters.
  EXPECT_EQ(Output(u"{{a}}{{b}} [a]"), u"22 [a]");
  Memo->SetExpressionDelimiters(u"[,]");
  EXPECT_EQ(Output(u"{{a}}{{b}} [a]"), u"{{a}}{{b}} 2");
}

TEST_F(MemoData, FormatSpecAfterBlankHash) {
  Values[u"Sum"] = Variant(12.5);
  // The character between the digits of the spec becomes the decimal separator: 12.5 gives "12,50"
  // with a comma and "12.50" with a dot.
  EXPECT_EQ(Output(u"[Sum #n%2,2f]"), u"12,50");
  EXPECT_EQ(Output(u"[Sum #n%2.2f]"), u"12.50");
  EXPECT_EQ(Output(u"[Sum #n%d]"), u"12");
  Values[u"When"] = Variant::FromDate(EncodeDate(2024, 3, 5));
  EXPECT_EQ(Output(u"[When #ddd.mm.yyyy]"), u"05.03.2024");
  Values[u"Yes"] = Variant(true);
  // A boolean spec lists the text for false first and the one for true second.
  EXPECT_EQ(Output(u"[Yes #bнет,да]"), U8("да"));
  // A spec holding ")" is part of the expression.
  Values[u"f(x #y)"] = Variant(1);
  EXPECT_EQ(Output(u"[f(x #y)]"), u"1");
}

TEST_F(MemoData, EvaluateBracketTakesOneExpressionWithItsSpec) {
  Values[u"Sum"] = Variant(1234.5);
  Memo->SetText(u"[Sum]");
  // The argument comes without its brackets. A spec inside it wins over the format passed in;
  // without a spec, as in the next call, the number is shown with the locale's comma.
  EXPECT_EQ(Memo->EvaluateBracket(u"Sum #n%2.2f", Memo->Formats()->Add()), u"1234.50");
  EXPECT_EQ(Memo->EvaluateBracket(u"Sum", Memo->Formats()->Items(0)), u"1234,5");
  // The page count is not filled in here. The macro comes back in one fixed spelling, for
  // ExtractMacros to replace later.
  EXPECT_EQ(Memo->EvaluateBracket(u"totalpages#", Memo->Formats()->Items(0)), u"[TotalPages#]");
  EXPECT_EQ(Memo->EvaluateBracket(u"CopyName#", Memo->Formats()->Items(0)), u"[CopyName#]");
  // The same expression with another spec in a changed text is formatted by the new spec.
  EXPECT_EQ(Output(u"[Sum #n%2.1f]"), u"1234.5");
  EXPECT_EQ(Output(u"[Sum #n%2,3f]"), u"1234,500");
  // A spec belongs to its own expression only, so the second Sum falls back to "1234,5".
  EXPECT_EQ(Output(u"[Sum #n%2,3f] [Sum]"), u"1234,500 1234,5");
}

TEST_F(MemoData, TemplateLinesComeBackAfterEveryRowAsTheyWereSet) {
  Values[u"a"] = Variant(u"x");
  // Unlike Output this does not set the text again, so the memo itself must bring its template
  // back for the next row.
  auto row = [&]() {
    Memo->BeforePrint();
    Memo->GetData();
    Memo->AfterPrint();
  };
  Memo->SetText(u"[a]!");
  for (int i = 0; i < 2; ++i) {
    row();
    EXPECT_EQ(Memo->Text(), u"[a]!\r\n");
  }
  // A line holding a break comes back split, as setting the text would make it; the lines
  // known to be plain before do not decide this.
  Memo->Memo()->Clear();
  Memo->Memo()->Add(u"[a]\rtwo");
  for (int i = 0; i < 2; ++i) {
    row();
    // The first pass turns the single item into two, and the second pass must leave those two as
    // they are.
    ASSERT_EQ(Memo->Memo()->Count(), 2);
    EXPECT_EQ((*Memo->Memo())[0], u"[a]");
    EXPECT_EQ((*Memo->Memo())[1], u"two");
  }
  Memo->Memo()->Clear();
  Memo->Memo()->Add(u"[a]");
  Memo->Memo()->Add(u"b\nc");
  row();
  EXPECT_EQ(Memo->Text(), u"[a]\r\nb\r\nc\r\n");
  Memo->SetText(u"plain [a]");
  row();
  EXPECT_EQ(Memo->Text(), u"plain [a]\r\n");
}

TEST_F(MemoData, FormatsApplyInOrderAndTheLastOneRepeats) {
  TfrxFormat* f1 = Memo->Formats()->Add();
  f1->SetKind(fkNumeric);
  f1->SetFormatStr(u"%1.1f");
  TfrxFormat* f2 = Memo->Formats()->Add();
  f2->SetKind(fkNumeric);
  f2->SetFormatStr(u"%1.3f");
  // There are three expressions but two formats: 1 takes the first, 2 takes the second, and 3 uses
  // the second again, giving "3,000".
  EXPECT_EQ(Output(u"[1]|[2]|[3]"), u"1,0|2,000|3,000");
}

TEST_F(MemoData, SeparatorsOfTheFormatReplaceTheLocaleOnes) {
  TfrxFormat* f = Memo->DisplayFormat();
  f->SetKind(fkNumeric);
  f->SetFormatStr(u"%2.2n");
  f->SetDecimalSeparator(u".");
  f->SetThousandSeparator(u",");
  Values[u"Big"] = Variant(1234567.891);
  EXPECT_EQ(Output(u"[Big]"), u"1,234,567.89");
}

TEST_F(MemoData, HideZeros) {
  Memo->SetHideZeros(true);
  // The test for zero has a tolerance: 0.00004 is hidden while 0.001 is shown. The text "0" is not
  // a number and stays, and null gives an empty text with or without a number behind it.
  struct Case {
    Variant Value;
    const char* Expected;
  } cases[] = {{Variant(0), ""},
               {Variant(0.00004), ""},
               {Variant(0.001), "0,001"},
               {Variant(u"0"), "0"},
               {Variant(5), "5"},
               {Variant::Null(), ""}};
  for (const Case& c : cases) {
    Values[u"v"] = c.Value;
    EXPECT_EQ(Output(u"[v]"), U8(c.Expected)) << c.Expected;
  }
}

TEST_F(MemoData, TotalPagesMacroIsDrawnAsThePageCount) {
  // No page has been added to the fake pages, so Page# is 0. The total stays a placeholder,
  // whatever letter case it was written in.
  EXPECT_EQ(Output(u"Page [Page#] of [TOTALPAGES#]"), u"Page 0 of [TotalPages#]");
  Memo->SetText(u"of [TotalPages#] / [totalpages#][COPYNAME#]");
  // ExtractMacros reads the count and the copy number from these fields, so they are set first.
  // There is no name for copy 1 yet, so that macro becomes empty and the text ends after the
  // second 12.
  Memo->TotalPages = 12;
  Memo->CopyNo = 1;
  Memo->ExtractMacros();
  EXPECT_EQ(Shown(*Memo), u"of 12 / 12");
  frxGlobalVariables().SetVariable(u"CopyName1", Variant(u"Копия"));
  Memo->SetText(u"[COPYNAME#]");
  Memo->ExtractMacros();
  EXPECT_EQ(Shown(*Memo), U8("Копия"));
  // The global variables outlive this test, so the entry is removed to keep it out of the others.
  frxGlobalVariables().DeleteVariable(u"CopyName1");
}

TEST_F(MemoData, FirstTrueHighlightIsAppliedAndTheLookComesBack) {
  const int32_t before = Memo->Color();
  const int32_t colors[] = {0x0000FF, 0x00FF00, 0xFF0000};
  // The second and the third condition are both true. Only the second one's colour, 0x00FF00, may
  // be applied, since the search ends at the first match.
  const char16_t* conditions[] = {u"1 = 2", u"1 = 1", u"2 = 2"};
  for (int k = 0; k < 3; ++k) {
    TfrxHighlight* h = Memo->Highlights()->Add();
    h->SetCondition(conditions[k]);
    h->SetColor(colors[k]);
  }
  Memo->SetText(u"x");
  Memo->BeforePrint();
  Memo->GetData();
  EXPECT_EQ(Memo->Color(), 0x00FF00);
  EXPECT_TRUE(Memo->HighlightActivated());
  Memo->AfterPrint();
  EXPECT_EQ(Memo->Color(), before);
  EXPECT_FALSE(Memo->HighlightActivated());
}

TEST_F(MemoData, SuppressRepeatedShowsAValueOnceUntilReset) {
  Memo->SetSuppressRepeated(true);
  EXPECT_EQ(Output(u"same"), u"same");
  EXPECT_EQ(Output(u"same"), u"");
  EXPECT_EQ(Output(u"same"), u"");
  Memo->ResetSuppress();
  EXPECT_EQ(Output(u"same"), u"same");
  EXPECT_EQ(Output(u"other"), u"other");
}

// A memo whose split keeps its first line and hands the rest on.
class FirstLineMemo : public TfrxMemoView {
 public:
  using TfrxMemoView::TfrxMemoView;
  // The whole text is taken as the part still to be drawn; DrawPart then cuts its first line off
  // and leaves the remainder for the next memo.
  void InitPart() override { SetPartMemo(Text()); }
  double DrawPart() override {
    UnicodeString all = PartMemo();
    const size_t br = all.find(u"\r\n");
    SetText(all.substr(0, br));
    // The 2 skips the "\r\n" itself. When there is no break the whole text was kept above, so
    // nothing is left to hand on.
    SetPartMemo(br == UnicodeString::npos ? UnicodeString() : all.substr(br + 2));
    return 0;
  }
};

TEST_F(MemoData, FlowToReceivesWhatDoesNotFit) {
  auto* first = new FirstLineMemo(Band);
  first->SetName(u"First");
  auto* second = new TfrxMemoView(Band);
  second->SetName(u"Second");
  first->SetFlowTo(second);
  // The expressions are evaluated before the text is split: it becomes 2, 3 and 4, of which the
  // first memo keeps the 2.
  first->SetText(u"[1 + 1]\r\n[1 + 2]\r\n[1 + 3]");
  first->GetData();
  EXPECT_EQ(Shown(*first), u"2");
  EXPECT_EQ(Shown(*second), u"3\r\n4");
  // What arrived is finished text, so the second memo must not search it for expressions again.
  EXPECT_FALSE(second->AllowExpressions());
}

// Rows of a host dataset.
class RowsDataSet : public TfrxUserDataSet {
 public:
  using TfrxUserDataSet::TfrxUserDataSet;
  // The field name is ignored: whichever field is asked for gives Current.
  Variant GetValue(const UnicodeString&) override { return Current; }
  UnicodeString GetDisplayText(const UnicodeString&) override { return VarToStr(Current); }
  Variant Current;
};

TEST_F(MemoData, DataFieldGivesTheFieldTextAndHidesZeros) {
  auto* ds = new RowsDataSet(Report.get());
  ds->SetName(u"Rows");
  Report->DataSets()->Add(ds);
  Memo->SetDataSet(ds);
  Memo->SetDataField(u"Qty");
  Memo->SetHideZeros(true);
  ds->Current = Variant(3);
  Memo->GetData();
  EXPECT_EQ(Shown(*Memo), u"3");
  ds->Current = Variant(0);
  Memo->GetData();
  EXPECT_EQ(Shown(*Memo), u"");
  Memo->DisplayFormat()->SetKind(fkNumeric);
  // The field's value now goes through the memo's format, so 2.5 becomes "2,50" with the locale's
  // comma.
  Memo->DisplayFormat()->SetFormatStr(u"%2.2f");
  Memo->SetHideZeros(false);
  ds->Current = Variant(2.5);
  Memo->GetData();
  EXPECT_EQ(Shown(*Memo), u"2,50");
}

TEST_F(MemoData, TagAndHyperlinkExpressionsHoldValuesOnlyDuringTheOutput) {
  Memo->SetTagStr(u"[1+1] and [2*3]");
  // Two expressions joined by a semicolon are evaluated one by one and the semicolon stays, giving
  // "2;4".
  Memo->Hyperlink()->SetValue(u"[1+1];[2+2]");
  Memo->BeforePrint();
  Memo->GetData();
  EXPECT_EQ(Memo->TagStr(), u"2 and 6");
  EXPECT_EQ(Memo->Hyperlink()->Value(), u"2;4");
  Memo->AfterPrint();
  EXPECT_EQ(Memo->TagStr(), u"[1+1] and [2*3]");
  EXPECT_EQ(Memo->Hyperlink()->Value(), u"[1+1];[2+2]");
}

TEST_F(MemoData, LinkExpressionBecomesAStringLiteralOfTheLanguage) {
  // The value holds both kinds of quote, so each language has something to escape: Pascal doubles
  // the apostrophe, while C++Script puts a backslash before each double quote. A URL link takes
  // the value as it is.
  Values[u"Who"] = Variant(u"O'Neil \"J\"");
  Memo->Hyperlink()->SetKind(hkDetailPage);
  Memo->Hyperlink()->SetExpression(u"Who");
  Memo->GetData();
  EXPECT_EQ(Memo->Hyperlink()->Value(), u"'O''Neil \"J\"'");
  Report->SetScriptLanguage(u"C++Script");
  Memo->GetData();
  EXPECT_EQ(Memo->Hyperlink()->Value(), u"\"O'Neil \\\"J\\\"\"");
  Memo->Hyperlink()->SetKind(hkURL);
  Memo->GetData();
  EXPECT_EQ(Memo->Hyperlink()->Value(), u"O'Neil \"J\"");
}

TEST_F(MemoData, LocalValueAndCurrentObject) {
  Report->PrepareScript();
  Values[u"v"] = Variant(11);
  Output(u"[v]");
  // Evaluating the memo leaves its last value and its name in the report, where script code and
  // error messages can pick them up.
  EXPECT_EQ(Report->LocalValue().AsInteger(), 11);
  EXPECT_EQ(Report->CurObject(), u"Memo1");
  Report->SetSelfValue(Memo);
  EXPECT_EQ(Report->SelfValue(), Memo);
}

}  // namespace
}  // namespace vemora::test
