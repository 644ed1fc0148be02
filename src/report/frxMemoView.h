#pragma once
// The memo view: a box of text lines in which expressions between two delimiters are replaced
// by their values at preparation, with display formats, conditional highlights, suppression of
// repeated values, and a height that can follow the text and be split across pages.
// TfrxCustomMemoView holds the data and behaviour; TfrxMemoView publishes the full property set
// and TfrxSysMemoView a reduced one. Text is laid out and drawn through the report's
// TfrxDrawText (the process-wide one without a report), always under the layout lock.

#include <cstdint>
#include <memory>

#include "platform/rtl/Variant.h"
#include "report/DrawText.h"
#include "report/TextHeightCache.h"
#include "report/WideStrings.h"
#include "report/frxHighlight.h"
#include "report/frxView.h"

namespace vemora {

class TfrxStyleItem;
struct TfrxMemoTextParts;
struct TfrxBracket;

// TfrxHAlign (haLeft, haRight, haCenter, haBlock) and TfrxVAlign (vaTop, vaBottom, vaCenter)
// are the layout's.
extern const TEnumNames frxHAlignNames;
extern const TEnumNames frxVAlignNames;

// A rectangle of device pixels.
struct TfrxIntRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TfrxCustomMemoView : public TfrxStretcheable {
 public:
  VEMORA_CLASS_INFO(TfrxCustomMemoView)
  // Leaves out csDefaultDiff, adds csHandlesNestedProperties; the defaults of every property.
  explicit TfrxCustomMemoView(TComponent* AOwner);
  ~TfrxCustomMemoView() override;

  UnicodeString GetDescription() const override;
  // The view's diff, then AutoWidth, CharSpacing, GapX, GapY, HAlign, LineSpacing,
  // UseDefaultCharset where they differ, the text as "u" always, Hint when not empty,
  // ParagraphGap, Rotation, RTLReading, Underlines, VAlign, WordWrap where they differ, the one
  // display format's differences, and the paragraph-break flags (which then move on: the next
  // part starts with this part's LastParaBreak).
  UnicodeString Diff(TfrxComponent* AComponent) override;
  // More than one format or highlight: the nested elements "Formats" and "Highlights".
  void WriteNestedProperties(TfrxXMLItem* Item) override;
  // Takes the elements "Formats" and "Highlights" (letter case ignored); false for others.
  bool ReadNestedProperty(TfrxXMLItem* Item) override;
  // "Formats" and "Highlights" for the platform's component streaming, with more than one item.
  void DefineProperties(TFiler& Filer) override;
  bool GetSerializedText(UnicodeString& Text) const override;
  bool SetSerializedText(const UnicodeString& Text) override;

  // The view's before-print step, then (unless the value comes from a data field) the text is
  // kept in TempMemo.
  void BeforePrint() override;
  // The text comes back from TempMemo (unless from a data field), a highlighted look is
  // restored, then the view's after-print step.
  void AfterPrint() override;
  // The data step: the view's step, then the text from the data field or with every expression
  // between the delimiters replaced by its formatted value, the local value "Value", the first
  // highlight whose condition holds, suppression of a repeated text and the flow of what does
  // not fit into FlowTo.
  void GetData() override;
  // The text of Value by AFormat (none: DisplayFormat); Null gives "", a formatting error the
  // plain text.
  UnicodeString FormatData(const Variant& Value, TfrxFormat* AFormat = nullptr);
  // Replaces "[TOTALPAGES#]" by TotalPages and "[COPYNAME#]" by the global variable
  // "CopyName<CopyNo>" (empty without one); only with AllowExpressions.
  void ExtractMacros();
  // One expression of the text with its format ("expr #spec" gives a format of its own).
  UnicodeString EvaluateBracket(const UnicodeString& Expression, TfrxFormat* AFormat);
  // Text conversion through the font's character set is needed.
  bool NeedsCharsetConversion() const;

  // The text for exports, with the first "[TOTALPAGES]" (any case) replaced by TotalPages when
  // expressions are allowed.
  UnicodeString GetComponentText() override;

  // ---- layout and drawing ----
  // The view's pixel box, then the text box in TextRect: inside the frame lines (about half
  // their width) and the gaps, right and bottom edges one pixel further.
  void BeginDraw(TCanvas* Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY) override;
  // Macros resolved (not while designing), then background, frame, underlines and the text.
  void Draw(TCanvas* Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY) override;
  // The height the text needs at scale 1 with the insets, a whole number of pixels.
  double CalcHeight() override;
  // The width the widest line needs with the insets, a whole number of pixels.
  virtual double CalcWidth();
  // The whole text becomes the part still to be output; both paragraph-break flags clear.
  void InitPart() override;
  // Keeps the lines of PartMemo that fit the current Height as the memo's text, the rest in
  // PartMemo; returns the height left empty (the whole height when not one line fits).
  double DrawPart() override;
  // The text as the layout wraps it to the box (WrapWords), else without its tags.
  UnicodeString WrapText(bool WrapWords);
  // The length in whole pixels of the unscaled text box along its lines (across them for a
  // sideways rotation): the one size of the box that WrapText's line breaks depend on.
  int32_t WrapLength() const;
  // Gaps, frame lines and shadow around the text, in report units.
  double TextInsetHeight() const;
  double TextInsetWidth() const;
  // The layout object: the report's own, or the process-wide one without a report.
  TfrxDrawText& DrawTextObject() const;

  // LastValue becomes the empty string, so the next value is shown again.
  void ResetSuppress() { LastValue = Variant(UnicodeString()); }
  // The style's fill, font and frame as its Apply flags say; null does nothing.
  void ApplyStyle(TfrxStyleItem* Style);
  // The highlight's font, fill and frame as its Apply flags say, and its Visible; null does nothing.
  void ApplyHighlight(TfrxHighlight* AHighlight);
  // Applies the first highlight when its Active flag is set.
  void ApplyPreviewHighlight();
  // Keeps the current fill, font, frame and visibility (a highlight is about to change them).
  void SaveLook();
  // Puts the kept look back.
  void RestoreLook();

  // ---- properties ----
  bool AllowExpressions() const { return FAllowExpressions; }
  void SetAllowExpressions(bool v) { FAllowExpressions = v; }
  bool AllowHTMLTags() const { return FAllowHTMLTags; }
  void SetAllowHTMLTags(bool v) { FAllowHTMLTags = v; }
  bool AutoWidth() const { return FAutoWidth; }
  void SetAutoWidth(bool v) { FAutoWidth = v; }
  double CharSpacing() const { return FCharSpacing; }
  void SetCharSpacing(double v) { FCharSpacing = v; }
  bool Clipped() const { return FClipped; }
  void SetClipped(bool v) { FClipped = v; }
  TfrxFormatCollection* Formats() const { return &FFormats; }
  const UnicodeString& ExpressionDelimiters() const { return FExpressionDelimiters; }
  void SetExpressionDelimiters(const UnicodeString& v) { FExpressionDelimiters = v; }
  TfrxCustomMemoView* FlowTo() const { return FFlowTo; }
  void SetFlowTo(TfrxCustomMemoView* v);
  bool FirstParaBreak() const { return FFirstParaBreak; }
  void SetFirstParaBreak(bool v) { FFirstParaBreak = v; }
  double GapX() const { return FGapX; }
  void SetGapX(double v) { FGapX = v; }
  double GapY() const { return FGapY; }
  void SetGapY(double v) { FGapY = v; }
  TfrxHAlign HAlign() const { return FHAlign; }
  void SetHAlign(TfrxHAlign v) { FHAlign = v; }
  bool HideZeros() const { return FHideZeros; }
  void SetHideZeros(bool v) { FHideZeros = v; }
  TfrxHighlightCollection* Highlights() const { return &FHighlights; }
  bool LastParaBreak() const { return FLastParaBreak; }
  void SetLastParaBreak(bool v) { FLastParaBreak = v; }
  double LineSpacing() const { return FLineSpacing; }
  void SetLineSpacing(double v) { FLineSpacing = v; }
  // The text, one item per line; Lines is the same list. Writing copies the given lines.
  TfrxWideStrings* Memo() const { return &FMemo; }
  void SetMemo(const TStrings& v) { FMemo.Assign(v); }
  TfrxWideStrings* Lines() const { return &FMemo; }
  void SetLines(const TStrings& v) { FMemo.Assign(v); }
  double ParagraphGap() const { return FParagraphGap; }
  void SetParagraphGap(double v) { FParagraphGap = v; }
  int32_t Rotation() const { return FRotation; }
  // Stores the value modulo 360 (a negative value stays negative).
  void SetRotation(int32_t v) { FRotation = v % 360; }
  bool RTLReading() const { return FRTLReading; }
  void SetRTLReading(bool v) { FRTLReading = v; }
  const UnicodeString& Style() const { return FStyle; }
  // Stores the name; inside a report the report's style of that name is applied.
  void SetStyle(const UnicodeString& v);
  bool SuppressRepeated() const { return FSuppressRepeated; }
  void SetSuppressRepeated(bool v) { FSuppressRepeated = v; }
  bool Underlines() const { return FUnderlines; }
  void SetUnderlines(bool v) { FUnderlines = v; }
  TfrxVAlign VAlign() const { return FVAlign; }
  void SetVAlign(TfrxVAlign v) { FVAlign = v; }
  const Variant& Value() const { return FValue; }
  void SetValue(const Variant& v) { FValue = v; }
  bool WordBreak() const { return FWordBreak; }
  void SetWordBreak(bool v) { FWordBreak = v; }
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool v) { FWordWrap = v; }
  bool Wysiwyg() const { return FWysiwyg; }
  void SetWysiwyg(bool v) { FWysiwyg = v; }
  bool UseDefaultCharset() const { return FUseDefaultCharset; }
  void SetUseDefaultCharset(bool v) { FUseDefaultCharset = v; }

  // All lines joined by CR LF; writing replaces the lines.
  UnicodeString Text() const { return FMemo.Text(); }
  void SetText(const UnicodeString& v) { FMemo.SetText(v); }
  // The text as 8-bit characters in the code page of the font's character set.
  std::string AnsiText() const;
  void SetAnsiText(std::string_view v);
  // The first highlight / format, created on first read when there is none; writing copies
  // into it.
  TfrxHighlight* Highlight() const;
  void SetHighlight(TfrxHighlight* v) { Highlight()->Assign(v); }
  TfrxFormat* DisplayFormat() const;
  void SetDisplayFormat(TfrxFormat* v) { DisplayFormat()->Assign(v); }

  // Stored rules of the template form.
  bool IsExprDelimitersStored() const { return FExpressionDelimiters != u"[,]"; }
  bool IsLineSpacingStored() const { return FLineSpacing != 2; }
  bool IsGapXStored() const { return FGapX != 2; }
  bool IsGapYStored() const { return FGapY != 1; }
  bool IsParagraphGapStored() const { return FParagraphGap != 0; }
  bool IsCharSpacingStored() const { return FCharSpacing != 0; }
  bool IsDisplayFormatStored() const { return FFormats.Count() == 1; }
  bool IsHighlightStored() const;

  // Public state of preparation and drawing.
  Variant LastValue = Variant::Null();
  int32_t TotalPages = 0;
  int32_t CopyNo = 0;
  TfrxIntRect TextRect;
  double PrintScale = 0;

  const UnicodeString& PartMemo() const { return FPartMemo; }
  void SetPartMemo(const UnicodeString& v) { FPartMemo = v; }
  bool HighlightActivated() const { return FHighlightActivated; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Font, options and gaps of this memo into the layout object (the caller holds the lock).
  void SetLayoutOptions(TfrxDrawText& dt);
  // The full layout set-up for drawing (Canvas given) or splitting and wrapping (scale 1).
  void PrepareLayout(TfrxDrawText& dt, TCanvas* Canvas, double ScaleX, double ScaleY, double OffsetX,
                     double OffsetY);
  void PaintUnderlines(TfrxDrawText& dt);

  // ---- heights already computed (frxMemoViewDraw.cpp) ----
  // Measures the text through the layout object; Pos is the box's start along the side the
  // lines run (unused when the box does not matter).
  double MeasureHeight(double Pos);
  std::unique_ptr<TfrxTextHeightCache> FHeightCache;  // made on the first height asked for
  // ---- end of heights already computed ----

  bool FAllowExpressions = true;
  bool FAllowHTMLTags = false;
  bool FAutoWidth = false;
  double FCharSpacing = 0;
  bool FClipped = true;
  // The collections and the text are held in place: every memo of every rebuilt preview page
  // has them, and separate blocks made building and freeing pages mostly allocator work.
  mutable TfrxFormatCollection FFormats;
  UnicodeString FExpressionDelimiters = u"[,]";
  TfrxCustomMemoView* FFlowTo = nullptr;
  bool FFirstParaBreak = false;
  double FGapX = 2;
  double FGapY = 1;
  TfrxHAlign FHAlign = haLeft;
  bool FHideZeros = false;
  mutable TfrxHighlightCollection FHighlights;
  bool FLastParaBreak = false;
  double FLineSpacing = 2;
  mutable TfrxWideStrings FMemo;
  double FParagraphGap = 0;
  UnicodeString FPartMemo;
  int32_t FRotation = 0;
  bool FRTLReading = false;
  UnicodeString FStyle;
  bool FSuppressRepeated = false;
  std::vector<UnicodeString> FTempMemo;  // the template lines while a row shows its own
  bool FUnderlines = false;
  TfrxVAlign FVAlign = vaTop;
  Variant FValue;
  bool FWordBreak = false;
  bool FWordWrap = true;
  bool FWysiwyg = true;
  bool FUseDefaultCharset = false;
  bool FHighlightActivated = false;
  // The last text GetData split at its expression delimiters, kept while the text stays the same.
  std::shared_ptr<const TfrxMemoTextParts> FTextParts;
  std::unique_ptr<TfrxCustomFill> FTempFill;
  std::unique_ptr<TFont> FTempFont;
  std::unique_ptr<TfrxFrame> FTempFrame;
  bool FTempVisible = false;

  // ---- the data step's own work ----
  // Evaluates one parsed expression (report: the memo's report) and appends its formatted text.
  void AppendBracket(const TfrxBracket& Bracket, TfrxFormat* AFormat, TfrxReport* report, UnicodeString& Out);
  // The text GetData puts together, kept so its buffer serves row after row.
  UnicodeString FDataText;
  // Whether a line of TempMemo holds a line break: -1 not known since TempMemo last changed.
  int8_t FTempMemoBreaks = -1;
  // ---- end of the data step's own work ----
};

class TfrxMemoView : public TfrxCustomMemoView {
 public:
  VEMORA_CLASS_INFO(TfrxMemoView)
  explicit TfrxMemoView(TComponent* AOwner) : TfrxCustomMemoView(AOwner) {}
};

class TfrxSysMemoView : public TfrxCustomMemoView {
 public:
  VEMORA_CLASS_INFO(TfrxSysMemoView)
  explicit TfrxSysMemoView(TComponent* AOwner) : TfrxCustomMemoView(AOwner) {}
  UnicodeString GetDescription() const override;
};

}  // namespace vemora
