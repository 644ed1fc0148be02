/*
 * Keeps text, lines, printer commands and pages aligned to a character grid, and carries one
 * printer font style from a page to the objects that follow its font. Position and size setters
 * divide by the cell size, round or truncate, and multiply back before calling the inherited
 * setter. Page setters do the same in millimetres, after the inherited setter has run. Style
 * travels both ways: a page pushes a change to its followers, and an object pulls the page's style
 * when its ParentFont is turned on.
 */
#include "report/frxDotMatrix.h"

#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"
#include "report/Resources.h"
#include "report/frxMemoViewProps_p.h"

namespace vemora {

const TEnumNames frxDMPFontStyleNames = {u"fsxBold",      u"fsxItalic", u"fsxUnderline",
                                         u"fsxSuperScript", u"fsxSubScript", u"fsxCondensed",
                                         u"fsxWide",      u"fsx12cpi",  u"fsx15cpi"};


void frxDMPResetFont(TFont* Font, TfrxDMPFontStyles Style) {
  Font->OnChange = nullptr;
  Font->SetName(u"Courier New");
  Font->SetSize(12);
  // Attributes are translated one by one because the two sets number their members separately. A
  // Style of 13 (bits 0, 2 and 3) gives a bold, underlined font; the superscript bit has no effect
  // here.
  TFontStyles fs = 0;
  if (Style & (1 << fsxBold)) fs |= 1 << fsBold;
  if (Style & (1 << fsxItalic)) fs |= 1 << fsItalic;
  if (Style & (1 << fsxUnderline)) fs |= 1 << fsUnderline;
  Font->SetStyle(fs);
}

namespace {
// The object itself or its nearest ancestor that is a page.
const TfrxComponent* PageOf(const TfrxComponent* c) {
  for (; c; c = c->Parent())
    if (c->AsPage()) return c;
  return nullptr;
}
}  // namespace

// Reads the style through the published property, so the caller needs only a component pointer. A
// null page or another page class gives -1, which stays distinct from 0, the valid style with no
// attributes.
int32_t frxDMPPageFontStyle(const TfrxComponent* Page) {
  if (!Page || !Page->InheritsFrom(u"TfrxDMPPage")) return -1;
  const TPropInfo* p = Page->ClassInfo().FindProp(u"FontStyle");
  return p && p->GetOrd ? static_cast<int32_t>(p->GetOrd(Page)) : -1;
}

// ---- memo ------------------------------------------------------------------------------------

const TClassInfo& TfrxDMPMemoView::StaticClassInfo() {
  using T = TfrxDMPMemoView;
  // Built once, on the first call. The inherited properties are published in two loops so that
  // FontStyle lands between FlowTo and Frame in the property order.
  static const TClassInfo* info = [] {
    TClassBuilder<T> b("TfrxDMPMemoView", &TfrxCustomMemoView::StaticClassInfo());
    for (const char* name : {"AutoWidth", "AllowExpressions", "DataField", "DataSet", "DataSetName", "DisplayFormat",
                             "ExpressionDelimiters", "FlowTo"})
      frxPublishMemoProperty(b, name);
    b.Set<&T::FontStyle, &T::SetFontStyle>("FontStyle", frxDMPFontStyleNames).template Stored<&T::IsFontStyleStored>();
    for (const char* name : {"Frame", "HAlign", "HideZeros", "Memo", "ParentFont", "RTLReading", "SuppressRepeated",
                             "WordWrap"})
      frxPublishMemoProperty(b, name);
    b.Bool<&T::TruncOutboundText, &T::SetTruncOutboundText>("TruncOutboundText");
    frxPublishMemoProperty(b, "VAlign");
    return b.Build();
  }();
  return *info;
}

TfrxDMPMemoView::TfrxDMPMemoView(TComponent* AOwner) : TfrxCustomMemoView(AOwner) { ResetFontOptions(); }

UnicodeString TfrxDMPMemoView::GetDescription() const { return frxResources().Get(u"obDMPText"); }

void TfrxDMPMemoView::ResetFontOptions() {
  frxDMPResetFont(Font(), FFontStyle);
  FCharSpacing = 0;
  FLineSpacing = 1;
  FGapX = 0;
  FGapY = 0;
}

// Turning ParentFont off leaves the new style alone, because the override copies the page's style
// only when the value is true. The font is rebuilt last, from the style just stored.
void TfrxDMPMemoView::SetFontStyle(TfrxDMPFontStyles v) {
  FFontStyle = v;
  SetParentFont(false);
  ResetFontOptions();
}

// Right-aligned memos truncate instead of rounding, so they never move right for a positive
// position. With Value 25, or 2.6 cells, the result is 19.2 when right-aligned and 28.8 otherwise.
void TfrxDMPMemoView::SetLeft(double Value) {
  double cells = Value / fr1CharX;
  TfrxCustomMemoView::SetLeft(static_cast<double>(FAlign == baRight ? Trunc(cells) : Round(cells)) * fr1CharX);
}

void TfrxDMPMemoView::SetTop(double Value) {
  TfrxCustomMemoView::SetTop(static_cast<double>(Round(Value / fr1CharY)) * fr1CharY);
}

void TfrxDMPMemoView::SetWidth(double Value) {
  TfrxCustomMemoView::SetWidth(static_cast<double>(Round(Value / fr1CharX)) * fr1CharX);
}

void TfrxDMPMemoView::SetHeight(double Value) {
  TfrxCustomMemoView::SetHeight(static_cast<double>(Round(Value / fr1CharY)) * fr1CharY);
}

void TfrxDMPMemoView::SetParentFont(bool Value) {
  TfrxCustomMemoView::SetParentFont(Value);
  if (Value) {
    // A negative result means there is no dot-matrix page above, and the memo then keeps the style
    // it had.
    int32_t style = frxDMPPageFontStyle(PageOf(this));
    if (style >= 0) FFontStyle = static_cast<TfrxDMPFontStyles>(style);
  }
}

double TfrxDMPMemoView::CalcHeight() {
  return static_cast<double>(Round(TfrxCustomMemoView::CalcHeight() / fr1CharY)) * fr1CharY;
}

// The qualified calls bypass this class's overrides; unqualified ones would snap each value to the
// grid.
void TfrxDMPMemoView::SetBoundsDirect(double ALeft, double ATop, double AWidth, double AHeight) {
  TfrxCustomMemoView::SetLeft(ALeft);
  TfrxCustomMemoView::SetTop(ATop);
  TfrxCustomMemoView::SetWidth(AWidth);
  TfrxCustomMemoView::SetHeight(AHeight);
}

// A box 96 wide and 51 tall yields at most 3 lines of 10 characters. A height that rounds to zero
// or less yields an empty string.
UnicodeString TfrxDMPMemoView::GetoutBoundText() const {
  const int64_t lines = Round(Height() / fr1CharY);
  const int64_t chars = Round(Width() / fr1CharX);
  UnicodeString s;
  for (int i = 0; i < FMemo.Count() && i < lines; ++i) {
    UnicodeString line = FMemo.Get(i);
    // The sign test keeps a negative width from turning into a huge unsigned length in resize.
    if (chars >= 0 && static_cast<int64_t>(line.size()) > chars) line.resize(static_cast<size_t>(chars));
    s += line;
    s += u"\r\n";
  }
  return s;
}

// ---- line ------------------------------------------------------------------------------------

const TClassInfo& TfrxDMPLineView::StaticClassInfo() {
  using T = TfrxDMPLineView;
  static const TClassInfo* info =
      TClassBuilder<T>("TfrxDMPLineView", &TfrxCustomLineView::StaticClassInfo())
          .Bool<&T::ArrowEnd, &T::SetArrowEnd>("ArrowEnd", false)
          .Int<&T::ArrowLength, &T::SetArrowLength>("ArrowLength", 20)
          .Bool<&T::ArrowSolid, &T::SetArrowSolid>("ArrowSolid", false)
          .Bool<&T::ArrowStart, &T::SetArrowStart>("ArrowStart", false)
          .Int<&T::ArrowWidth, &T::SetArrowWidth>("ArrowWidth", 5)
          .Object<&T::Frame, &T::SetFrame>("Frame")
          .Bool<&T::Diagonal, &T::SetDiagonal>("Diagonal", false)
          .Set<&T::FontStyle, &T::SetFontStyle>("FontStyle", frxDMPFontStyleNames)
          .Stored<&T::IsFontStyleStored>()
          .Bool<&T::ParentFont, &T::SetParentFont>("ParentFont", true)
          .Build();
  return *info;
}

UnicodeString TfrxDMPLineView::GetDescription() const { return frxResources().Get(u"obDMPLine"); }

// Every branch ends half a cell away from a grid line, which is the middle of a column. Value 30
// (3.125 cells) becomes 28.8 + 4.8 = 33.6, or 28.8 - 4.8 = 24 when right-aligned. Negative values
// subtract the half cell, since truncation moves towards zero: -25 becomes -19.2 - 4.8 = -24.
void TfrxDMPLineView::SetLeft(double Value) {
  double cells = Value / fr1CharX;
  double v;
  if (Value < 0)
    v = static_cast<double>(Trunc(cells)) * fr1CharX - fr1CharX / 2;
  else if (FAlign == baRight)
    v = static_cast<double>(Round(cells)) * fr1CharX - fr1CharX / 2;
  else
    v = static_cast<double>(Trunc(cells)) * fr1CharX + fr1CharX / 2;
  TfrxCustomLineView::SetLeft(v);
}

// Truncation picks the row and the half cell centres the line in it: 40 lies in the row starting
// at 34 and becomes 42.5.
void TfrxDMPLineView::SetTop(double Value) {
  TfrxCustomLineView::SetTop(static_cast<double>(Trunc(Value / fr1CharY)) * fr1CharY + fr1CharY / 2);
}

// A width of 25 becomes 28.8 by rounding, but 19.2 under baWidth, where truncation keeps a
// positive width from growing.
void TfrxDMPLineView::SetWidth(double Value) {
  double cells = Value / fr1CharX;
  TfrxCustomLineView::SetWidth(static_cast<double>(FAlign == baWidth ? Trunc(cells) : Round(cells)) * fr1CharX);
}

void TfrxDMPLineView::SetParentFont(bool Value) {
  TfrxCustomLineView::SetParentFont(Value);
  if (Value) {
    int32_t style = frxDMPPageFontStyle(PageOf(this));
    if (style >= 0) FFontStyle = static_cast<TfrxDMPFontStyles>(style);
  }
}

// Unlike the memo's setter, this one does not rebuild the font.
void TfrxDMPLineView::SetFontStyle(TfrxDMPFontStyles v) {
  FFontStyle = v;
  SetParentFont(false);
}

// ---- command ---------------------------------------------------------------------------------

const TClassInfo& TfrxDMPCommand::StaticClassInfo() {
  using T = TfrxDMPCommand;
  static const TClassInfo* info = TClassBuilder<T>("TfrxDMPCommand", &TfrxView::StaticClassInfo())
                                      .String<&T::Command, &T::SetCommand>("Command")
                                      .Build();
  return *info;
}

UnicodeString TfrxDMPCommand::GetDescription() const { return frxResources().Get(u"obDMPCmd"); }

void TfrxDMPCommand::SetLeft(double Value) {
  TfrxView::SetLeft(static_cast<double>(Round(Value / fr1CharX)) * fr1CharX);
}

void TfrxDMPCommand::SetTop(double Value) { TfrxView::SetTop(static_cast<double>(Round(Value / fr1CharY)) * fr1CharY); }

UnicodeString TfrxDMPCommand::ToChr() const {
  UnicodeString result;
  if (!FCommand.empty() && FCommand[0] == u'#') {
    // The added "#" closes the last code, so the loop needs no extra step after it. For "#27#64"
    // the scan starts past the first "#", collects 27 and then 64, and emits each on reaching the
    // next "#". An empty code, as in "##", raises EConvertError too.
    UnicodeString s = FCommand + u"#";
    UnicodeString code;
    for (size_t i = 1; i < s.size(); ++i) {
      if (s[i] == u'#') {
        result += static_cast<char16_t>(StrToInt(code));
        code.clear();
      } else {
        code += s[i];
      }
    }
    return result;
  }
  // Testing i + 1 instead of subtracting from the size avoids unsigned wraparound on an empty
  // command, which gives an empty result.
  for (size_t i = 0; i + 1 < FCommand.size(); i += 2)
    result += static_cast<char16_t>(StrToInt(u"$" + FCommand.substr(i, 2)));
  return result;
}

}  // namespace vemora

namespace vemora {

// ---- page ------------------------------------------------------------------------------------

const TClassInfo& TfrxDMPPage::StaticClassInfo() {
  using T = TfrxDMPPage;
  static const TClassInfo* info = TClassBuilder<T>("TfrxDMPPage", &TfrxReportPage::StaticClassInfo())
                                      .Set<&T::FontStyle, &T::SetFontStyle>("FontStyle", frxDMPFontStyleNames)
                                      .Build();
  return *info;
}

// While a base constructor runs, C++ resolves virtual calls to the base's own version, so the
// snapping setters here are not reached and the paper has to be fitted afterwards.
TfrxDMPPage::TfrxDMPPage(TComponent* AOwner) : TfrxReportPage(AOwner) {
  // The report page's creation set its paper through the setter this class overrides.
  CellPaper(true, true, false);
  ResetFontOptions();
}

void TfrxDMPPage::ResetFontOptions() { frxDMPResetFont(Font(), FFontStyle); }

void TfrxDMPPage::SetFontStyle(TfrxDMPFontStyles v) {
  FFontStyle = v;
  ResetFontOptions();
  // Setting ParentFont again on an object that already has it makes the memo and line overrides
  // fetch the page's style anew, so FFontStyle must be stored before this loop. Objects with their
  // own style are left untouched.
  for (TfrxComponent* c : AllObjects())
    if (c->ParentFont()) c->SetParentFont(true);
}

// Converts millimetres to cells, makes the count whole and converts back; 82.6 cells become 83
// rounded or 82 truncated. A side not selected passes through unchanged. Both sides are stored
// through SetSizeAndDimensions because the width and height setters call this method and would
// recurse.
void TfrxDMPPage::CellPaper(bool width, bool height, bool truncate) {
  auto cells = [truncate](double mm, double cell) {
    double n = mm * fr01cm / cell;
    return static_cast<double>(truncate ? Trunc(n) : Round(n)) * cell / fr01cm;
  };
  const double w = width ? cells(PaperWidth(), fr1CharX) : PaperWidth();
  const double h = height ? cells(PaperHeight(), fr1CharY) : PaperHeight();
  SetSizeAndDimensions(PaperSize(), w, h);
}

void TfrxDMPPage::SetPaperWidth(double Value) {
  // CellPaper reads the current paper back from the page, so the inherited setter must store the
  // new value first. The height and size setters depend on the same order.
  TfrxReportPage::SetPaperWidth(Value);
  CellPaper(true, false, false);
}

void TfrxDMPPage::SetPaperHeight(double Value) {
  TfrxReportPage::SetPaperHeight(Value);
  CellPaper(false, true, false);
}

void TfrxDMPPage::SetPaperSize(int32_t Value) {
  TfrxReportPage::SetPaperSize(Value);
  CellPaper(true, true, false);
}

void TfrxDMPPage::SetDefaults() {
  TfrxReportPage::SetDefaults();
  SetLeftMargin(fr1CharX / fr01cm);
  SetRightMargin(fr1CharX / fr01cm);
  SetTopMargin(fr1CharY / fr01cm);
  SetBottomMargin(fr1CharY / fr01cm);
  // Truncating keeps the grid within the default sheet, where rounding could extend it by up to
  // half a cell.
  CellPaper(true, true, true);
}

}  // namespace vemora
