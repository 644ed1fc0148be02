/*
 * Converts attribute text to and from its escaped form. Escaping copies runs of ordinary
 * characters whole and replaces the few that would break an attribute. Unescaping reads the text
 * once from left to right and hands the digits of a numeric reference to ReferenceCode, whose
 * conversion error passes through to the caller. Neither direction keeps state between calls.
 */
#include "report/XMLText.h"

#include <cstdint>

#include "platform/rtl/Exception.h"

namespace vemora {

namespace {

// Decimal (or "$"/"0x" hexadecimal) 32-bit integer, optional sign; anything else is a
// conversion error with the platform's wording.
int32_t ReferenceCode(UnicodeStringView digits) {
  size_t i = 0;
  bool negative = false;
  if (i < digits.size() && (digits[i] == u'+' || digits[i] == u'-')) negative = digits[i++] == u'-';
  int base = 10;
  if (i < digits.size() && digits[i] == u'$') {
    base = 16;
    ++i;
  } else if (i + 1 < digits.size() && digits[i] == u'0' && (digits[i + 1] == u'x' || digits[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  int64_t value = 0;
  // Nothing left after the sign or prefix is an error, so "&#;" raises instead of giving zero.
  bool ok = i < digits.size();
  for (; ok && i < digits.size(); ++i) {
    const char16_t c = digits[i];
    int d;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f') d = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F') d = c - u'A' + 10;
    else { ok = false; break; }
    value = value * base + d;
    // Tested after each digit, so the 64-bit value cannot overflow however many digits follow: it
    // is at most 2^32 before the next multiplication.
    if (value > (int64_t{1} << 32)) ok = false;
  }
  if (ok) {
    if (negative) value = -value;
    // The sign is applied first, so -2147483648 passes while 2147483648 fails. Hexadecimal skips
    // this test and wraps in the cast below: $FFFFFFFF gives -1.
    if (base == 10 && (value > INT32_MAX || value < INT32_MIN)) ok = false;
  }
  if (!ok) {
    throw EConvertError(u"'" + UnicodeString(digits) + u"' is not a valid integer value");
  }
  return static_cast<int32_t>(value);
}

bool At(UnicodeStringView text, size_t i, UnicodeStringView what) {
  // i must not exceed text.size(), or the unsigned subtraction wraps.
  return text.size() - i >= what.size() && text.compare(i, what.size(), what) == 0;
}

}  // namespace

UnicodeString frxEscapeXMLChars(UnicodeStringView Text) {
  UnicodeString out;
  out.reserve(Text.size() + 16);
  frxAppendEscapedXMLChars(out, Text);
  return out;
}

void frxAppendEscapedXMLChars(UnicodeString& out, UnicodeStringView Text) {
  auto plain = [](char16_t c) {
    // The replaced characters all lie at or below '>', so the first comparison settles letters at
    // once.
    return c > u'>' || (c != u'\n' && c != u'\r' && c != u'"' && c != u'<' && c != u'>' && c != 0 && c != u'&');
  };
  const size_t n = Text.size();
  for (size_t i = 0; i < n; ++i) {
    // Runs of characters that stay are copied at once.
    size_t run = i;
    while (run < n && plain(Text[run])) ++run;
    if (run > i) {
      out.append(Text.data() + i, run - i);
      i = run;
      if (i == n) break;
    }
    const char16_t c = Text[i];
    switch (c) {
      case u'\n': out += u"&#10;"; break;
      case u'\r': out += u"&#13;"; break;
      case u'"': out += u"&#34;"; break;
      case u'<': out += u"&#60;"; break;
      case u'>': out += u"&#62;"; break;
      case 0: out += u' '; break;
      case u'&':
        // Text that already holds an escaped quote keeps it a quote.
        if (At(Text, i, u"&quot;")) {
          out += u"&#34;";
          // Five here and one from the loop step pass the six characters of "&quot;".
          i += 5;
        } else {
          out += u"&#38;";
        }
        break;
      default: out += c;
    }
  }
}

UnicodeString frxUnescapeXMLChars(UnicodeStringView Text) {
  const size_t n = Text.size();
  if (Text.find(u'&') == UnicodeStringView::npos) return UnicodeString(Text);
  UnicodeString out;
  out.reserve(n);
  size_t i = 0;
  while (i < n) {
    const char16_t c = Text[i];
    if (c == u'&' && i + 1 < n) {
      if (Text[i + 1] == u'#') {
        if (i + 2 < n) {
          const size_t semi = Text.find(u';', i + 2);
          if (semi != UnicodeStringView::npos) {
            // The code is cut to one UTF-16 unit. The output is not scanned again, so "&#38;lt;"
            // gives the text "&lt;" and not "<".
            out += static_cast<char16_t>(ReferenceCode(Text.substr(i + 2, semi - i - 2)));
            i = semi + 1;
            continue;
          }
        }
      } else if (At(Text, i, u"&quot;")) {
        out += u'"';
        i += 6;
        continue;
      } else if (At(Text, i, u"&amp;")) {
        out += u'&';
        i += 5;
        continue;
      } else if (At(Text, i, u"&lt;")) {
        out += u'<';
        i += 4;
        continue;
      } else if (At(Text, i, u"&gt;")) {
        out += u'>';
        i += 4;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

}  // namespace vemora
