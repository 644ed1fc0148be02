/*
 * Checks how script expressions are evaluated, typed and rejected, along two paths. Some tests
 * feed constants and operators one at a time to an expression object, finalize it, then ask for
 * its static type or value. Others assemble program text as XML elements, build it into a script,
 * execute it and read results back from script variables. The optimizer test mixes both: its build
 * only declares variables, which hand-made expressions then refer to. Each test has its own script
 * object, so no variables carry over.
 */
#include <gtest/gtest.h>

#include <memory>

#include "hand_il_util.h"
#include "platform/rtl/Exception.h"
#include "script/fs_expression.h"
#include "script/fs_script.h"
#include "script/fs_value.h"

using namespace vemora;
using namespace vemora::iltest;

namespace {

// One item of an expression list: a constant or an operator text.
struct Item {
  bool IsOp;
  Variant Value;
  // Null for constants, so IsOp has to be tested before this is used.
  const char16_t* Op;
};
Item C(const Variant& V) { return {false, V, nullptr}; }
Item O(const char16_t* Op) { return {true, Variant(), Op}; }

// Columns count items from 1, so in an error such as 1:2 the 2 means the second item, not a
// character offset. The expression is returned even when finalizing reports an error, and a caller
// that passes no Error is not told.
std::unique_ptr<TfsExpression> Make(TfsScript& S, std::initializer_list<Item> Items, UnicodeString* Error = nullptr) {
  auto E = std::make_unique<TfsExpression>(&S);
  int Column = 1;
  for (const Item& I : Items) {
    // Set before the add, so that the item goes in under its own column.
    E->SetSourcePos(u"1:" + Utf8ToUnicode(std::to_string(Column++)));
    if (I.IsOp) E->AddOperator(I.Op);
    else E->AddConst(I.Value);
  }
  UnicodeString Err = E->Finalize();
  if (Error) *Error = Err;
  return E;
}

}  // namespace

TEST(Expressions, PrecedenceAndGrouping) {
  TfsScript S;
  S.AddRTTI();
  // 10 - 4 - 3 = 3 (left to right)
  EXPECT_EQ(fsToInt(Make(S, {C(10), O(u"-"), C(4), O(u"-"), C(3)})->Value()), 3);
  // (2 + 3) * 4 = 20
  EXPECT_EQ(fsToInt(Make(S, {O(u"("), C(2), O(u"+"), C(3), O(u")"), O(u"*"), C(4)})->Value()), 20);
  // 2 + 3 * 4 = 14
  EXPECT_EQ(fsToInt(Make(S, {C(2), O(u"+"), C(3), O(u"*"), C(4)})->Value()), 14);
  // -2 * 3 = -6 with unary minus binding tighter
  EXPECT_EQ(fsToInt(Make(S, {O(u"unminus"), C(2), O(u"*"), C(3)})->Value()), -6);
  // not False = False  -> (not False) = False -> False
  EXPECT_FALSE(fsToBool(Make(S, {O(u"not"), C(false), O(u"="), C(false)})->Value()));
  // 1 = 0 or 1 groups as 1 = (0 or 1) -> True
  EXPECT_TRUE(fsToBool(Make(S, {C(1), O(u"="), C(0), O(u"or"), C(1)})->Value()));
}

TEST(Expressions, StaticTypesAndDivision) {
  TfsScript S;
  auto E = Make(S, {C(7), O(u"/"), C(2)});
  EXPECT_EQ(E->Typ(), fvtFloat);
  EXPECT_DOUBLE_EQ(fsToFloat(E->Value()), 3.5);
  // Two integers give a float with "/" (3.5) but stay integer with "div", which drops the
  // fraction: 7 div 2 = 3.
  auto D = Make(S, {C(7), O(u"div"), C(2)});
  EXPECT_EQ(D->Typ(), fvtInt);
  EXPECT_EQ(fsToInt(D->Value()), 3);
  EXPECT_EQ(Make(S, {C(1), O(u"<"), C(2)})->Typ(), fvtBool);
}

TEST(Expressions, TypingFailuresReportTheOperatorPosition) {
  TfsScript S;
  struct Case {
    std::initializer_list<Item> Items;
  };
  // Operands are items 1 and 3 and the operator is item 2, hence 1:2 in every failing case. Make
  // overwrites Err on each call, so the last case also shows that success leaves it empty.
  UnicodeString Err;
  Make(S, {C(1), O(u"+"), C(true)}, &Err);
  EXPECT_EQ(Err, u"1:2");
  Make(S, {C(true), O(u"+"), C(1)}, &Err);
  EXPECT_EQ(Err, u"1:2");
  Make(S, {C(u"a"), O(u"*"), C(2)}, &Err);
  EXPECT_EQ(Err, u"1:2");
  Make(S, {C(u"a"), O(u"-"), C(u"b")}, &Err);
  EXPECT_EQ(Err, u"1:2");
  Make(S, {C(u"1"), O(u"strcat"), C(2)}, &Err);
  EXPECT_EQ(Err, u"1:2");
  Make(S, {C(u"1"), O(u"strcat"), C(u"2")}, &Err);
  EXPECT_EQ(Err, u"");
}

TEST(Expressions, FloatDivisionByZeroMessage) {
  TfsScript S;
  // Built outside the try block: only an exception from evaluating can satisfy the check.
  auto E = Make(S, {C(1.0), O(u"/"), C(0)});
  try {
    E->Value();
    FAIL() << "no exception";
  } catch (const Exception& X) {
    EXPECT_EQ(UnicodeToUtf8(X.Message()), "Floating point division by zero");
  }
}

TEST(Expressions, BasicConcatenationFollowsTheLeftValue) {
  TfsScript S;
  // v is a Variant, so its content is known only at run time. Holding "1" it gives the text "12";
  // reassigned to the number 1, the same operator adds and gives 3.
  ASSERT_TRUE(BuildIL(S, DeclVar("v", "Variant") + DeclVar("r1,r2", "Variant") + Assign("v", Str("1")) +
                             Assign("r1", Var("v") + Op("strcat") + Num("2")) + Assign("v", Num("1")) +
                             Assign("r2", Var("v") + Op("strcat") + Num("2"))))
      << UnicodeToUtf8(S.ErrorMsg());
  S.Execute();
  // The kind is checked too, because a number 12 would also convert to "12".
  EXPECT_EQ(fsVarType(S.GetVariables(u"r1")), varUString);
  EXPECT_EQ(UnicodeToUtf8(fsToStr(S.GetVariables(u"r1"))), "12");
  EXPECT_EQ(fsToInt(S.GetVariables(u"r2")), 3);
}

TEST(Expressions, SetMembershipWithRanges) {
  TfsScript S;
  // The range element joins its neighbours, so the set is 1, 3..5. Thus 4 is a member, while 2
  // falls between separate elements and is not.
  std::string Set = "<set pos=\"1:1\">" + Expr(Num("1")) + Expr(Num("3")) + "<range text=\".\" pos=\"1:1\"/>" +
                    Expr(Num("5")) + "</set>";
  ASSERT_TRUE(BuildIL(S, DeclVar("a,b,c", "Boolean") + DeclVar("s", "Variant") +
                             Assign("a", Num("4") + Op("in") + Set) + Assign("b", Num("2") + Op("in") + Set) +
                             Assign("s", Set) + Assign("c", Num("4") + Op("in") + Var("s"))))
      << UnicodeToUtf8(S.ErrorMsg());
  S.Execute();
  EXPECT_TRUE(fsToBool(S.GetVariables(u"a")));
  EXPECT_FALSE(fsToBool(S.GetVariables(u"b")));
  EXPECT_TRUE(fsToBool(S.GetVariables(u"c")));
}

TEST(Expressions, BooleanShortCircuitSkipsTheRightOperand) {
  TfsScript S;
  // False and RaiseException-calling function: the function must not run
  std::string Body = "<function pos=\"1:1\"><name text=\"Boom\" pos=\"1:1\"/><type text=\"Boolean\" pos=\"1:1\"/>" +
                     Call("RaiseException", Expr(Str("boom"))) + "</function>" + DeclVar("r", "Boolean") +
                     Assign("r", Var("False") + Op("and") + Var("Boom")) +
                     Assign("r", Var("True") + Op("or") + Var("Boom"));
  ASSERT_TRUE(BuildIL(S, Body)) << UnicodeToUtf8(S.ErrorMsg());
  EXPECT_NO_THROW(S.Execute());
  // r holds only the second assignment's result; the first is covered by the absence of an
  // exception.
  EXPECT_TRUE(fsToBool(S.GetVariables(u"r")));
}

TEST(Expressions, OptimizeHints) {
  TfsScript S;
  ASSERT_TRUE(BuildIL(S, DeclVar("s", "String") + DeclVar("n", "Integer")));
  auto Hint = [&](const std::string& Target, std::function<void(TfsExpression&)> Fill) {
    TfsCustomVariable* V = S.Find(Utf8ToUnicode(Target));
    auto* D = new TfsVariableDesignator(&S);
    auto* Item = new TfsDesignatorItem();
    Item->SetRef(V);
    D->Add(Item);
    D->Finalize();
    // Declared before E, so it is destroyed after E and D stays valid throughout Optimize.
    std::unique_ptr<TfsDesignator> DG(D);
    TfsExpression E(&S);
    Fill(E);
    E.Finalize();
    return UnicodeToUtf8(E.Optimize(D));
  };
  // Makes a new designator per call, so the operand and the target are different objects that
  // share only the variable.
  auto VarNode = [&](const char16_t* Name) {
    auto* D = new TfsVariableDesignator(&S);
    auto* Item = new TfsDesignatorItem();
    Item->SetRef(S.Find(Name));
    D->Add(Item);
    D->Finalize();
    return D;
  };
  EXPECT_EQ(Hint("s", [&](TfsExpression& E) { E.AddDesignator(VarNode(u"s")); E.AddOperator(u"+"); E.AddConst(Variant(u"x")); }), "+");
  // Appending to s can be hinted, but "x" + s puts s on the right, where order matters for text;
  // the answer is then a single blank. In 2 * n the order is irrelevant, so "*" is still returned.
  EXPECT_EQ(Hint("s", [&](TfsExpression& E) { E.AddConst(Variant(u"x")); E.AddOperator(u"+"); E.AddDesignator(VarNode(u"s")); }), " ");
  EXPECT_EQ(Hint("n", [&](TfsExpression& E) { E.AddConst(Variant(2)); E.AddOperator(u"*"); E.AddDesignator(VarNode(u"n")); }), "*");
}

// Whole-number constants within 32 bits are kept apart from other constants: their values,
// variant kinds and static types must be those of the constant as written, whichever side of
// an operator they stand on.
TEST(Expressions, SmallWholeNumberConstantsKeepTheirKind) {
  TfsScript S;
  const struct {
    std::initializer_list<Item> Items;
    TfsVarType Typ;
    // Run-time kind of the value, which may differ from the static type in Typ.
    TVarType Kind;
    const char* Text;
  } Cases[] = {
      {{C(7)}, fvtInt, varInteger, "7"},
      {{C(int64_t(5000000000))}, fvtInt64, varInt64, "5000000000"},
      {{C(-2147483647 - 1), O(u"+"), C(0)}, fvtInt, varInteger, "-2147483648"},
      {{C(int64_t(5000000000)), O(u"-"), C(1)}, fvtInt64, varInt64, "4999999999"},
      // the static type follows the left operand; the value is what the operation gives
      {{C(1), O(u"-"), C(int64_t(5000000000))}, fvtInt, varInt64, "-4999999999"},
      {{C(2.5), O(u"*"), C(2)}, fvtFloat, varDouble, "5"},
      {{C(u"n"), O(u"+"), C(u"1")}, fvtString, varUString, "n1"},
      {{C(3), O(u">"), C(2)}, fvtBool, varBoolean, "True"},
  };
  for (const auto& Case : Cases) {
    UnicodeString Error;
    auto E = Make(S, Case.Items, &Error);
    SCOPED_TRACE(Case.Text);
    EXPECT_EQ(Error, u"");
    EXPECT_EQ(E->Typ(), Case.Typ);
    const Variant V = E->Value();
    // Text alone would not do: 2.5 * 2 prints as "5", just like an integer, yet must remain a
    // double.
    EXPECT_EQ(fsVarType(V), Case.Kind);
    EXPECT_EQ(UnicodeToUtf8(fsToStr(V)), Case.Text);
  }
  // A whole number beside text is a typing error at the operator, as any other number is.
  UnicodeString Error;
  Make(S, {C(u"a"), O(u"-"), C(1)}, &Error);
  EXPECT_EQ(Error, u"1:2");
}
