// The report's evaluation and preparation: direct lookups of names, report variables, the
// expression cache behind them, expression errors, the script's report functions, events, and
// the error list reported as one message.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

#include "RunFakes.h"
#include "platform/forms/Application.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "report/Resources.h"
#include "report/frxBands.h"
#include "report/frxDataSet.h"
#include "report/frxExpressionCache.h"
#include "report/frxMemoView.h"
#include "report/frxReport.h"
#include "script/fs_iconst.h"
#include "script/fs_script.h"

namespace vemora::test {
namespace {

// Values by field name, with a field type per name.
class TypedDataSet : public TfrxUserDataSet {
 public:
  using TfrxUserDataSet::TfrxUserDataSet;
  // A name without an entry gives null and not an error, which is what the ConvertNulls checks
  // build on.
  Variant GetValue(const UnicodeString& Index) override {
    auto it = Values.find(Index);
    return it == Values.end() ? Variant::Null() : it->second;
  }
  // Fields without a declared type count as numeric, so the null of an undeclared field turns into
  // 0 when nulls are converted.
  TfrxFieldType GetFieldType(const UnicodeString& Index) override {
    auto it = Types.find(Index);
    return it == Types.end() ? fftNumeric : it->second;
  }
  std::map<UnicodeString, Variant> Values;
  std::map<UnicodeString, TfrxFieldType> Types;
};

// Holds a report over the fake engine and pages, which EngineOf and PagesOf reach. A test sets the
// engine's Step to say what happens during a run and then looks at the results, the error list and
// the recorded calls.
class ReportCalc : public ::testing::Test {
 protected:
  ReportCalc() : Report(std::make_unique<TfrxReport>()) {
    // Errors go to the report's list without a message box, so a failing test cannot stop and wait
    // for a click.
    Report->EngineOptions()->SetNewSilentMode(simSilent);
  }
  RunFactories Factories;
  std::unique_ptr<TfrxReport> Report;
};

TEST_F(ReportCalc, VariableTextIsAnExpressionUnlessItHasALineBreak) {
  // The text 'abc' is itself an expression, a quoted literal, so its result has no quotes. "1 + 2"
  // gives 3 in the same way, but with a line break added it comes back as it is, and a number is
  // returned without any evaluation.
  Report->Variables()->SetVariable(u"Quoted", Variant(u"'abc'"));
  Report->Variables()->SetVariable(u"Sum", Variant(u"1 + 2"));
  Report->Variables()->SetVariable(u"Lines", Variant(u"1 + 2\r\nsecond"));
  Report->Variables()->SetVariable(u"Number", Variant(42));
  EXPECT_EQ(Report->Calc(u"Quoted").AsString(), u"abc");
  EXPECT_EQ(Report->Calc(u"Sum").AsInteger(), 3);
  EXPECT_EQ(Report->Calc(u"Lines").AsString(), u"1 + 2\r\nsecond");
  EXPECT_EQ(Report->Calc(u"Number").AsInteger(), 42);
  EXPECT_EQ(Report->Errors()->Count(), 0);
}

TEST_F(ReportCalc, VariableReferringToItselfIsAnErrorNotARecursion) {
  // Loop leads back to itself in one step and Ping in two, by way of Pong, so looking only at the
  // variable's own name would miss the second case.
  Report->Variables()->SetVariable(u"Loop", Variant(u"Loop"));
  Report->Variables()->SetVariable(u"Ping", Variant(u"Pong"));
  Report->Variables()->SetVariable(u"Pong", Variant(u"Ping"));
  Report->SetCurObject(u"Memo1");
  for (const char16_t* name : {u"Loop", u"Ping"}) {
    SCOPED_TRACE(UnicodeToUtf8(name));
    // Cleared for each name, so that the count of one below belongs to this pass.
    Report->Errors()->Clear();
    try {
      Report->Calc(name);
      ADD_FAILURE() << "no error";
    } catch (const Exception& E) {
      // "Memo1: " is seven characters long. It comes from the current object set above, and the
      // same full message must be both raised and listed.
      EXPECT_EQ(E.Message().substr(0, 7), u"Memo1: ");
      EXPECT_NE(E.Message().find(U8("ссылается на саму себя")), UnicodeString::npos) << UnicodeToUtf8(E.Message());
      ASSERT_EQ(Report->Errors()->Count(), 1);
      EXPECT_EQ(Report->Errors()->Get(0), E.Message());
    }
  }
}

TEST_F(ReportCalc, SystemVariablesIgnoreLetterCase) {
  RunEngine* e = EngineOf(*Report);
  RunPages* p = PagesOf(*Report);
  // Two physical pages make "page#" 2, while "PAGE" reads the logical number, 7. All the values
  // differ, so a mix-up between two variables would show.
  p->AddPage(nullptr);
  p->AddPage(nullptr);
  p->LogicalPageNo = 7;
  p->LogicalTotalPages = 9;
  e->SetTotalPages(12);
  e->SetCurLine(3);
  e->SetCurLineThrough(33);
  e->SetStartDate(45000);
  struct Case {
    const char16_t* Name;
    int Value;
  } cases[] = {{u"page#", 2}, {u"PAGE", 7}, {u"TotalPages", 9}, {u"totalpages#", 12}, {u"Line", 3}, {u"LINE#", 33}};
  for (const Case& c : cases) EXPECT_EQ(Report->Calc(c.Name).AsInteger(), c.Value) << UnicodeToUtf8(c.Name);
  const Variant date = Report->Calc(u"Date");
  // The start date has to keep its date type; a plain number of 45000 would be formatted as a
  // number.
  EXPECT_EQ(date.VType(), varDate);
  EXPECT_EQ(date.AsDouble(), 45000);
}

TEST_F(ReportCalc, DatasetFieldsAndConvertNulls) {
  auto* ds = new TypedDataSet(Report.get());
  ds->SetName(u"Rows");
  Report->DataSets()->Add(ds);
  ds->Values[u"Name"] = Variant(u"Лоток");
  ds->Types[u"Text"] = fftString;
  ds->Types[u"Flag"] = fftBoolean;
  ds->Types[u"When"] = fftDateTime;
  Report->EngineOptions()->SetConvertNulls(false);
  EXPECT_EQ(Report->Calc(u"Rows.\"Name\"").AsString(), U8("Лоток"));
  // With conversion off a missing value stays null, whatever type the field has.
  for (const char16_t* f : {u"Rows.\"Text\"", u"Rows.\"Flag\"", u"Rows.\"When\"", u"Rows.\"Sum\""})
    EXPECT_TRUE(Report->Calc(f).IsNull());
  Report->EngineOptions()->SetConvertNulls(true);
  // With conversion on, null becomes the empty value of the field's type: an empty string, False,
  // or 0 for a date or a number. The type is checked too, because an empty string and a null may
  // look alike as text.
  EXPECT_EQ(Report->Calc(u"Rows.\"Text\"").VType(), varUString);
  EXPECT_EQ(Report->Calc(u"Rows.\"Text\"").AsString(), u"");
  EXPECT_EQ(Report->Calc(u"Rows.\"Flag\"").VType(), varBoolean);
  EXPECT_FALSE(Report->Calc(u"Rows.\"Flag\"").AsBoolean());
  EXPECT_EQ(Report->Calc(u"Rows.\"When\"").AsInteger(), 0);
  EXPECT_EQ(Report->Calc(u"Rows.\"Sum\"").AsInteger(), 0);
}

// A bracketed field reference is read straight from the dataset once compiled, so it must still
// follow the current values and keep ConvertNulls.
TEST_F(ReportCalc, BracketedFieldReferenceFollowsTheCurrentValue) {
  auto* ds = new TypedDataSet(Report.get());
  ds->SetName(u"Rows");
  Report->DataSets()->Add(ds);
  ds->Types[u"Text"] = fftString;
  // The script is prepared before the first Calc, because preparing it empties the expression
  // cache that is counted at the end.
  ASSERT_TRUE(Report->PrepareScript()) << UnicodeToUtf8(Report->Errors()->Text());
  for (int row = 1; row <= 3; ++row) {
    ds->Values[u"Qty"] = Variant(row * 10);
    EXPECT_EQ(Report->Calc(u"<Rows.\"Qty\">").AsInteger(), row * 10);
    // The dataset's name is matched without regard to letter case.
    EXPECT_EQ(Report->Calc(u"<rows.\"Qty\">").AsInteger(), row * 10);
  }
  Report->EngineOptions()->SetConvertNulls(true);
  EXPECT_EQ(Report->Calc(u"<Rows.\"Text\">").VType(), varUString);
  Report->EngineOptions()->SetConvertNulls(false);
  EXPECT_TRUE(Report->Calc(u"<Rows.\"Text\">").IsNull());
  // Eight calls on two fields leave two entries. Neither another letter case, nor a new value, nor
  // a switch of ConvertNulls makes one more.
  EXPECT_EQ(Report->ExpressionCache()->Count(), 2);
  EXPECT_EQ(Report->Errors()->Count(), 0);

}

// Memos and aggregates ask with the same string objects row after row, while what the names
// mean may change in between: datasets renamed or added, variables and script names that spell
// the whole text (these win over the field wherever they did).
TEST_F(ReportCalc, TextsAskedAgainFollowDatasetsVariablesAndScriptNames) {
  auto* ds = new TypedDataSet(Report.get());
  ds->SetName(u"Rows");
  Report->DataSets()->Add(ds);
  ds->Values[u"Qty"] = Variant(1);
  ASSERT_TRUE(Report->PrepareScript()) << UnicodeToUtf8(Report->Errors()->Text());
  // Kept as named strings so that each call passes the same object, as a memo does. The second
  // pass of the loop can then use whatever the first one left behind.
  const UnicodeString field = u"Rows.\"Qty\"", bracketed = u"<Rows.\"Qty\">";
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Report->Calc(field).AsInteger(), 1);
    EXPECT_EQ(Report->Calc(bracketed).AsInteger(), 1);
  }

  // Names refer to the user name, so "Rows" no longer means anything. The two forms react
  // differently: the bare text raises an error, while the bracketed one gives null. The raised
  // error was also listed, so the list is cleared afterwards.
  ds->SetUserName(u"Other");
  EXPECT_THROW(Report->Calc(field), Exception);
  EXPECT_TRUE(Report->Calc(bracketed).IsNull());
  Report->Errors()->Clear();

  auto* second = new TypedDataSet(Report.get());
  second->SetName(u"Rows2");
  // In lower case on purpose: it still has to answer to "Rows", which now leads to the value 2.
  second->SetUserName(u"rows");
  Report->DataSets()->Add(second);
  second->Values[u"Qty"] = Variant(2);
  EXPECT_EQ(Report->Calc(field).AsInteger(), 2);
  EXPECT_EQ(Report->Calc(bracketed).AsInteger(), 2);
  // The first dataset named back is first in the list again.
  ds->SetUserName(u"Rows");
  EXPECT_EQ(Report->Calc(field).AsInteger(), 1);
  EXPECT_EQ(Report->Calc(bracketed).AsInteger(), 1);

  // The variable's name is the whole text with its brackets. It wins over the field, though the
  // text has already been evaluated as a field reference, and once the variables are cleared the
  // field is found again.
  Report->Variables()->SetVariable(bracketed, Variant(7));
  EXPECT_EQ(Report->Calc(bracketed).AsInteger(), 7);
  Report->Variables()->Clear();
  EXPECT_EQ(Report->Calc(bracketed).AsInteger(), 1);

  TfsScript* script = Report->FsScript();
  // A script variable spelled like the whole text wins in the same way, and has to be noticed
  // without preparing the script again.
  script->AddVariable(bracketed, u"Integer", Variant(8));
  EXPECT_EQ(Report->Calc(bracketed).AsInteger(), 8);
  TfsCustomVariable* local = script->FindLocal(bracketed);
  ASSERT_NE(local, nullptr);
  // Remove only takes the variable out of the script. The object still has to be deleted here.
  script->Remove(local);
  delete local;
  EXPECT_EQ(Report->Calc(bracketed).AsInteger(), 1);
  EXPECT_EQ(Report->Errors()->Count(), 0) << UnicodeToUtf8(Report->Errors()->Text());
}

TEST_F(ReportCalc, HostValueEventsComeBeforeVariables) {
  // Three sources answer to the same name with different numbers: the variable with 1, OnGetValue
  // with 2 and OnNewGetValue with 3. The number that comes back shows which of them had the last
  // word.
  Report->Variables()->SetVariable(u"Host", Variant(1));
  Report->OnGetValue = [](const UnicodeString& Name, Variant& Value) {
    if (Name == u"Host") Value = Variant(2);
  };
  EXPECT_EQ(Report->Calc(u"Host").AsInteger(), 2);
  Report->OnNewGetValue = [](TPersistent*, const UnicodeString& Name, Variant& Value) {
    if (Name == u"Host") Value = Variant(3);
  };
  EXPECT_EQ(Report->Calc(u"Host").AsInteger(), 3);
}

TEST_F(ReportCalc, ExpressionErrorNamesTheObjectAndDivisionByZeroCanBeIgnored) {
  Report->SetCurObject(u"Memo7");
  try {
    // The error is raised to the caller and also added to the list, both with the current object's
    // name in front.
    Report->Calc(u"1 / 0.0");
    ADD_FAILURE() << "no error";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), u"Memo7: Floating point division by zero");
  }
  ASSERT_EQ(Report->Errors()->Count(), 1);
  EXPECT_EQ(Report->Errors()->Get(0), u"Memo7: Floating point division by zero");

  Report->Errors()->Clear();
  Report->EngineOptions()->SetIgnoreDevByZero(true);
  // With the option on, the result is null and no line is added to the list.
  EXPECT_TRUE(Report->Calc(u"1 / 0.0").IsNull());
  EXPECT_EQ(Report->Errors()->Count(), 0);
}

TEST_F(ReportCalc, CallFromAScriptRaisesWithoutTouchingTheList) {
  try {
    // The expression breaks off after the plus. With this flag the caller is the script, which
    // gets the error raised; were it listed as well, it would be reported twice.
    Report->Calc(u"1 +", frxCalcFromScript);
    ADD_FAILURE() << "no error";
  } catch (const Exception& E) {
    const UnicodeString prefix = frxResources().Get(u"clErrorInExp") + frxResources().Get(u"clExprError");
    EXPECT_EQ(E.Message().substr(0, prefix.size()), prefix);
  }
  EXPECT_EQ(Report->Errors()->Count(), 0);
}

// ---- preparation -----------------------------------------------------------------------------

TEST_F(ReportCalc, PrepareWithoutClearingAppendsEveryRun) {
  // The fake engine calls Step once for each run, and here each run adds one page.
  EngineOf(*Report)->Step = [this](RunEngine&) {
    PagesOf(*Report)->AddPage(nullptr);
    return true;
  };
  // Passing false keeps the pages already there, so two runs leave two. The later call with true
  // drops them first and leaves only its own page.
  EXPECT_TRUE(Report->PrepareReport(false));
  EXPECT_TRUE(Report->PrepareReport(false));
  EXPECT_EQ(PagesOf(*Report)->Count(), 2);
  EXPECT_TRUE(Report->PrepareReport(true));
  EXPECT_EQ(PagesOf(*Report)->Count(), 1);
}

TEST_F(ReportCalc, ErrorsReachTheUserAsOneMessage) {
  // Has to exist before the preparation starts, since it catches the message box that would
  // otherwise open.
  ErrorBoxCapture box;
  Report->EngineOptions()->SetNewSilentMode(simMessageBoxes);
  // The entries have a name but no dataset behind it, and the two names differ only in letter
  // case.
  Report->DataSets()->Add(nullptr);
  Report->DataSets()->GetItem(0)->SetDataSetName(u"Missing");
  Report->DataSets()->Add(nullptr);
  Report->DataSets()->GetItem(1)->SetDataSetName(u"missing");
  PagesOf(*Report)->AddPage(nullptr);
  EXPECT_FALSE(Report->PrepareReport(false));
  // The check comes before the run: the engine is not started, and the page added above is still
  // there.
  EXPECT_EQ(EngineOf(*Report)->Runs, 0);
  EXPECT_EQ(PagesOf(*Report)->Count(), 1);
  // All errors go into a single box: a heading, then one line for each distinct error, each ended
  // by a line break.
  ASSERT_EQ(box.Messages.size(), 1u);
  EXPECT_EQ(box.Captions[0], frxResources().Get(u"mbError"));
  const UnicodeString line = Format(frxResources().Get(u"clDSNotExist"), {Variant(u"Missing")});
  // Two lines that differ only in letter case are one.
  EXPECT_EQ(box.Messages[0], frxResources().Get(u"clErrors") + u"\r\n" + line + u"\r\n");
}

TEST_F(ReportCalc, ErrorDuringTheRunFailsThePreparation) {
  auto* page = new TfrxReportPage(Report.get());
  page->SetName(u"Page1");
  auto* band = new TfrxMasterData(page);
  band->SetName(u"MasterData1");
  auto* memo = new TfrxMemoView(band);
  memo->SetName(u"Memo1");
  memo->SetText(u"[1 / 0.0]");
  EngineOf(*Report)->Step = [this](RunEngine&) {
    // Looked up by name in each run. The restore after a run makes new objects, so the memo
    // pointer from above would be stale in the second run.
    auto* m = static_cast<TfrxMemoView*>(Report->FindObject(u"Memo1"));
    m->BeforePrint();
    m->GetData();
    m->AfterPrint();
    return true;
  };
  // Step returns true, so it is the error listed during the run that makes the preparation fail.
  EXPECT_FALSE(Report->PrepareReport());
  ASSERT_EQ(Report->Errors()->Count(), 1);
  EXPECT_EQ(Report->Errors()->Get(0), u"Memo1: Floating point division by zero");

  Report->EngineOptions()->SetIgnoreDevByZero(true);
  // Preparing again starts with an empty list, so the error of the first run does not fail this
  // one.
  EXPECT_TRUE(Report->PrepareReport());
  EXPECT_EQ(Report->Errors()->Count(), 0);
}

TEST_F(ReportCalc, EventsOfARunComeInOrder) {
  std::vector<std::string> seen;
  Report->OnBeginDoc = [&](TfrxReport*) { seen.push_back("begin"); };
  Report->OnAfterScriptCompile = [&](TfrxReport*) { seen.push_back("compiled"); };
  Report->OnEndDoc = [&](TfrxReport*) { seen.push_back("end"); };
  EngineOf(*Report)->Step = [&](RunEngine&) {
    seen.push_back("run");
    return true;
  };
  EXPECT_TRUE(Report->PrepareReport());
  EXPECT_EQ(seen, (std::vector<std::string>{"begin", "compiled", "run", "end"}));

  seen.clear();
  // A run that ends with false is no error: the preparation fails and OnEndDoc does not fire, but
  // nothing is listed.
  EngineOf(*Report)->Step = [&](RunEngine&) { return false; };
  EXPECT_FALSE(Report->PrepareReport());
  EXPECT_EQ(seen, (std::vector<std::string>{"begin", "compiled"}));
  EXPECT_EQ(Report->Errors()->Count(), 0);
}

TEST_F(ReportCalc, CompileErrorIsOneLineAndNothingRuns) {
  // x is not declared, so compilation stops there and the engine is never started.
  Report->SetScriptTextText(u"begin\r\n  x := 1;\r\nend.");
  EXPECT_FALSE(Report->PrepareReport());
  EXPECT_EQ(EngineOf(*Report)->Runs, 0);
  ASSERT_EQ(Report->Errors()->Count(), 1);
  const UnicodeString line = Report->Errors()->Get(0);
  // The compile messages come from the string resources: Russian.
  EXPECT_NE(line.find(frxResources().Get(u"SIdUndeclared")), UnicodeString::npos) << UnicodeToUtf8(line);
  // Compares only the first 14 characters of the resource text; whatever follows them in the line
  // is not checked.
  EXPECT_EQ(line.substr(0, 14), frxResources().Get(u"clScrError").substr(0, 14));
}

TEST_F(ReportCalc, ScriptSeesTheReportObjectsAndFunctions) {
  Report->Variables()->SetVariable(u"Greeting", Variant(u"'hi'"));
  // The main block runs before the engine does, so both calls have taken effect by the time Step
  // looks. A variable's text is an expression, hence the extra quotes: the stored text is
  // 'changed' with quotes, and Calc gives the word without them.
  Report->SetScriptTextText(
      u"var Seen: Variant;\r\n"
      u"begin\r\n"
      u"  Seen := Get('Greeting');\r\n"
      u"  Set('Greeting', '''changed''');\r\n"
      u"end.");
  Variant seenInRun;
  EngineOf(*Report)->Step = [&](RunEngine&) {
    // Read while the run lasts, because afterwards the report goes back to the state it had
    // before.
    seenInRun = Report->FsScript()->GetVariables(u"Seen");
    EXPECT_EQ(Report->Calc(u"Greeting").AsString(), u"changed");
    EXPECT_NE(Report->FsScript()->FindLocal(u"Report"), nullptr);
    EXPECT_NE(Report->FsScript()->FindLocal(u"Engine"), nullptr);
    return true;
  };
  EXPECT_TRUE(Report->PrepareReport()) << UnicodeToUtf8(Report->Errors()->Text());
  EXPECT_EQ(VarToStr(seenInRun), u"hi");
  // The run's changes are gone: the report is back in its loaded state.
  EXPECT_EQ(Report->Calc(u"Greeting").AsString(), u"hi");
}

// A name that Get cannot resolve is an error and not a null: the preparation fails with one line
// that ends in the name.
TEST_F(ReportCalc, UnknownNameInGetFailsThePreparation) {
  Report->SetScriptTextText(u"begin\r\n  Get('Foo');\r\nend.");
  EXPECT_FALSE(Report->PrepareReport());
  ASSERT_EQ(Report->Errors()->Count(), 1);
  EXPECT_EQ(Report->Errors()->Get(0), frxResources().Get(u"clUnknownVar") + u" Foo");
}

TEST_F(ReportCalc, AggregatesGoToTheBuilderWithTheirTexts) {
  // The fake gives this value for each aggregate, so 99 shows that the call reached the engine and
  // was not worked out elsewhere.
  EngineOf(*Report)->AggregateResult = Variant(99);
  EngineOf(*Report)->Step = [this](RunEngine&) {
    // The first argument travels as text and is not evaluated here. The 0 stands in the band's
    // place and arrives as a null pointer, and the 2 arrives as the flags.
    EXPECT_EQ(Report->Calc(u"SUM(<Rows.\"Sum\">, 0, 2)").AsInteger(), 99);
    EXPECT_EQ(Report->Calc(u"COUNT(0, 1)").AsInteger(), 99);
    return true;
  };
  ASSERT_TRUE(Report->PrepareReport()) << UnicodeToUtf8(Report->Errors()->Text());
  const auto& a = EngineOf(*Report)->Aggregates;
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0].Name, u"SUM");
  EXPECT_EQ(a[0].Expression, u"<Rows.\"Sum\">");
  EXPECT_EQ(a[0].Band, nullptr);
  EXPECT_EQ(a[0].Flags, 2);
  EXPECT_EQ(a[1].Name, u"COUNT");
  // COUNT has no expression argument. Its arguments are the band and the flags, so the expression
  // stays empty and the 1 goes into the flags.
  EXPECT_EQ(a[1].Expression, u"");
  EXPECT_EQ(a[1].Flags, 1);
}

TEST_F(ReportCalc, IifEvaluatesOnlyTheChosenText) {
  EngineOf(*Report)->Step = [this](RunEngine&) {
    // The branch not chosen divides by zero. Were both evaluated before the choice, an error would
    // be listed and the preparation would fail.
    EXPECT_EQ(Report->Calc(u"IIF(1 > 0, 'yes', 1 / 0.0)").AsString(), u"yes");
    EXPECT_EQ(Report->Calc(u"IIF(1 < 0, 1 / 0.0, 'no')").AsString(), u"no");
    return true;
  };
  EXPECT_TRUE(Report->PrepareReport()) << UnicodeToUtf8(Report->Errors()->Text());
}

TEST_F(ReportCalc, UserFunctionsGoToTheHost) {
  Report->AddFunction(u"function Twice(X: Integer): Integer", u"Test", u"doubles");
  // The host gets the name in capitals, whatever way it was declared or called, so a handler has
  // to compare with "TWICE". The arguments come in order: 21 is the first, and 42 goes back.
  Report->OnUserFunction = [](const UnicodeString& Name, std::vector<Variant>& Params) {
    EXPECT_EQ(Name, u"TWICE");
    return Variant(Params.at(0).AsInteger() * 2);
  };
  EngineOf(*Report)->Step = [this](RunEngine&) {
    EXPECT_EQ(Report->Calc(u"Twice(21)").AsInteger(), 42);
    return true;
  };
  EXPECT_TRUE(Report->PrepareReport()) << UnicodeToUtf8(Report->Errors()->Text());
  // Kept across preparations.
  EXPECT_TRUE(Report->PrepareReport()) << UnicodeToUtf8(Report->Errors()->Text());
}

TEST_F(ReportCalc, NotifyEventsCallScriptProceduresWhileRunning) {
  auto* page = new TfrxReportPage(Report.get());
  page->SetName(u"Page1");
  auto* memo = new TfrxMemoView(page);
  memo->SetName(u"Memo1");
  // Only the name of the procedure is stored in the memo. The call is resolved against the script
  // when the event fires.
  memo->SetOnBeforePrint(u"MemoBefore");
  Report->SetScriptTextText(
      u"procedure MemoBefore(Sender: TObject);\r\n"
      u"begin\r\n"
      u"  Set('Calls', Get('Calls') + 1);\r\n"
      u"end;\r\n"
      u"begin\r\n"
      u"end.");
  Report->Variables()->SetVariable(u"Calls", Variant(0));
  int calls = 0;
  EngineOf(*Report)->Step = [&](RunEngine&) {
    auto* m = static_cast<TfrxMemoView*>(Report->FindObject(u"Memo1"));
    Report->DoBeforePrint(m);
    Report->DoBeforePrint(m);
    // Copied out inside the run, because the restore afterwards sets the variable back to 0.
    calls = Report->Calc(u"Calls").AsInteger();
    return true;
  };
  EXPECT_TRUE(Report->PrepareReport()) << UnicodeToUtf8(Report->Errors()->Text());
  EXPECT_EQ(calls, 2);
  // Outside a run only RunAlways calls; a name that is no procedure calls nothing. The run's
  // restore made new objects from the template.
  memo = static_cast<TfrxMemoView*>(Report->FindObject(u"Memo1"));
  // Prepares the script again without a run, so that its procedures can be called below.
  Report->PrepareScript();
  Report->DoNotifyEvent(memo, u"MemoBefore");
  Report->DoNotifyEvent(memo, u"NoSuchProc", true);
  // Still 0: the first call came outside a run without RunAlways, and the second named a procedure
  // that does not exist.
  EXPECT_EQ(Report->Variables()->GetVariable(u"Calls").AsInteger(), 0);
  Report->DoNotifyEvent(memo, u"MemoBefore", true);
  EXPECT_EQ(Report->Variables()->GetVariable(u"Calls").AsInteger(), 1);
}

TEST_F(ReportCalc, ShowReportPreparesWhenTheTimerFires) {
  bool shown = false;
  // Setting the preview event stands in for a window: the test sees that showing was asked for,
  // and nothing opens.
  Report->OnPreview = [&](TfrxReport*) { shown = true; };
  EngineOf(*Report)->Step = [this](RunEngine&) {
    PagesOf(*Report)->AddPage(nullptr);
    return true;
  };
  // ShowReport returns before the report is built. It only starts a 50 ms timer, and the
  // preparation runs once messages are handled.
  Report->ShowReport();
  EXPECT_TRUE(shown);
  EXPECT_EQ(EngineOf(*Report)->Runs, 0);  // not yet: the timer has not fired
  ASSERT_NE(Report->Timer(), nullptr);
  EXPECT_EQ(Report->Timer()->Interval(), 50);
  // Handles messages until the timer has fired, for 400 rounds of at least 5 ms each. If it never
  // fires, the loop ends after about two seconds and the check below fails, so the test cannot
  // hang.
  for (int i = 0; i < 400 && EngineOf(*Report)->Runs == 0; ++i) {
    ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(EngineOf(*Report)->Runs, 1);
  // The timer works once. Left enabled, it would prepare the report again at the next tick.
  EXPECT_FALSE(Report->Timer()->Enabled());
  EXPECT_EQ(PagesOf(*Report)->Count(), 1);
}

TEST_F(ReportCalc, OldStyleProgressPreparesAtOnce) {
  Report->SetOldStyleProgress(true);
  Report->SetShowProgress(false);
  bool shown = false;
  Report->OnPreview = [&](TfrxReport*) { shown = true; };
  // In this mode the preparation is done inside the call, so the run count can be checked straight
  // away without handling messages.
  Report->ShowReport();
  EXPECT_EQ(EngineOf(*Report)->Runs, 1);
  EXPECT_TRUE(shown);
}

TEST_F(ReportCalc, ProgressEventsAndThreadSafeMode) {
  std::vector<int> seen;
  Report->SetShowProgress(false);
  // The markers -1 and -2 stand for start and stop, so one list shows both the order of the events
  // and the position passed on.
  Report->OnProgressStart = [&](TfrxReport*, TfrxProgressType, int32_t p) { seen.push_back(-1); };
  Report->OnProgress = [&](TfrxReport*, TfrxProgressType, int32_t p) { seen.push_back(p); };
  Report->OnProgressStop = [&](TfrxReport*, TfrxProgressType, int32_t p) { seen.push_back(-2); };
  Report->InternalOnProgressStart(ptRunning);
  Report->InternalOnProgress(ptRunning, 3);
  Report->InternalOnProgressStop(ptRunning);
  EXPECT_EQ(seen, (std::vector<int>{-1, 3, -2}));
  seen.clear();
  // In thread-safe mode the same three calls must not reach the host's handlers at all.
  Report->EngineOptions()->SetEnableThreadSafe(true);
  Report->InternalOnProgressStart(ptRunning);
  Report->InternalOnProgress(ptRunning, 3);
  Report->InternalOnProgressStop(ptRunning);
  EXPECT_TRUE(seen.empty());
}

}  // namespace
}  // namespace vemora::test

namespace vemora::test {
namespace {

// A preview that does nothing except say whether the mouse has moved. A test switches Moved to
// make the next click count as the end of a drag.
class MovingPreview : public TfrxCustomPreview {
 public:
  bool Init(TfrxReport*, TfrxCustomPreviewPages*) override { return true; }
  void UnInit(TfrxCustomPreviewPages*) override {}
  void Lock() override {}
  void Unlock() override {}
  void RefreshReport() override {}
  void InternalOnProgressStart(TfrxReport*, TfrxProgressType, int32_t) override {}
  void InternalOnProgress(TfrxReport*, TfrxProgressType, int32_t) override {}
  void InternalOnProgressStop(TfrxReport*, TfrxProgressType, int32_t) override {}
  bool WorkspaceMouseMoved() const override { return Moved; }
  bool Moved = false;
};

TEST_F(ReportCalc, PreviewMouseEventsReachScriptHandlers) {
  auto* page = new TfrxReportPage(Report.get());
  page->SetName(u"Page1");
  auto* memo = new TfrxMemoView(page);
  memo->SetName(u"Memo1");
  memo->SetOnPreviewClick(u"Clicked");
  memo->SetOnPreviewDblClick(u"DblClicked");
  memo->SetOnMouseEnter(u"Entered");
  memo->SetOnMouseUp(u"Released");
  Report->SetScriptTextText(
      u"var Clicks: Integer;\r\n"
      u"procedure Clicked(Sender: TObject; Button: Integer; Shift: Integer; var Modified: Boolean);\r\n"
      u"begin Clicks := Clicks + 1; Modified := Button = 1; end;\r\n"
      u"procedure DblClicked(Sender: TObject; Button: Integer; Shift: Integer; var Modified: Boolean);\r\n"
      u"begin Clicks := Clicks + 100; end;\r\n"
      u"procedure Entered(Sender: TObject; var Refresh: Boolean);\r\n"
      u"begin Refresh := True; end;\r\n"
      u"procedure Released(Sender: TObject; X, Y, Button, Shift: Integer; var Refresh: Boolean);\r\n"
      u"begin Refresh := X = 5; end;\r\n"
      u"begin end.");
  // The handlers have to be compiled before an event can call them; no run is needed for preview
  // events.
  ASSERT_TRUE(Report->PrepareScript()) << UnicodeToUtf8(Report->Errors()->Text());
  MovingPreview preview;
  Report->SetPreview(&preview);
  int hostClicks = 0;
  Report->OnClickObject = [&](TfrxView*, int, uint32_t, bool&) { ++hostClicks; };

  bool modified = false;
  // Button 1 makes the script set Modified, which has to come back through the reference. Clicks
  // becomes 1, and the host's handler is called as well.
  Report->DoPreviewClick(memo, 1, 0, modified, false);
  EXPECT_TRUE(modified);
  EXPECT_EQ(hostClicks, 1);
  preview.Moved = true;  // a drag is no click
  Report->DoPreviewClick(memo, 1, 0, modified, false);
  EXPECT_EQ(hostClicks, 1);
  // The last argument asks for the double-click handler, which adds 100. A total of 101 also
  // proves that the dragged click above never reached the script, since it would have made 102.
  Report->DoPreviewClick(memo, 0, 0, modified, true);
  EXPECT_EQ(Report->FsScript()->GetVariables(u"Clicks").AsInteger(), 101);

  bool refresh = false;
  Report->DoMouseEnter(memo, refresh);
  EXPECT_TRUE(refresh);
  refresh = false;
  // The handler sets Refresh only when X is 5, so a true result shows that the coordinates arrive
  // in their right places.
  Report->DoMouseUp(memo, 5, 7, 0, 0, refresh);
  EXPECT_TRUE(refresh);
  // The preview is a local object and is gone before the fixture's report, so the report must let
  // go of it here.
  Report->SetPreview(nullptr);
}

}  // namespace
}  // namespace vemora::test

namespace vemora::test {
namespace {

TEST_F(ReportCalc, SnapshotInATemporaryFileIsGoneAfterTheRun) {
  // A writable array is needed, because mkdtemp replaces the X characters in place with the name
  // it has chosen.
  char pattern[] = "/tmp/m7snapXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  Report->EngineOptions()->SetUseFileCache(true);
  Report->EngineOptions()->SetTempDir(Utf8ToUnicode(dir));
  Report->Variables()->SetVariable(u"Kept", Variant(u"1"));
  size_t filesDuringRun = 0;
  EngineOf(*Report)->Step = [&](RunEngine&) {
    // Counts the files while the run is on. The single one is the saved state from which the
    // report is restored.
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++filesDuringRun;
    Report->Variables()->SetVariable(u"Kept", Variant(u"2"));
    return true;
  };
  EXPECT_TRUE(Report->PrepareReport());
  EXPECT_EQ(filesDuringRun, 1u);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  // The run changed the variable to 2. Getting 1 shows that the state was read back from the file
  // before the file was deleted.
  EXPECT_EQ(Report->Calc(u"Kept").AsInteger(), 1);
  std::filesystem::remove(dir);
}

TEST_F(ReportCalc, ReThrowModeRaisesTheReportAfterRestoring) {
  // Errors are gathered as in the other modes, but at the end they are raised as one exception
  // with the heading in front.
  Report->EngineOptions()->SetNewSilentMode(simReThrow);
  Report->Variables()->SetVariable(u"Kept", Variant(u"1"));
  EngineOf(*Report)->Step = [&](RunEngine&) {
    Report->Variables()->SetVariable(u"Kept", Variant(u"2"));
    throw Exception(u"builder failed");
    // Never reached, but without a return statement the lambda would have no bool result and could
    // not be assigned to Step.
    return true;
  };
  try {
    Report->PrepareReport();
    ADD_FAILURE() << "no error";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), frxResources().Get(u"clErrors") + u"\r\nbuilder failed\r\n");
  }
  // The restore has to come before the exception leaves PrepareReport. Otherwise the caller would
  // be left with the value 2 from the broken run.
  EXPECT_EQ(Report->Calc(u"Kept").AsInteger(), 1);
}

TEST_F(ReportCalc, GetWithAnAggregateTextEvaluatesTheWholeText) {
  EngineOf(*Report)->AggregateResult = Variant(5);
  // The text is not the name of a variable, so Get evaluates it. The result is the fake's 5 and
  // not 2, and the aggregate receives "1 + 1" unevaluated.
  Report->SetScriptTextText(u"var R: Variant;\r\nbegin\r\n  R := Get('SUM(1 + 1)');\r\nend.");
  Variant r;
  EngineOf(*Report)->Step = [&](RunEngine&) {
    r = Report->FsScript()->GetVariables(u"R");
    return true;
  };
  EXPECT_TRUE(Report->PrepareReport()) << UnicodeToUtf8(Report->Errors()->Text());
  EXPECT_EQ(r.AsInteger(), 5);
  ASSERT_EQ(EngineOf(*Report)->Aggregates.size(), 1u);
  EXPECT_EQ(EngineOf(*Report)->Aggregates[0].Expression, u"1 + 1");
}

}  // namespace
}  // namespace vemora::test

namespace vemora::test {
namespace {

TEST_F(ReportCalc, ExpressionsAreCompiledInTheReportLanguage) {
  Report->SetScriptLanguage(u"C++Script");
  // An empty main block written in the chosen language, so that the preparation has something
  // valid to compile.
  Report->SetScriptTextText(u"{\r\n}");
  ASSERT_TRUE(Report->PrepareScript()) << UnicodeToUtf8(Report->Errors()->Text());
  EXPECT_EQ(Report->ExpressionCache()->ScriptLanguage(), u"C++Script");
  // Gives 7 because the multiplication binds tighter. The first expression also makes the cache
  // build its own script, whose language is checked next.
  EXPECT_EQ(Report->Calc(u"1 + 2 * 3").AsInteger(), 7);
  EXPECT_EQ(Report->ExpressionCache()->Script()->SyntaxType(), u"C++Script");
  EXPECT_NE(Report->ExpressionCache()->Script()->FindLocal(u"ri3f0"), nullptr);
  // Every preparation starts with an empty cache.
  ASSERT_TRUE(Report->PrepareScript());
  // A cached expression belongs to the script it was compiled against, so the entry made above
  // must not survive.
  EXPECT_EQ(Report->ExpressionCache()->Count(), 0);
}

}  // namespace
}  // namespace vemora::test

namespace vemora::test {
namespace {

TEST_F(ReportCalc, ParentReportScriptIsPreparedAndItsFunctionsServeTheChild) {
  char pattern[] = "/tmp/m7parentXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  auto write = [&](const std::string& name, const std::string& text) {
    WriteFileBytes(Utf8ToUnicode(dir + "/" + name), text);
  };
  // Wraps a body in the root element. The attributes go straight after the version, so each has to
  // start with a blank.
  auto templ = [](const std::string& attrs, const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n<TfrxReport Version=\"5.6.18\"" + attrs +
           ">\r\n" + body + "</TfrxReport>\r\n";
  };
  // The line breaks of the script are written as character references, because an XML parser turns
  // raw breaks inside an attribute into blanks. The parent brings the function Base and the page
  // that the child extends.
  write("base.xml", templ(" ScriptText.Text=\"function Base: Integer;&#13;&#10;begin Result := 40; end;&#13;&#10;"
                          "begin&#13;&#10;end.\"",
                          "  <TfrxReportPage Name=\"Page1\">\r\n"
                          "    <TfrxReportTitle Name=\"ReportTitle1\" Height=\"30\"/>\r\n"
                          "  </TfrxReportPage>\r\n"));
  // The parent is named by its bare file name and lies in the same folder as the child. The
  // inherited element adds a band to the parent's Page1.
  write("child.xml", templ(" ParentReport=\"base.xml\"",
                           "  <inherited Name=\"Page1\">\r\n"
                           "    <TfrxMasterData Name=\"MasterData1\" Height=\"20\"/>\r\n"
                           "  </inherited>\r\n"));
  ASSERT_TRUE(Report->LoadFromFile(Utf8ToUnicode(dir + "/child.xml")));
  // Loading the child has to load its parent too. Without that object, Base would be unknown in
  // the run.
  ASSERT_NE(Report->ParentReportObject(), nullptr);
  Variant fromParent;
  EngineOf(*Report)->Step = [&](RunEngine&) {
    // Base exists only in the parent's script and returns 40, so 42 shows that the parent's script
    // was prepared and serves the child's expressions.
    fromParent = Report->Calc(u"Base + 2");
    return true;
  };
  EXPECT_TRUE(Report->PrepareReport()) << UnicodeToUtf8(Report->Errors()->Text());
  EXPECT_EQ(fromParent.AsInteger(), 42);
  // The two templates are still in the folder, so it is removed together with its contents.
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vemora::test
