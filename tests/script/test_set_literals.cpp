/*
 * Checks that a bracketed set constructor becomes a bit mask wherever a script meets a set: in
 * assignment, arithmetic, comparison, membership tests and arguments. SetScript prepares a script
 * with a host button whose Anchors property starts as a known mask; RunCases compiles and executes
 * every source on a fresh SetScript, then compares the property and the script variable r. The
 * last test calls the conversion functions directly, without a script.
 */
#include <gtest/gtest.h>

#include <string>

#include "host_test_classes.h"
#include "platform/rtl/Exception.h"
#include "script/fs_iconst.h"
#include "script/fs_objects.h"
#include "script/fs_script.h"
#include "script/fs_value.h"

using namespace vemora;
using namespace vemora::testing_host;

// Set-typed values are bit masks (akLeft = 1, akTop = 2, akRight = 4); a set constructor in
// brackets written to one, or meeting one in + - * = in, stands for the mask of its members.

namespace {

struct SetScript {
  TfsScript S;
  TTestButton Button{nullptr};
  SetScript() {
    S.AddRTTI();
    // The button class is registered under the module's stamp, since items are tagged with the
    // owner in force when they are added. Resetting it to nullptr keeps AnchorMask and Button out
    // of that owner's items.
    S.SetAddedBy(fsModuleStamp);
    RegisterTestButton(S);
    S.SetAddedBy(nullptr);
    // a routine with a set parameter gives back what it received
    S.AddMethod(u"function AnchorMask(A: TAnchors): Integer",
                [](void*, const TfsClassVariable*, const UnicodeString&, TfsMethodHelper* Caller) {
                  // The argument is returned untouched, so the caller sees whether the constructor
                  // had already become a mask on its way in.
                  return Caller->GetVParam(0);
                });
    // Cases that leave the property alone expect this 3 again.
    Button.FAnchors = 3;  // akLeft, akTop
    // The script works on this very object, so assignments to Button.Anchors can be read from the
    // member after the run.
    S.AddObject(u"Button", &Button);
  }
};

struct Case {
  const char16_t* Lang;
  std::string Source;
  int64_t Anchors;  // the property after the script
  int R;            // the script's variable r after it
};

void RunCases(const std::initializer_list<Case>& Cases) {
  for (const Case& C : Cases) {
    SCOPED_TRACE(UnicodeToUtf8(C.Lang) + ": " + C.Source);
    // A new host for each case brings the property back to 3, so cases do not depend on their
    // order.
    SetScript H;
    H.S.SetSyntaxType(C.Lang);
    H.S.SetText(Utf8ToUnicode(C.Source));
    if (!H.S.Compile()) {
      ADD_FAILURE() << UnicodeToUtf8(H.S.ErrorMsg()) << " at " << UnicodeToUtf8(H.S.ErrorPos());
      continue;
    }
    try {
      H.S.Execute();
    } catch (const Exception& E) {
      ADD_FAILURE() << E.what() << " at " << UnicodeToUtf8(H.S.ErrorPos());
      continue;
    }
    EXPECT_EQ(H.Button.FAnchors, C.Anchors);
    EXPECT_EQ(fsToInt(H.S.GetVariables(u"r")), C.R);
  }
}

}  // namespace

// P wraps a body in a program that declares r and s. Where the body does not assign r, the
// expected 0 is its initial value.
TEST(SetLiterals, PascalScript) {
  auto P = [](const char* Body) { return std::string("var r: Integer; s: TAnchors;\r\nbegin\r\n  ") + Body + "\r\nend."; };
  // The operators act on members, not on numbers. Starting from 3, adding akLeft keeps 3 where
  // plain addition would give 4, removing the absent akRight keeps 3 where subtraction would give
  // -1, and 3 * [akTop, akRight] is the common member 2, not 18. The range akTop..akRight covers 2
  // and 4, giving 6.
  RunCases({
      {u"PascalScript", P("Button.Anchors := [akLeft, akTop, akRight];"), 7, 0},
      {u"PascalScript", P("Button.Anchors := [akRight];"), 4, 0},
      {u"PascalScript", P("Button.Anchors := [];"), 0, 0},
      {u"PascalScript", P("Button.Anchors := Button.Anchors + []; if Button.Anchors <> [] then r := 1;"), 3, 1},
      {u"PascalScript", P("Button.Anchors := [akTop..akRight];"), 6, 0},
      {u"PascalScript", P("Button.Anchors := Button.Anchors + [akRight];"), 7, 0},
      // a member already there stays one member
      {u"PascalScript", P("Button.Anchors := Button.Anchors + [akLeft];"), 3, 0},
      {u"PascalScript", P("Button.Anchors := Button.Anchors - [akLeft];"), 2, 0},
      {u"PascalScript", P("Button.Anchors := Button.Anchors - [akRight];"), 3, 0},
      {u"PascalScript", P("Button.Anchors := Button.Anchors * [akTop, akRight];"), 2, 0},
      {u"PascalScript", P("Button.Anchors := [akLeft] + [akRight];"), 5, 0},
      {u"PascalScript", P("Button.Anchors := akLeft + akTop + akRight;"), 7, 0},
      {u"PascalScript", P("if akTop in Button.Anchors then r := 1; if akRight in Button.Anchors then r := r + 2;"), 3,
       1},
      {u"PascalScript", P("if not (akRight in Button.Anchors) then r := 1;"), 3, 1},
      {u"PascalScript", P("if akTop in [akLeft, akTop] then r := 1;"), 3, 1},
      {u"PascalScript", P("if Button.Anchors = [akLeft, akTop] then r := 1; if Button.Anchors <> [akLeft] then r := r + 2;"),
       3, 3},
      {u"PascalScript", P("s := [akTop, akRight]; Button.Anchors := s; r := s;"), 6, 6},
      {u"PascalScript", P("s := [akTop]; s := s + [akRight]; if akRight in s then r := s;"), 3, 6},
      {u"PascalScript", P("r := AnchorMask([akLeft, akRight]);"), 3, 5},
      // an open array argument stays an array
      {u"PascalScript", P("if Format('%d-%d', [1, 2]) = '1-2' then r := 1;"), 3, 1},
  });
}

TEST(SetLiterals, OtherLanguages) {
  // The order of members does not matter: [akRight, akLeft] is 4 + 1 = 5. In the last case 3
  // without akTop leaves 1, so the membership test fails and r stays 0.
  RunCases({
      {u"C++Script", "int r = 0; { Button.Anchors = [akLeft, akTop, akRight]; }", 7, 0},
      {u"C++Script", "int r = 0; { Button.Anchors = Button.Anchors + [akRight]; }", 7, 0},
      {u"C++Script", "int r = 0; { Button.Anchors = [akTop..akRight]; }", 6, 0},
      {u"C++Script", "int r = 0; { Button.Anchors = []; }", 0, 0},
      {u"C++Script", "int r = 0; { Button.Anchors += [akLeft]; }", 3, 0},
      {u"C++Script", "int r = 0; { Button.Anchors -= [akLeft]; }", 2, 0},
      {u"C++Script", "int r = 0; { Button.Anchors = Button.Anchors - [akTop]; if (akLeft in Button.Anchors) r = 1; }",
       1, 1},
      {u"C++Script", "int r = 0; { if (Button.Anchors == [akLeft, akTop]) r = AnchorMask([akRight]); }", 3, 4},
      {u"BasicScript", "dim r\r\nr = 0\r\nButton.Anchors = [akLeft, akTop, akRight]\r\n", 7, 0},
      {u"BasicScript", "dim r\r\nr = 0\r\nButton.Anchors = Button.Anchors - [akLeft]\r\n", 2, 0},
      {u"BasicScript", "dim r\r\nr = 0\r\nButton.Anchors = []\r\n", 0, 0},
      {u"BasicScript",
       "dim r\r\nr = 0\r\nButton.Anchors = Button.Anchors + [akRight]\r\nif akRight in Button.Anchors then r = 1\r\n", 7,
       1},
      {u"JScript", "var r = 0; Button.Anchors = [akRight, akLeft];", 5, 0},
      {u"JScript", "var r = 0; Button.Anchors = [];", 0, 0},
      {u"JScript", "var r = 0; Button.Anchors = Button.Anchors - [akTop]; if (akTop in Button.Anchors) r = 1;", 1, 0},
  });
}

TEST(SetLiterals, MaskOfAConstructor) {
  // Builds the array form of a constructor, indexed from 0, as the conversion functions receive
  // it.
  auto Set = [](std::initializer_list<Variant> Items) {
    Variant A = fsArrayCreate({{0, static_cast<int>(Items.size()) - 1}});
    int i = 0;
    for (const Variant& V : Items) {
      fsArrayPut(A, &i, 1, V);
      ++i;
    }
    return A;
  };
  EXPECT_EQ(fsSetToMask(Set({Variant(1), Variant(4)})), 5);
  // A null between two members marks a range. Members are single bits, so the range from 2 to 16
  // runs by doubling through 4 and 8.
  EXPECT_EQ(fsSetToMask(Set({Variant(2), fsNull(), Variant(16)})), 2 | 4 | 8 | 16);
  // a range without its high bound is its low member alone
  EXPECT_EQ(fsSetToMask(Set({Variant(2), fsNull()})), 2);
  // A value that is already a mask passes through unchanged.
  EXPECT_EQ(fsSetToMask(Variant(6)), 6);
  // Members are combined bit by bit, so a repeated 1 stays 1 and does not add up to 2.
  EXPECT_EQ(fsToInt(fsSetValue(Set({Variant(1), Variant(1)}))), 1);
  EXPECT_EQ(fsToInt(fsSetValue(Variant(9))), 9);
}
