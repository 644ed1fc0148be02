/*
 * Turns formula text into tokens in postfix order. SetFormula has the lexer cut the text up, keeps
 * a space only where it can be an operator, then runs the recursive-descent methods over the
 * lexems with FPos as their shared cursor. Those methods write arguments straight to the output of
 * the RPN stack, while operators wait there until a later operator of equal or lower precedence,
 * or the end of their frame, moves them out. Backtracking rewinds FPos but not the RPN stack, so a
 * method may push only once it is certain of its match.
 */
#include "export/xls/BiffFormulaParser.h"

#include <cstring>

namespace vemora {

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

UnicodeString Upper(const UnicodeString& s) {
  UnicodeString u = s;
  for (char16_t& c : u)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return u;
}

// A higher rank binds tighter. fokPush has the top rank, so the next operator in the frame moves a
// waiting push out first, right behind its argument. fokNeg ranks above fokPow, so -2^2 is
// computed as (-2)^2 = 4.
int Precedence(TBiffFormulaOperatorKind Op) {
  switch (Op) {
    case fokPush: return 8;
    case fokArea: case fokColon: return 7;
    case fokExt: return 6;
    case fokDiv100: case fokNeg: return 5;
    case fokPow: return 4;
    case fokMul: case fokDiv: case fokIsect: return 3;
    case fokAdd: case fokSub: return 2;
    case fokL: case fokG: case fokE: case fokNE: case fokLE: case fokGE: return 1;
    default: return 0;
  }
}

[[noreturn]] void InvalidFormula() { throw EBiffFormulaParserError("Invalid formula"); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// TBiffFormulaLexer (positions are 1-based as in the text's own numbering)

void TBiffFormulaLexer::SetFormula(const UnicodeString& Value) {
  FText = Value;
  FLexems.clear();
  FPos = 1;
  while (FPos <= FText.size()) {
    // Each scanner either consumes characters and returns true or leaves FPos alone and returns
    // false. ScanSymbol takes one character unconditionally, which guarantees that the loop ends.
    if (ScanSpaces() || ScanInt() || ScanName() || ScanString(u'"') || ScanString(u'\'') || ScanOp()) continue;
    ScanSymbol();
  }
}

bool TBiffFormulaLexer::ScanSpaces() {
  size_t p = FPos;
  while (p <= FText.size() && FText[p - 1] >= 1 && FText[p - 1] <= 32) ++p;
  if (p == FPos) return false;
  FLexems.push_back({flkSpace, {}});
  FPos = p;
  return true;
}

bool TBiffFormulaLexer::ScanInt() {
  size_t p = FPos;
  while (p <= FText.size() && IsDigit(FText[p - 1])) ++p;
  if (p == FPos) return false;
  FLexems.push_back({flkInt, FText.substr(FPos - 1, p - FPos)});
  FPos = p;
  return true;
}

bool TBiffFormulaLexer::ScanName() {
  size_t p = FPos;
  while (p <= FText.size() && IsLetter(FText[p - 1])) ++p;
  if (p == FPos) return false;
  FLexems.push_back({flkName, FText.substr(FPos - 1, p - FPos)});
  FPos = p;
  return true;
}

// A doubled quote inside the string stands for one: "a""b" yields a"b. FPos moves only when the
// closing quote is found; without one the collected content is dropped, the quote itself becomes a
// plain symbol and scanning resumes right after it.
bool TBiffFormulaLexer::ScanString(char16_t Quote) {
  if (FText[FPos - 1] != Quote) return false;
  UnicodeString content;
  size_t p = FPos + 1;
  while (p <= FText.size()) {
    if (FText[p - 1] == Quote) {
      if (p + 1 <= FText.size() && FText[p] == Quote) {
        content += Quote;
        p += 2;
        continue;
      }
      FLexems.push_back({flkString, content});
      FPos = p + 1;
      return true;
    }
    content += FText[p - 1];
    ++p;
  }
  return false;  // no closing quote
}

bool TBiffFormulaLexer::ScanOp() {
  const char16_t c = FText[FPos - 1];
  const char16_t next = FPos + 1 <= FText.size() ? FText[FPos] : 0;
  // The two-character operators are tried first; otherwise "<=" would come out as "<" and "=" and
  // the parser would miss an operand between them.
  if ((c == u'<' && (next == u'=' || next == u'>')) || (c == u'>' && next == u'=')) {
    FLexems.push_back({flkOp, FText.substr(FPos - 1, 2)});
    FPos += 2;
    return true;
  }
  if (!std::strchr("!%&*+-/:=^<>", c < 128 ? static_cast<char>(c) : 0) || c == 0) return false;
  FLexems.push_back({flkOp, UnicodeString(1, c)});
  ++FPos;
  return true;
}

void TBiffFormulaLexer::ScanSymbol() {
  FLexems.push_back({flkSymbol, UnicodeString(1, FText[FPos - 1])});
  ++FPos;
}

// ---------------------------------------------------------------------------------------------
// TBiffFormulaRPNStack

int TBiffFormulaRPNStack::FrameDepth() const { return FFrame.empty() ? 0 : FFrame.back().Flags >> 8; }

int TBiffFormulaRPNStack::FrameArgs() const { return FNumArgs - (FFrame.empty() ? 0 : (FFrame.back().Flags & 0xFF)); }

void TBiffFormulaRPNStack::PushArg(TBiffFormulaOperatorKind Op, const UnicodeString& Text, int32_t Flags) {
  FCode.push_back({ftkArg, Op, Text, Flags});
  ++FNumArgs;
}

// An operator's Flags hold its operand count. It takes that many results and leaves one, so a
// binary operator lowers FNumArgs by 1 and a unary one leaves it unchanged.
void TBiffFormulaRPNStack::MoveTop() {
  TBiffFormulaToken top = FStack.back();
  FStack.pop_back();
  FNumArgs += 1 - top.Flags;
  FCode.push_back(std::move(top));
}

// For 1+2*3 the "+" moves out the push of 1 and waits; "*" moves out the push of 2 but stays above
// "+", which ranks lower. PopFrame then empties the stack from the top, giving 1 push 2 push 3
// push * +.
void TBiffFormulaRPNStack::PushOp(TBiffFormulaOperatorKind Op, const UnicodeString& Text, int32_t NumArgs) {
  while (static_cast<int>(FStack.size()) > FrameDepth()) {
    // Equal precedence moves the top: every binary operator associates to the left, "^"
    // included, as spreadsheets evaluate 2^3^2 (64); a right-nested power would be read
    // back as a different formula from the one it computes.
    if (Precedence(FStack.back().Op) < Precedence(Op)) break;
    MoveTop();
  }
  FStack.push_back({ftkOp, Op, Text, NumArgs});
}

void TBiffFormulaRPNStack::PushFrame(const UnicodeString& Func) {
  // Flags pack two counters: the operator stack size from bit 8 up and the operand count at entry
  // in the low 8 bits. FrameDepth and FrameArgs unpack them.
  FFrame.push_back({ftkOp, fokFunc, Func, int32_t(FStack.size()) << 8 | (FNumArgs & 0xFF)});
}

void TBiffFormulaRPNStack::PopFrame() {
  while (static_cast<int>(FStack.size()) > FrameDepth()) {
    // An operator may use only operands of its own frame. "()" ends here: its fokId needs one
    // operand and the frame has none.
    if (FrameArgs() < FStack.back().Flags) throw EBiffFormulaRPNStackError("RPN stack failed");
    MoveTop();
  }
  // Copied because pop_back destroys the entry, and popped only after the loop, since FrameDepth
  // and FrameArgs read the current frame.
  const TBiffFormulaToken frame = FFrame.back();
  FFrame.pop_back();
  if (!frame.Text.empty()) {
    const int base = frame.Flags & 0xFF;
    // The operands gathered since PushFrame are the call's arguments, and the call replaces them
    // with one result. SUM(1,2) opened at count 0 writes SUM with Flags 2 and leaves the count at
    // 1. A frame without a name leaves its operands as they are.
    FCode.push_back({ftkOp, fokFunc, frame.Text, FNumArgs - base});
    FNumArgs = base + 1;
  }
}

// ---------------------------------------------------------------------------------------------
// TBiffFormulaParser

void TBiffFormulaParser::SetFormula(const UnicodeString& Value) {
  TBiffFormulaLexer lexer;
  lexer.SetFormula(Value);
  std::vector<TBiffFormulaLexem> all;
  for (int i = 0; i < lexer.Count(); ++i) all.push_back(lexer.GetLexem(i));
  // A space is the intersection operator only between two operands.
  FLexems.clear();
  auto isSym = [](const TBiffFormulaLexem& l, const char16_t* t) { return l.Kind == flkSymbol && l.Text == t; };
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].Kind != flkSpace) {
      FLexems.push_back(all[i]);
      continue;
    }
    if (i == 0 || i + 1 >= all.size()) continue;
    const TBiffFormulaLexem& l = all[i - 1];
    const TBiffFormulaLexem& r = all[i + 1];
    // A run of blanks is a single lexem, so looking at the direct neighbours is enough. "A1 B1"
    // keeps its space as an operator, while "SUM( A1 + 2 )" loses all of them.
    if (l.Kind == flkOp || r.Kind == flkOp || isSym(l, u"(") || isSym(r, u")")) continue;
    if (isSym(l, u",") || isSym(l, u";") || isSym(r, u",") || isSym(r, u";")) continue;
    FLexems.push_back({flkOp, u" "});
  }
  FPos = 0;
  FSavedPos.clear();
  FCode.clear();
  TBiffFormulaRPNStack rpn;
  // FRPN points at a local object, so it is reset on both ways out. FCode was cleared before and
  // is filled only on success: after an exception Count() is 0.
  FRPN = &rpn;
  try {
    ParseFormula();
  } catch (...) {
    FRPN = nullptr;
    throw;
  }
  FRPN = nullptr;
  FCode = rpn.Code();
}

// Past the end this yields a flkVoid lexem, which matches no test for a symbol, operator or
// operand, so the parse methods can look ahead without checking bounds.
const TBiffFormulaLexem& TBiffFormulaParser::At(size_t i) const {
  static const TBiffFormulaLexem kVoid;
  return i < FLexems.size() ? FLexems[i] : kVoid;
}

const TBiffFormulaLexem& TBiffFormulaParser::Cur() const { return At(FPos); }

bool TBiffFormulaParser::IsSymbol(const char16_t* Text) const { return Cur().Kind == flkSymbol && Cur().Text == Text; }

bool TBiffFormulaParser::IsOp(const char16_t* Text) const { return Cur().Kind == flkOp && Cur().Text == Text; }

bool TBiffFormulaParser::IsSeparator() const { return IsSymbol(u",") || IsSymbol(u";"); }

void TBiffFormulaParser::ParseFormula() {
  // The unnamed frame keeps operators of this expression from mixing with those of the enclosing
  // one; ParseExpression uses it for every argument and parenthesised part.
  FRPN->PushFrame(u"");
  ParseOperands();
  FRPN->PopFrame();
}

void TBiffFormulaParser::ParseExpression() { ParseFormula(); }

void TBiffFormulaParser::ParseOperands() {
  if (!ParseOperand()) InvalidFormula();
  while (ParseBinaryOperator())
    if (!ParseOperand()) InvalidFormula();
}

bool TBiffFormulaParser::ParseOperand() {
  if (IsOp(u"-")) {
    ++FPos;
    FRPN->PushOp(fokNeg, u"-", 1);
  } else if (IsOp(u"+")) {
    ++FPos;
  }
  if (!ParsePrimary()) return false;
  // The percent sign ranks above "^", so in 2^50% it applies to 50 alone. After a minus, equal
  // rank moves the negation out first: -5% is negated, then divided.
  if (IsOp(u"%")) {
    ++FPos;
    FRPN->PushOp(fokDiv100, u"%", 1);
  }
  return true;
}

bool TBiffFormulaParser::ParseBinaryOperator() {
  if (Cur().Kind != flkOp) return false;
  static const struct {
    const char16_t* Text;
    TBiffFormulaOperatorKind Op;
  } kOps[] = {{u" ", fokIsect}, {u"!", fokExt}, {u"&", fokJoin}, {u"*", fokMul}, {u"+", fokAdd},
              {u"-", fokSub},   {u"/", fokDiv}, {u":", fokColon}, {u"<", fokL},  {u"=", fokE},
              {u">", fokG},     {u"^", fokPow}, {u"<=", fokLE},   {u">=", fokGE}, {u"<>", fokNE}};
  const UnicodeString text = Cur().Text;
  for (const auto& op : kOps)
    if (text == op.Text) {
      ++FPos;
      FRPN->PushOp(op.Op, text, 2);
      return true;
    }
  // Reached by an operator lexem that has no binary meaning, such as the second sign in "5%%".
  throw EBiffFormulaParserError("Operator \"" + UnicodeToUtf8(text) + "\" is unknown");
}

bool TBiffFormulaParser::ParsePrimary() {
  // The order matters. A longer form precedes its own prefix: Sheet1!A1:B2 before Sheet1!A1, and
  // A1:B2 before A1. Calls precede cells because LOG10( also starts like a cell, and the sheet
  // forms precede strings because a sheet name may be quoted.
  return Parse3DArea() || Parse3DCell() || ParseCall() || ParseString() || ParseNumber() || ParseBool() ||
         ParseArea() || ParseCellArg();
}

bool TBiffFormulaParser::Parse3DArea() {
  Save();
  UnicodeString sheet, c1, c2;
  int32_t f1 = 0, f2 = 0;
  if (!ParseSheet(sheet) || !IsOp(u"!")) return Restore();
  ++FPos;
  if (!ParseCell(c1, f1) || !IsOp(u":")) return Restore();
  ++FPos;
  if (!ParseCell(c2, f2)) return Restore();
  FRPN->PushArg(fokString, sheet);
  FRPN->PushArg(fokCell, c1, f1);
  FRPN->PushArg(fokCell, c2, f2);
  FRPN->PushOp(fokExt, u"!", 3);
  return Discard();
}

bool TBiffFormulaParser::Parse3DCell() {
  Save();
  UnicodeString sheet, c;
  int32_t f = 0;
  if (!ParseSheet(sheet) || !IsOp(u"!")) return Restore();
  ++FPos;
  if (!ParseCell(c, f)) return Restore();
  FRPN->PushArg(fokString, sheet);
  FRPN->PushArg(fokCell, c, f);
  FRPN->PushOp(fokExt, u"!", 2);
  return Discard();
}

bool TBiffFormulaParser::ParseCall() {
  Save();
  UnicodeString name;
  ParseFuncName(name);
  if (!IsSymbol(u"(")) return Restore();
  ++FPos;
  // From here on the call can no longer be undone, as the frame is open; a later mismatch
  // therefore raises instead of returning through Restore.
  FRPN->PushFrame(name);
  if (!IsSymbol(u")")) {
    ParseExpression();
    while (IsSeparator()) {
      ++FPos;
      if (IsSeparator()) {
        // The missing argument is an expression of its own, so that its push is written
        // before the arguments that follow it.
        FRPN->PushFrame(u"");
        FRPN->PushArg(fokNull, u"void");
        FRPN->PushOp(fokPush, u"push", 1);
        FRPN->PopFrame();
      } else {
        ParseExpression();
      }
    }
  }
  if (!IsSymbol(u")")) InvalidFormula();
  ++FPos;
  // An empty name means plain parentheses. They are kept as a fokId token with one operand, so the
  // grouping stays visible in the output.
  if (name.empty()) FRPN->PushOp(fokId, u"id", 1);
  FRPN->PopFrame();
  return Discard();
}

bool TBiffFormulaParser::ParseString() {
  if (Cur().Kind != flkString) return false;
  FRPN->PushArg(fokString, Cur().Text);
  FRPN->PushOp(fokPush, u"push", 1);
  ++FPos;
  return true;
}

bool TBiffFormulaParser::ParseNumber() {
  if (Cur().Kind != flkInt) return false;
  UnicodeString text = Cur().Text;
  ++FPos;
  if (IsSymbol(u".")) {
    ++FPos;
    if (Cur().Kind == flkInt) {
      text += u"." + Cur().Text;
      ++FPos;
    } else {
      // "3." is completed to "3.0"; "3.14" arrives as the lexems 3, "." and 14 and is joined
      // above.
      text += u".0";
    }
  }
  FRPN->PushArg(fokNumber, text);
  FRPN->PushOp(fokPush, u"push", 1);
  return true;
}

bool TBiffFormulaParser::ParseBool() {
  if (Cur().Kind != flkName) return false;
  UnicodeString text = Cur().Text;
  size_t next = FPos + 1;
  // Digits that follow directly are joined before the comparison, so TRUE1 is not taken for a
  // boolean and is left for the cell rules. FPos moves only after a match, which makes Save
  // unnecessary.
  if (At(next).Kind == flkInt) text += At(next++).Text;
  text = Upper(text);
  if (text != u"TRUE" && text != u"FALSE") return false;
  FPos = next;
  FRPN->PushArg(fokBool, text, text == u"TRUE" ? 1 : 0);
  FRPN->PushOp(fokPush, u"push", 1);
  return true;
}

bool TBiffFormulaParser::ParseArea() {
  Save();
  UnicodeString c1, c2;
  int32_t f1 = 0, f2 = 0;
  if (!ParseCell(c1, f1) || !IsOp(u":")) return Restore();
  ++FPos;
  if (!ParseCell(c2, f2)) return Restore();
  FRPN->PushArg(fokCell, c1, f1);
  FRPN->PushArg(fokCell, c2, f2);
  FRPN->PushOp(fokArea, u":", 2);
  return Discard();
}

bool TBiffFormulaParser::ParseCellArg() {
  UnicodeString c;
  int32_t f = 0;
  if (!ParseCell(c, f)) return false;
  FRPN->PushArg(fokCell, c, f);
  FRPN->PushOp(fokPush, u"push", 1);
  return true;
}

bool TBiffFormulaParser::ParseSheet(UnicodeString& Name) {
  if (Cur().Kind == flkString) {
    Name = Cur().Text;
    ++FPos;
    return true;
  }
  return ParseFuncName(Name);
}

// Text receives the reference without its "$" signs, and Flags record them: 2 for the column, 1
// for the row. $A1 gives 2, A$1 gives 1 and $A$1 gives 3. Text may already be changed when the
// method returns false.
bool TBiffFormulaParser::ParseCell(UnicodeString& Text, int32_t& Flags) {
  Save();
  Flags = 0;
  if (IsSymbol(u"$")) {
    Flags |= 2;
    ++FPos;
  }
  if (Cur().Kind != flkName) return Restore();
  Text = Cur().Text;
  ++FPos;
  if (IsSymbol(u"$")) {
    Flags |= 1;
    ++FPos;
  }
  if (Cur().Kind != flkInt) return Restore();
  Text += Cur().Text;
  ++FPos;
  return Discard();
}

bool TBiffFormulaParser::ParseFuncName(UnicodeString& Name) {
  if (Cur().Kind != flkName) return false;
  Name = Cur().Text;
  ++FPos;
  // The lexer splits letters from digits, so a name such as LOG10 or Sheet1 arrives as two lexems
  // and is joined here.
  if (Cur().Kind == flkInt) {
    Name += Cur().Text;
    ++FPos;
  }
  return true;
}

}  // namespace vemora
