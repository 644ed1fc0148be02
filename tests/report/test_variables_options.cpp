/*
 * Checks the report's variables, option objects, styles, data set list and registries, mostly by
 * changing an object and reading it back, in several cases after a trip through a stream or XML.
 * Streams are rewound between saving and loading, since both work from the current position. The
 * registries and the connection reader are shared by the whole program, so tests compare with a
 * count taken first, or undo their changes before they end.
 */
#include <gtest/gtest.h>

#include "TestReportClasses.h"
#include "report/Resources.h"
#include "report/frxRegistries.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

using namespace vemora;
using namespace vemora::test;

namespace {

// A leading space marks a category, and the names after it belong to it until the next one. The
// indexes are Sizes 0, Width 1, Height 2, Texts 3 and Title 4.
TfrxVariables* Sample(TfrxVariables& v) {
  for (const char* n : {" Sizes", "Width", "Height", " Texts", "Title"}) v.Add()->SetName(U8(n));
  return &v;
}

std::vector<UnicodeString> Lines(const TStrings& s) {
  std::vector<UnicodeString> r;
  for (int i = 0; i < s.Count(); ++i) r.push_back(s[i]);
  return r;
}

}  // namespace

TEST(Variables, UniqueInheritedNames) {
  TfrxVariables v;
  v.Add();
  v.Add();
  v.Add();
  EXPECT_EQ(v.GetItems(0)->InheritedName(), u"TfrxVariable1");
  EXPECT_EQ(v.GetItems(2)->InheritedName(), u"TfrxVariable3");
  // Deleting the middle item frees number 2, and the next item takes it and does not go on to 4.
  v.Delete(1);
  EXPECT_EQ(v.Add()->InheritedName(), u"TfrxVariable2");
  v.GetItems(0)->SetName(u"Named");
  EXPECT_EQ(v.GetItems(0)->InheritedName(), u"Named");
  EXPECT_EQ(v.FindByName(u"Named"), v.GetItems(0));
  // FindByName compares case, while IndexOf and GetVariable, used in the next test, do not.
  EXPECT_EQ(v.FindByName(u"named"), nullptr);
}

TEST(Variables, Categories) {
  TfrxVariables v;
  Sample(v);
  TStringList list;
  v.GetCategoriesList(list);
  // Categories are listed without their marking space, which is also how callers name them.
  EXPECT_EQ(Lines(list), (std::vector<UnicodeString>{u"Sizes", u"Texts"}));
  // The list still holds the categories, so the call has to replace its content. The category name
  // is matched without regard to case.
  v.GetVariablesList(u"sizes", list);
  EXPECT_EQ(Lines(list), (std::vector<UnicodeString>{u"Width", u"Height"}));
  v.GetVariablesList(u"None", list);
  EXPECT_EQ(list.Count(), 0);
  // Texts is the last category, so its new variable goes to the end. An unknown category adds
  // nothing and raises no error.
  v.AddVariable(u"Texts", u"Author", Variant(u"me"));
  v.AddVariable(u"NoSuch", u"X", Variant(1));
  EXPECT_EQ(v.IndexOf(u"X"), -1);
  EXPECT_EQ(v.GetItems(v.Count() - 1)->Name(), u"Author");
  v.AddVariable(u"Sizes", u"Title", Variant(u"t"));  // exists elsewhere: value set, not moved
  // Title keeps index 4, under Texts, although the call named Sizes.
  EXPECT_EQ(v.IndexOf(u"title"), 4);
  EXPECT_EQ(v.GetVariable(u"TITLE").AsString(), u"t");
  // Removes the category entry together with Width and Height, the variables under it.
  v.DeleteCategory(u"Sizes");
  std::vector<UnicodeString> names;
  for (int i = 0; i < v.Count(); ++i) names.push_back(v.GetItems(i)->Name());
  EXPECT_EQ(names, (std::vector<UnicodeString>{u" Texts", u"Title", u"Author"}));
  EXPECT_TRUE(v.GetVariable(u"missing").IsNull());
  // Setting an unknown name adds a variable, whereas reading one gives Null and adds nothing.
  v.SetVariable(u"New", Variant(5));
  EXPECT_EQ(v.GetVariable(u"new").AsInteger(), 5);
}

TEST(Variables, SavedAndReloadedListKeepsNamesAndTextValues) {
  TfrxVariables v;
  Sample(v);
  v.SetVariable(u"Width", Variant(100));
  TMemoryStream ms;
  v.SaveToStream(ms);
  // The category is saved as an ordinary item. Its leading space has to survive in the XML, as
  // nothing else marks it as a category.
  EXPECT_NE(ms.DataString().find("<variables>\r\n  <item Name=\" Sizes\"/>"), std::string::npos) << ms.DataString();
  ms.SetPosition(0);
  TfrxVariables back;
  back.LoadFromStream(ms);
  ASSERT_EQ(back.Count(), v.Count());
  // Values come back as text: the integer 100 is reloaded as the string "100".
  EXPECT_EQ(back.GetVariable(u"Width").VType(), varUString);
  EXPECT_EQ(back.GetVariable(u"Width").AsString(), u"100");
  TMemoryStream other(std::string("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><list><item Name=\"a\"/></list>"));
  // A document with another root element loads no items, but the old content is cleared all the
  // same.
  back.LoadFromStream(other);
  EXPECT_EQ(back.Count(), 0);
}

TEST(Variables, ArrayByKeyText) {
  TfrxArray a;
  a.SetVariable(Variant(1), Variant(u"one"));
  // Keys are compared by their text, so the number 1 and the string "1" are one entry and the
  // second value replaces the first.
  a.SetVariable(Variant(u"1"), Variant(u"uno"));
  EXPECT_EQ(a.Count(), 1);
  EXPECT_EQ(a.GetVariable(Variant(1)).AsString(), u"uno");
  EXPECT_TRUE(a.GetVariable(Variant(2)).IsNull());
}

TEST(Options, EngineOptions) {
  TfrxEngineOptions a, b;
  // SilentMode is a yes or no view of NewSilentMode: rethrowing reads as false, and setting true
  // stores simSilent.
  a.SetNewSilentMode(simReThrow);
  EXPECT_FALSE(a.SilentMode());
  a.SetSilentMode(true);
  EXPECT_EQ(a.NewSilentMode(), simSilent);
  a.SetDestroyForms(false);
  a.SetEnableThreadSafe(true);
  a.SetUseGlobalDataSetList(false);
  a.SetMaxMemSize(3);
  // Assign copies the memory limit and the silent mode, but not the other three options. These
  // were set to the opposite of what b starts with, so a copied one would show.
  b.Assign(&a);
  EXPECT_TRUE(b.DestroyForms());
  EXPECT_FALSE(b.EnableThreadSafe());
  EXPECT_TRUE(b.UseGlobalDataSetList());
  EXPECT_EQ(b.MaxMemSize(), 3);
  EXPECT_EQ(b.NewSilentMode(), simSilent);
}

TEST(Options, PrintOptionsStartCleared) {
  TfrxPrintOptions p;
  EXPECT_EQ(p.FCopies, 1);
  EXPECT_EQ(p.FPrinter, frxResources().Get(u"prDefault"));
  EXPECT_EQ(p.FSplicingLine, 3);
}

TEST(Options, ConnectionLookupOrder) {
  std::vector<UnicodeString> calls;
  auto saved = frxConnectionReader();
  // Echoes each request: the root as LM or CU, then the part of the key after its last backslash,
  // then the name. As no answer is empty, the option object reports all four, which reveals the
  // lookup order.
  frxConnectionReader() = [](int root, const UnicodeString& key, const UnicodeString& name) {
    return UnicodeString(root == 0 ? u"LM:" : u"CU:") + key.substr(key.rfind(u'\\') + 1) + u":" + name;
  };
  TfrxReportOptions o;
  o.OnSetConnection = [&](const UnicodeString& v) { calls.push_back(v); };
  o.SetConnectionName(u"Main");
  // The reader is shared, so it is put back before the result is checked.
  frxConnectionReader() = saved;
  EXPECT_EQ(calls, (std::vector<UnicodeString>{u"LM:Connections:Main", u"CU:Connections:Main",
                                               u"LM:ConnectionsFIB:Main", u"CU:ConnectionsFIB:Main"}));
}

TEST(Options, OptionObjectsAsDottedAttributes) {
  RegisterTestClasses();
  TTestReport r;
  r.FEngineOptions.SetMaxMemSize(20);
  r.FEngineOptions.SetNewSilentMode(simSilent);
  TfrxXMLSerializer ser(nullptr);
  UnicodeString xml = ser.ObjToXML(&r);
  // Members of the nested options object are written as attributes of the report itself, with the
  // property name and a point in front.
  EXPECT_NE(xml.find(u"EngineOptions.MaxMemSize=\"20\" EngineOptions.NewSilentMode=\"simSilent\""),
            UnicodeString::npos);
  TTestReport back;
  ser.XMLToObj(xml, &back);
  EXPECT_EQ(back.FEngineOptions.MaxMemSize(), 20);
  EXPECT_TRUE(back.FEngineOptions.SilentMode());
}

TEST(Styles, NamesAreUniqueAndSheetRoundTrips) {
  TfrxStyles s;
  auto* a = s.Add();
  a->SetName(u"Head");
  a->Font()->SetStyle(1);
  a->SetApplyFill(false);
  auto* b = s.Add();
  // Style names must be unique without regard to case, so "head" clashes with "Head".
  EXPECT_THROW(b->SetName(u"head"), Exception);
  b->CreateUniqueName();
  EXPECT_EQ(b->Name(), u"Style1");
  a->SetName(u"Head");  // its own name again is allowed
  s.SetName(u"Sheet");
  TMemoryStream ms;
  s.SaveToStream(ms);
  EXPECT_NE(ms.DataString().find("<style Name=\"Sheet\">"), std::string::npos) << ms.DataString();
  ms.SetPosition(0);
  TfrxStyles back;
  back.LoadFromStream(ms);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.Name(), u"Sheet");
  EXPECT_EQ(back.Find(u"HEAD")->Font()->Style(), 1);
  EXPECT_FALSE(back.Find(u"Head")->ApplyFill());
  TStringList names;
  back.GetList(names);
  EXPECT_EQ(Lines(names), (std::vector<UnicodeString>{u"Head", u"Style1"}));
}

TEST(DataSets, FindByUserNameAndResolveByName) {
  RegisterTestClasses();
  TTestReport r;
  r.FEngineOptions.SetUseGlobalDataSetList(false);
  auto* ds = new TTestDataSet(&r);
  ds->FUserName = u"Orders";
  r.FDataSets.Add(ds);
  EXPECT_EQ(r.FDataSets.Find(u"orders")->DataSet(), ds);
  EXPECT_EQ(r.FDataSets.GetItem(0)->DataSetName(), u"Orders");
  // Going through the base class adds an item that has no data set yet, so that the link can come
  // from the name alone.
  auto* item = static_cast<TfrxDataSetItem*>(static_cast<TCollection&>(r.FDataSets).Add());
  item->SetDataSetName(u"ORDERS");
  EXPECT_EQ(item->DataSet(), ds);
  // An empty name clears the link and leaves the item in the list, so deleting Orders below takes
  // the count from two to one.
  item->SetDataSetName(u"");
  EXPECT_EQ(item->DataSet(), nullptr);
  r.FDataSets.Delete(u"Orders");
  EXPECT_EQ(r.FDataSets.Count(), 1);
}

TEST(Registries, ObjectRegistryDerivesCategoriesAndIgnoresDuplicates) {
  auto& reg = frxObjectRegistry();
  int before = reg.Count();
  // The second call repeats the first and is ignored. The third differs in one argument and counts
  // as a new entry, which makes two.
  reg.RegisterObject1(&TTestMemo::StaticClassInfo(), nullptr, u"hint", u"", 0, 3, 0);
  reg.RegisterObject1(&TTestMemo::StaticClassInfo(), nullptr, u"hint", u"", 0, 3, 0);
  reg.RegisterObject1(&TTestMemo::StaticClassInfo(), nullptr, u"hint", u"", 1, 3, 0);
  EXPECT_EQ(reg.Count(), before + 2);
  // The category was passed as 0, so the registry worked it out from the class.
  EXPECT_EQ(reg.GetObjectItem(before).Category, 1 << ctReport);
  EXPECT_EQ(GetClass(u"TTestMemo"), &TTestMemo::StaticClassInfo());
  reg.RegisterCategory(u"Cat", nullptr, u"h");
  // Removes both entries of the class, leaving the category entry. That one has no class, so
  // Unregister(nullptr) is what removes it.
  reg.Unregister(&TTestMemo::StaticClassInfo());
  EXPECT_EQ(reg.Count(), before + 1);
  reg.Unregister(nullptr);
  EXPECT_EQ(reg.Count(), before);

  auto& filters = frxExportFilterRegistry();
  auto* f = reinterpret_cast<TfrxCustomExportFilter*>(&reg);  // only an identity here
  filters.Register(f);
  filters.Register(f);
  filters.Register(nullptr);
  // Three calls leave one entry, since a repeated filter and a null one are ignored.
  EXPECT_EQ(filters.Count(), 1);
  filters.Unregister(f);
  EXPECT_EQ(filters.Count(), 0);
}

// The lookup reads the settings stores that stand for the registry: the machine's, then the
// user's, each for "Connections" and then "ConnectionsFIB" (sections of "Ruzu Vezazaz.ini").
TEST(Options, ConnectionLookupReadsTheSettingsStores) {
  // mkdtemp writes the final name over the X's, so it needs a writable array and not a string
  // literal.
  char pattern[] = "/tmp/vemora-connXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  std::filesystem::create_directories(dir + "/machine");
  std::filesystem::create_directories(dir + "/user");
  std::ofstream(dir + "/machine/Ruzu Vezazaz.ini") << "[Connections]\nMain=machine connection\n";
  std::ofstream(dir + "/user/Ruzu Vezazaz.ini")
      << "[Connections]\nmain=user connection\nOther=x\n[ConnectionsFIB]\nMain=user fib\n";
  const char* oldHome = std::getenv("XDG_CONFIG_HOME");
  const char* oldDirs = std::getenv("XDG_CONFIG_DIRS");
  // Later setenv calls may make the pointers from getenv invalid. The texts are therefore copied,
  // and the pointers serve only to tell whether a variable was set.
  const std::string savedHome = oldHome ? oldHome : "", savedDirs = oldDirs ? oldDirs : "";
  setenv("XDG_CONFIG_HOME", (dir + "/user").c_str(), 1);
  setenv("XDG_CONFIG_DIRS", (dir + "/machine:/etc/xdg").c_str(), 1);
  std::vector<UnicodeString> calls;
  TfrxReportOptions o;
  o.OnSetConnection = [&](const UnicodeString& v) { calls.push_back(v); };
  o.SetConnectionName(u"Main");
  // The user's key "main" matches "Main", so case is ignored. The machine file has no
  // ConnectionsFIB section, and an absent entry causes no call, which leaves three of the four
  // lookups.
  EXPECT_EQ(calls, (std::vector<UnicodeString>{u"machine connection", u"user connection", u"user fib"}));
  calls.clear();
  o.SetConnectionName(u"Missing");
  EXPECT_TRUE(calls.empty());
  // A variable that was not set before has to be removed, as an empty value is not the same as
  // none.
  if (oldHome) setenv("XDG_CONFIG_HOME", savedHome.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
  if (oldDirs) setenv("XDG_CONFIG_DIRS", savedDirs.c_str(), 1); else unsetenv("XDG_CONFIG_DIRS");
  std::filesystem::remove_all(dir);
}
