/*
 * Saves persistent objects as a tagged binary stream and rebuilds them from it, driven by the
 * property tables of their classes. The writer emits a name and a tagged value for a property that
 * differs from the ancestor or, without one, from its default, then lets the object add its own
 * entries through DefineProperties. The reader takes a name, finds the property, possibly inside a
 * nested object, and offers unknown names to the same DefineProperties hook. References to
 * components travel as names and are queued while reading, so FixupReferences has to run once the
 * components exist and while the queued instances are still alive.
 */
#include "platform/components/Filer.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/components/Collection.h"
#include "platform/rtl/CodePages.h"
#if __has_include("platform/rtl/Variant.h")
#include "platform/rtl/Variant.h"
// Without the Variant header, tkVariant properties are left out when writing, and their values are
// skipped when reading so that the stream stays in step.
#define VEMORA_HAVE_VARIANT 1
#endif

namespace vemora {

// ---- 80-bit floats ---------------------------------------------------------------------------

void DoubleToExtended(double v, uint8_t out[10]) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  uint16_t sign = static_cast<uint16_t>((bits >> 63) & 1);
  int exp = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t frac = bits & ((uint64_t{1} << 52) - 1);
  uint64_t mant = 0;
  uint16_t e80 = 0;
  if (exp == 0 && frac == 0) {
    e80 = 0;
  } else if (exp == 0x7FF) {
    e80 = 0x7FFF;
    mant = (uint64_t{1} << 63) | (frac << 11);
  } else if (exp == 0) {  // subnormal double: normalise
    // The leading 1 is shifted up to bit 52 and the exponent lowered to match. For the smallest
    // double, 2^-1074, shift ends at 52 and e80 is 1 - 1023 - 52 + 16383 = 15309, which is -1074
    // after removing the bias. No bit has to be added to the mantissa, because frac << 11 carries
    // the found one to bit 63.
    int shift = 0;
    while (!(frac & (uint64_t{1} << 52))) {
      frac <<= 1;
      ++shift;
    }
    e80 = static_cast<uint16_t>(1 - 1023 - shift + 16383);
    mant = frac << 11;
  } else {
    e80 = static_cast<uint16_t>(exp - 1023 + 16383);
    mant = (uint64_t{1} << 63) | (frac << 11);
  }
  e80 |= static_cast<uint16_t>(sign << 15);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(mant >> (8 * i));
  out[8] = static_cast<uint8_t>(e80);
  out[9] = static_cast<uint8_t>(e80 >> 8);
}

// Treats the mantissa as a 64-bit integer, hence the extra -63 in the exponent: 1.0 is 2^63 scaled
// by 2^-63. The cast to double rounds mantissas of more than 53 significant bits, and ldexp turns
// magnitudes beyond a double into infinity or zero. With the top exponent, the shift by one drops
// the stored leading bit, so what remains tells a NaN from an infinity.
double ExtendedToDouble(const uint8_t in[10]) {
  uint64_t mant = 0;
  for (int i = 0; i < 8; ++i) mant |= static_cast<uint64_t>(in[i]) << (8 * i);
  uint16_t e80 = static_cast<uint16_t>(in[8] | (in[9] << 8));
  bool neg = (e80 & 0x8000) != 0;
  int exp = e80 & 0x7FFF;
  double r;
  if (exp == 0 && mant == 0)
    r = 0.0;
  else if (exp == 0x7FFF)
    r = (mant << 1) ? std::nan("") : INFINITY;
  else
    r = std::ldexp(static_cast<double>(mant), exp - 16383 - 63);
  return neg ? -r : r;
}

// ---- writer ----------------------------------------------------------------------------------

void TWriter::DefineProperty(UnicodeStringView Name, const TReaderProc&, const TWriterProc& WriteData,
                             bool HasData) {
  if (HasData && WriteData) {
    WritePropName(Name);
    WriteData(*this);
  }
}

void TWriter::DefineBinaryProperty(UnicodeStringView Name, const TStreamProc&, const TStreamProc& WriteData,
                                   bool HasData) {
  if (!HasData || !WriteData) return;
  WritePropName(Name);
  // The length precedes the bytes in the stream, so the data is collected in memory first to learn
  // its size.
  TMemoryStream data;
  WriteData(data);
  WriteValue(vaBinary);
  uint32_t n = static_cast<uint32_t>(data.Size());
  WriteBytes(&n, 4);
  WriteBytes(data.Memory(), n);
}

void TWriter::WriteValue(TValueType Value) { FStream.WriteByte(Value); }

// Picks the narrowest tag that holds the value, whatever the declared type of the property: 127
// goes out as vaInt8, 128 as vaInt16. ReadInteger therefore accepts all four widths.
void TWriter::WriteInteger(int64_t Value) {
  if (Value >= -128 && Value <= 127) {
    WriteValue(vaInt8);
    int8_t v = static_cast<int8_t>(Value);
    WriteBytes(&v, 1);
  } else if (Value >= -32768 && Value <= 32767) {
    WriteValue(vaInt16);
    int16_t v = static_cast<int16_t>(Value);
    WriteBytes(&v, 2);
  } else if (Value >= INT32_MIN && Value <= INT32_MAX) {
    WriteValue(vaInt32);
    int32_t v = static_cast<int32_t>(Value);
    WriteBytes(&v, 4);
  } else {
    WriteValue(vaInt64);
    WriteBytes(&Value, 8);
  }
}

// Equal lengths in UTF-8 bytes and UTF-16 units mean pure ASCII, as other characters take more
// bytes than units. Otherwise the shorter encoding wins, and UTF-16 wins a tie: two Cyrillic
// letters need 4 bytes either way and become vaWString, but with a space added it is 5 against 6
// and vaUTF8String is used. The stored length counts bytes for UTF-8 and 16-bit units for
// vaWString.
void TWriter::WriteString(UnicodeStringView Value) {
  std::string utf8 = UnicodeToUtf8(Value);
  uint32_t len = static_cast<uint32_t>(Value.size());
  if (utf8.size() == Value.size()) {  // ASCII
    if (len <= 255) {
      WriteValue(vaString);
      FStream.WriteByte(static_cast<uint8_t>(len));
    } else {
      WriteValue(vaLString);
      WriteBytes(&len, 4);
    }
    WriteBytes(utf8.data(), utf8.size());
  } else if (utf8.size() < Value.size() * 2) {
    WriteValue(vaUTF8String);
    uint32_t n = static_cast<uint32_t>(utf8.size());
    WriteBytes(&n, 4);
    WriteBytes(utf8.data(), n);
  } else {
    WriteValue(vaWString);
    WriteBytes(&len, 4);
    WriteBytes(Value.data(), Value.size() * 2);
  }
}

void TWriter::WriteBoolean(bool Value) { WriteValue(Value ? vaTrue : vaFalse); }

void TWriter::WriteFloat(double Value) {
  WriteValue(vaExtended);
  uint8_t b[10];
  DoubleToExtended(Value, b);
  WriteBytes(b, 10);
}

void TWriter::WriteDouble(double Value) {
  WriteValue(vaDouble);
  WriteBytes(&Value, 8);
}

void TWriter::WriteSingle(float Value) {
  WriteValue(vaSingle);
  WriteBytes(&Value, 4);
}

void TWriter::WriteCurrency(double Value) {
  WriteValue(vaCurrency);
  // Currency is a 64-bit count of ten-thousandths, so 12.34 is stored as 123400. Rounding rather
  // than truncating absorbs the binary error of the product.
  int64_t v = std::llround(Value * 10000.0);
  WriteBytes(&v, 8);
}

void TWriter::WriteDate(double Value) {
  WriteValue(vaDate);
  WriteBytes(&Value, 8);
}

// The length has to fit in one byte, so the text is cut at 255 bytes of UTF-8. An empty text
// leaves a lone zero byte, which is also what ends a set.
void TWriter::WriteShortName(UnicodeStringView s) {
  std::string utf8 = UnicodeToUtf8(s);
  if (utf8.size() > 255) utf8.resize(255);
  FStream.WriteByte(static_cast<uint8_t>(utf8.size()));
  WriteBytes(utf8.data(), utf8.size());
}

// These four words have tags of their own and carry no text. ReadIdent turns the tags back into
// the words in this spelling, whatever letter case was passed in here.
void TWriter::WriteIdent(UnicodeStringView Ident) {
  if (AsciiSameText(Ident, u"False")) {
    WriteValue(vaFalse);
  } else if (AsciiSameText(Ident, u"True")) {
    WriteValue(vaTrue);
  } else if (AsciiSameText(Ident, u"nil")) {
    WriteValue(vaNil);
  } else if (AsciiSameText(Ident, u"Null")) {
    WriteValue(vaNull);
  } else {
    WriteValue(vaIdent);
    WriteShortName(Ident);
  }
}

void TWriter::WritePropName(UnicodeStringView PropName) { WriteShortName(FPropPath + UnicodeString(PropName)); }

// An item is a list of properties, and one more list end closes the collection itself. A null
// collection is written like an empty one.
void TWriter::WriteCollection(const TCollection* Value) {
  WriteValue(vaCollection);
  if (Value) {
    for (int i = 0; i < Value->Count(); ++i) {
      WriteListBegin();
      const UnicodeString saved = FPropPath;
      // ReadCollection resolves the names of an item starting from the item, so the path of the
      // object that holds the collection must not be put in front of them.
      FPropPath.clear();
      WriteProperties(*Value->Items(i));
      FPropPath = saved;
      WriteListEnd();
    }
  }
  WriteListEnd();
}

void TWriter::WriteProperties(const TPersistent& Instance) {
  for (const TPropInfo& p : Instance.ClassInfo().Props())
    if (p.IsReadable() && p.IsStored(&Instance)) WriteProperty(Instance, p);
  // Defining properties does not change the object; the hook is shared with the reader.
  const_cast<TPersistent&>(Instance).DefineProperties(*this);
}

void TWriter::WriteProperty(const TPersistent& Instance, const TPropInfo& p) {
  // WriteCollection leaves FAncestor set to the ancestor of the object around it, so an item can
  // arrive here with an ancestor of an unrelated class. The class test drops it before a getter of
  // p is called on it.
  const TPersistent* anc = FAncestor;
  // Only an ancestor of the same class is compared with; otherwise defaults decide.
  if (anc && &anc->ClassInfo() != &Instance.ClassInfo() && !Instance.InheritsFrom(anc->ClassInfo()))
    anc = nullptr;
  switch (p.Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkInt64:
    case TTypeKind::tkEnumeration:
    case TTypeKind::tkSet: {
      int64_t v = p.GetOrd(&Instance);
      // With an ancestor the declared default plays no part. If the default is 0, the ancestor has
      // 5 and this object has 0, the 0 must be written, or the object would keep 5 after reading.
      if (anc ? v == p.GetOrd(anc) : (p.HasDefault && v == p.Default)) return;
      WritePropName(p.Name);
      if (p.Kind == TTypeKind::tkEnumeration) {
        if (p.IsBoolean)
          WriteBoolean(v != 0);
        else
          WriteIdent(p.EnumName(v));
      } else if (p.Kind == TTypeKind::tkSet) {
        // A set is stored as the names of its members and ended by an empty name. Bits without a
        // name in EnumNames are not stored.
        WriteValue(vaSet);
        for (size_t i = 0; p.EnumNames && i < p.EnumNames->size() && i < 64; ++i)
          if (v & (int64_t{1} << i)) WriteShortName((*p.EnumNames)[i]);
        FStream.WriteByte(0);
      } else {
        WriteInteger(v);
      }
      return;
    }
    case TTypeKind::tkFloat: {
      double v = p.GetFloat(&Instance);
      if (anc ? v == p.GetFloat(anc) : v == 0.0) return;
      WritePropName(p.Name);
      WriteFloat(v);
      return;
    }
    case TTypeKind::tkString:
    case TTypeKind::tkMethod: {
      UnicodeString v = p.GetStr(&Instance);
      if (anc ? v == p.GetStr(anc) : v.empty()) return;
      WritePropName(p.Name);
      WriteString(v);
      return;
    }
    case TTypeKind::tkStrings:
    case TTypeKind::tkWideStrings: {
      UnicodeString v = p.GetStr(&Instance);
      if (anc ? v == p.GetStr(anc) : v.empty()) return;
      // A string list stores its lines as the list "<name>.Strings".
      WritePropName(p.Name + u".Strings");
      WriteListBegin();
      // A line may end in CR LF, CR or LF. Empty lines inside the text are kept, but a final line
      // break adds no further line: "a\r\n\r\nb\r\n" gives "a", "" and "b".
      size_t start = 0;
      while (start < v.size()) {
        size_t e = v.find_first_of(u"\r\n", start);
        if (e == UnicodeString::npos) e = v.size();
        WriteString(UnicodeStringView(v).substr(start, e - start));
        if (e < v.size() && v[e] == u'\r' && e + 1 < v.size() && v[e + 1] == u'\n') ++e;
        start = e + 1;
      }
      WriteListEnd();
      return;
    }
    case TTypeKind::tkVariant: {
#ifdef VEMORA_HAVE_VARIANT
      Variant v = p.GetVar(&Instance);
      if (anc) {
        Variant a = p.GetVar(anc);
        // Two empty or two Null values of equal type count as unchanged without comparing
        // contents. A change of type alone is enough for the value to be written.
        if (v.VType() == a.VType() && (v.IsEmpty() || v.IsNull() || VarSameValue(v, a))) return;
      } else if (v.IsEmpty()) {
        return;
      }
      WritePropName(p.Name);
      WriteVariant(v);
#endif
      return;
    }
    case TTypeKind::tkComponent: {
      auto* c = dynamic_cast<const TComponent*>(p.GetObj(&Instance));
      auto* ac = anc ? dynamic_cast<const TComponent*>(p.GetObj(anc)) : nullptr;
      // References are compared by name as well as by pointer, so one that points to a component
      // of the same name in the ancestor's own set counts as unchanged. A null reference is
      // written, as vaNil, only when the ancestor has one to be cleared.
      if (anc ? (c == ac || (c && ac && AsciiSameText(c->Name(), ac->Name()))) : !c) return;
      WritePropName(p.Name);
      if (!c) {
        WriteValue(vaNil);
      } else if (c->Owner() && c->Owner() != FRoot && c != FRoot) {
        WriteIdent(c->Owner()->Name() + u"." + c->Name());
      } else {
        WriteIdent(c->Name());
      }
      return;
    }
    case TTypeKind::tkClass: {
      const TPersistent* obj = p.GetObj(&Instance);
      if (!obj) return;
      if (dynamic_cast<const TComponent*>(obj)) return;  // owned subcomponents are not ours
      if (auto* coll = dynamic_cast<const TCollection*>(obj)) {
        // Collections are not compared with the ancestor's but written whole. An empty one is
        // still written when there is an ancestor, because reading it clears the items already
        // there.
        if (coll->Count() == 0 && !anc) return;
        WritePropName(p.Name);
        WriteCollection(coll);
        return;
      }
      const TPersistent* savedAnc = FAncestor;
      const UnicodeString savedPath = FPropPath;
      // A nested object has no value of its own in the stream: its properties are written flat
      // with a dotted prefix, such as "Font.Size". The ancestor moves down in step, so Size is
      // compared with the Size of the ancestor's Font. Both fields are put back for the next
      // property of the outer object.
      FAncestor = anc ? p.GetObj(anc) : nullptr;
      FPropPath += p.Name + u".";
      WriteProperties(*obj);
      FPropPath = savedPath;
      FAncestor = savedAnc;
      return;
    }
  }
}

#ifdef VEMORA_HAVE_VARIANT
void TWriter::WriteVariant(const Variant& Value) {
  // The mask leaves the base type and drops the flag bits above it. Integer types share
  // WriteInteger, so their width is not preserved: a varInt64 holding 5 is stored as vaInt8, and
  // ReadVariant returns it as a 32-bit integer.
  switch (Value.VType() & 0x0FFF) {
    case varEmpty: WriteValue(vaNil); break;
    case varNull: WriteValue(vaNull); break;
    case varOleStr:
    case varString:
    case varUString: WriteString(Value.AsString()); break;
    case varShortInt:
    case varByte:
    case varSmallint:
    case varWord:
    case varInteger:
    case varLongWord:
    case varInt64: WriteInteger(Value.AsInt64()); break;
    case varSingle: WriteSingle(static_cast<float>(Value.AsDouble())); break;
    case varDouble: WriteFloat(Value.AsDouble()); break;
    case varCurrency: WriteCurrency(Value.AsDouble()); break;
    case varDate: WriteDate(Value.AsDouble()); break;
    case varBoolean: WriteBoolean(Value.AsBoolean()); break;
    default: WriteString(Value.AsString()); break;
  }
}
#endif

// ---- reader ----------------------------------------------------------------------------------

TReader::~TReader() = default;

// FPropName holds the name still looking for a taker. Clearing it after the value is read tells
// ReadProperty that the property was accepted, and keeps later Define calls in the same
// DefineProperties from matching it again.
void TReader::DefineProperty(UnicodeStringView Name, const TReaderProc& ReadData, const TWriterProc&, bool) {
  if (!FPropName.empty() && ReadData && AsciiSameText(Name, FPropName)) {
    ReadData(*this);
    FPropName.clear();
  }
}

void TReader::DefineBinaryProperty(UnicodeStringView Name, const TStreamProc& ReadData, const TStreamProc&,
                                   bool) {
  if (FPropName.empty() || !ReadData || !AsciiSameText(Name, FPropName)) return;
  CheckValue(vaBinary);
  uint32_t n = 0;
  ReadBytes(&n, 4);
  // The length is checked against what is left of the stream before the buffer is allocated, so a
  // damaged length raises an error instead of asking for up to 4 GB.
  if (static_cast<int64_t>(n) > FStream.Size() - FStream.Position()) throw EReadError("Stream read error");
  std::string bytes(n, '\0');
  ReadBytes(bytes.data(), n);
  TMemoryStream data(std::move(bytes));
  ReadData(data);
  FPropName.clear();
}

TValueType TReader::ReadValue() {
  uint8_t b;
  ReadBytes(&b, 1);
  return static_cast<TValueType>(b);
}

// Peeks by reading the tag and stepping back one byte, so the stream must be able to seek. The
// next read sees the tag again.
TValueType TReader::NextValue() {
  TValueType v = ReadValue();
  FStream.Seek(-1, TSeekOrigin::soCurrent);
  return v;
}

void TReader::PropValueError() { throw EReadError("Invalid property value"); }

// On a mismatch the whole value is skipped before the error is raised. The stream then stands
// behind the value, and a caller that catches the error can go on from there.
void TReader::CheckValue(TValueType Value) {
  if (ReadValue() != Value) {
    FStream.Seek(-1, TSeekOrigin::soCurrent);
    SkipValue();
    PropValueError();
  }
}

void TReader::ReadListBegin() { CheckValue(vaList); }
// The tag that closes a list is the same one that stands for a Null value.
void TReader::ReadListEnd() { CheckValue(vaNull); }

int64_t TReader::ReadInteger() {
  switch (ReadValue()) {
    case vaInt8: {
      int8_t v;
      ReadBytes(&v, 1);
      return v;
    }
    case vaInt16: {
      int16_t v;
      ReadBytes(&v, 2);
      return v;
    }
    case vaInt32: {
      int32_t v;
      ReadBytes(&v, 4);
      return v;
    }
    case vaInt64: {
      int64_t v;
      ReadBytes(&v, 8);
      return v;
    }
    default:
      PropValueError();
  }
}

UnicodeString TReader::ReadShortName() {
  uint8_t n;
  ReadBytes(&n, 1);
  std::string s(n, '\0');
  ReadBytes(s.data(), n);
  return Utf8ToUnicode(s);
}

UnicodeString TReader::ReadString() {
  TValueType t = ReadValue();
  uint32_t n = 0;
  // Takes a 64-bit byte count because a vaWString length is doubled: 0x80000000 units would wrap
  // to 0 in 32 bits and pass the check.
  auto checkLen = [this](int64_t bytes) {
    if (bytes > FStream.Size() - FStream.Position()) throw EReadError("Stream read error");
  };
  switch (t) {
    case vaString:
    case vaLString: {
      if (t == vaString) {
        uint8_t b;
        ReadBytes(&b, 1);
        n = b;
      } else {
        ReadBytes(&n, 4);
      }
      checkLen(n);
      std::string s(n, '\0');
      ReadBytes(s.data(), n);
      // One-byte strings are decoded with code page 1251. WriteString puts nothing but ASCII under
      // these tags, where the code page makes no difference; it matters for streams that hold
      // other bytes here.
      return AnsiToUnicode(s, 1251);
    }
    case vaUTF8String: {
      ReadBytes(&n, 4);
      checkLen(n);
      std::string s(n, '\0');
      ReadBytes(s.data(), n);
      return Utf8ToUnicode(s);
    }
    case vaWString: {
      ReadBytes(&n, 4);
      checkLen(int64_t{n} * 2);
      UnicodeString s(n, u'\0');
      ReadBytes(s.data(), size_t{n} * 2);
      return s;
    }
    default:
      PropValueError();
  }
}

bool TReader::ReadBoolean() {
  TValueType t = ReadValue();
  if (t == vaTrue) return true;
  if (t == vaFalse) return false;
  PropValueError();
}

// Looks at the tag without consuming it, so an integer can be handed on to ReadInteger, which
// reads its own tag. A float property stored as the integer 3 thus reads as 3.0.
double TReader::ReadFloat() {
  TValueType t = NextValue();
  switch (t) {
    case vaExtended: {
      ReadValue();
      uint8_t b[10];
      ReadBytes(b, 10);
      return ExtendedToDouble(b);
    }
    case vaDouble:
    case vaDate: {
      ReadValue();
      double v;
      ReadBytes(&v, 8);
      return v;
    }
    case vaSingle: {
      ReadValue();
      float v;
      ReadBytes(&v, 4);
      return v;
    }
    case vaCurrency: {
      ReadValue();
      int64_t v;
      ReadBytes(&v, 8);
      return static_cast<double>(v) / 10000.0;
    }
    default:
      return static_cast<double>(ReadInteger());
  }
}

UnicodeString TReader::ReadIdent() {
  switch (ReadValue()) {
    case vaIdent: return ReadShortName();
    case vaFalse: return u"False";
    case vaTrue: return u"True";
    case vaNil: return u"nil";
    case vaNull: return u"Null";
    default: PropValueError();
  }
}

#ifdef VEMORA_HAVE_VARIANT
Variant TReader::ReadVariant() {
  // The tag is peeked because the methods called below read it themselves; the two cases that call
  // none have to consume it here.
  switch (NextValue()) {
    case vaNil:
      ReadValue();
      return Variant();
    case vaNull:
      ReadValue();
      return Variant::Null();
    case vaInt8:
    case vaInt16:
    case vaInt32: return Variant(static_cast<int32_t>(ReadInteger()));
    case vaInt64: return Variant(ReadInteger());
    case vaExtended:
    case vaDouble:
    case vaSingle: return Variant(ReadFloat());
    case vaCurrency: return Variant::FromCurrency(ReadFloat());
    case vaDate: return Variant::FromDate(ReadFloat());
    case vaFalse:
    case vaTrue: return Variant(ReadBoolean());
    case vaString:
    case vaLString:
    case vaWString:
    case vaUTF8String: return Variant(ReadString());
    default: PropValueError();
  }
}
#endif

// Moves past one complete value, however nested, without building anything. A pass of the loop
// closes the innermost open list, opens a collection item or consumes one value. A simple value
// leaves the stack empty and ends the loop after one pass.
void TReader::SkipValue() {
  auto skip = [this](int64_t n) { FStream.Seek(n, TSeekOrigin::soCurrent); };
  // Lists and collections are walked with a stack of open ones rather than by recursion: a
  // stream can nest them as deep as it is long, far deeper than the native stack allows.
  enum class TOpen : uint8_t { List, Collection, Item };
  std::vector<TOpen> open;
  do {
    if (!open.empty()) {
      const TOpen top = open.back();
      if (EndOfList()) {
        ReadListEnd();
        open.pop_back();
        // In a do-while loop, continue goes to the condition, so closing the outermost list ends
        // the loop here without reading a further value.
        continue;
      }
      if (top == TOpen::Collection) {
        // An item may be preceded by an integer order index, which is passed over before the list
        // of the item's properties begins.
        if (NextValue() == vaInt8 || NextValue() == vaInt16 || NextValue() == vaInt32) ReadInteger();
        ReadListBegin();
        open.push_back(TOpen::Item);
        continue;
      }
      // Values inside an item have a property name in front of them, while those in a plain list
      // follow one another directly.
      if (top == TOpen::Item) ReadShortName();
    }
    uint32_t n = 0;
    switch (ReadValue()) {
      case vaNull:
      case vaFalse:
      case vaTrue:
      case vaNil: break;
      // The tag alone is consumed here; the contents are handled by later passes until the
      // matching end is found.
      case vaList: open.push_back(TOpen::List); break;
      case vaInt8: skip(1); break;
      case vaInt16: skip(2); break;
      case vaInt32:
      case vaSingle: skip(4); break;
      case vaExtended: skip(10); break;
      case vaString:
      case vaIdent: {
        uint8_t b;
        ReadBytes(&b, 1);
        skip(b);
        break;
      }
      case vaBinary:
      case vaLString:
      case vaUTF8String:
        ReadBytes(&n, 4);
        skip(n);
        break;
      case vaWString:
        ReadBytes(&n, 4);
        skip(int64_t{n} * 2);
        break;
      case vaSet:
        // The inner break leaves this loop at the empty name that ends the set.
        for (;;) {
          uint8_t b;
          ReadBytes(&b, 1);
          if (!b) break;
          skip(b);
        }
        break;
      case vaCollection: open.push_back(TOpen::Collection); break;
      case vaCurrency:
      case vaDate:
      case vaInt64:
      case vaDouble: skip(8); break;
      default: PropValueError();
    }
  } while (!open.empty());
}

// Expects the vaCollection tag to be consumed already, as ReadPropValue does. Existing items are
// replaced, not merged.
void TReader::ReadCollection(TCollection* Collection) {
  Collection->BeginUpdate();
  Collection->Clear();
  while (!EndOfList()) {
    TValueType t = NextValue();
    if (t == vaInt8 || t == vaInt16 || t == vaInt32) ReadInteger();  // an order index: ignored
    TCollectionItem* item = Collection->Add();
    ReadListBegin();
    while (!EndOfList()) ReadProperty(*item);
    ReadListEnd();
  }
  ReadListEnd();
  Collection->EndUpdate();
}

void TReader::ReadProperty(TPersistent& Instance) {
  UnicodeString full = ReadShortName();
  // Walk dotted names through nested persistent objects.
  TPersistent* target = &Instance;
  // For "Font.Size" the target moves to the Font object and rest becomes "Size". The walk stops at
  // a part that is not a tkClass property holding an object, and keeps the remainder whole:
  // "Lines.Strings" stays as it is when Lines is a string list, and is dealt with further down.
  UnicodeStringView rest(full);
  for (;;) {
    size_t dot = rest.find(u'.');
    if (dot == UnicodeStringView::npos) break;
    UnicodeStringView part = rest.substr(0, dot);
    const TPropInfo* p = target->ClassInfo().FindProp(part);
    if (!p || p->Kind != TTypeKind::tkClass || !p->GetObj(target)) break;
    target = p->GetObj(target);
    rest = rest.substr(dot + 1);
  }
  FPropName = UnicodeString(rest);
  // Published properties first; what they do not know is offered to the defined ones.
  if (const TPropInfo* p = target->ClassInfo().FindProp(FPropName)) {
    FPropName.clear();
    ReadPropValue(*target, *p);
    return;
  }
  // ".Strings" has 8 characters, and the greater-than demands a name in front of it.
  // "Lines.Strings" has 13, so the first 5 give "Lines".
  if (FPropName.size() > 8 &&
      AsciiSameText(UnicodeStringView(FPropName).substr(FPropName.size() - 8), u".Strings")) {
    const TPropInfo* p = target->ClassInfo().FindProp(UnicodeStringView(FPropName).substr(0, FPropName.size() - 8));
    if (p && (p->Kind == TTypeKind::tkStrings || p->Kind == TTypeKind::tkWideStrings)) {
      FPropName.clear();
      UnicodeString text;
      // CR LF is added after the last line too, so the lines "a" and "b" arrive as "a\r\nb\r\n";
      // WriteProperty splits that into the same two lines. The list is read even if the property
      // has no setter, which keeps the stream in step.
      ReadListBegin();
      while (!EndOfList()) text += ReadString() + u"\r\n";
      ReadListEnd();
      if (p->SetStr) p->SetStr(target, text);
      return;
    }
  }
  target->DefineProperties(*this);
  if (FPropName.empty()) return;  // a defined property took it
  // The name is copied for the message before FPropName is reset. Skipping the value before
  // throwing leaves the stream at the next property, so a caller may report the error and
  // continue.
  UnicodeString name = FPropName;
  FPropName.clear();
  SkipValue();
  throw EReadError(u"Property " + name + u" does not exist");
}

// The value is consumed before the setter is looked at, so a read-only property does not put the
// stream out of step.
void TReader::ReadPropValue(TPersistent& Instance, const TPropInfo& p) {
  switch (p.Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkInt64: {
      int64_t v = ReadInteger();
      if (p.SetOrd) p.SetOrd(&Instance, v);
      return;
    }
    case TTypeKind::tkEnumeration: {
      int64_t v = p.EnumValue(ReadIdent());
      if (v < 0) PropValueError();
      if (p.SetOrd) p.SetOrd(&Instance, v);
      return;
    }
    case TTypeKind::tkSet: {
      CheckValue(vaSet);
      int64_t mask = 0;
      for (;;) {
        UnicodeString n = ReadShortName();
        if (n.empty()) break;
        int64_t i = p.EnumValue(n);
        // An index of 64 or more has no bit in the mask, and shifting by it would be undefined.
        if (i < 0 || i >= 64) PropValueError();
        mask |= int64_t{1} << i;
      }
      if (p.SetOrd) p.SetOrd(&Instance, mask);
      return;
    }
    case TTypeKind::tkFloat: {
      double v = ReadFloat();
      if (p.SetFloat) p.SetFloat(&Instance, v);
      return;
    }
    case TTypeKind::tkString:
    case TTypeKind::tkMethod:
    case TTypeKind::tkStrings:
    case TTypeKind::tkWideStrings: {
      UnicodeString v = ReadString();
      if (p.SetStr) p.SetStr(&Instance, v);
      return;
    }
    case TTypeKind::tkVariant: {
#ifdef VEMORA_HAVE_VARIANT
      Variant v = ReadVariant();
      if (p.SetVar) p.SetVar(&Instance, v);
#else
      SkipValue();
#endif
      return;
    }
    case TTypeKind::tkComponent: {
      UnicodeString name = ReadIdent();
      if (name == u"nil") {
        if (p.SetObj) p.SetObj(&Instance, nullptr);
      } else if (p.SetObj) {
        // The component named may not have been read yet, so the assignment waits for
        // FixupReferences. The entry keeps plain pointers to the instance and the property.
        FFixups.push_back({&Instance, &p, name});
      }
      return;
    }
    case TTypeKind::tkClass: {
      TPersistent* obj = p.GetObj(&Instance);
      if (NextValue() == vaCollection) {
        ReadValue();
        if (auto* coll = dynamic_cast<TCollection*>(obj)) {
          ReadCollection(coll);
          return;
        }
        // The property is null or not a collection. Stepping back over the tag lets SkipValue see
        // the complete value and pass over its items before the error is raised.
        FStream.Seek(-1, TSeekOrigin::soCurrent);
      }
      SkipValue();
      PropValueError();
    }
  }
}

void TReader::FixupReferences() {
  // Swapping empties the queue first, so a setter that queues more cannot disturb this loop, and a
  // second call does not repeat these assignments.
  std::vector<Fixup> pending;
  pending.swap(FFixups);
  for (const Fixup& f : pending) {
    TComponent* found = nullptr;
    UnicodeStringView name(f.Name);
    size_t dot = name.find(u'.');
    if (FRoot) {
      // A plain name is tried as the root itself, then among the components the root owns. A
      // dotted name is resolved only if its first part is the root's name, so "Root1.Edit1" finds
      // Edit1 in a root called Root1.
      if (dot == UnicodeStringView::npos) {
        found = AsciiSameText(FRoot->Name(), name) ? FRoot : FRoot->FindComponent(name);
      } else if (AsciiSameText(FRoot->Name(), name.substr(0, dot))) {
        found = FRoot->FindComponent(name.substr(dot + 1));
      }
    }
    // A name that was not found, or that belongs to a component of the wrong class, is dropped
    // without an error, and the property keeps the value it had.
    if (found && found->InheritsFrom(*f.Prop->PropClass())) f.Prop->SetObj(f.Instance, found);
  }
}

}  // namespace vemora
