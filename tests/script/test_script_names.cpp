// A script's own names as a report asks for them: the same string objects row after row, while
// the table of names may change between the questions.

#include <gtest/gtest.h>

#include "script/fs_script.h"
#include "script/fs_value.h"

using namespace vemora;

namespace {

int ValueOf(TfsCustomVariable* V) { return V ? fsToInt(V->Value()) : -1; }

TEST(ScriptNames, ANameAskedAgainFollowsAdditionsAndRemovals) {
  TfsScript S;
  const UnicodeString name = u"Total";
  EXPECT_EQ(S.FindLocalRemembered(name), nullptr);
  EXPECT_EQ(S.FindLocalRemembered(name), nullptr);

  S.AddVariable(u"total", u"Integer", Variant(1));
  TfsCustomVariable* first = S.FindLocalRemembered(name);
  EXPECT_EQ(ValueOf(first), 1);
  EXPECT_EQ(S.FindLocalRemembered(name), first);

  S.Remove(first);
  delete first;
  EXPECT_EQ(S.FindLocalRemembered(name), nullptr);

  // Items added on behalf of an owner go with it.
  int owner = 0;
  S.SetAddedBy(&owner);
  S.AddVariable(u"Total", u"Integer", Variant(3));
  S.SetAddedBy(nullptr);
  EXPECT_EQ(ValueOf(S.FindLocalRemembered(name)), 3);
  S.ClearItems(&owner);
  EXPECT_EQ(S.FindLocalRemembered(name), nullptr);

  S.AddVariable(u"TOTAL", u"Integer", Variant(4));
  EXPECT_EQ(ValueOf(S.FindLocalRemembered(name)), 4);
  S.Clear();
  EXPECT_EQ(S.FindLocalRemembered(name), nullptr);
}

TEST(ScriptNames, ATextChangedInPlaceIsLookedUpAgain) {
  TfsScript S;
  S.AddVariable(u"First", u"Integer", Variant(1));
  S.AddVariable(u"Second", u"Integer", Variant(2));
  UnicodeString text = u"first";
  EXPECT_EQ(ValueOf(S.FindLocalRemembered(text)), 1);
  text = u"second";
  EXPECT_EQ(ValueOf(S.FindLocalRemembered(text)), 2);
  text = u"third";
  EXPECT_EQ(S.FindLocalRemembered(text), nullptr);
  // Equal text in another string object.
  EXPECT_EQ(ValueOf(S.FindLocalRemembered(UnicodeString(u"SECOND"))), 2);
}

TEST(ScriptNames, LettersBeyondAsciiAndLongNamesIgnoreCase) {
  TfsScript S;
  const UnicodeString longName(100, u'x');
  S.AddVariable(u"Итог", u"Integer", Variant(1));
  S.AddVariable(longName, u"Integer", Variant(2));
  EXPECT_EQ(ValueOf(S.FindLocalRemembered(u"итог")), 1);
  EXPECT_EQ(ValueOf(S.FindLocalRemembered(UnicodeString(100, u'X'))), 2);
  EXPECT_EQ(S.FindLocalRemembered(UnicodeString(99, u'x')), nullptr);
  // A name that is a prefix of a registered one is not that one.
  EXPECT_EQ(S.FindLocalRemembered(u"Ито"), nullptr);
}

}  // namespace
