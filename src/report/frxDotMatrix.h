#pragma once
// Dot-matrix objects: text, lines and raw printer commands for character printers. Positions
// and sizes snap to a grid of character cells 9.6 pixels wide and 17 pixels tall; the font is
// one monospaced face with printer-style attributes (FontStyle).

#include <cstdint>

#include "report/frxLineView.h"
#include "report/frxMemoView.h"
#include "report/frxPages.h"

namespace vemora {

constexpr double fr1CharX = 9.6;
constexpr double fr1CharY = 17;

enum TfrxDMPFontStyle : uint8_t {
  fsxBold, fsxItalic, fsxUnderline, fsxSuperScript, fsxSubScript, fsxCondensed, fsxWide, fsx12cpi, fsx15cpi
};
using TfrxDMPFontStyles = uint16_t;  // bit i = TfrxDMPFontStyle i
extern const TEnumNames frxDMPFontStyleNames;

// "Courier New" 12 with bold, italic and underline from Style (the other attributes are for the
// printer only). The font's change notification is detached first, so the owner keeps ParentFont.
void frxDMPResetFont(TFont* Font, TfrxDMPFontStyles Style);

class TfrxDMPMemoView : public TfrxCustomMemoView {
 public:
  VEMORA_CLASS_INFO(TfrxDMPMemoView)
  explicit TfrxDMPMemoView(TComponent* AOwner);
  UnicodeString GetDescription() const override;

  // Left, Top, Width and Height snap to the grid.
  void SetLeft(double Value) override;
  void SetTop(double Value) override;
  void SetWidth(double Value) override;
  void SetHeight(double Value) override;
  // The component's setter; then, when on and the object's page is a dot-matrix page, the page's
  // FontStyle (the font itself is not reset).
  void SetParentFont(bool Value) override;
  // The memo's height rounded to whole cell heights.
  double CalcHeight() override;
  // The memo's width rounded to whole cell widths.
  double CalcWidth() override;
  // The frame goes around whole character cells: half a cell outside the box on every side.
  void DrawFrame() override;

  // The font from FontStyle; CharSpacing 0, LineSpacing 1, both gaps 0.
  void ResetFontOptions();
  // Sets the bounds through the component's setters, without snapping.
  void SetBoundsDirect(double ALeft, double ATop, double AWidth, double AHeight);
  // The text that fits the box on the grid: the first Height/17 lines (rounded), each cut to
  // Width/9.6 characters (rounded) and followed by CR LF.
  UnicodeString GetoutBoundText() const;

  TfrxDMPFontStyles FontStyle() const { return FFontStyle; }
  // Stores it, turns ParentFont off and resets the font.
  void SetFontStyle(TfrxDMPFontStyles v);
  bool TruncOutboundText() const { return FTruncOutboundText; }
  void SetTruncOutboundText(bool v) { FTruncOutboundText = v; }
  bool IsFontStyleStored() const { return !FParentFont; }

 private:
  TfrxDMPFontStyles FFontStyle = 0;
  bool FTruncOutboundText = false;
};

class TfrxDMPLineView : public TfrxCustomLineView {
 public:
  VEMORA_CLASS_INFO(TfrxDMPLineView)
  explicit TfrxDMPLineView(TComponent* AOwner) : TfrxCustomLineView(AOwner) {}
  UnicodeString GetDescription() const override;

  // A line runs through the middle of a cell row or column.
  void SetLeft(double Value) override;
  void SetTop(double Value) override;
  void SetWidth(double Value) override;
  void SetParentFont(bool Value) override;

  TfrxDMPFontStyles FontStyle() const { return FFontStyle; }
  // Stores it and turns ParentFont off.
  void SetFontStyle(TfrxDMPFontStyles v);
  bool IsFontStyleStored() const { return !FParentFont; }

 private:
  TfrxDMPFontStyles FFontStyle = 0;
};

class TfrxDMPCommand : public TfrxView {
 public:
  VEMORA_CLASS_INFO(TfrxDMPCommand)
  explicit TfrxDMPCommand(TComponent* AOwner) : TfrxView(AOwner) {}
  UnicodeString GetDescription() const override;

  void SetLeft(double Value) override;
  void SetTop(double Value) override;

  const UnicodeString& Command() const { return FCommand; }
  void SetCommand(const UnicodeString& v) { FCommand = v; }
  // The printer codes of Command: "#27#64" (decimal, or hexadecimal after "$", each introduced
  // by "#") or "1B40" (pairs of hexadecimal digits; a last single digit is ignored). A code
  // that is not a number raises EConvertError.
  UnicodeString ToChr() const;

 private:
  UnicodeString FCommand;
};

// A page for character printers: paper and margins in whole character cells, one font.
class TfrxDMPPage : public TfrxReportPage {
 public:
  VEMORA_CLASS_INFO(TfrxDMPPage)
  explicit TfrxDMPPage(TComponent* AOwner);

  // The report page's setters, then the side brought to a whole number of cells (rounded).
  void SetPaperWidth(double Value) override;
  void SetPaperHeight(double Value) override;
  void SetPaperSize(int32_t Value) override;
  // The report page's defaults, margins of one cell, paper cut down to whole cells.
  void SetDefaults() override;
  // "Courier New" 12 with bold, italic and underline from FontStyle.
  void ResetFontOptions();

  TfrxDMPFontStyles FontStyle() const { return FFontStyle; }
  // Stores it, resets the font, and hands the style to every object below that follows its font.
  void SetFontStyle(TfrxDMPFontStyles v);

 private:
  void CellPaper(bool width, bool height, bool truncate);
  TfrxDMPFontStyles FFontStyle = 0;
};

// The FontStyle a dot-matrix page gives objects that follow its font: the page's published
// FontStyle when Page is a dot-matrix page, else none (-1).
int32_t frxDMPPageFontStyle(const TfrxComponent* Page);

}  // namespace vemora
