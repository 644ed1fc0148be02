/*
 * Tests published properties, component ownership and the binary form in which both are stored.
 * Each sample class describes its properties once through a builder; the writer walks that
 * description to turn an object into bytes, and the reader uses the property names in the stream
 * to set the values on another object. The writer tests compare exact bytes as hex text, so a
 * change of format shows even if reader and writer still agree. The remaining cases cover
 * collections, which nest items in the same form, and fonts.
 */
#include <gtest/gtest.h>

#include "platform/components/Collection.h"
#include "platform/components/Filer.h"
#include "platform/components/Font.h"
#include "platform/rtl/Variant.h"

using namespace vemora;

namespace {

// The names are matched to TKind by position, so both lists must keep the same order; the stream
// holds the name, not the number.
const TEnumNames kKindNames = {u"kOne", u"kTwo", u"kThree"};
enum TKind { kOne, kTwo, kThree };

// Has one property of each of several kinds, so one object exercises many paths of the reader and
// writer. The initial values of FCount, FKind and FOn agree with the defaults registered below.
// The font is a member of the box: SetFont copies into it and the caller keeps its own.
class TBox : public TComponent {
 public:
  VEMORA_CLASS_INFO(TBox)
  explicit TBox(TComponent* owner) : TComponent(owner) {}
  double Left() const { return FLeft; }
  void SetLeft(double v) { FLeft = v; }
  void Loaded() override {
    TComponent::Loaded();
    ++FLoadedCalls;
  }
  double FLeft = 0;
  int32_t FCount = 0;
  TKind FKind = kOne;
  bool FOn = true;
  UnicodeString FText;
  TBox* FLink = nullptr;
  TFont FFont;
  int FLoadedCalls = 0;
  TFont* GetFont() const { return const_cast<TFont*>(&FFont); }
  void SetFont(TFont* f) { FFont.Assign(f); }
};

const TClassInfo& TBox::StaticClassInfo() {
  // Built on the first call and kept from then on. Asking for the parent's information here makes
  // sure it exists first, whatever order the classes are used in.
  static const TClassInfo* info = TClassBuilder<TBox>("TBox", &TComponent::StaticClassInfo())
                                      .Float<&TBox::Left, &TBox::SetLeft>("Left")
                                      .Int<&TBox::FCount, &TBox::FCount>("Count", 0)
                                      .Enum<&TBox::FKind, &TBox::FKind>("Kind", kKindNames, kOne)
                                      .Bool<&TBox::FOn, &TBox::FOn>("On", true)
                                      .String<&TBox::FText, &TBox::FText>("Text")
                                      .Ref<&TBox::FLink, &TBox::FLink>("Link")
                                      .Object<&TBox::GetFont, &TBox::SetFont>("Font")
                                      .Build();
  return *info;
}

// Redeclares Count with another default and adds one property.
class TBigBox : public TBox {
 public:
  VEMORA_CLASS_INFO(TBigBox)
  explicit TBigBox(TComponent* owner) : TBox(owner) {}
  int64_t FSize = 0;
};

const TClassInfo& TBigBox::StaticClassInfo() {
  // Count is bound to the same inherited FCount field as in TBox. Only the registered default
  // changes to 5; the field of a new object still starts at 0.
  static const TClassInfo* info = TClassBuilder<TBigBox>("TBigBox", &TBox::StaticClassInfo())
                                      .Int64<&TBigBox::FSize, &TBigBox::FSize>("Size")
                                      .Int<&TBigBox::FCount, &TBigBox::FCount>("Count", 5)
                                      .Build();
  return *info;
}

class TItem : public TCollectionItem {
 public:
  VEMORA_CLASS_INFO(TItem)
  explicit TItem(TCollection* c) : TCollectionItem(c) {}
  UnicodeString FName;
  int32_t FValue = 0;
};

const TClassInfo& TItem::StaticClassInfo() {
  static const TClassInfo* info = TClassBuilder<TItem>("TItem", &TCollectionItem::StaticClassInfo())
                                      .String<&TItem::FName, &TItem::FName>("Name")
                                      .Int<&TItem::FValue, &TItem::FValue>("Value")
                                      .Build();
  return *info;
}

std::string Hex(const std::string& bytes) {
  static const char* d = "0123456789ABCDEF";
  std::string r;
  // Bytes must be unsigned here: with a signed char, 0xFF would be -1 and the shift would give a
  // negative index.
  for (unsigned char c : bytes) {
    r += d[c >> 4];
    r += d[c & 15];
  }
  return r;
}

// The stream is read while the writer still exists, so everything f wrote must have reached it by
// then.
template <class F> std::string Written(F f) {
  TMemoryStream ms;
  TWriter w(ms);
  f(w);
  return Hex(ms.DataString());
}

}  // namespace

TEST(ClassRegistry, LookupByNameIgnoresCaseAndKnowsAncestry) {
  RegisterClass(TBigBox::StaticClassInfo());
  EXPECT_EQ(GetClass(u"tbigbox"), &TBigBox::StaticClassInfo());
  EXPECT_EQ(GetClass(u"TNothing"), nullptr);
  EXPECT_THROW(FindClass(u"TNothing"), EClassNotFound);
  EXPECT_TRUE(TBigBox::StaticClassInfo().InheritsFrom(&TComponent::StaticClassInfo()));
  EXPECT_TRUE(TBigBox::StaticClassInfo().InheritsFrom(u"TBOX"));
  EXPECT_FALSE(TBox::StaticClassInfo().InheritsFrom(u"TBigBox"));
  // By class information: itself, an ancestor, never a descendant, a class of another branch at
  // the same depth, or none.
  EXPECT_TRUE(TBigBox::StaticClassInfo().InheritsFrom(&TBigBox::StaticClassInfo()));
  EXPECT_TRUE(TBigBox::StaticClassInfo().InheritsFrom(&TBox::StaticClassInfo()));
  EXPECT_TRUE(TBigBox::StaticClassInfo().InheritsFrom(&TPersistent::StaticClassInfo()));
  EXPECT_FALSE(TBox::StaticClassInfo().InheritsFrom(&TBigBox::StaticClassInfo()));
  EXPECT_FALSE(TComponent::StaticClassInfo().InheritsFrom(&TBox::StaticClassInfo()));
  EXPECT_FALSE(TComponent::StaticClassInfo().InheritsFrom(&TCollectionItem::StaticClassInfo()));
  EXPECT_FALSE(TBigBox::StaticClassInfo().InheritsFrom(nullptr));
  TPersistent* p = TBigBox::StaticClassInfo().Create(nullptr);
  EXPECT_EQ(p->ClassName(), u"TBigBox");
  delete p;
}

TEST(ClassRegistry, PropertiesInDeclarationOrderFromTheBase) {
  std::vector<UnicodeString> names;
  for (const TPropInfo& p : TBigBox::StaticClassInfo().Props()) names.push_back(p.Name);
  // Ancestors come first. TBigBox registers Size before Count, yet Count keeps the place it got
  // from TBox and only Size is added at the end.
  std::vector<UnicodeString> expected = {u"Name", u"Tag",  u"Left", u"Count", u"Kind",
                                         u"On",   u"Text", u"Link", u"Font",  u"Size"};
  EXPECT_EQ(names, expected);
  const TPropInfo* count = TBigBox::StaticClassInfo().FindProp(u"COUNT");
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->Default, 5);  // the redeclaration, in the ancestor's place
  EXPECT_EQ(TBox::StaticClassInfo().FindProp(u"count")->Default, 0);
  EXPECT_FALSE(TBigBox::StaticClassInfo().FindProp(u"Name")->IsStored(nullptr));
  EXPECT_EQ(TBigBox::StaticClassInfo().FindProp(u"Link")->PropClass(), &TBox::StaticClassInfo());
}

TEST(Components, OwnerFreesOwnedAndNamesAreUnique) {
  auto owner = std::make_unique<TComponent>(nullptr);
  auto* a = new TBox(owner.get());
  a->SetName(u"A");
  auto* b = new TBox(owner.get());
  // Names are compared without case, so a clashes with A. The next name is refused because it
  // starts with a digit.
  EXPECT_THROW(b->SetName(u"a"), EDuplicateName);
  EXPECT_THROW(b->SetName(u"1x"), EComponentError);
  b->SetName(u"B");
  EXPECT_EQ(owner->FindComponent(u"b"), b);
  b->SetName(u"C");
  EXPECT_EQ(owner->FindComponent(u"B"), nullptr);
  EXPECT_EQ(owner->FindComponent(u"C"), b);
  // A deleted component leaves its owner's list, so the owner will not free it a second time; b
  // remains and goes with the owner.
  delete a;
  EXPECT_EQ(owner->ComponentCount(), 1);
  EXPECT_EQ(owner->FindComponent(u"A"), nullptr);
}

TEST(Components, FreeNotificationReachesHolders) {
  TComponent owner(nullptr);
  auto* target = new TBox(&owner);
  struct THolder : TComponent {
    using TComponent::TComponent;
    TComponent* ref = nullptr;
    void Notification(TComponent* c, TOperation op) override {
      TComponent::Notification(c, op);
      if (op == opRemove && c == ref) ref = nullptr;
    }
  } holder(nullptr);
  holder.ref = target;
  // The holder does not share the target's owner, so it asks to be told. Its handler clears ref
  // only when the removed component is the one it holds.
  target->FreeNotification(&holder);
  delete target;
  EXPECT_EQ(holder.ref, nullptr);
}

struct IntCase {
  int64_t value;
  const char* hex;
};

TEST(BinaryWriter, IntegersTakeTheShortestForm) {
  // The first byte names the size: 02 for one byte, 03 for two, 04 for four and 13 for eight, with
  // the low byte first. The ranges are signed, so 127 fits in one byte but 128 needs two: 03 80
  // 00.
  const IntCase cases[] = {
      {11, "020B"},         {-128, "0280"},        {127, "027F"},
      {128, "038000"},      {-32768, "030080"},    {32768, "0400800000"},
      {-1, "02FF"},         {2147483647, "04FFFFFF7F"},
      {5000000000LL, "1300F2052A01000000"},
  };
  for (const IntCase& c : cases)
    EXPECT_EQ(Written([&](TWriter& w) { w.WriteInteger(c.value); }), c.hex) << c.value;
}

// Short ASCII text has a one-byte length; 256 characters no longer fit that and take form 0C with
// four length bytes. Form 12 counts UTF-16 units, 3 for three Cyrillic letters, while form 14
// counts UTF-8 bytes: three ASCII letters and one Cyrillic make 3 + 2 = 5, against 8 bytes as
// UTF-16.
TEST(BinaryWriter, StringForms) {
  EXPECT_EQ(Written([](TWriter& w) { w.WriteString(u"ab"); }), "06026162");
  EXPECT_EQ(Written([](TWriter& w) { w.WriteString(u""); }), "0600");
  std::string l = Written([](TWriter& w) { w.WriteString(UnicodeString(256, u'x')); });
  EXPECT_EQ(l.substr(0, 10), "0C00010000");
  EXPECT_EQ(l.size(), 10u + 512u);
  // Cyrillic: UTF-8 (2 bytes a letter) is not shorter than UTF-16 -> UTF-16 form.
  EXPECT_EQ(Written([](TWriter& w) { w.WriteString(U8("дом")); }), "1203000000" "3404" "3E04" "3C04");
  // Mostly ASCII with one Cyrillic letter: UTF-8 is shorter.
  EXPECT_EQ(Written([](TWriter& w) { w.WriteString(U8("abcд")); }), "1405000000616263D0B4");
}

TEST(BinaryWriter, ListsBinaryAndProperties) {
  EXPECT_EQ(Written([](TWriter& w) {
              w.WriteListBegin();
              w.WriteString(u"a");
              w.WriteListEnd();
            }),
            "0106016100");
  EXPECT_EQ(Written([](TWriter& w) {
              w.DefineBinaryProperty(u"Data", nullptr, [](TStream& s) { s.WriteString("xyz"); }, true);
            }),
            "04446174610A0300000078797A");
  TBox box(nullptr);
  box.FCount = 3;
  box.FKind = kThree;
  box.FOn = false;
  box.SetLeft(1.5);
  // Left (extended 1.5), Count, Kind (identifier), On (false), Font.* (always written values).
  std::string props = Written([&](TWriter& w) { w.WriteProperties(box); });
  // After the name comes 05 and ten bytes, low byte first. 1.5 is binary 1.1, so the mantissa is
  // C000000000000000 with its leading 1 stored, and the exponent 0 is stored with its bias as
  // 3FFF.
  EXPECT_EQ(props.substr(0, 32), "044C656674" "05" "00000000000000C0" "FF3F");
  EXPECT_NE(props.find("05436F756E740203"), std::string::npos);
  EXPECT_NE(props.find("044B696E6407066B5468726565"), std::string::npos);
  EXPECT_NE(props.find("024F6E08"), std::string::npos);
  EXPECT_NE(props.find("09466F6E742E4E616D65"), std::string::npos);  // "Font.Name"
}

TEST(BinaryReader, ReadsWhatTheWriterWrote) {
  TComponent root(nullptr);
  root.SetName(u"Root");
  // Root is declared before the boxes on the stack, so they are destroyed first and leave its
  // list. In the opposite order root would try to delete objects that are not on the heap.
  TBox src(&root);
  src.SetName(u"Src");
  auto* other = new TBox(&root);
  other->SetName(u"Other");
  // These values differ from the initial ones of a new TBox, so dst can match them only by reading
  // the stream.
  src.FCount = -300;
  src.FKind = kTwo;
  src.FOn = false;
  src.FText = U8("длинный текст");
  src.SetLeft(-2.75);
  src.FLink = other;
  src.FFont.SetStyle(3);
  TMemoryStream ms;
  {
    TWriter w(ms);
    w.SetRoot(&root);
    w.WriteProperties(src);
  }
  ms.SetPosition(0);
  TBox dst(&root);
  TReader r(ms);
  r.SetRoot(&root);
  while (ms.Position() < ms.Size()) r.ReadProperty(dst);
  // Links to other components are settled after the last property is read, so FLink is checked
  // only after this call.
  r.FixupReferences();
  EXPECT_EQ(dst.FCount, -300);
  EXPECT_EQ(dst.FKind, kTwo);
  EXPECT_FALSE(dst.FOn);
  EXPECT_EQ(dst.FText, src.FText);
  EXPECT_EQ(dst.Left(), -2.75);
  EXPECT_EQ(dst.FLink, other);
  EXPECT_EQ(dst.FFont.Style(), 3);
}

TEST(BinaryReader, UnknownPropertyRaises) {
  TMemoryStream ms;
  {
    TWriter w(ms);
    w.WritePropName(u"Nope");
    w.WriteInteger(1);
  }
  ms.SetPosition(0);
  TBox dst(nullptr);
  TReader r(ms);
  EXPECT_THROW(r.ReadProperty(dst), EReadError);
}

TEST(BinaryReader, ExtendedFloatsRoundTrip) {
  // The extended mantissa has 64 bits and a double needs 53, so the way there and back is exact
  // and the test can ask for equality.
  for (double v : {0.0, 1.0, -2.5, 1e-300, 123456.789, 1e300}) {
    uint8_t b[10];
    DoubleToExtended(v, b);
    EXPECT_EQ(ExtendedToDouble(b), v);
  }
}

TEST(Collections, StandardFormRoundTrip) {
  TCollection src(TItem::StaticClassInfo());
  auto* a = static_cast<TItem*>(src.Add());
  a->FName = u"a";
  a->FValue = 7;
  // This item has no name and a zero value. The stream then leaves Name out, but Value, registered
  // without a default, is written even as 0.
  static_cast<TItem*>(src.Add())->FValue = 0;
  TMemoryStream ms;
  {
    TWriter w(ms);
    w.WriteCollection(&src);
  }
  // 0E, item 1: 01 "Name"="a" "Value"=7 00, item 2: 01 "Value"=0 00, 00.
  EXPECT_EQ(Hex(ms.DataString()), "0E01044E616D650601610556616C7565020700" "01055661" "6C7565020000" "00");
  // Skips the leading 0E, since ReadCollection expects that byte to be consumed already and starts
  // at the first item.
  ms.SetPosition(1);
  TCollection dst(TItem::StaticClassInfo());
  TReader r(ms);
  r.ReadCollection(&dst);
  ASSERT_EQ(dst.Count(), 2);
  EXPECT_EQ(static_cast<TItem*>(dst.Items(0))->FValue, 7);
  EXPECT_EQ(static_cast<TItem*>(dst.Items(0))->FName, u"a");
}

TEST(Fonts, SizeAndHeightFollowPixelsPerInch) {
  TFont f;
  f.SetPixelsPerInch(96);
  f.SetSize(10);
  // Ten points at 96 pixels per inch are 10 * 96 / 72 = 13.33 pixels, rounded to 13 and kept as a
  // negative height. Back again, 13 * 72 / 96 = 9.75 rounds to 10.
  EXPECT_EQ(f.Height(), -13);
  EXPECT_EQ(f.Size(), 10);
  int changes = 0;
  f.OnChange = [&](TFont*) { ++changes; };
  f.SetStyle(1);
  // Setting the style it already has is no change, so the handler must not run again.
  f.SetStyle(1);
  EXPECT_EQ(changes, 1);
}
