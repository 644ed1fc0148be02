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

class TfsExpressionNode : public TfsCustomVariable {
 public:
  TfsExpressionNode() : TfsCustomVariable(UnicodeString(), fvtVariant, UnicodeString()) {}
  ~TfsExpressionNode() override;
  virtual int Priority() const = 0;
  void AddNode(TfsExpressionNode* Node);
  void RemoveNode(TfsExpressionNode* Node);

  TfsExpressionNode* FLeft = nullptr;
  TfsExpressionNode* FRight = nullptr;
  TfsExpressionNode* FParent = nullptr;
};

class TfsOperandNode : public TfsExpressionNode {
 public:
  explicit TfsOperandNode(const Variant& AValue);
  int Priority() const override { return 0; }
  const Variant* PeekValue() override { return &FValue; }
};

class TfsDesignator;
class TfsSetExpression;

class TfsDesignatorNode : public TfsOperandNode {
 public:
  explicit TfsDesignatorNode(TfsDesignator* ADesignator);
  ~TfsDesignatorNode() override;
  Variant GetValue() override;
  const Variant* PeekValue() override { return FVar->PeekValue(); }
  TfsDesignator* FDesignator;
  TfsCustomVariable* FVar;
};

class TfsSetNode : public TfsOperandNode {
 public:
  explicit TfsSetNode(TfsSetExpression* ASet);
  ~TfsSetNode() override;
  Variant GetValue() override;
  const Variant* PeekValue() override { return nullptr; }
  TfsSetExpression* FSetExpression;
};

class TfsOperatorNode : public TfsExpressionNode {
 public:
  explicit TfsOperatorNode(TfsOperatorType Op) : FOp(Op) {}
  int Priority() const override;
  Variant GetValue() override;
  TfsOperatorType FOp;
  bool FOptimizeBool = false;
  // The operator applied to two operand values.
  Variant Apply(const Variant& L, const Variant& R);
  // Evaluates the left operand into a copy, then the right one unless PR already holds it.
  Variant ApplyToCopies(const Variant* PR);
  bool FStrCat = false;  // the BasicScript "&" node: text join when the left value is text
  TfsScript* FScript = nullptr;
};

class TfsExpression : public TfsCustomExpression {
 public:
  // Set by Finalize when an operator lacks an operand (the text is not a whole expression).
  bool MissingOperand() const { return FMissingOperand; }
  explicit TfsExpression(TfsScript* Script);
  ~TfsExpression() override;

  void AddConst(const Variant& AValue);
  // The expression owns ADesignator from then on.
  void AddDesignator(TfsDesignator* ADesignator);
  void AddSet(TfsSetExpression* ASet);
  void AddOperator(const UnicodeString& Op);
  // Ends building and types the tree; the position of the first operator whose operands
  // do not fit it, or empty.
  UnicodeString Finalize();
  // Compound-assignment hint: "+", "-", "*", "/" or " ".
  UnicodeString Optimize(TfsDesignator* Designator);
  TfsCustomVariable* SingleItem();

  Variant GetValue() override;
  void SetValue(const Variant& Value) override;

  const UnicodeString& Source() const { return FSource; }
  void SetSource(const UnicodeString& Value) { FSource = Value; }

 private:
  bool FMissingOperand = false;
  void AddOperand(TfsExpressionNode* Node);
  TfsExpressionNode* FCurNode;
  TfsExpressionNode* FNode;
  TfsScript* FScript;
  UnicodeString FSource;
  TfsSourcePos FErrorPos;
  void TypeNode(TfsExpressionNode* Node);
};

}  // namespace vemora
