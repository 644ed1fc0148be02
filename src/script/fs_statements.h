#pragma once
// Statements: the executable part of a compiled script. Control flow (break, continue,
// exit, termination) travels through flags of the statement's script, not exceptions;
// run-time errors are exceptions, and compound statements record where they happened.

#include "script/fs_program.h"
#include "script/fs_script.h"

namespace vemora {

class TfsScript;
class TfsExpression;
class TfsExpressionNode;

class TfsStatement : public TfsItemList {
 public:
  TfsStatement(TfsScript* AProgram, const UnicodeString& UnitName, const UnicodeString& SourcePos);
  virtual void Execute();
  TfsStatement* Items(int Index) const { return static_cast<TfsStatement*>(FItems[Index]); }
  UnicodeString SourcePos() const { return FSourcePos.Get(); }
  const UnicodeString& UnitName() const { return FUnitName.Get(); }
  TfsScript* Program() const { return FProgram; }

 protected:
  // Run-line notification; true when the script is terminated afterwards.
  bool RunLine() {
    FProgram->RunLine(FUnitName.Get(), FSourcePos);
    return FProgram->FTerminated;
  }
  // A loop counts its passes. Every so many passes in which its body gave no run-line
  // notification (an empty body gives none), the loop gives one itself, so that a host that
  // stops scripts from the notification (or by Terminate) stops an empty loop too. Left stays
  // in a register of the loop; only the tick count goes to the rare check.
  struct TLoopWatch {
    static constexpr uint32_t kPasses = 1024;
    uint32_t Left = kPasses;
    uint32_t Ticks = TfsScript::RunLineTicks();
  };
  // After each pass; true when the loop is to stop because the script was terminated.
  bool LoopPassed(TLoopWatch& Watch) {
    if (--Watch.Left != 0) return false;
    Watch.Left = TLoopWatch::kPasses;
    return LoopCheck(Watch.Ticks);
  }
  // Runs the own list as a compound statement.
  void ExecuteList();
  // The stack check and error position reset every list run starts with.
  void EnterList();
  [[gnu::cold]] [[gnu::noinline]] bool LoopCheck(uint32_t& Ticks);
  TfsScript* FProgram;
  TfsSourcePos FSourcePos;
  TfsSparseText FUnitName;
};

class TfsAssignmentStmt : public TfsStatement {
 public:
  using TfsStatement::TfsStatement;
  ~TfsAssignmentStmt() override;
  void Execute() override;
  // Takes the target (FDesignator) and the right-hand side over in the form running uses; the
  // statement owns Expression from then on and keeps only its tree (FNode).
  void Optimize(TfsExpression* Expression);
  // Null after Optimize when the target is a plain variable or parameter (FVar).
  TfsDesignator* FDesignator = nullptr;
  TfsCustomVariable* FVar = nullptr;
  // The item the right-hand side is nothing but (a variable, a parameter, a path), else null.
  TfsCustomVariable* FExpr = nullptr;
  TfsExpressionNode* FNode = nullptr;

 protected:
  Variant ExprValue();
  const Variant* PeekExprValue();
};

// "+=" of a right-hand side that is a single item (FExpr)...
class TfsAssignPlusStmt : public TfsAssignmentStmt {
 public:
  using TfsAssignmentStmt::TfsAssignmentStmt;
  void Execute() override;
};
// ... and of any other (FNode).
class TfsAssignPlusTreeStmt : public TfsAssignmentStmt {
 public:
  using TfsAssignmentStmt::TfsAssignmentStmt;
  void Execute() override;
};
class TfsAssignMinusStmt : public TfsAssignmentStmt {
 public:
  using TfsAssignmentStmt::TfsAssignmentStmt;
  void Execute() override;
};
class TfsAssignMulStmt : public TfsAssignmentStmt {
 public:
  using TfsAssignmentStmt::TfsAssignmentStmt;
  void Execute() override;
};
class TfsAssignDivStmt : public TfsAssignmentStmt {
 public:
  using TfsAssignmentStmt::TfsAssignmentStmt;
  void Execute() override;
};
// BasicScript's "s = s & x": text joined to a text target, the sum otherwise.
class TfsAssignStrCatStmt : public TfsAssignmentStmt {
 public:
  using TfsAssignmentStmt::TfsAssignmentStmt;
  void Execute() override;
};

class TfsCallStmt : public TfsStatement {
 public:
  using TfsStatement::TfsStatement;
  ~TfsCallStmt() override;
  void Execute() override;
  TfsDesignator* FDesignator = nullptr;
  UnicodeString FModificator;
};

class TfsIfStmt : public TfsStatement {
 public:
  using TfsStatement::TfsStatement;
  ~TfsIfStmt() override;
  void Execute() override;
  // Made on first use: most conditions have no else part.
  TfsStatement* ElseStmt();
  TfsCustomExpression* FCondition = nullptr;
  TfsStatement* FElseStmt = nullptr;
};

class TfsCaseSelector : public TfsStatement {
 public:
  using TfsStatement::TfsStatement;
  ~TfsCaseSelector() override;
  bool Check(const Variant& Value);
  TfsSetExpression* FSetExpression = nullptr;
};

class TfsCaseStmt : public TfsStatement {
 public:
  TfsCaseStmt(TfsScript* AProgram, const UnicodeString& UnitName, const UnicodeString& SourcePos);
  ~TfsCaseStmt() override;
  void Execute() override;
  TfsCustomExpression* FCondition = nullptr;
  TfsStatement* FElseStmt;
};

class TfsRepeatStmt : public TfsStatement {
 public:
  using TfsStatement::TfsStatement;
  ~TfsRepeatStmt() override;
  void Execute() override;
  TfsCustomExpression* FCondition = nullptr;
  bool FInverseCondition = false;
};

class TfsWhileStmt : public TfsStatement {
 public:
  using TfsStatement::TfsStatement;
  ~TfsWhileStmt() override;
  void Execute() override;
  TfsCustomExpression* FCondition = nullptr;
};

class TfsForStmt : public TfsStatement {
 public:
  using TfsStatement::TfsStatement;
  ~TfsForStmt() override;
  void Execute() override;
  TfsCustomExpression* FBeginValue = nullptr;
  bool FDown = false;
  TfsCustomExpression* FEndValue = nullptr;
  TfsCustomVariable* FVariable = nullptr;
};

class TfsVbForStmt : public TfsStatement {
 public:
  using TfsStatement::TfsStatement;
  ~TfsVbForStmt() override;
  void Execute() override;
  TfsCustomExpression* FBeginValue = nullptr;
  TfsCustomExpression* FEndValue = nullptr;
  TfsCustomExpression* FStep = nullptr;
  TfsCustomVariable* FVariable = nullptr;
};

class TfsCppForStmt : public TfsStatement {
 public:
  TfsCppForStmt(TfsScript* AProgram, const UnicodeString& UnitName, const UnicodeString& SourcePos);
  ~TfsCppForStmt() override;
  void Execute() override;
  TfsStatement* FFirstStmt;
  TfsCustomExpression* FExpression = nullptr;
  TfsStatement* FSecondStmt;
};

class TfsTryStmt : public TfsStatement {
 public:
  TfsTryStmt(TfsScript* AProgram, const UnicodeString& UnitName, const UnicodeString& SourcePos);
  ~TfsTryStmt() override;
  void Execute() override;
  bool FIsExcept = false;
  TfsStatement* FExceptStmt;
};

class TfsBreakStmt : public TfsStatement {
 public:
  using TfsStatement::TfsStatement;
  void Execute() override;
};
class TfsContinueStmt : public TfsStatement {
 public:
  using TfsStatement::TfsStatement;
  void Execute() override;
};
class TfsExitStmt : public TfsStatement {
 public:
  using TfsStatement::TfsStatement;
  void Execute() override;
};

class TfsWithStmt : public TfsStatement {
 public:
  using TfsStatement::TfsStatement;
  ~TfsWithStmt() override;
  void Execute() override;
  TfsDesignator* FDesignator = nullptr;
  TfsCustomVariable* FVariable = nullptr;
};

}  // namespace vemora
