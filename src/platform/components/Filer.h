#pragma once
// The binary component writer and reader: the platform's streaming form of published and
// defined properties. Templates carry these bytes as the PropData attribute, so the encoding is
// fixed byte for byte: each entry is a property name (one length byte, at most 255, then UTF-8)
// followed by one value, whose first byte is its TValueType. All numbers are little-endian.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/components/Component.h"
#include "platform/rtl/Streams.h"

namespace vemora {

class TReader;
class TWriter;
class TCollection;

enum TValueType : uint8_t {
  vaNull = 0,        // ends a list
  vaList = 1,        // starts a list
  vaInt8 = 2,        // one signed byte
  vaInt16 = 3,       // 16-bit signed
  vaInt32 = 4,       // 32-bit signed
  vaExtended = 5,    // 80-bit float
  vaString = 6,      // one length byte, ASCII text
  vaIdent = 7,       // one length byte, identifier
  vaFalse = 8,
  vaTrue = 9,
  vaBinary = 10,     // 32-bit length, bytes
  vaSet = 11,        // identifiers ended by an empty one
  vaLString = 12,    // 32-bit length, ASCII text
  vaNil = 13,
  vaCollection = 14, // lists of item properties, ended by vaNull
  vaSingle = 15,
  vaCurrency = 16,   // 64-bit count of 1/10000
  vaDate = 17,       // 64-bit float, days
  vaWString = 18,    // 32-bit character count, UTF-16 text
  vaInt64 = 19,
  vaUTF8String = 20, // 32-bit byte count, UTF-8 text
  vaDouble = 21,
};

using TReaderProc = std::function<void(TReader&)>;
using TWriterProc = std::function<void(TWriter&)>;
using TStreamProc = std::function<void(TStream&)>;

class TFiler {
 public:
  explicit TFiler(TStream& Stream) : FStream(Stream) {}
  virtual ~TFiler() = default;

  TStream& Stream() const { return FStream; }
  // The component that names are relative to.
  TComponent* Root() const { return FRoot; }
  virtual void SetRoot(TComponent* v) { FRoot = v; }
  // The object the written one is compared with; null for none.
  const TPersistent* Ancestor() const { return FAncestor; }
  void SetAncestor(const TPersistent* v) { FAncestor = v; }

  // Declares a property stored besides the published ones: the writer calls WriteData when
  // HasData, the reader calls ReadData when the entry of that name comes.
  virtual void DefineProperty(UnicodeStringView Name, const TReaderProc& ReadData,
                              const TWriterProc& WriteData, bool HasData) = 0;
  virtual void DefineBinaryProperty(UnicodeStringView Name, const TStreamProc& ReadData,
                                    const TStreamProc& WriteData, bool HasData) = 0;

 protected:
  TStream& FStream;
  TComponent* FRoot = nullptr;
  const TPersistent* FAncestor = nullptr;
  UnicodeString FPropPath;  // prefix of nested property names ("Font.")
};

class TWriter : public TFiler {
 public:
  using TFiler::TFiler;

  void DefineProperty(UnicodeStringView Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                      bool HasData) override;
  void DefineBinaryProperty(UnicodeStringView Name, const TStreamProc& ReadData,
                            const TStreamProc& WriteData, bool HasData) override;

  void WriteValue(TValueType Value);
  // The shortest of vaInt8, vaInt16, vaInt32 that holds the value; vaInt64 beyond 32 bits.
  void WriteInteger(int64_t Value);
  // vaString (ASCII up to 255 bytes), vaLString (longer ASCII), vaUTF8String (when the UTF-8
  // form is shorter than UTF-16) or vaWString.
  void WriteString(UnicodeStringView Value);
  void WriteBoolean(bool Value);
  // vaExtended.
  void WriteFloat(double Value);
  void WriteDouble(double Value);
  void WriteSingle(float Value);
  void WriteCurrency(double Value);
  void WriteDate(double Value);
  void WriteIdent(UnicodeStringView Ident);
  void WriteListBegin() { WriteValue(vaList); }
  void WriteListEnd() { WriteValue(vaNull); }
  void WriteVariant(const Variant& Value);
  // Items as lists of their published properties, ended by vaNull.
  void WriteCollection(const TCollection* Value);
  // Published properties that differ from the ancestor (or their declared defaults), then the
  // defined properties.
  void WriteProperties(const TPersistent& Instance);
  // The property name with the current nested prefix.
  void WritePropName(UnicodeStringView PropName);

 private:
  void WriteProperty(const TPersistent& Instance, const TPropInfo& Prop);
  void WriteShortName(UnicodeStringView s);  // one length byte, UTF-8
  void WriteBytes(const void* p, size_t n) { FStream.WriteBuffer(p, static_cast<int64_t>(n)); }
};

class TReader : public TFiler {
 public:
  using TFiler::TFiler;
  ~TReader() override;

  void DefineProperty(UnicodeStringView Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                      bool HasData) override;
  void DefineBinaryProperty(UnicodeStringView Name, const TStreamProc& ReadData,
                            const TStreamProc& WriteData, bool HasData) override;

  TComponent* Owner() const { return FOwner; }
  void SetOwner(TComponent* v) { FOwner = v; }

  TValueType ReadValue();
  TValueType NextValue();
  bool EndOfList() { return NextValue() == vaNull; }
  void ReadListBegin();
  void ReadListEnd();
  void CheckValue(TValueType Value);
  // Any integer form.
  int64_t ReadInteger();
  // Any string form.
  UnicodeString ReadString();
  bool ReadBoolean();
  // Any float form (and integers).
  double ReadFloat();
  UnicodeString ReadIdent();
  Variant ReadVariant();
  void ReadCollection(TCollection* Collection);
  // Reads one entry (name and value) into Instance: published properties first, then defined.
  // An unknown name raises EReadError "Property X does not exist".
  void ReadProperty(TPersistent& Instance);
  void SkipValue();

  // Component references read so far wait here until FixupReferences resolves them among the
  // root's components (references to other roots stay unresolved).
  void FixupReferences();
  void EndReferences() { FFixups.clear(); }
  size_t PendingFixups() const { return FFixups.size(); }

 private:
  struct Fixup {
    TPersistent* Instance;
    const TPropInfo* Prop;
    UnicodeString Name;
  };
  void ReadPropValue(TPersistent& Instance, const TPropInfo& Prop);
  void ReadBytes(void* p, size_t n) { FStream.ReadBuffer(p, static_cast<int64_t>(n)); }
  UnicodeString ReadShortName();
  [[noreturn]] void PropValueError();

  TComponent* FOwner = nullptr;
  UnicodeString FPropName;  // the entry being read, until a defined property takes it
  bool FCanHandleExcepts = false;
  std::vector<Fixup> FFixups;
};

// 80-bit float conversion of vaExtended.
void DoubleToExtended(double v, uint8_t out[10]);
double ExtendedToDouble(const uint8_t in[10]);

}  // namespace vemora
