/*
 * Implements the text object: which properties are published, how its text, formats and highlights
 * are stored, what is kept and put back around printing, and how a prepared memo is written as a
 * difference from its source. BeforePrint saves the template lines and AfterPrint restores them,
 * together with the look kept by SaveLook when a highlight was activated. The first item of the
 * format and highlight collections doubles as the single DisplayFormat and Highlight property;
 * from two items on, the whole collection is stored nested. Diff also moves the paragraph-break
 * flags on, so calling it changes the memo.
 */
#include "report/frxMemoView.h"

#include "platform/rtl/SysUtils.h"
#include "report/Resources.h"
#include "report/XMLItem.h"
#include "report/frxMemoViewProps_p.h"
#include "report/frxReport.h"
#include "report/frxReportOptions.h"
#include "report/frxXMLSerializer.h"

namespace vemora {

const TEnumNames frxHAlignNames = {u"haLeft", u"haRight", u"haCenter", u"haBlock"};
const TEnumNames frxVAlignNames = {u"vaTop", u"vaBottom", u"vaCenter"};

// ---- class information -----------------------------------------------------------------------

const TClassInfo& TfrxCustomMemoView::StaticClassInfo() {
  // Publishes nothing itself: the two descendants below each choose their own set from the shared
  // memo properties.
  static const TClassInfo* info =
      TClassBuilder<TfrxCustomMemoView>("TfrxCustomMemoView", &TfrxStretcheable::StaticClassInfo()).Build();
  return *info;
}

const TClassInfo& TfrxMemoView::StaticClassInfo() {
  // The lambda runs once, on the first call. A property has to be named in this list to be
  // published here, even though the memo code already implements it.
  static const TClassInfo* info = [] {
    TClassBuilder<TfrxMemoView> b("TfrxMemoView", &TfrxCustomMemoView::StaticClassInfo());
    for (const char* name :
         {"AutoWidth", "AllowExpressions", "AllowHTMLTags", "BrushStyle", "CharSpacing", "Clipped", "Color",
          "DataField", "DataSet", "DataSetName", "DisplayFormat", "ExpressionDelimiters", "FlowTo", "Font",
          "Frame", "FillType", "Fill", "GapX", "GapY", "HAlign", "HideZeros", "Highlight", "LineSpacing", "Memo",
          "ParagraphGap", "ParentFont", "Rotation", "RTLReading", "Style", "SuppressRepeated", "Underlines",
          "UseDefaultCharset", "WordBreak", "WordWrap", "Wysiwyg", "VAlign", "FirstParaBreak", "LastParaBreak",
          "Cursor", "TagStr", "URL"})
      frxPublishMemoProperty(b, name);
    return b.Build();
  }();
  return *info;
}

const TClassInfo& TfrxSysMemoView::StaticClassInfo() {
  // Leaves out data binding, expression settings, HTML tags and FlowTo, among others. The members
  // behind them are still inherited.
  static const TClassInfo* info = [] {
    TClassBuilder<TfrxSysMemoView> b("TfrxSysMemoView", &TfrxCustomMemoView::StaticClassInfo());
    for (const char* name :
         {"AutoWidth", "CharSpacing", "Color", "DisplayFormat", "Font", "Frame", "FillType", "Fill", "GapX", "GapY",
          "HAlign", "HideZeros", "Highlight", "Memo", "ParentFont", "Rotation", "RTLReading", "Style",
          "SuppressRepeated", "VAlign", "WordWrap", "FirstParaBreak", "LastParaBreak", "Cursor", "TagStr", "URL"})
      frxPublishMemoProperty(b, name);
    return b.Build();
  }();
  return *info;
}

// ---- creation --------------------------------------------------------------------------------

TfrxCustomMemoView::TfrxCustomMemoView(TComponent* AOwner)
    : TfrxStretcheable(AOwner) {
  // Changes two bits and keeps the rest of the base's style. csHandlesNestedProperties goes with
  // WriteNestedProperties and ReadNestedProperty below.
  FComponentStyle = static_cast<TfrxComponentStyle>((FComponentStyle & ~csDefaultDiff) | csHandlesNestedProperties);
  // The base constructor already took the parent's font; copying it again would only cost.
  if (!FParentFont) SetParentFont(true);
}

TfrxCustomMemoView::~TfrxCustomMemoView() = default;

UnicodeString TfrxCustomMemoView::GetDescription() const { return frxResources().Get(u"obText"); }
UnicodeString TfrxSysMemoView::GetDescription() const { return frxResources().Get(u"obSysText"); }

void TfrxCustomMemoView::SetFlowTo(TfrxCustomMemoView* v) {
  // Setting the same target again must not touch its notification registration. Otherwise the old
  // target is released before the new one is registered; null simply ends the flow.
  if (FFlowTo == v) return;
  if (FFlowTo) FFlowTo->RemoveFreeNotification(this);
  FFlowTo = v;
  if (FFlowTo) FFlowTo->FreeNotification(this);
}

void TfrxCustomMemoView::Notification(TComponent* AComponent, TOperation Operation) {
  TfrxStretcheable::Notification(AComponent, Operation);
  // The target is being destroyed, so the pointer is cleared here or it would dangle. This works
  // because SetFlowTo registered this memo with the target.
  if (Operation == opRemove && AComponent == FFlowTo) FFlowTo = nullptr;
}

// ---- derived properties ----------------------------------------------------------------------

std::string TfrxCustomMemoView::AnsiText() const { return frxWideToCharsetAnsi(Text(), Font()->Charset()); }

// The bytes are read in the charset of the current font, so the font has to be set before the
// text; a later charset change does not convert the text again.
void TfrxCustomMemoView::SetAnsiText(std::string_view v) { SetText(frxCharsetAnsiToWide(v, Font()->Charset())); }

TfrxHighlight* TfrxCustomMemoView::Highlight() const {
  // Creates the first highlight on demand, even though the method is const. Reading this property
  // can therefore raise the count from 0 to 1; code that must not do so checks the count first, as
  // ApplyPreviewHighlight does. The collection keeps the item.
  if (FHighlights.Count() == 0) FHighlights.Add();
  return FHighlights.Items(0);
}

TfrxFormat* TfrxCustomMemoView::DisplayFormat() const {
  // Same on-demand creation as Highlight(): a memo with no formats has one after this call.
  if (FFormats.Count() == 0) FFormats.Add();
  return FFormats.Items(0);
}

bool TfrxCustomMemoView::IsHighlightStored() const {
  // Several highlights go into the nested collection instead, and a condition of blanks counts as
  // none.
  return FHighlights.Count() == 1 && !Trim(FHighlights.Items(0)->Condition()).empty();
}

void TfrxCustomMemoView::SetStyle(const UnicodeString& v) {
  // The name is kept even when no style list is reachable or the style is not found; the look then
  // stays as it is.
  FStyle = v;
  TfrxStyles* styles = nullptr;
  // The checked cast: other roots answer AsReport too (test roots), with their own hook.
  TfrxComponent* root = ReportComponent();
  if (auto* report = dynamic_cast<TfrxReport*>(root))
    styles = report->Styles();
  else if (root)
    styles = root->ReportStyles();
  if (styles) ApplyStyle(styles->Find(v));
}

// ---- templates -------------------------------------------------------------------------------

bool TfrxCustomMemoView::GetSerializedText(UnicodeString& Text) const {
  Text = FMemo.Text();
  return true;
}

bool TfrxCustomMemoView::SetSerializedText(const UnicodeString& Text) {
  FMemo.SetText(Text);
  return true;
}

void TfrxCustomMemoView::WriteNestedProperties(TfrxXMLItem* Item) {
  // A single item is left to the DisplayFormat or Highlight property. DefineProperties uses the
  // same limit, so both ways of storing must change together.
  if (FFormats.Count() > 1) frxCollectionToXMLItem(&FFormats, u"Formats", Item, this, nullptr);
  if (FHighlights.Count() > 1) frxCollectionToXMLItem(&FHighlights, u"Highlights", Item, this, nullptr);
}

bool TfrxCustomMemoView::ReadNestedProperty(TfrxXMLItem* Item) {
  // Element names are matched without regard to ASCII case; the result is false for a name that
  // belongs to neither collection.
  if (AsciiSameText(Item->Name(), u"Formats")) {
    // An item made on demand by DisplayFormat() would otherwise stay in front of the loaded ones
    // and take the place of the first format.
    FFormats.Clear();
    frxCollectionFromXMLItem(&FFormats, Item, this, nullptr);
    return true;
  }
  if (AsciiSameText(Item->Name(), u"Highlights")) {
    FHighlights.Clear();
    frxCollectionFromXMLItem(&FHighlights, Item, this, nullptr);
    return true;
  }
  return false;
}

void TfrxCustomMemoView::DefineProperties(TFiler& Filer) {
  TfrxStretcheable::DefineProperties(Filer);
  // The last argument is the condition for writing; the reader is registered whatever the count
  // is.
  Filer.DefineProperty(
      u"Formats", [this](TReader& r) { frxCollectionFromFiler(&FFormats, r, this); },
      [this](TWriter& w) { frxCollectionToFiler(&FFormats, w, this); }, FFormats.Count() > 1);
  Filer.DefineProperty(
      u"Highlights", [this](TReader& r) { frxCollectionFromFiler(&FHighlights, r, this); },
      [this](TWriter& w) { frxCollectionToFiler(&FHighlights, w, this); }, FHighlights.Count() > 1);
}

// ---- preparation steps -----------------------------------------------------------------------

void TfrxCustomMemoView::BeforePrint() {
  TfrxStretcheable::BeforePrint();
  // The template lines come back unchanged row after row: what is known of them is kept.
  if (!IsDataField() && !FMemo.SaveLines(FTempMemo)) FTempMemoBreaks = -1;
}

void TfrxCustomMemoView::AfterPrint() {
  if (!IsDataField()) {
    // Worked out on the first restore and reused for the following rows until BeforePrint resets
    // it, which spares scanning the same lines each time.
    if (FTempMemoBreaks < 0) FTempMemoBreaks = TfrxWideStrings::LinesHoldBreaks(FTempMemo) ? 1 : 0;
    FMemo.RestoreLines(FTempMemo, FTempMemoBreaks == 1);
  }
  // Runs before the base step, so the steps are undone in the reverse order of BeforePrint.
  if (FHighlightActivated) RestoreLook();
  TfrxStretcheable::AfterPrint();
}

UnicodeString TfrxCustomMemoView::GetComponentText() {
  UnicodeString s = FMemo.Text();
  if (FAllowExpressions) {
    // The search runs on an upper-case copy, so the placeholder is found in any case, while the
    // replacement is made in the original; 12 is the placeholder's length. With 7 pages, "Page 1
    // of [TotalPages]" matches at position 10 and becomes "Page 1 of 7". The first match is
    // replaced, and the stored memo lines are not touched.
    UnicodeString upper = UpperCase(s);
    size_t p = upper.find(u"[TOTALPAGES]");
    if (p != UnicodeString::npos) s.replace(p, 12, IntToStr(TotalPages));
  }
  return s;
}

void TfrxCustomMemoView::ApplyStyle(TfrxStyleItem* Style) {
  // Null is accepted, so SetStyle can pass on the result of its lookup directly. Parts the style
  // does not apply keep their present look.
  if (!Style) return;
  if (Style->ApplyFill()) SetFill(Style->Fill());
  if (Style->ApplyFont()) SetFont(Style->Font());
  if (Style->ApplyFrame()) SetFrame(Style->Frame());
}

void TfrxCustomMemoView::ApplyHighlight(TfrxHighlight* AHighlight) {
  if (!AHighlight) return;
  if (AHighlight->ApplyFont()) SetFont(AHighlight->Font());
  if (AHighlight->ApplyFill()) SetFill(AHighlight->Fill());
  if (AHighlight->ApplyFrame()) SetFrame(AHighlight->Frame());
  // Unlike the font, fill and frame, visibility is taken over without a flag of its own. Nothing
  // is saved here: to get the earlier look back, SaveLook has to run first.
  SetVisible(AHighlight->Visible());
}

void TfrxCustomMemoView::ApplyPreviewHighlight() {
  // A memo without highlights has no active one; asking Highlight() would make a default
  // (inactive) highlight on every memo of every rebuilt page.
  if (FHighlights.Count() == 0) return;
  TfrxHighlight* h = Highlight();
  // Looks at the first highlight alone and does not save the look, so the change stays on the
  // memo.
  if (h->Active()) ApplyHighlight(h);
}

void TfrxCustomMemoView::SaveLook() {
  // The flag makes AfterPrint call RestoreLook. A second call before that would replace the saved
  // look with the highlighted one.
  FHighlightActivated = true;
  // The copy is created with the type of the current fill so that Assign works between fills of
  // the same kind. Copies are needed because applying a highlight changes the memo's own fill,
  // font and frame.
  FTempFill = frxNewFillOfType(FillType());
  FTempFill->Assign(Fill());
  FTempFont = std::make_unique<TFont>();
  FTempFont->Assign(Font());
  FTempFrame = std::make_unique<TfrxFrame>();
  FTempFrame->Assign(Frame());
  FTempVisible = Visible();
}

void TfrxCustomMemoView::RestoreLook() {
  FHighlightActivated = false;
  if (FTempFill) SetFill(FTempFill.get());
  if (FTempFont) SetFont(FTempFont.get());
  if (FTempFrame) SetFrame(FTempFrame.get());
  SetVisible(FTempVisible);
  // The setters above must have copied the values, since the saved objects are freed here.
  FTempFill.reset();
  FTempFont.reset();
  FTempFrame.reset();
}

// ---- diff text -------------------------------------------------------------------------------

UnicodeString TfrxCustomMemoView::Diff(TfrxComponent* AComponent) {
  // Starts with the base class's differences and appends an attribute for each memo property that
  // differs from AComponent. A property left out stands for the source's value.
  UnicodeString s = TfrxStretcheable::Diff(AComponent);
  auto* m = AComponent && AComponent->InheritsFrom(StaticClassInfo()) ? static_cast<TfrxCustomMemoView*>(AComponent)
                                                                      : nullptr;
  // For null or an object that is not a memo the result is the base part alone, and the
  // paragraph-break flags are not moved on.
  if (!m) return s;
  if (FAutoWidth != m->FAutoWidth) s += frxDiffBool(u"AutoWidth", FAutoWidth);
  if (frxFloatsDiffer(FCharSpacing, m->FCharSpacing)) s += frxDiffFloat(u"CharSpacing", FCharSpacing);
  if (frxFloatsDiffer(FGapX, m->FGapX)) s += frxDiffFloat(u"GapX", FGapX);
  if (frxFloatsDiffer(FGapY, m->FGapY)) s += frxDiffFloat(u"GapY", FGapY);
  if (FHAlign != m->FHAlign) s += frxDiffInt(u"HAlign", FHAlign);
  if (frxFloatsDiffer(FLineSpacing, m->FLineSpacing)) s += frxDiffFloat(u"LineSpacing", FLineSpacing);
  if (FUseDefaultCharset != m->FUseDefaultCharset) s += frxDiffBool(u"UseDefaultCharset", FUseDefaultCharset);

  // The text is most of a prepared memo's difference: the room for it is taken once, and the
  // prepared page keeps the string as it is built here.
  if (FMemo.Count() == 1) {
    // The text is written without comparing it with the source's.
    const UnicodeString& line = FMemo.Line(0);
    s.reserve(s.size() + line.size() + 6);
    frxAppendDiffStr(s, u"u", line);
  } else if (FMemo.Count() > 1) {
    UnicodeString text = FMemo.Text();
    // Text() can end with a line break after the last line; one such ending is dropped, line feed
    // first and then carriage return. "a\r\nb\r\n" is written as "a\r\nb", so no empty line is
    // added at the end.
    if (!text.empty() && text.back() == u'\n') text.pop_back();
    if (!text.empty() && text.back() == u'\r') text.pop_back();
    s.reserve(s.size() + text.size() + 6);
    frxAppendDiffStr(s, u"u", text);
  } else {
    // An empty memo still writes the attribute, because leaving it out would stand for the
    // source's text.
    frxAppendDiffAttr(s, u"u", UnicodeStringView());
  }
  if (!FHint.empty()) frxAppendDiffStr(s, u"Hint", FHint);

  if (frxFloatsDiffer(FParagraphGap, m->FParagraphGap)) s += frxDiffFloat(u"ParagraphGap", FParagraphGap);
  if (FRotation != m->FRotation) s += frxDiffInt(u"Rotation", FRotation);
  if (FRTLReading != m->FRTLReading) s += frxDiffBool(u"RTLReading", FRTLReading);
  if (FUnderlines != m->FUnderlines) s += frxDiffBool(u"Underlines", FUnderlines);
  if (FVAlign != m->FVAlign) s += frxDiffInt(u"VAlign", FVAlign);
  if (FWordWrap != m->FWordWrap) s += frxDiffBool(u"WordWrap", FWordWrap);

  if (FFormats.Count() == 1) {
    TfrxFormat* f = FFormats.Items(0);
    // Creates a default format on the source when it has none, so there is something to compare
    // with. With no format or several on this memo, nothing is written here.
    TfrxFormat* src = m->DisplayFormat();
    if (f->Kind() != src->Kind()) s += frxDiffInt(u"DisplayFormat.Kind", f->Kind());
    if (f->DecimalSeparator() != src->DecimalSeparator())
      s += frxDiffStr(u"DisplayFormat.DecimalSeparator", f->DecimalSeparator());
    if (f->ThousandSeparator() != src->ThousandSeparator())
      s += frxDiffStr(u"DisplayFormat.ThousandSeparator", f->ThousandSeparator());
    if (f->FormatStr() != src->FormatStr()) s += frxDiffStr(u"DisplayFormat.FormatStr", f->FormatStr());
  }

  if (FFirstParaBreak) s += frxDiffAttr(u"FirstParaBreak", u"1");
  if (FLastParaBreak) s += frxDiffAttr(u"LastParaBreak", u"1");
  // Prepares the flags for the next piece of a split text. A piece with LastParaBreak set writes
  // it, and the following call writes FirstParaBreak instead. Calling Diff twice for the same
  // piece would therefore give different results.
  FFirstParaBreak = FLastParaBreak;
  FLastParaBreak = false;
  return s;
}

}  // namespace vemora
