#pragma once
// Line views: horizontal, vertical or diagonal lines with optional arrow heads. The line itself
// is the view's frame (colour, width, style); Color is the fill under a diagonal line.

#include "report/frxView.h"

namespace vemora {

class TfrxCustomLineView : public TfrxStretcheable {
 public:
  VEMORA_CLASS_INFO(TfrxCustomLineView)
  // Leaves out csDefaultDiff; ArrowWidth 5, ArrowLength 20.
  explicit TfrxCustomLineView(TComponent* AOwner);

  int32_t Color() const { return FColor; }
  void SetColor(int32_t v) { FColor = v; }
  bool Diagonal() const { return FDiagonal; }
  void SetDiagonal(bool v) { FDiagonal = v; }
  bool ArrowEnd() const { return FArrowEnd; }
  void SetArrowEnd(bool v) { FArrowEnd = v; }
  int32_t ArrowLength() const { return FArrowLength; }
  void SetArrowLength(int32_t v) { FArrowLength = v; }
  bool ArrowSolid() const { return FArrowSolid; }
  void SetArrowSolid(bool v) { FArrowSolid = v; }
  bool ArrowStart() const { return FArrowStart; }
  void SetArrowStart(bool v) { FArrowStart = v; }
  int32_t ArrowWidth() const { return FArrowWidth; }
  void SetArrowWidth(int32_t v) { FArrowWidth = v; }

  // Designer variants: any non-zero Flags makes a diagonal line; 2 and 4 add an end arrow, 3 and
  // 4 a start arrow.
  void ApplyDesignFlags(uint16_t Flags);
  // A straight line becomes exactly horizontal (top frame line) or vertical (left frame line)
  // and is drawn as the frame; a diagonal one as a thick line over the box; then the arrow heads.
  void Draw(TCanvas* Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY) override;

 protected:
  // An arrow head with its tip at (x2, y2) on the line coming from (x1, y1).
  void DrawArrow(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

  int32_t FColor = clNone;
  bool FDiagonal = false;
  bool FArrowEnd = false;
  int32_t FArrowLength = 20;
  bool FArrowSolid = false;
  bool FArrowStart = false;
  int32_t FArrowWidth = 5;
};

class TfrxLineView : public TfrxCustomLineView {
 public:
  VEMORA_CLASS_INFO(TfrxLineView)
  explicit TfrxLineView(TComponent* AOwner) : TfrxCustomLineView(AOwner) {}
  UnicodeString GetDescription() const override;
};

}  // namespace vemora
