#pragma once
// Expressions: a tree of nodes built from the ordered list of operands and operators of
// the intermediate code, typed once when building ends and evaluated on every read.

#include "script/fs_program.h"

namespace vemora {

class TfsScript;

enum TfsOperatorType {
  opNone,
  opGreat,
  opLess,
  opLessEq,
  opGreatEq,
  opNonEq,
  opEq,
  opPlus,
  opMinus,
  opOr,
  opXor,
  opMul,
  opDivFloat,
  opDivInt,
  opMod,
  opAnd,
  opShl,
  opShr,
  opLeftBracket,
  opRightBracket,
  opNot,
  opUnMinus,
  opIn,
  opIs
};

// The nodes are not program items: a long program has millions of them, so each holds only
// what evaluating it needs (an operator its kind, a constant its value, a variable read the
// variable). Their types are worked out from the leaves up when building ends.
class TfsExpressionNode {
 public:
  TfsExpressionNode() = default;
  TfsExpressionNode(const TfsExpressionNode&) = delete;
  TfsExpressionNode& operator=(const TfsExpressionNode&) = delete;
  virtual ~TfsExpressionNode();
  // What the node is. Building asks it of every node, where a dynamic_cast costs too much.
  enum TNodeKind : uint8_t { nkOperand, nkDesignator, nkSet, nkOperator, nkIntConst };
  virtual TNodeKind NodeKind() const = 0;
  virtual int Priority() const = 0;
  virtual Variant GetValue() = 0;
  Variant Value() { return GetValue(); }
  // As TfsCustomVariable::PeekValue: the value itself when reading it runs nothing.
  virtual const Variant* PeekValue() { return nullptr; }
  void AddNode(TfsExpressionNode* Node);
  void RemoveNode(TfsExpressionNode* Node);

  TfsExpressionNode* FLeft = nullptr;
  TfsExpressionNode* FRight = nullptr;
  TfsExpressionNode* FParent = nullptr;
};

// A constant.
class TfsOperandNode : public TfsExpressionNode {
 public:
  static constexpr TNodeKind Kind = nkOperand;
  TNodeKind NodeKind() const override { return Kind; }
  explicit TfsOperandNode(const Variant& AValue) : FValue(AValue) {}
  int Priority() const override { return 0; }
  // The type the value's kind stands for.
  TfsVarType Typ() const;
  Variant GetValue() override { return FValue; }
  const Variant* PeekValue() override { return &FValue; }
  Variant FValue;
};

// A whole-number constant that fits 32 bits, the most common constant by far: it keeps the
// number, not a variant (a third of the size). Its value is made when read; an operator reads it
// in place of peeking (see TfsOperatorNode::GetValue).
class TfsIntConstNode : public TfsExpressionNode {
 public:
  static constexpr TNodeKind Kind = nkIntConst;
  TNodeKind NodeKind() const override { return Kind; }
  explicit TfsIntConstNode(int32_t AValue) : FValue(AValue) {}
  int Priority() const override { return 0; }
  Variant GetValue() override { return Variant(FValue); }
  int32_t FValue;
};

class TfsDesignator;
class TfsSetExpression;

// A read of a plain variable: a path of that variable alone (what the builder makes a
// TfsVariableDesignator). Reading or writing the node reads or writes the variable, as that
// designator would, and nothing else of the path is kept.
class TfsDesignatorNode : public TfsExpressionNode {
 public:
  static constexpr TNodeKind Kind = nkDesignator;
  TNodeKind NodeKind() const override { return Kind; }
  explicit TfsDesignatorNode(TfsCustomVariable* AVar) : FVar(AVar) {}
  int Priority() const override { return 0; }
  Variant GetValue() override;
  const Variant* PeekValue() override { return FVar->PeekValue(); }
  // The path when there is more to it than a plain variable, else null.
  virtual TfsDesignator* Path() const { return nullptr; }
  bool IsPlainVariable() const { return !Path(); }
  virtual bool IsReadOnly() const;
  virtual void SetValue(const Variant& Value);
  // The item the path starts with.
  virtual TfsCustomVariable* FirstRef() const { return FVar; }
  // The type of the path's value and its name.
  virtual TfsVarType Typ() const;
  virtual const TfsSparseText& TypeName() const;
  // The variable or parameter itself when reading it is all the node does, else the path.
  TfsCustomVariable* FVar;
};

// A read through any other access path, which the node owns.
class TfsPathNode : public TfsDesignatorNode {
 public:
  explicit TfsPathNode(TfsDesignator* ADesignator);
  ~TfsPathNode() override;
  TfsDesignator* Path() const override { return FDesignator; }
  bool IsReadOnly() const override;
  void SetValue(const Variant& Value) override;
  TfsCustomVariable* FirstRef() const override;
  TfsVarType Typ() const override { return FTyp; }
  const TfsSparseText& TypeName() const override;

 private:
  TfsDesignator* FDesignator;
  TfsVarType FTyp;
};

class TfsSetNode : public TfsExpressionNode {
 public:
  static constexpr TNodeKind Kind = nkSet;
  TNodeKind NodeKind() const override { return Kind; }
  explicit TfsSetNode(TfsSetExpression* ASet);
  ~TfsSetNode() override;
  int Priority() const override { return 0; }
  Variant GetValue() override;
  TfsSetExpression* FSetExpression;
};

class TfsOperatorNode : public TfsExpressionNode {
 public:
  static constexpr TNodeKind Kind = nkOperator;
  TNodeKind NodeKind() const override { return Kind; }
  explicit TfsOperatorNode(TfsOperatorType Op) : FOp(Op) {}
  int Priority() const override;
  Variant GetValue() override;
  TfsOperatorType FOp;
  bool FOptimizeBool = false;
  bool FStrCat = false;  // the BasicScript "&" node: text join when the left value is text
  bool FRightIsIntConst = false;  // the right operand is a TfsIntConstNode (set when typed)
  // The operator applied to two operand values.
  Variant Apply(const Variant& L, const Variant& R);
  // Evaluates the left operand into a copy, then the right one unless PR already holds it.
  Variant ApplyToCopies(const Variant* PR);
  TfsSourcePos FSourcePos;  // where a type error in its operands is reported
  TfsScript* FScript = nullptr;
};

// Node as T (one of the classes above that name their Kind) when it is one, else null. A
// TfsPathNode is a TfsDesignatorNode.
template <typename T>
T* fsNodeAs(TfsExpressionNode* Node) {
  return Node && Node->NodeKind() == T::Kind ? static_cast<T*>(Node) : nullptr;
}

class TfsExpression : public TfsCustomExpression {
 public:
  // Set by Finalize when an operator lacks an operand (the text is not a whole expression).
  bool MissingOperand() const { return FMissingOperand; }
  explicit TfsExpression(TfsScript* Script);
  ~TfsExpression() override;

  void AddConst(const Variant& AValue);
  // The expression owns ADesignator from then on.
  void AddDesignator(TfsDesignator* ADesignator);
  // A read of the variable or parameter itself.
  void AddVariable(TfsCustomVariable* AVar);
  void AddSet(TfsSetExpression* ASet);
  void AddOperator(const UnicodeString& Op);
  // Ends building and types the tree; the position of the first operator whose operands
  // do not fit it, or empty.
  UnicodeString Finalize();
  // Compound-assignment hint: "+", "-", "*", "/" or " ".
  UnicodeString Optimize(TfsDesignator* Designator);
  // The variable or parameter the expression is nothing but, else null.
  TfsCustomVariable* SingleItem();
  // Hands the finished tree over to the caller; the expression is not read afterwards.
  TfsExpressionNode* TakeNode() {
    TfsExpressionNode* Node = FNode;
    FNode = nullptr;
    return Node;
  }

  Variant GetValue() override;
  void SetValue(const Variant& Value) override;
  const Variant* PeekValue() override { return FNode->PeekValue(); }

  // The expression's text; kept only for the arguments of a macro, which take it as it is.
  const UnicodeString& Source() const { return FSource.Get(); }
  void SetSource(const UnicodeString& Value) { FSource.Set(Value); }

 private:
  void AddOperand(TfsExpressionNode* Node);
  struct TNodeType {
    TfsVarType Typ;
    const TfsSparseText* TypeName;  // of a node of the tree or of an item it reads
  };
  TNodeType TypeNode(TfsExpressionNode* Node, TfsScript* Script, TfsSourcePos& ErrorPos);
  // While building, FNode is an opNone root holding the script and the tree under it.
  TfsExpressionNode* FNode;
  TfsExpressionNode* FCurNode;
  TfsSparseText FSource;
  bool FMissingOperand = false;
};

}  // namespace vemora
