/*
 * Runs a compiled script by walking its tree of statements, which share the script's flags and
 * error position. ExecuteList drives each list: it runs the children in turn, leaves when a flag
 * is raised and notes where an error arose. Most statements first give the run-line notification
 * and do nothing more once the script is terminated. Loops clear break and continue, while exit
 * stays set so that the enclosing lists end too. Assignments must go through Optimize before they
 * run, since it fills in the target and source that Execute uses.
 */
#include "script/fs_statements.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <type_traits>
#include <new>
#include <typeinfo>

#include "platform/rtl/Exception.h"
#include "platform/rtl/StackGuard.h"
#include "script/fs_expression.h"
#include "script/fs_script.h"
#include "script/fs_value.h"

namespace vemora {

namespace {

// The class name scripts see for a caught exception ("Exception", "EConvertError" ...).
UnicodeString ExceptionClassName(const Exception& E) {
  // typeid on a reference gives the class actually thrown, so a derived exception keeps its own
  // name.
  const char* Mangled = typeid(E).name();
  int Status = 0;
  // The demangled text is allocated with malloc and is freed below, which is harmless for null.
  // When demangling fails, the mangled name is used instead.
  char* Demangled = abi::__cxa_demangle(Mangled, nullptr, nullptr, &Status);
  std::string Name = Status == 0 && Demangled ? Demangled : Mangled;
  std::free(Demangled);
  // Only the part after the last "::" is kept: in "vemora::EConvertError" it is found at 6, and
  // the text from 8 on is "EConvertError".
  size_t Colon = Name.rfind("::");
  if (Colon != std::string::npos) Name = Name.substr(Colon + 2);
  return Utf8ToUnicode(Name);
}

// The addend's value for "s := s + x" and its like. An addend that runs something (a call) may
// write the target, which the sum must see as it was before: a keeper saves it only if that
// happens, and then Written is set and Before holds it.
template <typename ReadAddend>
Variant AddendKeepingTarget(TfsVariable* Var, ReadAddend&& Read, bool& Written, Variant& Before) {
  // The keeper has to exist before Read runs, or a write made by the addend would go unnoticed.
  // With s = "a" and F setting s to "b" and returning "c", "s := s + F()" finds "a" in Before and
  // gives "ac". Without such a write Before is left alone and the caller reads the target itself.
  TfsVariable::TKeep Keep(Var);
  Variant Value = Read();
  Written = Keep.Taken();
  if (Written) Before = Keep.Saved();
  return Value;
}

}  // namespace

// ---------------------------------------------------------------- compound

TfsStatement::TfsStatement(TfsScript* AProgram, const UnicodeString& UnitName, const UnicodeString& SourcePos)
    : FProgram(AProgram), FSourcePos(SourcePos), FUnitName(UnitName) {}

// Inlined: every list run (every call, every loop pass) begins with it.
[[gnu::always_inline]] inline void TfsStatement::EnterList() {
  CheckStack();
  if (!FProgram->ErrorPos().empty()) FProgram->SetErrorPos(UnicodeString());
}

// The innermost list records the error position first. Enclosing lists find it filled and leave
// it, so the position names the failing statement and not the "if" or loop around it.
void TfsStatement::ExecuteList() {
  EnterList();
  TfsScript* P = FProgram;
  // a statement list does not change while it runs
  TfsItemList* const* Children = FItems.begin();
  const size_t N = FItems.size();
  for (size_t i = 0; i < N; ++i) {
    // Tested before each child, as another thread may set it at any time; the remaining children
    // are then skipped.
    if (P->FTerminated) break;
    auto* Child = static_cast<TfsStatement*>(Children[i]);
    P->FLastSourcePos = &Child->FSourcePos;
    try {
      Child->Execute();
    } catch (const Exception&) {
      if (P->ErrorPos().empty()) P->SetErrorPos(Child->FSourcePos.Get());
      // A bare throw keeps the exception's real class, which ExceptionClassName reads later.
      throw;
    } catch (const std::bad_alloc&) {
      // A size taken from the script (SetLength, an array, a format width) was too large:
      // it becomes a script error that try/except can handle like any other.
      if (P->ErrorPos().empty()) P->SetErrorPos(Child->FSourcePos.Get());
      throw EOutOfMemory("Out of memory");
    } catch (const std::exception& E) {
      if (P->ErrorPos().empty()) P->SetErrorPos(Child->FSourcePos.Get());
      // Turned into a script exception because try/except catches nothing but Exception. Anything
      // caught by the last handler below passes on unchanged.
      throw Exception(std::string_view(E.what()));
    } catch (...) {
      if (P->ErrorPos().empty()) P->SetErrorPos(Child->FSourcePos.Get());
      throw;
    }
    // The flags are left set here: the nearest loop clears break and continue, and exit has to
    // stop the outer lists as well.
    if (P->FBreakCalled || P->FContinueCalled || P->FExitCalled) break;
  }
}

void TfsStatement::Execute() { ExecuteList(); }

// If the count was 40 at the last check and is still 40, the body was silent and the loop notifies
// for itself; at 43 it need not. The count is read again afterwards so that the loop's own
// notification is not taken for one from the body.
bool TfsStatement::LoopCheck(uint32_t& Ticks) {
  if (TfsScript::RunLineTicks() == Ticks) RunLine();
  Ticks = TfsScript::RunLineTicks();
  return FProgram->FTerminated;
}

// ---------------------------------------------------------------- assignments

TfsAssignmentStmt::~TfsAssignmentStmt() {
  // FVar and FExpr are not freed: FVar is either FDesignator itself or an item this statement does
  // not own, and FExpr is only borrowed.
  delete FDesignator;
  delete FNode;
}

// FDesignator must be set before this call. A target that is a plain item is fetched before its
// designator is deleted; any other target keeps the designator and is written through it.
void TfsAssignmentStmt::Optimize(TfsExpression* Expression) {
  std::unique_ptr<TfsExpression> E(Expression);
  FVar = FDesignator;
  TfsCustomVariable* Plain = nullptr;
  if (dynamic_cast<TfsVariableDesignator*>(FDesignator)) Plain = FDesignator->RefItem();
  else Plain = FDesignator->PlainParam();
  if (Plain) {
    // running writes the variable or parameter itself: its path is not needed any more
    FVar = Plain;
    delete FDesignator;
    FDesignator = nullptr;
  }
  // FNode is taken over even when there is a single item, so it is released with the statement and
  // not with Expression, which ends here.
  FExpr = E->SingleItem();
  FNode = E->TakeNode();
}

Variant TfsAssignmentStmt::ExprValue() { return FExpr ? FExpr->Value() : FNode->Value(); }

const Variant* TfsAssignmentStmt::PeekExprValue() {
  return FExpr ? FExpr->PeekValue() : FNode->PeekValue();
}

void TfsAssignmentStmt::Execute() {
  if (RunLine()) return;
  FVar->SetValue(ExprValue());
}

namespace {

// Target := Target + the right-hand side, whose single item (a TfsCustomVariable) or tree (a
// TfsExpressionNode) is Source. Each statement kind has its own copy, without a test of which.
template <typename TSource>
[[gnu::always_inline]] inline void AddToTarget(TfsCustomVariable* Target, TSource* Source) {
  // Tries the cheapest way first and falls back step by step. In every branch the sum uses the
  // target as it was before the addend was read.
  if constexpr (std::is_same_v<TSource, TfsExpressionNode>) {
    // "i := i + 1": a small whole-number constant, as any constant, adds to the target in place.
    if (auto* C = fsNodeAs<TfsIntConstNode>(Source)) {
      const Variant Addend(C->FValue);
      if (const Variant* Stored = Target->PeekValue()) {
        Target->SetValue(fsAdd(*Stored, Addend));
        return;
      }
      // No stored value can be read in place here, so the target is asked for a copy.
      Variant TargetCopy = Target->Value();
      Target->SetValue(fsAdd(TargetCopy, Addend));
      return;
    }
  }
  // the target is read in place when reading the addend cannot change it
  const Variant* Addend = Source->PeekValue();
  // Text appended to text grows the target's own buffer: a loop of appends stays linear.
  if (Addend && Addend->IsString() && Target->AppendInPlace(Addend->StrRef())) return;
  // A string variable may lend its text even when it has no Variant to show. The target itself is
  // left out, so "s := s + s" goes on to the steps below.
  if constexpr (std::is_same_v<TSource, TfsCustomVariable>) {
    if (!Addend)
      if (auto* Str = dynamic_cast<TfsStringVariable*>(Source); Str && Str != Target)
        if (const UnicodeString* Text = Str->PeekStr(); Text && Target->AppendInPlace(*Text)) return;
  }
  // These tests make the cast to TfsVariable valid and leave read-only targets and those with a
  // read handler to the general path.
  if (!Addend && Target->IsKind(TfsCustomVariable::ikVariable) && !Target->IsReadOnly() &&
      !Target->OnGetVarValue()) {
    // Appending the result of a call stays in place (and linear) too.
    auto* Var = static_cast<TfsVariable*>(Target);
    bool Written;
    Variant Before;
    const Variant Value = AddendKeepingTarget(Var, [Source] { return Source->Value(); }, Written, Before);
    // Nothing wrote the target, so its present value is still the left operand, and text can be
    // appended without copying it.
    if (!Written) {
      if (Value.IsString() && Var->AppendInPlace(Value.StrRef())) return;
      Before = Var->Value();
    }
    Var->SetValue(fsAdd(Before, Value));
    return;
  }
  // The target is peeked at only if the addend was too: running a call could change the value
  // behind the pointer.
  const Variant* Stored = Addend ? Target->PeekValue() : nullptr;
  if (Stored) {
    Target->SetValue(fsAdd(*Stored, *Addend));
    return;
  }
  // The copy is a separate step because C++ does not fix the order in which two arguments of one
  // call are evaluated.
  Variant TargetCopy = Target->Value();
  Target->SetValue(fsAdd(TargetCopy, Source->Value()));
}

}  // namespace

// Used only where FExpr is set, as it is passed on without a null test.
void TfsAssignPlusStmt::Execute() {
  if (RunLine()) return;
  AddToTarget(FVar, FExpr);
}

void TfsAssignPlusTreeStmt::Execute() {
  if (RunLine()) return;
  AddToTarget(FVar, FNode);
}

void TfsAssignStrCatStmt::Execute() {
  if (RunLine()) return;
  // The left side decides: "n" and 1 give "n1", while 2 and 3 give 5.
  auto Join = [](const Variant& L, const Variant& R) {
    return fsIsString(L) ? Variant(fsToStr(L) + fsToStr(R)) : fsAdd(L, R);
  };
  if (!FVar->IsKind(TfsCustomVariable::ikVariable) || FVar->IsReadOnly() || FVar->OnGetVarValue()) {
    Variant Target = FVar->Value();
    FVar->SetValue(Join(Target, ExprValue()));
    return;
  }
  // As "s := s + F()" above: the target as it was before the addend ran.
  auto* Var = static_cast<TfsVariable*>(FVar);
  bool Written;
  Variant Before;
  const Variant Value = AddendKeepingTarget(Var, [this] { return ExprValue(); }, Written, Before);
  if (!Written) {
    const Variant* Stored = Var->PeekValue();
    // A string variable counts as text even if it has no stored Variant to peek at. The addend is
    // converted before appending, so 5 added to "ab" gives "ab5"; if appending is refused, Join
    // below does the same with a copy.
    const bool Text = dynamic_cast<TfsStringVariable*>(Var) || (Stored && fsIsString(*Stored));
    if (Text && Var->AppendInPlace(fsToStr(Value))) return;
    Before = Var->Value();
  }
  Var->SetValue(Join(Before, Value));
}

void TfsAssignMinusStmt::Execute() {
  if (RunLine()) return;
  // Read before the right-hand side, which may write the target: with x = 10 and F setting x to 0
  // and returning 3, "x := x - F()" gives 7. Multiplication and division keep the same order.
  Variant Target = FVar->Value();
  FVar->SetValue(fsSub(Target, ExprValue()));
}

void TfsAssignMulStmt::Execute() {
  if (RunLine()) return;
  Variant Target = FVar->Value();
  FVar->SetValue(fsMul(Target, ExprValue()));
}

void TfsAssignDivStmt::Execute() {
  if (RunLine()) return;
  Variant Target = FVar->Value();
  FVar->SetValue(fsDivFloat(Target, ExprValue()));
}

// ---------------------------------------------------------------- call

TfsCallStmt::~TfsCallStmt() { delete FDesignator; }

// An empty modifier is a plain call whose result is not needed, which is announced before the
// call. "+" and "-" read the target and write it back one higher or lower, 4 becoming 5 or 3.
void TfsCallStmt::Execute() {
  if (RunLine()) return;
  if (FModificator.empty()) {
    FDesignator->SetNeedResult(false);
    FDesignator->Value();
  } else if (FModificator == u"+") {
    FDesignator->SetValue(fsAdd(FDesignator->Value(), Variant(1)));
  } else if (FModificator == u"-") {
    FDesignator->SetValue(fsSub(FDesignator->Value(), Variant(1)));
  }
}

// ---------------------------------------------------------------- if, case

TfsStatement* TfsIfStmt::ElseStmt() {
  // Takes the position of the "if" itself. Execute tests the field directly, so running never
  // creates an else part.
  if (!FElseStmt) FElseStmt = new TfsStatement(FProgram, FUnitName.Get(), FSourcePos.Get());
  return FElseStmt;
}

TfsIfStmt::~TfsIfStmt() {
  delete FCondition;
  delete FElseStmt;
}

void TfsIfStmt::Execute() {
  if (RunLine()) return;
  if (fsToBool(FCondition->Value())) ExecuteList();
  else if (FElseStmt) FElseStmt->Execute();
  else EnterList();  // what running an empty else list does
}

TfsCaseSelector::~TfsCaseSelector() { delete FSetExpression; }

bool TfsCaseSelector::Check(const Variant& Value) { return FSetExpression->Check(Value); }

TfsCaseStmt::TfsCaseStmt(TfsScript* AProgram, const UnicodeString& UnitName, const UnicodeString& SourcePos)
    : TfsStatement(AProgram, UnitName, SourcePos), FElseStmt(new TfsStatement(AProgram, UnitName, SourcePos)) {}

TfsCaseStmt::~TfsCaseStmt() {
  delete FCondition;
  delete FElseStmt;
}

// The condition is evaluated once, and only the first matching selector runs. The else list exists
// from construction, so it needs no null test.
void TfsCaseStmt::Execute() {
  Variant Value = FCondition->Value();
  if (RunLine()) return;
  for (int i = 0; i < Count(); ++i) {
    auto* Sel = static_cast<TfsCaseSelector*>(Items(i));
    if (Sel->Check(Value)) {
      Sel->Execute();
      return;
    }
  }
  FElseStmt->Execute();
}

// ---------------------------------------------------------------- loops

TfsRepeatStmt::~TfsRepeatStmt() { delete FCondition; }

// The body runs before the first test. Normally a true condition ends the loop; with
// FInverseCondition a false one does.
void TfsRepeatStmt::Execute() {
  if (RunLine()) return;
  TfsScript* P = FProgram;
  TLoopWatch Watch;
  for (;;) {
    ExecuteList();
    if (P->FBreakCalled || P->FExitCalled) break;
    // Cleared before the next pass, whose list would otherwise stop after its first statement.
    P->FContinueCalled = false;
    if (LoopPassed(Watch)) break;
    bool C = fsToBool(FCondition->Value());
    if (FInverseCondition ? !C : C) break;
  }
  // The break is used up here so that an enclosing loop goes on; FExitCalled is left for the outer
  // lists.
  P->FBreakCalled = false;
}

TfsWhileStmt::~TfsWhileStmt() { delete FCondition; }

// Once terminated, the list runs no children, and the check made every 1024 passes ends the loop.
void TfsWhileStmt::Execute() {
  if (RunLine()) return;
  TfsScript* P = FProgram;
  TLoopWatch Watch;
  while (fsToBool(FCondition->Value())) {
    ExecuteList();
    if (P->FBreakCalled || P->FExitCalled) break;
    P->FContinueCalled = false;
    if (LoopPassed(Watch)) break;
  }
  P->FBreakCalled = false;
}

TfsForStmt::~TfsForStmt() {
  delete FBeginValue;
  delete FEndValue;
}

// Both bounds are read once, before the first pass, so changing them in the body has no effect.
void TfsForStmt::Execute() {
  int32_t Start, End;
  try {
    Start = fsToInt(FBeginValue->Value());
    End = fsToInt(FEndValue->Value());
  } catch (...) {
    // A failing bound still gives the notification for this line before the error goes on.
    RunLine();
    throw;
  }
  if (RunLine()) return;
  TfsScript* P = FProgram;
  Variant* Stored = FVariable->PValue();
  // 64-bit counter, so that a loop up to the largest integer ends
  const int64_t Step = FDown ? -1 : 1;
  if (FDown ? Start >= End : End >= Start) {
    TLoopWatch Watch;
    for (int64_t i = Start;; i += Step) {
      *Stored = Variant(static_cast<int32_t>(i));
      ExecuteList();
      if (P->FBreakCalled || P->FExitCalled) break;
      P->FContinueCalled = false;
      // The end is tested before stepping: from 3 down to 1 the variable takes 3, 2, 1 and keeps 1
      // afterwards. Each pass stores the private counter again, so a write to the variable in the
      // body does not change the number of passes.
      if (i == End || LoopPassed(Watch)) break;
    }
  }
  P->FBreakCalled = false;
}

TfsVbForStmt::~TfsVbForStmt() {
  delete FBeginValue;
  delete FEndValue;
  delete FStep;
}

// Works on variants, so steps may be fractions: 1 to 2 by 0.5 runs with 1, 1.5 and 2. A step of 0
// counts as upward and never advances, so only break, exit, termination or an error ends such a
// loop once it has started.
void TfsVbForStmt::Execute() {
  Variant Start = FBeginValue->Value();
  Variant End = FEndValue->Value();
  Variant Step = FStep ? FStep->Value() : Variant(1);
  const bool Down = fsLt(Step, Variant(0));
  if (RunLine()) return;
  TfsScript* P = FProgram;
  Variant* Stored = FVariable->PValue();
  Variant i = Start;
  TLoopWatch Watch;
  while (Down ? fsGe(i, End) : fsLe(i, End)) {
    *Stored = i;
    ExecuteList();
    if (P->FBreakCalled || P->FExitCalled) break;
    P->FContinueCalled = false;
    if (LoopPassed(Watch)) break;
    i = fsAdd(i, Step);
  }
  P->FBreakCalled = false;
}

TfsCppForStmt::TfsCppForStmt(TfsScript* AProgram, const UnicodeString& UnitName, const UnicodeString& SourcePos)
    : TfsStatement(AProgram, UnitName, SourcePos),
      FFirstStmt(new TfsStatement(AProgram, UnitName, SourcePos)),
      FSecondStmt(new TfsStatement(AProgram, UnitName, SourcePos)) {}

TfsCppForStmt::~TfsCppForStmt() {
  delete FFirstStmt;
  delete FExpression;
  delete FSecondStmt;
}

void TfsCppForStmt::Execute() {
  if (RunLine()) return;
  TfsScript* P = FProgram;
  FFirstStmt->Execute();
  // The first statement may have terminated the script, and then the condition is not evaluated.
  if (!P->FTerminated) {
    TLoopWatch Watch;
    while (fsToBool(FExpression->Value())) {
      ExecuteList();
      if (P->FBreakCalled || P->FExitCalled) break;
      // Cleared before the second statement so that "continue" still advances the loop and that
      // list runs in full.
      P->FContinueCalled = false;
      FSecondStmt->Execute();
      if (LoopPassed(Watch)) break;
    }
  }
  P->FBreakCalled = false;
}

// ---------------------------------------------------------------- try

TfsTryStmt::TfsTryStmt(TfsScript* AProgram, const UnicodeString& UnitName, const UnicodeString& SourcePos)
    : TfsStatement(AProgram, UnitName, SourcePos), FExceptStmt(new TfsStatement(AProgram, UnitName, SourcePos)) {}

TfsTryStmt::~TfsTryStmt() { delete FExceptStmt; }

void TfsTryStmt::Execute() {
  if (RunLine()) return;
  TfsScript* P = FProgram;
  if (FIsExcept) {
    try {
      ExecuteList();
    } catch (const Exception& E) {
      // Both variables are set before the handler list runs, as it may read them. An error raised
      // inside that list is not caught here.
      P->SetVariables(u"ExceptionClassName", Variant(ExceptionClassName(E)));
      P->SetVariables(u"ExceptionMessage", Variant(E.Message()));
      FExceptStmt->Execute();
    }
    return;
  }
  try {
    ExecuteList();
  } catch (...) {
    // Exit is set aside while the finally list runs, or that list would stop after its first
    // statement. Putting it back lets the enclosing lists leave as requested.
    bool Exit = P->FExitCalled;
    P->FExitCalled = false;
    FExceptStmt->Execute();
    P->FExitCalled = Exit;
    throw;
  }
  // The same for a body that ended without an error, including one left by exit.
  bool Exit = P->FExitCalled;
  P->FExitCalled = false;
  FExceptStmt->Execute();
  P->FExitCalled = Exit;
}

// ---------------------------------------------------------------- jumps, with

void TfsBreakStmt::Execute() { FProgram->FBreakCalled = true; }
// Only the flag is set: each enclosing list stops after its current child until the nearest loop
// clears it.
void TfsContinueStmt::Execute() { FProgram->FContinueCalled = true; }
void TfsExitStmt::Execute() {
  // The result is not needed, since exit is requested whether or not the script was terminated.
  RunLine();
  FProgram->FExitCalled = true;
}

// FVariable is not freed, as the statement only writes to it.
TfsWithStmt::~TfsWithStmt() { delete FDesignator; }

void TfsWithStmt::Execute() {
  ExecuteList();
  FVariable->SetValue(FDesignator->Value());
}

}  // namespace vemora
