/*
 * Converts 8-bit text to UTF-16 and back. Both directions first turn a pseudo code page into a
 * real one, pass UTF-8 and the symbol page to functions of their own, and send the rest through a
 * per-thread cache of iconv descriptors. Their loops grow the output on demand, write "?" for
 * input that iconv rejects and finish with a flush that drains what the descriptor still holds.
 * IsCodePageSupported opens its descriptor through the same cache, so a later decoding on that
 * thread finds it ready.
 */
#include "platform/rtl/CodePages.h"

#include <iconv.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace vemora {

int GetACP() { return 1251; }
int GetOEMCP() { return 866; }
int GetMACCP() { return 10007; }

namespace {

// Resolves the pseudo code pages to the system's real ones.
int RealCodePage(int codePage) {
  switch (codePage) {
    case CP_ACP:
    case CP_THREAD_ACP: return GetACP();
    case CP_OEMCP: return GetOEMCP();
    case CP_MACCP: return GetMACCP();
    default: return codePage;
  }
}

// The iconv name of a Windows code page, or nullptr when there is none.
const char* IconvName(int codePage) {
  switch (codePage) {
    case 437: return "CP437";
    case 850: return "CP850";
    case 852: return "CP852";
    case 855: return "CP855";
    case 857: return "CP857";
    case 860: return "CP860";
    case 861: return "CP861";
    case 862: return "CP862";
    case 863: return "CP863";
    case 865: return "CP865";
    case 866: return "CP866";
    case 869: return "CP869";
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1252: return "CP1252";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    case 1361: return "JOHAB";
    case 10000: return "MACINTOSH";
    case 10007: return "MAC-CYRILLIC";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 20932: return "EUC-JP";
    case 28591: return "ISO-8859-1";
    case 28592: return "ISO-8859-2";
    case 28593: return "ISO-8859-3";
    case 28594: return "ISO-8859-4";
    case 28595: return "ISO-8859-5";
    case 28596: return "ISO-8859-6";
    case 28597: return "ISO-8859-7";
    case 28598: return "ISO-8859-8";
    case 28599: return "ISO-8859-9";
    case 28603: return "ISO-8859-13";
    case 28605: return "ISO-8859-15";
    case 51949: return "EUC-KR";
    case 54936: return "GB18030";
    default: return nullptr;
  }
}

// A page without an iconv name and one that iconv cannot open end in this same error; the page
// number is not part of the message.
[[noreturn]] void RaiseUnsupported(int codePage) {
  (void)codePage;
  throw EOSError(u"System Error.  Code: 87.\r\nThe parameter is incorrect");
}

// Descriptors are costly to open; each thread keeps its own, so no lock is needed.
class IconvCache {
 public:
  // Runs when the owning thread ends, since the cache is thread_local.
  ~IconvCache() {
    for (auto& [key, cd] : FDescriptors) iconv_close(cd);
  }

  // toUnicode: code page -> UTF-16LE, else UTF-16LE -> code page.
  iconv_t Get(int codePage, bool toUnicode) {
    // A descriptor converts one way only, so a page used in both directions takes two entries.
    const auto key = std::make_pair(codePage, toUnicode);
    if (auto it = FDescriptors.find(key); it != FDescriptors.end()) {
      iconv(it->second, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
      return it->second;
    }
    const char* name = IconvName(codePage);
    if (!name) RaiseUnsupported(codePage);
    // The byte order is spelled out because plain "UTF-16" lets iconv add or expect a byte order
    // mark.
    iconv_t cd = toUnicode ? iconv_open("UTF-16LE", name) : iconv_open(name, "UTF-16LE");
    // iconv_open reports failure as -1, not null. Nothing is stored then, so a later call tries
    // again.
    if (cd == reinterpret_cast<iconv_t>(-1)) RaiseUnsupported(codePage);
    FDescriptors.emplace(key, cd);
    return cd;
  }

 private:
  std::map<std::pair<int, bool>, iconv_t> FDescriptors;
};

IconvCache& Cache() {
  thread_local IconvCache cache;
  return cache;
}

// The symbol code page maps bytes into the private-use block at U+F000.
UnicodeString SymbolToUnicode(std::string_view s) {
  UnicodeString out;
  out.reserve(s.size());
  // Byte 0x41 becomes U+F041.
  for (unsigned char c : s) out.push_back(static_cast<char16_t>(0xF000 + c));
  return out;
}

std::string UnicodeToSymbol(UnicodeStringView s) {
  std::string out;
  out.reserve(s.size());
  for (char16_t c : s) {
    // Both U+F041 and U+0041 give byte 0x41. The "?" stands for one UTF-16 unit here, so a
    // surrogate pair yields two of them, unlike in UnicodeToAnsi.
    if (c >= 0xF000 && c <= 0xF0FF) out.push_back(static_cast<char>(c - 0xF000));
    else if (c < 0x100) out.push_back(static_cast<char>(c));
    else out.push_back('?');
  }
  return out;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

bool IsCodePageSupported(int codePage) {
  codePage = RealCodePage(codePage);
  if (codePage == CP_UTF8 || codePage == CP_SYMBOL) return true;
  const char* name = IconvName(codePage);
  if (!name) return false;
  try {
    // Opening the descriptor is the real test: the table may name a charset that the installed
    // iconv does not have.
    Cache().Get(codePage, true);
    return true;
  } catch (const EOSError&) {
    return false;
  }
}

UnicodeString AnsiToUnicode(std::string_view s, int codePage) {
  codePage = RealCodePage(codePage);
  if (codePage == CP_UTF8) return Utf8ToUnicode(s);
  if (codePage == CP_SYMBOL) return SymbolToUnicode(s);
  // Fetched before the check for empty text, so an unsupported page raises even when there is
  // nothing to convert.
  iconv_t cd = Cache().Get(codePage, true);
  if (s.empty()) return {};

  // Counted in bytes of UTF-16LE. A character in the basic plane takes two, so this usually
  // suffices and grow covers the rest.
  std::string out(s.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(s.data());
  size_t inLeft = s.size();
  char* outPtr = out.data();
  size_t outLeft = out.size();
  auto grow = [&] {
    // The resize may move the buffer, so the write position is kept as an offset and the pointer
    // rebuilt from it.
    const size_t used = outPtr - out.data();
    out.resize(out.size() * 2);
    outPtr = out.data() + used;
    outLeft = out.size() - used;
  };
  auto putQuestionMark = [&] {
    if (outLeft < 2) grow();
    outPtr[0] = '?';
    outPtr[1] = '\0';
    outPtr += 2;
    outLeft -= 2;
  };
  while (inLeft > 0) {
    // iconv advances both pointers and both counts even when it fails, so the next round resumes
    // exactly where this one stopped.
    if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      grow();
    } else if (errno == EILSEQ) {
      // A byte without a character: it stands for one "?".
      putQuestionMark();
      ++in;
      --inLeft;
    } else {
      // An incomplete multi-byte sequence at the end.
      putQuestionMark();
      inLeft = 0;
    }
  }
  // Stateful decoders (1258) hold back the last character until told the input has ended.
  for (;;) {
    // A null input asks iconv to write out its held state; this too can run out of room and must
    // then be repeated.
    if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != static_cast<size_t>(-1)) break;
    if (errno != E2BIG) break;
    grow();
  }
  const size_t bytes = outPtr - out.data();
  UnicodeString result(bytes / 2, u'\0');
  std::memcpy(result.data(), out.data(), result.size() * 2);
  return result;
}

std::string UnicodeToAnsi(UnicodeStringView s, int codePage) {
  codePage = RealCodePage(codePage);
  if (codePage == CP_UTF8) return UnicodeToUtf8(s);
  if (codePage == CP_SYMBOL) return UnicodeToSymbol(s);
  iconv_t cd = Cache().Get(codePage, false);
  if (s.empty()) return {};

  // The UTF-16 text as little-endian bytes, whatever the host byte order.
  std::string inBytes(s.size() * 2, '\0');
  // U+0416 becomes the bytes 16 04.
  for (size_t i = 0; i < s.size(); ++i) {
    inBytes[2 * i] = static_cast<char>(s[i] & 0xFF);
    inBytes[2 * i + 1] = static_cast<char>(s[i] >> 8);
  }
  std::string out(s.size() * 2 + 16, '\0');
  char* in = inBytes.data();
  size_t inLeft = inBytes.size();
  char* outPtr = out.data();
  size_t outLeft = out.size();
  auto grow = [&] {
    const size_t used = outPtr - out.data();
    out.resize(out.size() * 2);
    outPtr = out.data() + used;
    outLeft = out.size() - used;
  };
  while (inLeft > 0) {
    if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      grow();
      continue;
    }
    // Both remaining errors land here: a character that cannot be converted and a high surrogate
    // cut off at the end of the text.
    if (outLeft < 1) grow();
    // A character the code page lacks (or a lone surrogate): one "?" for the whole character.
    *outPtr++ = '?';
    --outLeft;
    // The input pointer rests on the start of the rejected character, so half its byte offset is
    // the index of the UTF-16 unit in s.
    const size_t unitIndex = (in - inBytes.data()) / 2;
    size_t skip = 1;
    if (unitIndex + 1 < s.size() && IsHighSurrogate(s[unitIndex]) && IsLowSurrogate(s[unitIndex + 1]))
      skip = 2;
    // From units to bytes: 2 for a single unit, 4 for a pair. The limit keeps inLeft from wrapping
    // below zero.
    skip = std::min(skip * 2, inLeft);
    in += skip;
    inLeft -= skip;
  }
  // Stateful encodings end with a return to the initial state.
  for (;;) {
    if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != static_cast<size_t>(-1)) break;
    if (errno != E2BIG) break;
    grow();
  }
  // Cuts off the unused tail of the buffer, which is larger than the text written.
  out.resize(outPtr - out.data());
  return out;
}

}  // namespace vemora
