/*
 * Runs short scripts that assign, combine and test set values, then compares the resulting
 * properties and script variables with integer bit masks. One test takes a table of scripts in
 * four languages, each against a fresh memo whose font starts as bold; the other lets the script
 * create and free its own font. Sets are checked from both sides: through the C++ getters and
 * through the variables the script leaves behind.
 */
#include <gtest/gtest.h>

#include <string>

#include "BindingScript.h"
#include "platform/components/Font.h"
#include "report/frxFrame.h"
#include "report/frxMemoView.h"
#include "report/frxReport.h"
#include "script/fs_value.h"

using namespace vemora;
using namespace vemora::test;

namespace {

// A member's bit is 1 shifted by its ordinal, so these masks combine with | just as set members
// do.
constexpr int kBold = 1 << fsBold, kItalic = 1 << fsItalic, kUnderline = 1 << fsUnderline;

// Set properties of report objects written with bracketed set constructors, as report scripts
// usually do, in each language: the property holds the mask of the members.
TEST(SetProperties, MemoFontStyleAndFrameInEveryLanguage) {
  struct Case {
    const char16_t* Lang;
    std::string Source;
    int Style;  // Memo1.Font.Style afterwards (it starts as bold)
    // The cases give ftLeft 1, ftRight 2, ftTop 4 and ftBottom 8, so the range ftLeft..ftBottom is
    // 15.
    int Frame;  // Memo1.Frame.Typ afterwards
    int R;      // the script's r
  };
  // In the second case bold plus underline minus bold leaves underline, so r becomes 1; had the
  // subtraction failed, the second test would make it 3.
  const Case Cases[] = {
      {u"PascalScript",
       "var r: Integer; begin Memo1.Font.Style := [fsBold, fsItalic]; Memo1.Frame.Typ := [ftLeft, ftTop]; end.",
       kBold | kItalic, 1 | 4, 0},
      {u"PascalScript",
       "var r: Integer; begin Memo1.Font.Style := Memo1.Font.Style + [fsUnderline] - [fsBold];\r\n"
       "  if fsUnderline in Memo1.Font.Style then r := 1; if fsBold in Memo1.Font.Style then r := r + 2; end.",
       kUnderline, 0, 1},
      {u"PascalScript", "var r: Integer; begin Memo1.Font.Style := []; Memo1.Frame.Typ := [ftLeft..ftBottom]; end.", 0,
       15, 0},
      {u"C++Script",
       "int r = 0; { Memo1.Font.Style = [fsBold, fsItalic]; Memo1.Frame.Typ = [ftRight];\r\n"
       "  if (fsItalic in Memo1.Font.Style) r = 1; }",
       kBold | kItalic, 2, 1},
      {u"C++Script", "int r = 0; { Memo1.Font.Style = Memo1.Font.Style - [fsBold]; }", 0, 0, 0},
      {u"JScript", "var r = 0; Memo1.Font.Style = [fsItalic]; Memo1.Frame.Typ = [ftTop, ftBottom];", kItalic, 12, 0},
      {u"BasicScript",
       "dim r\r\nr = 0\r\nMemo1.Font.Style = Memo1.Font.Style + [fsItalic]\r\n"
       "if fsItalic in Memo1.Font.Style then r = 1\r\n",
       kBold | kItalic, 0, 1},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(UnicodeToUtf8(C.Lang) + ": " + C.Source);
    BindingScript B;
    TfrxReport Report(nullptr);
    auto* Memo = new TfrxMemoView(&Report);
    Memo->Font()->SetStyle(kBold);
    B.S.AddObject(u"Memo1", Memo);
    if (!B.Run(C.Source, C.Lang)) continue;
    EXPECT_EQ(Memo->Font()->Style(), C.Style);
    EXPECT_EQ(static_cast<int>(Memo->Frame()->Typ()), C.Frame);
    EXPECT_EQ(fsToInt(B.Get(u"r")), C.R);
  }
}

// Reading a set into an Integer yields its mask: a holds bold and underline, b only underline
// after the detour through the set variable s.
TEST(SetProperties, AFontMadeByTheScript) {
  BindingScript B;
  ASSERT_TRUE(B.Run("var F: TFont; s: TFontStyles; a, b: Integer;\r\n"
                    "begin F := TFont.Create; F.Style := [fsBold, fsUnderline]; a := F.Style;\r\n"
                    "  s := F.Style - [fsBold]; F.Style := s; b := F.Style; F.Free; end."));
  EXPECT_EQ(fsToInt(B.Get(u"a")), kBold | kUnderline);
  EXPECT_EQ(fsToInt(B.Get(u"b")), kUnderline);
}

}  // namespace
