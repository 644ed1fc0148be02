/*
 * Turns trees of report objects into XML items and back, driven by the property tables of their
 * class information. Reading finds or creates an object for each item, applies its attributes, and
 * queues references to components until the whole tree exists and they can be looked up by name.
 * Writing compares properties with those of an ancestor, or with their defaults, and leaves out
 * what is equal unless default values are wanted too. Data that objects define themselves travels
 * as hexadecimal text in PropData. A failing attribute adds a message to FErrors and the rest is
 * still read.
 */
#include "report/frxXMLSerializer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

#include "platform/components/Collection.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "report/Resources.h"
#include "report/TextScan.h"
#include "report/Utils.h"
#include "report/XMLDocument.h"
#include "report/XMLReader.h"
#include "report/XMLText.h"
#include "report/frxCollections.h"
#include "report/frxComponent.h"

namespace vemora {

// Plain decimals ("-12.5", "3,75") are what difference texts hold: they are read without the
// temporary strings of the general way.
bool frxTryParsePlainDecimal(UnicodeStringView raw, double& value) {
  char ascii[40];
  // Each character yields at most one byte, so a text shorter than the buffer cannot overrun it.
  // Longer ones are left to the general parser.
  if (raw.empty() || raw.size() >= sizeof ascii) return false;
  size_t n = 0;
  bool point = false;
  for (size_t i = 0; i < raw.size(); ++i) {
    const char16_t c = raw[i];
    // Both separators become a point, and a second one makes the text no plain decimal: "3,75" is
    // read as 3.75, while "1,234.5" is refused.
    if (c >= u'0' && c <= u'9') ascii[n++] = static_cast<char>(c);
    else if ((c == u'.' || c == u',') && !point) ascii[n++] = '.', point = true;
    else if (c == u'-' && i == 0) ascii[n++] = '-';
    else return false;
  }
  // Whole numbers (places and sizes mostly are) are exact in a double: no rounding to settle.
  const size_t digits = n - (ascii[0] == '-' ? 1 : 0);
  // Fifteen digits stay below 2 to the power 53, up to which a double holds each whole number
  // exactly. A lone "-" has no digits and fails in the conversion below.
  if (!point && digits > 0 && digits <= 15) {
    int64_t whole = 0;
    for (size_t i = n - digits; i < n; ++i) whole = whole * 10 + (ascii[i] - '0');
    value = static_cast<double>(whole);
    // The sign is applied to the double rather than the integer, so "-0" keeps its negative zero.
    if (ascii[0] == '-') value = -value;
    return true;
  }
  const auto [ptr, ec] = std::from_chars(ascii, ascii + n, value);
  return ec == std::errc() && ptr == ascii + n;
}

namespace {

bool IsOrdinalKind(TTypeKind k) {
  return k == TTypeKind::tkInteger || k == TTypeKind::tkInt64 || k == TTypeKind::tkEnumeration ||
         k == TTypeKind::tkSet;
}

// The text of a list without its last line break.
UnicodeString WithoutLastLineBreak(UnicodeString s) {
  // One line break goes, whether it is CR LF, LF or CR, so a text that ends in an empty line keeps
  // that line.
  if (!s.empty() && s.back() == u'\n') s.pop_back();
  if (!s.empty() && s.back() == u'\r') s.pop_back();
  return s;
}

void AppendAttr(UnicodeString& out, const UnicodeString& name, const UnicodeString& escapedValue) {
  // The leading blank separates attributes, and WriteComponentStr relies on it to part the class
  // name from the first one. The value must be escaped already.
  out += u' ';
  out += name;
  out += u"=\"";
  out += escapedValue;
  out += u'"';
}

// The same with the name in two parts (prefix and property name), without a temporary.
void AppendAttr(UnicodeString& out, const UnicodeString& prefix, const UnicodeString& name,
                const UnicodeString& escapedValue) {
  out += u' ';
  out += prefix;
  out += name;
  out += u"=\"";
  out += escapedValue;
  out += u'"';
}

// Positions, sizes and every other number of an object are finite: NaN and the infinities
// (written so, or too large to hold) are refused when read, naming the property, so that no
// layout, drawing or export ever meets them.
double Finite(double v, UnicodeStringView name, UnicodeStringView raw) {
  // Places and sizes are written under one-letter names, so the message spells them out.
  if (std::isfinite(v)) return v;
  UnicodeString property(name);
  if (name.size() == 1) {
    switch (name[0]) {
      case u'l': property = u"Left"; break;
      case u't': property = u"Top"; break;
      case u'w': property = u"Width"; break;
      case u'h': property = u"Height"; break;
      default: break;
    }
  }
  throw EConvertError(u"'" + frxUnescapeXMLChars(raw) + u"' is not a finite number: " + property);
}

// A number attribute of property Name as frxParseFloatAnySep reads it; anything but a plain
// decimal (blanks, references, exponents, a second separator) takes the general way.
double ParseFloatAttribute(UnicodeStringView name, UnicodeStringView raw) {
  double v = 0;
  // A text of fewer than 40 characters without an exponent cannot overflow a double, so this way
  // needs no test for finiteness.
  if (frxTryParsePlainDecimal(raw, v)) return v;
  return Finite(frxParseFloatAnySep(frxUnescapeXMLChars(raw)), name, raw);
}

int64_t ParseInteger(UnicodeStringView s) {
  int64_t v;
  if (!TryStrToInt64(s, v)) throw EConvertError(u"'" + UnicodeString(s) + u"' is not a valid integer value");
  return v;
}

// The ordinal an enumeration value is read as: its name, or its number when in range (any
// non-zero number is True); -1 when it is neither.
int64_t EnumOrdinal(const TPropInfo& p, UnicodeStringView t) {
  // Names are tried before numbers. For three names "2" gives 2 and "3" gives -1; for a Boolean
  // "-1" gives 1.
  int64_t v = p.EnumValue(t);
  if (v >= 0) return v;
  int64_t n;
  if (!TryStrToInt64(t, n)) return -1;
  const int64_t count = p.EnumNames ? static_cast<int64_t>(p.EnumNames->size()) : 0;
  if (p.IsBoolean) n = n != 0 ? 1 : 0;
  return n < 0 || n >= count ? -1 : n;
}

// A set read from its number keeps only the bits of its names.
int64_t SetMask(const TPropInfo& p, int64_t v) {
  const size_t count = p.EnumNames ? p.EnumNames->size() : 0;
  // Shifting a 64-bit value by 64 is undefined, hence the guard. With 3 names the mask is 7, so 13
  // is reduced to 5; with no names nothing remains.
  if (count < 64) v &= (int64_t{1} << count) - 1;
  return v;
}

// The property of the same name on an ancestor object (same class: the same entry).
const TPropInfo* AncestorProp(const TPropInfo& p, const TPersistent* obj, const TPersistent* anc) {
  if (!anc) return nullptr;
  if (&anc->ClassInfo() == &obj->ClassInfo()) return &p;
  const TPropInfo* ap = anc->ClassInfo().FindProp(p.Name);
  // A different kind or a missing getter counts as no ancestor property, since the callers read
  // both sides with the getter of one kind.
  return ap && ap->Kind == p.Kind && ap->IsReadable() ? ap : nullptr;
}

// The report object behind a persistent, decided by its class information: the serializer asks
// once per attribute and per nested object, and a chain of pointer comparisons is far cheaper
// than a dynamic cast that compares type names.
TfrxComponent* AsReportObject(TPersistent* p) {
  return p && p->ClassInfo().InheritsFrom(&TfrxComponent::StaticClassInfo()) ? static_cast<TfrxComponent*>(p)
                                                                               : nullptr;
}
TComponent* AsComponent(TPersistent* p) {
  return p && p->ClassInfo().InheritsFrom(&TComponent::StaticClassInfo()) ? static_cast<TComponent*>(p) : nullptr;
}

// Marks a report object as being written for as long as the flag lives; frxCollectionToFiler
// chooses its format by this mark. The former state is put back, so nested writing of the same
// object does not clear it early. A persistent that is no report object is left alone.
struct WritingFlag {
  TfrxComponent* c;
  bool saved;
  explicit WritingFlag(TPersistent* p) : c(AsReportObject(p)), saved(c && c->IsWriting()) {
    if (c) c->SetIsWriting(true);
  }
  ~WritingFlag() {
    if (c) c->SetIsWriting(saved);
  }
};

}  // namespace

TfrxXMLSerializer::TfrxXMLSerializer(TStream* Stream) : FReader(FReaderStream), FStream(Stream) {
  // Duplicates are ignored only in a sorted list, so the order of these messages is alphabetical,
  // and a message that occurs for many objects is kept once.
  FErrors.SetSorted(true);
  FErrors.SetDuplicates(dupIgnore);
}

TfrxXMLSerializer::~TfrxXMLSerializer() = default;

// ---- reading ---------------------------------------------------------------------------------

void TfrxXMLSerializer::ReadRootComponent(TfrxComponent* Root, TfrxXMLItem* XMLItem) {
  // An owner set beforehand stays. References are searched from it, so it can differ from the root
  // being read.
  if (!FOwner) FOwner = Root;
  FReader.SetRoot(FOwner);
  std::unique_ptr<TfrxXMLDocument> doc;
  // The document owns the items that XMLItem points to and has to live until reading ends. The
  // format flag is taken from it before the first attribute is converted.
  if (!XMLItem) {
    doc = std::make_unique<TfrxXMLDocument>();
    doc->LoadFromStream(*FStream);
    FOldFormat = doc->OldVersion();
    XMLItem = doc->Root();
  }
  std::vector<TfrxComponent*> loaded;
  ReadItem(XMLItem, nullptr, Root, loaded);
  // References are settled before EndLoading, so that Loaded finds them already in place.
  FixupReferences();
  FReader.FixupReferences();
  FReader.EndReferences();
  EndLoading(loaded);
}

void TfrxXMLSerializer::EndLoading(std::vector<TfrxComponent*>& Loaded) {
  for (TfrxComponent* c : Loaded) {
    c->SetIsLoading(false);
    // The report is left out here: its loading mark is cleared, but Loaded is not called on it.
    if (!c->AsReport()) c->Loaded();
  }
}

// Applies an item to its object and then goes down into its children. The top item is applied to
// Root itself; others go to the object of that name under the owner, or to a new one. An item
// whose class is unknown is dropped together with its children, leaving a message.
void TfrxXMLSerializer::ReadItem(TfrxXMLItem* Item, TfrxComponent* Parent, TfrxComponent* Root,
                                 std::vector<TfrxComponent*>& Loaded) {
  const UnicodeString& name = Item->Name();
  if (AsciiSameText(name, u"FrxCustomData")) {
    if (OnGetCustomDataEvent) OnGetCustomDataEvent(Item);
    return;
  }
  const bool inherited = AsciiSameText(name, u"inherited");
  const TClassInfo* cls = nullptr;
  auto cantFind = [&] { FErrors.Add(frxResources().Get(u"xrCantFindClass") + u" " + name); };
  if (!inherited) {
    cls = GetClass(name);
    if (!cls) {
      cantFind();
      return;
    }
  }
  TfrxComponent* obj = nullptr;
  if (!Parent) {
    obj = Root;
  } else {
    UnicodeString objName;
    try {
      objName = Item->GetProp(u"Name");
    } catch (const Exception& e) {
      FErrors.Add(e.Message());
    }
    // An object that already exists under this name is reused, so reading over a filled tree
    // changes it instead of adding a second object.
    obj = dynamic_cast<TfrxComponent*>(FOwner ? FOwner->FindComponent(objName) : nullptr);
    if (!obj) {
      // An inherited item names no class, so there is nothing to create it from when its object is
      // gone. This return also keeps the null class from being used below.
      if (inherited) return;
      // Only report objects can stand in a template tree.
      if (!cls->Factory() || !cls->InheritsFrom(&TfrxComponent::StaticClassInfo())) {
        cantFind();
        return;
      }
      obj = static_cast<TfrxComponent*>(cls->Create(Parent));
    }
  }
  // The mark stays set until EndLoading, after the references of the whole tree are resolved.
  obj->SetIsLoading(true);
  XMLToObj(Item->Text(), obj);
  // Parents enter the list before their children, and Loaded is called in that order.
  Loaded.push_back(obj);
  const bool nested = FHandleNestedProperties && (obj->frComponentStyle() & csHandlesNestedProperties);
  for (int i = 0; i < Item->Count(); ++i) {
    TfrxXMLItem* child = Item->GetItems(i);
    // An item that the object takes as its own nested property must not be read as a child
    // component as well.
    if (nested && obj->ReadNestedProperty(child)) continue;
    ReadItem(child, obj, Root, Loaded);
  }
}

namespace {

// Calls Fn(name, value as written) for each attribute of s, in order.
template <class F> void ForEachAttribute(UnicodeStringView s, F&& Fn) {
  // The names and values passed on are views into s, still escaped, and are valid only as long as
  // s is. Malformed text ends the scan without an error.
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    while (i < n && s[i] == u' ') ++i;
    size_t eq = s.find(u'=', i);
    if (eq == UnicodeString::npos) break;
    // Blanks between the name and the equals sign are dropped, so Left ="5" is read like Left="5".
    size_t nameEnd = eq;
    while (nameEnd > i && s[nameEnd - 1] == u' ') --nameEnd;
    if (nameEnd == i) break;
    size_t q1 = s.find(u'"', eq + 1);
    if (q1 == UnicodeString::npos) break;
    size_t q2 = frxFindUnit(s, u'"', q1 + 1);
    // When the closing quote is missing, the value runs to the end of the text.
    if (q2 == UnicodeString::npos) q2 = n;
    Fn(UnicodeStringView(s.data() + i, nameEnd - i), UnicodeStringView(s.data() + q1 + 1, q2 - q1 - 1));
    i = q2 + 1;
  }
}

}  // namespace

// Looks for numbers that are not finite without touching an object, and raises the same error as
// reading would. Names that lead to no writable number are passed over.
void frxCheckFiniteNumbers(const TClassInfo& Class, UnicodeStringView s) {
  ForEachAttribute(s, [&](UnicodeStringView name, UnicodeStringView raw) {
    // Digits, separators and signs alone, too few to overflow: finite whatever they read as.
    if (raw.size() < 300 && std::all_of(raw.begin(), raw.end(), [](char16_t c) {
          return (c >= u'0' && c <= u'9') || c == u'.' || c == u',' || c == u'-' || c == u'+';
        }))
      return;
    if (name.size() == 1) {
      if (name[0] != u'l' && name[0] != u't' && name[0] != u'w' && name[0] != u'h') return;
    } else {
      // The property the name reaches, through the declared classes of nested objects.
      const TClassInfo* cls = &Class;
      UnicodeStringView rest = name;
      // For "Frame.Width" the first round looks up "Frame" and continues in its declared class,
      // leaving "Width". A dot at the very end does not split the name.
      for (size_t dot; (dot = rest.find(u'.')) != UnicodeStringView::npos && dot + 1 < rest.size();) {
        const TPropInfo* p = cls->FindProp(rest.substr(0, dot));
        if (!p || p->Kind != TTypeKind::tkClass || !p->PropClass()) return;
        cls = p->PropClass();
        rest = rest.substr(dot + 1);
      }
      const TPropInfo* p = cls->FindProp(rest);
      if (!p || p->Kind != TTypeKind::tkFloat || !p->IsWritable()) return;
    }
    double v = 0;
    try {
      v = frxParseFloatAnySep(frxUnescapeXMLChars(raw));
    } catch (const Exception&) {
      return;  // not a number at all: the reader's own concern
    }
    Finite(v, name, raw);
  });
}

// Parses an attribute text once, so that ApplyValues can set it on many objects of the class.
// Entries keep the order of the text. What depends on the particular object is stored as raw text
// and goes through ApplyAttribute each time.
TfrxAttributeValues TfrxXMLSerializer::ParseAttributes(const TClassInfo& Class, UnicodeStringView s,
                                                       TPersistent* Sample) {
  using TKind = TfrxAttributeValues::TKind;
  TfrxAttributeValues result;
  const bool comp = Class.InheritsFrom(&TfrxComponent::StaticClassInfo());
  // Nested objects are reached through the sample's getters, which fit only its own class. Without
  // a usable sample, dotted names stay text.
  if (Sample && &Sample->ClassInfo() != &Class) Sample = nullptr;
  enum TRead { rdStored, rdIgnored, rdText };
  // What ApplyValue does with a value of property p, done once; Str takes a string value.
  auto readValue = [](const TPropInfo& p, UnicodeStringView name, UnicodeStringView raw,
                      TfrxAttributeValues::TEntry& e, UnicodeString& Str) {
    switch (p.Kind) {
      case TTypeKind::tkInteger:
        e.Kind = TKind::Ord;
        // The value is cut to 32 bits here exactly as ApplyValue does it, so both ways give the
        // same result.
        e.Ord = static_cast<int32_t>(ParseInteger(frxUnescapeXMLChars(raw)));
        return rdStored;
      case TTypeKind::tkInt64:
        e.Kind = TKind::Ord;
        e.Ord = ParseInteger(frxUnescapeXMLChars(raw));
        return rdStored;
      case TTypeKind::tkEnumeration:
        e.Kind = TKind::Ord;
        e.Ord = EnumOrdinal(p, frxUnescapeXMLChars(raw));
        return e.Ord < 0 ? rdIgnored : rdStored;
      case TTypeKind::tkSet:
        e.Kind = TKind::Ord;
        e.Ord = SetMask(p, ParseInteger(frxUnescapeXMLChars(raw)));
        return rdStored;
      case TTypeKind::tkFloat:
        e.Kind = TKind::Float;
        e.Float = Finite(frxParseFloatAnySep(frxUnescapeXMLChars(raw)), name, raw);
        return rdStored;
      case TTypeKind::tkString:
      case TTypeKind::tkMethod:
        e.Kind = TKind::Str;
        Str = frxUnescapeXMLChars(raw);
        return rdStored;
      default:
        // This covers references to components, which must be queued together with the object they
        // belong to, and variants and lists.
        return rdText;
    }
  };
  ForEachAttribute(s, [&](UnicodeStringView name, UnicodeStringView raw) {
    TfrxAttributeValues::TEntry e;
    // Whatever cannot be settled from the text and the class alone is read when applied.
    auto asText = [&] {
      // The entry may be half filled when parsing gives up. Starting afresh leaves Target empty,
      // which sends the entry to the undotted branch of ApplyValues.
      e = TfrxAttributeValues::TEntry();
      e.Kind = TKind::Text;
      e.Name = UnicodeString(name);
      e.Value = UnicodeString(raw);
      result.FEntries.push_back(std::move(e));
    };
    auto special = [](UnicodeStringView n) {
      // What these names do depends on the object: Name, for instance, is skipped for a report.
      return n.size() == 1 || n == u"Text" || n == u"PropData" || n == u"Name";
    };
    try {
      if (name.find(u'.') != UnicodeStringView::npos) {
        // The way ApplyAttribute goes through nested objects, taken on the sample: only plain
        // properties of nested objects that are no report objects are read here.
        if (!Sample) return asText();
        TPersistent* target = Sample;
        UnicodeStringView rest = name;
        for (;;) {
          const size_t dot = rest.find(u'.');
          if (dot == UnicodeStringView::npos) break;
          if (dot + 1 >= rest.size()) return asText();
          const TPropInfo* p = target->ClassInfo().FindProp(rest.substr(0, dot));
          if (!p || p->Kind != TTypeKind::tkClass || !p->GetObj) return asText();
          TPersistent* next = p->GetObj(target);
          if (!next) return asText();
          // Each step keeps the class it was found on, so that ApplyValues can compare it before
          // calling the getter on another object.
          e.Path.emplace_back(&target->ClassInfo(), p);
          target = next;
          rest = rest.substr(dot + 1);
        }
        // A nested report object has short names and a text of its own, which ApplyAttribute
        // handles.
        if (AsReportObject(target) || rest == u"PropData") return asText();
        const TPropInfo* p = target->ClassInfo().FindProp(rest);
        if (!p || !p->IsWritable()) return asText();
        // The string goes to Str here because Value has to keep the raw text, which is needed when
        // the nested objects turn out to be of other classes. An enumeration value that fits
        // nothing also stays text.
        if (readValue(*p, name, raw, e, e.Str) != rdStored) return asText();
        e.Prop = p;
        e.Target = &target->ClassInfo();
        e.Name = UnicodeString(name);
        e.Value = UnicodeString(raw);
        result.FEntries.push_back(std::move(e));
        return;
      }
      if (name.size() == 1 && comp) {
        switch (name[0]) {
          case u'l': e.Kind = TKind::Left; break;
          case u't': e.Kind = TKind::Top; break;
          case u'w': e.Kind = TKind::Width; break;
          case u'h': e.Kind = TKind::Height; break;
          // The letters "x" and "u" carry the text of the object and are left to ApplyAttribute.
          default: return asText();
        }
        e.Float = Finite(frxParseFloatAnySep(frxUnescapeXMLChars(raw)), name, raw);
        result.FEntries.push_back(std::move(e));
        return;
      }
      if (name == u"Text" && comp) {
        // The text of a memo: read once; applied as ApplyAttribute does, when the object takes
        // it as its text.
        e.Kind = TKind::SerializedText;
        e.Str = frxUnescapeXMLChars(raw);
        e.Name = UnicodeString(name);
        e.Value = UnicodeString(raw);
        result.FEntries.push_back(std::move(e));
        return;
      }
      if (special(name)) return asText();
      const TPropInfo* p = Class.FindProp(name);
      if (!p || !p->IsWritable()) return;  // names no property: ignored, as when read
      // With no path to go wrong, no raw text is needed later, so a string is stored in Value
      // directly; ApplyValues reads it from there for undotted names.
      switch (readValue(*p, name, raw, e, e.Value)) {
        case rdIgnored: return;  // neither a name nor a number: ignored, as when read
        case rdText: return asText();
        case rdStored: break;
      }
      e.Prop = p;
      result.FEntries.push_back(std::move(e));
    } catch (const Exception&) {
      // The same error is raised and collected each time the attribute is applied.
      asText();
    }
  });
  return result;
}

// Obj must be of the class that was given to ParseAttributes: for undotted names the stored
// property pointers and the casts are used without a check. SkipText leaves out the text that was
// stored as serialized text, for callers that set it themselves.
void TfrxXMLSerializer::ApplyValues(TPersistent* Obj, const TfrxAttributeValues& Values, bool SkipText) {
  using TKind = TfrxAttributeValues::TKind;
  for (const TfrxAttributeValues::TEntry& e : Values.FEntries) {
    try {
      if (e.Kind == TKind::SerializedText) {
        if (SkipText) continue;
        // The old format's text is converted on the way: read from the text as usual.
        if (FOldFormat || !static_cast<TfrxComponent*>(Obj)->SetSerializedText(e.Str))
          ApplyAttribute(Obj, e.Name, e.Value);
        continue;
      }
      // Target is set for dotted names alone; entries stored as text do not have it, even if their
      // name has dots.
      if (e.Target) {
        // A dotted name: through the nested objects, read from its text when they differ
        // from the sample's.
        TPersistent* target = Obj;
        for (const auto& [holder, p] : e.Path) {
          // A getter is only called on an object of the class it belongs to.
          if (&target->ClassInfo() != holder) {
            target = nullptr;
            break;
          }
          target = p->GetObj(target);
          if (!target) break;
        }
        // The last object is compared as well as the steps towards it, since the setter belongs to
        // the sample's class there.
        if (!target || &target->ClassInfo() != e.Target) {
          ApplyAttribute(Obj, e.Name, e.Value);
          continue;
        }
        switch (e.Kind) {
          case TKind::Ord: e.Prop->SetOrd(target, e.Ord); break;
          case TKind::Float: e.Prop->SetFloat(target, e.Float); break;
          case TKind::Str: e.Prop->SetStr(target, e.Str); break;
          default: ApplyAttribute(Obj, e.Name, e.Value); break;
        }
        continue;
      }
      switch (e.Kind) {
        case TKind::Left: static_cast<TfrxComponent*>(Obj)->SetLeft(e.Float); break;
        case TKind::Top: static_cast<TfrxComponent*>(Obj)->SetTop(e.Float); break;
        case TKind::Width: static_cast<TfrxComponent*>(Obj)->SetWidth(e.Float); break;
        case TKind::Height: static_cast<TfrxComponent*>(Obj)->SetHeight(e.Float); break;
        case TKind::Ord: e.Prop->SetOrd(Obj, e.Ord); break;
        case TKind::Float: e.Prop->SetFloat(Obj, e.Float); break;
        case TKind::Str: e.Prop->SetStr(Obj, e.Value); break;
        case TKind::Text:
        case TKind::SerializedText: ApplyAttribute(Obj, e.Name, e.Value); break;
      }
    } catch (const Exception& ex) {
      // The catch is inside the loop, so one bad value does not keep the following ones from being
      // applied.
      FErrors.Add(ex.Message());
    }
  }
}

void TfrxXMLSerializer::ReadPersistentValues(TfrxComponent* Root, TPersistent* Obj, const TfrxAttributeValues& Values,
                                             bool SkipText) {
  BeginPersistent(Root);
  ApplyValues(Obj, Values, SkipText);
  EndPersistent();
}

// References met on the way are only queued. The caller has to run FixupReferences afterwards, as
// EndPersistent does.
void TfrxXMLSerializer::XMLToObj(UnicodeStringView s, TPersistent* Obj) {
  ForEachAttribute(s, [&](UnicodeStringView name, UnicodeStringView value) {
    try {
      ApplyAttribute(Obj, name, value);
    } catch (const Exception& e) {
      FErrors.Add(e.Message());
    }
  });
}

// Follows a dotted name to the object that holds its last part, then tries the meanings of that
// part in turn: list text, short names, serialized text, PropData, and last the property table.
// For "Font.Name" the target becomes the font and the rest "Name". Names that match nothing are
// ignored without a message.
void TfrxXMLSerializer::ApplyAttribute(TPersistent* Obj, UnicodeStringView Name, UnicodeStringView RawValue) {
  TPersistent* target = Obj;
  UnicodeStringView rest = Name;
  const TPropInfo* listProp = nullptr;
  for (;;) {
    size_t dot = rest.find(u'.');
    if (dot == UnicodeStringView::npos || dot + 1 >= rest.size()) break;
    const TPropInfo* p = target->ClassInfo().FindProp(rest.substr(0, dot));
    if (!p) return;  // the rest names no property of this object: ignored
    // The walk ends at a list: "Text" is the one name accepted behind it, and it replaces the list
    // through the property's string setter.
    if (p->Kind == TTypeKind::tkStrings || p->Kind == TTypeKind::tkWideStrings) {
      listProp = p;
      rest = rest.substr(dot + 1);
      break;
    }
    if (p->Kind != TTypeKind::tkClass) return;
    TPersistent* next = p->GetObj(target);
    if (!next) return;
    target = next;
    rest = rest.substr(dot + 1);
  }
  if (listProp) {
    if (rest == u"Text" && listProp->SetStr) listProp->SetStr(target, frxUnescapeXMLChars(RawValue));
    return;
  }
  // The test is made on the object the walk ended at, so a short name behind a dot applies to the
  // nested object and not to Obj.
  TfrxComponent* comp = AsReportObject(target);
  // The known letters return even when the target is no report object. Other single letters go on
  // to the property table.
  if (rest.size() == 1) {
    switch (rest[0]) {
      case u'l':
        if (comp) comp->SetLeft(ParseFloatAttribute(rest, RawValue));
        return;
      case u't':
        if (comp) comp->SetTop(ParseFloatAttribute(rest, RawValue));
        return;
      case u'w':
        if (comp) comp->SetWidth(ParseFloatAttribute(rest, RawValue));
        return;
      case u'h':
        if (comp) comp->SetHeight(ParseFloatAttribute(rest, RawValue));
        return;
      case u'x':
        if (comp) comp->SetSerializedText(frxUnescapeXMLChars(RawValue));
        return;
      case u'u':
        if (comp) {
          UnicodeString text = frxUnescapeXMLChars(RawValue);
          // Old files hold UTF-8 bytes that were read as characters of code page 1251. Going back
          // to those bytes and decoding them as UTF-8 restores the text.
          if (FOldFormat) text = Utf8ToUnicode(UnicodeToAnsi(text, 1251));
          comp->SetSerializedText(text);
        }
        return;
      default:
        break;
    }
  }
  if (rest == u"Text" && comp) {
    UnicodeString text = frxUnescapeXMLChars(RawValue);
    if (FOldFormat) text = Utf8ToUnicode(UnicodeToAnsi(text, 1251));
    // An object that does not take the text this way may still have an ordinary property named
    // Text, which is looked up below.
    if (comp->SetSerializedText(text)) return;
  }
  if (rest == u"PropData") {
    ReadPropData(target, RawValue);
    return;
  }
  // The report keeps the name it has when a template is read into it.
  if (rest == u"Name" && comp && comp->AsReport()) return;
  const TPropInfo* p = target->ClassInfo().FindProp(rest);
  if (p && p->IsWritable()) ApplyValue(target, *p, Name, RawValue);
}

// Converts the text by the property's kind and calls the matching setter. Name serves only to tell
// the property in an error message. ParseAttributes repeats these rules, so a change here has to
// be made there too.
void TfrxXMLSerializer::ApplyValue(TPersistent* Obj, const TPropInfo& p, UnicodeStringView Name,
                                   UnicodeStringView RawValue) {
  switch (p.Kind) {
    case TTypeKind::tkInteger: {
      int64_t v = ParseInteger(frxUnescapeXMLChars(RawValue));
      p.SetOrd(Obj, static_cast<int32_t>(v));
      return;
    }
    case TTypeKind::tkInt64:
      p.SetOrd(Obj, ParseInteger(frxUnescapeXMLChars(RawValue)));
      return;
    case TTypeKind::tkEnumeration: {
      const int64_t v = EnumOrdinal(p, frxUnescapeXMLChars(RawValue));
      if (v >= 0) p.SetOrd(Obj, v);  // neither a name nor a number: ignored
      return;
    }
    case TTypeKind::tkSet:
      p.SetOrd(Obj, SetMask(p, ParseInteger(frxUnescapeXMLChars(RawValue))));
      return;
    case TTypeKind::tkFloat:
      p.SetFloat(Obj, ParseFloatAttribute(Name, RawValue));
      return;
    case TTypeKind::tkString:
    case TTypeKind::tkMethod:
      p.SetStr(Obj, frxUnescapeXMLChars(RawValue));
      return;
    case TTypeKind::tkVariant:
      // The variant holds a string whatever type it had when written, because the attribute does
      // not record the type.
      p.SetVar(Obj, Variant(frxUnescapeXMLChars(RawValue)));
      return;
    case TTypeKind::tkComponent:
      // The component named here may come later in the text, so the lookup waits until
      // FixupReferences.
      FFixups.push_back({Obj, &p, frxUnescapeXMLChars(RawValue)});
      return;
    default:
      return;  // objects and lists are reached through dotted names
  }
}

void TfrxXMLSerializer::ReadPropData(TPersistent* Obj, UnicodeStringView Hex) {
  try {
    // Stream and reader are shared by successive calls, so the old bytes have to go and the
    // position has to return to the start before properties are read.
    FReaderStream.Clear();
    frxHexToStream(Hex, FReaderStream);
    FReaderStream.SetPosition(0);
    FReader.SetRoot(FOwner);
    while (FReaderStream.Position() < FReaderStream.Size()) FReader.ReadProperty(*Obj);
  } catch (const std::exception&) {
    // Damaged binary data is dropped without a message.
  }
}

void TfrxXMLSerializer::FixupReferences() {
  // The queue is emptied before any setter runs, so the same reference is not resolved twice.
  std::vector<TfrxFixupItem> pending;
  pending.swap(FFixups);
  if (pending.empty()) return;
  // One walk over the tree instead of one per reference.
  std::unordered_map<UnicodeString, TfrxComponent*> byName;
  // Names are compared without regard to case, hence the upper-case keys. When two objects share a
  // name, the first one in the walk is kept.
  if (FOwner)
    for (TfrxComponent* c : FOwner->AllObjects()) byName.emplace(AsciiUpperCase(c->Name()), c);
  for (const TfrxFixupItem& f : pending) {
    if (AsciiSameText(f.Value, u"nil")) {
      // Written against an ancestor that had a reference: this object has none.
      f.PropInfo->SetObj(f.Obj, nullptr);
      continue;
    }
    TComponent* c = nullptr;
    auto it = byName.find(AsciiUpperCase(f.Value));
    if (it != byName.end()) c = it->second;
    // Names that are not in the tree, such as those with an owner in front, are searched along the
    // owners.
    if (!c) {
      try {
        c = frxFindComponentByPath(FOwner, f.Value);
      } catch (const Exception&) {
        c = nullptr;
      }
    }
    // A component of another class is not assigned. The property then keeps its present value, and
    // no message is added.
    if (c && c->InheritsFrom(*f.PropInfo->PropClass())) f.PropInfo->SetObj(f.Obj, c);
  }
}

// The entries are added behind those FixList already has, and the queue here stays unchanged.
void TfrxXMLSerializer::CopyFixupList(std::vector<TfrxFixupItem>& FixList) const {
  FixList.insert(FixList.end(), FFixups.begin(), FFixups.end());
}

TfrxComponent* TfrxXMLSerializer::ReadComponentStr(TfrxComponent* Root, const UnicodeString& s, bool DontFixup) {
  // Unlike the other reading methods, this one replaces an owner that was set before.
  FOwner = Root;
  UnicodeString t = Trim(s);
  if (t.empty()) return nullptr;
  // The first blank parts the class name from the attributes, as in TfrxMemoView Left="5". Without
  // a blank the whole text is the class name.
  size_t blank = t.find(u' ');
  UnicodeString className = t.substr(0, blank);
  UnicodeString attrs = blank == UnicodeString::npos ? UnicodeString() : t.substr(blank + 1);
  const TClassInfo& cls = FindClass(className);
  // The class is checked before anything is created, so no object is left behind when this raises.
  if (!cls.InheritsFrom(&TfrxComponent::StaticClassInfo()) || !cls.Factory())
    throw EClassNotFound(u"Class " + className + u" not found");
  auto* obj = static_cast<TfrxComponent*>(cls.Create(Root));
  obj->SetIsLoading(true);
  // The destructor does the closing steps, so they also run when reading raises: references are
  // ended and the loading mark is cleared either way.
  struct Finish {
    TfrxXMLSerializer* s;
    TfrxComponent* obj;
    bool dontFixup;
    ~Finish() {
      if (dontFixup) {
        s->FReader.EndReferences();
        // References that were not wanted must leave the queue, or the next reading would resolve
        // them.
        s->FFixups.clear();
      } else {
        // An exception that leaves a destructor ends the program, so errors in resolving
        // references are swallowed.
        try {
          s->FixupReferences();
          s->FReader.FixupReferences();
        } catch (...) {
        }
        s->FReader.EndReferences();
      }
      obj->SetIsLoading(false);
      if (!obj->AsReport()) obj->Loaded();
    }
  } finish{this, obj, DontFixup};
  FReader.SetRoot(FOwner);
  XMLToObj(attrs, obj);
  return obj;
}

TfrxComponent* TfrxXMLSerializer::ReadComponent(TfrxComponent* Root) {
  TfrxXMLItem item;
  {
    TfrxXMLReader reader(*FStream);
    reader.ReadRootItem(&item, true);
  }
  // The item is joined back into one text because ReadComponentStr splits the class name off
  // itself.
  return ReadComponentStr(Root, item.Name() + u" " + UnicodeString(item.Text()));
}

void TfrxXMLSerializer::BeginPersistent(TfrxComponent* Root) {
  // An owner that is already set stays, as in ReadRootComponent.
  if (!FOwner) FOwner = Root;
  FReader.SetRoot(FOwner);
}

// Queued references come first, then those the binary reader collected. Ending them clears the
// reader for the next object, so each BeginPersistent needs this call.
void TfrxXMLSerializer::EndPersistent() {
  FixupReferences();
  FReader.FixupReferences();
  FReader.EndReferences();
}

void TfrxXMLSerializer::ReadPersistentStr(TfrxComponent* Root, TPersistent* Obj, UnicodeStringView s) {
  BeginPersistent(Root);
  XMLToObj(s, Obj);
  EndPersistent();
}

// ---- writing ---------------------------------------------------------------------------------

void TfrxXMLSerializer::WriteRootComponent(TfrxComponent* Root, bool SaveChildren, TfrxXMLItem* XMLItem,
                                           bool Streaming) {
  if (!FOwner) FOwner = Root;
  std::unique_ptr<TfrxXMLDocument> doc;
  if (!XMLItem) {
    doc = std::make_unique<TfrxXMLDocument>();
    doc->SetAutoIndent(true);
    XMLItem = doc->Root();
  }
  // The root's name is left out, because the reader applies the top item to a given object and
  // does not look it up.
  WriteItem(Root, XMLItem, true, SaveChildren, Streaming);
  // With an item supplied by the caller nothing goes to the stream, and custom data is not asked
  // for. Custom data is added last, behind the objects.
  if (doc) {
    if (OnSaveCustomDataEvent) OnSaveCustomDataEvent(doc->Root()->Add(u"FrxCustomData"));
    doc->SaveToStream(*FStream);
  }
}

void TfrxXMLSerializer::WriteItem(TfrxComponent* c, TfrxXMLItem* Item, bool IsRoot, bool SaveChildren,
                                  bool Streaming) {
  // An object that comes from an ancestor is marked as inherited, so the reader finds it by name
  // and does not create it. Streaming writes the class name instead, with which it can be created
  // on its own.
  Item->SetName(!Streaming && c->IsAncestor() ? UnicodeString(u"inherited") : c->ClassName());
  UnicodeString text;
  if (!IsRoot) {
    text = u"Name=\"";
    text += frxEscapeXMLChars(c->Name());
    text += u'"';
  }
  text += ObjToXML(c);
  Item->SetText(std::move(text));
  // Nested properties are added before the children, and ReadItem offers each item to
  // ReadNestedProperty first.
  if (FHandleNestedProperties && (c->frComponentStyle() & csHandlesNestedProperties))
    c->WriteNestedProperties(Item);
  if (SaveChildren)
    for (TfrxComponent* child : c->Objects()) WriteItem(child, Item->Add(), false, true, Streaming);
}

// Returns the attributes of an object as one text. An ancestor can be passed in; otherwise the
// event is asked for one, by the name of the report object. With an ancestor only the differences
// are written, unless default values are wanted too.
UnicodeString TfrxXMLSerializer::ObjToXML(TPersistent* Obj, const UnicodeString& Add, TPersistent* Ancestor) {
  WritingFlag objFlag(Obj);
  TfrxComponent* comp = objFlag.c;
  if (!Ancestor && OnGetAncestor && comp) OnGetAncestor(comp->Name(), Ancestor);
  // The ancestor is marked as well, so that both objects write their data in the same format and
  // can be compared.
  WritingFlag ancFlag(Ancestor);
  TPersistent* source = Obj;
  // The ancestor is then compared with itself. Plain properties drop out as equal, while list
  // texts and the serialized text are written because their tests pass over the comparison in this
  // mode.
  if (FSaveAncestorOnly && ancFlag.c) source = Ancestor;
  UnicodeString out;
  WriteProps(source, Add, Ancestor, out);
  return out;
}

void TfrxXMLSerializer::WriteProps(TPersistent* Obj, const UnicodeString& Add, TPersistent* Ancestor,
                                   UnicodeString& out) {
  const bool all = FSerializeDefaultValues;
  for (const TPropInfo& p : Obj->ClassInfo().Props()) {
    if (!p.IsReadable() || !p.IsStored(Obj)) continue;
    const TPropInfo* ap = AncestorProp(p, Obj, Ancestor);
    if (IsOrdinalKind(p.Kind)) {
      int64_t v = p.GetOrd(Obj);
      // An ancestor's value takes the place of the default. With default 0 and ancestor 5, an
      // object holding 0 has to be written, or it would be read back as 5.
      if (!all && (ap ? v == ap->GetOrd(Ancestor) : (p.HasDefault && v == p.Default))) continue;
      // Enumerations are written by name and sets as a number, which is how EnumOrdinal and
      // SetMask take them back.
      UnicodeString text = p.Kind == TTypeKind::tkEnumeration ? p.EnumName(v) : IntToStr(v);
      AppendAttr(out, Add, p.Name, text);
      continue;
    }
    switch (p.Kind) {
      case TTypeKind::tkFloat: {
        double v = p.GetFloat(Obj);
        // Differences below a millionth count as equal, which absorbs rounding from calculations.
        // Without an ancestor there is no test against a default, so a float is written even when
        // it is 0.
        if (!all && ap && std::fabs(v - ap->GetFloat(Ancestor)) < 1e-6) break;
        AppendAttr(out, Add, p.Name, FloatToStr(v));
        break;
      }
      case TTypeKind::tkString:
      case TTypeKind::tkMethod: {
        UnicodeString v = p.GetStr(Obj);
        if (v.empty()) break;
        if (!all && ap && v == ap->GetStr(Ancestor)) break;
        AppendAttr(out, Add, p.Name, frxEscapeXMLChars(v));
        break;
      }
      case TTypeKind::tkVariant: {
        UnicodeString v = VarToStr(p.GetVar(Obj));
        if (v.empty()) break;
        if (!all && ap && v == VarToStr(ap->GetVar(Ancestor))) break;
        AppendAttr(out, Add, p.Name, frxEscapeXMLChars(v));
        break;
      }
      case TTypeKind::tkComponent: {
        TComponent* c = AsComponent(p.GetObj(Obj));
        if (!ap) {
          if (!c) break;
          AppendAttr(out, Add, p.Name, frxEscapeXMLChars(frxGetFullName(FOwner, c)));
        } else {
          TComponent* a = AsComponent(ap->GetObj(Ancestor));
          if (!c && !a) break;
          // The two components live in different trees, so their names are compared and not their
          // addresses.
          if (c && a && AsciiSameText(c->Name(), a->Name())) break;
          // Leaving the attribute out would give the object the ancestor's reference again; "nil"
          // tells FixupReferences to clear it.
          AppendAttr(out, Add, p.Name, c ? frxEscapeXMLChars(frxGetFullName(FOwner, c)) : UnicodeString(u"nil"));
        }
        break;
      }
      case TTypeKind::tkStrings: {
        UnicodeString v = WithoutLastLineBreak(p.GetStr(Obj));
        // Without an ancestor an empty list is written too, as an empty Text attribute.
        if (!all && !FSaveAncestorOnly && ap && v == WithoutLastLineBreak(ap->GetStr(Ancestor))) break;
        AppendAttr(out, Add + p.Name + u".Text", frxEscapeXMLChars(v));
        break;
      }
      case TTypeKind::tkClass: {
        TPersistent* sub = p.GetObj(Obj);
        // Components are written as items of their own, so a property holding one is not expanded
        // here.
        if (!sub || AsComponent(sub)) break;
        TPersistent* ancSub = ap ? ap->GetObj(Ancestor) : nullptr;
        // The prefix grows with each level, giving names such as "Frame.Width" that ApplyAttribute
        // walks again. If the ancestor has no such object, the nested properties are compared with
        // their defaults.
        WriteProps(sub, Add + p.Name + u".", ancSub, out);
        break;
      }
      default:
        break;  // wide-string lists are never written
    }
  }

  TfrxComponent* comp = AsReportObject(Obj);
  if (comp) {
    UnicodeString text;
    if (comp->GetSerializedText(text)) {
      // The break is removed on both sides of the comparison, so texts that differ in one final
      // line break count as the same.
      text = WithoutLastLineBreak(text);
      UnicodeString ancText;
      TfrxComponent* ancComp = AsReportObject(Ancestor);
      bool same = !all && !FSaveAncestorOnly && ancComp && ancComp->GetSerializedText(ancText) &&
                  WithoutLastLineBreak(ancText) == text;
      if (!same) AppendAttr(out, u"Text", frxEscapeXMLChars(text));
    }
    // These objects save such data through WriteNestedProperties, which WriteItem calls, so no
    // PropData is added for them.
    if (FHandleNestedProperties && (comp->frComponentStyle() & csHandlesNestedProperties)) return;
  }
  std::string bytes = DefinedPropertyBytes(Obj, Ancestor);
  if (bytes.empty()) return;
  TMemoryStream data(std::move(bytes));
  if (Ancestor && !all && !FSaveAncestorOnly) {
    // The ancestor's data is written without an ancestor of its own. Equal checksums count as
    // equal data, and PropData is left out.
    TMemoryStream anc(DefinedPropertyBytes(Ancestor, nullptr));
    if (frxCrc32OfStream(data) == frxCrc32OfStream(anc)) return;
  }
  AppendAttr(out, Add + u"PropData", frxStreamToHex(data));
}

std::string TfrxXMLSerializer::DefinedPropertyBytes(TPersistent* Obj, TPersistent* Ancestor) {
  // One stream serves all calls, so its content is returned as a string before the next call
  // clears it. WriteProps relies on this when it asks for the object's data and then the
  // ancestor's.
  FWriterStream.Clear();
  TWriter writer(FWriterStream);
  writer.SetRoot(FOwner);
  writer.SetAncestor(Ancestor);
  Obj->DefineProperties(writer);
  return FWriterStream.DataString();
}

// The attributes begin with a blank, so the result has the form that ReadComponentStr splits. An
// object without attributes gives the bare class name.
UnicodeString TfrxXMLSerializer::WriteComponentStr(TfrxComponent* c) { return c->ClassName() + ObjToXML(c); }

void TfrxXMLSerializer::WriteComponent(TfrxComponent* c) {
  std::string s = "<" + UnicodeToUtf8(WriteComponentStr(c)) + "/>";
  FStream->WriteString(s);
}

// ---- references ------------------------------------------------------------------------------

UnicodeString frxGetFullName(TComponent* Owner, TComponent* c) {
  if (!c) return UnicodeString();
  TComponent* co = c->Owner();
  bool ownerIsReport = Owner && dynamic_cast<TfrxComponent*>(Owner) &&
                       static_cast<TfrxComponent*>(Owner)->AsReport();
  // A component of the given owner, or of the owner of a report, is found by its plain name. One
  // that belongs elsewhere gets its owner's name in front, as in "Module1.Query1".
  if (!co || co == Owner || (ownerIsReport && co == Owner->Owner())) return c->Name();
  return co->Name() + u"." + c->Name();
}

TComponent* frxFindComponentByPath(TComponent* Owner, UnicodeStringView Name) {
  if (!Owner) return nullptr;
  size_t dot = Name.find(u'.');
  if (dot != UnicodeStringView::npos) {
    // "Owner.Name": a component of the named owner, when that owner is the given one or its owner.
    UnicodeStringView ownerName = Name.substr(0, dot);
    UnicodeStringView rest = Name.substr(dot + 1).substr(0, 255);
    // The loop climbs the chain of owners. The first one with the matching name decides: if it
    // lacks the component the result is null, and the search does not go on upwards. Names behind
    // the dot are cut to 255 characters.
    for (TComponent* o = Owner; o; o = o->Owner())
      if (AsciiSameText(o->Name(), ownerName)) return o->FindComponent(rest);
    return nullptr;
  }
  if (TComponent* c = Owner->FindComponent(Name)) return c;
  auto* report = dynamic_cast<TfrxComponent*>(Owner);
  // This is the counterpart of frxGetFullName, which writes components owned by the report's owner
  // without a prefix.
  if (report && report->AsReport() && Owner->Owner()) return Owner->Owner()->FindComponent(Name);
  return nullptr;
}

// ---- collections -----------------------------------------------------------------------------

namespace {
TfrxComponent* ReportOf(TfrxComponent* Component) { return Component ? Component->ReportComponent() : nullptr; }
}  // namespace

void frxCollectionToXMLItem(TCollection* Collection, const UnicodeString& Name, TfrxXMLItem* Item,
                            TfrxComponent* Component, TCollection* AncestorCollection) {
  TfrxComponent* report = ReportOf(Component);
  std::unique_ptr<TfrxXMLSerializer> own;
  TfrxXMLSerializer* ser = report ? report->XMLSerializer() : nullptr;
  if (!ser) {
    // No stream is needed, since only the conversion to text is used. The local serializer serves
    // collections outside a report, or in one without a serializer.
    own = std::make_unique<TfrxXMLSerializer>(nullptr);
    own->SetOwner(report);
    ser = own.get();
  }
  TfrxXMLItem* xi = Item->Add(Name);
  auto* ancColl = dynamic_cast<TfrxCollection*>(AncestorCollection);
  for (int i = 0; i < Collection->Count(); ++i) {
    TCollectionItem* it = Collection->Items(i);
    TfrxXMLItem* ci = xi->Add(u"item");
    UnicodeString text;
    TPersistent* anc = nullptr;
    if (auto* fi = dynamic_cast<TfrxCollectionItem*>(it); fi && ancColl) {
      UnicodeString inh = fi->InheritedName();
      // With a match in the ancestor, only the differences are written, behind the name that finds
      // the item again. Without one, the item is written in full and read back as a new one.
      if (TfrxCollectionItem* a = ancColl->FindByName(inh)) {
        anc = a;
        text = u"InheritedName=\"" + frxEscapeXMLChars(inh) + u"\"";
      }
    }
    text += ser->ObjToXML(it, UnicodeString(), anc);
    ci->SetText(std::move(text));
  }
}

void frxCollectionFromXMLItem(TCollection* Collection, TfrxXMLItem* Item, TfrxComponent* Component,
                              TCollection* AncestorCollection) {
  TfrxComponent* report = ReportOf(Component);
  std::unique_ptr<TfrxXMLSerializer> own;
  TfrxXMLSerializer* ser = report ? report->XMLSerializer() : nullptr;
  if (!ser) {
    own = std::make_unique<TfrxXMLSerializer>(nullptr);
    own->SetOwner(report);
    ser = own.get();
  }
  auto* frxColl = dynamic_cast<TfrxCollection*>(Collection);
  // Items are matched only if the component itself comes from an ancestor; otherwise each item is
  // added as new.
  const bool matchInherited = Component && Component->IsAncestor() && frxColl && AncestorCollection;
  for (int i = 0; i < Item->Count(); ++i) {
    TfrxXMLItem* child = Item->GetItems(i);
    if (!AsciiSameText(child->Name(), u"item")) continue;
    if (matchInherited) {
      UnicodeString inh = child->GetProp(u"InheritedName");
      if (!inh.empty()) {
        if (TfrxCollectionItem* found = frxColl->FindByName(inh)) {
          ser->XMLToObj(child->Text(), found);
          found->SetIsInherited(true);
        }
        // An inherited item that no longer exists in the collection is skipped, so an item deleted
        // from the ancestor does not return.
        continue;
      }
    }
    // The collection is not cleared first, so the new items are placed behind those it has.
    ser->XMLToObj(child->Text(), Collection->Add());
  }
  // A local serializer disappears on return, so its references are resolved now. Those queued in
  // the report's own serializer wait for the end of the reading in progress.
  if (own) own->FixupReferences();
}

void frxCollectionToFiler(TCollection* Collection, TWriter& Writer, TfrxComponent* Component) {
  // While the component is being written by ObjToXML, items go out as attribute texts; otherwise
  // the usual binary form of a collection is used. The reader tells the two apart by the first
  // value.
  if (Component && Component->IsWriting()) {
    TfrxXMLSerializer ser(nullptr);
    ser.SetOwner(ReportOf(Component));
    Writer.WriteListBegin();
    for (int i = 0; i < Collection->Count(); ++i) {
      // Each item is a list of its own holding one string, inside the list of the collection. The
      // reader opens and closes both levels in the same way.
      Writer.WriteListBegin();
      Writer.WriteString(ser.ObjToXML(Collection->Items(i)));
      Writer.WriteListEnd();
    }
    Writer.WriteListEnd();
  } else {
    Writer.WriteCollection(Collection);
  }
}

void frxCollectionFromFiler(TCollection* Collection, TReader& Reader, TfrxComponent* Component) {
  TfrxComponent* report = ReportOf(Component);
  // The next value is only looked at here, and the call below consumes it before the collection is
  // read.
  if (Reader.NextValue() == vaCollection) {
    Reader.ReadValue();
    Reader.ReadCollection(Collection);
    // Characters above 127 of 8-bit strings travel as code 1 followed by the code minus 128.
    // Only variant properties holding a string carry such text here (string properties are
    // UTF-16 and stay as they are).
    auto decode = [](const UnicodeString& s) {
      UnicodeString r;
      for (size_t i = 0; i < s.size(); ++i) {
        // The codes 1 and 105 become 233. A code 1 at the very end has nothing to combine with and
        // stays as it is.
        if (s[i] == 1 && i + 1 < s.size()) {
          r += static_cast<char16_t>(s[i + 1] + 128);
          ++i;
        } else {
          r += s[i];
        }
      }
      return r;
    };
    for (int i = 0; i < Collection->Count(); ++i) {
      TCollectionItem* it = Collection->Items(i);
      for (const TPropInfo& p : it->ClassInfo().Props())
        if (p.Kind == TTypeKind::tkVariant && p.GetVar && p.SetVar) {
          Variant v = p.GetVar(it);
          if (v.IsString()) p.SetVar(it, Variant(decode(v.AsString())));
        }
    }
    return;
  }
  Reader.ReadListBegin();
  // What the stream holds replaces the present items, unlike reading from an XML item, which adds
  // to them.
  Collection->Clear();
  TfrxXMLSerializer* current = report ? report->XMLSerializer() : nullptr;
  while (!Reader.EndOfList()) {
    Reader.ReadListBegin();
    TCollectionItem* item = Collection->Add();
    while (!Reader.EndOfList()) {
      UnicodeString s = Reader.ReadString();
      if (current) {
        // References stay queued in the report's serializer, to be resolved when its own reading
        // finishes and the other objects exist.
        current->XMLToObj(s, item);
      } else {
        TfrxXMLSerializer ser(nullptr);
        ser.SetOwner(report);
        // This serializer lives for one string, so the references have to be resolved at once.
        ser.ReadPersistentStr(report, item, s);
      }
    }
    Reader.ReadListEnd();
  }
  Reader.ReadListEnd();
}

}  // namespace vemora
