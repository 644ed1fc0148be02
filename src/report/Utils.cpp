/*
 * Implements the helpers on top of three groups of private routines. Text parsers end in
 * StrToIntLocal or StrToFloatLocal, which throw EConvertError on bad input, while number output is
 * built with std::to_chars and then has its point replaced by the wanted separator. Temporary
 * files all come from NewTempFile, and the zlib routines read their whole input into memory before
 * they run. Stream routines move the position of the stream they get, and only the CRC puts it
 * back. The one piece of mutable shared state is the error box handler, which is read and replaced
 * under gErrorBoxLock.
 */
#include "report/Utils.h"

#include <dlfcn.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>

#include "platform/rtl/CodePages.h"
#include "report/Resources.h"

namespace vemora {

namespace {

// Widens each char on its own without decoding, so it suits digits, signs and other 7-bit text,
// not UTF-8.
UnicodeString Ascii(std::string_view s) { return UnicodeString(s.begin(), s.end()); }

// The platform's locale-aware conversions with the Russian desktop's settings. They stand in here
// until the rtl's own conversions are in place.
constexpr char16_t kDecimalSeparator = u',';

// Skips leading blanks but accepts nothing after the digits, since from_chars must reach the end
// of the text. "$1F" and "0x1F" both give 31, and "-$10" gives -16.
int StrToIntLocal(UnicodeStringView text) {
  const std::string s = UnicodeToUtf8(text);
  auto fail = [&]() -> int { throw EConvertError(u"'" + UnicodeString(text) + u"' is not a valid integer value"); };
  size_t p = 0;
  while (p < s.size() && s[p] == ' ') ++p;
  bool negative = false;
  if (p < s.size() && (s[p] == '-' || s[p] == '+')) negative = s[p++] == '-';
  int base = 10;
  if (p < s.size() && s[p] == '$') { base = 16; ++p; }
  else if (p + 1 < s.size() && s[p] == '0' && (s[p + 1] == 'x' || s[p + 1] == 'X')) { base = 16; p += 2; }
  // Catches empty and blank text as well as a sign or prefix with no digits after it.
  if (p >= s.size()) return fail();
  long long value = 0;
  auto [end, ec] = std::from_chars(s.data() + p, s.data() + s.size(), value, base);
  if (ec != std::errc() || end != s.data() + s.size()) return fail();
  if (negative) value = -value;
  if (base == 10 && (value < INT_MIN || value > INT_MAX)) return fail();
  // Hexadecimal text may use all 32 bits: "$FFFFFFFF" passes as 4294967295 and the cast below
  // turns it into -1. Decimal text has to fit a signed int.
  if (base == 16 && (value < INT_MIN || value > UINT_MAX)) return fail();
  return static_cast<int>(value);
}

// Copies the accepted characters into c with a point as separator, then lets from_chars do the
// conversion independently of the process locale. " 2,5e3 " becomes "2.5e3" and gives 2500, while
// "2.5" fails because only kDecimalSeparator is accepted here.
double StrToFloatLocal(UnicodeStringView text) {
  auto fail = [&]() -> double {
    throw EConvertError(u"'" + UnicodeString(text) + u"' is not a valid floating point value");
  };
  // Sign, digits, one decimal separator, digits, an optional exponent; blanks around.
  std::string c;
  size_t p = 0;
  const size_t n = text.size();
  while (p < n && text[p] == u' ') ++p;
  if (p < n && (text[p] == u'+' || text[p] == u'-')) c.push_back(static_cast<char>(text[p++]));
  // Shared by both digit runs, so ",5" and "5," are numbers but a lone "," is not.
  bool digits = false;
  while (p < n && text[p] >= u'0' && text[p] <= u'9') { c.push_back(static_cast<char>(text[p++])); digits = true; }
  if (p < n && text[p] == kDecimalSeparator) {
    c.push_back('.');
    ++p;
    while (p < n && text[p] >= u'0' && text[p] <= u'9') { c.push_back(static_cast<char>(text[p++])); digits = true; }
  }
  if (!digits) return fail();
  if (p < n && (text[p] == u'E' || text[p] == u'e')) {
    c.push_back('e');
    ++p;
    if (p < n && (text[p] == u'+' || text[p] == u'-')) c.push_back(static_cast<char>(text[p++]));
    bool expDigits = false;
    while (p < n && text[p] >= u'0' && text[p] <= u'9') { c.push_back(static_cast<char>(text[p++])); expDigits = true; }
    if (!expDigits) return fail();
  }
  while (p < n && text[p] == u' ') ++p;
  if (p != n) return fail();
  const char* begin = c.data();
  // from_chars accepts a leading minus but not a leading plus.
  if (*begin == '+') ++begin;
  double value = 0;
  auto [end, ec] = std::from_chars(begin, c.data() + c.size(), value);
  // The syntax was fine but a double cannot hold the magnitude, as with "1E999".
  if (ec == std::errc::result_out_of_range) return fail();
  if (ec != std::errc() || end != c.data() + c.size()) return fail();
  return value;
}

// Fixed-point text through to_chars, which never looks at the process locale.
std::string FixedText(double value, int digits) {
  // The largest double has 309 integer digits, so with a sign and a point up to 89 decimals still
  // fit into 400 characters. Only a larger digits count can reach the fallback.
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, digits);
  if (ec != std::errc()) return std::to_string(value);
  return std::string(buf, end);
}

// The general float text for whole values: plain digits below 1E15, else mantissa and exponent.
UnicodeString WholeFloatText(double value) {
  // NaN fails this comparison and the infinities are too large for it, so the next line has to
  // deal with them before any digits are produced.
  if (std::fabs(value) < 1e15) return Ascii(FixedText(value, 0));
  if (!std::isfinite(value)) return value != value ? u"NAN" : (value > 0 ? u"INF" : u"-INF");
  char buf[64];
  // Fourteen decimals make 15 significant digits. 1.5E20 arrives as "1.50000000000000e+20", loses
  // its trailing zeros and leaves as "1,5E20".
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
  std::string s(buf, end);
  const auto e = s.find('e');
  std::string mantissa = s.substr(0, e);
  // atoi reads the part after the "e" and so drops the plus sign and any leading zero of the
  // exponent.
  int exponent = std::atoi(s.c_str() + e + 1);
  if (mantissa.find('.') != std::string::npos) {
    while (mantissa.back() == '0') mantissa.pop_back();
    if (mantissa.back() == '.') mantissa.pop_back();
  }
  UnicodeString out = Ascii(mantissa);
  for (auto& ch : out)
    if (ch == u'.') ch = kDecimalSeparator;
  return out + u"E" + Ascii(std::to_string(exponent));
}

// Default system colours of the desktop, as RGB, by system colour index.
constexpr uint32_t kSystemColors[] = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x3399FF, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x434E54, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xFFFFE1, 0x000000, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0,
};

// Position of needle at p in s (0-based), as the platform's PosEx = p test does.
bool StartsAt(UnicodeStringView s, UnicodeStringView needle, size_t p) {
  // An empty needle never matches; otherwise an empty bracket would match at every position. The
  // length test runs before compare, so a needle reaching past the end is simply no match.
  return !needle.empty() && p + needle.size() <= s.size() && s.compare(p, needle.size(), needle) == 0;
}

std::mutex gErrorBoxLock;
// Hold gErrorBoxLock while using the returned reference. The handler is built on the first call,
// so installing one does not depend on the initialisation order of globals.
TfrxErrorBoxHandler& ErrorBoxHandler() {
  static TfrxErrorBoxHandler handler;
  return handler;
}

// The folder must already end in "/", because the name is appended directly. mkstemp creates the
// file as it picks the name, so two callers cannot get the same one. Nothing here deletes the
// file; that is left to the caller.
UnicodeString NewTempFile(const std::string& folder) {
  std::string path = folder + "frXXXXXX";
  // mkstemp writes the chosen characters over the X's in path itself, so path is the real name
  // afterwards.
  const int fd = mkstemp(path.data());
  if (fd < 0) {
    throw EFOpenError(u"Cannot create file \"" + Utf8ToUnicode(path) + u"\". " + Utf8ToUnicode(std::strerror(errno)));
  }
  ::close(fd);
  return Utf8ToUnicode(path);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

bool TfrxRectArea::InterceptsX(const TfrxRectArea& a) const { return a.X < X1 - 1e-4 && a.X1 > X + 1e-4; }
// Edges must cross by more than 1e-4 to count, which absorbs rounding in summed coordinates: an
// area ending at 100.00005 does not overlap one that starts at 100.
bool TfrxRectArea::InterceptsY(const TfrxRectArea& a) const { return a.Y < Y1 - 1e-4 && a.Y1 > Y + 1e-4; }

// The span runs from the larger left edge to the smaller right edge: 0 to 50 against 30 to 80
// gives 30 to 50. The caller owns the result.
std::unique_ptr<TfrxRectArea> TfrxRectArea::InterceptX(const TfrxRectArea& a) const {
  if (!InterceptsX(a)) return nullptr;
  return std::make_unique<TfrxRectArea>(Max(a.X, X), 0, Min(a.X1, X1), 0);
}

std::unique_ptr<TfrxRectArea> TfrxRectArea::InterceptY(const TfrxRectArea& a) const {
  if (!InterceptsY(a)) return nullptr;
  return std::make_unique<TfrxRectArea>(0, Max(a.Y, Y), 0, Min(a.Y1, Y1));
}

uint32_t frxCrc32OfStream(TStream& stream) {
  // Built once, on the first call; the language makes that initialisation thread-safe.
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      // Runs the eight bit steps for one byte value in advance, low bit first, so the loop over
      // the data needs a single lookup per byte.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  const int64_t saved = stream.Position();
  stream.SetPosition(0);
  uint32_t crc = 0xFFFFFFFFu;
  char buf[65536];
  for (;;) {
    const int64_t got = stream.Read(buf, sizeof buf);
    // Read may deliver less than a full buffer, so only zero or a negative count ends the loop.
    if (got <= 0) break;
    for (int64_t i = 0; i < got; ++i) crc = table[(crc ^ static_cast<unsigned char>(buf[i])) & 0xFF] ^ (crc >> 8);
  }
  stream.SetPosition(saved);
  // The register starts with all bits set and is inverted at the end, so an empty stream gives 0.
  return ~crc;
}

// Reads from the start whatever the current position is, and does not put the position back. The
// bytes 0A FF give "0AFF".
UnicodeString frxStreamToHex(TStream& stream) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  stream.SetPosition(0);
  const std::string bytes = stream.ReadAll();
  UnicodeString out(bytes.size() * 2, u'0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    out[2 * i] = kDigits[b >> 4];
    out[2 * i + 1] = kDigits[b & 0xF];
  }
  return out;
}

void frxHexToStream(UnicodeStringView text, TStream& stream) {
  auto digit = [](char16_t c) -> int {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
  };
  // An odd last digit has no partner and is dropped: "4A6" gives the single byte 4A.
  const size_t count = text.size() / 2;
  std::string bytes;
  bytes.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const int hi = digit(text[2 * i]);
    const int lo = digit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) break;
    bytes.push_back(static_cast<char>(hi * 16 + lo));
  }
  stream.SetPosition(0);
  stream.WriteString(bytes);
}

// Walks the text with 1-based positions, s marking where the current piece starts. For "a;b;c" the
// separators at 2 and 4 add "a" and "b", and the end of the text adds "c".
void frxSplitValues(TStrings& list, UnicodeStringView text, char16_t separator) {
  list.Clear();
  if (text.empty() || (text.size() == 1 && text[0] == separator)) return;
  const size_t n = text.size();
  size_t s = 1;  // 1-based start of the current piece
  for (size_t i = 1; i <= n; ++i) {
    const bool atSeparator = text[i - 1] == separator && s < i;
    // The end of the text closes a piece only if an earlier one was cut, which is why text without
    // a separator leaves the list empty.
    const bool atLast = i == n && list.Count() > 0;
    if (atSeparator || atLast) {
      const size_t last = i == n ? i : i - 1;
      list.Add(UnicodeString(text.substr(s - 1, last >= s ? last - s + 1 : 0)));
      s = i + 1;
    }
  }
}

void frxSplitToList(UnicodeStringView text, TStrings& list, char16_t separator) {
  list.Clear();
  size_t p = 0;
  while (p < text.size()) {
    const size_t q = text.find(separator, p);
    if (q == UnicodeStringView::npos) {
      list.Add(UnicodeString(text.substr(p)));
      break;
    }
    list.Add(UnicodeString(text.substr(p, q - p)));
    // After a final separator p equals the text size and the loop ends, so "a,,b," gives "a", ""
    // and "b" with no empty piece behind them.
    p = q + 1;
  }
}

// Strips the blanks, completes an open last range, then adds pages as each comma is met. Pages
// added before a bad piece stay in the list when the exception leaves.
void frxExpandPageRanges(UnicodeStringView text, TStrings& list, int lastPage) {
  list.Clear();
  UnicodeString s;
  for (char16_t c : text)
    if (c != u' ') s.push_back(c);
  if (s.empty()) return;
  // Only a dash at the very end is completed: with lastPage 8, "5-" becomes "5-8". In "5-,8" the
  // piece after the dash is empty and raises.
  if (s.back() == u'-') s += Ascii(std::to_string(lastPage));
  // The added comma closes the last piece, so the loop needs no separate step for it.
  s.push_back(u',');
  size_t pieceStart = 0;
  bool inRange = false;
  int rangeStart = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'-') {
      // Text before the dash is required: "-5" asks for the number in an empty piece, which
      // raises.
      rangeStart = StrToIntLocal(UnicodeStringView(s).substr(pieceStart, i - pieceStart));
      inRange = true;
      pieceStart = i + 1;
    } else if (s[i] == u',') {
      const int value = StrToIntLocal(UnicodeStringView(s).substr(pieceStart, i - pieceStart));
      if (inRange) {
        // A reversed range such as "7-5" adds no pages.
        for (int page = rangeStart; page <= value; ++page) list.Add(Ascii(std::to_string(page)));
      } else {
        list.Add(Ascii(std::to_string(value)));
      }
      inRange = false;
      pieceStart = i + 1;
    }
  }
}

// "1 234.5" becomes "1234,5" and parses as 1234.5. "1.234,5" ends up with two separators and
// raises, so grouping marks other than blanks are not accepted.
double frxParseFloatAnySep(UnicodeStringView text) {
  UnicodeString s;
  s.reserve(text.size());
  for (char16_t c : text) {
    if (c == u' ') continue;
    s.push_back(c == u'.' || c == u',' ? kDecimalSeparator : c);
  }
  return StrToFloatLocal(s);
}

UnicodeString frxFormatFloat2Dec(double value) {
  // 3 gives "3" and 2.5 gives "2,50". The test looks at the value before rounding, so 2.999 still
  // gets its decimals and gives "3,00".
  if (std::isfinite(value) && value == std::trunc(value)) return WholeFloatText(value);
  UnicodeString out = Ascii(FixedText(value, 2));
  for (auto& c : out)
    if (c == u'.') c = kDecimalSeparator;
  return out;
}

UnicodeString frxFixedFloatText(double value, int digits, char16_t separator) {
  // A negative digits count is treated as 0.
  UnicodeString out = Ascii(FixedText(value, digits < 0 ? 0 : digits));
  for (auto& c : out)
    if (c == u'.') c = separator;
  return out;
}

UnicodeString frxColorToHexRGB(int32_t color) {
  uint32_t rgb;  // 0x00BBGGRR, as colours are stored
  if (color < 0) {
    // The low byte of a system colour is its index in kSystemColors; an index past the table gives
    // black.
    const uint32_t index = static_cast<uint32_t>(color) & 0xFF;
    const uint32_t sys = index < std::size(kSystemColors) ? kSystemColors[index] : 0;
    // The table holds red in the high byte while stored colours hold it in the low one, so red and
    // blue change places. Index 13, 0x3399FF, becomes 0xFF9933 and is written as "#3399FF".
    rgb = ((sys >> 16) & 0xFF) | (sys & 0xFF00) | ((sys & 0xFF) << 16);
  } else {
    rgb = static_cast<uint32_t>(color);
  }
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  UnicodeString out = u"#";
  // Red is the lowest byte, so the bytes are written from low to high: 0x0000FF gives "#FF0000".
  for (int shift : {0, 8, 16}) {
    const uint32_t b = (rgb >> shift) & 0xFF;
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0xF]);
  }
  return out;
}

// Counts bracket depth from start until it returns to 0. For "[a+[b]]" with start 1, depth goes 1,
// 2, 1, 0, end stops at 7 and the result is "a+[b]". If no bracket opens or closes at start, the
// loop stops after one step with an empty result.
UnicodeString frxScanBracketedExpr(UnicodeStringView text, UnicodeStringView openBracket,
                                   UnicodeStringView closeBracket, int& start, int& end) {
  end = start;
  const int len = static_cast<int>(text.size());
  if (text.empty() || end > len || end < 1) return {};
  int depth = 0;
  // Brackets inside quotes are not counted. Each flag flips only while the other kind of quote is
  // closed, so an apostrophe within double quotes opens nothing.
  bool outsideSingle = true;
  bool outsideDouble = true;
  // Makes up for the increment at the top of the loop, so the first character looked at is the one
  // at start.
  --end;
  do {
    ++end;
    const size_t p = static_cast<size_t>(end - 1);
    if (outsideSingle && outsideDouble) {
      if (StartsAt(text, openBracket, p)) {
        if (depth == 0) start = end;
        ++depth;
      } else if (StartsAt(text, closeBracket, p)) {
        --depth;
      }
    }
    if (outsideSingle && text[p] == u'"') outsideDouble = !outsideDouble;
    if (outsideDouble && text[p] == u'\'') outsideSingle = !outsideSingle;
  } while (depth != 0 && end < len);
  const int from = start + static_cast<int>(openBracket.size());
  const int count = end - start - static_cast<int>(openBracket.size());
  UnicodeString result;
  if (count > 0 && from >= 1 && from <= len) result = UnicodeString(text.substr(from - 1, count));
  // The loop leaves end on the first character of the close bracket; this moves it to the last
  // one, which matters for brackets such as "%>".
  if (start != end) end += static_cast<int>(closeBracket.size()) - 1;
  return result;
}

void frxHandleReportError(TfrxSilentMode silentMode, const UnicodeString& message) {
  switch (silentMode) {
    case simMessageBoxes: frxShowErrorBox(message); break;
    case simSilent: break;
    // Only the text is passed in, so a plain Exception is thrown and the class of the first
    // failure is not kept.
    case simReThrow: throw Exception(message);
  }
}

void frxShowErrorBox(const UnicodeString& message) {
  const UnicodeString caption = frxResources().Get(u"mbError");
  // The handler is copied under the lock and called after its release. The mutex is not recursive,
  // so a handler that reports another error or installs a new handler would otherwise deadlock.
  TfrxErrorBoxHandler handler;
  {
    std::lock_guard lock(gErrorBoxLock);
    handler = ErrorBoxHandler();
  }
  if (handler) handler(caption, message);
  else std::cerr << UnicodeToUtf8(caption) << ": " << UnicodeToUtf8(message) << std::endl;
}

// Passing an empty function brings back the output to standard error.
void frxSetErrorBoxHandler(TfrxErrorBoxHandler handler) {
  std::lock_guard lock(gErrorBoxLock);
  ErrorBoxHandler() = std::move(handler);
}

UnicodeString frxTempFolderPath() {
  const char* tmp = std::getenv("TMPDIR");
  // An unset and an empty TMPDIR both give "/tmp", so path is not empty when its last character is
  // read.
  std::string path = tmp && *tmp ? tmp : "/tmp";
  if (path.back() != '/') path.push_back('/');
  return Utf8ToUnicode(path);
}

UnicodeString frxNewTempFileName() { return NewTempFile(UnicodeToUtf8(frxTempFolderPath())); }

UnicodeString frxNewTempFileNameIn(const UnicodeString& folder) {
  // Has to come before the look at the last character, which an empty path does not have.
  if (folder.empty()) return frxNewTempFileName();
  std::string path = UnicodeToUtf8(folder);
  if (path.back() != '/') path.push_back('/');
  return NewTempFile(path);
}

// Asks the dynamic loader which file holds this function's own address. The result is empty when
// the loader does not know.
UnicodeString frxModuleFileName() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&frxModuleFileName), &info) == 0 || !info.dli_fname) return {};
  char resolved[PATH_MAX];
  // realpath makes the name absolute and follows symbolic links; if it fails, the loader's name is
  // returned as it is.
  if (realpath(info.dli_fname, resolved)) return Utf8ToUnicode(resolved);
  return Utf8ToUnicode(info.dli_fname);
}

UnicodeString frxModulePath() {
  const UnicodeString name = frxModuleFileName();
  const auto slash = name.rfind(u'/');
  // "/opt/app/lib.so" gives "/opt/app/", and a name without a slash gives an empty folder.
  return slash == UnicodeString::npos ? UnicodeString() : name.substr(0, slash + 1);
}

UnicodeString frxReplaceChar(UnicodeStringView s, char16_t from, char16_t to) {
  UnicodeString out(s);
  for (auto& c : out)
    if (c == from) c = to;
  return out;
}

UnicodeString frxSlashToBackslash(UnicodeStringView s) { return frxReplaceChar(s, u'/', u'\\'); }

// ---------------------------------------------------------------------------------------------
// zlib

UnicodeString frxDecompressGZipResource(TStream& source, TStream& dest) {
  // Rebuilds the member as a zlib stream, so that inflate checks the Adler-32 itself. The four
  // bytes are the two gzip marks, the method (8, deflate) and the flags. The file name must be the
  // only optional header field, as no other is skipped.
  unsigned char head[4];
  source.ReadBuffer(head, 4);
  if (head[0] != 0x1F || head[1] != 0x8B || head[2] != 0x08)
    throw EZDecompressionError(u"Data is not a gzip member");
  unsigned char mtime[4];
  unsigned char extra[2];
  source.ReadBuffer(mtime, 4);
  source.ReadBuffer(extra, 2);
  std::string name;
  // Flag bit 8 says that a zero-terminated file name follows the fixed header.
  if (head[3] & 8) {
    char c;
    while (source.Read(&c, 1) == 1 && c != '\0') name.push_back(c);
  }
  // The last 8 bytes are gzip's own CRC-32 and length; they are neither read nor checked, and the
  // source is left in front of them.
  const int64_t rest = source.Size() - source.Position() - 8;
  if (rest < 0) throw EZDecompressionError(u"Unexpected end of gzip data");
  std::string zstream;
  zstream.reserve(static_cast<size_t>(rest) + 6);
  // A two-byte zlib header, which inflateInit expects in front of the deflate data.
  zstream.push_back(static_cast<char>(0x78));
  zstream.push_back(static_cast<char>(0xDA));
  std::string body(static_cast<size_t>(rest), '\0');
  source.ReadBuffer(body.data(), rest);
  zstream += body;
  // zlib ends its stream with the Adler-32, high byte first, so the modification time field must
  // hold it in that order. A member with an ordinary time there fails with a data error.
  zstream.append(reinterpret_cast<const char*>(mtime), 4);

  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw EZDecompressionError(u"zlib initialisation failed");
  zs.next_in = reinterpret_cast<Bytef*>(zstream.data());
  zs.avail_in = static_cast<uInt>(zstream.size());
  std::string out;
  char chunk[65536];
  int rc;
  do {
    zs.next_out = reinterpret_cast<Bytef*>(chunk);
    zs.avail_out = sizeof chunk;
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      const UnicodeString msg = Utf8ToUnicode(zs.msg ? zs.msg : zError(rc));
      inflateEnd(&zs);
      throw EZDecompressionError(msg);
    }
    out.append(chunk, sizeof chunk - zs.avail_out);
    // Input is used up and the chunk has room left, yet the end was not reached: the data is cut
    // short. With a full chunk more output may be waiting, so the loop goes on.
    if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) {
      inflateEnd(&zs);
      throw EZDecompressionError(u"Unexpected end of compressed data");
    }
  } while (rc != Z_STREAM_END);
  inflateEnd(&zs);
  // Written only after inflate has reached the end and accepted the checksum, so a failure leaves
  // dest untouched.
  dest.WriteString(out);
  return AnsiToUnicode(name, CP_ACP);
}

void frxZlibCompressStream(TStream& source, TStream& dest, TCompressionLevel level) {
  int zlevel = Z_DEFAULT_COMPRESSION;
  switch (level) {
    case TCompressionLevel::clNone: zlevel = 0; break;
    case TCompressionLevel::clFastest: zlevel = 1; break;
    case TCompressionLevel::clDefault: zlevel = Z_DEFAULT_COMPRESSION; break;
    case TCompressionLevel::clMax: zlevel = 9; break;
  }
  // The source is rewound, but dest is written from its current position.
  source.SetPosition(0);
  std::string input = source.ReadAll();
  z_stream zs{};
  if (deflateInit2(&zs, zlevel, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw EZCompressionError(u"zlib initialisation failed");
  zs.next_in = reinterpret_cast<Bytef*>(input.data());
  zs.avail_in = static_cast<uInt>(input.size());
  char chunk[65536];
  int rc;
  do {
    zs.next_out = reinterpret_cast<Bytef*>(chunk);
    zs.avail_out = sizeof chunk;
    // All input is supplied at once, hence Z_FINISH from the first call. Until Z_STREAM_END comes
    // back, the chunk was filled and more output is waiting, so it is written and offered again
    // empty.
    rc = deflate(&zs, Z_FINISH);
    if (rc == Z_STREAM_ERROR) {
      deflateEnd(&zs);
      throw EZCompressionError(u"zlib compression failed");
    }
    dest.WriteBuffer(chunk, sizeof chunk - zs.avail_out);
  } while (rc != Z_STREAM_END);
  deflateEnd(&zs);
}

}  // namespace vemora
