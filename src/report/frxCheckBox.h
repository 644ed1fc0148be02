#pragma once
// The check box view: a Boolean shown as a mark in a small square; its state comes from a
// dataset field or an expression at preparation.

#include "report/frxView.h"

namespace vemora {

enum TfrxCheckStyle : uint8_t { csCross, csCheck, csLineCross, csPlus };
extern const TEnumNames frxCheckStyleNames;
enum TfrxUncheckStyle : uint8_t { usEmpty, usCross, usLineCross, usMinus };
extern const TEnumNames frxUncheckStyleNames;

class TfrxCheckBoxView : public TfrxView {
 public:
  VEMORA_CLASS_INFO(TfrxCheckBoxView)
  // Checked, 5 x 5 mm (5 x 3.77953 pixels, not rounded).
  explicit TfrxCheckBoxView(TComponent* AOwner);
  UnicodeString GetDescription() const override;
  // The view's data step, then Checked from the bound field (Null counts as false) or, without
  // one, from the report's value of Expression; with neither Checked keeps its stored state.
  // A value that is no Boolean raises the conversion error.
  void GetData() override;
  // Background, the mark of the current state inside the box, frame.
  void Draw(TCanvas* Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY) override;

  int32_t CheckColor() const { return FCheckColor; }
  void SetCheckColor(int32_t v) { FCheckColor = v; }
  bool Checked() const { return FChecked; }
  void SetChecked(bool v) { FChecked = v; }
  TfrxCheckStyle CheckStyle() const { return FCheckStyle; }
  void SetCheckStyle(TfrxCheckStyle v) { FCheckStyle = v; }
  TfrxUncheckStyle UncheckStyle() const { return FUncheckStyle; }
  void SetUncheckStyle(TfrxUncheckStyle v) { FUncheckStyle = v; }
  const UnicodeString& Expression() const { return FExpression; }
  void SetExpression(const UnicodeString& v) { FExpression = v; }

 private:
  void DrawCharMark(bool Check);
  int32_t FCheckColor = 0;
  bool FChecked = true;
  TfrxCheckStyle FCheckStyle = csCross;
  TfrxUncheckStyle FUncheckStyle = usEmpty;
  UnicodeString FExpression;
};

}  // namespace vemora
