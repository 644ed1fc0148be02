#pragma once
// Formula text to reverse-Polish tokens: the lexer splits the text into lexems, the parser
// recognises the grammar by recursive descent with backtracking, and the RPN stack orders
// operands and operators by precedence and counts the operands of every operator and call.
// Every problem raises an exception; the caller then keeps the cell as plain text.

#include <cstdint>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/rtl/UnicodeString.h"

namespace vemora {

class EBiffFormulaParserError : public Exception { using Exception::Exception; };
class EBiffFormulaRPNStackError : public Exception { using Exception::Exception; };

enum TBiffFormulaLexemKind { flkVoid, flkSpace, flkName, flkInt, flkString, flkOp, flkSymbol };

struct TBiffFormulaLexem {
  TBiffFormulaLexemKind Kind = flkVoid;
  UnicodeString Text;
};

class TBiffFormulaLexer {
 public:
  const UnicodeString& Formula() const { return FText; }
  // Scans the whole text; never fails.
  void SetFormula(const UnicodeString& Value);
  const TBiffFormulaLexem& GetLexem(int i) const { return FLexems[static_cast<size_t>(i)]; }
  int Count() const { return static_cast<int>(FLexems.size()); }

 private:
  bool ScanSpaces();
  bool ScanInt();
  bool ScanName();
  bool ScanString(char16_t Quote);
  bool ScanOp();
  void ScanSymbol();

  UnicodeString FText;
  size_t FPos = 1;
  std::vector<TBiffFormulaLexem> FLexems;
};

enum TBiffFormulaTokenKind { ftkVoid, ftkArg, ftkOp };

enum TBiffFormulaOperatorKind {
  fokVoid, fokPush, fokDiv100, fokNeg, fokAdd, fokSub, fokDiv, fokMul, fokPow, fokArea, fokColon, fokIsect,
  fokExt, fokJoin, fokL, fokG, fokE, fokNE, fokLE, fokGE, fokNull, fokNumber, fokBool, fokString, fokCell,
  fokFunc, fokId
};

struct TBiffFormulaToken {
  TBiffFormulaTokenKind Kind = ftkVoid;
  TBiffFormulaOperatorKind Op = fokVoid;
  UnicodeString Text;
  int32_t Flags = 0;
};

using TBiffFormulaTokenArray = std::vector<TBiffFormulaToken>;

class TBiffFormulaRPNStack {
 public:
  void PushArg(TBiffFormulaOperatorKind Op, const UnicodeString& Text, int32_t Flags = 0);
  void PushOp(TBiffFormulaOperatorKind Op, const UnicodeString& Text, int32_t NumArgs);
  // Opens a group; Func is the function name, empty for parentheses and expressions.
  void PushFrame(const UnicodeString& Func);
  void PopFrame();
  const TBiffFormulaToken& GetInstruction(int i) const { return FCode[static_cast<size_t>(i)]; }
  int Count() const { return static_cast<int>(FCode.size()); }
  const TBiffFormulaTokenArray& Code() const { return FCode; }

 private:
  int FrameDepth() const;
  int FrameArgs() const;
  void MoveTop();

  int FNumArgs = 0;
  TBiffFormulaTokenArray FCode;
  TBiffFormulaTokenArray FStack;
  TBiffFormulaTokenArray FFrame;
};

class TBiffFormulaParser {
 public:
  // Lexes, filters, parses and keeps the tokens; raises on errors.
  void SetFormula(const UnicodeString& Value);
  const TBiffFormulaToken& GetToken(int i) const { return FCode[static_cast<size_t>(i)]; }
  int Count() const { return static_cast<int>(FCode.size()); }

 private:
  const TBiffFormulaLexem& Cur() const;
  const TBiffFormulaLexem& At(size_t i) const;
  bool IsSymbol(const char16_t* Text) const;
  bool IsOp(const char16_t* Text) const;
  void Save() { FSavedPos.push_back(FPos); }
  bool Restore() {
    FPos = FSavedPos.back();
    FSavedPos.pop_back();
    return false;
  }
  bool Discard() {
    FSavedPos.pop_back();
    return true;
  }

  void ParseFormula();
  void ParseOperands();
  bool ParseOperand();
  bool ParseBinaryOperator();
  bool ParsePrimary();
  bool Parse3DArea();
  bool Parse3DCell();
  bool ParseCall();
  void ParseExpression();
  bool ParseString();
  bool ParseNumber();
  bool ParseBool();
  bool ParseArea();
  bool ParseCellArg();
  bool ParseSheet(UnicodeString& Name);
  bool ParseCell(UnicodeString& Text, int32_t& Flags);
  bool ParseFuncName(UnicodeString& Name);
  bool IsSeparator() const;

  std::vector<TBiffFormulaLexem> FLexems;
  size_t FPos = 0;
  std::vector<size_t> FSavedPos;
  TBiffFormulaRPNStack* FRPN = nullptr;
  TBiffFormulaTokenArray FCode;
};

}  // namespace vemora
