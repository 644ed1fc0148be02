/*
 * Runs small scripts and checks the values, errors and state they leave behind. Most programs are
 * assembled as IL text from nested string helpers and loaded with BuildIL; the macro test compiles
 * Pascal source instead. Host classes, methods and variables are added before the program is
 * built, because its names refer to them. After Execute, results are read back by global name. The
 * remaining tests call the literal, type and declaration functions or TfsVariable directly. Object
 * handles go through a registry shared by all scripts, so the test that registers an object also
 * unregisters it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "hand_il_util.h"
#include "platform/rtl/Exception.h"
#include "script/fs_classes.h"
#include "script/fs_objects.h"
#include "script/fs_script.h"
#include "script/fs_types.h"
#include "script/fs_value.h"

using namespace vemora;
using namespace vemora::iltest;

namespace {

// ByRef puts an empty varparams marker ahead of the declaration, and it covers all the names in
// the list. A routine without parameters passes an empty string in place of this block.
std::string Params(const std::string& Names, const std::string& Type, bool ByRef = false) {
  std::string R = "<parameters pos=\"1:1\">";
  if (ByRef) R += "<varparams pos=\"1:1\"/>";
  return R + DeclVar(Names, Type) + "</parameters>";
}

// Arguments are pasted in unescaped, so Name and Type must already be valid attribute text, and
// Par and Body complete elements.
std::string Function(const std::string& Name, const std::string& Type, const std::string& Par,
                     const std::string& Body) {
  return "<function pos=\"1:1\"><name text=\"" + Name + "\" pos=\"1:1\"/><type text=\"" + Type +
         "\" pos=\"1:1\"/>" + Par + "<compoundstmt pos=\"1:1\">" + Body + "</compoundstmt></function>";
}

std::string Procedure(const std::string& Name, const std::string& Par, const std::string& Body) {
  return "<procedure pos=\"1:1\"><name text=\"" + Name + "\" pos=\"1:1\"/>" + Par + "<compoundstmt pos=\"1:1\">" +
         Body + "</compoundstmt></procedure>";
}

// Both branches are written even when one is empty.
std::string If(const std::string& Cond, const std::string& Then, const std::string& Else) {
  return "<ifstmt pos=\"1:1\">" + Expr(Cond) + "<thenstmt pos=\"1:1\">" + Then + "</thenstmt><elsestmt pos=\"1:1\">" +
         Else + "</elsestmt></ifstmt>";
}

}  // namespace

// n stands to the left of the call, so its value must survive every inner activation: 10 * Fact(9)
// still needs 10 after the inner calls have counted down to 1.
TEST(ProgramModel, RecursiveFunctionKeepsEachActivationsParameter) {
  TfsScript S;
  // function F(n): if n <= 1 then 1 else n * F(n - 1); also F(F(3)) = F(6)
  std::string Body = Function(
      "Fact", "Integer", Params("n", "Integer"),
      If(Var("n") + Op("<=") + Num("1"), Assign("Result", Num("1")),
         Assign("Result", Var("n") + Op("*") + Dsgn(Node("Fact") + Expr(Var("n") + Op("-") + Num("1")))))) +
                     DeclVar("a,b", "Integer") + Assign("a", Dsgn(Node("Fact") + Expr(Num("10")))) +
                     Assign("b", Dsgn(Node("Fact") + Expr(Dsgn(Node("Fact") + Expr(Num("3"))))));
  ASSERT_TRUE(BuildIL(S, Body)) << UnicodeToUtf8(S.ErrorMsg());
  S.Execute();
  EXPECT_EQ(fsToInt(S.GetVariables(u"a")), 3628800);
  EXPECT_EQ(fsToInt(S.GetVariables(u"b")), 720);
}

TEST(ProgramModel, UnboundedRecursionRaisesInsteadOfCrashing) {
  TfsScript S;
  ASSERT_TRUE(BuildIL(S, Procedure("P", "", Call("P")) + Call("P"))) << UnicodeToUtf8(S.ErrorMsg());
  // Caught by hand because the message text is checked too. FAIL leaves the test if Execute
  // returns normally.
  try {
    S.Execute();
    FAIL() << "no exception";
  } catch (const Exception& E) {
    EXPECT_EQ(UnicodeToUtf8(E.Message()), "Stack overflow");
  }
  // The running flag must be cleared on the exception path as well, not just after a normal end.
  EXPECT_FALSE(S.IsRunning());
  // the script stays usable
  EXPECT_THROW(S.Execute(), Exception);
}

TEST(ProgramModel, VarParameterReturnsThroughTheCall) {
  TfsScript S;
  std::string Body = Procedure("Twice", Params("x", "Integer", true), Assign("x", Var("x") + Op("*") + Num("2"))) +
                     DeclVar("v", "Integer") + Assign("v", Num("21")) + Call("Twice", Expr(Var("v"))) +
                     Call("Inc", Expr(Var("v"))) + Call("Inc", Expr(Var("v")) + Expr(Num("5")));
  ASSERT_TRUE(BuildIL(S, Body)) << UnicodeToUtf8(S.ErrorMsg());
  S.Execute();
  // Twice makes 42 out of 21, Inc adds its default 1, and the second Inc adds 5.
  EXPECT_EQ(fsToInt(S.GetVariables(u"v")), 48);
}

TEST(ProgramModel, ArraysAndStringIndexes) {
  TfsScript S;
  // The first dimension has two expressions, the bounds 1 to 3. The second has one, a size of 2
  // with indexes 0 and 1, so a[3, 1] is the last element.
  std::string Arr = "<var pos=\"1:1\"><ident text=\"a\" pos=\"1:1\"/><array pos=\"1:1\"><dim pos=\"1:1\">" +
                    Expr(Num("1")) + Expr(Num("3")) + "</dim><dim pos=\"1:1\">" + Expr(Num("2")) +
                    "</dim></array><type text=\"Integer\" pos=\"1:1\"/></var>";
  // The lambda is called at once; the same element text then serves as assignment target and as
  // source.
  std::string Elem = [](std::string i, std::string j) {
    return Dsgn(Node("a") + Node("[") + Expr(Num(i)) + Expr(Num(j)));
  }("3", "1");
  std::string Body = Arr + DeclVar("s,c", "String") + DeclVar("r", "Integer") +
                     "<assignstmt pos=\"1:1\">" + Elem + Expr(Num("42")) + "</assignstmt>" + Assign("r", Elem) +
                     Assign("s", Str("abc")) + "<assignstmt pos=\"1:1\">" + Dsgn(Node("s") + Node("[") + Expr(Num("2"))) +
                     Expr(Str("X")) + "</assignstmt>" + Assign("c", Dsgn(Node("s") + Node("[") + Expr(Num("3"))));
  ASSERT_TRUE(BuildIL(S, Body)) << UnicodeToUtf8(S.ErrorMsg());
  S.Execute();
  EXPECT_EQ(fsToInt(S.GetVariables(u"r")), 42);
  // String indexes start at 1, so s[2] replaces the "b".
  EXPECT_EQ(UnicodeToUtf8(fsToStr(S.GetVariables(u"s"))), "aXc");
  EXPECT_EQ(UnicodeToUtf8(fsToStr(S.GetVariables(u"c"))), "c");
}

TEST(ProgramModel, IndexesOutOfRangeRaise) {
  TfsScript S;
  std::string Arr = "<var pos=\"1:1\"><ident text=\"a\" pos=\"1:1\"/><array pos=\"1:1\"><dim pos=\"1:1\">" +
                    Expr(Num("3")) + "</dim></array></var>";
  ASSERT_TRUE(BuildIL(S, Arr + DeclVar("s,c", "String") + DeclVar("n", "Integer") + Assign("s", Str("ab")) +
                             "<ifstmt pos=\"2:1\">" + Expr(Var("n") + Op("=") + Num("0")) +
                             "<thenstmt pos=\"1:1\">" + Assign("c", Dsgn(Node("s") + Node("[") + Expr(Num("3"))), "3:1") +
                             "</thenstmt><elsestmt pos=\"1:1\">" +
                             Assign("c", Dsgn(Node("a") + Node("[") + Expr(Num("3"))), "4:1") + "</elsestmt></ifstmt>"))
      << UnicodeToUtf8(S.ErrorMsg());
  // n starts at 0, so the first run takes the then branch and reads s[3] of "ab".
  EXPECT_THROW(S.Execute(), Exception);
  EXPECT_EQ(UnicodeToUtf8(S.ErrorPos()), "3:1");
  // The script never assigns n, so the host's 1 holds through the second run, which takes the else
  // branch. An array of size 3 ends at index 2, so a[3] raises there.
  S.SetVariables(u"n", Variant(1));
  EXPECT_THROW(S.Execute(), Exception);
  EXPECT_EQ(UnicodeToUtf8(S.ErrorPos()), "4:1");
}

TEST(ProgramModel, TerminateFromAnotherThreadStopsAnEndlessLoop) {
  TfsScript S;
  ASSERT_TRUE(BuildIL(S, "<whilestmt pos=\"1:1\">" + Expr(Var("True")) + "</whilestmt>"));
  std::atomic<bool> Started{false};
  TfsScript* P = &S;
  // The first line event proves the run has begun; the stopper waits for it so that Terminate
  // cannot come before Execute. The flag is atomic because two threads use it.
  S.SetOnRunLine([&](TfsScript*, const UnicodeString&, const UnicodeString&) { Started = true; });
  std::thread Stopper([&] {
    while (!Started) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    P->Terminate();
  });
  // Termination ends the run quietly, without an exception. If Terminate had no effect, this call
  // would never return.
  EXPECT_NO_THROW(S.Execute());
  Stopper.join();
  EXPECT_FALSE(S.IsRunning());
}

TEST(ProgramModel, ObjectHandlesMustNameLiveObjects) {
  TfsScript S;
  S.AddRTTI();
  TfsClassVariable* Cls = S.AddClass(u"TThing", u"");
  ASSERT_NE(Cls, nullptr);
  int Thing = 5;
  // The getter receives the address behind the handle and casts it to int, which holds only
  // because the object registered as TThing is an int.
  Cls->AddProperty(u"Value", u"Integer",
                   [](void* Instance, const TfsClassVariable*, const UnicodeString&) {
                     return Variant(*static_cast<int*>(Instance));
                   });
  // The script variable holds this number, not the pointer; reading a property looks the number up
  // in the registry.
  int64_t Handle = TfsObjectRegistry::Instance().Register(&Thing, u"TThing");
  S.AddVariable(u"Obj", u"TThing", Variant(Handle));
  S.AddVariable(u"Bad", u"TThing", Variant(static_cast<int64_t>(12345)));
  std::string Body = DeclVar("r", "Integer") + Assign("r", Dsgn(Node("Obj") + Node("Value")));
  ASSERT_TRUE(BuildIL(S, Body)) << UnicodeToUtf8(S.ErrorMsg());
  S.Execute();
  EXPECT_EQ(fsToInt(S.GetVariables(u"r")), 5);

  TfsScript S2;
  S2.AddRTTI();
  TfsClassVariable* C2 = S2.AddClass(u"TThing", u"");
  C2->AddProperty(u"Value", u"Integer", [](void* I, const TfsClassVariable*, const UnicodeString&) {
    return Variant(*static_cast<int*>(I));
  });
  S2.AddVariable(u"Bad", u"TThing", Variant(static_cast<int64_t>(12345)));
  ASSERT_TRUE(BuildIL(S2, DeclVar("r", "Integer") + Assign("r", Dsgn(Node("Bad") + Node("Value")))))
      << UnicodeToUtf8(S2.ErrorMsg());
  // 12345 was never handed out by the registry, so the read must raise before the getter gets an
  // address.
  EXPECT_THROW(S2.Execute(), EVariantError);
  // Thing itself still exists, but S now holds a handle that names nothing. The same program that
  // returned 5 must raise.
  TfsObjectRegistry::Instance().Unregister(&Thing);
  EXPECT_THROW(S.Execute(), EVariantError);
}

TEST(Types, LiteralsAndCompatibility) {
  EXPECT_EQ(fsVarType(fsLiteralToVariant(u"2147483647")), varInteger);
  // One above the largest 32-bit value, so the literal widens to 64 bits.
  EXPECT_EQ(fsVarType(fsLiteralToVariant(u"2147483648")), varInt64);
  EXPECT_EQ(fsToInt(fsLiteralToVariant(u"$FF")), 255);
  EXPECT_DOUBLE_EQ(fsToFloat(fsLiteralToVariant(u"1.5")), 1.5);
  EXPECT_EQ(fsToStr(fsLiteralToVariant(u"''")), u"");
  // Empty text gives null, whereas a pair of quotes gives an empty string.
  EXPECT_TRUE(fsIsNull(fsLiteralToVariant(u"")));
  EXPECT_THROW(fsLiteralToVariant(u"abc"), EConvertError);
  TfsScript S;
  EXPECT_TRUE(fsTypesCompatible({fvtInt, u""}, {fvtFloat, u""}, &S));
  EXPECT_FALSE(fsTypesCompatible({fvtFloat, u""}, {fvtInt64, u""}, &S));
  // Enum type names match regardless of letter case.
  EXPECT_TRUE(fsTypesCompatible({fvtEnum, u"TAlign"}, {fvtEnum, u"talign"}, &S));
  TfsVariable IntVar(u"i", fvtInt, u""), Int64Var(u"j", fvtInt64, u""), FloatExpr(u"", fvtFloat, u"");
  EXPECT_FALSE(fsAssignCompatible(&IntVar, &FloatExpr, &S));
  // Assignment is looser than fsTypesCompatible: a float may go into an Int64 variable, though not
  // into an Integer one.
  EXPECT_TRUE(fsAssignCompatible(&Int64Var, &FloatExpr, &S));
  TfsPoint P = fsSourcePosToPoint(u"3:14");
  EXPECT_EQ(P.Y, 3);
  EXPECT_EQ(P.X, 14);
}

TEST(Types, DeclarationStrings) {
  TfsScript S;
  S.AddRTTI();
  std::unique_ptr<TfsCustomVariable> D(
      fsParseDeclaration(u"procedure DecodeDate(Date: TDateTime; var Year, Month, Day: Word)", &S));
  // Date plus the three names that share one var and one type.
  ASSERT_EQ(D->Count(), 4);
  EXPECT_FALSE(D->GetParam(0)->IsVarParam());
  EXPECT_TRUE(D->GetParam(3)->IsVarParam());
  EXPECT_EQ(D->GetParam(3)->TypeName(), u"Word");
  std::unique_ptr<TfsCustomVariable> Inc(fsParseDeclaration(u"procedure Inc(var i: Integer; incr: Integer = 1)", &S));
  EXPECT_TRUE(Inc->GetParam(1)->IsOptional());
  EXPECT_EQ(fsToInt(Inc->GetParam(1)->DefValue()), 1);
  std::unique_ptr<TfsCustomVariable> F(fsParseDeclaration(u"function Format(Fmt: String; Args: array): String", &S));
  EXPECT_EQ(F->Typ(), fvtString);
  EXPECT_EQ(F->GetParam(1)->TypeName(), u"array");
  std::unique_ptr<TfsCustomVariable> G(fsParseDeclaration(u"function G(a, b: Integer = 0; c: String = 'x'): Integer", &S));
  // A default belongs to the last name of its group only, so b is optional and a is still
  // required.
  EXPECT_FALSE(G->GetParam(0)->IsOptional());
  EXPECT_TRUE(G->GetParam(1)->IsOptional());
  EXPECT_EQ(fsToStr(G->GetParam(2)->DefValue()), u"x");
  std::unique_ptr<TfsCustomVariable> M(fsParseDeclaration(u"macrofunction Get(s: String): Variant", &S));
  EXPECT_TRUE(M->IsMacro());
  EXPECT_EQ(M->Name(), u"Get");
  std::unique_ptr<TfsCustomVariable> N(fsParseDeclaration(u"function Date: TDateTime", &S));
  EXPECT_EQ(N->Count(), 0);
  // TDateTime counts as a float type.
  EXPECT_EQ(N->Typ(), fvtFloat);
}

// A macro takes the text of its argument as written; any other routine the argument's value.
TEST(ProgramModel, MacroArgumentsArriveAsTheirText) {
  TfsScript S;
  S.AddRTTI();
  // One handler serves both routines, so any difference in what it receives comes from the
  // declaration alone.
  auto Bracket = [](void*, const TfsClassVariable*, const UnicodeString&, TfsMethodHelper* Caller) -> Variant {
    return Variant(u"[" + fsToStr(Caller->GetParam(0)->Value()) + u"]");
  };
  S.AddMethod(u"macrofunction Quote(s: Variant): String", TfsCallMethodNewEvent(Bracket));
  S.AddMethod(u"function Plain(s: String): String", TfsCallMethodNewEvent(Bracket));
  S.SetSyntaxType(u"PascalScript");
  S.SetText(u"var a: Integer; s, t: String;\r\nbegin\r\n  a := 2;\r\n  s := Quote(a  +  1) + Quote('x');\r\n"
            u"  t := Plain('x' + 'y');\r\nend.");
  ASSERT_TRUE(S.Compile()) << UnicodeToUtf8(S.ErrorMsg());
  S.Execute();
  // The double spaces and the quotes must survive. An evaluated argument would give [3] and [x].
  EXPECT_EQ(UnicodeToUtf8(fsToStr(S.GetVariables(u"s"))), "[a  +  1]['x']");
  EXPECT_EQ(UnicodeToUtf8(fsToStr(S.GetVariables(u"t"))), "[xy]");
}

// Positions are kept as numbers when they read back exactly; any other text stays as written.
TEST(ProgramModel, SourcePositionsReadBackAsWritten) {
  for (const char16_t* Text : {u"1:1", u"100000:12", u"2147483647:2147483647", u"0:0", u"07:1", u"1:", u":1", u" ",
                               u"3:4:5", u"12:x", u"4294967296:1", u"\u0661:1"}) {
    TfsVariable V(u"v", fvtInt, u"");
    V.SetSourcePos(Text);
    EXPECT_EQ(V.SourcePos(), UnicodeString(Text)) << UnicodeToUtf8(Text);
    TfsVariable Copy(u"c", fvtInt, u"");
    Copy.CopySourcePos(V);
    EXPECT_EQ(Copy.SourcePos(), UnicodeString(Text));
    // Clearing the source checks that the copy does not depend on text owned by V.
    V.SetSourcePos(u"");
    EXPECT_TRUE(V.SourcePos().empty());
    EXPECT_EQ(Copy.SourcePos(), UnicodeString(Text)) << "a copy keeps its own text";
  }
}

TEST(ProgramModel, SharedTypeNamesStayApart) {
  // Allocated on the heap so that it can be deleted while B still uses the shared name.
  auto* A = new TfsVariable(u"a", fvtClass, u"TObject");
  TfsVariable B(u"b", fvtInt, u"");
  B.ShareTypeName(*A);
  EXPECT_EQ(B.TypeName(), u"TObject");
  // Renaming A must give A a new name and leave the one B shares as it was.
  A->SetTypeName(u"TList");
  EXPECT_EQ(B.TypeName(), u"TObject");
  delete A;
  EXPECT_EQ(B.TypeName(), u"TObject");
  EXPECT_EQ(B.Name(), u"b");
  EXPECT_EQ(B.UppercaseName(), u"B");
  TfsVariable Nameless(u"", fvtInt, u"");
  EXPECT_TRUE(Nameless.Name().empty());
  EXPECT_TRUE(Nameless.UppercaseName().empty());
}
