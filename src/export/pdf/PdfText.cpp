#include "export/pdf/PdfText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

#include "export/pdf/frxExportPDF.h"
#include "export/pdf/frxPDFFont.h"
#include "platform/graphics/Colors.h"
#include "platform/rtl/Math.h"
#include "report/DrawText.h"
#include "report/frxHighlight.h"
#include "report/frxMemoView.h"

namespace vemora {

namespace {

// Writes the number text of value ending at end; returns its start, or null for the values that
// go to the exact conversion.
char* FormatNumber(char* end, double value) {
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
      char* p = end;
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
      return p;
    }
  }
  return nullptr;
}

// The longest text FormatNumber writes: 15 digits, the point and a sign.
constexpr size_t kShortNumber = 24;

}  // namespace

void AppendNumber(std::string& out, double value) {
  char shortText[kShortNumber];
  if (const char* p = FormatNumber(shortText + sizeof shortText, value)) {
    out.append(p, static_cast<size_t>(shortText + sizeof shortText - p));
    return;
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

void TfrxPDFNumberCache::Append(std::string& out, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  TEntry& e = FEntries[(bits * 0x9E3779B97F4A7C15ull) >> (64 - kBits)];
  if (e.Length != 0 && e.Bits == bits) {
    out.append(e.Text, e.Length);
    return;
  }
  char buf[kShortNumber];
  const char* p = FormatNumber(buf + sizeof buf, value);
  if (!p || static_cast<size_t>(buf + sizeof buf - p) > sizeof e.Text) {
    AppendNumber(out, value);
    return;
  }
  e.Bits = bits;
  e.Length = static_cast<uint8_t>(buf + sizeof buf - p);
  std::memcpy(e.Text, p, e.Length);
  out.append(e.Text, e.Length);
}

std::string NumberText(double value) {
  std::string s;
  AppendNumber(s, value);
  return s;
}

namespace {

bool InRange(int32_t rotation, int32_t from, int32_t to) { return rotation >= from && rotation <= to; }

// One display line of a memo, as places in its text's buffer: its text, and its glyphs with their
// width and count of spaces (RemapString's results) in the font of the text; with its paragraph
// flags as the line writer takes them.
struct TLaidLine {
  uint32_t TextStart = 0, TextLength = 0;
  uint32_t GlyphStart = 0, GlyphLength = 0;
  int32_t Width = 0;
  int32_t Spaces = 0;
  int Flags = 0;
};

// Everything besides the text and the font name that the layout's lines, flags and line height
// and the shaping depend on.
struct TLayoutKey {
  const TfrxDrawText* Layout = nullptr;
  int32_t FontSize = 0;
  TFontStyles FontStyle = 0;
  uint8_t Charset = 0;
  uint8_t Pitch = 0;
  int32_t Orientation = 0;
  bool DefaultCharset = false;
  bool WordWrap = false, HTMLTags = false, WordBreak = false, RTL = false;
  int32_t Rotation = 0;
  int32_t Width = 0, Height = 0;
  double ParagraphGap = 0, CharSpacing = 0, LineSpacing = 0;
  bool operator==(const TLayoutKey&) const = default;
};

uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h;
}

uint64_t DoubleBits(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

uint64_t HashOf(const TLayoutKey& k, const UnicodeString& fontName, const TfrxWideStrings& source) {
  const std::hash<UnicodeStringView> text;
  uint64_t h = reinterpret_cast<uintptr_t>(k.Layout);
  h = Mix(h, static_cast<uint64_t>(static_cast<uint32_t>(k.FontSize)) | static_cast<uint64_t>(k.FontStyle) << 32 |
                 static_cast<uint64_t>(k.Charset) << 40 | static_cast<uint64_t>(k.Pitch) << 48);
  h = Mix(h, static_cast<uint64_t>(static_cast<uint32_t>(k.Orientation)) |
                 static_cast<uint64_t>(static_cast<uint32_t>(k.Rotation)) << 32);
  h = Mix(h, static_cast<uint64_t>(k.DefaultCharset) | k.WordWrap << 1 | k.HTMLTags << 2 | k.WordBreak << 3 |
                 k.RTL << 4);
  h = Mix(h, static_cast<uint64_t>(static_cast<uint32_t>(k.Width)) |
                 static_cast<uint64_t>(static_cast<uint32_t>(k.Height)) << 32);
  h = Mix(h, DoubleBits(k.ParagraphGap));
  h = Mix(h, DoubleBits(k.CharSpacing));
  h = Mix(h, DoubleBits(k.LineSpacing));
  h = Mix(h, text(fontName));
  const int n = source.Count();
  h = Mix(h, static_cast<uint64_t>(n));
  for (int i = 0; i < n; ++i) h = Mix(h, text(source.Line(i)));
  return h;
}

// A memo's text as laid out (and, once written, shaped). A lookup that finds it reads this entry
// and its one buffer only: the memo's lines, the display lines and the glyphs all lie in Chars.
// What a lookup reads comes first, and an entry starts on a cache line.
struct alignas(64) TLaidText {
  TLayoutKey Key;
  UnicodeString Chars;
  UnicodeString FontName;
  TfrxPDFFont* Font = nullptr;  // the font of the glyphs; none before the first shaping
  double LineHeight = 0;
  uint32_t SourceLength = 0;    // the memo's lines, one after the other, at the start of Chars
  uint32_t SourceLines = 0;
  uint32_t LineCount = 0;
  bool Unwrapped = false;  // as many display lines as memo lines: no flags, first-line indent only
  TLaidLine FirstLine;                    // display line 0
  std::vector<TLaidLine> MoreLines;       // display lines 1 and on
  std::vector<uint32_t> SourceLengths;    // of each memo line, when there are several

  TLaidLine& Line(uint32_t k) { return k == 0 ? FirstLine : MoreLines[k - 1]; }
  UnicodeStringView TextOf(const TLaidLine& l) const { return UnicodeStringView(Chars).substr(l.TextStart, l.TextLength); }
  UnicodeStringView GlyphsOf(const TLaidLine& l) const {
    return UnicodeStringView(Chars).substr(l.GlyphStart, l.GlyphLength);
  }

  void SetSource(const TfrxWideStrings& source) {
    const int n = source.Count();
    Chars.clear();
    SourceLengths.clear();
    for (int i = 0; i < n; ++i) {
      const UnicodeString& line = source.Line(i);
      Chars += line;
      if (n > 1) SourceLengths.push_back(static_cast<uint32_t>(line.size()));
    }
    SourceLength = static_cast<uint32_t>(Chars.size());
    SourceLines = static_cast<uint32_t>(n);
  }

  bool SameSource(const TfrxWideStrings& source) const {
    const int n = source.Count();
    if (SourceLines != static_cast<uint32_t>(n)) return false;
    if (n == 1) return UnicodeStringView(Chars).substr(0, SourceLength) == UnicodeStringView(source.Line(0));
    size_t at = 0;
    for (int i = 0; i < n; ++i) {
      const UnicodeString& line = source.Line(i);
      if (SourceLengths[static_cast<size_t>(i)] != line.size() ||
          UnicodeStringView(Chars).substr(at, line.size()) != UnicodeStringView(line))
        return false;
      at += line.size();
    }
    return true;
  }

  bool Matches(const TLayoutKey& key, const UnicodeString& fontName, const TfrxWideStrings& source) const {
    return Key == key && FontName == fontName && SameSource(source);
  }

  // The display lines of the layout, after the memo's lines (SetSource first).
  void SetLines(const TfrxWideStrings& lines, int sourceCount) {
    Chars.resize(SourceLength);
    const int n = lines.Count();
    LineCount = static_cast<uint32_t>(n);
    Unwrapped = n == sourceCount;
    MoreLines.resize(n > 1 ? static_cast<size_t>(n - 1) : 0);
    for (int k = 0; k < n; ++k) {
      TLaidLine& l = Line(static_cast<uint32_t>(k));
      const UnicodeString& text = lines.Line(k);
      l = TLaidLine{};
      l.TextStart = static_cast<uint32_t>(Chars.size());
      l.TextLength = static_cast<uint32_t>(text.size());
      l.Flags = Unwrapped ? 0 : TfrxDrawText::ParagraphFlags(lines, k);
      Chars += text;
    }
  }
};

}  // namespace

// Set-associative: a text's hash picks a set of a few entries, and a new text takes the place of
// the one of them used longest ago, so that texts that recur keep their place while values seen
// once (running numbers, totals) pass through. The hashes and times of a set lie side by side, so
// that a lookup reads one entry only, the one whose hash matches.
struct TfrxPDFTextCache::TImpl {
  static constexpr size_t kSets = 2048, kWays = 4;
  struct alignas(64) TSet {
    uint64_t Hash[kWays] = {};
    uint64_t Stamp[kWays] = {};  // time of last use; 0 for a free entry
  };
  std::vector<TSet> Sets;          // made on first use
  std::vector<TLaidText> Entries;  // kWays per set
  uint64_t Clock = 0;

  // A lookup in three steps that hide the memory's delay behind other work: the hashes of the
  // text's set; the entries whose hash matches; their texts.
  void PrefetchSet(uint64_t hash) const {
    if (!Sets.empty()) __builtin_prefetch(&Sets[hash & (kSets - 1)]);
  }
  void PrefetchEntries(uint64_t hash) const {
    if (Sets.empty()) return;
    const size_t set = hash & (kSets - 1);
    for (size_t w = 0; w < kWays; ++w)
      if (Sets[set].Hash[w] == hash) {
        const char* e = reinterpret_cast<const char*>(&Entries[set * kWays + w]);
        for (size_t at = 0; at < sizeof(TLaidText); at += 64) __builtin_prefetch(e + at);
      }
  }
  void PrefetchTexts(uint64_t hash) const {
    if (Sets.empty()) return;
    const size_t set = hash & (kSets - 1);
    for (size_t w = 0; w < kWays; ++w)
      if (Sets[set].Hash[w] == hash) __builtin_prefetch(Entries[set * kWays + w].Chars.data());
  }

  TLaidText* Find(uint64_t hash, const TLayoutKey& key, const UnicodeString& fontName, const TfrxWideStrings& source) {
    if (Sets.empty()) return nullptr;
    const size_t set = hash & (kSets - 1);
    TSet& tags = Sets[set];
    for (size_t w = 0; w < kWays; ++w)
      if (tags.Hash[w] == hash && tags.Stamp[w] != 0 && Entries[set * kWays + w].Matches(key, fontName, source)) {
        tags.Stamp[w] = Tick();
        return &Entries[set * kWays + w];
      }
    return nullptr;
  }

  // The entry a new text goes into, made free; Commit makes it findable once it is filled.
  TLaidText& Take(uint64_t hash) {
    if (Sets.empty()) {
      Sets.resize(kSets);
      Entries.resize(kSets * kWays);
    }
    const size_t set = hash & (kSets - 1);
    TSet& tags = Sets[set];
    size_t victim = 0;
    for (size_t w = 1; w < kWays && tags.Stamp[victim] != 0; ++w)
      if (tags.Stamp[w] < tags.Stamp[victim]) victim = w;
    tags.Stamp[victim] = 0;
    TLaidText& e = Entries[set * kWays + victim];
    e.Font = nullptr;
    return e;
  }

  void Commit(TLaidText& e, uint64_t hash, const TLayoutKey& key, const UnicodeString& fontName) {
    e.Key = key;
    e.FontName = fontName;
    const size_t index = static_cast<size_t>(&e - Entries.data());
    TSet& tags = Sets[index / kWays];
    tags.Hash[index % kWays] = hash;
    tags.Stamp[index % kWays] = Tick();
  }

  uint64_t Tick() { return ++Clock; }
};

TfrxPDFTextCache::TfrxPDFTextCache() : FImpl(std::make_unique<TImpl>()) {}
TfrxPDFTextCache::~TfrxPDFTextCache() = default;

void TfrxPDFTextCache::Clear() {
  FImpl->Sets.clear();
  FImpl->Entries.clear();
  FImpl->Clock = 0;
}

namespace {

// The per-memo values and the placement rules.
class TMemoTextWriter {
 public:
  TMemoTextWriter(TfrxCustomMemoView& memo, TfrxPDFTextTarget& target) : M(memo), Target(target), Buf(target.Buffer) {
    Buf.clear();
  }
  void Write();
  void Flush() {
    if (!Buf.empty()) Target.WriteContent(Buf);
    Buf.clear();
  }

 private:
  std::string& N(double v) {
    Target.Numbers.Append(Buf, v);
    return Buf;
  }
  void Text(std::string_view s) { Buf += s; }
  void X(double x) { N(MarginLeft + 0.75 * x); }
  void Y(double y) { N(PageHeight - MarginTop - 0.75 * y); }
  // A rectangle from its top left corner in view pixels and its size in points, then Ops.
  void Rect(double x, double y, double w, double h, std::string_view Ops) {
    X(x);
    Text(" ");
    Y(y);
    Text(" ");
    N(w) += " ";
    N(h) += Ops;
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
  void WriteLine(UnicodeStringView text, UnicodeStringView G, const TLaidLine& line, int k, int n, bool unwrapped);

  TfrxCustomMemoView& M;
  TfrxPDFTextTarget& Target;
  std::string& Buf;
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
  TRect box;
  {
    const TfrxFrameTypes typ = frame.Typ();
    int32_t l = static_cast<int32_t>(Round(L)), t = static_cast<int32_t>(Round(T));
    int32_t r = static_cast<int32_t>(Round(l + W)), b = static_cast<int32_t>(Round(t + H));
    if (typ & frxFrameTypeBit(ftLeft)) l += static_cast<int32_t>(Round((FW - 1) / 2));
    if (typ & frxFrameTypeBit(ftRight)) r -= static_cast<int32_t>(Round(FW / 2));
    if (typ & frxFrameTypeBit(ftTop)) t += static_cast<int32_t>(Round((FW - 1) / 2));
    if (typ & frxFrameTypeBit(ftBottom)) b -= static_cast<int32_t>(Round(FW / 2));
    const int32_t gx = static_cast<int32_t>(Round(M.GapX())), gy = static_cast<int32_t>(Round(M.GapY()));
    box = TRect{l + gx, t + gy, r - gx + 1, b - gy + 1};
  }
  const TfrxWideStrings& source = *M.Memo();
  TfrxPDFTextCache* cache = Target.TextCache();
  TLaidText uncached;
  TLaidText* laid = nullptr;
  TLayoutKey key;
  uint64_t hash = 0;
  if (cache) {
    const TFont& measuring = dt.Canvas().Font();
    key.Layout = &dt;
    key.FontSize = font.Size();
    key.FontStyle = font.Style();
    key.Charset = font.Charset();
    key.Pitch = measuring.Pitch();
    key.Orientation = measuring.Orientation();
    key.DefaultCharset = dt.UseDefaultCharset();
    key.WordWrap = M.WordWrap();
    key.HTMLTags = M.AllowHTMLTags();
    key.WordBreak = M.WordBreak();
    key.RTL = M.RTLReading();
    key.Rotation = M.Rotation();
    key.Width = box.Right - box.Left;
    key.Height = box.Bottom - box.Top;
    key.ParagraphGap = M.ParagraphGap();
    key.CharSpacing = M.CharSpacing();
    key.LineSpacing = M.LineSpacing();
    hash = HashOf(key, font.Name(), source);
    cache->Impl().PrefetchSet(hash);
  }

  Text("q\r\n");
  Rect(L - FW, T + H + FW, (2 * FW + W) * 0.75, (2 * FW + H) * 0.75, " re\r\nW\r\nn\r\n");

  if (frame.DropShadow()) {
    const std::string shadow = Target.ColorText(frame.ShadowColor());
    Text(shadow + " rg\r\n" + shadow + " RG\r\n");
    Rect(L + Wp, T + Hp + SW, 0.75 * SW, 0.75 * Hp, " re\r\nB\r\n");
    Rect(L + SW, T + Hp + SW, 0.75 * Wp, 0.75 * SW, " re\r\nB\r\n");
  }

  if (cache) cache->Impl().PrefetchEntries(hash);
  // The left edge; with a shadow the bottom edge is that of the shadowed box.
  const double xLeft = MarginLeft + 0.75 * L, yBottom = PageHeight - MarginTop - 0.75 * (T + Hp);
  if (M.Color() != clNone) {
    Text(Target.ColorText(M.Color()));
    Text(" rg\r\n");
    N(xLeft) += " ";
    N(yBottom) += " ";
    N(0.75 * Wp) += " ";
    N(0.75 * Hp) += " re\r\nf\r\n";
  }
  if (cache) cache->Impl().PrefetchTexts(hash);
  Target.WriteFrame(Buf);

  if (cache) laid = cache->Impl().Find(hash, key, font.Name(), source);
  if (!laid) {
    dt.SetFont(font);
    dt.SetOptions(M.WordWrap(), M.AllowHTMLTags(), M.RTLReading(), M.WordBreak(), M.Clipped(), M.Wysiwyg(),
                  M.Rotation());
    dt.SetGaps(M.ParagraphGap(), M.CharSpacing(), M.LineSpacing());
    dt.SetDimensions(1, 1, 1, box, box);
    dt.SetText(source, false);
    laid = cache ? &cache->Impl().Take(hash) : &uncached;
    laid->SetSource(source);
    laid->SetLines(dt.Text(), source.Count());
    laid->LineHeight = dt.LineHeight();
    if (cache) cache->Impl().Commit(*laid, hash, key, font.Name());
  }
  LH = laid->LineHeight;
  S = font.Size();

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
    std::string xL, xR;
    AppendNumber(xL, xLeft);
    AppendNumber(xR, MarginLeft + 0.75 * (L + Wp));
    for (int i = 0; i < n; ++i) {
      std::string y;
      AppendNumber(y, PageHeight - MarginTop - 0.75 * (T + M.GapY() + (i + 1) * LH - M.LineSpacing() + 1));
      Text(Target.ColorText(frame.Color()) + " RG\r\n");
      N(0.75 * FW) += " w\r\n";
      Text(xL + " " + y + " m\r\n" + xR + " " + y + " l\r\nS\r\n");
    }
  }

  const int n = static_cast<int>(laid->LineCount);
  if (n > 0) {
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
    // The glyphs of a text laid out before are those of this font: a text's font is found by the
    // name and style that are part of what the text was found by.
    const bool shaped = laid->Font == &F;
    laid->Font = nullptr;
    if (!shaped) laid->Chars.resize(laid->Line(n - 1).TextStart + laid->Line(n - 1).TextLength);
    for (int k = 0; k < n; ++k) {
      TLaidLine& line = laid->Line(static_cast<uint32_t>(k));
      if (line.TextLength == 0) continue;
      if (!shaped) {
        const UnicodeString& glyphs = F.RemapString(laid->TextOf(line), M.RTLReading());
        line.GlyphStart = static_cast<uint32_t>(laid->Chars.size());
        line.GlyphLength = static_cast<uint32_t>(glyphs.size());
        line.Width = F.LastRemappedStrWidth;
        line.Spaces = F.LastRemappedStrSpacesCount;
        laid->Chars += glyphs;
      }
      WriteLine(laid->TextOf(line), laid->GlyphsOf(line), line, k, n, laid->Unwrapped);
    }
    laid->Font = &F;
  }
  Text("Q\r\n");
  Flush();
}

void TMemoTextWriter::WriteLine(UnicodeStringView text, UnicodeStringView G, const TLaidLine& line, int k, int n,
                                bool unwrapped) {
  const int flags = line.Flags;
  const double g = unwrapped ? (k == 0 ? M.ParagraphGap() : 0) : ((flags & 1) ? M.ParagraphGap() : 0);
  const double spx = M.HAlign() == haRight ? Spc : 0;
  const double len = static_cast<double>(text.size());
  Tw = std::round(line.Width / 0.75 * 10000) / 10000 / 1000 * S;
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
  if (M.HAlign() == haBlock && !paragraphEnd && line.Spaces > 0) {
    Tw = aw;
    const double adj = (line.Width - (aw - 2 * M.GapX() - M.CharSpacing() * (len - 1)) * 750 / S) / line.Spaces;
    Text("[<" + TfrxPDFExport::HexTextSpaced(text, G, adj) + ">] TJ\r\nET\r\n");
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

void WriteMemoText(TfrxCustomMemoView& memo, TfrxPDFTextTarget& target) {
  TMemoTextWriter writer(memo, target);
  try {
    writer.Write();
  } catch (...) {
    // What was written of the memo before the error stays in the page content.
    writer.Flush();
    throw;
  }
}

}  // namespace vemora
