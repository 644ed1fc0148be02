/*
 * Checks what report scripts can reach: constants, class ancestry, global variables, styles, the
 * engine and the report's objects. Tests of single bindings run a script in a BindingScript, while
 * tests that need a report's own script call fsInstallBindingModules first and compile into
 * FsScript. The fullest tests build a template as XML, attach event handlers by name, let
 * BuilderHarness load and prepare it over a small table, and inspect the pages produced. Results
 * come back through script globals or the text of printed memos. frxGlobalVariables is shared by
 * all reports in the process, so the test that uses it clears it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BindingScript.h"
#include "BuilderHarness.h"
#include "report/frxBands.h"
#include "report/frxCollections.h"
#include "report/frxMemoView.h"
#include "report/frxPages.h"
#include "report/frxReport.h"
#include "report/frxReportScript.h"
#include "script/fs_value.h"

using namespace vemora;
using namespace vemora::test;

namespace {

std::string Str(const Variant& V) { return UnicodeToUtf8(fsToStr(V)); }

TEST(ReportBindings, ConstantsEnumerationsAndDateFunctions) {
  BindingScript B;
  ASSERT_TRUE(B.Run("var a, b, c, r1, r2, r3, r4, d, m, y, cs, us, hb, sk: Variant;\r\n"
                    "begin a := fr1in; b := fr1CharY; c := clTransparent;\r\n"
                    "  r1 := rfDontModify; r2 := rfDontSize; r3 := rfDontMove; r4 := rfDontDelete;\r\n"
                    "  d := DayOf(EncodeDate(2024, 12, 31)); m := MonthOf(EncodeDate(2024, 12, 31));\r\n"
                    "  y := YearOf(EncodeDate(2024, 12, 31)); cs := csPlus; us := usMinus;\r\n"
                    "  hb := haBlock; sk := pbNoEmail; end."));
  // The variant type is checked as well as the value, since fsToFloat alone could not tell a
  // floating 96 from an integer one.
  EXPECT_EQ(fsVarType(B.Get(u"a")), varDouble);
  EXPECT_DOUBLE_EQ(fsToFloat(B.Get(u"a")), 96.0);
  EXPECT_EQ(fsVarType(B.Get(u"b")), varDouble);
  EXPECT_DOUBLE_EQ(fsToFloat(B.Get(u"b")), 17.0);
  EXPECT_EQ(fsToInt(B.Get(u"c")), 536870911);
  // The restriction flags are separate bits, so scripts can add them: rfDontModify + rfDontMove is
  // 1 + 4 = 5.
  EXPECT_EQ(fsToInt(B.Get(u"r1")), 1);
  EXPECT_EQ(fsToInt(B.Get(u"r2")), 2);
  EXPECT_EQ(fsToInt(B.Get(u"r3")), 4);
  EXPECT_EQ(fsToInt(B.Get(u"r4")), 8);
  EXPECT_EQ(fsToInt(B.Get(u"d")), 31);
  EXPECT_EQ(fsToInt(B.Get(u"m")), 12);
  EXPECT_EQ(fsToInt(B.Get(u"y")), 2024);
  EXPECT_EQ(fsToInt(B.Get(u"cs")), 3);
  EXPECT_EQ(fsToInt(B.Get(u"us")), 3);
  EXPECT_EQ(fsToInt(B.Get(u"hb")), 3);
  EXPECT_EQ(fsToInt(B.Get(u"sk")), 1 << 14);
}

TEST(ReportBindings, NamesTheModelHasButScriptsDoNotKnow) {
  for (const char* Name : {"fsAltDot", "fsSquare", "rfDontEdit", "fftDateTime"}) {
    SCOPED_TRACE(Name);
    // A new script object for each name keeps one failed compile from affecting the next.
    BindingScript B;
    B.S.SetText(Utf8ToUnicode(std::string("var v: Variant; begin v := ") + Name + "; end."));
    // An unknown identifier is refused by the compiler, so nothing has to be executed.
    EXPECT_FALSE(B.S.Compile());
  }
}

TEST(ReportBindings, ClassesAndTheirAncestors) {
  BindingScript B;
  struct Row {
    const char16_t* Name;
    const char16_t* Ancestor;
  };
  const Row Rows[] = {{u"TfrxDataSet", u"TComponent"},        {u"TfrxMasterData", u"TfrxDataBand"},
                      {u"TfrxMemoView", u"TfrxCustomMemoView"}, {u"TfrxCheckBoxView", u"TfrxView"},
                      {u"TfrxDMPPage", u"TfrxReportPage"},     {u"TWideStrings", u"TPersistent"},
                      {u"TfrxEngine", u"TfrxCustomEngine"},    {u"TfrxOutline", u"TfrxCustomOutline"},
                      {u"TfrxStyles", u"TCollection"},         {u"TfrxPreview", u"TControl"},
                      {u"TPngImage", u"TGraphic"},             {u"TfrxGlassFill", u"TfrxCustomFill"}};
  for (const Row& R : Rows) {
    TfsClassVariable* C = B.S.FindClass(R.Name);
    // A fatal check, because the next line dereferences C.
    ASSERT_NE(C, nullptr) << UnicodeToUtf8(R.Name);
    EXPECT_EQ(C->Ancestor(), R.Ancestor) << UnicodeToUtf8(R.Name);
  }
  // a dataset is no report component: it has no SetBounds
  EXPECT_EQ(B.S.FindClass(u"TfrxDataSet")->Find(u"SetBounds"), nullptr);
  // The same lookup succeeds for a memo, which shows that the nullptr above comes from the class
  // and not from a mistyped method name.
  EXPECT_NE(B.S.FindClass(u"TfrxMemoView")->Find(u"SetBounds"), nullptr);
}

TEST(ReportBindings, GlobalVariablesAreSharedByTheScriptsOfAllReportsInEveryLanguage) {
  // Writers, Readers and kLanguages are matched by index: Pascal, C++, JScript, Basic. A new
  // language needs an entry in each at the same place, and a higher loop limit.
  const char* Writers[] = {"begin frxGlobalVariables['X'] := 1; end.", "{ frxGlobalVariables[\"X\"] = 1; }",
                           "frxGlobalVariables[\"X\"] = 1;", "frxGlobalVariables[\"X\"] = 1\r\n"};
  const char* Readers[] = {"var r: Variant; begin r := frxGlobalVariables['X']; end.",
                           "Variant r; { r = frxGlobalVariables[\"X\"]; }", "var r; r = frxGlobalVariables[\"X\"];",
                           "dim r\r\nr = frxGlobalVariables[\"X\"]\r\n"};
  fsInstallBindingModules();
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(UnicodeToUtf8(kLanguages[i]));
    // The store outlives the reports. Without this, the X written in the previous language would
    // satisfy the reader even if this writer did nothing.
    frxGlobalVariables().Clear();
    TfrxReport One(nullptr), Two(nullptr);
    ASSERT_TRUE(CompileIn(*One.FsScript(), Writers[i], kLanguages[i]));
    // The writer must have run before Two executes, as the value passes between the reports only
    // through the shared store.
    One.FsScript()->Execute();
    ASSERT_TRUE(CompileIn(*Two.FsScript(), Readers[i], kLanguages[i]));
    Two.FsScript()->Execute();
    EXPECT_EQ(fsToInt(Two.FsScript()->GetVariables(u"r")), 1);
  }
  // Leaves nothing behind for other tests in the same process.
  frxGlobalVariables().Clear();
}

TEST(ReportBindings, DeclaredAggregatesGiveZeroUntilTheReportRegistersItsOwn) {
  BindingScript B;
  // IIF(True, 1, 2) would be 1 if it were evaluated. The 0 shows that the names are declared, so
  // the script compiles, but have no working implementation in a bare script.
  ASSERT_TRUE(B.Run("var a, s: Variant; begin a := IIF(True, 1, 2); s := SUM(5); end."));
  EXPECT_EQ(fsToInt(B.Get(u"a")), 0);
  EXPECT_EQ(fsToInt(B.Get(u"s")), 0);
}

TEST(ReportBindings, StylesMadeByAScriptBelongToTheGivenReport) {
  fsInstallBindingModules();
  TfrxReport R(nullptr);
  // Registers the C++ object under the name the script passes to TfrxStyles.Create. It has to come
  // before compiling, or Report would be an unknown identifier.
  R.FsScript()->AddObject(u"Report", &R);
  // The style is stored as 'Head' and looked up as 'HEAD', so f is true only if Find ignores
  // letter case.
  ASSERT_TRUE(CompileIn(*R.FsScript(),
                        "var S: TfrxStyles; n: Integer; f: Boolean;\r\n"
                        "begin S := TfrxStyles.Create(Report); S.Add.Name := 'Head'; n := S.Count;\r\n"
                        "  f := S.Find('HEAD') <> nil; S.Free; end."));
  R.FsScript()->Execute();
  EXPECT_EQ(fsToInt(R.FsScript()->GetVariables(u"n")), 1);
  EXPECT_TRUE(fsToBool(R.FsScript()->GetVariables(u"f")));
}

TEST(ReportBindings, ScriptsConstructVariablesAndArrays) {
  BindingScript B;
  // V is also read in another letter case than it was written. A starts empty and is written
  // straight at index 5, with no size set first. W[1] replaces 'y', so the text holds x and z.
  ASSERT_TRUE(B.Run("var V: TfrxVariables; A: TfrxArray; W: TWideStrings; va, vb, n: Variant;\r\n"
                    "begin V := TfrxVariables.Create; V['one'] := 1; va := V['ONE'];\r\n"
                    "  A := TfrxArray.Create; A[5] := 'five'; vb := A[5];\r\n"
                    "  W := TWideStrings.Create; W.Add('x'); W.Add('y'); W[1] := 'z'; n := W.Text;\r\n"
                    "  V.Free; A.Free; W.Free; end."));
  EXPECT_EQ(fsToInt(B.Get(u"va")), 1);
  EXPECT_EQ(Str(B.Get(u"vb")), "five");
  EXPECT_EQ(Str(B.Get(u"n")), "x\r\nz\r\n");
}

TEST(ReportBindings, CalcFromAScriptRaisesWithTheExpressionErrorText) {
  fsInstallBindingModules();
  TfrxReport R(nullptr);
  R.FsScript()->AddObject(u"Report", &R);
  ASSERT_TRUE(CompileIn(*R.FsScript(), "var v: Variant; begin v := Report.Calc('1 + 2'); end."));
  R.FsScript()->Execute();
  EXPECT_EQ(fsToInt(R.FsScript()->GetVariables(u"v")), 3);

  // Compiles a second program into the same script object, after the valid expression has given 3.
  ASSERT_TRUE(CompileIn(*R.FsScript(), "var w: Variant; begin w := Report.Calc('1 +* 2'); end."));
  try {
    R.FsScript()->Execute();
    FAIL() << "no error";
  } catch (const Exception& E) {
    // rfind with position 0 finds a match only at the start, so this reads "begins with the
    // Russian word for error, or mentions Calc anywhere". Either wording is accepted.
    EXPECT_EQ(std::string(E.what()).rfind("Ошибка", 0) == 0 || std::string(E.what()).find("Calc") != std::string::npos,
              true)
        << E.what();
  }
  // The failure reaches the caller as an exception and is not also recorded in the report's error
  // list.
  EXPECT_EQ(R.Errors()->Count(), 0);
}

// ---- a template whose scripts drive report objects, prepared by the builder

struct ScriptCase {
  // Goes unchanged into the template's ScriptLanguage attribute, so it must be a name the report
  // knows.
  const char16_t* Language;
  std::string Script;
};

// The title reads the dataset through First / Next / Eof / Value and writes the sum into its memo
// with Lines.Add, moving the memo with SetBounds; the data band hides the row whose N is 2; the
// main block makes the page two-columned.
std::vector<ScriptCase> DrivingScripts() {
  // The four scripts must stay equivalent, as one set of expectations serves them all. The main
  // block runs before the title prints, so the title already sees 2 columns. Summing leaves the
  // dataset at its end, hence the second First. Visible is assigned for every row, true as well as
  // false, so row 3 appears again after row 2 was hidden.
  return {
      {u"PascalScript",
       "var Total: Integer;\r\n"
       "procedure TitleBeforePrint(Sender: TfrxComponent);\r\n"
       "var ds: TfrxDataSet;\r\n"
       "begin\r\n"
       "  ds := Report.GetDataset('q');\r\n"
       "  Total := 0; ds.First;\r\n"
       "  while not ds.Eof do begin Total := Total + ds.Value['N']; ds.Next; end;\r\n"
       "  ds.First;\r\n"
       "  mTitle.Lines.Clear; mTitle.Lines.Add('Sum ' + IntToStr(Total) + ' cols ' + IntToStr(Page1.Columns));\r\n"
       "  mTitle.SetBounds(30, 4, 300, 20);\r\n"
       "end;\r\n"
       "procedure RowBeforePrint(Sender: TfrxComponent);\r\n"
       "begin MasterData1.Visible := Report.GetDataset('q').Value['N'] <> 2; end;\r\n"
       "begin Page1.Columns := 2; Page1.ColumnWidth := 100; end."},
      {u"C++Script",
       "int Total;\r\n"
       "void TitleBeforePrint(TfrxComponent Sender)\r\n"
       "{\r\n"
       "  TfrxDataSet ds = Report.GetDataset(\"q\");\r\n"
       "  Total = 0; ds.First();\r\n"
       "  while (!ds.Eof()) { Total = Total + ds.Value[\"N\"]; ds.Next(); }\r\n"
       "  ds.First();\r\n"
       "  mTitle.Lines.Clear(); mTitle.Lines.Add(\"Sum \" + IntToStr(Total) + \" cols \" + IntToStr(Page1.Columns));\r\n"
       "  mTitle.SetBounds(30, 4, 300, 20);\r\n"
       "}\r\n"
       "void RowBeforePrint(TfrxComponent Sender) { MasterData1.Visible = Report.GetDataset(\"q\").Value[\"N\"] != 2; }\r\n"
       "{ Page1.Columns = 2; Page1.ColumnWidth = 100; }"},
      {u"JScript",
       "var Total;\r\n"
       "function TitleBeforePrint(Sender)\r\n"
       "{\r\n"
       "  var ds = Report.GetDataset(\"q\");\r\n"
       "  Total = 0; ds.First();\r\n"
       "  while (!ds.Eof()) { Total = Total + ds.Value[\"N\"]; ds.Next(); }\r\n"
       "  ds.First();\r\n"
       "  mTitle.Lines.Clear(); mTitle.Lines.Add(\"Sum \" + IntToStr(Total) + \" cols \" + IntToStr(Page1.Columns));\r\n"
       "  mTitle.SetBounds(30, 4, 300, 20);\r\n"
       "}\r\n"
       "function RowBeforePrint(Sender) { MasterData1.Visible = Report.GetDataset(\"q\").Value[\"N\"] != 2; }\r\n"
       "Page1.Columns = 2; Page1.ColumnWidth = 100;"},
      {u"BasicScript",
       "dim Total\r\n"
       "sub TitleBeforePrint(Sender)\r\n"
       "  dim ds\r\n"
       "  ds = Report.GetDataset(\"q\")\r\n"
       "  Total = 0\r\n"
       "  ds.First\r\n"
       "  while not ds.Eof\r\n"
       "    Total = Total + ds.Value(\"N\")\r\n"
       "    ds.Next\r\n"
       "  wend\r\n"
       "  ds.First\r\n"
       "  mTitle.Lines.Clear\r\n"
       "  mTitle.Lines.Add(\"Sum \" & IntToStr(Total) & \" cols \" & IntToStr(Page1.Columns))\r\n"
       "  mTitle.SetBounds(30, 4, 300, 20)\r\n"
       "end sub\r\n"
       "sub RowBeforePrint(Sender)\r\n"
       "  MasterData1.Visible = Report.GetDataset(\"q\").Value(\"N\") <> 2\r\n"
       "end sub\r\n"
       "Page1.Columns = 2\r\n"
       "Page1.ColumnWidth = 100\r\n"}};
}

TEST(ReportBindings, TemplateScriptsCallMethodsOfReportObjectsInEveryLanguage) {
  fsInstallBindingModules();
  for (const ScriptCase& C : DrivingScripts()) {
    SCOPED_TRACE(UnicodeToUtf8(C.Language));
    BuilderHarness h("CREATE TABLE T (N INTEGER, NAME TEXT);"
                     "INSERT INTO T VALUES (1, 'one'), (2, 'two'), (3, 'three');");
    // The event attributes name the script procedures, so TitleBeforePrint and RowBeforePrint must
    // be spelt the same here and in all four scripts.
    const std::string bands =
        BandXml("TfrxReportTitle", "ReportTitle1", 0, 40, "OnBeforePrint=\"TitleBeforePrint\"",
                MemoXml("mTitle", 0, 0, 200, 20, "")) +
        BandXml("TfrxMasterData", "MasterData1", 60, 20, "DataSet=\"q\" DataSetName=\"q\" OnBeforePrint=\"RowBeforePrint\"",
                MemoXml("mName", 0, 0, 90, 20, "[q.\"NAME\"]"));
    // The script text holds quotes, angle brackets and line breaks, which would break the XML
    // attribute or be lost from it without escaping.
    const std::string attrs = "ScriptLanguage=\"" + UnicodeToUtf8(C.Language) + "\" ScriptText.Text=\"" +
                              XmlEscape(C.Script) + "\"";
    ASSERT_TRUE(h.Load(ReportXml({{"q", "SELECT N, NAME FROM T ORDER BY N", ""}}, bands, attrs))) << h.Errors();
    ASSERT_TRUE(h.Prepare()) << h.Errors();
    // The sum is 1 + 2 + 3 = 6: it includes row 2, which is hidden only later, when its band is
    // about to print.
    EXPECT_EQ(h.Texts("mTitle"), std::vector<std::string>{"Sum 6 cols 2"});
    EXPECT_EQ(h.Texts("mName"), (std::vector<std::string>{"one", "three"}));
    const auto pages = h.Pages();
    // Both this check and the one on title are fatal, because the code after them uses pages[0]
    // and the pointer.
    ASSERT_EQ(pages.size(), 1u);
    const BuiltObject* title = pages[0].Find("mTitle");
    ASSERT_NE(title, nullptr);
    // The template places the memo at 0, 0 with a width of 200, so 30, 4 and 300 can only come
    // from SetBounds in the handler.
    EXPECT_DOUBLE_EQ(title->Left, 30);
    EXPECT_DOUBLE_EQ(title->Top, 4);
    EXPECT_DOUBLE_EQ(title->Width, 300);
  }
}

}  // namespace

namespace {

TEST(ReportBindings, EngineOutlineAndComponentMembersWhilePreparing) {
  fsInstallBindingModules();
  BuilderHarness h("CREATE TABLE T (N INTEGER, NAME TEXT);"
                   "INSERT INTO T VALUES (1, 'one'), (2, 'two'), (3, 'three');");
  // The title handler gathers its findings into one string and prints it through mInfo, so a
  // single comparison covers them all. Each if adds a word only when its condition holds, so a
  // missing word points to the failed check. Items of a TList have no component type, hence the
  // cast of L[0] before Name is read.
  const std::string script =
      "procedure TitleBeforePrint(Sender: TfrxComponent);\r\n"
      "var L: TList; ds: TfrxDataSet; F: TStringList; s: String;\r\n"
      "begin\r\n"
      "  Engine.AddAnchor('top'); Outline.AddItem('Title'); Outline.LevelRoot;\r\n"
      "  L := ReportTitle1.Objects; ds := Report.GetDataset('q');\r\n"
      "  // the dataset opens on its first use\r\n"
      "  s := IntToStr(L.Count) + ' ' + TfrxComponent(L[0]).Name + ' ' + IntToStr(ds.RecordCount);\r\n"
      "  F := TStringList.Create; ds.GetFieldList(F); s := s + ' ' + F.CommaText;\r\n"
      "  if ds.HasField('name') then s := s + ' has';\r\n"
      "  if Report.FindObject('mName') <> nil then s := s + ' found';\r\n"
      "  if mInfo.Page = Page1 then s := s + ' page';\r\n"
      "  if Engine.FreeSpace > 0 then s := s + ' space';\r\n"
      "  s := s + ' anchor ' + IntToStr(Engine.GetAnchorPage('top')) + ' ' + IntToStr(Engine.GetAnchorPage('none'));\r\n"
      "  mInfo.Text := s; F.Free;\r\n"
      "end;\r\n"
      "procedure RowAfterPrint(Sender: TfrxComponent);\r\n"
      "begin if Report.GetDataset('q').Value['N'] = 2 then Engine.NewPage; end;\r\n"
      "begin end.";
  // The row handler hangs on OnAfterPrint, so the row with N = 2 is already on the page when
  // NewPage is called.
  const std::string bands =
      BandXml("TfrxReportTitle", "ReportTitle1", 0, 40, "OnBeforePrint=\"TitleBeforePrint\"",
              MemoXml("mInfo", 0, 0, 600, 20, "")) +
      BandXml("TfrxMasterData", "MasterData1", 60, 20, "DataSet=\"q\" DataSetName=\"q\" OnAfterPrint=\"RowAfterPrint\"",
              MemoXml("mName", 0, 0, 90, 20, "[q.\"NAME\"]"));
  ASSERT_TRUE(h.Load(ReportXml({{"q", "SELECT N, NAME FROM T ORDER BY N", ""}}, bands,
                               "ScriptText.Text=\"" + XmlEscape(script) + "\"")))
      << h.Errors();
  ASSERT_TRUE(h.Prepare()) << h.Errors();
  // In order: one object in the title band, its name, three records, the two fields, then the
  // words for the passed checks. Both anchor numbers are 1: the title stands on the first page,
  // and an anchor that was never added gives 1 as well.
  EXPECT_EQ(h.Texts("mInfo"), std::vector<std::string>{"1 mInfo 3 N,NAME has found page space anchor 1 1"});
  // Page indexes start at 0. Rows one and two share the first page, and the break after row two
  // sends three to the next.
  EXPECT_EQ(h.PagesOf("mName"), (std::vector<int>{0, 0, 1}));
}

TEST(ReportBindings, AMemoLinesHandleDiesWithTheMemo) {
  BindingScript B;
  TfrxReport R(nullptr);
  auto* Memo = new TfrxMemoView(&R);
  B.S.AddObject(u"Memo1", Memo);
  // L is a script global that holds the memo's own line list, not a copy, so adding to it changes
  // Memo's text.
  ASSERT_TRUE(B.Run("var L: TWideStrings; begin L := Memo1.Lines; L.Add('x'); end."));
  EXPECT_EQ(UnicodeToUtf8(Memo->Text()), "x\r\n");
  // Destroys the memo while the script variable L still refers to its lines.
  delete Memo;
  // L is not declared in this second program. It compiles because the script object keeps the
  // globals of the first one, including the handle that has gone stale.
  ASSERT_TRUE(CompileIn(B.S, "begin L.Add('y'); end."));
  try {
    B.S.Execute();
    FAIL() << "no error";
  } catch (const Exception& E) {
    // Using the dead handle must end in this script error instead of touching freed memory.
    EXPECT_NE(std::string(E.what()).find("Invalid object reference"), std::string::npos) << E.what();
  }
}

}  // namespace


namespace {

TEST(ReportBindings, StringListPropertiesAreListsAndAComponentIsMadeByItsOwnConstructor) {
  BindingScript B;
  TfrxReport R(nullptr);
  // Builds the chain report, page, band, memo, where each constructor receives its parent. The
  // script later adds a second memo to the same band.
  auto* Page = new TfrxReportPage(&R);
  Page->SetName(u"Page1");
  auto* Band = new TfrxMasterData(Page);
  Band->SetName(u"MasterData1");
  auto* Memo = new TfrxMemoView(Band);
  Memo->SetName(u"Memo1");
  B.S.AddObject(u"Report", &R);
  B.S.AddObject(u"MasterData1", Band);
  B.S.AddObject(u"Memo1", Memo);
  // The list properties are changed in place: 'a' and 'b' are added, then item 0 becomes 'A', and
  // the C++ memo must show it. The argument of TfrxMemoView.Create becomes the Parent, while Owner
  // is the report at the top of the chain.
  ASSERT_TRUE(B.Run("var M: TfrxMemoView; W: TWideStrings; B: TBitmap; cls, desc: String; owned, inBand: Boolean;\r\n"
                    "begin Memo1.Memo.Text := 'a'; Memo1.Memo.Add('b'); Memo1.Memo[0] := 'A';\r\n"
                    "  Report.ReportOptions.Description.Add('about'); desc := Report.ReportOptions.Description.Text;\r\n"
                    "  M := TfrxMemoView.Create(MasterData1); owned := M.Owner = Report; inBand := M.Parent = MasterData1;\r\n"
                    "  W := TWideStrings.Create; B := TBitmap.Create;\r\n"
                    "  cls := Memo1.Memo.ClassName + ' ' + W.ClassName + ' ' + B.Canvas.ClassName + ' ' +\r\n"
                    "    Report.ScriptText.ClassName + ' ' + M.ClassName; W.Free; B.Free; end."));
  EXPECT_EQ(UnicodeToUtf8(Memo->Text()), "A\r\nb\r\n");
  EXPECT_EQ(Str(B.Get(u"desc")), "about\r\n");
  EXPECT_TRUE(fsToBool(B.Get(u"owned")));
  EXPECT_TRUE(fsToBool(B.Get(u"inBand")));
  // ClassName gives the class the object is known by, not the declared type of the variable: W is
  // declared as TWideStrings but created as TWideStringList. The memo's own list answers
  // TWideStrings, and the report's script text TStringList.
  EXPECT_EQ(Str(B.Get(u"cls")), "TWideStrings TWideStringList TBitmapCanvas TStringList TfrxMemoView");
  // The script does not free M, so the band holds Memo1 at index 0 and the new memo at index 1.
  // The size check is fatal because the next line reads index 1.
  ASSERT_EQ(Band->Objects().size(), 2u);
  EXPECT_EQ(Band->Objects()[1]->Owner(), &R);
}

}  // namespace
