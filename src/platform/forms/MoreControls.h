#pragma once
// Controls that dialog pages of report templates offer besides the standard ones: a memo of
// several lines, a date edit with a drop-down calendar and a bevel (a framed line or box).

#include <cstdint>
#include <memory>

#include "platform/forms/StdCtrls.h"

namespace vemora {

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TMemo : public TControl {
 public:
  VEMORA_CLASS_INFO(TMemo)
  explicit TMemo(TWinControl* AParent);
  ~TMemo() override;
  // The lines of the text, one entry each; changing the list changes the text at once.
  TStrings& Lines();
  // The lines joined by CR LF.
  UnicodeString Text() const;
  void SetText(const UnicodeString& v);
  bool ReadOnly() const;
  void SetReadOnly(bool v);
  bool WordWrap() const;
  void SetWordWrap(bool v);
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle v);
  // Horizontal placement of each line: taLeftJustify 0, taRightJustify 1, taCenter 2.
  int Alignment() const;
  void SetAlignment(int v);
  TNotifyEvent OnChange;

 private:
  TScrollStyle FScrollBars = ssNone;
  std::unique_ptr<TStrings> FLines;
};

// A date as days since 30.12.1899 (the fraction of the day is dropped).
class TDateEdit : public TControl {
 public:
  explicit TDateEdit(TWinControl* AParent);
  double Date() const;
  void SetDate(double v);
  // The text as shown ("dd.MM.yyyy").
  UnicodeString Text() const;
  TNotifyEvent OnChange;
};

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

class TBevel : public TControl {
 public:
  explicit TBevel(TWinControl* AParent);
  TBevelShape Shape() const { return FShape; }
  void SetShape(TBevelShape v);
  TBevelStyle Style() const { return FStyle; }
  void SetStyle(TBevelStyle v);

 private:
  TBevelShape FShape = bsBox;
  TBevelStyle FStyle = bsLowered;
};

}  // namespace vemora
