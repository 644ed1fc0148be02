/*
 * Runs for statements from hand-written intermediate XML, so that the statements are tested
 * without a language grammar in front of them. For assembles the loop node from the helpers'
 * fragments, BuildIL loads the whole program into a script, and the variables are read after
 * Execute.
 */
#include <gtest/gtest.h>

#include "hand_il_util.h"
#include "platform/rtl/Exception.h"
#include "script/fs_script.h"
#include "script/fs_value.h"

using namespace vemora;
using namespace vemora::iltest;

namespace {

// The children come in a fixed order: loop variable, start value, an optional downto marker, end
// value, body. The marker's presence alone makes the loop count down.
std::string For(const std::string& Var, const std::string& From, const std::string& To, const std::string& Body,
                bool Down = false) {
  return "<forstmt pos=\"1:1\"><ident text=\"" + Var + "\" pos=\"1:1\"/>" + Expr(From) +
         (Down ? "<downto text=\"\" pos=\"1:1\"/>" : "") + Expr(To) + Body + "</forstmt>";
}

}  // namespace

TEST(Statements, CountingForSumsAndLeavesEndValue) {
  TfsScript S;
  ASSERT_TRUE(BuildIL(S, DeclVar("i,s", "Integer") +
                             "<compoundstmt pos=\"1:1\">" +
                             For("i", Num("1"), Num("5"), Assign("s", Var("s") + Op("+") + Var("i"))) +
                             "</compoundstmt>"))
      << UnicodeToUtf8(S.ErrorMsg());
  S.Execute();
  EXPECT_EQ(fsToInt(S.GetVariables(u"s")), 15);
  // The loop variable keeps the last value used, 5, and is not moved on to 6.
  EXPECT_EQ(fsToInt(S.GetVariables(u"i")), 5);
}

TEST(Statements, ForLoopEdgeCases) {
  TfsScript S;
  ASSERT_TRUE(BuildIL(S, DeclVar("i,n", "Integer") + DeclVar("t", "String") + Assign("i", Num("7")) +
                             For("i", Num("1"), Num("0"), Assign("n", Var("n") + Op("+") + Num("1"))) +
                             For("i", Num("3"), Num("1"), Assign("t", Var("t") + Op("+") + Dsgn(Node("IntToStr") + Expr(Var("i")))), true)))
      << UnicodeToUtf8(S.ErrorMsg());
  S.Execute();
  // From 1 up to 0 the body does not run even once, so n keeps its initial 0. The second loop
  // counts 3, 2, 1 and appends each, giving "321".
  EXPECT_EQ(fsToInt(S.GetVariables(u"n")), 0);
  EXPECT_EQ(UnicodeToUtf8(fsToStr(S.GetVariables(u"t"))), "321");
}
