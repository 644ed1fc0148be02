#pragma once
// Formula text to the parsed-expression bytes of a FORMULA record: the parser's reverse-Polish
// tokens get the operand class their consumer needs, then one Ptg is written per token.
// Function calls resolve in a table of built-in worksheet functions; references to other
// sheets resolve to entries of the workbook's link table.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "export/xls/BiffFormulaParser.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/UnicodeString.h"

namespace vemora {

class TBiffLinkTable;

class EBiffFormulaCodeEmitterError : public Exception { using Exception::Exception; };
class EBiffFormulaCompilerError : public Exception { using Exception::Exception; };

enum TBiffFormulaRetType { frtVoid, frtRef, frtVal, frtArray };

struct TBiffFormulaCellRef {
  int32_t Row = 0;
  int32_t Col = 0;
  bool AbsRow = false;
  bool AbsCol = false;
};

class TBiffFormulaCodeEmitter {
 public:
  TStream* Output() const { return FInst; }
  void SetOutput(TStream* Value) { FInst = Value; }
  TBiffFormulaRetType RetMode() const { return FRetTypeMode; }
  void SetRetMode(TBiffFormulaRetType Value) { FRetTypeMode = Value; }

  void Push(int32_t Value);
  void Push(double Value);
  void Push(bool b);
  void Push(const UnicodeString& s);
  void PushNull();
  void PushCell(const TBiffFormulaCellRef& Cell);
  void PushArea(const TBiffFormulaCellRef& Cell1, const TBiffFormulaCellRef& Cell2);
  void PushExtCell(int32_t SheetRefId, const TBiffFormulaCellRef& Cell);
  void PushExtArea(int32_t SheetRefId, const TBiffFormulaCellRef& Cell1, const TBiffFormulaCellRef& Cell2);
  void Call(int32_t Func);
  void Call(int32_t Func, int32_t NumArgs);
  void CallId() { Byte(0x15); }
  void Neg() { Byte(0x13); }
  void Div100() { Byte(0x14); }
  void Add() { Byte(0x03); }
  void Sub() { Byte(0x04); }
  void Mul() { Byte(0x05); }
  void Divide() { Byte(0x06); }
  void Pow() { Byte(0x07); }
  void Join() { Byte(0x08); }
  void CmpL() { Byte(0x09); }
  void CmpLE() { Byte(0x0A); }
  void CmpE() { Byte(0x0B); }
  void CmpGE() { Byte(0x0C); }
  void CmpG() { Byte(0x0D); }
  void CmpNE() { Byte(0x0E); }
  void Intersect() { Byte(0x0F); }
  void Range() { Byte(0x11); }

 private:
  void Byte(uint8_t b);
  void Value(uint32_t v, int Count);
  uint8_t Classed(uint8_t Base) const;
  static void CheckCell(const TBiffFormulaCellRef& Cell);
  void CellBody(const TBiffFormulaCellRef& Cell);
  void AreaBody(const TBiffFormulaCellRef& Cell1, const TBiffFormulaCellRef& Cell2);

  TStream* FInst = nullptr;
  TBiffFormulaRetType FRetTypeMode = frtVoid;
};

struct TBiffFormulaFunc {
  UnicodeString Name;
  int32_t Id = 0;
  int32_t MinArgs = 0;
  int32_t MaxArgs = 0;
  bool Volatile = false;
  char16_t RetType = u'v';
  UnicodeString ArgTypes;
};

using TBiffFormulaFuncArray = std::vector<TBiffFormulaFunc>;

// The built-in worksheet functions, one table for the process, complete after its first use.
class TBiffFormulaFuncList {
 public:
  static void Add(int32_t Id, const UnicodeString& Name, int32_t MinArgs, int32_t MaxArgs, char16_t RetType,
                  const UnicodeString& ArgTypes, bool Volatile = false);
  static bool Exists(const UnicodeString& Name);
  static const TBiffFormulaFunc& Get(const UnicodeString& Name);
  // "A", "R" or "V" for argument i.
  static char16_t GetArgType(const UnicodeString& Name, int i);
  static int Count();

 private:
  static TBiffFormulaFuncArray& Table();
  static void Build();
  static const TBiffFormulaFunc* Find(const UnicodeString& Name);
};

class TBiffFormulaCompiler {
 public:
  TBiffFormulaCompiler();
  TBiffFormulaCompiler(const TBiffFormulaCompiler&) = delete;
  TBiffFormulaCompiler& operator=(const TBiffFormulaCompiler&) = delete;

  TBiffLinkTable* LinkTable() const { return FLinkTable; }
  void SetLinkTable(TBiffLinkTable* Value) { FLinkTable = Value; }
  // Compiles Value (without its leading "=") and appends the code.
  void SetFormula(const UnicodeString& Value);
  void SaveToStream(TStream& Stream);
  const std::string& Code() const { return FCode.DataString(); }

 private:
  void AssignClasses();
  void Emit(int Index);
  void EmitNumber(const UnicodeString& Text);
  static TBiffFormulaCellRef CellOf(const TBiffFormulaToken& Token);
  int32_t SheetRef(const UnicodeString& Name);

  std::unique_ptr<TBiffFormulaParser> FParser;
  int FPos = 0;
  std::unique_ptr<TBiffFormulaCodeEmitter> FEmitter;
  TMemoryStream FCode;
  TBiffLinkTable* FLinkTable = nullptr;
  std::vector<TBiffFormulaRetType> FRetTypes;
};

}  // namespace vemora
