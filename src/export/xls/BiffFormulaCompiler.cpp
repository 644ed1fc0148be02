/*
 * Compiles a formula in three passes over the parser's reverse-Polish tokens. SetFormula parses
 * the text, AssignClasses replays the tokens on a stack to find which operand class each consumer
 * wants, and Emit writes the bytes of each operator token through the emitter into FCode. The
 * emitter holds the current class as state, so it must be set before each token is emitted. The
 * function table supplies ids, argument counts and argument classes, and is built on the first
 * look-up. Failures at any stage are raised as exceptions.
 */
#include "export/xls/BiffFormulaCompiler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "export/xls/BiffWorkbook.h"

namespace vemora {

namespace {

// Changes ASCII letters only; other characters pass through. Function names and cell references
// are both folded this way, so "sum" finds SUM and "a1" reads as A1.
UnicodeString Upper(const UnicodeString& s) {
  UnicodeString u = s;
  for (char16_t& c : u)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return u;
}

[[noreturn]] void EmitError(const char* Message) { throw EBiffFormulaCodeEmitterError(Message); }
[[noreturn]] void CompileError(const std::string& Message) { throw EBiffFormulaCompilerError(Message); }

// A run of decimal digits as a 32-bit signed integer; more raises the conversion error.
int32_t DigitsToInt(const UnicodeString& Digits) {
  // The 64-bit total is checked after each digit, so it cannot overflow however long the run is.
  // The characters must already be digits, as they are not checked here. Empty text gives 0.
  int64_t v = 0;
  for (char16_t c : Digits) {
    v = v * 10 + (c - u'0');
    if (v > INT32_MAX) throw EConvertError("'" + UnicodeToUtf8(Digits) + "' is not a valid integer value");
  }
  return static_cast<int32_t>(v);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TBiffFormulaCodeEmitter

void TBiffFormulaCodeEmitter::Byte(uint8_t b) { FInst->WriteBuffer(&b, 1); }

// Writes the low Count bytes of v, lowest first. Count must not exceed 4, the size of the local
// buffer.
void TBiffFormulaCodeEmitter::Value(uint32_t v, int Count) {
  uint8_t bytes[4];
  for (int i = 0; i < Count; ++i) bytes[i] = static_cast<uint8_t>(v >> (8 * i));
  FInst->WriteBuffer(bytes, Count);
}

// Turns a base opcode into its reference, value or array variant: 0x04 becomes 0x24, 0x44 or 0x64.
// The mode left at frtVoid raises an error, so a token that AssignClasses gave no class cannot be
// written with a wrong opcode.
uint8_t TBiffFormulaCodeEmitter::Classed(uint8_t Base) const {
  switch (FRetTypeMode) {
    case frtRef: return static_cast<uint8_t>(Base + 0x20);
    case frtVal: return static_cast<uint8_t>(Base + 0x40);
    case frtArray: return static_cast<uint8_t>(Base + 0x60);
    default: EmitError("Invalid RetType mode");
  }
}

// Indices are zero-based and the limits are those of the BIFF8 sheet, 65536 rows by 256 columns.
// Callers check before writing the first byte, because CellBody and AreaBody cut the values to 2
// bytes and 1 byte without looking.
void TBiffFormulaCodeEmitter::CheckCell(const TBiffFormulaCellRef& Cell) {
  if (Cell.Row < 0 || Cell.Row > 65535) EmitError("Row index is out of bounds");
  if (Cell.Col < 0 || Cell.Col > 255) EmitError("Column index is out of bounds");
}

void TBiffFormulaCodeEmitter::CellBody(const TBiffFormulaCellRef& Cell) {
  Value(static_cast<uint32_t>(Cell.Row), 2);
  Byte(static_cast<uint8_t>(Cell.Col));
  // The flags mark relative parts, the reverse of the Abs fields: bit 6 for the column, bit 7 for
  // the row. A1 gives 0xC0, $A1 gives 0x80 and $A$1 gives 0. The row and column themselves are
  // stored as plain positions in either case.
  Byte(static_cast<uint8_t>((Cell.AbsCol ? 0 : 0x40) | (Cell.AbsRow ? 0 : 0x80)));
}

// Both rows come before both columns, so this is not two CellBody layouts in a row.
void TBiffFormulaCodeEmitter::AreaBody(const TBiffFormulaCellRef& Cell1, const TBiffFormulaCellRef& Cell2) {
  Value(static_cast<uint32_t>(Cell1.Row), 2);
  Value(static_cast<uint32_t>(Cell2.Row), 2);
  Byte(static_cast<uint8_t>(Cell1.Col));
  Byte(static_cast<uint8_t>((Cell1.AbsCol ? 0 : 0x40) | (Cell1.AbsRow ? 0 : 0x80)));
  Byte(static_cast<uint8_t>(Cell2.Col));
  Byte(static_cast<uint8_t>((Cell2.AbsCol ? 0 : 0x40) | (Cell2.AbsRow ? 0 : 0x80)));
}

// The integer token has an unsigned 16-bit operand. EmitNumber sends anything larger through the
// double overload instead.
void TBiffFormulaCodeEmitter::Push(int32_t v) {
  if (v < 0 || v > 65535) EmitError("Cannot emit opcode");
  Byte(0x1E);
  Value(static_cast<uint32_t>(v), 2);
}

void TBiffFormulaCodeEmitter::Push(double v) {
  Byte(0x1F);
  uint8_t bytes[8];
  std::memcpy(bytes, &v, 8);  // IEEE-754, little-endian on every target we build
  FInst->WriteBuffer(bytes, 8);
}

void TBiffFormulaCodeEmitter::Push(bool b) {
  Byte(0x1D);
  Byte(b ? 1 : 0);
}

void TBiffFormulaCodeEmitter::Push(const UnicodeString& s) {
  // The length is stored in one byte and counts UTF-16 units, so 255 is the longest string a
  // formula can hold. The 0x01 after it says that the characters are 16 bits wide.
  if (s.size() >= 256) EmitError("String is too long");
  Byte(0x17);
  Byte(static_cast<uint8_t>(s.size()));
  Byte(0x01);
  for (char16_t c : s) Value(c, 2);
}

void TBiffFormulaCodeEmitter::PushNull() { Byte(0x16); }

void TBiffFormulaCodeEmitter::PushCell(const TBiffFormulaCellRef& Cell) {
  CheckCell(Cell);
  Byte(Classed(0x04));
  CellBody(Cell);
}

void TBiffFormulaCodeEmitter::PushArea(const TBiffFormulaCellRef& Cell1, const TBiffFormulaCellRef& Cell2) {
  CheckCell(Cell1);
  CheckCell(Cell2);
  Byte(Classed(0x05));
  AreaBody(Cell1, Cell2);
}

// The sheet is given as a link table index, written between the opcode and the same cell body that
// PushCell uses.
void TBiffFormulaCodeEmitter::PushExtCell(int32_t SheetRefId, const TBiffFormulaCellRef& Cell) {
  CheckCell(Cell);
  if (SheetRefId < 0 || SheetRefId > 65535) EmitError("Cannot emit opcode");
  Byte(Classed(0x1A));
  Value(static_cast<uint32_t>(SheetRefId), 2);
  CellBody(Cell);
}

void TBiffFormulaCodeEmitter::PushExtArea(int32_t SheetRefId, const TBiffFormulaCellRef& Cell1,
                                          const TBiffFormulaCellRef& Cell2) {
  CheckCell(Cell1);
  CheckCell(Cell2);
  if (SheetRefId < 0 || SheetRefId > 65535) EmitError("Cannot emit opcode");
  Byte(Classed(0x1B));
  Value(static_cast<uint32_t>(SheetRefId), 2);
  AreaBody(Cell1, Cell2);
}

// Form for functions with a fixed number of arguments. No count is written, since the reader knows
// it from the function id.
void TBiffFormulaCodeEmitter::Call(int32_t Func) {
  if (Func < 0 || Func > 65535) EmitError("Cannot emit opcode");
  Byte(Classed(0x01));
  Value(static_cast<uint32_t>(Func), 2);
}

// Form for functions with a variable number of arguments. The count is limited to 7 bits and the
// id to 15, because the top bit of each field has a meaning of its own in the file format.
void TBiffFormulaCodeEmitter::Call(int32_t Func, int32_t NumArgs) {
  if (Func < 0 || Func > 32767 || NumArgs < 0 || NumArgs > 127) EmitError("Cannot emit opcode");
  Byte(Classed(0x02));
  Byte(static_cast<uint8_t>(NumArgs));
  Value(static_cast<uint32_t>(Func), 2);
}

// ---------------------------------------------------------------------------------------------
// TBiffFormulaFuncList

TBiffFormulaFuncArray& TBiffFormulaFuncList::Table() {
  static TBiffFormulaFuncArray table;
  return table;
}

// Inserts one function and keeps the table sorted by upper-case name, which the binary search in
// Find depends on. ArgTypes may be shorter than MaxArgs, because GetArgType repeats its last
// letter, but it may not be empty if the function takes arguments. Type letters must be lower
// case. An insertion can move the entries, so a reference obtained from Get must not be kept
// across it.
void TBiffFormulaFuncList::Add(int32_t Id, const UnicodeString& Name, int32_t MinArgs, int32_t MaxArgs,
                               char16_t RetType, const UnicodeString& ArgTypes, bool Volatile) {
  auto typeOk = [](char16_t c) { return c == u'a' || c == u'r' || c == u'v'; };
  if (Name.empty() || MinArgs < 0 || MinArgs > MaxArgs || !typeOk(RetType) || (MaxArgs > 0 && ArgTypes.empty()) ||
      !std::all_of(ArgTypes.begin(), ArgTypes.end(), typeOk))
    throw EBiffFormulaCompilerError("Invalid function description");
  TBiffFormulaFunc f{Upper(Name), Id, MinArgs, MaxArgs, Volatile, RetType, ArgTypes};
  TBiffFormulaFuncArray& t = Table();
  const auto at = std::lower_bound(t.begin(), t.end(), f.Name,
                                   [](const TBiffFormulaFunc& e, const UnicodeString& n) { return e.Name < n; });
  if (at != t.end() && at->Name == f.Name) throw EBiffFormulaCompilerError(UnicodeToUtf8(f.Name) + " already added");
  t.insert(at, std::move(f));
}

// Functions with the same argument range and classes share a group. The range also decides the
// opcode: Emit uses the fixed form when Min equals Max and the counted form otherwise, so widening
// a range changes the bytes written for that function.
void TBiffFormulaFuncList::Build() {
  struct Group {
    int32_t Min, Max;
    const char16_t* Types;
    std::initializer_list<std::pair<const char16_t*, int32_t>> Funcs;
  };
  const Group groups[] = {
      {0, 0, u"", {{u"NA", 10}, {u"TRUE", 34}, {u"FALSE", 35}, {u"RAND", 63}, {u"NOW", 74}}},
      {1, 1, u"a", {{u"TRANSPOSE", 83}}},
      {0, 1, u"r", {{u"ROW", 8}, {u"COLUMN", 9}}},
      {1, 1, u"r",
       {{u"AREAS", 75}, {u"ROWS", 76}, {u"COLUMNS", 77}, {u"DEREF", 90}, {u"ISREF", 105}, {u"T", 130}, {u"N", 131},
        {u"COUNTBLANK", 347}}},
      {1, 30, u"r",
       {{u"COUNT", 0}, {u"SUM", 4}, {u"AVERAGE", 5}, {u"MIN", 6}, {u"MAX", 7}, {u"AND", 36}, {u"OR", 37},
        {u"MAXA", 362}, {u"MINA", 363}}},
      {0, 30, u"r", {{u"COUNTA", 169}}},
      {2, 2, u"rr", {{u"RELREF", 80}}},
      {2, 4, u"rv", {{u"INDEX", 29}}},
      {3, 5, u"rv", {{u"OFFSET", 78}}},
      {2, 2, u"rv", {{u"COUNTIF", 346}}},
      {2, 3, u"rvr", {{u"SUMIF", 345}}},
      {0, 2, u"v", {{u"ERROR", 84}}},
      {0, 30, u"v", {{u"CONCATENATE", 336}}},
      {1, 1, u"v",
       {{u"ISNA", 2},       {u"ISERROR", 3},     {u"SQRT", 20},       {u"EXP", 21},        {u"LN", 22},
        {u"LOG10", 23},     {u"ABS", 24},        {u"INT", 25},        {u"SIGN", 26},       {u"LEN", 32},
        {u"VALUE", 33},     {u"NOT", 38},        {u"DAY", 67},        {u"MONTH", 68},      {u"YEAR", 69},
        {u"HOUR", 71},      {u"MINUTE", 72},     {u"SECOND", 73},     {u"TYPE", 86},       {u"CHAR", 111},
        {u"LOWER", 112},    {u"UPPER", 113},     {u"CODE", 121},      {u"ISERR", 126},     {u"ISTEXT", 127},
        {u"ISNUMBER", 128}, {u"ISBLANK", 129},   {u"DATEVALUE", 140}, {u"TIMEVALUE", 141}, {u"CLEAN", 162},
        {u"ISNONTEXT", 190}, {u"ISLOGICAL", 198}, {u"LENB", 211},     {u"EVALUATE", 257},  {u"ERROR.TYPE", 261},
        {u"EVEN", 279},     {u"ODD", 298},       {u"DATESTRING", 352}}},
      {1, 2, u"v",
       {{u"DOLLAR", 13}, {u"WEEKDAY", 70}, {u"LOG", 109}, {u"LEFT", 115}, {u"RIGHT", 116}, {u"TRIM", 118},
        {u"TEXTREF", 147}, {u"INDIRECT", 148}, {u"TRUNC", 197}, {u"LEFTB", 208}, {u"RIGHTB", 209},
        {u"HYPERLINK", 359}}},
      {2, 2, u"v",
       {{u"FIXED", 14}, {u"ROUND", 27}, {u"REPT", 30}, {u"MOD", 39}, {u"TEXT", 48}, {u"EXACT", 117},
        {u"ROUNDUP", 212}, {u"ROUNDDOWN", 213}, {u"FLOOR", 285}, {u"CEILING", 288}, {u"POWER", 337},
        {u"NUMBERSTRING", 353}}},
      {2, 3, u"v", {{u"SEARCH", 82}, {u"FIND", 124}, {u"FINDB", 205}, {u"SEARCHB", 206}}},
      {2, 5, u"v", {{u"ADDRESS", 219}}},
      {3, 3, u"v",
       {{u"MID", 31}, {u"DATE", 65}, {u"TIME", 66}, {u"MIDB", 210}, {u"CONFIDENCE", 277}, {u"DATEDIF", 351}}},
      {3, 4, u"v", {{u"SUBSTITUTE", 120}}},
      {4, 4, u"v", {{u"REPLACE", 119}, {u"REPLACEB", 207}, {u"ISPMT", 350}}},
      {2, 2, u"vr", {{u"ABSREF", 79}}},
      {2, 3, u"vr", {{u"IF", 1}, {u"LOOKUP", 28}, {u"MATCH", 64}}},
      {2, 30, u"vr", {{u"CHOOSE", 100}, {u"SUBTOTAL", 344}}},
      {3, 4, u"vrrv", {{u"HLOOKUP", 101}, {u"VLOOKUP", 102}}},
  };
  static const char16_t* const kRefResults[] = {u"TRANSPOSE", u"RELREF", u"INDEX",    u"OFFSET", u"TEXTREF",
                                                u"INDIRECT",  u"ABSREF", u"IF",       u"CHOOSE"};
  for (const Group& g : groups)
    for (const auto& [name, id] : g.Funcs) {
      char16_t ret = u'v';
      // The result class is a value unless the name is in kRefResults; of those, TRANSPOSE returns
      // an array and the others a reference.
      for (const char16_t* r : kRefResults)
        if (UnicodeString(r) == name) ret = UnicodeString(name) == u"TRANSPOSE" ? u'a' : u'r';
      Add(id, name, g.Min, g.Max, ret, g.Types);
    }
  // The group loop leaves Volatile at false, so the functions that set it are added separately.
  Add(221, u"TODAY", 0, 0, u'v', u"", true);
  Add(125, u"CELL", 1, 2, u'v', u"vr", true);
}

const TBiffFormulaFunc* TBiffFormulaFuncList::Find(const UnicodeString& Name) {
  static std::once_flag built;
  // Build runs once even when several threads make their first look-up together; the others wait
  // until the table is complete. Build calls Add, which must not call Find, or it would re-enter
  // this once-block.
  std::call_once(built, [] { Build(); });
  const TBiffFormulaFuncArray& t = Table();
  const UnicodeString key = Upper(Name);
  const auto at = std::lower_bound(t.begin(), t.end(), key,
                                   [](const TBiffFormulaFunc& e, const UnicodeString& n) { return e.Name < n; });
  // lower_bound gives the first name not less than the key, which may be a different function, so
  // equality is tested before the entry is returned. An unknown name gives null.
  return at != t.end() && at->Name == key ? &*at : nullptr;
}

bool TBiffFormulaFuncList::Exists(const UnicodeString& Name) { return Find(Name) != nullptr; }

const TBiffFormulaFunc& TBiffFormulaFuncList::Get(const UnicodeString& Name) {
  const TBiffFormulaFunc* f = Find(Name);
  if (!f) CompileError("Function " + UnicodeToUtf8(Upper(Name)) + " is not supported");
  return *f;
}

// Arguments past the end of ArgTypes take its last letter. SUMIF with "rvr" gives R, V, R, while
// SUM with "r" gives R for all of its up to 30 arguments. A function without arguments gives V.
// The index must not be negative, as it is cast to an unsigned type.
char16_t TBiffFormulaFuncList::GetArgType(const UnicodeString& Name, int i) {
  const TBiffFormulaFunc& f = Get(Name);
  const UnicodeString& t = f.ArgTypes;
  if (t.empty()) return u'V';
  const char16_t c = t[std::min(static_cast<size_t>(i), t.size() - 1)];
  return static_cast<char16_t>(c - 32);
}

int TBiffFormulaFuncList::Count() {
  // The look-up is made for its side effect of building the table; without it the first call could
  // count an empty one.
  Find(u"SUM");
  return static_cast<int>(Table().size());
}

// ---------------------------------------------------------------------------------------------
// TBiffFormulaCompiler

TBiffFormulaCompiler::TBiffFormulaCompiler()
    : FParser(std::make_unique<TBiffFormulaParser>()), FEmitter(std::make_unique<TBiffFormulaCodeEmitter>()) {
  FEmitter->SetOutput(&FCode);
}

// Classes must be complete before anything is emitted, because a token's class depends on the
// operator that consumes it later. An error from the parser or AssignClasses therefore comes
// before any byte is written, while one from Emit can follow the bytes of earlier tokens.
void TBiffFormulaCompiler::SetFormula(const UnicodeString& Value) {
  FParser->SetFormula(Value);
  AssignClasses();
  for (FPos = 0; FPos < FParser->Count(); ++FPos) {
    FEmitter->SetRetMode(FRetTypes[static_cast<size_t>(FPos)]);
    Emit(FPos);
  }
}

void TBiffFormulaCompiler::SaveToStream(TStream& Stream) {
  if (FCode.Size() > 0) Stream.WriteBuffer(FCode.Memory(), FCode.Size());
}

// Replays the tokens on a stack of token indices; each operator pops its operands, gives them the
// class it needs and pushes itself as the result. For SUM(A1) as the tokens A1, push, SUM, the
// push gets the reference class from SUM, and SUM gets the value class as the final result. Emit
// then writes 24 00 00 00 C0 for the cell and 42 01 04 00 for the call.
void TBiffFormulaCompiler::AssignClasses() {
  const int n = FParser->Count();
  FRetTypes.assign(static_cast<size_t>(n), frtVoid);
  std::vector<int> stack;
  for (int i = 0; i < n; ++i) {
    const TBiffFormulaToken& t = FParser->GetToken(i);
    if (t.Kind == ftkArg) {
      stack.push_back(i);
      continue;
    }
    // In an operator token Flags is the operand count; in an argument token it holds other data,
    // such as the absolute bits of a cell.
    const int operands = t.Flags;
    if (t.Op == fokFunc) {
      const TBiffFormulaFunc& f = TBiffFormulaFuncList::Get(t.Text);
      // Only the upper limit is tested here; Emit tests the lower one as well.
      if (operands > f.MaxArgs)
        CompileError("Function " + UnicodeToUtf8(f.Name) + " cannot be called with " + std::to_string(operands) +
                     " arguments");
    }
    // Keeps the subtraction below from wrapping around when an operator claims more operands than
    // the stack holds.
    if (operands > static_cast<int>(stack.size()))
      CompileError("Not all tokens produced by parser are supported by compiler");
    const size_t first = stack.size() - static_cast<size_t>(operands);
    for (int k = 0; k < operands; ++k) {
      TBiffFormulaRetType cls = frtVal;
      if (t.Op == fokFunc) {
        const char16_t a = TBiffFormulaFuncList::GetArgType(t.Text, k);
        cls = a == u'A' ? frtArray : a == u'R' ? frtRef : frtVal;
      } else if (t.Op == fokColon || t.Op == fokIsect) {
        cls = frtRef;
      }
      // Operand k is counted from the deepest popped entry, so k = 0 is the first argument as
      // written in the formula.
      FRetTypes[static_cast<size_t>(stack[first + static_cast<size_t>(k)])] = cls;
    }
    stack.resize(first);
    stack.push_back(i);
  }
  if (stack.empty()) CompileError("Not all tokens produced by parser are supported by compiler");
  // The formula as a whole yields a value. Exactly one entry must be left at this point: none
  // means an empty token list, and more than one means operands that nothing consumed.
  FRetTypes[static_cast<size_t>(stack.back())] = frtVal;
  stack.pop_back();
  if (!stack.empty()) CompileError("Not all tokens produced by parser are supported by compiler");
}

// Expects letters followed directly by digits; the absolute marks arrive in Flags, bit 0 for the
// row and bit 1 for the column. Nothing is range-checked here: "A0" gives row -1, which CheckCell
// rejects when the reference is emitted.
TBiffFormulaCellRef TBiffFormulaCompiler::CellOf(const TBiffFormulaToken& Token) {
  const UnicodeString text = Upper(Token.Text);
  size_t i = 0;
  int64_t col = 0;
  while (i < text.size() && text[i] >= u'A' && text[i] <= u'Z') {
    // Columns count in base 26 with digits 1 to 26, so "AB" is 1 * 26 + 2 = 28 and becomes index
    // 27. The cap stops a long run of letters from overflowing and still leaves a column that
    // CheckCell refuses.
    col = std::min<int64_t>(col * 26 + (text[i] - u'A' + 1), INT32_MAX);
    ++i;
  }
  TBiffFormulaCellRef cell;
  cell.Col = static_cast<int32_t>(col - 1);
  cell.Row = DigitsToInt(text.substr(i)) - 1;
  cell.AbsRow = (Token.Flags & 1) != 0;
  cell.AbsCol = (Token.Flags & 2) != 0;
  return cell;
}

int32_t TBiffFormulaCompiler::SheetRef(const UnicodeString& Name) {
  // The link table is needed only by references to other sheets, so formulas without them compile
  // with none assigned.
  if (!FLinkTable) CompileError("Link table is not assigned");
  return FLinkTable->GetInternalSheetRef(Name);
}

void TBiffFormulaCompiler::EmitNumber(const UnicodeString& Text) {
  const size_t dot = Text.find(u'.');
  const int32_t whole = DigitsToInt(Text.substr(0, dot));
  double value = whole;
  bool integral = true;
  if (dot != UnicodeString::npos) {
    const UnicodeString digits = Text.substr(dot + 1);
    const int32_t frac = DigitsToInt(digits);
    // Dividing by the number of digits written keeps leading zeros significant: "1.05" gives 1 + 5
    // / 100, and "12.50" gives 12 + 50 / 100. Both parts pass through DigitsToInt, so each must
    // fit in 32 bits.
    value = whole + frac / std::pow(10.0, static_cast<double>(digits.size()));
    integral = frac == 0;
  }
  // Whole numbers up to 65535 use the short integer token, including those written like "3.0";
  // 65536 and up, and real fractions, take the 8-byte form.
  if (integral && value <= 65535)
    FEmitter->Push(static_cast<int32_t>(whole));
  else
    FEmitter->Push(value);
}

// Argument tokens write nothing themselves; the operator after them looks back and reads them by
// distance. Operators working on results need no look-back, because their operands' bytes are
// already in the output.
void TBiffFormulaCompiler::Emit(int Index) {
  const TBiffFormulaToken& t = FParser->GetToken(Index);
  if (t.Kind == ftkArg) return;
  auto arg = [this, Index](int back) -> const TBiffFormulaToken& { return FParser->GetToken(Index - back); };
  // Checks the distance as well as the token, so an operator near the start of the list cannot
  // look before its first token.
  auto isArg = [this, Index](int back, TBiffFormulaOperatorKind op) {
    if (Index - back < 0) return false;
    const TBiffFormulaToken& a = FParser->GetToken(Index - back);
    return a.Kind == ftkArg && a.Op == op;
  };
  switch (t.Op) {
    case fokPush: {
      const TBiffFormulaToken& a = arg(1);
      switch (a.Op) {
        case fokNull: FEmitter->PushNull(); break;
        case fokNumber: EmitNumber(a.Text); break;
        case fokBool: FEmitter->Push(a.Flags != 0); break;
        case fokString: FEmitter->Push(a.Text); break;
        case fokCell: FEmitter->PushCell(CellOf(a)); break;
        default: CompileError("Cannot compile formula");
      }
      break;
    }
    case fokArea:
      if (!isArg(2, fokCell) || !isArg(1, fokCell)) CompileError("Cannot compile formula");
      FEmitter->PushArea(CellOf(arg(2)), CellOf(arg(1)));
      break;
    case fokExt:
      if (t.Flags == 2 && isArg(2, fokString) && isArg(1, fokCell)) {
        // The cell is decoded before the link table is asked for the sheet, so an unreadable row
        // number fails without touching that table.
        const TBiffFormulaCellRef cell = CellOf(arg(1));
        FEmitter->PushExtCell(SheetRef(arg(2).Text), cell);
      } else if (t.Flags == 3 && isArg(3, fokString) && isArg(2, fokCell) && isArg(1, fokCell)) {
        const TBiffFormulaCellRef c1 = CellOf(arg(2)), c2 = CellOf(arg(1));
        FEmitter->PushExtArea(SheetRef(arg(3).Text), c1, c2);
      } else {
        CompileError("Cannot compile formula");
      }
      break;
    case fokFunc: {
      const TBiffFormulaFunc& f = TBiffFormulaFuncList::Get(t.Text);
      if (t.Flags < f.MinArgs || t.Flags > f.MaxArgs)
        CompileError("Function " + UnicodeToUtf8(f.Name) + " cannot be called with " + std::to_string(t.Flags) +
                     " arguments");
      // ROUND takes exactly 2 arguments and gets the short form, while IF takes 2 or 3 and must
      // state its count.
      if (f.MinArgs == f.MaxArgs)
        FEmitter->Call(f.Id);
      else
        FEmitter->Call(f.Id, t.Flags);
      break;
    }
    case fokId: FEmitter->CallId(); break;
    case fokNeg: FEmitter->Neg(); break;
    case fokDiv100: FEmitter->Div100(); break;
    case fokAdd: FEmitter->Add(); break;
    case fokSub: FEmitter->Sub(); break;
    case fokMul: FEmitter->Mul(); break;
    case fokDiv: FEmitter->Divide(); break;
    case fokPow: FEmitter->Pow(); break;
    case fokJoin: FEmitter->Join(); break;
    case fokL: FEmitter->CmpL(); break;
    case fokLE: FEmitter->CmpLE(); break;
    case fokE: FEmitter->CmpE(); break;
    case fokGE: FEmitter->CmpGE(); break;
    case fokG: FEmitter->CmpG(); break;
    case fokNE: FEmitter->CmpNE(); break;
    case fokIsect: FEmitter->Intersect(); break;
    case fokColon: FEmitter->Range(); break;
    default: CompileError("Cannot compile formula");
  }
}

}  // namespace vemora
