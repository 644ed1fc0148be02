// The expression cache: one function per distinct expression text, named by the count of
// compiled expressions, in the language the report sets.

#include <gtest/gtest.h>

#include "platform/rtl/SysUtils.h"
#include "report/Resources.h"
#include "report/frxExpressionCache.h"
#include "script/fs_classes.h"
#include "script/fs_program.h"
#include "script/fs_script.h"

namespace vemora::test {
namespace {

class ExpressionCache : public ::testing::Test {
 protected:
  // Cache keeps working against Main, so Main has to be built first; the order of the members
  // below ensures it.
  ExpressionCache() : Cache(&Main) {
    Main.AddRTTI();
    Main.AddVariable(u"a", u"Integer", Variant(5));
  }

  Variant Calc(const UnicodeString& Expr) {
    // Clearing first keeps a message of an earlier call from being taken for a failure of this
    // one.
    Error.clear();
    return Cache.Calc(Expr, Error, &Main);
  }
  bool Has(const UnicodeString& Name) {
    // A name that is not found gives null, and the cast of null is null, so both a missing name
    // and one that is no function yield false.
    return dynamic_cast<TfsProcVariable*>(Cache.Script()->FindLocal(Name)) != nullptr;
  }

  TfsScript Main;
  TfrxExpressionCache Cache;
  UnicodeString Error;
};

TEST_F(ExpressionCache, FunctionsAreNumberedInTheOrderExpressionsAreFirstSeen) {
  // The first expression becomes ri3f0 and "a * 2" becomes ri3f1. The third call reuses ri3f0, so
  // the count stays at 2.
  EXPECT_EQ(Calc(u"a").AsInteger(), 5);
  EXPECT_TRUE(Error.empty()) << UnicodeToUtf8(Error);
  EXPECT_EQ(Calc(u"a * 2").AsInteger(), 10);
  EXPECT_EQ(Calc(u"a").AsInteger(), 5);  // found again, not compiled again
  EXPECT_EQ(Cache.Count(), 2);
  EXPECT_TRUE(Has(u"ri3f0"));
  EXPECT_TRUE(Has(u"ri3f1"));
  EXPECT_FALSE(Has(u"ri3f2"));

  Cache.Clear();
  EXPECT_EQ(Cache.Count(), 0);
  EXPECT_FALSE(Has(u"ri3f0"));
  // Clearing also restarts the numbering, so a different expression now takes the name ri3f0.
  EXPECT_EQ(Calc(u"a - 1").AsInteger(), 4);
  EXPECT_TRUE(Has(u"ri3f0"));
}

TEST_F(ExpressionCache, LetterCaseSharesAFunctionUnlessCaseSensitive) {
  EXPECT_EQ(Calc(u"a").AsInteger(), 5);
  // By default "A" finds the function compiled for "a", which leaves the count at 1.
  EXPECT_EQ(Calc(u"A").AsInteger(), 5);
  EXPECT_EQ(Cache.Count(), 1);
  EXPECT_FALSE(Has(u"ri3f1"));

  Cache.Clear();
  Cache.SetCaseSensitive(true);
  EXPECT_EQ(Calc(u"a").AsInteger(), 5);
  EXPECT_EQ(Calc(u"A").AsInteger(), 5);
  EXPECT_EQ(Cache.Count(), 2);
  EXPECT_TRUE(Has(u"ri3f1"));
}

TEST_F(ExpressionCache, SpellingsSeenBeforeFollowAChangeOfTheCaseRule) {
  EXPECT_EQ(Calc(u"a").AsInteger(), 5);
  EXPECT_EQ(Calc(u"A").AsInteger(), 5);  // shares ri3f0
  EXPECT_EQ(Cache.Count(), 1);
  // The answer remembered for "A" must not outlive the old rule. "A" now gets ri3f1, while "a"
  // still finds ri3f0 and adds nothing.
  Cache.SetCaseSensitive(true);
  EXPECT_EQ(Calc(u"A").AsInteger(), 5);  // no longer the function of "a"
  EXPECT_EQ(Cache.Count(), 2);
  EXPECT_TRUE(Has(u"ri3f1"));
  EXPECT_EQ(Calc(u"a").AsInteger(), 5);
  EXPECT_EQ(Cache.Count(), 2);
}

TEST_F(ExpressionCache, FieldNameOfATextThatChangesInPlaceFollowsTheText) {
  UnicodeString text = u"a.\"x\"";
  EXPECT_EQ(Cache.FieldNameOf(text).Field, u"x");
  text = u"b.\"y\"";  // same string object, new text
  EXPECT_EQ(Cache.FieldNameOf(text).Alias, u"b");
  EXPECT_EQ(Cache.FieldNameOf(text).Field, u"y");
  // Neither the address nor the length of the string differs from the previous call, so only
  // comparing the characters can tell that the kept answer is stale.
  text = u"b.\"z\"";  // same length
  EXPECT_EQ(Cache.FieldNameOf(text).Field, u"z");
  const UnicodeString other = u"b.\"y\"";
  EXPECT_EQ(Cache.FieldNameOf(other).Field, u"y");
  Cache.Clear();
  text = u"c";
  // No dot followed by a quote occurs here, so the split of the earlier text must not come back.
  EXPECT_FALSE(Cache.FieldNameOf(text).Dotted);
}

TEST_F(ExpressionCache, ReferencesAskedAgainFollowCompilingTheCaseRuleAndClearing) {
  // The getter returns its argument behind "got ", so a result shows exactly which name the
  // compiled expression passed to it.
  TfsMethodHelper* getter = Main.AddMethod(
      u"function Get(Name: String): Variant",
      [](void*, const TfsClassVariable*, const UnicodeString&, TfsMethodHelper* Caller) -> Variant {
        return Variant(u"got " + VarToStr(Caller->GetVParam(0)));
      });
  Cache.SetReferenceGetter(getter);
  // The same string objects row after row, their split asked first as a report does.
  const UnicodeString lower = u"<q.\"A\">", upper = u"<Q.\"A\">";
  auto reference = [&](const UnicodeString& text) -> UnicodeString {
    Cache.FieldNameOf(text);
    // A null pointer means that no reference is known for the text. It becomes "none" so that both
    // outcomes compare as strings.
    const UnicodeString* r = Cache.ReferenceOf(text);
    return r ? *r : u"none";
  };
  EXPECT_EQ(Calc(u"1").AsInteger(), 1);  // some reference is known, none for these texts yet
  EXPECT_EQ(reference(lower), u"none");
  // Compiling is what makes the reference known: the part between the angle brackets goes to the
  // getter and is afterwards returned by ReferenceOf.
  EXPECT_EQ(Calc(lower).StrRef(), u"got q.\"A\"");
  EXPECT_EQ(reference(lower), u"q.\"A\"");
  // The repeated question has to give the same answer when it comes from what was kept.
  EXPECT_EQ(reference(lower), u"q.\"A\"");
  // Letter case ignored: the other spelling shares the function and its reference.
  EXPECT_EQ(reference(upper), u"q.\"A\"");
  EXPECT_EQ(reference(upper), u"q.\"A\"");
  // Case sensitive, the other spelling has no function of its own yet.
  Cache.SetCaseSensitive(true);
  // The answer shared a moment ago is no longer valid, since the exact spelling has not been
  // compiled.
  EXPECT_EQ(reference(upper), u"none");
  EXPECT_EQ(reference(lower), u"q.\"A\"");
  EXPECT_EQ(Calc(upper).StrRef(), u"got Q.\"A\"");
  EXPECT_EQ(reference(upper), u"Q.\"A\"");
  Cache.Clear();
  EXPECT_EQ(reference(lower), u"none");
  EXPECT_EQ(reference(upper), u"none");
}

// The alias is everything before the first dot and quote; the field is the rest without its last
// character, whatever that is. In the second case the dropped character is ">", so the closing
// quote stays in the field.
TEST_F(ExpressionCache, FieldNamesSplitAtTheFirstDotQuote) {
  struct Case {
    const char16_t* Text;
    bool Dotted;
    const char16_t* Alias;
    const char16_t* Field;
  };
  const Case cases[] = {
      {u"qSpec.\"NAME\"", true, u"qSpec", u"NAME"},
      {u"<qSpec.\"NAME\">", true, u"<qSpec", u"NAME\""},
      {u"a.\"b.\"c\"", true, u"a", u"b.\"c"},
      {u"a.\"", true, u"a", u""},
      {u"a.b", false, u"", u""},
  };
  for (const Case& c : cases) {
    // Asked twice: the second answer comes from what the first one kept.
    for (int round = 0; round < 2; ++round) {
      // The argument is a temporary string that is gone after this statement, so the returned
      // reference must point to something the cache holds.
      const TfrxFieldName& name = Cache.FieldNameOf(c.Text);
      EXPECT_EQ(name.Dotted, c.Dotted) << UnicodeToUtf8(c.Text);
      EXPECT_EQ(name.Alias, c.Alias) << UnicodeToUtf8(c.Text);
      EXPECT_EQ(name.Field, c.Field) << UnicodeToUtf8(c.Text);
    }
  }
}

// A failed expression leaves no entry behind. The second pass therefore compiles and reports it
// again, and the next valid expression still gets number 0.
TEST_F(ExpressionCache, SyntaxErrorUsesUpNoNumberAndIsReportedEveryTime) {
  const UnicodeString prefix = frxResources().Get(u"clExprError") + u" 'a +': ";
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_TRUE(Calc(u"a +").IsNull());
    // The message has to be longer than the prefix, so some detail must follow it.
    ASSERT_GT(Error.size(), prefix.size()) << UnicodeToUtf8(Error);
    EXPECT_EQ(Error.substr(0, prefix.size()), prefix);
    EXPECT_EQ(Cache.Count(), 0);
    EXPECT_FALSE(Has(u"ri3f0"));
  }
  EXPECT_EQ(Calc(u"a + 2").AsInteger(), 7);
  EXPECT_TRUE(Has(u"ri3f0"));
  EXPECT_FALSE(Has(u"ri3f1"));
}

TEST_F(ExpressionCache, RunTimeErrorGivesItsMessage) {
  Main.AddVariable(u"zero", u"Double", Variant(0.0));
  Calc(u"1 / zero");
  EXPECT_EQ(Error, u"Floating point division by zero");
  // The function compiled and failed only when run, so unlike a syntax error it stays counted.
  EXPECT_EQ(Cache.Count(), 1);
}

TEST_F(ExpressionCache, FunctionTextOfEachLanguage) {
  EXPECT_EQ(TfrxExpressionCache::FunctionText(u"PascalScript", 3, u"a + 1"),
            u"function ri3f3: Variant; begin Result := a + 1 end; begin end.");
  // The language name is matched without regard to letter case: this spelling is accepted, and so
  // is "C++Script" in the test below.
  EXPECT_EQ(TfrxExpressionCache::FunctionText(u"c++script", 0, u"a + 1"), u"Variant ri3f0() { return a + 1; } {}");
  EXPECT_EQ(TfrxExpressionCache::FunctionText(u"BasicScript", 1, u"a + 1"),
            u"function ri3f1\r\nreturn a + 1\r\nend function");
  EXPECT_EQ(TfrxExpressionCache::FunctionText(u"JScript", 2, u"a + 1"), u"function ri3f2() { return a + 1; }");
  // An unknown language gives an empty text rather than an exception.
  EXPECT_EQ(TfrxExpressionCache::FunctionText(u"Lua", 2, u"a + 1"), u"");
}

TEST_F(ExpressionCache, EveryLanguageComputesTheSameValue) {
  for (const char16_t* lang : {u"PascalScript", u"C++Script", u"BasicScript", u"JScript"}) {
    SCOPED_TRACE(UnicodeToUtf8(lang));
    // Clearing before each language lets every round start at ri3f0 again; with a = 5 the value is
    // 5 * 3 + 1 = 16.
    Cache.Clear();
    Cache.SetScriptLanguage(lang);
    const Variant v = Calc(u"a * 3 + 1");
    ASSERT_TRUE(Error.empty()) << UnicodeToUtf8(Error);
    EXPECT_EQ(v.AsInteger(), 16);
    EXPECT_TRUE(Has(u"ri3f0"));
  }
}

TEST_F(ExpressionCache, UnknownLanguageFailsTheExpression) {
  Cache.SetScriptLanguage(u"Lua");
  EXPECT_TRUE(Calc(u"a").IsNull());
  EXPECT_FALSE(Error.empty());
  EXPECT_EQ(Cache.Count(), 0);
}

TEST_F(ExpressionCache, NamesResolveThroughTheGivenScript) {
  TfsScript Other;
  Other.SetParent(&Main);
  Other.AddVariable(u"b", u"Integer", Variant(7));
  // "b" is found in the given script and "a" through its parent: 5 + 7 = 12.
  EXPECT_EQ(Cache.Calc(u"a + b", Error, &Other).AsInteger(), 12);
  EXPECT_TRUE(Error.empty()) << UnicodeToUtf8(Error);
  // The main script runs its main program again afterwards.
  EXPECT_TRUE(Main.MainProg());
}

}  // namespace
}  // namespace vemora::test
