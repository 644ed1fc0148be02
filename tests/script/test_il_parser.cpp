/*
 * Compiles short scripts in four languages through TfsILParser and checks the XML code or the
 * error that comes out. Compile takes a language name and source text and returns a Result: on
 * success the saved XML and a shorter outline without positions, on a syntax error a message, a
 * position and the unit concerned. Tests that need a unit handler, an include path, the finished
 * tree or a second run create their own parser and pass it in. Unknown languages, unreadable
 * units, broken grammars and oversized character codes arrive as exceptions instead. The closing
 * tests compare the parser with a subclass that has its shortcuts switched off.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/Exception.h"
#include "script/fs_iconst.h"
#include "script/fs_iilparser.h"
#include "script/fs_languages.h"
#include "il_test_util.h"

using namespace vemora;
using vemora::testing_il::Compile;
using vemora::testing_il::Result;

namespace {

// These strings select the grammar, so they must match the registered language names exactly as
// LangName() reports them.
const char* const kPas = "PascalScript";
const char* const kCpp = "C++Script";
const char* const kBas = "BasicScript";
const char* const kJs = "JScript";

}  // namespace

// Pins the saved text byte for byte, positions included, which the outline tests leave out.
TEST(ILParser, ExactDocument) {
  auto r = Compile(kPas, "begin x := 1; end.");
  ASSERT_TRUE(r.ok);
  // Statements, designators and expressions carry the place where they start, while a node or
  // number carries the place just after its text: x stands in column 7 and its node says 1:8. An
  // expr has both ends: the 1 starts at 1:12 and ends before 1:13.
  EXPECT_EQ(r.xml,
            "<?xml version=\"1.0\"?><program><compoundstmt pos=\"1:1\"><assignstmt pos=\"1:7\"><dsgn pos=\"1:7\">"
            "<node text=\"x\" pos=\"1:8\"/></dsgn><expr pos=\"1:12\" pos1=\"1:13\"><number text=\"1\" pos=\"1:13\"/>"
            "</expr></assignstmt></compoundstmt><types/></program>");

  // Covers three things at once: positions on a second line, where CR LF counts as one line end,
  // the escaping of "<" inside an attribute as &#60;, and the <x.y> form, which turns into a call
  // of Get with the string 'x.y'.
  r = Compile(kPas, "begin\r\n  s := 'a<b' + <x.y>;\r\nend.");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.xml,
            "<?xml version=\"1.0\"?><program><compoundstmt pos=\"1:1\"><assignstmt pos=\"2:3\"><dsgn pos=\"2:3\">"
            "<node text=\"s\" pos=\"2:4\"/></dsgn><expr pos=\"2:8\" pos1=\"2:21\"><string text=\"'a&#60;b'\" pos=\"2:13\"/>"
            "<op text=\"+\" pos=\"2:15\"/><dsgn pos=\"2:20\"><node text=\"Get\" pos=\"2:20\"/><expr pos=\"2:20\">"
            "<string text=\"'x.y'\" pos=\"2:20\"/></expr></dsgn></expr></assignstmt></compoundstmt><types/></program>");
}

// In an outline, name:text is an item with its text and braces hold its children. The languages
// share one vocabulary: C++Script "==" becomes op:=, 0x1F becomes $1F, and do..while becomes a
// repeatstmt marked inverse. Expressions stay flat, so (1 + 2) * 3 div 4 yields a bracketed expr
// followed by op:* number:3 op:div number:4, with no grouping by precedence. The program element
// and its closing types item are left out at the top level.
TEST(ILParser, OutlineTable) {
  struct Case {
    const char* lang;
    const char* source;
    const char* outline;
  } cases[] = {
      // PascalScript
      {kPas, "begin end.", "compoundstmt"},
      {kPas, "program P; BEGIN End. junk that is not read", "compoundstmt"},
      {kPas, "var a, b: Integer = 5; begin end.",
       "var{ident:a ident:b type:Integer init{expr{number:5}}} compoundstmt"},
      {kPas, "var a: array[1..2, 3] of string; begin end.",
       "var{ident:a array{dim{expr{number:1} expr{number:2}} dim{expr{number:3}}} type:string} compoundstmt"},
      {kPas, "const C = -1; begin end.", "const{ident:C expr{op:unminus number:1}} compoundstmt"},
      {kPas, "begin x := a >= b; y := a <> b; z := a <= b; end.",
       "compoundstmt{assignstmt{dsgn{node:x} expr{dsgn{node:a} op:>= dsgn{node:b}}} "
       "assignstmt{dsgn{node:y} expr{dsgn{node:a} op:<> dsgn{node:b}}} "
       "assignstmt{dsgn{node:z} expr{dsgn{node:a} op:<= dsgn{node:b}}}}"},
      {kPas, "begin x := (1 + 2) * 3 div 4; end.",
       "compoundstmt{assignstmt{dsgn{node:x} expr{op:( expr{number:1 op:+ number:2} op:) op:* number:3 op:div "
       "number:4}}}"},
      {kPas, "begin if a in [1, 3..5] then ; end.",
       "compoundstmt{ifstmt{expr{dsgn{node:a} op:in set{expr{number:1} expr{number:3} range:. expr{number:5}}} "
       "thenstmt}}"},
      {kPas, "begin a.b[1, 2](3).c := @P; end.",
       "compoundstmt{assignstmt{dsgn{node:a node:b node:[ expr{number:1} expr{number:2} expr{number:3} node:c} "
       "expr{dsgn{addr:@ node:P}}}}"},
      {kPas, "begin x := $FF + 1.5e3 + 'It''s'#65; end.",
       "compoundstmt{assignstmt{dsgn{node:x} expr{number:$FF op:+ number:1.5e3 op:+ string:'It's" "A'}}}"},
      {kPas, "begin if a then b else c; end.",
       "compoundstmt{ifstmt{expr{dsgn{node:a}} thenstmt{callstmt{dsgn{node:b}}} "
       "elsestmt{callstmt{dsgn{node:c}}}}}"},
      {kPas, "begin case n of 1: ; 2: x; else y; end; end.",
       "compoundstmt{casestmt{expr{dsgn{node:n}} caseselector{set{expr{number:1}}} "
       "caseselector{set{expr{number:2}} callstmt{dsgn{node:x}}} callstmt{dsgn{node:y}}}}"},
      {kPas, "begin for i := 1 to 3 do ; end.",
       "compoundstmt{forstmt{ident:i expr{number:1} expr{number:3}}}"},
      {kPas, "begin repeat x until y; end.",
       "compoundstmt{repeatstmt{callstmt{dsgn{node:x}} expr{dsgn{node:y}}}}"},
      {kPas, "begin break; continue; exit; end.", "compoundstmt{break continue exit}"},
      {kPas, "procedure P(var a, b: Integer; const c: String = 'x'); begin end; begin end.",
       "procedure{name:P parameters{varparams var{ident:a ident:b type:Integer} "
       "var{ident:c type:String init{expr{string:'x'}}}} compoundstmt} compoundstmt"},
      // C++Script
      {kCpp, "{ x++; y--; }",
       "compoundstmt{callstmt{dsgn{node:x} modificator:+} callstmt{dsgn{node:y} modificator:-}}"},
      {kCpp, "{ x = a == b; }", "compoundstmt{assignstmt{dsgn{node:x} expr{dsgn{node:a} op:= dsgn{node:b}}}}"},
      {kCpp, "{ If(1); }", "compoundstmt{callstmt{dsgn{node:If expr{number:1}}}}"},
      {kCpp, "{ for (; a;) ; }",
       "compoundstmt{cppforstmt{compoundstmt{empty} expr{dsgn{node:a}} compoundstmt{empty} empty}}"},
      {kCpp, "{ x = 0x1F; ; }", "compoundstmt{assignstmt{dsgn{node:x} expr{number:$1F}} empty}"},
      {kCpp, "int a[2][3], b = 1; {}",
       "var{type:int ident:a array{dim{expr{number:2}} dim{expr{number:3}}} ident:b init{expr{number:1}}} "
       "compoundstmt"},
      {kCpp, "{ a[1][2] = 3; }",
       "compoundstmt{assignstmt{dsgn{node:a node:[ expr{number:1} expr{number:2}} expr{number:3}}}"},
      {kCpp, "{ do x(); while (a); }",
       "compoundstmt{repeatstmt{callstmt{dsgn{node:x}} expr{dsgn{node:a}} inverse:}}"},
      // BasicScript
      {kBas, "x = 1\r\n", "compoundstmt{assignstmt{dsgn{node:x} expr{number:1}}}"},
      {kBas, "\r\n' comment\r\nx = 1 ' tail\r\n\r\n", "compoundstmt{assignstmt{dsgn{node:x} expr{number:1}}}"},
      {kBas, "x = 1 + _\r\n  2\r\n",
       "compoundstmt{assignstmt{dsgn{node:x} expr{number:1 op:+ number:2}}}"},
      {kBas, "Set x = AddressOf P\r\n", "compoundstmt{assignstmt{dsgn{node:x} expr{dsgn{addr:AddressOf node:P}}}}"},
      {kBas, "If a Then\r\nElse\r\n  b\r\nEnd If\r\n",
       "compoundstmt{ifstmt{expr{dsgn{node:a}} elsestmt{compoundstmt{callstmt{dsgn{node:b}}}}}}"},
      {kBas, "Sub P\r\nEnd Sub\r\n", "compoundstmt{procedure{name:P exit}}"},
      {kBas, "x++\r\n", "compoundstmt{callstmt{dsgn{node:x} modificator:+}}"},
      // JScript
      {kJs, "", "compoundstmt"},
      {kJs, "a = 1 b = 2", "compoundstmt{assignstmt{dsgn{node:a} expr{number:1}} assignstmt{dsgn{node:b} expr{number:2}}}"},
      {kJs, "VAR x; If (x) While (x) x--;",
       "compoundstmt{var{ident:x} ifstmt{expr{dsgn{node:x}} thenstmt{whilestmt{expr{dsgn{node:x}} "
       "callstmt{dsgn{node:x} modificator:-}}}}}"},
      {kJs, "for (var i = 0; i < 2; ) x;",
       "compoundstmt{cppforstmt{var{ident:i init{expr{number:0}}} expr{dsgn{node:i} op:< number:2} empty "
       "callstmt{dsgn{node:x}}}}"},
      // A lone ";" is the empty statement, wherever a statement may stand.
      {kJs, "x; ; y;", "compoundstmt{callstmt{dsgn{node:x}} empty callstmt{dsgn{node:y}}}"},
      {kJs, ";\r\nwhile (true) ;\r\nif (a) ; else b()",
       "compoundstmt{empty whilestmt{expr{dsgn{node:true}} empty} "
       "ifstmt{expr{dsgn{node:a}} thenstmt{empty} elsestmt{callstmt{dsgn{node:b}}}}}"},
      {kJs, "for (; true; ) ;", "compoundstmt{cppforstmt{empty expr{dsgn{node:true}} empty empty}}"},
      // Blanks, line ends and comments may follow the program.
      {kJs, "x; // note\r\n/* last */\r\n", "compoundstmt{callstmt{dsgn{node:x}}}"},
      {kCpp, "{ }\r\n// done\r\n", "compoundstmt"},
      {kJs, "x = f();", "compoundstmt{assignstmt{dsgn{node:x} expr{dsgn{node:f}}}}"},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the streamed
  // language and source identify the row that failed.
  for (const auto& c : cases) {
    Result r = Compile(c.lang, c.source);
    EXPECT_TRUE(r.ok) << c.lang << ": " << c.source << " -> " << r.msg << " at " << r.pos;
    EXPECT_EQ(r.outline, c.outline) << c.lang << ": " << c.source;
  }
}

TEST(ILParser, SyntaxErrorTable) {
  struct Case {
    const char* lang;
    const char* source;
    const char* msg;
    const char* pos;
  } cases[] = {
      {kPas, "begin x := ; end.", "Expression expected", "1:12"},
      {kPas, "begin x := 1", "';' expected", "1:13"},
      {kPas, "begin x : = 1; end.", "'=' expected", "1:11"},
      {kPas, "var begin end.", "Identifier expected", "1:5"},
      {kPas, "var a: Integer; b: ; begin end.", "Identifier expected", "1:20"},
      {kPas, "begin if a x; end.", "'THEN' expected", "1:12"},
      {kPas, "begin\r\n  while a do\r\n    x := (1 + ;\r\nend.", "')' expected", "3:13"},
      {kPas, "begin\r\n  x := 1 +\r\nend.", "';' expected", "2:10"},
      {kPas, "begin try x; y; end; end.", "'FINALLY' or 'EXCEPT' expected", "1:17"},
      {kPas, "begin for i := 1 of 2 do; end.", "'TO' or 'DOWNTO' expected", "1:18"},
      {kPas, "begin end", "'.' expected", "1:10"},
      {kPas, "uses 'never_read_1', ; begin end.", "Identifier expected", "1:22"},
      {kPas, "uses 'never_read_2' begin end.", "';' expected", "1:21"},
      {kPas, "begin s := 'abc; end.", "Expression expected", "1:12"},
      {kCpp, "int x;", "'{' expected", "1:7"},
      {kCpp, "{ x = ; }", "Expression expected", "1:7"},
      {kCpp, "{ if x) ; }", "'(' expected", "1:6"},
      {kCpp, "{ x = 1 }", "';' expected", "1:9"},
      {kBas, "For i = 1 To 3\r\nNext i\r\n", "End of line expected", "2:6"},
      {kBas, "x = \r\n", "Expression expected", "1:5"},
      {kBas, "If a Then\r\n  b\r\n", "'END' expected", "3:1"},
      {kBas, "While a\r\n  b\r\n", "'WEND' expected", "3:1"},
      {kJs, "function (a) {}", "Expression expected", "1:10"},
      {kJs, "if x", "'(' expected", "1:4"},
      {kJs, "switch (x) { case 1 x; }", "':' expected", "1:21"},
      // Text that no statement can start ends no program silently: it is an error at its first
      // character (PascalScript alone ignores what follows the final "end.").
      {kJs, "x = 1;\r\n@ y = 2;", "Statement expected", "2:1"},
      {kJs, "x = 1;\r\n  } y = 2;", "Statement expected", "2:3"},
      {kJs, "#", "Statement expected", "1:1"},
      {kCpp, "{ }\r\nx = 1;", "Statement expected", "2:1"},
      {kCpp, "{ } }", "Statement expected", "1:5"},
      {kBas, "x = 1\r\n123 this line is not a statement\r\ny = 2\r\n", "End of line expected", "2:1"},
      {kBas, "  )\r\n", "End of line expected", "1:3"},
  };
  // Message and position are both compared, because a change in the order in which alternatives
  // are tried can move one without the other.
  for (const auto& c : cases) {
    Result r = Compile(c.lang, c.source);
    EXPECT_FALSE(r.ok) << c.lang << ": " << c.source;
    EXPECT_EQ(r.msg, c.msg) << c.lang << ": " << c.source;
    EXPECT_EQ(r.pos, c.pos) << c.lang << ": " << c.source;
  }
}

// Empty BasicScript source fails without any rule having recorded an error, so callers must test
// ok and not rely on a message being there. Empty JScript source, by contrast, compiles to an
// empty compoundstmt.
TEST(ILParser, NoMatchWithoutErrorGivesEmptyMessage) {
  Result r = Compile(kBas, "");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.msg, "");
  EXPECT_EQ(r.pos, "");
}

// A parser may be used again after a failure. The same object has to run both sources, since a
// fresh one would have no old message to clear.
TEST(ILParser, SuccessfulCompileClearsEarlierError) {
  TfsILParser parser;
  EXPECT_FALSE(Compile(parser, kPas, "begin x := ; end.").ok);
  EXPECT_FALSE(parser.ErrorMsg().empty());
  EXPECT_TRUE(Compile(parser, kPas, "begin end.").ok);
  EXPECT_TRUE(parser.ErrorMsg().empty());
  EXPECT_TRUE(parser.ErrorPos().empty());
}

TEST(ILParser, LanguageDirective) {
  TfsILParser parser;
  // The directive overrides the language passed in: PascalScript is requested, yet the second line
  // is parsed as BasicScript, which needs no "begin" or "end.".
  Result r = Compile(parser, kPas, "#language BasicScript\r\nx = 1\r\n");
  ASSERT_TRUE(r.ok) << r.msg;
  EXPECT_EQ(r.outline, "compoundstmt{assignstmt{dsgn{node:x} expr{number:1}}}");
  // Positions are those of the whole text, directive line included.
  EXPECT_NE(r.xml.find("<assignstmt pos=\"2:1\">"), std::string::npos);
  // The switch is also visible on the parser itself, so code that asks it afterwards gets the
  // settings of the language really used, including whether variables must be declared.
  EXPECT_EQ(parser.LangName(), u"BasicScript");
  EXPECT_FALSE(parser.NeedDeclareVars());
  // "#include" is no directive.
  TfsILParser cpp;
  parser.SetOnGetUnit([](const UnicodeString&, UnicodeString& t) { t.clear(); });
  // An unknown language name is not a syntax error: it raises, and no Result comes back.
  EXPECT_THROW(Compile(kPas, "#language Cobol\r\nbegin end."), Exception);
}

// The source puts expressions wherever they can nest: call arguments, brackets, a set range, a
// condition after "not" and a negated value. An expr lacking either attribute anywhere in the tree
// fails the test.
TEST(ILParser, EveryExprHasBothPositions) {
  TfsILParser parser;
  Result r = Compile(parser, kPas, "begin a := f(1, (2 + 3) * 4, [5..6]); if not b then c := -d; end.");
  ASSERT_TRUE(r.ok);
  // The walk is held in a std::function because a plain lambda cannot call itself by name. It
  // captures itself by reference and must therefore be used only while this variable lives.
  std::function<void(const TfsXMLItem*)> check = [&](const TfsXMLItem* item) {
    if (item->Name() == u"expr") {
      EXPECT_TRUE(item->PropExists(u"pos"));
      EXPECT_TRUE(item->PropExists(u"pos1"));
    }
    for (int i = 0; i < item->Count(); ++i) check(item->Items(i));
  };
  check(parser.ILScript()->Root());
}

// Units are fetched depth first: a.pas asks for b.pas, and b.pas for main.pas, before the outer
// list moves on to c.pas. The first-listed 'a.pas' comes last in turn and is skipped, as that name
// has already been handled.
TEST(ILParser, UnitsAreInlinedOnceInReverseOrder) {
  std::map<std::string, std::string> units = {
      {"a.pas", "uses 'b.pas'; var va: Integer; begin end."},
      {"b.pas", "uses 'main.pas'; var vb: Integer; begin end."},
      {"c.pas", "var vc: Integer; begin end."},
  };
  // Records the order of the requests, which the finished tree alone would not prove.
  std::vector<std::string> asked;
  TfsILParser parser;
  parser.SetOnGetUnit([&](const UnicodeString& name, UnicodeString& text) {
    asked.push_back(UnicodeToUtf8(name));
    // For a name that is not in the map, operator[] adds an empty string, so main.pas gets empty
    // text and no exception.
    text = Utf8ToUnicode(units[UnicodeToUtf8(name)]);
  });
  Result r = Compile(parser, kPas, "uses 'a.pas', 'c.pas', 'a.pas'; begin end.");
  ASSERT_TRUE(r.ok) << r.msg;
  // Processed from the last name to the first; a.pas only once; b.pas's use of main.pas is a
  // unit that is simply empty here.
  EXPECT_EQ(asked, (std::vector<std::string>{"a.pas", "b.pas", "main.pas", "c.pas"}));
  // Each unit becomes a uses item wrapping a whole program of its own. The empty main.pas has no
  // children. Inner programs keep their types item, unlike the outermost one.
  EXPECT_EQ(r.outline,
            "uses=a.pas{program{uses=b.pas{program{uses=main.pas var{ident:vb type:Integer} compoundstmt "
            "types}} var{ident:va type:Integer} compoundstmt types}} "
            "uses=c.pas{program{var{ident:vc type:Integer} compoundstmt types}} compoundstmt");
  // One entry for each distinct name, nested ones included: a.pas, b.pas, main.pas and c.pas. The
  // repeated a.pas adds nothing.
  EXPECT_EQ(parser.UsesList().size(), 4u);
}

TEST(ILParser, UnitNamedTwiceIsIncludedOnce) {
  int calls = 0;
  TfsILParser parser;
  // The handler gives valid text for every request, so a second fetch would still compile and only
  // the call count can reveal it.
  parser.SetOnGetUnit([&](const UnicodeString&, UnicodeString& text) {
    ++calls;
    text = u"begin end.";
  });
  Result r = Compile(parser, kPas, "uses 'u', 'u'; begin end.");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(calls, 1);
}

// The position counts within the unit's own text: in " x := ;" on its second line the semicolon is
// in column 7. The unit name has to travel with it, or 2:7 would be looked up in the main source.
TEST(ILParser, ErrorInUnitNamesTheUnit) {
  TfsILParser parser;
  parser.SetOnGetUnit([](const UnicodeString&, UnicodeString& text) { text = u"begin\r\n x := ;\r\nend."; });
  Result r = Compile(parser, kPas, "uses 'bad.pas'; begin end.");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.msg, "Expression expected");
  EXPECT_EQ(r.pos, "2:7");
  EXPECT_EQ(r.unit, "bad.pas");
}

// With no handler set, units are read from files found through the include path.
TEST(ILParser, UnitsFromIncludePath) {
  std::string dir = ::testing::TempDir() + "fs_units";
  // With -p the command also succeeds when the directory is left from an earlier run. It needs a
  // POSIX shell.
  std::string mk = "mkdir -p '" + dir + "'";
  ASSERT_EQ(std::system(mk.c_str()), 0);
  {
    std::ofstream f(dir + "/lib.pas");
    f << "var fromfile: Integer;\nbegin end.\n";
  }
  TfsILParser parser;
  // The first directory does not exist, which checks that the search goes on to the next entry and
  // does not stop there.
  parser.IncludePath() = {u"/nonexistent", Utf8ToUnicode(dir)};
  Result r = Compile(parser, kPas, "uses 'lib.pas'; begin end.");
  ASSERT_TRUE(r.ok) << r.msg;
  EXPECT_NE(r.outline.find("var{ident:fromfile type:Integer}"), std::string::npos);

  TfsILParser missing;
  missing.IncludePath() = {Utf8ToUnicode(dir)};
  // A unit found in none of the directories raises, unlike a syntax error, which is returned in
  // the Result.
  EXPECT_THROW(Compile(missing, kPas, "uses 'nothere.pas'; begin end."), EFOpenError);
}

// #65 stands for the character 'A', but 99999999999 is far above 2147483647, the largest 32-bit
// signed value. The number must be refused with an exception, not cut down to some other
// character.
TEST(ILParser, OversizedCharacterCodeRaises) {
  EXPECT_THROW(Compile(kPas, "begin s := #99999999999; end."), EConvertError);
}

TEST(ILParser, GrammarWithMissingRuleRaisesInvalidLanguage) {
  // The program rule refers to <missing/>, which the grammar never defines. Registering the
  // language goes through a free function and not a parser, so the name stays known beyond this
  // one Compile.
  fsAddLanguage(u"@Broken", u"<?xml version=\"1.0\"?><language><parser/><types/><program><missing/></program></language>");
  // A try block is used in place of EXPECT_THROW because the message has to be compared as well.
  try {
    Compile("@Broken", "x");
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), SInvalidLanguage);
  }
}

// Each bracket or block goes one level deeper in the parser, so nesting is bounded to protect the
// stack. The limit must lie above the 100 levels accepted here and stop 100000 levels with an
// ordinary error.
TEST(ILParser, DeepNestingReportsAnErrorInsteadOfOverflowing) {
  // Reasonable nesting compiles.
  std::string ok = "begin x := " + std::string(100, '(') + "1" + std::string(100, ')') + "; end.";
  EXPECT_TRUE(Compile(kPas, ok).ok);
  std::string blocks;
  for (int i = 0; i < 100; ++i) blocks += "begin ";
  for (int i = 0; i < 100; ++i) blocks += "end; ";
  EXPECT_TRUE(Compile(kPas, "begin " + blocks + "end.").ok);

  // Every language has its own grammar, so each one must reach the limit through its own
  // expression rules.
  for (const char* lang : {kPas, kCpp, kBas, kJs}) {
    // The comparison goes through std::string because == on two const char* values would compare
    // addresses, not text. The prefix brings each language to a point where an expression may
    // start.
    std::string deep = std::string(lang) == kCpp ? "{ x = " : std::string(lang) == kPas ? "begin x := " : "x = ";
    // The brackets are never closed. The depth error therefore has to win over the missing ")"
    // that would otherwise be reported at the end of the text.
    deep += std::string(100000, '(') + "1";
    Result r = Compile(lang, deep);
    EXPECT_FALSE(r.ok) << lang;
    EXPECT_EQ(r.msg, UnicodeToUtf8(TfsILParser::SNestingTooDeep)) << lang;
  }
}

TEST(ILParser, ExtendedCharsetAndKeywordsCase) {
  TfsILParser parser;
  // Lets identifiers hold letters outside ASCII. The name is given as UTF-8, two bytes to a
  // letter, and must come back with the same bytes in the outline.
  parser.SetExtendedCharset(true);
  Result r = Compile(parser, kPas, "BEGIN \xD0\xB8\xD0\xBC\xD1\x8F := 1 END.");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.outline, "compoundstmt{assignstmt{dsgn{node:\xD0\xB8\xD0\xBC\xD1\x8F} expr{number:1}}}");
  // C++Script keywords are lower case only.
  Result upper = Compile(kCpp, "{ WHILE (1) x; }");
  EXPECT_FALSE(upper.ok);
  EXPECT_EQ(upper.msg, "';' expected");
}

// The sample holds quotes, angle brackets and an ampersand, characters that need escaping in XML.
// Loading and saving again must restore them and produce identical bytes.
TEST(ILParser, SavedCodeLoadsBackUnchanged) {
  TfsILParser parser;
  Result r = Compile(parser, kCpp, "#define N 3\r\nint a[N];\r\n{ a[0] = \"q\\\"<>&\"; if (a[0] != \"\") { a[1] = -N; } }");
  ASSERT_TRUE(r.ok) << r.msg;
  TfsXMLDocument again;
  TMemoryStream in(r.xml);
  again.LoadFromStream(in);
  TMemoryStream out;
  again.SaveToStream(out);
  EXPECT_EQ(out.DataString(), r.xml);
  EXPECT_EQ(testing_il::BodyOutline(again.Root()), r.outline);
  // The C++Script literal is stored in PascalScript form, single-quoted, with the backslash escape
  // already resolved.
  EXPECT_NE(r.outline.find("string:'q\"<>&'"), std::string::npos) << r.outline;
}

TEST(ILParser, EveryPrefixOfAProgramCompilesOrReportsAnError) {
  // Truncated sources must give a result or an error message, never a crash or a hang.
  const std::pair<const char*, const char*> programs[] = {
      {kPas,
       "program P; uses 'u'; const C = 1; var a: array[0..2] of Integer; s: String = 'x''y'#13;\r\n"
       "function F(var x: Integer; y: String = 'a'): Integer; begin Result := x * 2 end;\r\n"
       "begin with a do begin case s of 'a'..'b': ; else ; end; try F(a[0]) except end; end;\r\n"
       "repeat a[1] := <Data.Field> until not (a[1] in [1, 2..3]); { c } (* d *) end."},
      {kCpp,
       "#include \"u\"\r\n#define C 1\r\nint a[3]; float f(int &x, string y = \"a\\n\") { return x * 2; }\r\n"
       "{ switch (a[0]) { case 1: f(a[0]); default: ; } for (int i = 0; i < 3; i++) { a[i] += 0x1F; } "
       "try { delete a; } finally { } /* c */ do { } while (!(a[1] == 2)); }"},
      {kBas,
       "Imports \"u\"\r\nDim a[3], s As String = \"x\"\"y\"\r\nFunction F(ByRef x) As Integer\r\n  Return x * 2\r\nEnd Function\r\n"
       "Select Case s\r\n  Case \"a\" : F(a[0])\r\n  Case Else : s = s & 1\r\nEnd Select\r\n"
       "For i = 1 To 3 Step 2 ' c\r\n  a[0] = _\r\n    i\r\nNext\r\nIf a Then b : c\r\n"},
      {kJs,
       "import \"u\"\r\nvar a[3], s = \"x\\x41\";\r\nfunction f(&x, y) { return x * 2; }\r\n"
       "switch (a[0]) { case 1: f(a[0]); default: a = 1; }\r\nfor (var i = 0; i < 3; i++) { a[i] += 0x1F; }\r\n"
       "try { delete a; } except { } do { } while (!(a[1] == 2));\r\n"},
  };
  for (const auto& [lang, source] : programs) {
    std::string text = source;
    TfsILParser parser;
    // A unit request gets empty text, so a cut "uses" or "import" clause never depends on files on
    // disk.
    parser.SetOnGetUnit([](const UnicodeString&, UnicodeString& t) { t.clear(); });
    // The full program is compiled first: if the sample itself were wrong, its prefixes would stop
    // early and exercise little of the grammar.
    Result full = Compile(parser, lang, text);
    EXPECT_TRUE(full.ok) << lang << ": " << full.msg << " at " << full.pos;
    // Steps of three keep the run short and still cut inside keywords, strings, comments and
    // operators. It starts with the empty text. One parser serves all prefixes, so leftovers from
    // a failed run would show up in the next.
    for (size_t n = 0; n < text.size(); n += 3) {
      Result r;
      try {
        r = Compile(parser, lang, text.substr(0, n));
      } catch (const Exception& e) {
        // No prefix may raise, because a truncated program is a syntax error and belongs in the
        // Result. The failure is recorded and the loop goes on with the next prefix.
        ADD_FAILURE() << lang << " prefix " << n << ": " << e.what();
        continue;
      }
      // Message and position come as a pair. Both may be empty, as with empty BasicScript source,
      // but neither may appear without the other.
      if (!r.ok) EXPECT_TRUE(r.msg.empty() == r.pos.empty()) << lang << " prefix " << n;
    }
  }
}

TEST(ILParser, ExpressionWrappersOfEveryLanguage) {
  // The forms in which single expressions are compiled, one per language.
  struct Case {
    const char* lang;
    const char* source;
    const char* outline;
  } cases[] = {
      {kPas, "function fsEvaluateFUNC: Variant; begin Result := 1+2 end; begin end.\r\n",
       "function{name:fsEvaluateFUNC type:Variant compoundstmt{assignstmt{dsgn{node:Result} "
       "expr{number:1 op:+ number:2}}}} compoundstmt"},
      {kCpp, "Variant fsEvaluateFUNC() { return 1+2; } {}\r\n",
       "function{type:Variant name:fsEvaluateFUNC parameters compoundstmt{return{expr{number:1 op:+ number:2}}}} "
       "compoundstmt"},
      {kBas, "function fsEvaluateFUNC\r\nreturn 1+2\r\nend function\r\n",
       "compoundstmt{function{name:fsEvaluateFUNC compoundstmt{return{expr{number:1 op:+ number:2}}} exit}}"},
      {kJs, "function fsEvaluateFUNC() { return (1+2); }\r\n",
       "compoundstmt{function{name:fsEvaluateFUNC parameters compoundstmt{return{expr{op:( expr{number:1 op:+ "
       "number:2} op:)}}}}}"},
  };
  // PascalScript and C++Script need an empty main block after the function and list the function
  // beside it. In BasicScript and JScript the function sits inside the top-level compoundstmt.
  for (const auto& c : cases) {
    Result r = Compile(c.lang, c.source);
    EXPECT_TRUE(r.ok) << c.lang << ": " << r.msg << " at " << r.pos;
    EXPECT_EQ(r.outline, c.outline) << c.lang;
  }
}

namespace {

// The walk without its shortcuts: every alternative walked, every token read again.
class TLongWayParser : public TfsILParser {
 public:
  // Set in the constructor, so an instance walks the long way from its first Compile onwards.
  TLongWayParser() { FShortcuts = false; }
};

// Turns an exception into a Result so that raised errors can be compared field by field like
// returned ones. The "raised: " prefix keeps them apart from a syntax error with the same wording.
Result CompileEitherWay(TfsILParser& parser, const std::string& language, const std::string& source) {
  // Every unit gets the same PascalScript text, whatever the language of the program. Where that
  // does not parse, both parsers must still report the same error in the same unit.
  parser.SetOnGetUnit([](const UnicodeString&, UnicodeString& text) { text = u"var u: Integer; begin end."; });
  try {
    return Compile(parser, language, source);
  } catch (const Exception& e) {
    Result r;
    r.msg = "raised: " + UnicodeToUtf8(e.Message());
    return r;
  }
}

}  // namespace

// Sample programs, and the same cut short, with a character dropped or one put in at spread-out
// places: syntax errors of every kind, each with its message and position.
TEST(ILParser, ShortcutsChangeNeitherCodeNorErrors) {
  namespace fs = std::filesystem;
  const std::pair<const char*, const char*> byExtension[] = {
      {".pas", kPas}, {".cpp", kCpp}, {".h", kCpp}, {".js", kJs}, {".bas", kBas}};
  const char* const inserts[] = {";", ")", "(", "begin ", "end ", "{", "}", "\r\n", "'", "\"", "[", ".", ":", "=", "if ", "x", "0"};
  const fs::path dirs[] = {fs::path(VEMORA_TEST_DATA) / "script", fs::path(VEMORA_TEST_DATA) / ".." / ".." / "fuzz" / "seeds"};
  int files = 0, compared = 0;
  for (const fs::path& dir : dirs) {
    // Stops with the path in the message; iterating over a directory that is not there would throw
    // a less helpful error.
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      const char* language = nullptr;
      for (const auto& [ext, lang] : byExtension)
        if (entry.path().extension() == ext) language = lang;
      if (!language) continue;
      // Binary mode keeps the line ends as stored, so the parser sees the exact bytes of the file.
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      ++files;
      std::vector<std::pair<std::string, std::string>> sources;  // language, source
      // The whole text is tried in all four languages, so three of them read foreign syntax. The
      // altered copies below use only the file's own language.
      for (const char* lang : {kPas, kCpp, kBas, kJs}) sources.emplace_back(lang, text);
      const size_t points = 6;
      for (size_t k = 0; k < points; ++k) {
        // Spreads the places evenly: a text of 600 characters is changed at 0, 100, 200, 300, 400
        // and 500. For an empty text each place is 0, which substr, erase and insert all accept.
        const size_t at = text.size() * k / points;
        sources.emplace_back(language, text.substr(0, at));
        sources.emplace_back(language, std::string(text).erase(at, 1));
        sources.emplace_back(language, std::string(text).insert(at, inserts[k % std::size(inserts)]));
      }
      for (const auto& [lang, source] : sources) {
        // Both parsers are new for each source, so a difference can only come from the shortcuts
        // and not from an earlier run.
        TfsILParser quick;
        TLongWayParser longWay;
        const Result a = CompileEitherWay(quick, lang, source), b = CompileEitherWay(longWay, lang, source);
        ++compared;
        // ASSERT ends the test at the first difference, with the source printed so that the case
        // can be repeated by hand.
        ASSERT_EQ(a.ok, b.ok) << entry.path() << " " << lang << "\n" << source;
        ASSERT_EQ(a.msg, b.msg) << entry.path() << " " << lang << "\n" << source;
        ASSERT_EQ(a.pos, b.pos) << entry.path() << " " << lang << "\n" << source;
        ASSERT_EQ(a.unit, b.unit) << entry.path() << " " << lang << "\n" << source;
        ASSERT_EQ(a.xml, b.xml) << entry.path() << " " << lang << "\n" << source;
      }
    }
  }
  // Guards against passing on too little data. Each file gives 4 whole and 18 altered sources, so
  // 40 files make 880 comparisons, above the 800 asked for.
  EXPECT_GE(files, 40);
  EXPECT_GT(compared, 800);
}

// Positions written into the code are the walked text's own: neither a text walked before by the
// same parser nor the program that includes a unit may lend theirs to equal offsets.
TEST(ILParser, PositionsBelongToTheTextWalked) {
  const std::string first = "var a: Integer;\r\nbegin\r\n  a := 1;\r\nend.";
  // The two texts break their lines at different offsets. Offset 17 is the "b" of "begin" in the
  // first, 2:1, but the "+" in the second, 3:9, so a position kept from the first run would be
  // plainly wrong.
  const std::string second = "begin\r\n\r\n a := 2 + a;\r\n\r\n  a := 3;\r\nend.";
  TfsILParser reused;
  ASSERT_TRUE(Compile(reused, kPas, first).ok);
  Result again = Compile(reused, kPas, second);
  Result fresh = Compile(kPas, second);
  ASSERT_TRUE(again.ok && fresh.ok);
  // The XML holds the positions, so comparing it with a fresh parser's output checks all of them
  // at once.
  EXPECT_EQ(again.xml, fresh.xml);

  const std::string unit = "\r\n\r\nvar u: Integer;\r\n\r\nbegin\r\n u := 1 + 2;\r\nend.";
  TfsILParser withUnit;
  withUnit.SetOnGetUnit([&](const UnicodeString&, UnicodeString& text) { text = Utf8ToUnicode(unit); });
  Result whole = Compile(withUnit, kPas, "uses 'u.pas';\r\nvar a, b: Integer;\r\nbegin a := 1; end.");
  Result alone = Compile(kPas, unit);
  ASSERT_TRUE(whole.ok) << whole.msg;
  ASSERT_TRUE(alone.ok);
  // The unit's code sits in the whole program's as it is on its own (its own header aside).
  const size_t body = alone.xml.find("<program");
  ASSERT_NE(body, std::string::npos);
  EXPECT_NE(whole.xml.find(alone.xml.substr(body)), std::string::npos) << whole.xml << "\n----\n" << alone.xml;
}
