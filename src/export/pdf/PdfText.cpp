#include "export/pdf/PdfText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>

#include "export/pdf/frxExportPDF.h"
#include "export/pdf/frxPDFFont.h"
#include "platform/graphics/Colors.h"
#include "platform/rtl/Math.h"
#include "report/DrawText.h"
#include "report/frxHighlight.h"
#include "report/frxMemoView.h"

namespace vemora {

void AppendNumber(std::string& out, double value) {
  // Page content holds hundreds of numbers per memo. Most are well away from a tie between two
  // hundredths: value * 100 is then rounded here, halves up, which is what the exact conversion
  // gives (the product is off by far less than 1e-6 below 1e15). Values next to a tie, and the
  // huge ones, go to the exact conversion.
  const double scaled = std::fabs(value) * 100;
  if (scaled < 1e15) {
    const auto cents = static_cast<uint64_t>(scaled + 0.5);
    const double off = scaled - static_cast<double>(cents);  // in [-0.5, 0.5)
    if (off > -0.5 + 1e-6 && off < 0.5 - 1e-6) {
      // Two digits at a time.
      static constexpr char kPairs[] =
          "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
          "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
          "8081828384858687888990919293949596979899";
      char buf[24];
      char* p = buf + sizeof buf;
      uint64_t n = cents;
      auto pair = [&p](uint64_t d) {
        p -= 2;
        std::memcpy(p, kPairs + 2 * d, 2);
      };
      pair(n % 100);
      n /= 100;
      *--p = '.';
      while (n >= 100) {
        pair(n % 100);
        n /= 100;
      }
      if (n >= 10) pair(n);
      else *--p = static_cast<char>('0' + n);
      if (std::signbit(value)) *--p = '-';
      out.append(p, static_cast<size_t>(buf + sizeof buf - p));
      return;
    }
  }
  // Room for the longest double in fixed notation (309 digits before the point).
  char buf[352];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
  if (ec != std::errc()) {
    out += "0.00";
    return;
  }
  out.append(buf, end);
}

std::string NumberText(double value) {
  std::string s;
  AppendNumber(s, value);
  return s;
}

namespace {

bool InRange(int32_t rotation, int32_t from, int32_t to) { return rotation >= from && rotation <= to; }

// The per-memo values and the placement rules.
class TMemoTextWriter {
 public:
  TMemoTextWriter(TfrxCustomMemoView& memo, TfrxPDFTextTarget& target) : M(memo), Target(target) {}
  void Write();

 private:
  std::string& N(double v) {
    AppendNumber(Buf, v);
    return Buf;
  }
  void Text(std::string_view s) { Buf += s; }
  void X(double x) { AppendNumber(Buf, MarginLeft + 0.75 * x); }
  void Y(double y) { AppendNumber(Buf, PageHeight - MarginTop - 0.75 * y); }
  void Flush() {
    if (!Buf.empty()) Target.WriteContent(Buf);
    Buf.clear();
  }
  void WriteOp(std::string_view operands, std::string_view op) {
    if (operands.empty()) Buf += op;
    else if (op.empty()) Buf += operands;
    else {
      Buf += operands;
      Buf += ' ';
      Buf += op;
    }
    Buf += "\r\n";
  }
  double LineStartX(double a, double aw) const;
  double RotatedLineStartX(double h) const;
  double LineBaseY(double a, double b, int k, int n) const;
  double RotatedLineBaseY(double h, int k, int n) const;
  void WriteLine(TfrxPDFFont& F, const UnicodeString& line, int k, int n, int flags, bool unwrapped);

  TfrxCustomMemoView& M;
  TfrxPDFTextTarget& Target;
  std::string Buf;
  double PageHeight = 0, MarginLeft = 0, MarginTop = 0;
  double L = 0, T = 0, W = 0, H = 0, Wp = 0, Hp = 0, FW = 0, SW = 0, LH = 0;
  int32_t S = 0;
  double Spc = 0, Tw = 0;
  int32_t FontColor = 0;
  bool SimBold = false, SimItalic = false;
};

double TMemoTextWriter::LineStartX(double a, double aw) const {
  switch (M.HAlign()) {
    case haLeft: return a;
    case haRight: return a + aw - Tw;
    case haCenter: return a + (aw - Tw) / 2;
    case haBlock:
      if (!M.RTLReading()) return a;
      // Short right-to-left lines are set flush right.
      return (aw != 0 && (aw - Tw) / aw < 0.05) ? a : a + aw - Tw;
  }
  return a;
}

double TMemoTextWriter::RotatedLineStartX(double h) const {
  switch (M.HAlign()) {
    case haRight: return h - Tw;
    case haCenter: return -Tw / 2;
    default: return -h;
  }
}

double TMemoTextWriter::LineBaseY(double a, double b, int k, int n) const {
  if (k > n) k = 0;
  switch (M.VAlign()) {
    case vaBottom: return a + b - LH * (n - k - 1);
    case vaCenter: return a + (b - LH * n) / 2 + LH * (k + 1);
    default: return a + LH * (k + 1);
  }
}

double TMemoTextWriter::RotatedLineBaseY(double h, int k, int n) const {
  if (k > n) k = 0;
  switch (M.VAlign()) {
    case vaBottom: return h - LH * (n - k - 1);
    case vaCenter: return -LH * n / 2 + LH * (k + 1);
    default: return -h + LH * (k + 1);
  }
}

void TMemoTextWriter::Write() {
  PageHeight = Target.PageHeight();
  MarginLeft = Target.MarginLeft();
  MarginTop = Target.MarginTop();
  TfrxFrame& frame = *M.Frame();
  L = M.AbsLeft();
  T = M.AbsTop();
  W = M.Width();
  H = M.Height();
  FW = frame.Width();
  SW = frame.ShadowWidth();
  Wp = W;
  Hp = H;
  if (frame.DropShadow()) {
    Wp -= SW;
    Hp -= SW;
  }

  Text("q\r\n");
  X(L - FW);
  Text(" ");
  Y(T + H + FW);
  Text(" ");
  N((2 * FW + W) * 0.75) += " ";
  N((2 * FW + H) * 0.75) += " re\r\nW\r\nn\r\n";

  // Edge texts: with a shadow the right and bottom edges are those of the shadowed box.
  std::string xL, yB, wS, hS;
  AppendNumber(xL, MarginLeft + 0.75 * L);
  AppendNumber(yB, PageHeight - MarginTop - 0.75 * (T + Hp));
  AppendNumber(wS, 0.75 * Wp);
  AppendNumber(hS, 0.75 * Hp);
  if (frame.DropShadow()) {
    const std::string shadow = Target.ColorText(frame.ShadowColor());
    Text(shadow + " rg\r\n" + shadow + " RG\r\n");
    X(L + Wp);
    Text(" ");
    Y(T + Hp + SW);
    Text(" ");
    N(0.75 * SW) += " ";
    N(0.75 * Hp) += " re\r\nB\r\n";
    X(L + SW);
    Text(" ");
    Y(T + Hp + SW);
    Text(" ");
    N(0.75 * Wp) += " ";
    N(0.75 * SW) += " re\r\nB\r\n";
  }

  TfrxDrawText& dt = M.DrawTextObject();
  dt.Lock();
  std::unique_lock<std::recursive_mutex> exportLock(PdfExportLock());
  struct TUnlock {
    TfrxDrawText& Dt;
    std::unique_lock<std::recursive_mutex>& Lock;
    ~TUnlock() {
      Dt.Unlock();
      Lock.unlock();
    }
  } unlock{dt, exportLock};

  // The first highlight, when the memo has one (asking for it would make one).
  TfrxHighlight* highlight = M.Highlights()->Count() > 0 ? M.Highlight() : nullptr;
  if (highlight && highlight->Active() && highlight->Font()) {
    M.Font()->Assign(highlight->Font());
    M.SetColor(highlight->Color());
  }
  const TFont& font = *M.Font();
  dt.SetFont(font);
  dt.SetOptions(M.WordWrap(), M.AllowHTMLTags(), M.RTLReading(), M.WordBreak(), M.Clipped(), M.Wysiwyg(), M.Rotation());
  dt.SetGaps(M.ParagraphGap(), M.CharSpacing(), M.LineSpacing());
  {
    const TfrxFrameTypes typ = frame.Typ();
    int32_t l = static_cast<int32_t>(Round(L)), t = static_cast<int32_t>(Round(T));
    int32_t r = static_cast<int32_t>(Round(l + W)), b = static_cast<int32_t>(Round(t + H));
    if (typ & frxFrameTypeBit(ftLeft)) l += static_cast<int32_t>(Round((FW - 1) / 2));
    if (typ & frxFrameTypeBit(ftRight)) r -= static_cast<int32_t>(Round(FW / 2));
    if (typ & frxFrameTypeBit(ftTop)) t += static_cast<int32_t>(Round((FW - 1) / 2));
    if (typ & frxFrameTypeBit(ftBottom)) b -= static_cast<int32_t>(Round(FW / 2));
    const int32_t gx = static_cast<int32_t>(Round(M.GapX())), gy = static_cast<int32_t>(Round(M.GapY()));
    const TRect box{l + gx, t + gy, r - gx + 1, b - gy + 1};
    dt.SetDimensions(1, 1, 1, box, box);
  }
  dt.SetText(*M.Memo(), false);
  LH = dt.LineHeight();
  S = font.Size();

  if (M.Color() != clNone) {
    Text(Target.ColorText(M.Color()));
    Text(" rg\r\n");
    Text(xL);
    Text(" ");
    Text(yB);
    Text(" ");
    Text(wS);
    Text(" ");
    Text(hS);
    Text(" re\r\nf\r\n");
  }
  Flush();
  Target.WriteFrame();

  const int32_t rotation = M.Rotation();
  if (rotation >= 1) {
    const double a = rotation * M_PI / 180, c = std::cos(a), s = std::sin(a);
    double ox, oy;
    if (rotation == 90) {
      ox = L + (W + 0.8 * S) / 2;
      oy = T + H / 2;
    } else if (rotation == 180) {
      ox = L + (W + 0.8 * S) / 2;
      oy = T + H / 2 - M.GapY() - (M.Memo()->Count() == 1 ? 2 : 0);
    } else if (rotation == 270) {
      ox = L + (W - 0.8 * S) / 2;
      oy = T + H / 2;
    } else {
      const bool sideways = InRange(rotation, 45, 135) || InRange(rotation, 225, 315);
      const double p = sideways ? H : W, q = sideways ? W : H;
      ox = L + (p * c + q * s) / 2;
      oy = T + (p * s + q * c) / 2;
    }
    N(c) += " ";
    N(s) += " ";
    N(-s) += " ";
    N(c) += " ";
    X(ox);
    Text(" ");
    Y(oy);
    Text(" cm\r\n");
  }

  if (M.Underlines() && LH > 0) {
    const int n = static_cast<int>(std::trunc(H / LH));
    std::string xR;
    AppendNumber(xR, MarginLeft + 0.75 * (L + Wp));
    for (int i = 0; i < n; ++i) {
      std::string y;
      AppendNumber(y, PageHeight - MarginTop - 0.75 * (T + M.GapY() + (i + 1) * LH - M.LineSpacing() + 1));
      Text(Target.ColorText(frame.Color()) + " RG\r\n");
      N(0.75 * FW) += " w\r\n";
      Text(xL + " " + y + " m\r\n" + xR + " " + y + " l\r\nS\r\n");
    }
  }

  TfrxWideStrings& lines = dt.Text();
  const int n = lines.Count();
  if (n > 0) {
    const bool unwrapped = n == M.Memo()->Count();
    TfrxPDFFont& F = *Target.PageFont(font);
    FontColor = font.Color() == clNone ? clBlack : font.Color();
    SimBold = (font.Style() & (1 << fsBold)) && IsSimulatedStyleFont(font.Name());
    SimItalic = (font.Style() & (1 << fsItalic)) && IsSimulatedStyleFont(font.Name());
    Text(F.Name);
    Text(" ");
    // A little under the nominal size, so that lines measured by the layout's rounding fit.
    N(std::trunc((S - S * 0.00357) * 10) / 10) += " Tf\r\n";
    Text(Target.ColorText(FontColor));
    Text(" rg\r\n");
    Spc = 0.75 * M.CharSpacing();
    if (Spc != 0) N(Spc) += " Tc\r\n";
    for (int k = 0; k < n; ++k) {
      UnicodeString line = lines.Get(k);
      if (line.empty()) continue;
      WriteLine(F, line, k, n, unwrapped ? 0 : TfrxDrawText::ParagraphFlags(lines, k), unwrapped);
    }
  }
  Text("Q\r\n");
  Flush();
}

void TMemoTextWriter::WriteLine(TfrxPDFFont& F, const UnicodeString& line, int k, int n, int flags, bool unwrapped) {
  const double g = unwrapped ? (k == 0 ? M.ParagraphGap() : 0) : ((flags & 1) ? M.ParagraphGap() : 0);
  const double spx = M.HAlign() == haRight ? Spc : 0;
  const UnicodeString& G = F.RemapString(line, M.RTLReading());
  const double len = static_cast<double>(line.size());
  Tw = std::round(F.LastRemappedStrWidth / 0.75 * 10000) / 10000 / 1000 * S;
  const int32_t rotation = M.Rotation();
  double x, y, aw;
  if (rotation < 1) {
    aw = Wp - 2 * M.GapX() - g;
    x = MarginLeft + 0.75 * LineStartX(L + M.GapX() + g, aw) - spx * (len - 1);
    y = PageHeight - MarginTop - 0.75 * (LineBaseY(T + M.GapY() - 0.1 * S, Hp - 2 * M.GapY(), k, n) - M.LineSpacing());
  } else {
    const bool sideways = InRange(rotation, 45, 135) || InRange(rotation, 225, 315);
    const double p = sideways ? Hp : Wp, q = sideways ? Wp : Hp;
    aw = p;
    x = -spx * (len - 1) + 0.75 * RotatedLineStartX(p / 2);
    y = -0.75 * RotatedLineBaseY(q / 2, k, n) + 0.4 * S;
  }
  Text("BT\r\n");
  N(x) += " ";
  N(y) += " Td\r\n";
  if (SimItalic) {
    Text("1 0 0.3333 1 ");
    N(x) += " ";
    N(y) += " Tm\r\n";
  }
  if (SimBold) {
    Text("2 Tr ");
    N(S / 35.0) += " w ";
    Text(Target.ColorText(FontColor) + " RG\r\n");
  }
  const bool paragraphEnd = unwrapped || (flags & 2);
  if (M.HAlign() == haBlock && !paragraphEnd && F.LastRemappedStrSpacesCount > 0) {
    Tw = aw;
    const double adj =
        (F.LastRemappedStrWidth - (aw - 2 * M.GapX() - M.CharSpacing() * (len - 1)) * 750 / S) / F.LastRemappedStrSpacesCount;
    Text("[<" + TfrxPDFExport::HexTextSpaced(line, G, adj) + ">] TJ\r\nET\r\n");
  } else {
    Text("<");
    TfrxPDFExport::AppendHexText(Buf, G);
    Text("> Tj\r\nET\r\n");
  }
  if (SimBold) Text("0 Tr\r\n");
  const TFontStyles style = M.Font()->Style();
  if (style & (1 << fsUnderline)) {
    WriteOp("", "[] 0 d");
    WriteOp(Target.ColorText(M.Font()->Color()), "RG");
    WriteOp(NumberText(0.08 * S), "w");
    WriteOp(NumberText(x) + " " + NumberText(y - 0.12 * S), "m");
    WriteOp(NumberText(x + 0.75 * Tw) + " " + NumberText(y - 0.12 * S), "l");
    WriteOp("", "S");
  }
  if (style & (1 << fsStrikeOut)) {
    Text(Target.ColorText(M.Font()->Color()) + " RG\r\n");
    N(0.08 * S) += " w\r\n";
    N(x) += " ";
    N(y + 0.28 * S) += " m\r\n";
    N(x + 0.75 * Tw) += " ";
    N(y + 0.28 * S) += " l\r\nS\r\n";
  }
}

}  // namespace

void WriteMemoText(TfrxCustomMemoView& memo, TfrxPDFTextTarget& target) { TMemoTextWriter(memo, target).Write(); }

}  // namespace vemora
