#pragma once
// The text layout of memo views and the PDF export: wraps the lines of a text into display
// lines (with Russian hyphenation), measures them on a private 600-per-inch canvas, splits
// them between pages and draws them on any canvas so that line breaks and line ends do not
// depend on the output device (widths measured at 600 per inch are rescaled to the target and
// the difference is spread over the characters).
//
// Calling contract: Lock; SetFont, SetOptions, SetGaps; SetDimensions; SetText (and
// SetParaBreaks for one part of a split memo); then DrawText, CalcHeight, CalcWidth,
// LineHeight, TextHeight, UnusedSpace, GetOutBoundsText + GetInBoundsText, WrappedText, Text;
// Unlock. DrawText and CalcWidth consume the style records: call SetText again before drawing
// or measuring widths again. Units: "report units" are pixels at 96 per inch; k = 600 / 96.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/components/Font.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Graphic.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/UnicodeString.h"
#include "report/HTMLTags.h"
#include "report/WideStrings.h"

namespace vemora {

enum TfrxHAlign : uint8_t { haLeft, haRight, haCenter, haBlock };
enum TfrxVAlign : uint8_t { vaTop, vaBottom, vaCenter };

class TfrxDrawText {
 public:
  TfrxDrawText();
  ~TfrxDrawText();
  TfrxDrawText(const TfrxDrawText&) = delete;
  TfrxDrawText& operator=(const TfrxDrawText&) = delete;

  // Enter / leave frxDrawTextLock, the one lock shared by every instance.
  void Lock();
  void Unlock();

  // The measuring font takes Font's name, style and charset, its colour (black when
  // UseMonoFont) and the height of Font.Size at 600 per inch.
  void SetFont(const TFont& Font);
  // Rotation is kept mod 360 with the argument's sign (450 -> 90, -90 stays -90).
  void SetOptions(bool WordWrap, bool HTMLTags, bool RTLReading, bool WordBreak, bool Clipped, bool Wysiwyg,
                  int32_t Rotation);
  void SetGaps(double ParagraphGap, double CharSpacing, double LineSpacing);
  // OriginalRect: the text box at scale 1 in report units; ScaledRect: on the target canvas.
  void SetDimensions(double ScaleX, double ScaleY, double PrintScale, const TRect& OriginalRect, const TRect& ScaledRect);
  // Wraps Text into display lines. FirstParaBreak: the first line continues a paragraph (no
  // first-line indent).
  void SetText(const TStrings& Text, bool FirstParaBreak = false);
  // On a non-empty text: FirstParaBreak clears flag 1 of the first line, LastParaBreak flag 2
  // of the last.
  void SetParaBreaks(bool FirstParaBreak, bool LastParaBreak);
  // Txt without its inline tags (records appended to the tag list); tags only give " ".
  UnicodeString DeleteTags(const UnicodeString& Txt);
  // Draws the display lines into ScaledRect on C.
  void DrawText(TCanvas& C, TfrxHAlign HAlign, TfrxVAlign VAlign);
  // Height of the wrapped text, report units; 0 without lines.
  double CalcHeight();
  // CalcHeight after SetText(Text): a text whose tags are not interpreted has its display lines
  // counted without keeping them or their style records. The layout holds no text afterwards.
  double CalcTextHeight(const TStrings& Text);
  // Width of the widest display line, report units; 0 without lines.
  double CalcWidth();
  // Font height / k + LineSpacing.
  double LineHeight();
  // Font height / k.
  double TextHeight();
  // The character height of aCanvas's font in its pixels.
  int32_t GetFontHeight(const TCanvas& aCanvas) const;
  // Space left under the last whole line that fits OriginalRect: 0 when no line fits, 0.0001
  // for an exact fit (and when the line pitch is zero or less: then every line fits).
  double UnusedSpace();
  // Cuts the text after the last line that fits OriginalRect and returns the rest (prefixed by
  // the tags of its starting style when tags are allowed); ParaBreak tells whether the cut
  // falls inside a paragraph. Nothing is cut when every line fits.
  UnicodeString GetOutBoundsText(bool& ParaBreak);
  // The source text (after GetOutBoundsText: the part that fits), each line ending in CR LF.
  UnicodeString GetInBoundsText() const { return FPlainText; }
  // The display lines, each followed by CR LF.
  UnicodeString WrappedText() const { return FText.Text(); }

  TCanvas& Canvas() { return FBMP->Canvas(); }
  int32_t DefPPI() const { return FDefPPI; }
  int32_t ScrPPI() const { return FScrPPI; }
  // The display lines; each line's object is its paragraph flags (1 starts, 2 ends a paragraph).
  TfrxWideStrings& Text() { return FText; }
  static int ParagraphFlags(const TfrxWideStrings& text, int index) {
    return static_cast<int>(reinterpret_cast<intptr_t>(text.GetObject(index)));
  }
  bool UseDefaultCharset() const { return FUseDefaultCharset; }
  void SetUseDefaultCharset(bool v) { FUseDefaultCharset = v; }
  bool UseMonoFont() const { return FMonoFont; }
  void SetUseMonoFont(bool v) { FMonoFont = v; }
  TfrxHTMLTagsList& HTMLTags() { return FHTMLTags; }
  int32_t Rotation() const { return FRotation; }

 private:
  void WrapParagraph(const UnicodeString& line, int32_t full, int32_t first, int32_t spacing);
  int CountWrappedLines(const UnicodeString& line, int32_t full, int32_t first, int32_t spacing);
  // Breaks a paragraph that needs wrapping into display lines; emit(text, split, hyphen) gets
  // each line (text() builds it) and where the style records split (-1: not at all).
  // tagLine: the paragraph's style records, -1 for none.
  template <class Emit>
  void BreakLines(const UnicodeString& line, int tagLine, int32_t full, int32_t first, int32_t spacing, Emit&& emit);
  // The text box width in report units (its height when the text is turned sideways).
  double LayoutWidth() const;
  double HeightOfLines(int n);
  UnicodeString FindHyphenCut(const UnicodeString& line, int wordStart, int pos, int n) const;
  void PaintLine(TCanvas& C, const UnicodeString& line, int32_t x, int32_t y, int32_t Wl, int j, TfrxHAlign align);
  struct TBlockPlace {
    int32_t X, Y, Wl;
  };
  TBlockPlace PlaceTextBlock(int32_t H, TfrxVAlign VAlign);
  bool IsPrinterCanvas(const TCanvas& C) const { return C.IsPrinterCanvas(); }
  // The 8-bit measuring and drawing mode applies to single-byte charsets only; double-byte
  // charsets are laid out with the wide functions so widths stay one per character.
  bool WideMode(const TCanvas& C) const;
  int32_t* TempArray(size_t n);
  int32_t FontHeightFor(const TCanvas& C, int32_t size) const;

  std::unique_ptr<TBitmap> FBMP;
  int32_t FDefPPI = 600;
  int32_t FScrPPI = 96;
  std::vector<int32_t> FTempArray;
  int32_t FFontSize = 0;
  TfrxHTMLTagsList FHTMLTags;
  double FCharSpacing = 0;
  double FLineSpacing = 0;
  uint32_t FOptions = 0;
  TRect FOriginalRect;
  double FParagraphGap = 0;
  UnicodeString FPlainText;
  double FPrintScale = 1;
  int32_t FRotation = 0;
  bool FRTLReading = false;
  TRect FScaledRect;
  double FScaleX = 1, FScaleY = 1;
  TfrxWideStrings FText;
  bool FWordBreak = false;
  bool FWordWrap = false;
  bool FWysiwyg = true;
  bool FMonoFont = false;
  bool FUseDefaultCharset = false;
  std::recursive_mutex FCanvasLock;  // the measuring canvas's own lock
};

// The process-wide instance (memo views without a report, the PDF export) and the lock all
// instances share.
TfrxDrawText& frxGlobalDrawText();
std::recursive_mutex& frxDrawTextLock();

// Cut positions of a Russian word in upper case, ascending (a hyphen may follow character p).
std::vector<int> frxHyphenPositions(UnicodeStringView word);
// At least 2 characters and a vowel among them.
bool frxPartHasVowel(UnicodeStringView part);
// Adds delta to count entries of values[lo..hi], spread evenly by halving.
void frxSpreadPixels(int32_t* values, int lo, int hi, int count, int delta);

}  // namespace vemora
