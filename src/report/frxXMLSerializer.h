#pragma once
// The template serializer: report objects to XML items and attribute text and back, driven
// only by the published-property tables and the class registry (it knows no report class).
//
// Template format: the root element is the root object (its class name, its properties as
// attributes, no Name); every other object is a child element of its parent's element named by
// its class ("inherited" for an object of an ancestor report), its attributes beginning with
// Name="...". Nested objects are written as dotted attributes (Font.Name), string lists as one
// ".Text" attribute, defined binary properties as PropData (hexadecimal). Reading never stops at
// a bad element or attribute: the messages are collected in Errors.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/components/Filer.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Streams.h"
#include "report/XMLItem.h"

namespace vemora {

class TfrxComponent;
class TCollection;

// A component reference waiting for the whole tree to be read.
struct TfrxFixupItem {
  TPersistent* Obj = nullptr;
  const TPropInfo* PropInfo = nullptr;
  UnicodeString Value;
};

// Attribute text read once into the values it sets on objects of one class, so that many
// objects can take the same attributes without the text being read again (prepared pages
// rebuild every object from its source object's text). Dotted names and the attributes the
// serializer treats specially stay text and are read as usual when applied. A dotted name is
// read once too when a sample object shows the nested objects it goes through; applied to an
// object whose nested object is of another class, it is read from its text as usual.
class TfrxAttributeValues {
 public:
  bool empty() const { return FEntries.empty(); }

 private:
  friend class TfrxXMLSerializer;
  enum class TKind : uint8_t { Text, Left, Top, Width, Height, Ord, Float, Str, SerializedText };
  struct TEntry {
    TKind Kind = TKind::Text;
    const TPropInfo* Prop = nullptr;
    int64_t Ord = 0;
    double Float = 0;
    UnicodeString Name;   // TKind::Text and dotted names: the attribute name
    UnicodeString Value;  // TKind::Text and dotted names: the value as written; TKind::Str: the value read
    // A dotted name: the nested-object properties leading to the object Prop belongs to, each
    // with the class of the object it is read from, and that object's class (its text is read
    // instead when a class differs).
    std::vector<std::pair<const TClassInfo*, const TPropInfo*>> Path;
    const TClassInfo* Target = nullptr;
    UnicodeString Str;  // TKind::Str of a dotted name, TKind::SerializedText: the value read
  };
  std::vector<TEntry> FEntries;
};

using TfrxGetAncestorEvent = std::function<void(const UnicodeString& ComponentName, TPersistent*& Ancestor)>;
using TfrxXMLItemEvent = std::function<void(TfrxXMLItem* XMLItem)>;

class TfrxXMLSerializer {
 public:
  // Stream may be null for serializers that only build attribute text.
  explicit TfrxXMLSerializer(TStream* Stream = nullptr);
  ~TfrxXMLSerializer();
  TfrxXMLSerializer(const TfrxXMLSerializer&) = delete;
  TfrxXMLSerializer& operator=(const TfrxXMLSerializer&) = delete;

  // Reads an object tree into Root from XMLItem, or (null) from a document loaded from Stream.
  void ReadRootComponent(TfrxComponent* Root, TfrxXMLItem* XMLItem = nullptr);
  // Writes Root (with SaveChildren its subtree) into XMLItem, or (null) into a new indented
  // document saved to Stream.
  void WriteRootComponent(TfrxComponent* Root, bool SaveChildren = true, TfrxXMLItem* XMLItem = nullptr,
                          bool Streaming = false);
  // Applies attribute text to an object.
  void XMLToObj(UnicodeStringView s, TPersistent* Obj);
  // The attribute text of Obj (each attribute preceded by a blank, names prefixed with Add),
  // compared against Ancestor.
  UnicodeString ObjToXML(TPersistent* Obj, const UnicodeString& Add = UnicodeString(),
                         TPersistent* Ancestor = nullptr);
  // One object from a component string "<class> <attributes>"; a class that is not registered
  // raises EClassNotFound. An empty string gives null.
  TfrxComponent* ReadComponentStr(TfrxComponent* Root, const UnicodeString& s, bool DontFixup = false);
  // The class name followed directly by ObjToXML (no Name attribute).
  UnicodeString WriteComponentStr(TfrxComponent* c);
  // Reads one element from Stream and creates the object from it.
  TfrxComponent* ReadComponent(TfrxComponent* Root);
  // Writes "<", the component string in UTF-8 and "/>" to Stream.
  void WriteComponent(TfrxComponent* c);
  // Applies attribute text to any persistent and resolves its references at once.
  void ReadPersistentStr(TfrxComponent* Root, TPersistent* Obj, UnicodeStringView s);
  // Reads attribute text once for objects of class Class; applying the result to such an
  // object (ReadPersistentValues) does what ReadPersistentStr does with the text, errors
  // included. The result depends only on the text and the class.
  // Sample, an object of that class, only lets dotted names be read once as well.
  TfrxAttributeValues ParseAttributes(const TClassInfo& Class, UnicodeStringView s, TPersistent* Sample = nullptr);
  // With SkipText the values leave a report object's text out, for a caller that sets the text
  // right after them anyway.
  void ReadPersistentValues(TfrxComponent* Root, TPersistent* Obj, const TfrxAttributeValues& Values,
                            bool SkipText = false);
  // Appends copies of the pending fixups.
  void CopyFixupList(std::vector<TfrxFixupItem>& FixList) const;
  // Resolves the pending fixups against Owner (a name found nowhere, "nil" included, clears
  // the reference).
  void FixupReferences();

  const TStringList& Errors() const { return FErrors; }
  TStringList& Errors() { return FErrors; }
  const std::vector<TfrxFixupItem>& Fixups() const { return FFixups; }
  TfrxComponent* Owner() const { return FOwner; }
  void SetOwner(TfrxComponent* v) { FOwner = v; }
  TStream* Stream() const { return FStream; }
  bool SerializeDefaultValues() const { return FSerializeDefaultValues; }
  void SetSerializeDefaultValues(bool v) { FSerializeDefaultValues = v; }
  bool OldFormat() const { return FOldFormat; }
  void SetOldFormat(bool v) { FOldFormat = v; }
  bool HandleNestedProperties() const { return FHandleNestedProperties; }
  void SetHandleNestedProperties(bool v) { FHandleNestedProperties = v; }
  bool SaveAncestorOnly() const { return FSaveAncestorOnly; }
  void SetSaveAncestorOnly(bool v) { FSaveAncestorOnly = v; }

  TfrxGetAncestorEvent OnGetAncestor;
  TfrxXMLItemEvent OnGetCustomDataEvent;
  TfrxXMLItemEvent OnSaveCustomDataEvent;

 private:
  void ReadItem(TfrxXMLItem* Item, TfrxComponent* Parent, TfrxComponent* Root,
                std::vector<TfrxComponent*>& Loaded);
  void WriteItem(TfrxComponent* c, TfrxXMLItem* Item, bool IsRoot, bool SaveChildren, bool Streaming);
  void ApplyAttribute(TPersistent* Obj, UnicodeStringView Name, UnicodeStringView RawValue);
  void ApplyValues(TPersistent* Obj, const TfrxAttributeValues& Values, bool SkipText);
  // Around applying attributes to one persistent: the owner references resolve against, and
  // resolving them afterwards.
  void BeginPersistent(TfrxComponent* Root);
  void EndPersistent();
  void ApplyValue(TPersistent* Obj, const TPropInfo& Prop, UnicodeStringView Name, UnicodeStringView RawValue);
  void ReadPropData(TPersistent* Obj, UnicodeStringView Hex);
  void WriteProps(TPersistent* Obj, const UnicodeString& Add, TPersistent* Ancestor, UnicodeString& Out);
  // The defined properties of Obj in the binary form (empty when none).
  std::string DefinedPropertyBytes(TPersistent* Obj, TPersistent* Ancestor);
  void EndLoading(std::vector<TfrxComponent*>& Loaded);

  TStringList FErrors;
  std::vector<TfrxFixupItem> FFixups;
  TfrxComponent* FOwner = nullptr;
  TMemoryStream FReaderStream;
  TReader FReader;
  TMemoryStream FWriterStream;
  TStream* FStream;
  bool FSerializeDefaultValues = false;
  bool FOldFormat = false;
  bool FHandleNestedProperties = false;
  bool FSaveAncestorOnly = false;
};

// Collection element: "<Name>" with one "item" child per collection item; items with a
// counterpart (by inherited name) in AncestorCollection start with InheritedName and are
// written against it.
void frxCollectionToXMLItem(TCollection* Collection, const UnicodeString& Name, TfrxXMLItem* Item,
                            TfrxComponent* Component, TCollection* AncestorCollection);
void frxCollectionFromXMLItem(TCollection* Collection, TfrxXMLItem* Item, TfrxComponent* Component,
                              TCollection* AncestorCollection);
// Binary forms for the platform's component streaming: while Component is being written by a
// serializer, a list of one-string lists holding each item's attribute text; otherwise the
// platform's standard collection form. The reader takes either.
void frxCollectionToFiler(TCollection* Collection, TWriter& Writer, TfrxComponent* Component);
void frxCollectionFromFiler(TCollection* Collection, TReader& Reader, TfrxComponent* Component);

// The name a component reference is written with.
// A number attribute that is a plain decimal (digits, one '.' or ',', a leading '-') read as the
// serializer reads it; false for anything else, which needs the serializer's general way.
bool frxTryParsePlainDecimal(UnicodeStringView raw, double& value);

// Raises what reading would collect for a number attribute of s (attributes of an object of
// class Class) that is not finite; anything else is left to the reader. Made for files read in
// bulk: a plain decimal is passed over at once, a property looked up only for other values.
void frxCheckFiniteNumbers(const TClassInfo& Class, UnicodeStringView s);

UnicodeString frxGetFullName(TComponent* Owner, TComponent* c);
// Finds a component by a written reference name: among Owner's components, then (for a
// report with an owner) among that owner's; a dotted name "Owner.Name" by its owner's name.
TComponent* frxFindComponentByPath(TComponent* Owner, UnicodeStringView Name);

}  // namespace vemora
