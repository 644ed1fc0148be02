/*
 * Follows a formula's text through the three stages that turn it into workbook code: the lexer
 * cuts it into typed pieces, the parser puts them into reverse Polish order, and the compiler
 * writes the tokens as bytes. Helpers render each stage as text, so that a case is a pair of
 * strings: the formula and the expected tokens, hex code or error message. References to other
 * sheets also need a link table, which Compile passes on when it gets one. The last test covers
 * the function table that supplies ids, argument classes and return types.
 */
#include <gtest/gtest.h>

#include <string>

#include "ExternalTools.h"
#include "export/xls/BiffFormulaCompiler.h"
#include "export/xls/BiffFormulaParser.h"
#include "export/xls/BiffWorkbook.h"

using namespace vemora;
using namespace vemora::testing_tools;

namespace {

// The tokens in a compact text form: arguments as their text (cells with flags as "A1/3"),
// pushes as "push", operators and calls as "op:text/n".
std::string Tokens(const UnicodeString& formula) {
  TBiffFormulaParser p;
  p.SetFormula(formula);
  std::string out;
  for (int i = 0; i < p.Count(); ++i) {
    const TBiffFormulaToken& t = p.GetToken(i);
    if (!out.empty()) out += ' ';
    if (t.Kind == ftkArg) {
      out += UnicodeToUtf8(t.Text);
      // The flags tell which parts of a cell reference are fixed: 1 for the row, 2 for the column,
      // so $A$1 gives 3, A$1 gives 1 and a plain A1 prints no suffix.
      if (t.Op == fokCell && t.Flags) out += "/" + std::to_string(t.Flags);
      // The opening quote is placed by counting the text's UTF-16 units back from the end of the
      // UTF-8 output, which fits ASCII strings, the only ones the cases use.
      if (t.Op == fokString) out = out.insert(out.size() - t.Text.size(), "'") + "'";
    } else if (t.Op == fokPush) {
      out += "push";
    } else {
      out += "op:" + UnicodeToUtf8(t.Text) + "/" + std::to_string(t.Flags);
    }
  }
  return out;
}

std::string ParseError(const UnicodeString& formula) {
  try {
    Tokens(formula);
  } catch (const Exception& e) {
    return e.what();
  }
  // A formula that parses yields this text, so a case that expects a failure cannot pass by
  // accident.
  return "no error";
}

TEST(BiffFormulaLexer, Lexems) {
  TBiffFormulaLexer lx;
  lx.SetFormula(u"LOG10(A1)<>'O''Brien' \"x\"\"y\"<=5.5$%");
  std::string out;
  for (int i = 0; i < lx.Count(); ++i) {
    const TBiffFormulaLexem& l = lx.GetLexem(i);
    out += std::to_string(l.Kind) + ":" + UnicodeToUtf8(l.Text) + " ";
  }
  // Names and numbers come apart here: LOG10 is a word and a number, 5.5 three pieces. The parser
  // joins them again, as its LOG10(100) and 1.5 cases show. Doubled quotes inside a quoted text
  // have already shrunk to one.
  EXPECT_EQ(out, "2:LOG 3:10 6:( 2:A 3:1 6:) 5:<> 4:O'Brien 1: 4:x\"y 5:<= 3:5 6:. 3:5 6:$ 5:% ");
  lx.SetFormula(u"\"open");
  EXPECT_EQ(lx.GetLexem(0).Kind, flkSymbol);
  EXPECT_EQ(lx.Count(), 2);
}

TEST(BiffFormulaParser, TokensInReversePolishOrder) {
  // Operators of equal rank group from the left, so 2^3^2 is (2^3)^2, and a leading minus binds
  // tighter than the power. Written parentheses survive as op:id. The corners of a range get no
  // push, and an argument left out between two others becomes a pushed void.
  const std::pair<const char16_t*, const char*> cases[] = {
      {u"1+2*3", "1 push 2 push 3 push op:*/2 op:+/2"},
      {u"1-2-3", "1 push 2 push op:-/2 3 push op:-/2"},
      {u"2^3^2", "2 push 3 push op:^/2 2 push op:^/2"},
      {u"2^(3^2)", "2 push 3 push 2 push op:^/2 op:id/1 op:^/2"},
      {u"-2^2", "2 push op:-/1 2 push op:^/2"},
      {u"A1&B1=C1", "A1 push B1 push C1 push op:=/2 op:&/2"},
      {u"$A$1+A$1+$A1", "A1/3 push A1/1 push op:+/2 A1/2 push op:+/2"},
      {u"SUM(A1:B2, C1)", "A1 B2 op::/2 C1 push op:SUM/2"},
      {u"IF(A1,,2)", "A1 push void push 2 push op:IF/3"},
      {u"A1:B5 C3:D4", "A1 B5 op::/2 C3 D4 op::/2 op: /2"},
      {u"A1 + B1", "A1 push B1 push op:+/2"},
      {u"Sheet1!A1", "'Sheet1' A1 op:!/2"},
      {u"'My Sheet'!A1:B2", "'My Sheet' A1 B2 op:!/3"},
      {u"'O''Brien'!A1", "'O'Brien' A1 op:!/2"},
      {u"1.5+3.", "1.5 push 3.0 push op:+/2"},
      {u"1.5E3", "1.5 push"},
      {u"1)", "1 push"},
      {u"TRUE+false", "TRUE push FALSE push op:+/2"},
      {u"TRUE()", "op:TRUE/0"},
      {u"(1)", "1 push op:id/1"},
      {u"5%", "5 push op:%/1"},
      {u"+1", "1 push"},
      {u"CONCATENATE(\"(\",A1)", "'(' push A1 push op:CONCATENATE/2"},
      {u"LOG10(100)", "100 push op:LOG10/1"},
      {u"A1<=B1", "A1 push B1 push op:<=/2"},
  };
  for (auto [formula, tokens] : cases) EXPECT_EQ(Tokens(formula), tokens) << UnicodeToUtf8(formula);
}

TEST(BiffFormulaParser, Failures) {
  const std::pair<const char16_t*, const char*> cases[] = {
      {u"IF(,1)", "Invalid formula"},
      {u"IF(1,)", "Invalid formula"},
      {u"()", "RPN stack failed"},
      {u"5%%", "Operator \"%\" is unknown"},
      {u"--1", "Invalid formula"},
      {u"", "Invalid formula"},
      {u"   ", "Invalid formula"},
      {u"\"open", "Invalid formula"},
      {u"SUM(1", "Invalid formula"},
      {u"1+", "Invalid formula"},
  };
  for (auto [formula, message] : cases) EXPECT_EQ(ParseError(formula), message) << UnicodeToUtf8(formula);
}

std::string Compile(const UnicodeString& formula, TBiffLinkTable* links = nullptr) {
  TBiffFormulaCompiler c;
  c.SetLinkTable(links);
  c.SetFormula(formula);
  TMemoryStream out;
  c.SaveToStream(out);
  return Hex(out.Memory(), out.Size());
}

std::string CompileError(const UnicodeString& formula) {
  try {
    Compile(formula);
  } catch (const Exception& e) {
    return e.what();
  }
  return "no error";
}

TEST(BiffFormulaCompiler, Code) {
  // A cell is a token byte, a zero-based row and a column whose two top bits mark relative parts:
  // A1 is 44 0000 00c0, $B$3 is 44 0200 0100. The token depends on the use: 24 where a function
  // takes a reference, 44 for a value; an area is 25 as a reference and 65 as an array. Whole
  // numbers up to 65535 take the two-byte form 1e, while 70000 needs the eight-byte 1f.
  const std::pair<const char16_t*, const char*> cases[] = {
      {u"SUM(A1:B2)", "250000010000c001c0" "42010400"},
      {u"A1+1", "44000000c0" "1e0100" "03"},
      {u"$B$3", "4402000100"},
      {u"ROUND(A1,2)", "44000000c0" "1e0200" "411b00"},
      {u"IF(A1>0,1,2)", "44000000c0" "1e0000" "0d" "1e0100" "1e0200" "42030100"},
      {u"\"abc\"", "170301610062006300"},
      {u"65535", "1effff"},
      {u"5.5", "1f0000000000001640"},
      {u"70000", "1f" "000000000017f140"},
      {u"3.0", "1e0300"},
      {u"sum(a1)", "24000000c0" "42010400"},
      {u"SUM(A1)", "24000000c0" "42010400"},
      {u"DATEDIF(A1,B1,\"d\")", "44000000c0" "44000001c0" "1701016400" "415f01"},
      {u"IV65536", "44ffffffc0"},
      {u"TRUE", "1d01"},
      {u"(A1)", "44000000c0" "15"},
      {u"-A1%", "44000000c0" "13" "14"},
      {u"A1:B2 B1:C3", "250000010000c001c0" "250000020001c002c0" "0f"},
      {u"A1&\"x\"", "44000000c0" "1701017800" "08"},
      {u"IF(A1,,1)", "44000000c0" "16" "1e0100" "42030100"},
      {u"CHOOSE(A1,,,1)", "44000000c0" "16" "16" "1e0100" "42046400"},
      {u"TRANSPOSE(A1:B2)", "650000010000c001c0" "415300"},
  };
  for (auto [formula, code] : cases) EXPECT_EQ(Compile(formula), code) << UnicodeToUtf8(formula);
}

TEST(BiffFormulaCompiler, SheetReferencesUseTheLinkTable) {
  TBiffWorkbook wb;
  TBiffLinkTable* links = wb.LinkTable();
  EXPECT_EQ(Compile(u"Sheet2!B3", links), "5a" "0000" "020001c0");
  // The table numbers sheet names as formulas first mention them, before any such sheet exists:
  // Sheet2 keeps 0 from the line above and 'Other one' gets 1.
  EXPECT_EQ(Compile(u"'Other one'!A1:B2+Sheet2!B3", links), "5b" "0100" "00000100" "00c001c0" "5a0000020001c0" "03");
  EXPECT_EQ(links->GetInternalSheetRef(u"Sheet2"), 0);
  EXPECT_EQ(CompileError(u"Sheet2!B3"), "Link table is not assigned");
}

TEST(BiffFormulaCompiler, Failures) {
  const std::pair<UnicodeString, std::string> cases[] = {
      {u"A0", "Row index is out of bounds"},
      {u"A65537", "Row index is out of bounds"},
      {u"IW1", "Column index is out of bounds"},
      {u"\"" + UnicodeString(256, u'x') + u"\"", "String is too long"},
      {u"FOO(1)", "Function FOO is not supported"},
      {u"ROUND(1)", "Function ROUND cannot be called with 1 arguments"},
      {u"ROUND(1,2,3)", "Function ROUND cannot be called with 3 arguments"},
      {u"ERROR.TYPE(1)", "Invalid formula"},
      {u"(A1)!B1", "Cannot compile formula"},
      {u"A1!B1", "Link table is not assigned"},  // a sheet named A1
      {u"(1,2)", "Not all tokens produced by parser are supported by compiler"},
      {u"SIN(1)", "Function SIN is not supported"},
  };
  for (const auto& [formula, message] : cases) EXPECT_EQ(CompileError(formula), message) << UnicodeToUtf8(formula);
  // The longest string allowed: three bytes for token, length and width flag, then 255 characters
  // of two bytes each; doubled, as hex has two digits per byte.
  EXPECT_EQ(Compile(u"\"" + UnicodeString(255, u'x') + u"\"").size(), 2u * (3 + 510));
}

TEST(BiffFormulaFuncList, TableOfBuiltInFunctions) {
  EXPECT_EQ(TBiffFormulaFuncList::Count(), 120);
  EXPECT_TRUE(TBiffFormulaFuncList::Exists(u"DATEDIF"));
  EXPECT_EQ(TBiffFormulaFuncList::Get(u"DATEDIF").Id, 351);
  EXPECT_EQ(TBiffFormulaFuncList::Get(u"TODAY").Volatile, true);
  EXPECT_EQ(TBiffFormulaFuncList::Get(u"IF").RetType, u'r');
  EXPECT_EQ(TBiffFormulaFuncList::GetArgType(u"VLOOKUP", 0), u'V');
  EXPECT_EQ(TBiffFormulaFuncList::GetArgType(u"VLOOKUP", 1), u'R');
  EXPECT_EQ(TBiffFormulaFuncList::GetArgType(u"SUMIF", 2), u'R');
  EXPECT_EQ(TBiffFormulaFuncList::GetArgType(u"CHOOSE", 20), u'R');
  EXPECT_FALSE(TBiffFormulaFuncList::Exists(u"PI"));
  // SUM already holds both the id 4 and the name, which is matched without regard to case. The
  // list is static, so an accepted entry would also change the count checked above for a later run
  // in the same process.
  EXPECT_THROW(TBiffFormulaFuncList::Add(4, u"sum", 1, 30, u'v', u"r"), EBiffFormulaCompilerError);
}

}  // namespace
