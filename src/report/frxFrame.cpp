/*
 * Keeps the values of a frame and its four lines in step and writes their differences as attribute
 * text. Setting the colour, style or width of a TfrxFrame pushes the value into each line, which
 * may then be given its own. Each line points back to its frame and uses it to decide what needs
 * storing. The frame's Diff writes the frame-wide attributes first and then tells the lines which
 * of these changed, because applying a frame-wide value resets the lines with it.
 */
#include "report/frxFrame.h"

#include "platform/rtl/SysUtils.h"

#include "report/frxComponent.h"
#include "report/frxFill.h"

namespace vemora {

const TEnumNames frxFrameStyleNames = {u"fsSolid",      u"fsDash",   u"fsDot",    u"fsDashDot",
                                       u"fsDashDotDot", u"fsDouble", u"fsAltDot", u"fsSquare"};
// A name's position is its bit in the set: a Typ of 5 is 1 + 4, ftLeft and ftTop.
const TEnumNames frxFrameTypeNames = {u"ftLeft", u"ftRight", u"ftTop", u"ftBottom"};

// ---- line ------------------------------------------------------------------------------------

const TClassInfo& TfrxFrameLine::StaticClassInfo() {
  using T = TfrxFrameLine;
  // Each Stored predicate belongs to the property declared just before it, so the pairs must stay
  // together.
  static const TClassInfo* info = TClassBuilder<T>("TfrxFrameLine", &TPersistent::StaticClassInfo())
                                      .Int<&T::Color, &T::SetColor>("Color")
                                      .Stored<&T::IsColorStored>()
                                      .Enum<&T::Style, &T::SetStyle>("Style", frxFrameStyleNames)
                                      .Stored<&T::IsStyleStored>()
                                      .Float<&T::Width, &T::SetWidth>("Width")
                                      .Stored<&T::IsWidthStored>()
                                      .Build();
  return *info;
}

// The pointer is just stored here: TfrxFrame passes this while it is still being built, so nothing
// may be read through it yet. The line does not own its frame.
TfrxFrameLine::TfrxFrameLine(TfrxFrame* AFrame) : FFrame(AFrame) {}

void TfrxFrameLine::Assign(const TPersistent* Source) {
  // FFrame is not copied: the line stays tied to its own frame, against which the Stored tests
  // compare.
  if (auto* s = dynamic_cast<const TfrxFrameLine*>(Source)) {
    FColor = s->FColor;
    FStyle = s->FStyle;
    FWidth = s->FWidth;
  }
}

// A line without a frame has nothing to take its value from, so the value counts as stored.
bool TfrxFrameLine::IsColorStored() const { return !FFrame || FColor != FFrame->Color(); }
bool TfrxFrameLine::IsStyleStored() const { return !FFrame || FStyle != FFrame->Style(); }
bool TfrxFrameLine::IsWidthStored() const { return !FFrame || FWidth != FFrame->Width(); }

UnicodeString TfrxFrameLine::Diff(const TfrxFrameLine* ALine, UnicodeStringView LineName, bool ColorChanged,
                                  bool StyleChanged, bool WidthChanged) const {
  UnicodeString s;
  // Without a frame the line's own value stands in, so a set flag then writes nothing.
  const int32_t frameColor = FFrame ? FFrame->Color() : FColor;
  const TfrxFrameStyle frameStyle = FFrame ? FFrame->Style() : FStyle;
  const double frameWidth = FFrame ? FFrame->Width() : FWidth;
  if ((ColorChanged && FColor != frameColor) || (!ColorChanged && FColor != ALine->FColor))
    frxAppendDiffAttr(s, frxDiffName(LineName, u".Color"), IntToStr(static_cast<int64_t>(FColor)));
  if ((StyleChanged && FStyle != frameStyle) || (!StyleChanged && FStyle != ALine->FStyle))
    frxAppendDiffAttr(s, frxDiffName(LineName, u".Style"), IntToStr(static_cast<int64_t>(FStyle)));
  if ((WidthChanged && FWidth != frameWidth) || (!WidthChanged && frxFloatsDiffer(FWidth, ALine->FWidth)))
    frxAppendDiffFloat(s, frxDiffName(LineName, u".Width"), FWidth);
  return s;
}

// ---- frame -----------------------------------------------------------------------------------

const TClassInfo& TfrxFrame::StaticClassInfo() {
  using T = TfrxFrame;
  // Color, Style and Width are declared ahead of the line objects. Their setters overwrite the
  // lines, so line values have to be applied after them.
  static const TClassInfo* info =
      TClassBuilder<T>("TfrxFrame", &TPersistent::StaticClassInfo())
          .Int<&T::Color, &T::SetColor>("Color", 0)
          .Bool<&T::DropShadow, &T::SetDropShadow>("DropShadow", false)
          .Int<&T::ShadowColor, &T::SetShadowColor>("ShadowColor", 0)
          .Float<&T::ShadowWidth, &T::SetShadowWidth>("ShadowWidth")
          .Stored<&T::IsShadowWidthStored>()
          .Enum<&T::Style, &T::SetStyle>("Style", frxFrameStyleNames, fsSolid)
          .Set<&T::Typ, &T::SetTyp>("Typ", frxFrameTypeNames)
          .Stored<&T::IsTypStored>()
          .Float<&T::Width, &T::SetWidth>("Width")
          .Stored<&T::IsWidthStored>()
          .Object<&T::LeftLine, &T::SetLeftLine>("LeftLine")
          .Object<&T::TopLine, &T::SetTopLine>("TopLine")
          .Object<&T::RightLine, &T::SetRightLine>("RightLine")
          .Object<&T::BottomLine, &T::SetBottomLine>("BottomLine")
          .Build();
  return *info;
}

TfrxFrame::TfrxFrame() = default;

TfrxFrame::~TfrxFrame() = default;

void TfrxFrame::Assign(const TPersistent* Source) {
  auto* s = dynamic_cast<const TfrxFrame*>(Source);
  if (!s) return;
  FColor = s->FColor;
  FDropShadow = s->FDropShadow;
  FShadowColor = s->FShadowColor;
  FShadowWidth = s->FShadowWidth;
  FStyle = s->FStyle;
  FTyp = s->FTyp;
  FWidth = s->FWidth;
  FLeftLine.Assign(&s->FLeftLine);
  FTopLine.Assign(&s->FTopLine);
  FRightLine.Assign(&s->FRightLine);
  FBottomLine.Assign(&s->FBottomLine);
}

void TfrxFrame::SetColor(int32_t v) {
  FColor = v;
  // A value that a line had of its own is lost here, even when v equals the current frame colour.
  for (auto* l : {&FLeftLine, &FTopLine, &FRightLine, &FBottomLine}) l->SetColor(v);
}

void TfrxFrame::SetStyle(TfrxFrameStyle v) {
  FStyle = v;
  for (auto* l : {&FLeftLine, &FTopLine, &FRightLine, &FBottomLine}) l->SetStyle(v);
}

void TfrxFrame::SetWidth(double v) {
  FWidth = v;
  for (auto* l : {&FLeftLine, &FTopLine, &FRightLine, &FBottomLine}) l->SetWidth(v);
}

namespace {

bool SameLine(const TfrxFrameLine& a, const TfrxFrameLine& b) {
  // The comparison is exact and leaves out the owning frame, which can differ between two
  // otherwise equal lines.
  return a.Color() == b.Color() && a.Style() == b.Style() && a.Width() == b.Width();
}

}  // namespace

UnicodeString TfrxFrame::Diff(const TfrxFrame* AFrame) const {
  UnicodeString s;
  // Prepared objects nearly always keep their template's frame: a frame equal in every field
  // has nothing to write, which is settled here without building any attribute.
  if (FColor == AFrame->FColor && FDropShadow == AFrame->FDropShadow && FShadowColor == AFrame->FShadowColor &&
      FShadowWidth == AFrame->FShadowWidth && FStyle == AFrame->FStyle && FTyp == AFrame->FTyp &&
      FWidth == AFrame->FWidth && SameLine(FLeftLine, AFrame->FLeftLine) && SameLine(FTopLine, AFrame->FTopLine) &&
      SameLine(FRightLine, AFrame->FRightLine) && SameLine(FBottomLine, AFrame->FBottomLine))
    return s;
  // From here on at least one field differs. The frame-wide values must precede the lines in the
  // text, since applying Frame.Color resets the line colours.
  if (FColor != AFrame->FColor) s += frxDiffInt(u"Frame.Color", FColor);
  if (FDropShadow != AFrame->FDropShadow) s += frxDiffBool(u"Frame.DropShadow", FDropShadow);
  if (FShadowColor != AFrame->FShadowColor) s += frxDiffInt(u"Frame.ShadowColor", FShadowColor);
  if (frxFloatsDiffer(FShadowWidth, AFrame->FShadowWidth)) s += frxDiffFloat(u"Frame.ShadowWidth", FShadowWidth);
  if (FStyle != AFrame->FStyle) s += frxDiffInt(u"Frame.Style", FStyle);
  if (FTyp != AFrame->FTyp) s += frxDiffInt(u"Frame.Typ", FTyp);
  if (frxFloatsDiffer(FWidth, AFrame->FWidth)) s += frxDiffFloat(u"Frame.Width", FWidth);
  // These flags pick the reference for each line's values: its own frame if the frame-wide value
  // changed, the matching line of AFrame if not.
  const bool colorChanged = FColor != AFrame->FColor;
  const bool styleChanged = FStyle != AFrame->FStyle;
  const bool widthChanged = FWidth != AFrame->FWidth;
  s += FLeftLine.Diff(&AFrame->FLeftLine, u"Frame.LeftLine", colorChanged, styleChanged, widthChanged);
  s += FTopLine.Diff(&AFrame->FTopLine, u"Frame.TopLine", colorChanged, styleChanged, widthChanged);
  s += FRightLine.Diff(&AFrame->FRightLine, u"Frame.RightLine", colorChanged, styleChanged, widthChanged);
  s += FBottomLine.Diff(&AFrame->FBottomLine, u"Frame.BottomLine", colorChanged, styleChanged, widthChanged);
  return s;
}

}  // namespace vemora
