#pragma once
// Free routines shared by the report model, the engine, the preview and the exports: overlap
// tests, CRC-32 and hexadecimal text of streams, list and page-range parsers, number and colour
// texts for stored files, the error reporter that obeys the report's silent mode, temporary and
// module file names, and the zlib helpers.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/UnicodeString.h"

namespace vemora {

// A placed object's extent in report pixels, for overlap tests.
class TfrxRectArea {
 public:
  double X = 0, Y = 0, X1 = 0, Y1 = 0;

  TfrxRectArea(double left, double top, double right, double bottom) : X(left), Y(top), X1(right), Y1(bottom) {}
  // From a component: its absolute left and top, right = left + width, bottom = top + height.
  template <class TComponent>
  explicit TfrxRectArea(const TComponent* c)
      : TfrxRectArea(c->AbsLeft(), c->AbsTop(), c->AbsLeft() + c->Width(), c->AbsTop() + c->Height()) {}

  // Touching edges do not overlap.
  bool InterceptsX(const TfrxRectArea& a) const;
  bool InterceptsY(const TfrxRectArea& a) const;
  // The overlapping span (top and bottom 0, resp. left and right 0), or nullptr.
  std::unique_ptr<TfrxRectArea> InterceptX(const TfrxRectArea& a) const;
  std::unique_ptr<TfrxRectArea> InterceptY(const TfrxRectArea& a) const;
  static double Max(double x1, double x2) { return x1 > x2 ? x1 : x2; }
  static double Min(double x1, double x2) { return x1 < x2 ? x1 : x2; }
};

struct TfrxRect {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

inline TfrxRect frxMakeRectF(double left, double top, double right, double bottom) {
  return TfrxRect{left, top, right, bottom};
}

// The standard CRC-32 of the whole stream from position 0; the position is restored.
uint32_t frxCrc32OfStream(TStream& stream);
// Two uppercase hexadecimal digits per byte of the whole stream.
UnicodeString frxStreamToHex(TStream& stream);
// Length div 2 bytes written at position 0; conversion stops at the first pair that is not
// hexadecimal (the stream then holds only the bytes before it).
void frxHexToStream(UnicodeStringView text, TStream& stream);

// Pieces of text cut at the separator for value lists; a text without separator gives no pieces.
void frxSplitValues(TStrings& list, UnicodeStringView text, char16_t separator);
// Every piece between separators, empty ones included; no empty last piece.
void frxSplitToList(UnicodeStringView text, TStrings& list, char16_t separator);
// "1,3,5-7" -> 1,3,5,6,7; "5-" runs to lastPage. A piece that is not a number raises EConvertError.
void frxExpandPageRanges(UnicodeStringView text, TStrings& list, int lastPage);

// "." and "," both as the decimal separator, blanks removed; raises EConvertError on other text.
double frxParseFloatAnySep(UnicodeStringView text);
// Two decimals with the locale's separator when the value has a fraction, else the plain number.
UnicodeString frxFormatFloat2Dec(double value);
// Fixed-point text with exactly digits decimals after the given separator, independent of the
// locale.
UnicodeString frxFixedFloatText(double value, int digits, char16_t separator);
// "#RRGGBB" in uppercase hexadecimal; system colours (high bit set) are resolved first.
UnicodeString frxColorToHexRGB(int32_t color);

// The text between the open bracket at start (1-based) and its matching close bracket; end gets
// the position of the last character of the close bracket (end = start when nothing matched).
UnicodeString frxScanBracketedExpr(UnicodeStringView text, UnicodeStringView openBracket,
                                   UnicodeStringView closeBracket, int& start, int& end);

// How a report's reported errors are handled.
enum TfrxSilentMode { simMessageBoxes, simSilent, simReThrow };

// Reports message by the silent mode: a message box, nothing, or an Exception carrying it.
void frxHandleReportError(TfrxSilentMode silentMode, const UnicodeString& message);
// The application's error message box, captioned with the "mbError" text.
void frxShowErrorBox(const UnicodeString& message);
// The GUI installs the box that frxShowErrorBox shows (caption, message); without one the message
// goes to the standard error stream.
using TfrxErrorBoxHandler = std::function<void(const UnicodeString& caption, const UnicodeString& message)>;
void frxSetErrorBoxHandler(TfrxErrorBoxHandler handler);

// The system's temporary folder, with a final "/".
UnicodeString frxTempFolderPath();
// A new empty file named "fr..." in the temporary folder; its full name.
UnicodeString frxNewTempFileName();
// The same in the given folder ("/" added when missing); the temporary folder when empty.
UnicodeString frxNewTempFileNameIn(const UnicodeString& folder);
// The full name of the library's own file (the executable when linked statically), and its
// folder with a final "/".
UnicodeString frxModuleFileName();
UnicodeString frxModulePath();
UnicodeString frxReplaceChar(UnicodeStringView s, char16_t from, char16_t to);
UnicodeString frxSlashToBackslash(UnicodeStringView s);

// zlib failures.
class EZCompressionError : public Exception { using Exception::Exception; };
class EZDecompressionError : public Exception { using Exception::Exception; };

enum class TCompressionLevel { clNone, clFastest, clDefault, clMax };

// Inflates a gzip member whose modification time holds the Adler-32 of the data (read from the
// source's position on) into dest; returns the file name stored in the member.
UnicodeString frxDecompressGZipResource(TStream& source, TStream& dest);
// Compresses the whole source (from position 0) into dest as one zlib stream.
void frxZlibCompressStream(TStream& source, TStream& dest, TCompressionLevel level);

}  // namespace vemora
