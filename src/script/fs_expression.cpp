/*
 * Builds an expression as a tree of operand and operator nodes, types it and evaluates it. Parts
 * are added in source order; FCurNode marks where the next one attaches, and priorities decide
 * where an operator goes. Finalize then drops the helper root, types the tree bottom-up and sets
 * flags that evaluation relies on, so it must follow the last Add call and precede Optimize and
 * GetValue.
 */
#include "script/fs_expression.h"

#include <typeinfo>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/rtl/StackGuard.h"
#include "script/fs_classes.h"
#include "script/fs_objects.h"
#include "script/fs_script.h"
#include "script/fs_value.h"

namespace vemora {

// ---------------------------------------------------------------- nodes

TfsExpressionNode::~TfsExpressionNode() {
  if (!FLeft && !FRight) return;
  // A chain of operators is a tree as deep as it is long: its nodes are freed from a worklist,
  // each one detached from its children first, so no destructor recurses.
  std::vector<TfsExpressionNode*> Pending;
  for (TfsExpressionNode* N : {FLeft, FRight})
    if (N) Pending.push_back(N);
  FLeft = FRight = nullptr;
  while (!Pending.empty()) {
    TfsExpressionNode* N = Pending.back();
    Pending.pop_back();
    for (TfsExpressionNode* C : {N->FLeft, N->FRight})
      if (C) Pending.push_back(C);
    N->FLeft = N->FRight = nullptr;
    delete N;
  }
}

// Fills the left slot first, then the right. AddOperator depends on this: after RemoveNode frees a
// slot, the next AddNode puts the replacement in the same place.
void TfsExpressionNode::AddNode(TfsExpressionNode* Node) {
  if (!Node) return;
  if (!FLeft) FLeft = Node;
  else if (!FRight) FRight = Node;
  else return;
  Node->FParent = this;
}

void TfsExpressionNode::RemoveNode(TfsExpressionNode* Node) {
  if (!Node) return;
  if (FLeft == Node) FLeft = nullptr;
  else if (FRight == Node) FRight = nullptr;
}

TfsVarType TfsOperandNode::Typ() const {
  switch (fsVarType(FValue)) {
    case varBoolean: return fvtBool;
    case varSingle:
    case varDouble:
    case varCurrency: return fvtFloat;
    case varInt64: return fvtInt64;
    case varOleStr:
    case varString:
    case varUString: return fvtString;
    default: return fvtInt;
  }
}

Variant TfsDesignatorNode::GetValue() { return FVar->Value(); }

bool TfsDesignatorNode::IsReadOnly() const { return FVar->IsReadOnly(); }

void TfsDesignatorNode::SetValue(const Variant& Value) { FVar->SetValue(Value); }

// As TfsDesignator::Finalize types a path of one step.
TfsVarType TfsDesignatorNode::Typ() const { return FVar->Typ() == fvtConstructor ? fvtClass : FVar->Typ(); }

const TfsSparseText& TfsDesignatorNode::TypeName() const { return FVar->SharedTypeName(); }

// A parameter alone is read in place (FVar); the path stays for everything else.
TfsPathNode::TfsPathNode(TfsDesignator* ADesignator)
    : TfsDesignatorNode(ADesignator), FDesignator(ADesignator), FTyp(ADesignator->Typ()) {
  if (TfsCustomVariable* Param = ADesignator->PlainParam()) FVar = Param;
}

TfsPathNode::~TfsPathNode() { delete FDesignator; }

bool TfsPathNode::IsReadOnly() const { return FDesignator->IsReadOnly(); }

void TfsPathNode::SetValue(const Variant& Value) { FDesignator->SetValue(Value); }

TfsCustomVariable* TfsPathNode::FirstRef() const {
  return FDesignator->Count() == 0 ? nullptr : FDesignator->GetItem(0)->Ref();
}

const TfsSparseText& TfsPathNode::TypeName() const { return FDesignator->SharedTypeName(); }

TfsSetNode::TfsSetNode(TfsSetExpression* ASet) : FSetExpression(ASet) {}

TfsSetNode::~TfsSetNode() { delete FSetExpression; }

Variant TfsSetNode::GetValue() { return FSetExpression->Value(); }

// A lower number binds tighter: in a + b * c the 2 of * is below the 3 of +, so the product
// becomes a child of the sum. An open bracket, at 6, and the root, at 7, lie above the binary
// operators, which stops AddOperator's climb there.
int TfsOperatorNode::Priority() const {
  switch (FOp) {
    case opNone: return 7;
    case opGreat:
    case opLess:
    case opLessEq:
    case opGreatEq:
    case opNonEq:
    case opEq:
    case opIn:
    case opIs: return 4;
    case opPlus:
    case opMinus:
    case opOr:
    case opXor: return 3;
    case opMul:
    case opDivFloat:
    case opDivInt:
    case opMod:
    case opAnd:
    case opShl:
    case opShr: return 2;
    case opLeftBracket: return 6;
    case opRightBracket: return 5;
    case opNot:
    case opUnMinus: return 1;
  }
  return 7;
}

namespace {

Variant InArray(const Variant& Left, const Variant& Right) {
  // a set-typed value holds the mask of its members
  if (!fsIsArray(Right)) return Variant(Right.IsOrdinal() && Left.IsOrdinal() && fsSetContains(Right, Left));
  const int H = fsArrayHigh(Right, 1);
  auto El = [&](int i) { return fsArrayGet(Right, &i, 1); };
  for (int i = 0; i <= H; ++i) {
    bool R = fsEq(Left, El(i));
    // A range takes three entries: low, Null, high. For [1, Null, 5, 9] and the value 3, the entry
    // 1 is not equal, but the Null after it leads to the test 1 <= 3 <= 5, which is true. For 9
    // that test fails, i moves on by 2 and the loop's own step reaches the entry 9.
    if (!R && i + 2 <= H && fsIsNull(El(i + 1))) {
      R = fsGe(Left, El(i)) && fsLe(Left, El(i + 2));
      i += 2;
    }
    if (R) return Variant(true);
  }
  return Variant(false);
}

// The right operand is not evaluated: it must be a designator whose first step refers to a class,
// otherwise the answer is false. A zero handle is an instance of nothing.
bool IsInstanceOf(TfsScript* Script, const Variant& Obj, TfsExpressionNode* ClassNode) {
  int64_t Handle = fsToInt64(Obj);
  if (Handle == 0) return false;
  TfsObjectInfo Info = TfsObjectRegistry::Instance().Info(Handle);
  auto* DN = fsNodeAs<TfsDesignatorNode>(ClassNode);
  if (!DN) return false;
  auto* Target = dynamic_cast<TfsClassVariable*>(DN->FirstRef());
  if (!Target) return false;
  // a persistent knows its whole ancestry, registered in the script or not
  if (Info.Persistent && Info.Persistent->InheritsFrom(Target->Name())) return true;
  // Next, the class known to the script decides through its ancestors; if there is none, only the
  // same class name, ignoring case, counts.
  TfsClassVariable* C = fsFindClassOfObject(Script, Handle);
  if (!C) return fsUpperName(Info.ClassName) == Target->UppercaseName();
  return C->InheritsFrom(Target->Name());
}

}  // namespace

Variant TfsOperatorNode::GetValue() {
  // Operands are evaluated recursively: a long chain or deep nesting must stop with a script
  // error while the stack still has room.
  CheckStack();
  switch (FOp) {
    case opNone:
      if (FLeft) return FLeft->Value();
      return fsNull();
    case opNot: return fsNot(FLeft->Value());
    case opUnMinus: return fsNeg(FLeft->Value());
    case opOr:
      // TypeNode sets FOptimizeBool when both sides are Boolean. A true left side is then the
      // result, and the right side, with its side effects, does not run. Without the flag both
      // values are needed and fsOr combines them.
      if (FOptimizeBool) {
        Variant L = FLeft->Value();
        if (fsToBool(L)) return L;
        return FRight->Value();
      }
      break;
    case opAnd:
      if (FOptimizeBool) {
        Variant L = FLeft->Value();
        if (!fsToBool(L)) return L;
        return FRight->Value();
      }
      break;
    case opIn:
      if (auto* S = fsNodeAs<TfsSetNode>(FRight)) return Variant(S->FSetExpression->Check(FLeft->Value()));
      break;
    case opIs: return Variant(IsInstanceOf(FScript, FLeft->Value(), FRight));
    default: break;
  }
  // Operands that are plain variables or constants are read in place. The left one only
  // when reading the right one cannot run anything that might change it.
  if (FRightIsIntConst) {
    // A small whole-number constant runs nothing: the left operand is read in place as it
    // would be beside any other constant.
    const Variant R(static_cast<TfsIntConstNode*>(FRight)->FValue);
    if (const Variant* PL = FLeft->PeekValue()) return Apply(*PL, R);
    return Apply(FLeft->Value(), R);
  }
  const Variant* PR = FRight->PeekValue();
  const Variant* PL = PR ? FLeft->PeekValue() : nullptr;
  if (PL) return Apply(*PL, *PR);
  return ApplyToCopies(PR);
}

// The left operand is copied before the right one runs: in x + F, where F assigns x, the sum must
// use the old x. With PR set, the right value is read only after the left side has run, so changes
// the left side makes to it are seen.
Variant TfsOperatorNode::ApplyToCopies(const Variant* PR) {
  Variant L = FLeft->Value();
  if (PR) return Apply(L, *PR);
  Variant R = FRight->Value();
  return Apply(L, R);
}

Variant TfsOperatorNode::Apply(const Variant& L, const Variant& R) {
  switch (FOp) {
    case opGreat: return Variant(fsGt(L, R));
    case opLess: return Variant(fsLt(L, R));
    case opLessEq: return Variant(fsLe(L, R));
    case opGreatEq: return Variant(fsGe(L, R));
    case opNonEq: return Variant(fsNe(L, R));
    case opEq: return Variant(fsEq(L, R));
    case opPlus:
      if (FStrCat && fsIsString(L)) return Variant(fsToStr(L) + fsToStr(R));
      return fsAdd(L, R);
    case opMinus: return fsSub(L, R);
    case opMul: return fsMul(L, R);
    case opDivFloat: return fsDivFloat(L, R);
    case opDivInt: return fsDivInt(L, R);
    case opMod: return fsMod(L, R);
    case opOr: return fsOr(L, R);
    case opAnd: return fsAnd(L, R);
    case opXor: return fsXor(L, R);
    case opShl: return fsShl(L, R);
    case opShr: return fsShr(L, R);
    case opIn: return InArray(L, R);
    default: return fsNull();
  }
}

// ---------------------------------------------------------------- TfsExpression

TfsExpression::TfsExpression(TfsScript* Script) {
  auto* Root = new TfsOperatorNode(opNone);
  Root->FScript = Script;
  FNode = Root;
  FCurNode = Root;
}

TfsExpression::~TfsExpression() { delete FNode; }

void TfsExpression::AddOperand(TfsExpressionNode* Node) {
  FCurNode->AddNode(Node);
  FCurNode = Node;
}

void TfsExpression::AddConst(const Variant& AValue) {
  if (fsVarType(AValue) == varInteger) AddOperand(new TfsIntConstNode(static_cast<int32_t>(fsToInt64(AValue))));
  else AddOperand(new TfsOperandNode(AValue));
}

// Takes over ADesignator. A plain variable needs no path, so RefItem is read, the designator is
// deleted and the node refers to the variable directly; any other path is kept and owned by its
// node.
void TfsExpression::AddDesignator(TfsDesignator* ADesignator) {
  if (!dynamic_cast<TfsVariableDesignator*>(ADesignator)) {
    AddOperand(new TfsPathNode(ADesignator));
    return;
  }
  TfsCustomVariable* Var = ADesignator->RefItem();
  delete ADesignator;
  AddVariable(Var);
}

void TfsExpression::AddVariable(TfsCustomVariable* AVar) { AddOperand(new TfsDesignatorNode(AVar)); }

void TfsExpression::AddSet(TfsSetExpression* ASet) { AddOperand(new TfsSetNode(ASet)); }

void TfsExpression::AddOperator(const UnicodeString& Op) {
  const UnicodeString U = fsUpperName(Op);
  struct OpText {
    const char16_t* Text;
    TfsOperatorType Kind;
  };
  static const OpText Table[] = {
      {u" ", opNone},       {u">", opGreat},       {u"<", opLess},          {u"<=", opLessEq},
      {u">=", opGreatEq},   {u"<>", opNonEq},      {u"=", opEq},            {u"+", opPlus},
      {u"STRCAT", opPlus},  {u"-", opMinus},       {u"OR", opOr},           {u"XOR", opXor},
      {u"*", opMul},        {u"/", opDivFloat},    {u"DIV", opDivInt},      {u"MOD", opMod},
      {u"AND", opAnd},      {u"SHL", opShl},       {u"SHR", opShr},         {u"(", opLeftBracket},
      {u")", opRightBracket}, {u"NOT", opNot},     {u"UNMINUS", opUnMinus}, {u"IN", opIn},
      {u"IS", opIs},
  };
  const OpText* Found = nullptr;
  for (const OpText& T : Table)
    if (U == T.Text) {
      Found = &T;
      break;
    }
  if (!Found) throw Exception(u"Unknown operator: " + Op);
  auto* Node = new TfsOperatorNode(Found->Kind);
  Node->FStrCat = U == u"STRCAT";
  Node->FScript = static_cast<TfsOperatorNode*>(FNode)->FScript;
  Node->FSourcePos = FSourcePos;

  // These have no left operand to take over, so they attach as an operand does, and what follows
  // becomes their child.
  if (Found->Kind == opLeftBracket || Found->Kind == opUnMinus || Found->Kind == opNot) {
    AddOperand(Node);
    return;
  }
  if (Found->Kind == opRightBracket) {
    // A closing bracket never joins the tree. The climb ends at the nearest open bracket or, when
    // there is none, at the root, which is the unbalanced case.
    delete Node;
    TfsExpressionNode* N = FCurNode;
    while (N && N->Priority() <= 5) N = N->FParent;
    auto* Bracket = fsNodeAs<TfsOperatorNode>(N);
    if (!Bracket || Bracket->FOp != opLeftBracket || !Bracket->FParent) throw Exception("Unbalanced bracket");
    TfsExpressionNode* Child = Bracket->FLeft;
    TfsExpressionNode* Parent = Bracket->FParent;
    // The child is detached first, or it would be freed with the bracket. It then takes the
    // bracket's slot and becomes current, so in (a + b) * c the * starts its climb above the
    // finished sum and takes it whole.
    Bracket->FLeft = nullptr;
    Parent->RemoveNode(Bracket);
    Parent->AddNode(Child);
    delete Bracket;
    FCurNode = Child ? Child : Parent;
    return;
  }
  if (FCurNode == FNode) {
    FNode->AddNode(Node);
    FCurNode = Node;
    return;
  }
  TfsExpressionNode* Upper;
  TfsExpressionNode* Lower;
  auto* CurOp = fsNodeAs<TfsOperatorNode>(FCurNode);
  if (CurOp && CurOp->FOp == opLeftBracket) {
    Upper = FCurNode;
    Lower = nullptr;
  } else {
    Upper = FCurNode->FParent;
    Lower = FCurNode;
  }
  // Climbs past operators that bind at least as tightly as the new one, which then takes Lower's
  // place and adopts it. In a - b - c the second minus passes the first, as 3 <= 3, giving (a - b)
  // - c; in a + b * c the * stays below the +, as 3 <= 2 fails, and adopts only b.
  while (Upper->FParent && Upper->Priority() <= Node->Priority()) {
    Lower = Upper;
    Upper = Upper->FParent;
  }
  Upper->RemoveNode(Lower);
  Upper->AddNode(Node);
  Node->AddNode(Lower);
  FCurNode = Node;
}

namespace {

// Looks only at the left operand's type; TypeNode checks separately that the two sides fit each
// other. Types not listed allow every operator.
bool KindAllowed(TfsVarType L, TfsOperatorType Op) {
  switch (L) {
    case fvtBool: return Op == opNonEq || Op == opEq || Op == opOr || Op == opXor || Op == opAnd || Op == opNot;
    case fvtChar:
    case fvtString:
      return Op == opGreat || Op == opLess || Op == opLessEq || Op == opGreatEq || Op == opNonEq || Op == opEq ||
             Op == opPlus || Op == opIn;
    case fvtClass:
    case fvtArray: return Op == opNonEq || Op == opEq;
    default: return true;
  }
}

}  // namespace

// Children are typed first, so the mismatch kept in ErrorPos is the first one met from the bottom
// up, left side before right. A node that failed counts as a variant for its parent.
TfsExpression::TNodeType TfsExpression::TypeNode(TfsExpressionNode* Node, TfsScript* Script,
                                                 TfsSourcePos& ErrorPos) {
  static const TfsSparseText NoName;
  const TNodeType Untyped{fvtVariant, &NoName};
  if (!Node) return Untyped;
  CheckStack();
  const TNodeType LeftType = TypeNode(Node->FLeft, Script, ErrorPos);
  const TNodeType RightType = TypeNode(Node->FRight, Script, ErrorPos);
  auto* Op = fsNodeAs<TfsOperatorNode>(Node);
  if (!Op) {
    if (auto* D = fsNodeAs<TfsDesignatorNode>(Node)) return {D->Typ(), &D->TypeName()};
    if (auto* C = fsNodeAs<TfsOperandNode>(Node)) return {C->Typ(), &NoName};
    if (fsNodeAs<TfsIntConstNode>(Node)) return {fvtInt, &NoName};
    return Untyped;
  }
  // A grammar that lets an operator end its expression ("s + s += 1") leaves the node without
  // an operand; it is a syntax error, never a node to run.
  const bool Unary = Op->FOp == opNot || Op->FOp == opUnMinus;
  // The tree is final here: what an operator's right operand is does not change any more.
  Op->FRightIsIntConst = fsNodeAs<TfsIntConstNode>(Node->FRight) != nullptr;
  if (!Node->FLeft || (!Unary && !Node->FRight)) {
    FMissingOperand = true;
    return Untyped;
  }
  TfsTypeRec L{fvtVariant, u""}, R{fvtVariant, u""};
  if (Node->FLeft) L = {LeftType.Typ, LeftType.TypeName->Get()};
  if (Node->FRight) R = {RightType.Typ, RightType.TypeName->Get()};
  if (L.Typ == fvtBool && R.Typ == fvtBool) Op->FOptimizeBool = true;
  bool Pass = (Op->FOp == opIs && L.Typ == fvtClass && R.Typ == fvtClass) ||
              (fsTypesCompatible(L, R, Script) && KindAllowed(L.Typ, Op->FOp));
  if (!Pass) {
    if (ErrorPos.IsEmpty()) {
      const UnicodeString At = Op->FSourcePos.Get();
      // An operator without a position records a space, because an empty ErrorPos means that no
      // mismatch was found.
      ErrorPos.Set(At.empty() ? UnicodeString(u" ") : At);
    }
    return Untyped;
  }
  // The result starts as the left type. An integer with a float gives fvtFloat, and so does / on
  // two integers, so 7 / 2 is typed as a float. Comparisons, in and is give fvtBool; the range
  // test relies on opGreat to opEq standing together in TfsOperatorType.
  TfsVarType T = L.Typ;
  auto Either = [&](TfsVarType A, TfsVarType B) { return (L.Typ == A && R.Typ == B) || (L.Typ == B && R.Typ == A); };
  auto IntLike = [](TfsVarType X) { return X == fvtInt || X == fvtInt64; };
  if (Either(fvtInt, fvtFloat)) T = fvtFloat;
  if (L.Typ == fvtInt && R.Typ == fvtInt && Op->FOp == opDivFloat) T = fvtFloat;
  if (Either(fvtFloat, fvtInt64)) T = fvtFloat;
  if (IntLike(L.Typ) && IntLike(R.Typ) && Op->FOp == opDivFloat) T = fvtFloat;
  if ((Op->FOp >= opGreat && Op->FOp <= opEq) || Op->FOp == opIn || Op->FOp == opIs) T = fvtBool;
  return {T, LeftType.TypeName};
}

UnicodeString TfsExpression::Finalize() {
  // The top is detached before the helper root is deleted, since the destructor frees children
  // too. FCurNode becomes null, so nothing more can be added afterwards.
  TfsExpressionNode* Top = FNode->FLeft;
  FNode->FLeft = nullptr;
  TfsScript* Script = static_cast<TfsOperatorNode*>(FNode)->FScript;
  delete FNode;
  FNode = Top;
  FCurNode = nullptr;
  if (!FNode) {
    // an expression without operands evaluates to Null
    FNode = new TfsOperandNode(fsNull());
  }
  FNode->FParent = nullptr;
  TfsSourcePos ErrorPos;
  const TNodeType Type = TypeNode(FNode, Script, ErrorPos);
  FTyp = Type.Typ;
  FTypeName = *Type.TypeName;
  FIsReadOnly = true;
  if (auto* D = fsNodeAs<TfsDesignatorNode>(FNode)) FIsReadOnly = D->IsReadOnly();
  return ErrorPos.Get();
}

// Turns an assignment such as x := x + 1 into the operator "+" and the remaining expression 1, so
// that the caller can apply the operator to x directly. A single space as the result means that
// the expression was left as it was.
UnicodeString TfsExpression::Optimize(TfsDesignator* Designator) {
  const UnicodeString Keep = u" ";
  if (!dynamic_cast<TfsVariableDesignator*>(Designator)) return Keep;
  auto* Op = fsNodeAs<TfsOperatorNode>(FNode);
  if (!Op) return Keep;
  if (Op->FOp != opPlus && Op->FOp != opMinus && Op->FOp != opMul && Op->FOp != opDivFloat) return Keep;
  TfsCustomVariable* Var = Designator->RefItem();
  auto SameVar = [&](TfsExpressionNode* N) {
    auto* D = fsNodeAs<TfsDesignatorNode>(N);
    return D && D->IsPlainVariable() && D->FVar == Var;
  };
  // BasicScript's "&" joins text whatever the right value is; the "+" statement would add
  // numbers, so it has a statement of its own.
  if (Op->FStrCat) {
    if (!SameVar(Op->FLeft) || !Op->FRight) return Keep;
    TfsExpressionNode* NewTop = Op->FRight;
    // The kept operand is detached first, because deleting Op frees what is still attached to it,
    // here the node of the target variable.
    Op->FRight = nullptr;
    delete Op;
    FNode = NewTop;
    FNode->FParent = nullptr;
    return u"&";
  }
  auto OpText = [&]() -> UnicodeString {
    switch (Op->FOp) {
      case opPlus: return u"+";
      case opMinus: return u"-";
      case opMul: return u"*";
      default: return u"/";
    }
  };
  if (SameVar(Op->FLeft) && Op->FRight) {
    UnicodeString R = OpText();
    TfsExpressionNode* NewTop = Op->FRight;
    Op->FRight = nullptr;
    delete Op;
    FNode = NewTop;
    FNode->FParent = nullptr;
    return R;
  }
  // 5 + x and 5 * x can swap sides, but 5 - x and 5 / x cannot. Strings are excluded because 'a' +
  // s differs from s + 'a', and variants because they may hold a string.
  if (SameVar(Op->FRight) && (Op->FOp == opPlus || Op->FOp == opMul) && Var->Typ() != fvtString &&
      Var->Typ() != fvtVariant && Op->FLeft) {
    UnicodeString R = OpText();
    TfsExpressionNode* NewTop = Op->FLeft;
    Op->FLeft = nullptr;
    delete Op;
    FNode = NewTop;
    FNode->FParent = nullptr;
    return R;
  }
  return Keep;
}

TfsCustomVariable* TfsExpression::SingleItem() {
  // FVar is the variable or parameter itself for a plain one, else the path
  if (auto* D = fsNodeAs<TfsDesignatorNode>(FNode)) return D->FVar;
  return nullptr;
}

Variant TfsExpression::GetValue() { return FNode->Value(); }

void TfsExpression::SetValue(const Variant& Value) {
  // Finalize leaves FIsReadOnly true for everything but a writable designator, so assigning to x +
  // 1 is dropped without an error.
  if (FIsReadOnly) return;
  if (auto* D = fsNodeAs<TfsDesignatorNode>(FNode)) D->SetValue(Value);
}

}  // namespace vemora
