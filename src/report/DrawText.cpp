/*
 * Breaks text with optional HTML-style tags into lines, measures it, and paints it rotated,
 * aligned or justified. Layout uses a measuring canvas with font heights at 600 per inch, and
 * painting spreads the difference from the target's rounded pixels over characters and lines.
 * SetFont, SetOptions, SetGaps and SetDimensions store what SetText reads, so they come first.
 * SetText then fills the lines, the plain text and the tag records that measuring and drawing
 * share. Line j of FText belongs to tag line j, so the two must stay in step.
 */
#include "report/DrawText.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/Colors.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"

namespace vemora {

namespace {

constexpr UnicodeStringView kVowels = u"АЕЁИОУЫЭЮЯ";
constexpr UnicodeStringView kConsonants = u"БВГДЖЗЙКЛМНПРСТФХЦЧШЩЬЪ";
constexpr UnicodeStringView kSigns = u"ЬЪ";
constexpr char16_t kShortI = u'Й';

// Letter classes of the upper-case Cyrillic block: 1 vowel, 2 consonant, 4 sign.
struct TLetterClasses {
  // Index 0 stands for U+0400, so Ё at U+0401 has a slot as well as А to Я. Lower-case letters
  // keep class 0, which is why a word is upper-cased before it is examined. Ь and Ъ carry both 2
  // and 4, so they count as consonants and as signs.
  uint8_t Of[0x60] = {};
  TLetterClasses() {
    for (char16_t c : kVowels) Of[c - 0x400] |= 1;
    for (char16_t c : kConsonants) Of[c - 0x400] |= 2;
    for (char16_t c : kSigns) Of[c - 0x400] |= 4;
  }
};
const TLetterClasses kLetterClasses;
uint8_t LetterClass(char16_t c) { return (c >= 0x400 && c < 0x460) ? kLetterClasses.Of[c - 0x400] : 0; }
bool IsVowel(char16_t c) { return LetterClass(c) & 1; }
bool IsConsonant(char16_t c) { return LetterClass(c) & 2; }
bool IsSign(char16_t c) { return LetterClass(c) & 4; }

constexpr TFontStyles kBold = 1 << fsBold, kItalic = 1 << fsItalic, kUnderline = 1 << fsUnderline;

int32_t R(double v) { return static_cast<int32_t>(Round(v)); }

// The flags travel in the object slot of a string list. The result is a number in pointer form and
// must not be dereferenced or freed.
void* FlagObject(int flags) { return reinterpret_cast<void*>(static_cast<intptr_t>(flags)); }

bool IsDoubleByteCharset(uint8_t cs) {
  return cs == SHIFTJIS_CHARSET || cs == HANGEUL_CHARSET || cs == JOHAB_CHARSET || cs == GB2312_CHARSET ||
         cs == CHINESEBIG5_CHARSET;
}

}  // namespace

// ---- unit routines ----

bool frxPartHasVowel(UnicodeStringView part) {
  // A single letter is refused even when it is a vowel, so a hyphen leaves at least two letters on
  // both sides.
  if (part.size() < 2) return false;
  for (char16_t c : part)
    if (IsVowel(c)) return true;
  return false;
}

// Returns, in ascending order, the letter counts after which an upper-case word may be cut. A
// consonant allows a cut unless a vowel or sign follows, and a vowel allows one with the
// exceptions below; both parts must also pass frxPartHasVowel. МОЛОКО gives 2 and 4. Letters
// outside the class table give no cut.
std::vector<int> frxHyphenPositions(UnicodeStringView w) {
  std::vector<int> cuts;
  int len = static_cast<int>(w.size());
  if (len <= 3) return cuts;
  auto at = [&](int p) -> char16_t { return (p >= 1 && p <= len) ? w[static_cast<size_t>(p - 1)] : 0; };
  for (int p = 1; p <= len; ++p) {
    char16_t c = at(p);
    bool hasNext = p < len;
    char16_t next = at(p + 1);
    bool candidate = false;
    if (IsConsonant(c)) {
      candidate = !(hasNext && (IsVowel(next) || IsSign(next)));
    } else if (IsVowel(c)) {
      candidate = true;
      if (hasNext && next == kShortI) candidate = false;
      // Before a doubled consonant and a vowel the cut moves between the two equal letters. КАССА
      // is refused at 2 and accepted at 3, giving КАС and СА.
      if (p < len - 2 && IsConsonant(next) && at(p + 2) == next && IsVowel(at(p + 3))) candidate = false;
    }
    if (!candidate) continue;
    UnicodeStringView head = w.substr(0, static_cast<size_t>(p));
    UnicodeStringView tail = w.substr(static_cast<size_t>(p), 255);
    // At the last letter the tail is empty and fails this test, so the end of the word is not
    // reported as a cut.
    if (frxPartHasVowel(head) && frxPartHasVowel(tail)) cuts.push_back(p);
  }
  return cuts;
}

// Adds delta to count entries of lo..hi, spread evenly, by halving the range and the count
// together. Entries 0..3 with count 2 change 0 and 2. The count must not exceed the number of
// entries: the surplus would reach an empty range and be dropped.
void frxSpreadPixels(int32_t* values, int lo, int hi, int count, int delta) {
  if (count <= 0 || hi < lo) return;
  int half = std::max(1, (hi - lo + 1) / 2);
  int mid = lo + half;
  if (count == 1) {
    values[mid - 1] += delta;
  } else {
    frxSpreadPixels(values, lo, mid - 1, count / 2, delta);
    frxSpreadPixels(values, mid, hi, count - count / 2, delta);
  }
}

// One lock serves all instances. It is recursive, so a thread may take it again while holding it,
// and it needs one Unlock for each Lock.
std::recursive_mutex& frxDrawTextLock() {
  static std::recursive_mutex lock;
  return lock;
}

// The instance is created on first use and shared afterwards. Its settings and layout stay in
// members between calls, so users on several threads need to hold Lock from the first setter to
// the last draw.
TfrxDrawText& frxGlobalDrawText() {
  static TfrxDrawText instance;
  return instance;
}

// ---- TfrxDrawText ----

TfrxDrawText::TfrxDrawText() : FBMP(std::make_unique<TBitmap>(1, 1)) { FTempArray.resize(kfrxMaxLineUnits); }

TfrxDrawText::~TfrxDrawText() = default;

void TfrxDrawText::Lock() { frxDrawTextLock().lock(); }
void TfrxDrawText::Unlock() { frxDrawTextLock().unlock(); }

int32_t* TfrxDrawText::TempArray(size_t n) {
  // Lines longer than the usual capacity get a larger array instead of being cut.
  if (FTempArray.size() < n) FTempArray.resize(n);
  return FTempArray.data();
}

// When this is false, PaintLine passes the text through the font's code page before drawing it.
bool TfrxDrawText::WideMode(const TCanvas& C) const {
  return FUseDefaultCharset || C.Font().Charset() == DEFAULT_CHARSET || IsDoubleByteCharset(C.Font().Charset());
}

void TfrxDrawText::SetFont(const TFont& Font) {
  std::lock_guard<std::recursive_mutex> guard(FCanvasLock);
  FFontSize = Font.Size();
  TFont& m = Canvas().Font();
  m.SetName(Font.Name());
  // A negative height gives the character height without internal leading. 12 points become -100
  // here, and GetFontHeight turns the sign round again.
  m.SetHeight(-R(FFontSize * 600.0 / 72.0));
  m.SetStyle(Font.Style());
  m.SetCharset(Font.Charset());
  m.SetColor(FMonoFont ? clBlack : Font.Color());
}

void TfrxDrawText::SetOptions(bool WordWrap, bool HTMLTags, bool RTLReading, bool WordBreak, bool Clipped, bool Wysiwyg,
                              int32_t Rotation) {
  FWordWrap = WordWrap;
  FHTMLTags.SetAllowTags(HTMLTags);
  FRTLReading = RTLReading;
  FWordBreak = WordBreak;
  FWysiwyg = Wysiwyg;
  FOptions = 0;
  if (RTLReading) FOptions |= ETO_RTLREADING;
  if (Clipped) FOptions |= ETO_CLIPPED;
  FRotation = Rotation % 360;
}

void TfrxDrawText::SetGaps(double ParagraphGap, double CharSpacing, double LineSpacing) {
  FParagraphGap = ParagraphGap;
  FCharSpacing = CharSpacing;
  FLineSpacing = LineSpacing;
}

void TfrxDrawText::SetDimensions(double ScaleX, double ScaleY, double PrintScale, const TRect& OriginalRect,
                                 const TRect& ScaledRect) {
  FScaleX = ScaleX;
  FScaleY = ScaleY;
  FPrintScale = PrintScale;
  FOriginalRect = OriginalRect;
  FScaledRect = ScaledRect;
}

void TfrxDrawText::SetText(const TStrings& Text, bool FirstParaBreak) {
  std::lock_guard<std::recursive_mutex> guard(FCanvasLock);
  FPlainText.clear();
  FText.Clear();
  if (Text.Count() == 0) return;
  TFont& m = Canvas().Font();
  // The tag defaults come from the measuring font and FFontSize, so SetFont has to run before this
  // method.
  FHTMLTags.SetDefaults(m.Color(), FFontSize, m.Style());
  // WrapParagraph can leave the measuring font in the style of a tag. The style is put back at the
  // end so that later height measurements start from the base font.
  TFontStyles savedStyle = m.Style();
  double k = static_cast<double>(FDefPPI) / FScrPPI;
  double W = LayoutWidth();
  int32_t full = R(W * k);
  int32_t spacing = R(FCharSpacing * k);
  for (int i = 0; i < Text.Count(); ++i) {
    UnicodeString line = Text.Get(i);
    // A blank keeps an empty paragraph as one line of normal height.
    if (line.empty()) line = u" ";
    FPlainText += line;
    FPlainText += u"\r\n";
    // The first line of a paragraph is narrower by the paragraph gap, unless the text continues a
    // paragraph begun elsewhere.
    int32_t first = (i == 0 && FirstParaBreak) ? full : R((W - FParagraphGap) * k);
    int before = FText.Count();
    WrapParagraph(line, full, first, spacing);
    int added = FText.Count() - before;
    // Bit 1 marks the first line of a paragraph and bit 2 the last. Three lines get 1, 0 and 2,
    // and a single line gets 3. DrawText indents by the first bit and stops justifying by the
    // second.
    if (added > 0) {
      if (added == 1) {
        FText.PutObject(before, FlagObject(3));
      } else {
        FText.PutObject(before, FlagObject(1));
        FText.PutObject(FText.Count() - 1, FlagObject(2));
      }
    }
  }
  m.SetStyle(savedStyle);
}

// For angles of 90 to 179 and 270 to 359 degrees the lines run along the height of the rectangle,
// so the height limits their length.
double TfrxDrawText::LayoutWidth() const {
  if ((FRotation >= 90 && FRotation <= 179) || (FRotation >= 270 && FRotation <= 359))
    return FOriginalRect.Bottom - FOriginalRect.Top;
  return FOriginalRect.Right - FOriginalRect.Left;
}

double TfrxDrawText::CalcTextHeight(const TStrings& Text) {
  // With tags the full layout is needed and stays available afterwards. Without tags the lines are
  // merely counted and the stored text is left empty, so SetText must run before anything is
  // drawn.
  if (FHTMLTags.AllowTags()) {
    SetText(Text);
    return CalcHeight();
  }
  std::lock_guard<std::recursive_mutex> guard(FCanvasLock);
  FPlainText.clear();
  FText.Clear();
  FHTMLTags.Clear();
  const int count = Text.Count();
  if (count == 0) return 0;
  double k = static_cast<double>(FDefPPI) / FScrPPI;
  double W = LayoutWidth();
  int32_t full = R(W * k);
  int32_t spacing = R(FCharSpacing * k);
  int32_t first = R((W - FParagraphGap) * k);
  int lines = 0;
  for (int i = 0; i < count; ++i) {
    if (!FWordWrap) {
      ++lines;
      continue;
    }
    UnicodeString line = Text.Get(i);
    if (line.empty()) line = u" ";
    lines += CountWrappedLines(line, full, first, spacing);
  }
  return HeightOfLines(lines);
}

// Lays out one source line. StartLine opens its tag line, ExpandHTMLTags takes the tags out of the
// text, and each wrapped piece then splits that tag line at the same place as the text.
void TfrxDrawText::WrapParagraph(const UnicodeString& source, int32_t full, int32_t first, int32_t spacing) {
  FHTMLTags.StartLine();
  UnicodeString line = source;
  FHTMLTags.ExpandHTMLTags(line);
  // The two extra units are the CR and LF that SetText appends to FPlainText. Without them the tag
  // positions of later paragraphs would no longer point into that text.
  FHTMLTags.SetPosition(FHTMLTags.Position() + 2);
  int n = static_cast<int>(line.size());
  TCanvas& canvas = Canvas();
  int tagLine = FHTMLTags.Count() - 1;
  if (n < 2 || !FWordWrap) {
    TfrxHTMLTags* tags = tagLine >= 0 ? FHTMLTags.GetItems(tagLine) : nullptr;
    if (tags && tags->Count() > 0 && !tags->GetItems(0)->Default) canvas.Font().SetStyle(tags->GetItems(0)->Style);
    FText.AddObject(line, nullptr);
    return;
  }
  // A split below zero marks the last piece: nothing follows it, so there is no tag line to
  // divide.
  BreakLines(line, tagLine, full, first, spacing, [&](auto&& text, int split, bool hyphen) {
    FText.AddObject(text(), nullptr);
    if (split >= 0) FHTMLTags.SplitLastLine(split, hyphen);
  });
}

int TfrxDrawText::CountWrappedLines(const UnicodeString& line, int32_t full, int32_t first, int32_t spacing) {
  if (line.size() < 2 || !FWordWrap) return 1;
  int count = 0;
  // Tag line -1 means no tags. The text callback is not called, so the pieces are counted without
  // being built, at the same breaks SetText would choose for untagged text.
  BreakLines(line, -1, full, first, spacing, [&](auto&&, int, bool) { ++count; });
  return count;
}

// Emits the wrapped pieces from left to right. The widths are running totals, so a stretch is
// measured by subtracting the total at its start. With units 10 wide and a limit of 50, "ab cdefg"
// overflows at unit 6, emits "ab", and continues at unit 4 with offset 30; the remaining 50 fits.
// The split handed to emit counts the source units used, including a dropped blank.
template <class Emit>
void TfrxDrawText::BreakLines(const UnicodeString& line, int tagLine, int32_t full, int32_t first, int32_t spacing,
                              Emit&& emit) {
  int n = static_cast<int>(line.size());
  TCanvas& canvas = Canvas();
  int32_t* widths = TempArray(static_cast<size_t>(n) * 2);
  int32_t total;
  {
    std::lock_guard<std::recursive_mutex> guard(FCanvasLock);
    total = FHTMLTags.FillCharWidths(widths, line, canvas, tagLine, spacing, true, WideMode(canvas));
  }
  auto whole = [&] { return line; };
  if (total < first) {
    emit(whole, -1, false);
    return;
  }
  bool tags = tagLine >= 0 && FHTMLTags.AllowTags();
  int lineStart = 1, lastBlank = 1;
  int32_t offset = 0, limit = first;
  for (int pos = 1; pos <= n; ++pos) {
    char16_t c = line[static_cast<size_t>(pos - 1)];
    if (c == u' ') {
      bool noWrap = false;
      if (tags) {
        TfrxHTMLTags* cur = FHTMLTags.GetItems(FHTMLTags.Count() - 1);
        // Each split leaves the rest of the paragraph in the last tag line, so its records are
        // counted from lineStart.
        int r = pos - lineStart;
        if (r >= 0 && r < cur->Count()) noWrap = cur->GetItems(r)->DontWRAP;
      }
      if (!noWrap) lastBlank = pos;
    }
    if (widths[pos - 1] - offset <= limit) continue;
    auto chars = [&](int from, int to) { return line.substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1)); };
    // No usable blank lies after the start of the line, so the word itself has to be cut.
    if (lastBlank == lineStart) {
      // A single unit wider than the limit gets a line of its own. Cutting before it would use up
      // nothing and the loop would not advance.
      if (pos == lineStart) {
        emit([&] { return chars(pos, pos); }, 1, false);
      } else {
        UnicodeString cut = FWordBreak ? FindHyphenCut(line, lineStart, pos, n) : UnicodeString();
        if (!cut.empty()) {
          emit([&] { return cut + u"-"; }, static_cast<int>(cut.size()), true);
          lastBlank = lineStart + static_cast<int>(cut.size()) - 1;
        } else {
          emit([&] { return chars(lineStart, pos - 1); }, pos - lineStart, false);
          lastBlank = pos - 1;
        }
      }
    } else {
      // The word after the last blank is tried for hyphenation first, to fill the line. Failing
      // that, the line ends before the blank, which is dropped from the text but counted in the
      // split.
      UnicodeString cut = FWordBreak ? FindHyphenCut(line, lastBlank + 1, pos, n) : UnicodeString();
      if (!cut.empty()) {
        emit([&] { return chars(lineStart, lastBlank) + cut + u"-"; },
             lastBlank - lineStart + 1 + static_cast<int>(cut.size()), true);
        lastBlank += static_cast<int>(cut.size());
      } else {
        emit([&] { return chars(lineStart, lastBlank - 1); }, lastBlank - lineStart + 1, false);
      }
    }
    // Here lastBlank is the last unit used, whether a blank or a letter. Scanning resumes after
    // it, with the new line measured from its running total and the full width as limit.
    offset = widths[lastBlank - 1];
    pos = lastBlank;
    lineStart = lastBlank = lastBlank + 1;
    limit = full;
  }
  // A break at a final blank has used up the text, and no empty line is added for it.
  if (lineStart <= n) emit([&] { return line.substr(static_cast<size_t>(lineStart - 1)); }, -1, false);
}

// Finds the part of a word that fits before pos with a hyphen after it; empty when there is none.
// The word is followed past pos to a blank or one of the listed punctuation marks, because the
// letters after a cut decide whether it is allowed.
UnicodeString TfrxDrawText::FindHyphenCut(const UnicodeString& line, int wordStart, int pos, int n) const {
  int end = pos;
  while (end <= n) {
    char16_t c = line[static_cast<size_t>(end - 1)];
    if (c == u' ' || c == u'.' || c == u',' || c == u'-' || c == u';') break;
    ++end;
  }
  if (end <= wordStart) return UnicodeString();
  UnicodeString word = line.substr(static_cast<size_t>(wordStart - 1), static_cast<size_t>(end - wordStart));
  int fit = pos - wordStart;
  int best = 0;
  for (int p : frxHyphenPositions(AnsiUpperCase(word)))
    if (p < fit) best = p;
  return word.substr(0, static_cast<size_t>(best));
}

// For text that continues across a break. Clearing bit 1 removes the indent of the first line,
// which matters when SetText gave that line the full width; clearing bit 2 lets the last line be
// justified like a middle one.
void TfrxDrawText::SetParaBreaks(bool FirstParaBreak, bool LastParaBreak) {
  if (FText.Count() == 0) return;
  if (FirstParaBreak) FText.PutObject(0, FlagObject(ParagraphFlags(FText, 0) & ~1));
  if (LastParaBreak) {
    int last = FText.Count() - 1;
    FText.PutObject(last, FlagObject(ParagraphFlags(FText, last) & ~2));
  }
}

UnicodeString TfrxDrawText::DeleteTags(const UnicodeString& Txt) {
  UnicodeString s = Txt;
  FHTMLTags.ExpandHTMLTags(s);
  return s;
}

int32_t TfrxDrawText::GetFontHeight(const TCanvas& aCanvas) const { return -aCanvas.Font().Height(); }

// 12 points at a scale of 1.5 give -24 on screen; on a 300 dpi printer with a print scale of 1
// they give -50.
int32_t TfrxDrawText::FontHeightFor(const TCanvas& C, int32_t size) const {
  if (IsPrinterCanvas(C)) return -R(size * C.PixelsPerInchY() * FPrintScale / 72.0);
  return -R(size * FScaleY * 96.0 / 72.0);
}

double TfrxDrawText::TextHeight() { return GetFontHeight(Canvas()) / (static_cast<double>(FDefPPI) / FScrPPI); }

double TfrxDrawText::LineHeight() { return TextHeight() + FLineSpacing; }

double TfrxDrawText::CalcHeight() { return HeightOfLines(FText.Count()); }

double TfrxDrawText::HeightOfLines(int n) {
  if (n == 0) return 0;
  double k = static_cast<double>(FDefPPI) / FScrPPI;
  int32_t hM = GetFontHeight(Canvas());
  int32_t tmH = Canvas().GetTextMetrics().tmHeight;
  double result = (hM / k + FLineSpacing) * n;
  // The pitch leaves out internal leading, which is added once for the whole block. Negative
  // spacing is given back once, since no line follows the last. With hM 100, tmH 115, k 6.25 and
  // spacing -2, three lines take 42 + 2.4 + 2 = 46.4.
  if (tmH - hM > 0) result += (tmH - hM) / k;
  if (FLineSpacing < 0) result -= FLineSpacing;
  return result;
}

// Returns the widest line in layout units, counting character spacing for each unit and the
// paragraph gap on first lines. Tagged lines are measured run by run in the style of each run, and
// the font style is restored after each line.
double TfrxDrawText::CalcWidth() {
  int n = FText.Count();
  if (n == 0) return 0;
  std::lock_guard<std::recursive_mutex> guard(FCanvasLock);
  double k = static_cast<double>(FDefPPI) / FScrPPI;
  TCanvas& m = Canvas();
  int64_t widest = 0;
  for (int j = 0; j < n; ++j) {
    UnicodeString line = FText.Get(j);
    int64_t w = 0;
    TfrxHTMLTags* tags = j < FHTMLTags.Count() ? FHTMLTags.GetItems(j) : nullptr;
    if (FHTMLTags.AllowTags() && tags && tags->Count() > 0) {
      TFontStyles saved = m.Font().Style();
      size_t start = 0;
      m.Font().SetStyle(tags->GetItems(0)->Style);
      for (size_t u = 1; u <= line.size(); ++u) {
        bool ends = u == line.size();
        if (!ends && static_cast<int>(u) < tags->Count() && !tags->GetItems(static_cast<int>(u))->Default) {
          ends = true;
        }
        if (!ends) continue;
        w += m.TextWidth(UnicodeStringView(line).substr(start, u - start));
        if (u < line.size()) {
          TfrxHTMLTag* rec = tags->GetItems(static_cast<int>(u));
          rec->Default = true;
          m.Font().SetStyle(rec->Style);
        }
        start = u;
      }
      m.Font().SetStyle(saved);
    } else {
      w = m.TextWidth(line);
    }
    w += R(line.size() * FCharSpacing * k);
    if (ParagraphFlags(FText, j) & 1) w += R(FParagraphGap * k);
    widest = std::max(widest, w);
  }
  return widest / k;
}

// Returns the height left below the last whole line. A height of 100 with a pitch of 16 holds six
// lines and leaves 4. Zero means that not even one line fits, so an exact fit returns 0.0001 to
// stay distinct.
double TfrxDrawText::UnusedSpace() {
  double k = static_cast<double>(FDefPPI) / FScrPPI;
  double h = FOriginalRect.Bottom - FOriginalRect.Top + 1;
  double L = GetFontHeight(Canvas()) / k + FLineSpacing;
  // A line pitch of zero or less stacks every line on the first: all of them fit.
  if (L <= 0) return 0.0001;
  double q = std::trunc(h / L);
  if (q <= 0) return 0;
  double r = h - L * q;
  return r == 0 ? 0.0001 : r;
}

// Splits the layout at the bottom of the rectangle: the lines that fit stay in FText and
// FPlainText, and the source text of the others is returned. ParaBreak tells whether the split
// falls inside a paragraph, which the caller can pass on to SetText and SetParaBreaks.
UnicodeString TfrxDrawText::GetOutBoundsText(bool& ParaBreak) {
  ParaBreak = false;
  int count = FText.Count();
  if (count == 0) return UnicodeString();
  double k = static_cast<double>(FDefPPI) / FScrPPI;
  double h = FOriginalRect.Bottom - FOriginalRect.Top + 1;
  double L = GetFontHeight(Canvas()) / k + FLineSpacing;
  int q = count;
  if (L > 0) q = static_cast<int>(std::min<double>(std::trunc(h / L), count));
  if (q < 0) q = 0;
  if (q >= FHTMLTags.Count()) return UnicodeString();
  while (FText.Count() > q) FText.Delete(FText.Count() - 1);
  ParaBreak = q > 0 && !(ParagraphFlags(FText, q - 1) & 2);
  TfrxHTMLTags* next = FHTMLTags.GetItems(q);
  if (next->Count() == 0) return UnicodeString();
  const TfrxHTMLTag first = *next->GetItems(0);
  // Position counts from 1 in the source text. The clamp keeps the cut inside the string, and size
  // + 1 stands for nothing left over.
  int32_t P = std::clamp<int32_t>(first.Position, 1, static_cast<int32_t>(FPlainText.size()) + 1);
  UnicodeString result = FPlainText.substr(static_cast<size_t>(P - 1));
  if (ParaBreak && !result.empty() && result[0] == u' ') result.erase(0, 1);
  FPlainText.resize(static_cast<size_t>(P - 1));
  if (FWordBreak) {
    UnicodeString shown = FText.Text();
    // The list text ends with CR and LF, so the third unit from the end is the last one shown. A
    // hyphen there is not in the source and is added to the kept text.
    if (shown.size() > 2 && shown[shown.size() - 3] == u'-') FPlainText += u"-";
  }
  // The opening tags of the style in force were left in the kept part, so they are written again
  // before the remainder. Pure red becomes FF0000 in the font tag.
  if (FHTMLTags.AllowTags()) {
    if (first.Style & kBold) result = u"<b>" + result;
    if (first.Style & kItalic) result = u"<i>" + result;
    if (first.Style & kUnderline) result = u"<u>" + result;
    if (first.SubType == ssSubscript) result = u"<sub>" + result;
    else if (first.SubType == ssSuperscript) result = u"<sup>" + result;
    int32_t rgb = ColorToRGB(first.Color);
    static const char16_t* hex = u"0123456789ABCDEF";
    UnicodeString tag = u"<font color=\"#";
    for (uint8_t b : {GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)}) {
      tag += hex[b >> 4];
      tag += hex[b & 15];
    }
    tag += u"\">";
    result = tag + result;
  }
  return result;
}

TfrxDrawText::TBlockPlace TfrxDrawText::PlaceTextBlock(int32_t H, TfrxVAlign VAlign) {
  // A remainder keeps its sign in C++, so a negative angle is brought into 0..359 before a case is
  // chosen; -90 becomes 270.
  FRotation = (FRotation + 360) % 360;
  const int32_t L = FScaledRect.Left, T = FScaledRect.Top, Rt = FScaledRect.Right, B = FScaledRect.Bottom;
  double a = FRotation * M_PI / 180.0;
  double dc = std::fabs(std::cos(a)), ds = std::fabs(std::sin(a));
  int32_t x = L, y = T, Wl = Rt - L, A = B - T;
  // At right angles the block is aligned along the direction in which its lines follow one
  // another: down at 0, right at 90, up at 180, left at 270. The slanted cases replace this with a
  // purely vertical move.
  double vy = std::cos(a), vx = std::sin(a);
  int rot = FRotation;
  // A slanted block spans Wl * dc + H * ds across, so this solves for the Wl that fills the
  // rectangle. Width 200 and H 20 at 45 degrees give 263. It divides by the cosine, so right
  // angles need their own branches.
  auto slantedWidth = [&] { return R(((Rt - L) - H * ds) / dc); };
  if (rot == 0) {
    x = L; y = T; Wl = Rt - L; A = B - T;
  } else if (rot < 90) {
    // The H added to A cancels the H subtracted in delta, leaving the free height below the turned
    // block.
    Wl = slantedWidth(); x = L; y = T + R(Wl * ds); A = (B - y) - R(H * dc) + H; vy = 1; vx = 0;
  } else if (rot == 90) {
    x = L; y = B; Wl = B - T; A = Rt - L;
  } else if (rot < 180) {
    Wl = slantedWidth(); x = L + R(Wl * dc); y = B; A = (B - T) - R(H * dc + Wl * ds) + H; vy = -1; vx = 0;
  } else if (rot == 180) {
    x = Rt; y = B; Wl = Rt - L; A = B - T;
  } else if (rot < 270) {
    Wl = slantedWidth(); x = Rt; y = B - R(Wl * ds); A = (y - T) - R(H * dc) + H; vy = -1; vx = 0;
  } else if (rot == 270) {
    x = Rt; y = T; Wl = B - T; A = Rt - L;
  } else {
    Wl = slantedWidth(); x = L + R(H * ds); y = T; A = (B - T) - R(Wl * ds + H * dc) + H; vy = 1; vx = 0;
  }
  int32_t H2 = H;
  if (FLineSpacing < 0 && VAlign != vaTop) H2 += std::abs(R(FLineSpacing * 2));
  int32_t delta = A - H2;
  if (VAlign == vaBottom) {
    y += R(vy * delta);
    x += R(vx * delta);
  } else if (VAlign == vaCenter) {
    y += R(vy * delta / 2);
    x += R(vx * delta / 2);
  }
  return TBlockPlace{x, y, Wl};
}

void TfrxDrawText::DrawText(TCanvas& C, TfrxHAlign HAlign, TfrxVAlign VAlign) {
  int n = FText.Count();
  if (n == 0 || FHTMLTags.Count() == 0) return;
  std::lock_guard<std::recursive_mutex> guard(FCanvasLock);
  double k = static_cast<double>(FDefPPI) / FScrPPI;
  bool printer = IsPrinterCanvas(C);
  int32_t dpiY = C.PixelsPerInchY();
  TFont& cf = C.Font();
  int32_t ppi = cf.PixelsPerInch();
  int32_t oldOrientation = cf.Orientation();
  cf.Assign(&Canvas().Font());
  cf.SetPixelsPerInch(ppi);
  cf.SetOrientation(oldOrientation);
  cf.SetHeight(FontHeightFor(C, FFontSize));
  TfrxHTMLTags* firstLine = FHTMLTags.GetItems(0);
  if (firstLine->Count() > 0) {
    TfrxHTMLTag* rec = firstLine->GetItems(0);
    if (!rec->Default) {
      cf.SetStyle(rec->Style);
      cf.SetColor(FMonoFont ? clBlack : rec->Color);
      cf.SetHeight(FontHeightFor(C, rec->Size));
    }
    // Marks the style as applied, so that PaintLine does not take it for another change.
    rec->Default = true;
  }
  if (FRotation != 0) cf.SetOrientation(((FRotation % 360) + 360) % 360 * 10);
  int32_t hC = GetFontHeight(C), hM = GetFontHeight(Canvas());
  int32_t H;
  if (printer) {
    double a = 600.0 / dpiY / FPrintScale;
    H = R((hM * n + FLineSpacing * FScaleY * a * n) / a);
  } else {
    H = R((hM * n + FLineSpacing * k * n) / k * FScaleY);
  }
  int32_t lineStep = R(FLineSpacing * FScaleY) + hC;
  // D is what rounding the line step has lost against the measured height. With hM 83, k 6.25,
  // scale 1 and no spacing, ten lines should take 133 pixels but ten steps of 13 take 130, so D is
  // 3.
  int32_t D = FWysiwyg ? H - n * lineStep : 0;
  TBlockPlace place = PlaceTextBlock(H, VAlign);
  std::vector<int32_t> step(static_cast<size_t>(n), lineStep);
  // The pixels go to the gaps between lines, since the last step moves to nothing. In the ten-line
  // example the steps at 1, 4 and 6 grow by one.
  if (n > 1 && D != 0) {
    int sign = D > 0 ? 1 : -1;
    int absD = std::abs(D);
    if (absD < n) {
      frxSpreadPixels(step.data(), 0, n - 2, absD, sign);
    } else {
      int each = absD / (n - 1);
      for (int j = 0; j < n - 1; ++j) step[static_cast<size_t>(j)] += each * sign;
      frxSpreadPixels(step.data(), 0, n - 2, absD - each * (n - 1), sign);
    }
  }
  C.SetBkMode(bkTransparent);
  double angle = FRotation * M_PI / 180.0;
  double ca = std::cos(angle), sa = std::sin(angle);
  int32_t x = place.X, y = place.Y;
  for (int j = 0; j < n; ++j) {
    int flags = ParagraphFlags(FText, j);
    int32_t indent = ((flags & 1) && (HAlign == haLeft || HAlign == haBlock)) ? R(FParagraphGap * FScaleX) : 0;
    TfrxHAlign align = HAlign;
    // The last line of a justified paragraph keeps its natural width and goes to the reading side.
    if (HAlign == haBlock && (flags & 2)) align = FRTLReading ? haRight : haLeft;
    PaintLine(C, FText.Get(j), x + indent, y, place.Wl - indent, j, align);
    y += R(step[static_cast<size_t>(j)] * ca);
    x += R(step[static_cast<size_t>(j)] * sa);
  }
  cf.SetOrientation(oldOrientation);
}

// Paints one line in runs of equal style. It takes the measured width, gets widths for the target,
// works out the difference E, spreads that over the characters or blanks, and then draws run by
// run from the summed widths.
void TfrxDrawText::PaintLine(TCanvas& C, const UnicodeString& line, int32_t x, int32_t y, int32_t Wl, int j,
                             TfrxHAlign align) {
  double k = static_cast<double>(FDefPPI) / FScrPPI;
  bool wide = WideMode(C);
  UnicodeString units = line;
  if (!wide) {
    // Characters the font's code page lacks are drawn as it draws them: "?".
    UnicodeString back = frxCharsetAnsiToWide(frxWideToCharsetAnsi(line, C.Font().Charset()), C.Font().Charset());
    // Widths and tag records are indexed by unit, so the converted text is used when its length is
    // unchanged.
    if (back.size() == line.size()) units = back;
  }
  size_t m = units.size();
  if (m == 0) return;
  std::lock_guard<std::recursive_mutex> guard(FCanvasLock);
  TFont& cf = C.Font();
  TFontStyles s0 = cf.Style();
  Canvas().Font().SetStyle(s0);
  int32_t* widths = TempArray(m);
  int32_t mSpacing = R(FCharSpacing * k), tSpacing = R(FCharSpacing * FScaleX);
  // The spacing after the last character is taken off, because nothing follows it. This total has
  // to be read before the same array is refilled for the target.
  int32_t Wm = FHTMLTags.FillCharWidths(widths, line, Canvas(), j, mSpacing, false, WideMode(Canvas())) - mSpacing;
  int32_t Wt;
  if (FWysiwyg && !IsPrinterCanvas(C) && C.ScaledLayout()) {
    // The preview: every character starts where the measured layout puts it, scaled to the
    // zoom and rounded once, so the spaces between letters differ by a pixel at most.
    const double f = FScaleX / k;
    // Rounding the running total keeps errors from adding up. Three widths of 40 at f 0.16 end at
    // 6, 13 and 19 and become 6, 7 and 6, where separate rounding would give 18 in all.
    int64_t cum = 0;
    int32_t prev = 0, total = 0;
    for (size_t u = 0; u < m; ++u) {
      cum += widths[u];
      const int32_t next = R(static_cast<double>(cum) * f);
      widths[u] = next - prev;
      total += widths[u];
      prev = next;
    }
    Wt = total - tSpacing;
  } else {
    Wt = FHTMLTags.FillCharWidths(widths, line, C, j, tSpacing, false, wide) - tSpacing;
  }
  widths = FTempArray.data();
  cf.SetStyle(s0);
  int32_t dpiX = C.PixelsPerInchX() ? C.PixelsPerInchX() : 96;
  int32_t We;
  if (!FWysiwyg) We = Wt;
  else if (IsPrinterCanvas(C)) We = R(Wm * FPrintScale / (600.0 / dpiX));
  else We = R(Wm / (600.0 / 96.0) * FScaleX);
  // E is the measured width less the target's own. If Wm 1000 scales to 160 and the target needs
  // 157, three characters gain a pixel.
  int32_t E = We - Wt;
  double angle = FRotation * M_PI / 180.0;
  double c = std::cos(angle), s = std::sin(angle);
  int blanks = 0;
  if (align == haBlock) {
    for (char16_t ch : line)
      if (ch == u' ' || ch == 0xA0) ++blanks;
    // Without blanks there is nothing to stretch, and the division by blanks further down would
    // fail. Otherwise E becomes the distance to the full line width.
    if (blanks == 0) align = haLeft;
    else E = std::abs(Wl) - Wt;
  }
  switch (align) {
    case haRight:
      // The shift runs along the baseline. Canvas y grows downward, so y falls when text turned
      // upward moves on.
      x += R((Wl - We + 1) * c);
      y -= R((Wl - We + 1) * s);
      x -= 1;
      if ((s0 & (kBold | kItalic)) && FRotation == 0) x -= 1;
      break;
    case haCenter:
      x += R((Wl - We) / 2.0 * c);
      y -= R((Wl - We) / 2.0 * s);
      break;
    default: break;
  }
  int sign = E > 0 ? 1 : (E < 0 ? -1 : 0);
  E = std::abs(E);
  int mi = static_cast<int>(m);
  if (align == haBlock) {
    int each = E / blanks, extra = E % blanks + 1, seen = 0;
    for (size_t u = 0; u < m && u < line.size(); ++u) {
      if (line[u] != u' ' && line[u] != 0xA0) continue;
      widths[u] += each * sign;
      if (seen < extra) widths[u] += sign;
      ++seen;
    }
  } else if (E > 0) {
    if (E < mi) {
      frxSpreadPixels(widths, 0, mi - 1, E, sign);
    } else {
      // An E of 25 over ten characters gives each 2, and the remaining 5 are spread.
      int each = E / mi;
      for (int u = 0; u < mi; ++u) widths[u] += each * sign;
      frxSpreadPixels(widths, 0, mi - 1, E - each * mi, sign);
    }
  }
  TfrxHTMLTags* tags = j < FHTMLTags.Count() ? FHTMLTags.GetItems(j) : nullptr;
  auto record = [&](size_t u) -> TfrxHTMLTag* {
    if (!tags || static_cast<int>(u) >= tags->Count()) return nullptr;
    return tags->GetItems(static_cast<int>(u));
  };
  int32_t dy = 0;
  bool printer = IsPrinterCanvas(C);
  auto applyRecord = [&](const TfrxHTMLTag& r) {
    cf.SetHeight(printer ? -R(r.Size * dpiX * FPrintScale / 72.0) : -R(r.Size * FScaleY * 96.0 / 72.0));
    cf.SetStyle(r.Style);
    cf.SetColor(FMonoFont ? clBlack : r.Color);
  };
  if (TfrxHTMLTag* r0 = record(0)) {
    // A style that changes exactly where a wrapped line starts is applied before its first
    // run, as the first line's is (otherwise its colour and size would be lost).
    if (!r0->Default) {
      applyRecord(*r0);
      r0->Default = true;
    }
    dy = R(r0->AddY * r0->Size * FScaleY);
  }
  size_t start = 0;
  while (start < m) {
    size_t end = start + 1;
    TfrxHTMLTag* next = nullptr;
    while (end < m) {
      TfrxHTMLTag* r = record(end);
      if (r && !r->Default) {
        r->Default = true;
        next = r;
        break;
      }
      ++end;
    }
    UnicodeStringView run = UnicodeStringView(units).substr(start, end - start);
    // dy moves the run at right angles to the baseline, and a positive value lowers unrotated
    // text.
    C.ExtTextOut(x + R(dy * s), y + R(dy * c), FOptions, &FScaledRect, run, FWysiwyg ? widths + start : nullptr);
    if (end >= m) break;
    if (next) {
      // The new style starts after the finished run is drawn, since it belongs to the unit at end.
      applyRecord(*next);
      dy = R(next->AddY * next->Size * FScaleY);
    }
    // The pen advances by the adjusted widths, so the next run starts where the corrected layout
    // puts it, even when no widths were passed to the drawing call.
    int64_t w = 0;
    for (size_t u = start; u < end; ++u) w += widths[u];
    if (FRotation == 0) {
      x += static_cast<int32_t>(w);
    } else {
      x += R(w * c);
      y -= R(w * s);
    }
    start = end;
  }
}

}  // namespace vemora
