#pragma once
// Views: the visible objects placed on pages. TfrxView adds to the report component a data
// binding (dataset and field), an owned fill, frame and hyperlink, cursor, hint, tag text,
// per-target visibility and shift and alignment modes. TfrxStretcheable is the view whose
// height can follow its content and that can be split over pages (the builder's contract).
// Drawing maps report points to device pixels once per Draw (BeginDraw) and paints the fill
// before the frame; the data step's expression evaluation belongs to the preparation layer.

#include <cstdint>
#include <memory>

#include "report/frxComponent.h"
#include "report/frxFill.h"
#include "report/frxFrame.h"
#include "report/frxHyperlink.h"

namespace vemora {

enum TfrxAlign : uint8_t { baNone, baLeft, baRight, baCenter, baWidth, baBottom, baClient, baHidden };
extern const TEnumNames frxAlignNames;

enum TfrxShiftMode : uint8_t { smDontShift, smAlways, smWhenOverlapped };
extern const TEnumNames frxShiftModeNames;

// Visibility set: vsPreview 1, vsExport 2, vsPrint 4.
enum TfrxVisibilityType : uint8_t { vsPreview, vsExport, vsPrint };
using TfrxVisibilityTypes = uint8_t;
extern const TEnumNames frxVisibilityNames;
constexpr TfrxVisibilityTypes frxAllVisibility = 7;

enum TfrxStretchMode : uint8_t { smDontStretch, smActualHeight, smMaxHeight };
extern const TEnumNames frxStretchModeNames;

enum TfrxShapeKind : uint8_t { skRectangle, skRoundRectangle, skEllipse, skTriangle, skDiamond, skDiagonal1, skDiagonal2 };
extern const TEnumNames frxShapeKindNames;

class TfrxView : public TfrxReportComponent {
 public:
  VEMORA_CLASS_INFO(TfrxView)
  // Adds csDefaultDiff; Align baNone, a new frame, brush fill and hyperlink, ShiftMode smAlways,
  // Visibility all three.
  explicit TfrxView(TComponent* AOwner);
  ~TfrxView() override;

  // The view's diff text against its source copy (a view of the same class): the common diff,
  // then Align, the frame, Cursor, Visibility, TagStr, FillType, the fill ("Fill") and the
  // hyperlink ("Hyperlink"), each where it differs.
  UnicodeString Diff(TfrxComponent* AComponent) override;
  // Keeps TagStr and the hyperlink's Value so AfterPrint can put the template texts back; the
  // report's current object becomes this view.
  void BeforePrint() override;
  void AfterPrint() override;
  // Evaluates the bracketed expressions of TagStr and of the hyperlink's Value, and the
  // hyperlink's Expression (pieces split at the first character of ValuesSeparator).
  void GetData() override;
  // Replaces every "[expression]" of S by the text of its value (the report's Calc); inserted
  // texts are not scanned again.
  void ExpandBracketExpressions(UnicodeString& S);
  // The report's Calc of Expr; a string value of a link that is no URL becomes a string literal
  // of the report's script language.
  UnicodeString EvaluateLinkExpression(const UnicodeString& Expr);

  // ---- drawing ----
  // BeginDraw, DrawBackground, DrawFrame: the fill is painted before the frame.
  void Draw(TCanvas* Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY) override;
  // Keeps the mapping and computes the pixel box (each edge rounded, ties to even); a drop
  // shadow takes its width off the right and bottom edges.
  virtual void BeginDraw(TCanvas* Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY);
  // The fill inside the box, grown under each frame side by about half the frame width.
  virtual void DrawBackground();
  virtual void DrawFrame();
  // A line of w pixels as w parallel one-pixel lines with the canvas pen.
  void DrawThickLine(int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t w);
  // The pixel box and frame width of the current drawing (valid from BeginDraw to the end of
  // the same Draw).
  int32_t X() const { return FX; }
  int32_t Y() const { return FY; }
  int32_t X1() const { return FX1; }
  int32_t Y1() const { return FY1; }
  int32_t DX() const { return FDX; }
  int32_t DY() const { return FDY; }
  int32_t FrameWidth() const { return FFrameWidth; }

  // True when a dataset is bound and DataField is not empty.
  bool IsDataField() const { return FDataSet && !FDataField.empty(); }

  TfrxAlign Align() const { return FAlign; }
  void SetAlign(TfrxAlign v) { FAlign = v; }
  // Whether vsPrint is in Visibility; writing adds or removes it.
  bool Printable() const { return (FVisibility & (1 << vsPrint)) != 0; }
  void SetPrintable(bool v);
  TfrxShiftMode ShiftMode() const { return FShiftMode; }
  void SetShiftMode(TfrxShiftMode v) { FShiftMode = v; }
  TfrxVisibilityTypes Visibility() const { return FVisibility; }
  void SetVisibility(TfrxVisibilityTypes v) { FVisibility = v; }
  int16_t Cursor() const { return FCursor; }
  void SetCursor(int16_t v) { FCursor = v; }
  const UnicodeString& Hint() const { return FHint; }
  void SetHint(const UnicodeString& v) { FHint = v; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool v) { FShowHint = v; }
  const UnicodeString& TagStr() const { return FTagStr; }
  void SetTagStr(const UnicodeString& v) { FTagStr = v; }
  bool PlainText() const { return FPlainText; }
  void SetPlainText(bool v) { FPlainText = v; }
  bool DrawAsMask() const { return FDrawAsMask; }
  void SetDrawAsMask(bool v) { FDrawAsMask = v; }

  const UnicodeString& DataField() const { return FDataField; }
  void SetDataField(const UnicodeString& v) { FDataField = v; }
  TfrxComponent* DataSet() const { return FDataSet; }
  // Also takes the dataset's user name (empty for none).
  void SetDataSet(TfrxComponent* Value);
  // The bound dataset's user name, else the stored name.
  UnicodeString DataSetName() const;
  // Stores the name and resolves the dataset through the report (FindDataSet).
  void SetDataSetName(const UnicodeString& Value);

  TfrxFrame* Frame() const { return &FFrame; }
  void SetFrame(TfrxFrame* v) { FFrame.Assign(v); }
  // Made on first use: few views link anywhere, and every rebuilt preview object is a view.
  TfrxHyperlink* Hyperlink() const {
    if (!FHyperlink) FHyperlink = std::make_unique<TfrxHyperlink>();
    return FHyperlink.get();
  }
  void SetHyperlink(TfrxHyperlink* v) { Hyperlink()->Assign(v); }
  // The hyperlink if one was made; none stands for an empty link, and asking makes none.
  const TfrxHyperlink* MadeHyperlink() const { return FHyperlink.get(); }
  TfrxCustomFill* Fill() const { return FFill.get(); }
  // Switches to the given fill's kind, then copies it.
  void SetFill(TfrxCustomFill* v) { frxAssignFill(FFill, v); }
  TfrxFillType FillType() const { return frxFillTypeOf(FFill.get()); }
  // Another kind replaces the fill by a new one of that kind with its creation values.
  void SetFillType(TfrxFillType v) { frxSwitchFillType(FFill, v); }
  // The brush fill's style; bsClear for other fills. Writing changes only a brush fill.
  TBrushStyle BrushStyle() const;
  void SetBrushStyle(TBrushStyle v);
  // The brush fill's BackColor, the gradient's middle colour, clNone for a glass fill. Writing
  // changes only a brush fill.
  int32_t Color() const { return frxFillColor(FFill.get()); }
  void SetColor(int32_t v);
  // Turns a link text into hyperlink settings: "@n" a page number, "#name" an anchor, anything
  // else a URL; an empty text does nothing. Reads empty.
  UnicodeString URL() const { return UnicodeString(); }
  void SetURL(const UnicodeString& Value);

  const UnicodeString& OnMouseEnter() const { return FOnMouseEnter; }
  void SetOnMouseEnter(const UnicodeString& v) { FOnMouseEnter = v; }
  const UnicodeString& OnMouseLeave() const { return FOnMouseLeave; }
  void SetOnMouseLeave(const UnicodeString& v) { FOnMouseLeave = v; }
  const UnicodeString& OnMouseDown() const { return FOnMouseDown; }
  void SetOnMouseDown(const UnicodeString& v) { FOnMouseDown = v; }
  const UnicodeString& OnMouseMove() const { return FOnMouseMove; }
  void SetOnMouseMove(const UnicodeString& v) { FOnMouseMove = v; }
  const UnicodeString& OnMouseUp() const { return FOnMouseUp; }
  void SetOnMouseUp(const UnicodeString& v) { FOnMouseUp = v; }

  // Preview mouse hooks; the base does nothing.
  virtual void DoMouseMove(int32_t X, int32_t Y, int Button, uint32_t Shift, bool& Refresh) {}
  virtual void DoMouseUp(int32_t X, int32_t Y, int Button, uint32_t Shift, bool& Refresh) {}
  virtual void DoMouseEnter(TfrxComponent* Sender, bool& Refresh) {}
  virtual void DoMouseLeave(TfrxComponent* Sender, bool& Refresh) {}
  virtual void DoMouseClick(TfrxComponent* Sender, bool Double, bool& Refresh, bool& Modified) {}

  // Strings saved by BeforePrint.
  const UnicodeString& TempTag() const { return FTempTag; }
  const UnicodeString& TempHyperlink() const { return FTempHyperlink; }

 protected:
  // A bound dataset being freed is dropped.
  void Notification(TComponent* AComponent, TOperation Operation) override;

  TfrxAlign FAlign = baNone;
  int16_t FCursor = 0;
  UnicodeString FDataField;
  TfrxComponent* FDataSet = nullptr;
  UnicodeString FDataSetName;
  mutable TfrxFrame FFrame;  // held in place, as the font is
  TfrxShiftMode FShiftMode = smAlways;
  UnicodeString FTagStr;
  UnicodeString FTempTag;
  UnicodeString FTempHyperlink;
  UnicodeString FHint;
  bool FShowHint = false;
  UnicodeString FURL;
  bool FPlainText = false;
  mutable std::unique_ptr<TfrxHyperlink> FHyperlink;
  std::unique_ptr<TfrxCustomFill> FFill;
  TfrxVisibilityTypes FVisibility = frxAllVisibility;
  bool FDrawAsMask = false;
  UnicodeString FOnMouseEnter, FOnMouseLeave, FOnMouseDown, FOnMouseMove, FOnMouseUp;
  // The current drawing.
  int32_t FX = 0, FY = 0, FX1 = 0, FY1 = 0;
  int32_t FDX = 0, FDY = 0;
  int32_t FFrameWidth = 0;
  double FScaleX = 1, FScaleY = 1, FOffsetX = 0, FOffsetY = 0;
  TCanvas* FCanvas = nullptr;
};

class TfrxStretcheable : public TfrxView {
 public:
  VEMORA_CLASS_INFO(TfrxStretcheable)
  explicit TfrxStretcheable(TComponent* AOwner);

  TfrxStretchMode StretchMode() const { return FStretchMode; }
  void SetStretchMode(TfrxStretchMode v) { FStretchMode = v; }

  // The height the object needs for its content; base: Height.
  virtual double CalcHeight() { return Height(); }
  // Prepares the part that fits the current Height and returns the space left over; base: 0.
  virtual double DrawPart() { return 0; }
  // Prepares the object for being split; base does nothing.
  virtual void InitPart() {}
  // Whether content remains beyond aFreeSpace (measured from the band's top).
  virtual bool HasNextDataPart(double aFreeSpace) { return aFreeSpace < Top() + FSaveHeight; }

  // The height still to be shown while a band is split, and the top saved while splitting;
  // read and written by the builder.
  double FSaveHeight = 0;
  double FSavedTop = 0;

 protected:
  TfrxStretchMode FStretchMode = smDontStretch;
};

class TfrxShapeView : public TfrxView {
 public:
  VEMORA_CLASS_INFO(TfrxShapeView)
  // Clears csDefaultDiff.
  explicit TfrxShapeView(TComponent* AOwner);
  UnicodeString GetDescription() const override;
  // The view's diff, then Shape when the kinds differ (Curve is not part of it).
  UnicodeString Diff(TfrxComponent* AComponent) override;

  int32_t Curve() const { return FCurve; }
  void SetCurve(int32_t v) { FCurve = v; }
  TfrxShapeKind Shape() const { return FShape; }
  void SetShape(TfrxShapeKind v) { FShape = v; }
  // The outline of the shape with the frame's pen and the fill's brush; a double frame draws
  // it twice, the second inside the first. No separate frame and no shadow.
  void Draw(TCanvas* Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY) override;

 private:
  void PaintShape();
  void DrawShapeOnce(TCanvas* Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY);

  int32_t FCurve = 0;
  TfrxShapeKind FShape = skRectangle;
};

}  // namespace vemora
