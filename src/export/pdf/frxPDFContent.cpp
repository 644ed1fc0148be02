// The page-content writer: how each exported view is drawn, the coordinates and dash patterns
// that every content writer shares, view frames and the recording of links.

#include <cmath>

#include "engine/frxPreviewPages.h"
#include "export/pdf/frxExportPDF.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/rtl/SysUtils.h"
#include "report/XMLItem.h"
#include "report/frxCheckBox.h"
#include "report/frxHyperlink.h"
#include "report/frxLineView.h"
#include "report/frxMemoView.h"
#include "report/frxReport.h"
#include "report/frxView.h"

namespace vemora {

// Report pixels become points at 0.75 each (96 to the inch against 72) and the left margin,
// already in points, is added: with a margin of 20, x = 100 gives 95.00.
std::string TfrxPDFExport::XText(double x) const { return FloatText(FMarginLeft + 0.75 * x); }

// PDF measures y upwards from the bottom of the page, report pixels run downwards from the top, so
// the offset is subtracted: with FHeight 842 and a top margin of 20, y = 100 gives 747.00.
std::string TfrxPDFExport::YText(double y) const { return FloatText(FHeight - FMarginTop - 0.75 * y); }

std::string TfrxPDFExport::PointText(double x, double y) const { return XText(x) + " " + YText(y); }

// Either part may be empty; the other then goes out alone, without a stray space.
void TfrxPDFExport::WriteOp(std::string_view Operands, std::string_view Operator) {
  if (Operands.empty()) {
    WriteAnsiLn(*OutStream, Operator);
  } else if (Operator.empty()) {
    WriteAnsiLn(*OutStream, Operands);
  } else {
    std::string s(Operands);
    s += ' ';
    s += Operator;
    WriteAnsiLn(*OutStream, s);
  }
}

void TfrxPDFExport::MoveTo(double x, double y) { WriteOp(PointText(x, y), "m"); }

void TfrxPDFExport::LineTo(double x, double y) { WriteOp(PointText(x, y), "l"); }

// A cubic Bezier: two control points, then the end point. It starts at the current point, so a
// MoveTo, LineTo or CurveTo has to come first.
void TfrxPDFExport::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  WriteOp(PointText(x1, y1) + " " + PointText(x2, y2) + " " + PointText(x3, y3), "c");
}

// Lengths follow the line width: at Width 1 a dash or gap is 6.00 and a dot 2.00. A lone number in
// the array serves as both dash and gap, so fsDash needs only one. Styles without a pattern,
// fsDouble included, get the empty array, which is a solid line.
std::string TfrxPDFExport::DashPattern(TfrxFrameStyle Style, double Width) {
  const std::string D = FloatText(6 * Width) + " ";
  const std::string G = FloatText(2 * Width) + " ";
  switch (Style) {
    case fsDash: return "[" + D + "] 0 d";
    case fsDot: return "[" + G + D + "] 0 d";
    case fsDashDot: return "[" + D + D + G + D + "] 0 d";
    case fsDashDotDot: return "[" + D + D + G + D + G + D + "] 0 d";
    default: return "[] 0 d";
  }
}

bool TfrxPDFExport::HasHtmlTags(TfrxCustomMemoView* Memo) const {
  if (!Memo->AllowHTMLTags() || !FTags) return false;
  // Any '<' counts, even in "a < b"; such a memo is then drawn as a picture instead of text.
  return Memo->Text().find(u'<') != UnicodeString::npos;
}

// Leaves wS and hS matching Obj too, whereas WriteViewContent postpones them and for memo text
// does not set them at all.
void TfrxPDFExport::BeginView(TfrxView* Obj) {
  BeginEdges(Obj);
  SetSizes();
}

void TfrxPDFExport::BeginEdges(TfrxView* Obj) {
  // Filled in place: the edge texts keep their room from view to view.
  auto SetNumber = [this](std::string& s, double v) {
    s.clear();
    FEdgeNumbers.Append(s, v);
  };
  FView = Obj;
  const double L = Obj->AbsLeft(), T = Obj->AbsTop(), W = Obj->Width(), H = Obj->Height();
  SetNumber(xL, FMarginLeft + 0.75 * L);
  SetNumber(xR, FMarginLeft + 0.75 * (L + W));
  // yT is numerically the larger of the two for a view with height, since y grows upwards here.
  SetNumber(yT, FHeight - FMarginTop - 0.75 * T);
  SetNumber(yB, FHeight - FMarginTop - 0.75 * (T + H));
}

// Reads FView, so BeginEdges has to run first.
void TfrxPDFExport::SetSizes() {
  wS.clear();
  FEdgeNumbers.Append(wS, 0.75 * FView->Width());
  hS.clear();
  FEdgeNumbers.Append(hS, 0.75 * FView->Height());
}

TfrxPDFExport::TViewKind TfrxPDFExport::KindOf(const TfrxComponent* Obj) {
  // A page holds hundreds of views of a handful of classes: the casts are made once per class,
  // and an object of that class is then cast statically.
  const std::type_info* type = &typeid(*Obj);
  // Types are compared by address. Should one class ever have two type_info objects, it merely
  // gets a second entry with the same kind.
  for (const auto& [t, kind] : FViewKinds)
    if (t == type) return kind;
  TViewKind kind = TViewKind::NotView;
  // The first matching cast wins, so the order decides the kind of a class that would satisfy
  // several of them.
  if (!dynamic_cast<const TfrxView*>(Obj)) kind = TViewKind::NotView;
  else if (dynamic_cast<const TfrxCustomMemoView*>(Obj)) kind = TViewKind::Memo;
  else if (dynamic_cast<const TfrxCustomLineView*>(Obj)) kind = TViewKind::Line;
  else if (dynamic_cast<const TfrxShapeView*>(Obj)) kind = TViewKind::Shape;
  else if (dynamic_cast<const TfrxCheckBoxView*>(Obj)) kind = TViewKind::CheckBox;
  else kind = TViewKind::Other;
  FViewKinds.emplace_back(type, kind);
  return kind;
}

// The edge texts come first because the link rectangles and the writers called below use them.
// Memo text, lines, shapes and check boxes return from their own case; whatever leaves the switch
// is drawn as a picture.
void TfrxPDFExport::WriteViewContent(TfrxView* Obj) {
  // The sizes are made when the view is not memo text, which has its own.
  BeginEdges(Obj);
  const double W = Obj->Width(), H = Obj->Height();

  // Links are recorded whether or not the view draws anything. Few views have a link: asking
  // for one would make it.
  const TfrxHyperlink* made = Obj->MadeHyperlink();
  // A hyperlink with a value takes precedence; the URL property is looked at only without one, so
  // a view records at most one link.
  if (made && !made->Value().empty()) {
    AddHyperlink(Obj->Hyperlink());
  } else {
    const UnicodeString url = Obj->URL();
    if (!url.empty()) AddUrlLink(url);
  }

  const TViewKind kind = KindOf(Obj);
  if (kind != TViewKind::Memo) SetSizes();
  switch (kind) {
    case TViewKind::Memo: {
      auto* memo = static_cast<TfrxCustomMemoView*>(Obj);
      const TBrushStyle bs = memo->BrushStyle();
      // Only plain or absent fills without tags can be drawn as text. A memo with a patterned
      // brush leaves the switch and becomes a picture.
      if ((bs == bsSolid || bs == bsClear) && !HasHtmlTags(memo)) {
        WriteMemoText(memo);
        return;
      }
      // Makes up for the sizes skipped above, before WritePicture runs.
      SetSizes();
      break;
    }
    case TViewKind::Line: WriteLine(static_cast<TfrxCustomLineView*>(Obj)); return;
    case TViewKind::Shape: WriteShape(static_cast<TfrxShapeView*>(Obj)); return;
    case TViewKind::CheckBox: WriteCheckBox(static_cast<TfrxCheckBoxView*>(Obj)); return;
    default:
      // The page background view is dropped unless the Background setting is on.
      if (Obj->Name() == u"_pagebackground" && !FBackground) return;
  }
  // Views without an area give no picture. Lines and shapes have returned by now, so a horizontal
  // line of zero height is not affected.
  if (H > 0 && W > 0) WritePicture(Obj);
}

// ---- frames ----------------------------------------------------------------------------------

void TfrxPDFExport::AppendFrameLine(std::string& s, int32_t Color, TfrxFrameStyle Style, double Width,
                                    std::string_view x1, std::string_view y1, std::string_view x2,
                                    std::string_view y2) {
  // Colour, dash and width of a frame line: the same three lines for nearly every line of a page,
  // made once for each new combination.
  if (!FFramePrefixValid || Color != FFramePrefixColor || Style != FFramePrefixStyle || Width != FFramePrefixWidth) {
    std::string& p = FFramePrefix;
    p = ColorText(Color);
    p += " RG\r\n";
    // fsDouble is stroked solid here: AppendFrame makes the double effect by calling this twice
    // with shifted coordinates.
    if (Style == fsDash || Style == fsDot || Style == fsDashDot || Style == fsDashDotDot)
      p += DashPattern(Style, Width);
    else
      p += "[] 0 d";
    p += "\r\n";
    // The width is given in pixels and written in points: 2 becomes 1.50.
    AppendFloatText(p, 0.75 * Width);
    p += " w\r\n";
    FFramePrefixColor = Color;
    FFramePrefixStyle = Style;
    FFramePrefixWidth = Width;
    FFramePrefixValid = true;
  }
  // Only the text is cached, not the viewer's graphics state: the prefix is repeated for each
  // line, so a line does not depend on the colour, dash or width that earlier operators left
  // behind.
  s += FFramePrefix;
  s.append(x1).append(" ").append(y1).append(" m\r\n");
  s.append(x2).append(" ").append(y2).append(" l\r\nS\r\n");
}

// The coordinates must not point into FLineBuffer, which is cleared before they are read.
void TfrxPDFExport::WriteFrameLine(int32_t Color, TfrxFrameStyle Style, double Width, std::string_view x1,
                                   std::string_view y1, std::string_view x2, std::string_view y2) {
  // One buffer for every frame line: a page holds thousands of them.
  FLineBuffer.clear();
  AppendFrameLine(FLineBuffer, Color, Style, Width, x1, y1, x2, y2);
  WriteAnsi(*OutStream, FLineBuffer);
}

void TfrxPDFExport::WriteFrame() {
  FLineBuffer.clear();
  AppendFrame(FLineBuffer);
  if (!FLineBuffer.empty()) WriteAnsi(*OutStream, FLineBuffer);
}

// Works on FView and its edge texts, so BeginEdges must have run for the view. Sides without
// double lines share their edge with the view; double sides are drawn as pairs around or inside
// it. Coordinates stay in report pixels until XText and YText convert them.
void TfrxPDFExport::AppendFrame(std::string& out) {
  TfrxFrame* f = FView->Frame();
  const TfrxFrameTypes typ = f->Typ();
  if (typ == 0 || f->Color() == clNone) return;
  const double L = FView->AbsLeft(), T = FView->AbsTop(), W = FView->Width(), H = FView->Height();
  // Widths up to 1 count as 0 in the corner arithmetic only; the line is still stroked with its
  // real width.
  auto thin = [](double w) { return w <= 1 ? 0.0 : w; };
  const double lw = thin(f->LeftLine()->Width()), rw = thin(f->RightLine()->Width());
  const double tw = thin(f->TopLine()->Width()), bw = thin(f->BottomLine()->Width());
  // With a drop shadow the right and bottom sides move inwards by its width, leaving that strip
  // free: T = 10, H = 50 and S = 4 put the bottom side at 56 instead of 60.
  const double S = f->DropShadow() ? f->ShadowWidth() : 0.0;
  const bool shadow = f->DropShadow();
  const bool hasLeft = typ & frxFrameTypeBit(ftLeft), hasRight = typ & frxFrameTypeBit(ftRight);
  const bool hasTop = typ & frxFrameTypeBit(ftTop), hasBottom = typ & frxFrameTypeBit(ftBottom);
  auto line = [&](TfrxFrameLine* fl, std::string_view x1, std::string_view y1, std::string_view x2,
                  std::string_view y2) { AppendFrameLine(out, fl->Color(), fl->Style(), fl->Width(), x1, y1, x2, y2); };

  // The single lines of the usual frame.
  const std::string yEnd = S != 0 ? YText(T + H - S) : std::string();
  const std::string xEnd = S != 0 ? XText(L + W - S) : std::string();
  const std::string_view yE = S != 0 ? std::string_view(yEnd) : std::string_view(yB);
  const std::string_view xE = S != 0 ? std::string_view(xEnd) : std::string_view(xR);
  // A single left side is the same with or without double neighbours, so it is drawn before the
  // two cases part.
  if (hasLeft && f->LeftLine()->Style() != fsDouble) line(f->LeftLine(), xL, yT, xL, yE);
  const bool anyDouble = (hasLeft && f->LeftLine()->Style() == fsDouble) ||
                         (hasRight && f->RightLine()->Style() == fsDouble) ||
                         (hasTop && f->TopLine()->Style() == fsDouble) ||
                         (hasBottom && f->BottomLine()->Style() == fsDouble);
  if (!anyDouble) {
    if (hasRight) line(f->RightLine(), xE, yT, xE, yE);
    if (hasTop || hasBottom) {
      // Thin sides end where the view does: those are the edge texts already made.
      const std::string x1 = lw != 0 ? XText(L - lw / 2) : std::string();
      const std::string x2 = rw != 0 || S != 0 ? XText(L + W + rw / 2 - S) : std::string();
      const std::string_view x1v = lw != 0 ? std::string_view(x1) : std::string_view(xL);
      const std::string_view x2v = rw != 0 || S != 0 ? std::string_view(x2) : std::string_view(xR);
      if (hasTop) line(f->TopLine(), x1v, yT, x2v, yT);
      if (hasBottom) line(f->BottomLine(), x1v, yE, x2v, yE);
    }
    return;
  }

  // Double sides: an outer and an inner line each, ending where the neighbouring sides allow.
  const std::string a1 = XText(L - lw / 2), a2 = XText(L + lw / 2 + 2);
  const std::string b1 = shadow ? XText(L + W - rw / 2 - S) : XText(L + W + rw / 2);
  // With a shadow the whole right pair lies inside the shortened edge: L + W = 300, rw = 2 and S =
  // 4 give centres 295 and 291, covering 294 to 296 and 290 to 292.
  const std::string b2 = shadow ? XText(L + W - 1.5 * rw - S - 2) : XText(L + W - rw / 2 - 2);
  const std::string c1 = YText(T - tw / 2), c2 = YText(T + tw / 2 + 2);
  const std::string d1 = shadow ? YText(T + H - bw / 2 - S) : YText(T + H + bw / 2);
  const std::string d2 = shadow ? YText(T + H - 1.5 * bw - S - 2) : YText(T + H - bw / 2 - 2);
  // Horizontal ends reach the far side of the vertical strokes, not their centres: in the example
  // with L = 100 the outer line starts at 98 and the inner one at 102.
  const std::string e1 = XText(L - lw), e2 = XText(L + 2);
  const std::string f1 = shadow ? XText(L + W - S) : XText(L + W + rw);
  const std::string f2 = shadow ? XText(L + W - rw - S - 2) : XText(L + W - 2);
  if (hasLeft && f->LeftLine()->Style() == fsDouble) {
    line(f->LeftLine(), a1, c1, a1, d1);
    // The inner line stops at the inner horizontal position where there is a top or bottom side,
    // and runs on to the outer end where there is none.
    line(f->LeftLine(), a2, hasTop ? c2 : c1, a2, hasBottom ? d2 : d1);
  }
  if (hasRight) {
    TfrxFrameLine* fl = f->RightLine();
    if (fl->Style() != fsDouble) {
      line(fl, xE, yT, xE, yE);
    } else {
      line(fl, b1, c1, b1, d1);
      line(fl, b2, hasTop ? c2 : c1, b2, hasBottom ? d2 : d1);
    }
  }
  const std::string x1 = XText(L - lw / 2), x2 = XText(L + W + rw / 2 - S);
  if (hasTop) {
    TfrxFrameLine* fl = f->TopLine();
    if (fl->Style() != fsDouble) {
      line(fl, x1, yT, x2, yT);
    } else {
      line(fl, e1, c1, f1, c1);
      // The same rule for the inner horizontal line, with the left and right sides deciding its
      // ends.
      line(fl, hasLeft ? e2 : e1, c2, hasRight ? f2 : f1, c2);
    }
  }
  if (hasBottom) {
    TfrxFrameLine* fl = f->BottomLine();
    if (fl->Style() != fsDouble) {
      line(fl, x1, yE, x2, yE);
    } else {
      line(fl, e1, d1, f1, d1);
      line(fl, hasLeft ? e2 : e1, d2, hasRight ? f2 : f1, d2);
    }
  }
}

// ---- links -----------------------------------------------------------------------------------

void TfrxPDFExport::AddHyperlink(TfrxHyperlink* H) {
  switch (H->Kind()) {
    case hkURL: AddUriLink(H->Value()); break;
    case hkAnchor: {
      auto* pages = Report() ? dynamic_cast<TfrxPreviewPages*>(Report()->PreviewPages()) : nullptr;
      TfrxXMLItem* anchor = pages ? pages->FindAnchor(H->Value()) : nullptr;
      // Without a report, prepared pages or a matching anchor no link is recorded. The anchor's
      // page is passed on as an index, with no 1 taken off.
      if (anchor) AddGoToLink(StrToInt(anchor->GetProp(u"page")), StrToFloat(anchor->GetProp(u"top")));
      break;
    }
    case hkPageNumber: {
      const int32_t n = StrToInt(H->Value());
      const int32_t count = Report() && Report()->PreviewPages() ? Report()->PreviewPages()->Count() : 0;
      // Page numbers start at 1 and indexes at 0; numbers past the end go to the last page. With 5
      // pages, 3 gives index 2 and 9 gives index 4.
      AddGoToLink(n > count ? count - 1 : n - 1, 0);
      break;
    }
    default: break;
  }
}

// The first character picks the target: "#name" is an anchor, "@3" is page index 2, anything else
// is a URI. The anchor goes through a temporary hyperlink so that AddHyperlink does the lookup.
void TfrxPDFExport::AddUrlLink(const UnicodeString& URL) {
  if (!URL.empty() && URL[0] == u'#') {
    TfrxHyperlink anchor;
    anchor.SetKind(hkAnchor);
    anchor.SetValue(URL.substr(1));
    AddHyperlink(&anchor);
  } else if (!URL.empty() && URL[0] == u'@') {
    AddGoToLink(StrToInt(URL.substr(1)) - 1, 0);
  } else {
    AddUriLink(URL);
  }
}

void TfrxPDFExport::AddUriLink(const UnicodeString& Target) {
  TfrxPDFAnnot annot;
  // The number is taken now because the page has to refer to the annotation before its object is
  // written at Finish.
  annot.Number = NewObject();
  WriteAnsiLn(FPageAnnots, ObjRef(annot.Number));
  annot.Rect = xL + " " + yB + " " + xR + " " + yT;
  std::string quoted = QuotePdfString(Target);
  // A backslash starts an escape in a PDF literal string, so each one is doubled. The extra i++
  // steps over the inserted character; otherwise the loop would meet the same backslash again
  // without end.
  for (size_t i = 0; i < quoted.size(); ++i)
    if (quoted[i] == '\\') quoted.insert(i++, 1, '\\');
  annot.Hyperlink = std::move(quoted);
  FAnnots.push_back(std::move(annot));
}

// Hyperlink stays empty, which marks the record as a link into the document. The rectangle is the
// current view's, as for a URI.
void TfrxPDFExport::AddGoToLink(int32_t PageIndex, double Top) {
  TfrxPDFAnnot annot;
  annot.Number = NewObject();
  WriteAnsiLn(FPageAnnots, ObjRef(annot.Number));
  annot.Rect = xL + " " + yB + " " + xR + " " + yT;
  annot.DestPage = PageIndex;
  // Same flip as YText, rounded to whole points: with FHeight 842 and a top margin of 20, Top =
  // 100 gives 747.
  annot.DestY = static_cast<int32_t>(std::nearbyint(FHeight - FMarginTop - 0.75 * Top));
  FAnnots.push_back(std::move(annot));
}

}  // namespace vemora
