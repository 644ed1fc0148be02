#pragma once
// The program builder: turns intermediate code (an XML tree, root "program") into the
// program objects of a script: variables, constants, routines with their scopes,
// statements, expressions and designators. Names and types are resolved and argument
// counts and types checked here; every failure becomes the script's error message and
// position.

#include <utility>
#include <vector>

#include "platform/rtl/UnicodeString.h"
#include "script/fs_types.h"

namespace vemora {

class TfsScript;
class TfsXMLItem;
class TfsXMLLineReader;
struct TfsXMLLines;
class TfsDesignator;
class TfsDesignatorItem;
class TfsExpression;
class TfsSetExpression;
class TfsStatement;
class TfsWithStmt;
class TfsCustomVariable;
class TfsProcVariable;

enum TfsEmitOp { emNone, emCreate, emFree };

class TfsILBuilder {
 public:
  // GrammarRoot (may be null) supplies the language's type aliases; SourceText the text the
  // intermediate code came from (for the source text of expressions; may be empty). The text is
  // not copied: it must outlive the builder.
  TfsILBuilder(TfsScript* AProgram, TfsXMLItem* GrammarRoot, bool NeedDeclareVars,
               UnicodeStringView SourceText, const UnicodeString& UnitName = UnicodeString());

  // Builds the program element Root into the script. Build errors are caught and become
  // the script's ErrorMsg, ErrorPos and ErrorUnit; true when none happened.
  bool ParseILScript(TfsXMLItem* Root);
  // ParseILScript for intermediate code still in lines (checked by the parser): each statement
  // of the program and of its top-level blocks is read, built and dropped in turn, so the whole
  // program never exists as a tree. Packed lines (TfsXMLLines::Pack) are let go as they are read.
  bool ParseILLines(TfsXMLLines& Lines);
  // With Consume, every statement's intermediate code is discarded once it is built, so a long
  // program is never held twice (as intermediate code and as built statements). The tree is
  // of no use afterwards.
  void SetConsumeIL(bool Consume) { FConsumeIL = Consume; }
  // With PlainRead, a path that is nothing but a plain variable is not kept: the variable goes
  // to *PlainRead and the result is null (reading it needs no designator).
  TfsDesignator* DoDesignator(TfsXMLItem* Node, TfsScript* Prog, TfsEmitOp EmitOp = emNone,
                              TfsCustomVariable** PlainRead = nullptr);
  const UnicodeString& ErrorPos() const { return FErrorPos; }

 private:
  void SetPos(TfsXMLItem* Item);
  [[noreturn]] void Raise(const UnicodeString& Message);
  void BuildProgram(TfsXMLItem* Element, TfsScript* Prog);
  void DeclareRoutines(TfsXMLItem* Element, TfsScript* Prog);
  // BuildProgram and DeclareRoutines over the elements the reader has next, up to the end of
  // the enclosing element.
  void BuildProgramLines(TfsXMLLineReader& Reader, TfsScript* Prog, TfsStatement* List);
  void DeclareRoutines(TfsXMLLineReader& Reader, TfsScript* Prog);
  template <typename Body>
  bool Guarded(Body&& B);
  TfsProcVariable* DeclareRoutine(TfsXMLItem* Element, TfsScript* Prog);
  void BuildStatement(TfsXMLItem* Element, TfsScript* Prog, TfsStatement* List);
  void BuildChildren(TfsXMLItem* Element, TfsScript* Prog, TfsStatement* List, int From = 0, int To = -1);
  void BuildAssign(TfsXMLItem* Element, TfsScript* Prog, TfsStatement* List, const UnicodeString& Pos);
  void BuildAssignment(TfsDesignator* D, TfsXMLItem* ExprElement, UnicodeString Op, TfsScript* Prog,
                       TfsStatement* List, const UnicodeString& Pos);
  void BuildWith(TfsXMLItem* Element, TfsScript* Prog, TfsStatement* List);
  void BuildVars(TfsXMLItem* Element, TfsScript* Prog, TfsStatement* List);
  TfsCustomVariable* BuildVariable(TfsXMLItem* Element, TfsScript* Prog, const UnicodeString& Name,
                                   TfsStatement* List, bool IsParam, bool ByRef);
  void BuildConst(TfsXMLItem* Element, TfsScript* Prog);
  void BuildRoutineBody(TfsXMLItem* Element, TfsScript* Prog);
  void BuildUses(TfsXMLItem* Element, TfsScript* Prog);
  TfsCustomVariable* BuildLoopVariable(TfsXMLItem* Element, TfsScript* Prog);
  // KeepSource: the expression keeps its text (an argument of a macro, which takes the text).
  TfsExpression* BuildExpression(TfsXMLItem* Element, TfsScript* Prog, bool KeepSource = false);
  void FillExpression(TfsExpression* E, TfsXMLItem* Element, TfsScript* Prog);
  TfsSetExpression* BuildSet(TfsXMLItem* Element, TfsScript* Prog);
  TfsVarType ResolveTypeName(const UnicodeString& TypeName);
  TfsCustomVariable* FindOrDeclare(TfsScript* Prog, const UnicodeString& Name);
  void CheckAssignable(TfsCustomVariable* Var, TfsCustomExpression* Expr);
  // 0: not resolved; 1: resolved through a class-typed with; 2: bound late (complete).
  int ResolveInWith(TfsDesignator* D, TfsDesignatorItem* Item, const UnicodeString& Name, TfsXMLItem* Element,
                    TfsScript* Prog);
  TfsDesignator* MakeFast(TfsDesignator* D, TfsScript* Prog);
  void CheckArguments(TfsDesignator* D);
  int PlainPosition(const UnicodeString& Pos) const;

  TfsScript* FProgram;
  TfsXMLItem* FGrammarRoot;
  bool FNeedDeclareVars;
  UnicodeStringView FSourceText;
  std::vector<int> FLineStarts;
  UnicodeString FErrorPos;
  TfsXMLItem* FProgRoot = nullptr;
  UnicodeString FUnitName;
  std::vector<std::pair<UnicodeString, TfsWithStmt*>> FWithList;
  // Building a late-bound path while the script runs: values are known, so a member of nil
  // is an error instead of something left to bind later.
  bool FLate = false;
  bool FConsumeIL = false;
  TfsXMLLines* FLines = nullptr;  // what ParseILLines reads
  friend TfsDesignator* fsBuildLateDesignator(TfsXMLItem* Source, TfsScript* Script);
};

// Builds a designator from a late-bound path's intermediate code on Script (used at run
// time by designators whose members bind at their first evaluation). Raises on failure.
TfsDesignator* fsBuildLateDesignator(TfsXMLItem* Source, TfsScript* Script);
// Frees an XML item owned by a program object.
void fsFreeXMLItem(TfsXMLItem* Item);

}  // namespace vemora
