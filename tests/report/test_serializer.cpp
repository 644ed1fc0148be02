/*
 * Writes trees of report components as XML, reads them back and compares the results, down to
 * single attributes and the binary forms of nested data. Whole documents go through Save and Load,
 * which use the root's own stream methods; finer tests call TfrxXMLSerializer directly with one
 * object's attribute text. Dump compares two trees by value, defaults included. Reading creates
 * objects from class names, so the Serializer fixture registers the test classes before each test.
 * Problems met in loading are gathered in error lists and not thrown, so the tests inspect those
 * lists.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "TestReportClasses.h"
#include "platform/rtl/SysUtils.h"
#include "report/Resources.h"
#include "report/XMLDocument.h"
#include "report/frxFill.h"
#include "report/frxMemoView.h"

using namespace vemora;
using namespace vemora::test;

namespace {

std::string Save(TfrxComponent* root) {
  TMemoryStream ms;
  root->SaveToStream(ms);
  return ms.DataString();
}

// Unknown classes do not raise here: a caller that cares has to look at the root's FErrors
// afterwards.
void Load(TfrxComponent* root, const std::string& text) {
  TMemoryStream ms(text);
  root->LoadFromStream(ms);
}

// Every published property of every object, as text, in tree order.
std::string Dump(TfrxComponent* root) {
  TfrxXMLSerializer ser(nullptr);
  ser.SetOwner(root);
  // With defaults written too, a property that wrongly fell back to its default still shows up as
  // a difference between two dumps.
  ser.SetSerializeDefaultValues(true);
  std::string out = UnicodeToUtf8(ser.ObjToXML(root)) + "\n";
  // ObjToXML gives attributes without class or name, so both are put in front; a changed class,
  // name or order then changes the dump.
  for (TfrxComponent* c : root->AllObjects())
    out += UnicodeToUtf8(c->ClassName() + u" " + c->Name() + ser.ObjToXML(c)) + "\n";
  return out;
}

class Serializer : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestClasses(); }
};

// Builds a report whose values are awkward to store: quotes, markup characters and Cyrillic in a
// text, a negative and a very small coordinate, sets, a reference and variants. The report is the
// returned owner; the objects below it are created with it or its page as owner and are not
// deleted here.
std::unique_ptr<TTestReport> SampleReport() {
  auto r = std::make_unique<TTestReport>();
  r->FEngineOptions.SetDoublePass(true);
  r->SetScriptText(u"begin\r\n\r\nend.\r\n");
  auto* page = new TTestPage(r.get());
  page->SetName(u"Page1");
  auto* ds = new TTestDataSet(r.get());
  ds->SetName(u"Orders");
  // The data set is owned by the report but placed under the page, so the owner and the parent
  // differ. The XML nesting has to bring this placement back.
  ds->SetParent(page);
  ds->FUserName = u"Заказы";
  auto* m = new TTestMemo(page);
  m->SetName(u"Memo1");
  m->SetBounds(10.5, 20.25, 100, 18.9);
  m->FText = u"Лоток \"100\" & <50>\r\nвторая строка\r\n";
  m->FAlign = taCenter;
  m->FWordWrap = false;
  // Larger than 32 bits can hold, so a reader that narrows the value would be caught.
  m->FBig = 5000000000LL;
  m->SetDataSet(ds);
  m->Font()->SetStyle(1 << fsBold);
  // Sets are kept as one bit per member, hence the shifts by the enum values.
  m->SetRestrictions((1 << rfDontMove) | (1 << rfDontSize));
  m->SetOnBeforePrint(u"Memo1OnBeforePrint");
  m->FValue = Variant(u"v");
  auto* v = new TTestView(page);
  v->SetName(u"View1");
  v->SetLeft(-3);
  v->SetTop(1e-5);
  auto* dlg = new TTestDialogComponent(r.get());
  dlg->SetName(u"Dialog1");
  dlg->SetParent(page);
  dlg->SetLeft(10.6);
  dlg->SetTop(40);
  auto* var = r->FVariables.Add();
  // The leading blank belongs to the name; losing it in loading would change the second save.
  var->SetName(u" Sizes");
  var = r->FVariables.Add();
  var->SetName(u"Width");
  var->SetValue(Variant(u"100"));
  return r;
}

}  // namespace

TEST_F(Serializer, RoundTripIsEqualAndByteStable) {
  auto r = SampleReport();
  std::string first = Save(r.get());
  // rfind with position 0 can match only at the start, so this is a "starts with" test that does
  // not scan the whole text.
  EXPECT_EQ(first.rfind("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n<TTestReport", 0), 0u)
      << first;
  // Children are indented by two blanks per level, the page by two and the memo inside it by four.
  EXPECT_NE(first.find("\r\n  <TTestPage Name=\"Page1\""), std::string::npos);
  EXPECT_NE(first.find("\r\n    <TTestMemo Name=\"Memo1\""), std::string::npos);

  TTestReport copy;
  Load(&copy, first);
  EXPECT_EQ(copy.FErrors.Count(), 0) << UnicodeToUtf8(copy.FErrors.Text());
  // Equal dumps show that the values agree; the equal second save shows in addition that writing
  // is stable, so that loading and saving an unchanged report leaves its bytes alone.
  EXPECT_EQ(Dump(&copy), Dump(r.get()));
  EXPECT_EQ(Save(&copy), first);

  auto* m = dynamic_cast<TTestMemo*>(copy.FindObject(u"Memo1"));
  ASSERT_NE(m, nullptr);
  // The reference has to lead to the copy's own data set, found by name, and not to the one in the
  // source report.
  EXPECT_EQ(m->FDataSet, copy.FindObject(u"Orders"));
  // The sample text ended in a line break that is gone after loading. The dumps still agree, so
  // the written form does not tell the two apart.
  EXPECT_EQ(m->FText, u"Лоток \"100\" & <50>\r\nвторая строка");
  EXPECT_EQ(m->FBig, 5000000000LL);
  EXPECT_TRUE(copy.FEngineOptions.DoublePass());
  EXPECT_EQ(copy.FVariables.Count(), 2);
  EXPECT_EQ(copy.FVariables.GetVariable(u"width").AsString(), u"100");
}

TEST_F(Serializer, LoadingTwiceGivesNoDuplicates) {
  auto r = SampleReport();
  std::string text = Save(r.get());
  TTestReport copy;
  Load(&copy, text);
  // The second load has to clear what the first one created; otherwise the objects would be there
  // twice and the saved text would grow.
  Load(&copy, text);
  EXPECT_EQ(copy.AllObjects().size(), r->AllObjects().size());
  EXPECT_EQ(Save(&copy), text);
}

TEST_F(Serializer, DefaultsLeftOutAndValueForms) {
  TTestReport r;
  auto* v = new TTestView(&r);
  v->SetName(u"V");
  v->SetLeft(1.5);
  v->FWordWrap = false;
  v->FAlign = taRight;
  TfrxXMLSerializer ser(nullptr);
  ser.SetOwner(&r);
  // The four coordinates are written even when zero, whereas other properties appear only when
  // they differ from their default. Fractions take a decimal comma, enums their member name and
  // booleans a word. The name is not part of this text.
  EXPECT_EQ(ser.ObjToXML(v), u" Left=\"1,5\" Top=\"0\" Width=\"0\" Height=\"0\" Align=\"taRight\" WordWrap=\"False\"");
}

TEST_F(Serializer, FloatsReadWithEitherSeparator) {
  TTestReport r;
  auto* v = new TTestView(&r);
  TfrxXMLSerializer ser(nullptr);
  // Attributes apply in order and "l" is a short form of Left, so 7.5 replaces the earlier 1.5.
  // The blank in "1 000,5" is dropped, giving 1000.5.
  ser.XMLToObj(u"Left=\"1.5\" Top=\"2,25\" Width=\"1 000,5\" l=\"7.5\"", v);
  EXPECT_EQ(v->Left(), 7.5);
  EXPECT_EQ(v->Top(), 2.25);
  EXPECT_EQ(v->Width(), 1000.5);
}

TEST_F(Serializer, FontStyleOneReadsAsBoldAndBadValuesGoToErrors) {
  TTestReport r;
  auto* v = new TTestView(&r);
  TfrxXMLSerializer ser(nullptr);
  // One unreadable value among good ones must not end the reading: Top stands last and still
  // arrives. Unknown properties, an unknown enum member and an unknown nested path are passed over
  // silently; the bad number is the sole entry in the error list.
  ser.XMLToObj(u"Font.Style=\"1\" Color=\"abc\" NoSuchProp=\"1\" Align=\"taNowhere\" Font.Nope.X=\"1\" Top=\"3\"", v);
  EXPECT_EQ(v->Font()->Style(), 1 << fsBold);
  // The value that could not be read leaves the colour as it was.
  EXPECT_EQ(v->FColor, 536870911);
  EXPECT_EQ(v->FAlign, taLeft);
  EXPECT_EQ(v->Top(), 3);
  ASSERT_EQ(ser.Errors().Count(), 1);
  EXPECT_EQ(ser.Errors()[0], u"'abc' is not a valid integer value");
}

// A skipped element takes its children with it, so Inner is lost although its class is known,
// while the sibling After is read normally. Two elements of one unknown class give a single
// message. An "inherited" element with no matching object creates nothing and adds no error.
TEST_F(Serializer, UnknownClassIsSkippedWithOneErrorPerName) {
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n"
      "<TTestReport>\r\n"
      "  <TTestPage Name=\"Page1\">\r\n"
      "    <TNoSuchView Name=\"X1\"><TTestView Name=\"Inner\"/></TNoSuchView>\r\n"
      "    <TNoSuchView Name=\"X2\"/>\r\n"
      "    <TTestView Name=\"After\" Left=\"4\"/>\r\n"
      "    <inherited Name=\"Missing\"/>\r\n"
      "  </TTestPage>\r\n"
      "</TTestReport>\r\n";
  TTestReport r;
  Load(&r, text);
  ASSERT_EQ(r.FErrors.Count(), 1);
  EXPECT_EQ(r.FErrors[0], U8("Не удалось найти класс TNoSuchView"));
  EXPECT_EQ(r.FindObject(u"Inner"), nullptr);
  ASSERT_NE(r.FindObject(u"After"), nullptr);
  EXPECT_EQ(r.FindObject(u"After")->Left(), 4);
  EXPECT_EQ(r.FindObject(u"Missing"), nullptr);
}

TEST_F(Serializer, NonTemplateRootReadsNothing) {
  TTestReport r;
  Load(&r, "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><html><TTestView Name=\"a\"/></html>");
  // The unknown root class is reported once, and the known class inside it is not read either.
  EXPECT_EQ(r.FErrors.Count(), 1);
  EXPECT_TRUE(r.Objects().empty());
}

TEST_F(Serializer, PropDataOfDialogComponentStartsWithRoundedLeft) {
  TTestReport r;
  // 10.6 is rounded to 11, which fits one signed byte and is stored as 0B. 300 is 0x012C and needs
  // two bytes, stored low byte first as 2C 01.
  auto* d = new TTestDialogComponent(&r);
  d->SetLeft(10.6);
  d->SetTop(300);
  TfrxXMLSerializer ser(nullptr);
  ser.SetOwner(&r);
  UnicodeString xml = ser.ObjToXML(d);
  // pLeft: name length 5, "pLeft", vaInt8 11; pTop: vaInt16 300.
  EXPECT_NE(xml.find(u"PropData=\"05704C656674020B0470546F70032C01\""), UnicodeString::npos) << UnicodeToUtf8(xml);

  TTestDialogComponent alone(nullptr);  // not in a report: no pLeft, no PropData
  EXPECT_EQ(ser.ObjToXML(&alone).find(u"PropData"), UnicodeString::npos);

  auto* back = new TTestDialogComponent(&r);
  ser.XMLToObj(u"PropData=\"05704C656674020B0470546F70032C01\"", back);
  // The fraction does not survive: an object saved at 10.6 comes back at 11.
  EXPECT_EQ(back->Left(), 11);
  EXPECT_EQ(back->Top(), 300);
}

TEST_F(Serializer, LongAsciiStringInPropDataUsesLString) {
  TTestReport r;
  auto* d = new TTestDialogComponent(&r);
  // 300 characters exceed what a one-byte length can count, so the long form with a four-byte
  // length is needed: 300 is 2C 01 00 00, low byte first.
  d->FNote = UnicodeString(300, u'a');
  TfrxXMLSerializer ser(nullptr);
  ser.SetOwner(&r);
  UnicodeString xml = ser.ObjToXML(d);
  // ... 04 "Note" 0C 2C010000 then 300 x 61.
  EXPECT_NE(xml.find(u"044E6F74650C2C010000616161"), UnicodeString::npos);
  auto* back = new TTestDialogComponent(&r);
  size_t p = xml.find(u"PropData=\"");
  // Only the part from PropData onwards is read, so the attributes before it play no role in
  // bringing the note back.
  ser.XMLToObj(xml.substr(p), back);
  EXPECT_EQ(back->FNote, d->FNote);
}

TEST_F(Serializer, ComponentStringsAndReferencesResolvedLater) {
  TTestReport r;
  auto* page = new TTestPage(&r);
  page->SetName(u"Page1");
  TfrxXMLSerializer ser(nullptr);
  // The memo refers to a dataset that is created only afterwards.
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n<TTestReport>"
      "<TTestPage Name=\"Page1\"><TTestMemo Name=\"M\" DataSet=\"DS\"/><TTestDataSet Name=\"DS\"/></TTestPage>"
      "</TTestReport>";
  // Loading clears the report first, so the page made above is replaced and its pointer must not
  // be used from here on.
  Load(&r, text);
  auto* m = dynamic_cast<TTestMemo*>(r.FindObject(u"M"));
  ASSERT_NE(m, nullptr);
  // The memo comes before its data set in the document, so the name can be resolved only after the
  // objects have been created.
  EXPECT_EQ(m->FDataSet, r.FindObject(u"DS"));

  // The string form is the class name followed by the attributes, which is the form
  // ReadComponentStr expects.
  UnicodeString s = ser.WriteComponentStr(m);
  EXPECT_EQ(s.rfind(u"TTestMemo Left=", 0), 0u);
  // Unlike loading a document, reading a single component raises for an unknown class. A blank
  // string is no error and gives null, so callers have to test the result.
  EXPECT_THROW(ser.ReadComponentStr(&r, u"TNoSuch Left=\"1\""), EClassNotFound);
  TfrxComponent* created = ser.ReadComponentStr(&r, u"TTestView Left=\"3\"");
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->Left(), 3);
  EXPECT_EQ(created->Owner(), &r);
  EXPECT_EQ(ser.ReadComponentStr(&r, u"   "), nullptr);
}

TEST_F(Serializer, ReferenceWrittenAsNilAgainstAncestorReadsBackAsNone) {
  TTestReport r;
  auto* ds = new TTestDataSet(&r);
  ds->SetName(u"DS");
  auto* anc = new TTestView(&r);
  anc->SetName(u"Anc");
  anc->SetDataSet(ds);
  auto* obj = new TTestView(&r);
  obj->SetName(u"Obj");
  TfrxXMLSerializer ser(nullptr);
  ser.SetOwner(&r);
  // Against an ancestor just the differences are written. A missing attribute would mean "as in
  // the ancestor", so a reference that was cleared has to be written out as "nil".
  UnicodeString xml = ser.ObjToXML(obj, UnicodeString(), anc);
  EXPECT_NE(xml.find(u"DataSet=\"nil\""), UnicodeString::npos);
  // Read onto a copy of the ancestor: the reference is dropped, not kept.
  ser.XMLToObj(xml, anc);
  // References are settled in this step, so the field is checked after it and not straight after
  // reading.
  ser.FixupReferences();
  EXPECT_EQ(anc->FDataSet, nullptr);
}

TEST_F(Serializer, InheritedCollectionItemsCarryInheritedName) {
  TfrxVariables parent;
  auto* pv = parent.Add();
  pv->SetName(u"Width");
  pv->SetValue(Variant(u"1"));
  TTestReport r;
  // Stored as a pointer, so parent must outlive the reports; it is declared before them and thus
  // destroyed after them.
  r.FAncestorVariables = &parent;
  auto* v = r.FVariables.Add();
  v->SetName(u"Width");
  v->SetValue(Variant(u"2"));
  auto* own = r.FVariables.Add();
  own->SetName(u"Own");
  std::string text = Save(&r);
  // An item whose name also occurs in the ancestor's collection carries InheritedName, here with
  // its changed value. An item of its own has a plain Name instead.
  EXPECT_NE(text.find("<item InheritedName=\"Width\" Value=\"2\"/>"), std::string::npos) << text;
  EXPECT_NE(text.find("<item Name=\"Own\"/>"), std::string::npos) << text;

  // Reading into an inherited report updates the item found by its inherited name.
  TTestReport child;
  child.FAncestorVariables = &parent;
  child.SetAncestor(true);
  child.SetAncestorOnlyStream(true);  // load without clearing: the ancestor item stays
  // Stands in for the item the child got from its ancestor, with value "1". Reading must find it
  // by name and turn the value into "2" while its inherited mark stays.
  child.FVariables.Add()->Assign(pv);
  Load(&child, text);
  ASSERT_GE(child.FVariables.Count(), 1);
  EXPECT_EQ(child.FVariables.GetVariable(u"Width").AsString(), u"2");
  EXPECT_TRUE(child.FVariables.GetItems(0)->IsInherited());
}

TEST_F(Serializer, ObjectsOfAnAncestorAreWrittenAsInherited) {
  TTestReport r;
  auto* v = new TTestView(&r);
  v->SetName(u"V");
  v->SetAncestor(true);
  std::string text = Save(&r);
  EXPECT_NE(text.find("<inherited Name=\"V\""), std::string::npos);
  TMemoryStream ms;
  // With these arguments the same object is written under its class name, so the result can be
  // read without an ancestor.
  r.SaveToStream(ms, true, false, true);
  EXPECT_NE(ms.DataString().find("<TTestView Name=\"V\""), std::string::npos);
}

TEST_F(Serializer, CollectionBinaryForms) {
  TTestReport r;
  r.FVariables.Add()->SetName(u"A");
  TMemoryStream ms;
  {
    TWriter w(ms);
    // The writing flag of the report selects the form: compact attribute strings while it is set,
    // the standard collection form otherwise. It has to be reset for the second half of the test.
    r.SetIsWriting(true);
    frxCollectionToFiler(&r.FVariables, w, &r);
    r.SetIsWriting(false);
  }
  // List form: 01, 01, string " Name=\"A\"", 00, 00.
  const std::string attr = " Name=\"A\"";
  // The attribute text has 9 characters, so its length byte is 09. The explicit lengths matter for
  // the tail: built from a plain literal, the string would end at its first zero byte.
  std::string expected = std::string("\x01\x01\x06", 3) + char(attr.size()) + attr + std::string("\x00\x00", 2);
  EXPECT_EQ(ms.DataString(), expected);
  TfrxVariables back;
  // Writing left the position at the end, so the stream is rewound before reading.
  ms.SetPosition(0);
  TReader rd(ms);
  frxCollectionFromFiler(&back, rd, &r);
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back.GetItems(0)->Name(), u"A");

  TMemoryStream std;
  {
    TWriter w(std);
    frxCollectionToFiler(&r.FVariables, w, &r);  // not writing: the standard form
  }
  EXPECT_EQ(static_cast<uint8_t>(std.DataString()[0]), vaCollection);
  TfrxVariables back2;
  std.SetPosition(0);
  TReader rd2(std);
  // The same call reads both forms and tells them apart from the data, without the writing flag
  // being set.
  frxCollectionFromFiler(&back2, rd2, &r);
  ASSERT_EQ(back2.Count(), 1);
  EXPECT_EQ(back2.GetItems(0)->Name(), u"A");
}

// Attribute text read once (with a sample object for the dotted names) and applied to a fresh
// memo leaves it as reading the text does, errors included, also where a nested object is of
// another class than the sample's when the value arrives.
TEST_F(Serializer, AttributesReadOnceApplyAsTheirText) {
  // The sample supplies the nested objects that dotted names are looked up in. Its gradient fill
  // has StartColor and EndColor, so these names can be resolved ahead of time.
  TfrxMemoView sample(nullptr);
  sample.SetFillType(ftGradient);
  // The second and third rows differ in where FillType stands. In the third, Fill.StartColor
  // arrives while the target still has its initial fill, so the class found at parsing is not the
  // one met when applying. The fifth row is made of faulty values to compare the errors.
  const char16_t* cases[] = {
      u"Font.Style=\"1\" Frame.Typ=\"15\" Fill.BackColor=\"255\" DisplayFormat.FormatStr=\"%2.2f\" HAlign=\"haRight\"",
      u"FillType=\"ftGradient\" Fill.StartColor=\"255\" Fill.EndColor=\"65280\"",
      u"Fill.StartColor=\"255\" FillType=\"ftGradient\" Fill.EndColor=\"16711680\"",
      u"Text=\"a &#34;b&#34; &#60;c&#62;\" DisplayFormat.Kind=\"fkNumeric\" Font.Name=\"Courier &amp; Co\"",
      u"Font.Height=\"abc\" Font.NoSuch=\"1\" Frame.=\"2\" HAlign=\"haNowhere\" Frame.Width=\"1,5\"",
      u"Font.Color=\"-16777208\" Fill.BackColor=\"clRed\" Frame.Color=\"99\" l=\"4\" t=\"5.5\" w=\"6\" h=\"7\"",
  };
  TfrxXMLSerializer dump(nullptr);
  dump.SetSerializeDefaultValues(true);
  for (const char16_t* text : cases) {
    SCOPED_TRACE(UnicodeToUtf8(text));
    TfrxMemoView byValues(nullptr), byText(nullptr);
    TfrxXMLSerializer once(nullptr), each(nullptr);
    // Parsed once and applied to two objects below, so applying the values must not use them up.
    const TfrxAttributeValues values = once.ParseAttributes(TfrxMemoView::StaticClassInfo(), text, &sample);
    once.ReadPersistentValues(nullptr, &byValues, values);
    each.ReadPersistentStr(nullptr, &byText, text);
    EXPECT_EQ(UnicodeToUtf8(dump.ObjToXML(&byValues)), UnicodeToUtf8(dump.ObjToXML(&byText)));
    EXPECT_EQ(UnicodeToUtf8(once.Errors().Text()), UnicodeToUtf8(each.Errors().Text()));
    // Applied a second time, to an object whose fill is of the sample's kind from the start.
    TfrxMemoView again(nullptr), againText(nullptr);
    // Here the fill already has the sample's class when the first value arrives, so the case
    // without a mismatch is covered as well.
    again.SetFillType(ftGradient);
    againText.SetFillType(ftGradient);
    once.ReadPersistentValues(nullptr, &again, values);
    each.ReadPersistentStr(nullptr, &againText, text);
    EXPECT_EQ(UnicodeToUtf8(dump.ObjToXML(&again)), UnicodeToUtf8(dump.ObjToXML(&againText)));
  }
}

// SkipText leaves the memo's text out and applies the rest.
TEST_F(Serializer, ValuesCanLeaveTheTextOut) {
  TfrxMemoView m(nullptr);
  m.SetText(u"kept");
  TfrxXMLSerializer ser(nullptr);
  const TfrxAttributeValues values =
      ser.ParseAttributes(TfrxMemoView::StaticClassInfo(), u"Text=\"template\" GapX=\"7\"", &m);
  // The memo's text stays while GapX from the same values is applied. The later call without the
  // flag shows that the text was left out for that one call and is still among the values.
  ser.ReadPersistentValues(nullptr, &m, values, true);
  // Text comes back with a line break after its last line, although "kept" was set without one.
  EXPECT_EQ(m.Text(), u"kept\r\n");
  EXPECT_EQ(m.GapX(), 7);
  ser.ReadPersistentValues(nullptr, &m, values);
  EXPECT_EQ(m.Text(), u"template\r\n");
}

namespace vemora {
namespace {

// Plain decimals read as the general reader would read them, whole numbers included, to the bit.
TEST(PlainDecimal, ReadsAsStrtodToTheBitAndRefusesTheRest) {
  // Includes numbers around the limits of a double: 9007199254740993 is 2^53 + 1, has no exact
  // form and must round to 9007199254740992 just as strtod rounds it. A comma and a dot are both
  // decimal separators, and digits may be missing on one side.
  const char* readable[] = {"0",    "-0",    "34",     "007",   "-12",   "123456789012345", "999999999999999",
                            "1234567890123456", "9007199254740993", "72,50", "-3.25", "0.1", "1.", ",5"};
  for (const char* text : readable) {
    // Starts at a value none of the texts stand for, so a call that reports success without
    // storing a result is caught.
    double value = 1234.5;
    ASSERT_TRUE(frxTryParsePlainDecimal(Utf8ToUnicode(text), value)) << text;
    // strtod in the default C locale stops at a comma, so the expected value is computed from a
    // dotted copy.
    std::string dotted = text;
    for (char& c : dotted)
      if (c == ',') c = '.';
    const double expected = std::strtod(dotted.c_str(), nullptr);
    // Compares the bytes because == treats -0 and 0 as equal, and the sign of "-0" has to survive.
    EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << text;
  }
  // Exponents, a plus sign, blanks, hexadecimal and a second separator are refused, as are texts
  // without a digit. A false result means "not plain", so "1e5" is refused although strtod can
  // read it.
  const char* refused[] = {"", "-", "1e5", "1,2,3", "--1", "+1", " 1", "1 ", "0x10", "1.2.3"};
  for (const char* text : refused) {
    double value = 0;
    EXPECT_FALSE(frxTryParsePlainDecimal(Utf8ToUnicode(text), value)) << text;
  }
}

}  // namespace
}  // namespace vemora
