// Layout and drawing of memo views through the text-layout object: text box, insets, heights and
// widths, splitting across pages, wrapping, macros and underlines.

#include <memory>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Graphic.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"
#include "report/DrawHelpers.h"
#include "report/frxMemoView.h"
#include "report/frxReport.h"

namespace vemora {

namespace {

inline int32_t Nearest(double v) { return static_cast<int32_t>(Round(v)); }

// Holds the layout lock for a scope, released also when an error escapes.
class TLayoutLock {
 public:
  explicit TLayoutLock(TfrxDrawText& dt) : FDT(dt) { FDT.Lock(); }
  ~TLayoutLock() { FDT.Unlock(); }
  TLayoutLock(const TLayoutLock&) = delete;
  TLayoutLock& operator=(const TLayoutLock&) = delete;

 private:
  TfrxDrawText& FDT;
};

inline TRect ToRect(const TfrxIntRect& r) { return TRect{r.Left, r.Top, r.Right, r.Bottom}; }

constexpr TRect kLargeBox{0, 0, 10000, 10000};

inline char16_t UpperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// The first position from `from` where `what` (upper-case ASCII) occurs in s, ASCII case ignored.
size_t FindNoCase(const UnicodeString& s, UnicodeStringView what, size_t from) {
  if (what.size() > s.size()) return UnicodeString::npos;
  for (size_t i = from; i + what.size() <= s.size(); ++i) {
    size_t k = 0;
    while (k < what.size() && UpperAscii(s[i + k]) == what[k]) ++k;
    if (k == what.size()) return i;
  }
  return UnicodeString::npos;
}

// The text box along one axis: inside the frame lines drawn on its near and far sides, less the gap.
TfrxPixelSpan TextSpan(TfrxPixelSpan view, const TfrxFrame& frame, TfrxFrameType nearSide, TfrxFrameType farSide,
                       double gap, double scale) {
  const double w = frame.Width();
  const TfrxFrameTypes typ = frame.Typ();
  if (typ & frxFrameTypeBit(nearSide)) view.From += Nearest((w * scale - 1) / 2);
  if (typ & frxFrameTypeBit(farSide)) view.To -= Nearest(w * scale / 2);
  const int32_t g = Nearest(gap * scale);
  return TfrxPixelSpan{view.From + g, view.To - g + 1};
}

}  // namespace

TfrxDrawText& TfrxCustomMemoView::DrawTextObject() const {
  TfrxReport* report = Report();
  if (report && report->DrawText()) return *report->DrawText();
  return frxGlobalDrawText();
}

void TfrxCustomMemoView::BeginDraw(TCanvas* Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY) {
  TfrxView::BeginDraw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
  const TfrxPixelSpan x = TextSpan(TfrxPixelSpan{FX, FX1}, FFrame, ftLeft, ftRight, FGapX, ScaleX);
  const TfrxPixelSpan y = TextSpan(TfrxPixelSpan{FY, FY1}, FFrame, ftTop, ftBottom, FGapY, ScaleY);
  TextRect = TfrxIntRect{x.From, y.From, x.To, y.To};
}

double TfrxCustomMemoView::TextInsetHeight() const {
  const double w = FFrame.Width();
  const TfrxFrameTypes typ = FFrame.Typ();
  double result = 2 * FGapY;
  if (typ & frxFrameTypeBit(ftTop)) result += (w - 1) / 2;
  if (typ & frxFrameTypeBit(ftBottom)) result += w / 2;
  if (FFrame.DropShadow()) result += FFrame.ShadowWidth();
  return result;
}

double TfrxCustomMemoView::TextInsetWidth() const {
  const double w = FFrame.Width();
  const TfrxFrameTypes typ = FFrame.Typ();
  double result = 2 * FGapX;
  if (typ & frxFrameTypeBit(ftLeft)) result += (w - 1) / 2;
  if (typ & frxFrameTypeBit(ftRight)) result += w / 2;
  if (FFrame.DropShadow()) result += FFrame.ShadowWidth();
  return result;
}

void TfrxCustomMemoView::SetLayoutOptions(TfrxDrawText& dt) {
  // The layout object is shared: every memo states all of its settings.
  dt.SetUseDefaultCharset(FUseDefaultCharset);
  dt.SetUseMonoFont(FDrawAsMask);
  dt.SetFont(*Font());
  dt.SetOptions(FWordWrap, FAllowHTMLTags, FRTLReading, FWordBreak, FClipped, FWysiwyg, FRotation);
  dt.SetGaps(FParagraphGap, FCharSpacing, FLineSpacing);
}

void TfrxCustomMemoView::PrepareLayout(TfrxDrawText& dt, TCanvas* Canvas, double ScaleX, double ScaleY,
                                       double OffsetX, double OffsetY) {
  SetLayoutOptions(dt);
  if (!IsDesigning() && FAutoWidth) {
    dt.SetDimensions(1, 1, 1, kLargeBox, kLargeBox);
    dt.SetText(FMemo, false);
    const double oldWidth = Width();
    const double newWidth = dt.CalcWidth() + TextInsetWidth();
    const double growth = newWidth - oldWidth;
    SetWidth(newWidth);
    if (FHAlign == haRight)
      SetLeft(Left() - growth);
    else if (FHAlign == haCenter)
      SetLeft(Left() - growth / 2);
    if (Parent()) Parent()->AlignChildren();
  }
  // The unscaled box first, so the drawing state left behind is the real one.
  BeginDraw(Canvas, 1, 1, 0, 0);
  const TRect original = ToRect(TextRect);
  // Unscaled and without offset the real drawing state is the one just made.
  if (ScaleX != 1 || ScaleY != 1 || OffsetX != 0 || OffsetY != 0) BeginDraw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
  const TRect scaled = ToRect(TextRect);
  if (!IsPrinting()) PrintScale = 1;
  dt.SetDimensions(ScaleX, ScaleY, PrintScale, original, scaled);
  dt.SetText(FMemo, FFirstParaBreak);
  dt.SetParaBreaks(FFirstParaBreak, FLastParaBreak);
}

namespace {

// Lines that neither wrap nor carry tags are as many as the memo's: the text box does not matter.
inline bool BoxMatters(bool AutoWidth, bool WordWrap, bool HTMLTags) { return !AutoWidth && (WordWrap || HTMLTags); }

// Lines turned by these angles run along the box's height.
inline bool Sideways(int32_t Rotation) {
  const int32_t turn = Rotation % 360;
  return (turn >= 90 && turn <= 179) || (turn >= 270 && turn <= 359);
}

}  // namespace

double TfrxCustomMemoView::CalcHeight() {
  TfrxTextHeightInputs in;
  const TFont& font = *Font();
  in.FontName = font.Name();
  TfrxTextHeightInputs::TValues& v = in.Values;
  v.FontHeight = font.Height();
  v.FontPixelsPerInch = font.PixelsPerInch();
  v.FontColor = font.Color();
  v.FontStyle = font.Style();
  v.FontCharset = font.Charset();
  v.UseDefaultCharset = FUseDefaultCharset;
  v.MonoFont = FDrawAsMask;
  v.WordWrap = FWordWrap;
  v.HTMLTags = FAllowHTMLTags;
  v.RTLReading = FRTLReading;
  v.WordBreak = FWordBreak;
  v.Clipped = FClipped;
  v.Wysiwyg = FWysiwyg;
  v.AutoWidth = FAutoWidth;
  v.DropShadow = FFrame.DropShadow();
  v.FrameTyp = FFrame.Typ();
  v.Rotation = FRotation;
  v.ParagraphGap = FParagraphGap;
  v.CharSpacing = FCharSpacing;
  v.LineSpacing = FLineSpacing;
  v.GapX = FGapX;
  v.GapY = FGapY;
  v.FrameWidth = FFrame.Width();
  v.ShadowWidth = FFrame.ShadowWidth();
  if (BoxMatters(FAutoWidth, FWordWrap, FAllowHTMLTags)) {
    const bool sideways = Sideways(FRotation);
    v.Pos = sideways ? AbsTop() : AbsLeft();
    v.Size = sideways ? Height() : Width();
  }
  if (!FHeightCache) FHeightCache = std::make_unique<TfrxTextHeightCache>();
  if (const double* known = FHeightCache->Find(in, FMemo)) return *known;
  const double result = MeasureHeight(v.Pos);
  FHeightCache->Keep(result);
  return result;
}

double TfrxCustomMemoView::MeasureHeight(double Pos) {
  TfrxDrawText& dt = DrawTextObject();
  TLayoutLock lock(dt);
  SetLayoutOptions(dt);
  TRect box = kLargeBox;
  if (BoxMatters(FAutoWidth, FWordWrap, FAllowHTMLTags)) {
    // Only the side the lines run along matters here: the text box is laid out as drawing at
    // scale 1 would, without the drawing state.
    const double shadow = FFrame.DropShadow() ? FFrame.ShadowWidth() : 0;
    if (Sideways(FRotation)) {
      const TfrxPixelSpan y = TextSpan(frxViewSpan(Pos, Height(), shadow, 1, 0), FFrame, ftTop, ftBottom, FGapY, 1);
      box.Top = y.From;
      box.Bottom = y.To;
    } else {
      const TfrxPixelSpan x = TextSpan(frxViewSpan(Pos, Width(), shadow, 1, 0), FFrame, ftLeft, ftRight, FGapX, 1);
      box.Left = x.From;
      box.Right = x.To;
    }
  }
  dt.SetDimensions(1, 1, 1, box, box);
  return static_cast<double>(Round(dt.CalcTextHeight(FMemo) + TextInsetHeight()));
}

double TfrxCustomMemoView::CalcWidth() {
  TfrxDrawText& dt = DrawTextObject();
  TLayoutLock lock(dt);
  SetLayoutOptions(dt);
  dt.SetDimensions(1, 1, 1, kLargeBox, kLargeBox);
  dt.SetText(FMemo, false);
  return static_cast<double>(Round(dt.CalcWidth() + TextInsetWidth()));
}

void TfrxCustomMemoView::InitPart() {
  FPartMemo = FMemo.Text();
  FFirstParaBreak = false;
  FLastParaBreak = false;
}

double TfrxCustomMemoView::DrawPart() {
  TfrxDrawText& dt = DrawTextObject();
  TLayoutLock lock(dt);
  FMemo.SetText(FPartMemo);
  PrepareLayout(dt, nullptr, 1, 1, 0, 0);
  const double unused = dt.UnusedSpace();
  bool paraBreak = false;
  FPartMemo = dt.GetOutBoundsText(paraBreak);
  FMemo.SetText(dt.GetInBoundsText());
  FLastParaBreak = paraBreak;
  if (unused == 0) return Height();
  return unused + 2 * FGapY;
}

int32_t TfrxCustomMemoView::WrapLength() const {
  // The box as BeginDraw makes it at scale 1 without offset, along one axis only.
  const double shadow = FFrame.DropShadow() ? FFrame.ShadowWidth() : 0;
  if (Sideways(FRotation)) {
    const TfrxPixelSpan y = TextSpan(frxViewSpan(AbsTop(), Height(), shadow, 1, 0), FFrame, ftTop, ftBottom, FGapY, 1);
    return y.To - y.From;
  }
  const TfrxPixelSpan x = TextSpan(frxViewSpan(AbsLeft(), Width(), shadow, 1, 0), FFrame, ftLeft, ftRight, FGapX, 1);
  return x.To - x.From;
}

UnicodeString TfrxCustomMemoView::WrapText(bool WrapWords) {
  TfrxDrawText& dt = DrawTextObject();
  TLayoutLock lock(dt);
  // The layout measures on its own canvas: no drawing surface is needed to break lines.
  PrepareLayout(dt, nullptr, 1, 1, 0, 0);
  if (WrapWords) return dt.WrappedText();
  return dt.DeleteTags(FMemo.Text());
}

void TfrxCustomMemoView::PaintUnderlines(TfrxDrawText& dt) {
  TCanvas& C = *FCanvas;
  C.Pen().SetGeometric(pecRound);
  C.Pen().SetColor(FFrame.Color());
  C.Pen().SetWidth(FFrameWidth);
  C.Pen().SetStyle(psSolid);
  C.Pen().SetMode(pmCopy);
  const double h = dt.LineHeight() * FScaleY;
  // A line pitch of zero or less (a large negative LineSpacing) would never reach the bottom.
  if (h <= 0) return;
  for (double y = FY + h + (FGapY - FLineSpacing + 1) * FScaleY; y < FY1; y += h) {
    const int32_t yy = Nearest(y);
    C.MoveTo(FX, yy);
    C.LineTo(FX1, yy);
  }
}

void TfrxCustomMemoView::Draw(TCanvas* Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY) {
  TfrxDrawText& dt = DrawTextObject();
  dt.SetUseDefaultCharset(FUseDefaultCharset);
  // While designing a data-field memo shows its binding instead of its text, for this drawing only.
  std::unique_ptr<UnicodeString> designText;
  if (!IsDesigning()) {
    ExtractMacros();
  } else if (IsDataField()) {
    designText = std::make_unique<UnicodeString>(FMemo.Text());
    FMemo.SetText(u"[" + DataSetName() + u".\"" + FDataField + u"\"]");
  }
  struct TRestore {
    TfrxWideStrings* Memo;
    std::unique_ptr<UnicodeString>& Text;
    ~TRestore() {
      if (Text) Memo->SetText(*Text);
    }
  } restore{&FMemo, designText};

  TLayoutLock lock(dt);
  PrepareLayout(dt, Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
  DrawBackground();
  DrawFrame();
  if (FUnderlines && FRotation == 0) PaintUnderlines(dt);
  dt.DrawText(*Canvas, FHAlign, FVAlign);
}

}  // namespace vemora
