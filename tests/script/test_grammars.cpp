/*
 * Tests the registered script grammars from two sides: as XML text held in the language registry,
 * and as the rules a parser follows. The first four tests query the registry by name and inspect
 * the documents it returns. The other four hand one long sample program per language to Compile
 * and search the returned outline for fragments, so they pin the shape of single constructs and
 * leave the rest of the tree open. The registry is reached through free functions and is not reset
 * between tests, so a language added in one test is still there for those that run after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/Exception.h"
#include "script/fs_iilparser.h"
#include "script/fs_languages.h"
#include "il_test_util.h"

using namespace vemora;
using vemora::testing_il::Compile;

namespace {

// Parses the grammar as XML and counts the direct children of the item at path1, or of path2 below
// it. An empty path2 stops at the first item, which is how the types section is counted.
int ChildCount(const UnicodeString& language, const UnicodeString& path1, const UnicodeString& path2) {
  TfsXMLDocument doc;
  // The grammar is held as a UnicodeString, while the XML reader takes bytes, hence the conversion
  // to UTF-8 before loading.
  TMemoryStream s(UnicodeToUtf8(fsLanguageGrammar(language)));
  doc.LoadFromStream(s);
  TfsXMLItem* item = doc.Root()->FindItem(path1);
  if (!path2.empty()) item = item->FindItem(path2);
  return item->Count();
}

}  // namespace

TEST(Grammars, FourLanguagesRegisteredInOrder) {
  std::vector<UnicodeString> names;
  fsLanguageNames(names);
  // A lower bound only, because more languages may be registered behind these four. It has to be
  // an ASSERT: with fewer names the indexing below would run past the end of the vector.
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(names[0], u"PascalScript");
  EXPECT_EQ(names[1], u"C++Script");
  EXPECT_EQ(names[2], u"BasicScript");
  EXPECT_EQ(names[3], u"JScript");
}

TEST(Grammars, LookupIgnoresCaseAndUnknownRaises) {
  EXPECT_EQ(fsLanguageGrammar(u"pascalscript"), fsLanguageGrammar(u"PascalScript"));
  try {
    fsLanguageGrammar(u"Cobol");
    // Reached only when the lookup returns normally. A different exception type would pass the
    // handler below and fail the test too.
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Language 'Cobol' not found");
  }
  // The parser has to refuse an unknown name itself instead of carrying on without a grammar.
  TfsILParser parser;
  EXPECT_THROW(parser.SelectLanguage(u"Cobol"), Exception);
}

TEST(Grammars, ReRegisteringReplacesAndAtNamesAreHidden) {
  UnicodeString original = fsLanguageGrammar(u"PascalScript");
  // Registers the same text again, so the grammar stays unchanged for the tests that follow. The
  // list is taken after this step, which leaves the @ name as the only difference between before
  // and after.
  fsAddLanguage(u"PascalScript", original);
  std::vector<UnicodeString> before;
  fsLanguageNames(before);

  fsAddLanguage(u"@Hidden", fsLanguageGrammar(u"JScript"));
  std::vector<UnicodeString> after;
  fsLanguageNames(after);
  EXPECT_EQ(after, before);
  // A hidden language can still be selected.
  EXPECT_TRUE(Compile("@Hidden", "var a = 1;").ok);
}

// These numbers follow the grammars: adding a keyword, an error or a type mapping to a language
// means changing its count here as well.
TEST(Grammars, GrammarContents) {
  // Keyword and error counts of each generated grammar document.
  EXPECT_EQ(ChildCount(u"PascalScript", u"parser", u"keywords"), 40);
  EXPECT_EQ(ChildCount(u"C++Script", u"parser", u"keywords"), 19);
  EXPECT_EQ(ChildCount(u"BasicScript", u"parser", u"keywords"), 40);
  EXPECT_EQ(ChildCount(u"JScript", u"parser", u"keywords"), 22);
  EXPECT_EQ(ChildCount(u"PascalScript", u"parser", u"errors"), 20);
  EXPECT_EQ(ChildCount(u"C++Script", u"parser", u"errors"), 18);
  EXPECT_EQ(ChildCount(u"BasicScript", u"parser", u"errors"), 28);
  EXPECT_EQ(ChildCount(u"JScript", u"parser", u"errors"), 17);
  // The types section holds one child per mapped type name, such as int to integer in C++Script.
  // PascalScript has the section but maps nothing.
  EXPECT_EQ(ChildCount(u"PascalScript", u"types", u""), 0);
  EXPECT_EQ(ChildCount(u"C++Script", u"types", u""), 5);
  EXPECT_EQ(ChildCount(u"BasicScript", u"types", u""), 1);

  // Special characters are written as references inside attribute values.
  std::string pas = UnicodeToUtf8(fsLanguageGrammar(u"PascalScript"));
  // Inside an attribute value the greater-than sign becomes a numeric reference to its code, 62,
  // while the apostrophes around it stay as they are.
  EXPECT_NE(pas.find("<err20 text=\"'&#62;' expected\"/>"), std::string::npos);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test: a result of 0 means the document begins with this text.
  EXPECT_EQ(pas.rfind("<?xml version=\"1.0\"?><language text=\"PascalScript\"><parser>", 0), 0u);
  // The document is one single line. The longer fragments searched for below rely on that, since a
  // line break between two elements would stop them from matching.
  EXPECT_EQ(pas.find('\n'), std::string::npos);
  EXPECT_NE(pas.find("<usesclause node=\"uses\"><keyword text=\"USES\"/><loop text=\",\"><string err=\"err1\" "
                     "add=\"file\"/></loop><char text=\";\" err=\"err5\"/></usesclause>"),
            std::string::npos);
  EXPECT_NE(pas.find("<sequence><char text=\"&#60;\"/><char text=\"&#62;\" add=\"op\" addtext=\"&#60;&#62;\" "
                     "skip=\"0\"/></sequence>"),
            std::string::npos);
  std::string cpp = UnicodeToUtf8(fsLanguageGrammar(u"C++Script"));
  // The double quote delimits attribute values, so as a value it has to be written as a reference,
  // here to code 34.
  EXPECT_NE(cpp.find("<stringquotes text=\"&#34;\"/>"), std::string::npos);
  EXPECT_NE(cpp.find("<int type=\"integer\"/>"), std::string::npos);
  std::string bas = UnicodeToUtf8(fsLanguageGrammar(u"BasicScript"));
  // The doubled backslashes belong to the C++ literal. In the grammar each is a single character
  // and is not turned into a reference.
  EXPECT_NE(bas.find("<commentblock1 text=\"/\\,/\\\"/>"), std::string::npos);
  EXPECT_NE(bas.find("<char text=\"\\\" add=\"op\" addtext=\"div\"/>"), std::string::npos);
  EXPECT_NE(bas.find("<empty/>"), std::string::npos);
}

TEST(Grammars, RepresentativePascalProgram) {
  // Includes edge cases besides the common statements: a loop with an empty body, an empty case
  // branch, a range label and a call to on_error, which the source declares nowhere. The last line
  // is not Pascal, so the compile succeeds only if the parser stops at the final point.
  const char* src =
      "program Demo;\r\n"
      "const Max = 10;\r\n"
      "var i, n: Integer; s: String = 'x'; a: array[0..9] of Integer;\r\n"
      "procedure Show(const S: String; var Count: Integer);\r\n"
      "begin\r\n"
      "  Count := Count + 1;\r\n"
      "end;\r\n"
      "function Fib(N: Integer): Integer;\r\n"
      "begin\r\n"
      "  if N < 2 then Result := N else Result := Fib(N - 1) + Fib(N - 2);\r\n"
      "end;\r\n"
      "begin\r\n"
      "  for i := 1 to Max do begin a[i - 1] := Fib(i); if i mod 2 = 0 then continue; end;\r\n"
      "  for i := Max downto 1 do ;\r\n"
      "  while n < 5 do n := n + 1;\r\n"
      "  repeat n := n - 1 until n = 0;\r\n"
      "  case n of 1, 2..3: s := 'a'; 4: ; else s := 'b'; end;\r\n"
      "  try n := 1 div 0 except on_error(n) end;\r\n"
      "  try Show(s, n) finally n := 0 end;\r\n"
      "  with TStringList.Create do begin Add('x'); Free; end;\r\n"
      "  s := Format('%d', [n]) + #13#10 + <Date>;\r\n"
      "  if (n >= 1) and not (n <> 2) or (s is TObject) then exit;\r\n"
      "end.\r\n"
      "this text after the final point is not read";
  auto r = Compile("PascalScript", src);
  // Stops here on a syntax error and prints its text and position; the outline searches below
  // would only add noise.
  ASSERT_TRUE(r.ok) << r.msg << " at " << r.pos;
  // The outline keeps the order of the source: in Pascal the name comes first and the type last,
  // for the parameter as for the function.
  EXPECT_NE(r.outline.find("function{name:Fib parameters{var{ident:N type:Integer}} type:Integer"), std::string::npos)
      << r.outline;
  EXPECT_NE(r.outline.find("casestmt{"), std::string::npos);
  EXPECT_NE(r.outline.find("trystmt{"), std::string::npos);
  EXPECT_NE(r.outline.find("exceptstmt{"), std::string::npos);
  EXPECT_NE(r.outline.find("finallystmt{"), std::string::npos);
  // A dotted expression becomes one dsgn with a node per part, so TStringList.Create gives two
  // nodes.
  EXPECT_NE(r.outline.find("with{dsgn{node:TStringList node:Create}"), std::string::npos);
  EXPECT_NE(r.outline.find("repeatstmt{"), std::string::npos);
  EXPECT_NE(r.outline.find("downto"), std::string::npos);
  // The name in angle brackets in the sample turns into a call of Get with that name as a string.
  EXPECT_NE(r.outline.find("dsgn{node:Get expr{string:'Date'}}"), std::string::npos);
}

TEST(Grammars, RepresentativeCppProgram) {
  const char* src =
      "#include \"lib.cpp\"\r\n"
      "#define MAX 10\r\n"
      "int g = 5, h[3][4];\r\n"
      "int fib(int n) { if (n < 2) { return n; } return fib(n - 1) + fib(n - 2); }\r\n"
      "void show(string s, int &count = 1) { count++; }\r\n"
      "{\r\n"
      "  int i;\r\n"
      "  for (i = 0; i < MAX; i++) { if (i % 2 == 0) continue; g += fib(i); }\r\n"
      "  for (; g < 0;) break;\r\n"
      "  while (g > 0) g--;\r\n"
      "  do { g = g + 1; } while (g < 3);\r\n"
      "  switch (g) { case 1: g = 2; case 2, 3..4: { g = 0; } default: g = 9; }\r\n"
      "  try { g = 1 / 0; } except { g = 0; }\r\n"
      "  try { show(\"a\\n\", g); } finally { g = 0; }\r\n"
      "  TStringList l = new TStringList;\r\n"
      "  l.Add(\"x\"); delete l;\r\n"
      "  g = (g << 2) >> 1 && !(g != 3) || g ^ 1;\r\n"
      "}\r\n";
  TfsILParser parser;
  // Supplies the text of the included unit. The unit name is ignored, so each include would
  // receive the same text.
  parser.SetOnGetUnit([](const UnicodeString&, UnicodeString& text) { text = u"{}"; });
  auto r = Compile(parser, "C++Script", src);
  ASSERT_TRUE(r.ok) << r.msg << " at " << r.pos;
  // The unit's empty braces give a compoundstmt without children, which is why no brace follows
  // that word in the expected text.
  EXPECT_NE(r.outline.find("uses=lib.cpp{program{compoundstmt types{"), std::string::npos) << r.outline;
  // A define with a value ends up as an ordinary constant.
  EXPECT_NE(r.outline.find("const{ident:MAX expr{number:10}}"), std::string::npos);
  // Here the type precedes the name, the reverse of the Pascal outline, because C++Script source
  // is written that way.
  EXPECT_NE(r.outline.find("function{type:int name:fib parameters{var{type:int ident:n}}"), std::string::npos);
  EXPECT_NE(r.outline.find("var{type:int varparam:& ident:count init{expr{number:1}}}"), std::string::npos);
  EXPECT_NE(r.outline.find("cppforstmt{"), std::string::npos);
  EXPECT_NE(r.outline.find("casestmt{"), std::string::npos);
  EXPECT_NE(r.outline.find("new{dsgn{node:TStringList}}"), std::string::npos);
  EXPECT_NE(r.outline.find("delete{dsgn{node:l}}"), std::string::npos);
  // The C operators come out under Pascal names: the shifts as shl and shr, the doubled ampersand
  // and bar as and and or, the caret as xor.
  EXPECT_NE(r.outline.find("op:shl"), std::string::npos);
  EXPECT_NE(r.outline.find("op:shr"), std::string::npos);
  EXPECT_NE(r.outline.find("op:and"), std::string::npos);
  EXPECT_NE(r.outline.find("op:or"), std::string::npos);
  EXPECT_NE(r.outline.find("op:xor"), std::string::npos);
  // The sample holds a backslash followed by n, and the outline a real line feed, so the escape is
  // resolved during parsing.
  EXPECT_NE(r.outline.find("string:'a\n'"), std::string::npos);
}

TEST(Grammars, RepresentativeBasicProgram) {
  const char* src =
      "Imports \"lib.vb\"\r\n"
      "Dim i, s As String = \"x\", a[10]\r\n"
      "Function Fib(n As Integer) As Integer\r\n"
      "  If n < 2 Then\r\n"
      "    Return n\r\n"
      "  ElseIf n = 2 Then\r\n"
      "    Return 1\r\n"
      "  Else\r\n"
      "    Return Fib(n - 1) + Fib(n - 2)\r\n"
      "  End If\r\n"
      "End Function\r\n"
      "Sub Show(ByRef c, ByVal t As String)\r\n"
      "  c += 1\r\n"
      "End Sub\r\n"
      "For i = 1 To 10 Step 0.5\r\n"
      "  a[0] = Fib(i) : s = s & i ' comment\r\n"
      "Next\r\n"
      "Do\r\n"
      "  i = i - 1\r\n"
      "Loop While i > 0\r\n"
      "While i < 3\r\n"
      "  i = i + 1\r\n"
      "Wend\r\n"
      "Select Case i\r\n"
      "  Case 1, 2 : s = \"a\"\r\n"
      "  Case Else : s = \"b\"\r\n"
      "End Select\r\n"
      "Try\r\n"
      "  i = 1 \\ 0\r\n"
      "Catch\r\n"
      "  i = 0\r\n"
      "End Try\r\n"
      "Set o = New TStringList\r\n"
      "With o\r\n"
      "  Add(\"x\")\r\n"
      "End With\r\n"
      "If i Mod 2 = 0 Then i = _\r\n"
      "  1\r\n";
  TfsILParser parser;
  // The unit consists of a single assignment, and the outline below must show it as the first
  // statement inside the uses node.
  parser.SetOnGetUnit([](const UnicodeString&, UnicodeString& text) { text = u"x = 1"; });
  auto r = Compile(parser, "BasicScript", src);
  ASSERT_TRUE(r.ok) << r.msg << " at " << r.pos;
  EXPECT_NE(r.outline.find("uses=lib.vb{program{compoundstmt{assignstmt"), std::string::npos) << r.outline;
  EXPECT_NE(r.outline.find("function{name:Fib parameters{var{ident:n type:Integer}} type:Integer"), std::string::npos);
  // The sample contains no Exit statement, only Return, so this node has to come from Return.
  EXPECT_NE(r.outline.find("exit"), std::string::npos);
  EXPECT_NE(r.outline.find("vbforstmt{ident:i"), std::string::npos);
  EXPECT_NE(r.outline.find("op:strcat"), std::string::npos);
  EXPECT_NE(r.outline.find("op:div"), std::string::npos);
  EXPECT_NE(r.outline.find("inverse:"), std::string::npos);
  EXPECT_NE(r.outline.find("casestmt{"), std::string::npos);
  EXPECT_NE(r.outline.find("exceptstmt{"), std::string::npos);
  // ElseIf has no node of its own: it becomes an ifstmt nested inside the elsestmt of the one
  // before.
  EXPECT_NE(r.outline.find("elsestmt{ifstmt{"), std::string::npos);
  EXPECT_NE(r.outline.find("varparams"), std::string::npos);
}

TEST(Grammars, RepresentativeJScriptProgram) {
  // Some statements lack their semicolon, such as the assignment before a closing brace and the
  // while body, and the last line writes VAR in capitals. Both must be accepted.
  const char* src =
      "import \"lib.js\"\r\n"
      "var i = 0, a[3], s = \"x\";\r\n"
      "function fib(n) { if (n < 2) return n; else return fib(n - 1) + fib(n - 2); }\r\n"
      "function inc(&c) { c++; }\r\n"
      "for (i = 0; i < 10; i++) { if (i % 2 == 0) continue; a[0] = fib(i) }\r\n"
      "while (i > 0) i--\r\n"
      "do { i += 1; } while (i < 3);\r\n"
      "switch (i) { case 1: s = \"a\"; case 2: { s = \"b\"; } default: s = \"c\"; }\r\n"
      "try { i = 1 / 0; } except { i = 0; }\r\n"
      "try { inc(i); } finally { i = 0; }\r\n"
      "var o = new TStringList();\r\n"
      "with (o) { Add(\"x\"); }\r\n"
      "delete o;\r\n"
      "VAR z = !(i != 1) && (i || 2);\r\n";
  TfsILParser parser;
  parser.SetOnGetUnit([](const UnicodeString&, UnicodeString& text) { text = u"var q;"; });
  auto r = Compile(parser, "JScript", src);
  ASSERT_TRUE(r.ok) << r.msg << " at " << r.pos;
  EXPECT_NE(r.outline.find("uses=lib.js{program{compoundstmt{var{ident:q}}"), std::string::npos) << r.outline;
  EXPECT_NE(r.outline.find("function{name:fib parameters{var{ident:n}}"), std::string::npos);
  // Parameters have no type in JScript, so the ampersand mark is followed directly by the name.
  EXPECT_NE(r.outline.find("var{varparam:& ident:c}"), std::string::npos);
  EXPECT_NE(r.outline.find("cppforstmt{"), std::string::npos);
  EXPECT_NE(r.outline.find("repeatstmt{"), std::string::npos);
  EXPECT_NE(r.outline.find("casestmt{"), std::string::npos);
  EXPECT_NE(r.outline.find("with{dsgn{node:o}"), std::string::npos);
  // The sample writes empty parentheses after the class name; the node is the same as for the
  // C++Script form without them.
  EXPECT_NE(r.outline.find("new{dsgn{node:TStringList}}"), std::string::npos);
}
