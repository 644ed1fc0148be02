// The format-string routine: "%[index:][-][width][.prec]type" over a list of variants.

#include <new>

#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

namespace vemora {

namespace {
// Widths and zero-padding beyond this many characters are taken as more than memory can
// hold (std::bad_alloc) before any is allocated: a sanitizer build cannot survive trying.
constexpr int kMaxField = 1 << 26;
}  // namespace


namespace {

// What a variant is to the formatter, like the platform's argument-list entry kinds.
enum class TArgKind { Int, Int64, Float, String, Bool, Other };

// The kind decides which directives accept a value: d, u, x and p take Int or Int64, the float
// types only Float, s only String and "*" only Int. Bool and Other match no directive, so such an
// argument ends in EConvertError.
TArgKind KindOf(const Variant& v) {
  switch (v.VType()) {
    case varEmpty:
    case varNull:
    case varDispatch:
    case varError:
    case varShortInt:
    case varByte:
    case varSmallint:
    case varWord:
    case varInteger:
    case varLongWord:
      return TArgKind::Int;
    // Kept apart from Int because u and x cut an Int to 32 bits: -1 under %u gives 4294967295 as
    // varInteger but 18446744073709551615 as varInt64.
    case varInt64:
    case varUInt64:
      return TArgKind::Int64;
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
      return TArgKind::Float;
    case varOleStr:
    case varString:
    case varUString:
      return TArgKind::String;
    case varBoolean:
      return TArgKind::Bool;
    default:
      return TArgKind::Other;
  }
}

// Null, empty and the kinds without an entry of their own count as the integer 0.
int64_t IntValue(const Variant& v) {
  switch (v.VType()) {
    case varEmpty:
    case varNull:
    case varDispatch:
    case varError:
      return 0;
    // Read back as signed 32 bits, so 4294967295 prints as -1 under %d; %u and %x cut to 32 bits
    // again and show the unsigned value.
    case varLongWord:
      return static_cast<int32_t>(static_cast<uint32_t>(v.AsInt64()));
    default:
      return v.AsInt64();
  }
}

// Walks the format once. It owns neither the text, the arguments nor the settings, so all three
// must outlive Run. FArgIndex links the directives: NextArg advances it, an index prefix moves it,
// and later directives go on from there.
class TFormatter {
 public:
  TFormatter(UnicodeStringView format, const Variant* args, size_t argCount, const TFormatSettings& fs)
      : FFormat(format), FArgs(args), FArgCount(argCount), FFs(fs) {}

  UnicodeString Run() {
    UnicodeString out;
    size_t i = 0;
    while (i < FFormat.size()) {
      const char16_t c = FFormat[i++];
      if (c != u'%') {
        out.push_back(c);
        continue;
      }
      // Only an adjacent pair makes a percent sign; "%5%" reaches Convert with '%' as its type and
      // raises EConvertError.
      if (i < FFormat.size() && FFormat[i] == u'%') {
        out.push_back(u'%');
        ++i;
        continue;
      }
      // A format of one directive alone hands its text over without a copy.
      if (out.empty()) out = Directive(i);
      else out += Directive(i);
    }
    return out;
  }

 private:
  [[noreturn]] void Invalid() const {
    throw EConvertError(u"Format '" + UnicodeString(FFormat) + u"' invalid or incompatible with argument");
  }

  // The bounds check also catches an index prefix past the list: "%5:d" over two arguments sets
  // the cursor to 5 and fails here.
  const Variant& NextArg() {
    if (FArgIndex >= FArgCount)
      throw EConvertError(u"No argument for format '" + UnicodeString(FFormat) + u"'");
    return FArgs[FArgIndex++];
  }

  // A number written in the directive, or "*" taking it from the next argument.
  bool ReadNumber(size_t& i, int& value) {
    // A negative number from the argument is passed on as it is: as a width it pads nothing, as a
    // precision it acts as if none were given.
    if (i < FFormat.size() && FFormat[i] == u'*') {
      ++i;
      const Variant& a = NextArg();
      const TArgKind k = KindOf(a);
      if (k != TArgKind::Int) Invalid();
      value = static_cast<int>(IntValue(a));
      return true;
    }
    bool any = false;
    value = 0;
    while (i < FFormat.size() && FFormat[i] >= u'0' && FFormat[i] <= u'9') {
      // Digits past the ninth significant one are consumed but not added, so the int cannot
      // overflow; the largest result, 999999999, still exceeds kMaxField.
      if (value < 100000000) value = value * 10 + (FFormat[i] - u'0');
      ++i;
      any = true;
    }
    return any;
  }

  UnicodeString Directive(size_t& i) {
    bool left = false;
    int width = -1, prec = -1;
    // [index:]
    {
      // Digits are an index only when a colon follows, so they are scanned on a copy of i. In
      // "%12d" no colon is found, and i stays put for the width to read the same 12.
      size_t j = i;
      int n;
      if (ReadNumberPeek(j, n) && j < FFormat.size() && FFormat[j] == u':') {
        ReadNumber(i, n);
        ++i;  // ':'
        // Zero-based, and it moves the cursor for good: in "%1:s %s" the second directive takes
        // argument 2. A "*" width after the prefix takes the indexed argument, and the value is
        // the one after it.
        FArgIndex = static_cast<size_t>(n < 0 ? 0 : n);
      }
    }
    if (i < FFormat.size() && FFormat[i] == u'-') {
      left = true;
      ++i;
    }
    int n;
    if (ReadNumber(i, n)) width = n;
    if (i < FFormat.size() && FFormat[i] == u'.') {
      ++i;
      // A point without digits means precision 0, so "%.f" shows no decimals where "%f" shows two.
      prec = ReadNumber(i, n) ? n : 0;
    }
    if (i >= FFormat.size()) Invalid();
    const char16_t type = FFormat[i++];
    UnicodeString text = Convert(type, prec);
    // Tested after Convert, so an argument of the wrong kind is reported ahead of an excessive
    // width.
    if (width > kMaxField) throw std::bad_alloc();
    // Width is a minimum; longer text passes uncut.
    if (width >= 0 && static_cast<int>(text.size()) < width) {
      const UnicodeString pad(static_cast<size_t>(width) - text.size(), u' ');
      text = left ? text + pad : pad + text;
    }
    return text;
  }

  // Like ReadNumber but without consuming "*" arguments; digits only.
  bool ReadNumberPeek(size_t& j, int& value) const {
    bool any = false;
    value = 0;
    while (j < FFormat.size() && FFormat[j] >= u'0' && FFormat[j] <= u'9') {
      if (value < 100000000) value = value * 10 + (FFormat[j] - u'0');
      ++j;
      any = true;
    }
    return any;
  }

  // Checks the argument's kind strictly, with no conversion between kinds: %d refuses a Double and
  // %f refuses an Integer. A valid type consumes one argument; width is left to Directive.
  UnicodeString Convert(char16_t type, int prec) {
    switch (type) {
      case u'd': case u'D':
      case u'u': case u'U':
      case u'x': case u'X': {
        const Variant& a = NextArg();
        const TArgKind k = KindOf(a);
        if (k != TArgKind::Int && k != TArgKind::Int64) Invalid();
        int64_t v = IntValue(a);
        UnicodeString digits;
        bool negative = false;
        const char16_t t = static_cast<char16_t>(type | 0x20);
        if (t == u'x') {
          // IntValue widens to 64 bits, so a negative Int has its upper half filled with ones;
          // this clears them before the hex digits are made.
          if (k == TArgKind::Int) v = static_cast<int64_t>(static_cast<uint32_t>(v));
          digits = IntToHex(v, 0);
        } else if (t == u'u') {
          digits = k == TArgKind::Int ? UIntToStr(static_cast<uint32_t>(v)) : UIntToStr(static_cast<uint64_t>(v));
        } else {
          negative = v < 0;
          // Negated in unsigned arithmetic because the smallest int64_t has no positive
          // counterpart; it yields 9223372036854775808 without signed overflow.
          digits = UIntToStr(negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v));
        }
        if (prec > kMaxField) throw std::bad_alloc();
        // Precision is the least number of digits, the sign not counted: "%.5d" of -42 gives
        // -00042.
        if (prec > 0 && static_cast<int>(digits.size()) < prec)
          digits.insert(0, static_cast<size_t>(prec) - digits.size(), u'0');
        return negative ? u"-" + digits : digits;
      }
      case u'e': case u'E':
      case u'f': case u'F':
      case u'g': case u'G':
      case u'n': case u'N':
      case u'm': case u'M': {
        const Variant& a = NextArg();
        if (KindOf(a) != TArgKind::Float) Invalid();
        const double v = a.AsDouble();
        switch (type | 0x20) {
          case u'e':
            // Here precision counts all significant digits, hence at least 1: "%.3e" of 1234.5
            // gives 1.23E+003 with a point as separator.
            return FloatToStrF(v, ffExponent, prec < 0 ? 15 : (prec == 0 ? 1 : prec), 3, FFs);
          case u'f':
            // With 18 significant digits allowed, prec sets only the decimals. A value with more
            // than 18 integer digits comes back from FloatToStrF in the general form.
            return FloatToStrF(v, ffFixed, 18, prec < 0 ? 2 : prec, FFs);
          case u'g':
            return FloatToStrF(v, ffGeneral, prec <= 0 ? 15 : prec, 3, FFs);
          case u'n':
            return FloatToStrF(v, ffNumber, 18, prec < 0 ? 2 : prec, FFs);
          default:
            return FloatToStrF(v, ffCurrency, 18, prec < 0 ? FFs.CurrencyDecimals : prec, FFs);
        }
      }
      case u'p': case u'P': {
        const Variant& a = NextArg();
        const TArgKind k = KindOf(a);
        if (k != TArgKind::Int && k != TArgKind::Int64) Invalid();
        return IntToHex(IntValue(a), 8);
      }
      case u's': case u'S': {
        const Variant& a = NextArg();
        if (KindOf(a) != TArgKind::String) Invalid();
        UnicodeString s = a.StrRef();
        // For text, precision is a maximum, counted in char16_t units: "%.3s" of abcdef gives abc.
        if (prec >= 0 && static_cast<size_t>(prec) < s.size()) s.resize(static_cast<size_t>(prec));
        return s;
      }
      default:
        Invalid();
    }
  }

  UnicodeStringView FFormat;
  const Variant* FArgs;
  size_t FArgCount;
  const TFormatSettings& FFs;
  size_t FArgIndex = 0;
};

// "%[width][.prec]f" or "%[width][.prec]n" alone over one float, the form of number cells, is
// written without the general walk; false leaves every other format to it.
bool LoneFloatDirective(UnicodeStringView format, const Variant* args, size_t argCount, const TFormatSettings& fs,
                        UnicodeString& out) {
  // The length test keeps the leading '%' from being taken for the type as well.
  if (argCount != 1 || format.size() < 2 || format[0] != u'%') return false;
  const char16_t type = format.back();
  if (type != u'f' && type != u'F' && type != u'n' && type != u'N') return false;
  if (KindOf(args[0]) != TArgKind::Float) return false;
  const size_t end = format.size() - 1;
  size_t i = 1;
  auto number = [&](int& value) {
    value = 0;
    while (i < end && format[i] >= u'0' && format[i] <= u'9') {
      if (value < 100000000) value = value * 10 + (format[i] - u'0');
      ++i;
    }
  };
  // Width 0 pads nothing, and prec stays -1 unless a point is seen, which keeps "%f" and "%.0f"
  // apart.
  int width = 0, prec = -1;
  number(width);
  if (i < end && format[i] == u'.') {
    ++i;
    number(prec);
  }
  // An index, '-' or "*" stops the scan before the type letter, so the general walk handles it;
  // out is still untouched then.
  if (i != end) return false;
  const TFloatFormat form = (type | 0x20) == u'f' ? ffFixed : ffNumber;
  // Must stay in step with the f and n cases of Convert, or a lone directive would print
  // differently from the same one inside longer text.
  out = FloatToStrF(args[0].AsDouble(), form, 18, prec < 0 ? 2 : prec, fs);
  if (static_cast<int>(out.size()) < width) out.insert(0, static_cast<size_t>(width) - out.size(), u' ');
  return true;
}

}  // namespace

// Arguments that no directive takes are ignored; too few raise EConvertError.
UnicodeString Format(UnicodeStringView format, const std::vector<Variant>& args, const TFormatSettings& fs) {
  UnicodeString out;
  if (LoneFloatDirective(format, args.data(), args.size(), fs, out)) return out;
  return TFormatter(format, args.data(), args.size(), fs).Run();
}

UnicodeString Format(UnicodeStringView format, const std::vector<Variant>& args) {
  return Format(format, args, FormatSettings());
}

UnicodeString Format(UnicodeStringView format, std::initializer_list<Variant> args) {
  // The arguments are read where they stand: no list is copied for the usual single value.
  const TFormatSettings& fs = FormatSettings();
  UnicodeString out;
  if (LoneFloatDirective(format, args.begin(), args.size(), fs, out)) return out;
  return TFormatter(format, args.begin(), args.size(), fs).Run();
}

}  // namespace vemora
