/*
 * Exposes C++ objects to TfsScript and checks both sides: what registration creates, and what
 * scripts then read, write, call and free. Most tests register classes and objects, compile a
 * short source, execute it and compare script variables with fields of the C++ object. Objects are
 * added before compiling, since the source refers to them by name. To run a second source in the
 * same script, the tests call Clear, which drops added objects but keeps what carries the module
 * stamp. Live objects are tracked in the one TfsObjectRegistry shared by all scripts, so tests
 * remove plain structs from it by hand.
 */
#include <gtest/gtest.h>

#include <memory>

#include "host_test_classes.h"
#include "platform/rtl/Exception.h"
#include "script/fs_classes.h"
#include "script/fs_iconst.h"
#include "script/fs_objects.h"
#include "script/fs_script.h"
#include "script/fs_value.h"

using namespace vemora;
using namespace vemora::testing_host;

namespace {

// Reports a compile error with language, message and position but does not end the test. The
// result lets the caller choose: most tests wrap the call in ASSERT_TRUE, while the loop over
// languages goes on with the next one. Sources that are expected to fail call S.Compile directly,
// because this helper would count that as a failure.
bool Compile(TfsScript& S, const char* Source, const char16_t* Language = u"PascalScript") {
  S.SetSyntaxType(Language);
  S.SetText(Utf8ToUnicode(Source));
  bool Ok = S.Compile();
  EXPECT_TRUE(Ok) << UnicodeToUtf8(Language) << ": " << UnicodeToUtf8(S.ErrorMsg()) << " at "
                  << UnicodeToUtf8(S.ErrorPos());
  return Ok;
}

// Goes through fsToStr, so a variant of another type is compared by its text form.
std::string Str(const Variant& V) { return UnicodeToUtf8(fsToStr(V)); }

// A script with the library, the base classes and the test button classes.
struct HostScript {
  TfsScript S;
  HostScript() {
    // The base classes come first, because the button classes build on them: TTestButton takes its
    // Create from TComponent.
    S.AddRTTI();
    // registered as a binding module would be, so that Clear keeps it
    S.SetAddedBy(fsModuleStamp);
    RegisterTestButton(S);
    // Whatever a test adds from here on carries no module stamp, so Clear removes it.
    S.SetAddedBy(nullptr);
  }
};

}  // namespace

// ---------------------------------------------------------------- registration

TEST(HostRegistration, FindIgnoresLetterCase) {
  TfsScript S;
  S.AddRTTI();
  TfsCustomVariable* Item = S.Find(u"SHOWMESSAGE");
  ASSERT_NE(Item, nullptr);
  // The item keeps the spelling it was registered with, whatever spelling was used to find it.
  EXPECT_EQ(Item->Name(), u"ShowMessage");
}

// Duplicates follow two rules: a later AddMethod replaces the earlier one, so Pick returns 2,
// while a later AddConst is ignored, so Limit stays 10.
TEST(HostRegistration, SecondMethodWinsFirstConstantStays) {
  TfsScript S;
  S.AddRTTI();
  auto Returning = [](int N) {
    // N is captured by value, because the callback runs long after Returning has ended.
    return TfsCallMethodNewEvent(
        [N](void*, const TfsClassVariable*, const UnicodeString&, TfsMethodHelper*) { return Variant(N); });
  };
  S.AddMethod(u"function Pick: Integer", Returning(1));
  S.AddMethod(u"function Pick: Integer", Returning(2));
  S.AddConst(u"Limit", u"Integer", Variant(10));
  S.AddConst(u"Limit", u"Integer", Variant(20));
  ASSERT_TRUE(Compile(S, "var a, b: Integer; begin a := Pick; b := Limit; end."));
  S.Execute();
  EXPECT_EQ(fsToInt(S.GetVariables(u"a")), 2);
  EXPECT_EQ(fsToInt(S.GetVariables(u"b")), 10);
}

TEST(HostRegistration, EnumerationsAndSets) {
  TfsScript S;
  // AddEnum numbers its names from 0, giving a = 0 and b = 1. AddEnumSet gives each name its own
  // bit, so x, y and z become 1, 2 and 4 and can be added up to form a set.
  S.AddEnum(u"T", u"a, b");
  S.AddEnumSet(u"TS", u"x,y , z");
  struct Row {
    const char16_t* Name;
    int Value;
    const char16_t* Type;
  };
  for (const Row& R : {Row{u"a", 0, u"T"}, Row{u"b", 1, u"T"}, Row{u"x", 1, u"TS"}, Row{u"y", 2, u"TS"},
                       Row{u"z", 4, u"TS"}}) {
    TfsCustomVariable* V = S.FindLocal(R.Name);
    ASSERT_NE(V, nullptr) << UnicodeToUtf8(R.Name);
    EXPECT_EQ(V->Name(), R.Name);  // no blanks around the name
    EXPECT_EQ(fsToInt(V->Value()), R.Value) << UnicodeToUtf8(R.Name);
    EXPECT_EQ(fsVarType(V->Value()), varInteger);
    EXPECT_EQ(V->Typ(), fvtEnum);
    EXPECT_EQ(V->TypeName(), R.Type);
    EXPECT_TRUE(V->IsReadOnly());
    // Writing to a read-only item raises nothing; the value is simply left as it was.
    V->SetValue(Variant(99));
    EXPECT_EQ(fsToInt(V->Value()), R.Value);
  }
  // The type name is registered as an item of its own, next to its values.
  ASSERT_NE(S.FindLocal(u"T"), nullptr);
  EXPECT_EQ(S.FindLocal(u"T")->Typ(), fvtEnum);
  EXPECT_EQ(S.FindLocal(u"T")->TypeName(), u"T");
}

TEST(HostRegistration, TypesClassesAndVariablesKeepTheFirstRegistration) {
  TfsScript S;
  S.AddType(u"TMyInt", fvtInt);
  // The second call does not raise; the type keeps its first meaning.
  S.AddType(u"TMyInt", fvtString);
  EXPECT_EQ(S.Find(u"TMyInt")->Typ(), fvtInt);
  TfsClassVariable* C = S.AddClass(u"TThing", u"");
  ASSERT_NE(C, nullptr);
  // A duplicate class gives nullptr, not the existing class, and letter case makes no difference.
  // Callers that need the existing one have to ask FindClass.
  EXPECT_EQ(S.AddClass(u"tthing", u""), nullptr);
  TfsScript Child;
  Child.SetParent(&S);
  EXPECT_EQ(Child.AddClass(u"TThing", u""), nullptr);  // known in the parent
}

TEST(HostRegistration, ConstructorDeclarationBecomesAFunction) {
  TfsScript S;
  S.AddRTTI();
  TfsClassVariable* C = S.AddClass(u"TThing", u"TObject");
  // The declaration is turned into a function whose result type is Constructor, as the Syntax
  // check below shows. The callback is not run in this test; only the parsed signature matters.
  TfsMethodHelper* M = C->AddConstructor(u"constructor Create(AOwner: TComponent; Flag: Integer = 3)",
                                         [](void* I, const TfsClassVariable*, const UnicodeString&,
                                            TfsMethodHelper*) { return Variant::FromObject(I); });
  EXPECT_EQ(M->Name(), u"Create");
  EXPECT_EQ(M->Typ(), fvtConstructor);
  ASSERT_EQ(M->Count(), 2);
  EXPECT_EQ(M->GetParam(0)->Name(), u"AOwner");
  EXPECT_EQ(M->GetParam(0)->TypeName(), u"TComponent");
  // The default value in the declaration is what makes a parameter optional.
  EXPECT_TRUE(M->GetParam(1)->IsOptional());
  EXPECT_EQ(M->Syntax(), u"function Create(AOwner: TComponent; Flag: Integer = 3): Constructor");
  EXPECT_EQ(M->ClassRef(), C);
}

// ---------------------------------------------------------------- indexed properties

namespace {

// A plain struct outside the component hierarchy, so its members reach the script only through
// callbacks. The callbacks record in it the name they were called with, the index values and the
// value written.
struct TStore {
  UnicodeString LastName;
  Variant A, B, Written;
};

}  // namespace

TEST(HostIndexProperty, ParametersNamesAndTheWrittenValue) {
  TfsScript S;
  S.AddRTTI();
  TStore Store;
  S.SetAddedBy(fsModuleStamp);  // kept by Clear, like a binding module's class
  TfsClassVariable* C = S.AddClass(u"TStore", u"TObject");
  TfsMethodHelper* Items =
      C->AddIndexProperty(u"Items", u"Integer, String", u"Variant",
                          [](void* I, const TfsClassVariable*, const UnicodeString& Name, TfsMethodHelper* Caller) {
                            auto* St = static_cast<TStore*>(I);
                            St->LastName = Name;
                            St->A = Caller->GetVParam(0);
                            St->B = Caller->GetVParam(1);
                            // On a write the new value comes right after the index values: with
                            // two of them, at 0 and 1, it sits at 2. On a read there is nothing at
                            // that position to fetch.
                            if (Name == u"ITEMS.SET") St->Written = Caller->GetVParam(2);
                            return Variant(u"got");
                          });
  // The count covers the index parameters alone; the extra slot used by a write does not show
  // here.
  ASSERT_EQ(Items->Count(), 2);
  // Parameters without a name are called p0, p1 and so on, and these names also appear in the
  // syntax text.
  EXPECT_EQ(Items->GetParam(0)->Name(), u"p0");
  EXPECT_EQ(Items->GetParam(0)->Typ(), fvtInt);
  EXPECT_EQ(Items->GetParam(0)->TypeName(), u"Integer");
  EXPECT_EQ(Items->GetParam(1)->Name(), u"p1");
  EXPECT_EQ(Items->GetParam(1)->Typ(), fvtString);
  EXPECT_TRUE(Items->IndexMethod());
  EXPECT_FALSE(Items->IsReadOnly());
  EXPECT_EQ(Items->Syntax(), u"function Items(p0: Integer; p1: String): Variant");

  S.SetAddedBy(nullptr);
  S.AddObject(u"Store", &Store, u"TStore");
  // The read passes 1 and 'a' to the callback under the name ITEMS.GET, and the text it returns
  // ends up in r.
  ASSERT_TRUE(Compile(S, "var r: Variant; begin r := Store.Items[1, 'a']; end."));
  S.Execute();
  EXPECT_EQ(Store.LastName, u"ITEMS.GET");
  EXPECT_EQ(fsToInt(Store.A), 1);
  EXPECT_EQ(Str(Store.B), "a");
  EXPECT_EQ(Str(S.GetVariables(u"r")), "got");

  S.Clear();  // removes the object too
  S.AddObject(u"Store", &Store, u"TStore");
  ASSERT_TRUE(Compile(S, "begin Store.Items[2, 'b'] := 42; end."));
  S.Execute();
  EXPECT_EQ(Store.LastName, u"ITEMS.SET");
  EXPECT_EQ(fsToInt(Store.A), 2);
  EXPECT_EQ(Str(Store.B), "b");
  EXPECT_EQ(fsToInt(Store.Written), 42);
  EXPECT_TRUE(fsIsNull(Items->GetVParam(2)));  // the written value lives only during the write
  // A plain struct cannot tell the registry that it is going away, so its entry is removed before
  // the variable leaves scope. Otherwise the registry would keep the address of a dead stack
  // object.
  TfsObjectRegistry::Instance().Unregister(&Store);
}

TEST(HostIndexProperty, OldFormDefaultPropertyAndReadOnly) {
  TfsScript S;
  S.AddRTTI();
  TStore Store;
  S.SetAddedBy(fsModuleStamp);  // kept by Clear, like a binding module's class
  TfsClassVariable* C = S.AddClass(u"TStore", u"TObject");
  // A default property is reached by indexing the object itself, as in Store['k']. In the old
  // callback form the arguments arrive in one variant array, index values first and the written
  // value last, so with one index it is item 1.
  C->AddDefaultProperty(u"Values", u"String", u"Integer",
                        TfsCallMethodEvent([](void* I, const TfsClassVariable*, const UnicodeString& Name,
                                              Variant& Params) {
                          auto* St = static_cast<TStore*>(I);
                          St->LastName = Name;
                          St->A = Params.Item(0);
                          if (Name == u"VALUES.SET") St->Written = Params.Item(1);
                          return Variant(7);
                        }));
  C->AddIndexProperty(u"Fixed", u"Integer", u"Integer",
                      [](void*, const TfsClassVariable*, const UnicodeString&, TfsMethodHelper*) {
                        return Variant(1);
                      },
                      true);
  // a class registered later with this one as ancestor takes over its default property
  TfsClassVariable* Sub = S.AddClass(u"TSubStore", u"TStore");
  EXPECT_EQ(Sub->DefProperty(), C->DefProperty());

  S.SetAddedBy(nullptr);
  S.AddObject(u"Store", &Store, u"TStore");
  // The read returns 7 and the second statement writes 7 + 1 under the key 'm', so the callback
  // last sees VALUES.SET with 8.
  ASSERT_TRUE(Compile(S, "var r: Integer; begin r := Store['k']; Store['m'] := r + 1; end."));
  S.Execute();
  EXPECT_EQ(fsToInt(S.GetVariables(u"r")), 7);
  EXPECT_EQ(Store.LastName, u"VALUES.SET");
  EXPECT_EQ(Str(Store.A), "m");
  EXPECT_EQ(fsToInt(Store.Written), 8);

  S.Clear();
  S.AddObject(u"Store", &Store, u"TStore");
  // Set and compiled directly, because a failed compile is the expected outcome here.
  S.SetText(u"begin Store.Fixed[1] := 2; end.");
  EXPECT_FALSE(S.Compile());
  EXPECT_EQ(S.ErrorMsg(), SLeftCantAssigned);
  TfsObjectRegistry::Instance().Unregister(&Store);
}

TEST(HostMethods, OldFormVarParameterReachesTheCaller) {
  TfsScript S;
  S.AddRTTI();
  // The callback changes both items of the array, but only the one declared var is copied back: a
  // becomes 1 + 5 = 6 and b stays 5.
  S.AddMethod(u"procedure Bump(var X: Integer; Y: Integer)",
              TfsCallMethodEvent([](void*, const TfsClassVariable*, const UnicodeString& Name, Variant& Params) {
                // Callbacks receive the name in capitals, however it was declared.
                EXPECT_EQ(Name, u"BUMP");
                Params.Item(0) = Variant(fsToInt(Params.Item(0)) + fsToInt(Params.Item(1)));
                Params.Item(1) = Variant(0);  // not a var parameter: the caller never sees it
                return Variant(0);
              }));
  ASSERT_TRUE(Compile(S, "var a, b: Integer; begin a := 1; b := 5; Bump(a, b); end."));
  S.Execute();
  EXPECT_EQ(fsToInt(S.GetVariables(u"a")), 6);
  EXPECT_EQ(fsToInt(S.GetVariables(u"b")), 5);
}

TEST(HostMethods, CallbackPropertiesBooleanAndReadOnly) {
  TfsScript S;
  S.AddRTTI();
  TStore Store;
  S.SetAddedBy(fsModuleStamp);  // kept by Clear, like a binding module's class
  TfsClassVariable* C = S.AddClass(u"TStore", u"TObject");
  // With a getter alone the property is read-only, and the assignment at the end of the test fails
  // to compile. The getter returns the integer 1, yet the script variable must come out as a real
  // Boolean.
  C->AddProperty(u"Flag", u"Boolean",
                 [](void*, const TfsClassVariable*, const UnicodeString& Name) {
                   EXPECT_EQ(Name, u"FLAG");
                   return Variant(1);
                 });
  // This form also hands over the property helper. Its Name keeps the registered spelling, while
  // the plain name argument is in capitals.
  C->AddPropertyEx(
      u"Label", u"String",
      [](void* I, const TfsClassVariable*, const UnicodeString&, TfsPropertyHelper* Caller) {
        EXPECT_EQ(Caller->Name(), u"Label");
        return static_cast<TStore*>(I)->A;
      },
      [](void* I, const TfsClassVariable*, const UnicodeString& Name, const Variant& V, TfsPropertyHelper*) {
        static_cast<TStore*>(I)->A = V;
        static_cast<TStore*>(I)->LastName = Name;
      });
  S.SetAddedBy(nullptr);
  S.AddObject(u"Store", &Store, u"TStore");
  ASSERT_TRUE(Compile(S, "var f: Boolean; s: String; begin f := Store.Flag; Store.Label := 'x'; s := Store.label; end."));
  S.Execute();
  EXPECT_EQ(fsVarType(S.GetVariables(u"f")), varBoolean);
  EXPECT_TRUE(fsToBool(S.GetVariables(u"f")));
  EXPECT_EQ(Store.LastName, u"LABEL");
  EXPECT_EQ(Str(S.GetVariables(u"s")), "x");
  S.Clear();
  S.AddObject(u"Store", &Store, u"TStore");
  // Compiled without the helper, since this source must be rejected.
  S.SetText(u"begin Store.Flag := False; end.");
  EXPECT_FALSE(S.Compile());
  TfsObjectRegistry::Instance().Unregister(&Store);
}

// ---------------------------------------------------------------- published properties

TEST(HostPublished, MembersFollowThePropertyTable) {
  HostScript H;
  TfsClassVariable* C = H.S.FindClass(u"TTestButton");
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->ClassRef(), &TTestButton::StaticClassInfo());
  // sorted by name, events left out, inherited ones included
  std::vector<UnicodeString> Names;
  // The member list also holds helpers that do not come from the property table, so the loop keeps
  // only published properties.
  for (int i = 0; i < C->MembersCount(); ++i)
    if (auto* P = dynamic_cast<TfsPropertyHelper*>(C->Members(i)); P && P->IsPublished()) Names.push_back(P->Name());
  EXPECT_EQ(Names, (std::vector<UnicodeString>{u"Anchors", u"Buddy", u"Caption", u"Enabled", u"Kind", u"Lines",
                                               u"Name", u"Part", u"Ratio", u"Tag", u"Width"}));
  struct Row {
    const char16_t* Name;
    TfsVarType Typ;
    const char16_t* TypeName;
  };
  // Enumerations and sets both map to fvtEnum and are told apart by type name alone. Strings,
  // numbers and Lines carry no type name, while Boolean does.
  for (const Row& R : {Row{u"Enabled", fvtBool, u"Boolean"}, Row{u"Kind", fvtEnum, u"TButtonKind"},
                       Row{u"Anchors", fvtEnum, u"TAnchors"}, Row{u"Caption", fvtString, u""},
                       Row{u"Ratio", fvtFloat, u""}, Row{u"Width", fvtInt, u""}, Row{u"Tag", fvtInt64, u""},
                       Row{u"Part", fvtClass, u"TTestPart"}, Row{u"Buddy", fvtClass, u"TComponent"},
                       Row{u"Lines", fvtString, u""}}) {
    TfsCustomHelper* M = C->Find(R.Name);
    ASSERT_NE(M, nullptr) << UnicodeToUtf8(R.Name);
    EXPECT_EQ(M->Typ(), R.Typ) << UnicodeToUtf8(R.Name);
    EXPECT_EQ(M->TypeName(), R.TypeName) << UnicodeToUtf8(R.Name);
  }
  EXPECT_EQ(C->Find(u"OnBeforePrint"), nullptr);
  EXPECT_EQ(C->Find(u"caption"), C->Find(u"CAPTION"));
  // a member the class lacks comes from its ancestor
  TfsCustomHelper* Create = C->Find(u"Create");
  ASSERT_NE(Create, nullptr);
  // The helper found through TTestButton still belongs to TComponent: lookup walks up the
  // ancestors instead of copying members down.
  EXPECT_EQ(static_cast<TfsMethodHelper*>(Create)->ClassRef(), H.S.FindClass(u"TComponent"));
  EXPECT_NE(C->Find(u"Free"), nullptr);
}

// The script reads each value before changing it, so the variables show the defaults of the button
// and the C++ fields show what was written. Both buttons belong to Owner and are freed with it.
TEST(HostPublished, ReadAndWriteThroughTheScript) {
  HostScript H;
  TComponent Owner(nullptr);
  auto* B = new TTestButton(&Owner);
  auto* Other = new TTestButton(&Owner);
  Other->SetName(u"Other");
  // No class name is passed, unlike for TStore, because a component can report its own class.
  H.S.AddObject(u"Button", B);
  H.S.AddObject(u"Other", Other);
  ASSERT_TRUE(Compile(H.S,
                      "var e: Boolean; c: String; k: TButtonKind; a, w, sz: Integer; r: Extended; bn: String;\r\n"
                      "begin\r\n"
                      "  e := Button.Enabled; Button.Enabled := False;\r\n"
                      "  c := Button.Caption; Button.Caption := c + '!';\r\n"
                      "  k := Button.Kind; Button.Kind := bkCancel;\r\n"
                      "  a := Button.Anchors; Button.Anchors := akLeft + akRight;\r\n"
                      "  w := Button.Width + 1; Button.Ratio := 1.25; r := Button.Ratio;\r\n"
                      "  Button.Part.Size := 12; sz := Button.Part.Size;\r\n"
                      "  Button.Buddy := Other; bn := Button.Buddy.Name;\r\n"
                      "  Button.Lines := 'one' + #13#10 + 'two';\r\n"
                      "end."));
  H.S.Execute();
  EXPECT_EQ(fsVarType(H.S.GetVariables(u"e")), varBoolean);
  EXPECT_TRUE(fsToBool(H.S.GetVariables(u"e")));
  EXPECT_FALSE(B->FEnabled);
  EXPECT_EQ(Str(H.S.GetVariables(u"c")), "OK");
  EXPECT_EQ(B->FCaption, u"OK!");
  EXPECT_EQ(fsToInt(H.S.GetVariables(u"k")), bkNormal);
  EXPECT_EQ(B->FKind, bkCancel);
  // The default set is 3. The script then writes akLeft + akRight, which gives 5 in the field, so
  // sets travel as sums of bits.
  EXPECT_EQ(fsToInt(H.S.GetVariables(u"a")), 3);
  EXPECT_EQ(B->FAnchors, 5);
  // The default width of 75 plus 1.
  EXPECT_EQ(fsToInt(H.S.GetVariables(u"w")), 76);
  EXPECT_DOUBLE_EQ(fsToFloat(H.S.GetVariables(u"r")), 1.25);
  EXPECT_EQ(B->FPart.FSize, 12);
  EXPECT_EQ(fsToInt(H.S.GetVariables(u"sz")), 12);
  EXPECT_EQ(B->FBuddy, Other);
  EXPECT_EQ(Str(H.S.GetVariables(u"bn")), "Other");
  EXPECT_EQ(B->FLines, u"one\r\ntwo");
}

TEST(HostPublished, WritesThatCannotHappenRaise) {
  HostScript H;
  TComponent Owner(nullptr);
  auto* B = new TTestButton(&Owner);
  // Clear removes both names, so they are added again before each new source. Nobody has a class
  // type but holds handle 0, which the script sees as nil.
  auto AddObjects = [&] {
    H.S.AddObject(u"Button", B);
    H.S.AddVariable(u"Nobody", u"TTestButton", Variant(static_cast<int64_t>(0)));
  };
  AddObjects();
  ASSERT_TRUE(Compile(H.S, "var c: Variant; begin c := Nobody.Caption; end."));
  // Reading a member of nil raises as writing one does.
  try {
    H.S.Execute();
    ADD_FAILURE() << "no exception";
  } catch (const Exception& E) {
    EXPECT_EQ(UnicodeToUtf8(E.Message()), "Cannot reach the member Caption of a nil object");
  }
  H.S.Clear();
  AddObjects();
  ASSERT_TRUE(Compile(H.S, "begin Nobody.Caption := 'x'; end."));
  EXPECT_THROW(H.S.Execute(), Exception);
  H.S.Clear();
  AddObjects();
  // Compiles, unlike an assignment to a callback property without a setter: here the refusal comes
  // only at run time.
  ASSERT_TRUE(Compile(H.S, "begin Button.Part := nil; end."));
  EXPECT_THROW(H.S.Execute(), Exception);  // the part has no setter
}

// ---------------------------------------------------------------- objects and their lifetime

TEST(HostObjects, ComponentsLeaveTheRegistryWhenDestroyed) {
  TfsObjectRegistry& R = TfsObjectRegistry::Instance();
  auto Owner = std::make_unique<TComponent>(nullptr);
  auto* B = new TTestButton(Owner.get());
  // Registering returns an integer handle, which is what scripts store in place of a pointer. No
  // class name is given, so it is taken from the object.
  int64_t H = R.Register(static_cast<TPersistent*>(B));
  EXPECT_EQ(R.ClassNameOf(H), u"TTestButton");
  EXPECT_EQ(R.GetPersistent(H), B);
  // the owned part goes with its holder
  int64_t P = R.Register(B->Part(), UnicodeString(), H);
  EXPECT_TRUE(R.IsLive(P));
  // Destroying the owner destroys the button, and that alone must end both handles.
  Owner.reset();
  EXPECT_FALSE(R.IsLive(H));
  EXPECT_FALSE(R.IsLive(P));
  // A stale handle raises an error instead of giving back a dangling pointer.
  EXPECT_THROW(R.Get(H), EVariantError);

  // explicit unregistering stops the watch; destroying the object later is harmless
  auto* C = new TTestButton(nullptr);
  int64_t HC = R.Register(static_cast<TPersistent*>(C));
  R.Unregister(C);
  EXPECT_FALSE(R.IsLive(HC));
  delete C;
  EXPECT_FALSE(R.IsLive(HC));
}

TEST(HostObjects, ConstructorRunsThroughTheFactoryAndDeleteFrees) {
  HostScript H;
  TComponent Owner(nullptr);
  H.S.AddObject(u"Owner", &Owner);
  // The counter is static and shared with other tests, so only the difference is compared.
  const int AliveBefore = TTestButton::Alive;
  // The first button is owned by Owner and lives on after the script has run; the second has no
  // owner and is deleted by the script.
  ASSERT_TRUE(Compile(H.S,
                      "TTestButton b; TTestButton loose; string c; int w;\r\n"
                      "{ b = new TTestButton(Owner); c = b.Caption; w = b.Width; b.Name = \"Made\";\r\n"
                      "  loose = new TTestButton(nil); delete loose; }",
                      u"C++Script"));
  H.S.Execute();
  // constructed, not zero-filled: the defaults of the class are there
  EXPECT_EQ(Str(H.S.GetVariables(u"c")), "OK");
  EXPECT_EQ(fsToInt(H.S.GetVariables(u"w")), 75);
  ASSERT_EQ(Owner.ComponentCount(), 1);
  EXPECT_EQ(Owner.Components(0)->Name(), u"Made");
  EXPECT_EQ(TTestButton::Alive, AliveBefore + 1);  // the loose one is gone
  // The variable holds a registry handle, so it can be asked for even after the object is gone.
  // The handle of the deleted button stays in its variable but is no longer live.
  int64_t Made = fsToInt64(H.S.GetVariables(u"b"));
  EXPECT_TRUE(TfsObjectRegistry::Instance().IsLive(Made));
  EXPECT_FALSE(TfsObjectRegistry::Instance().IsLive(fsToInt64(H.S.GetVariables(u"loose"))));
  // Freeing the button from the C++ side must end the handle that the script still holds.
  Owner.DestroyComponents();
  EXPECT_FALSE(TfsObjectRegistry::Instance().IsLive(Made));
}

TEST(HostObjects, InstancesAreCheckedAgainstTheRegistry) {
  TStore Store;
  TTestButton B(nullptr);
  TfsObjectRegistry& R = TfsObjectRegistry::Instance();
  // A plain struct has no class information, so its class name has to be given.
  R.Register(&Store, u"TStore");
  R.Register(static_cast<TPersistent*>(&B));
  // The pointer handed in is compared with what the registry knows: the exact class and an
  // ancestor are accepted, an unrelated class raises, and nullptr passes through as nullptr.
  EXPECT_EQ(fsInstance<TTestButton>(static_cast<TPersistent*>(&B)), &B);
  EXPECT_EQ(fsInstance<TComponent>(static_cast<TPersistent*>(&B)), &B);
  EXPECT_THROW(fsInstance<TTestPart>(static_cast<TPersistent*>(&B)), EConvertError);
  EXPECT_THROW(fsInstance<TComponent>(&Store), EConvertError);  // registered, but no persistent
  EXPECT_EQ(fsInstance<TStore>(&Store), &Store);
  EXPECT_EQ(fsInstance<TComponent>(nullptr), nullptr);
  R.Unregister(&Store);
  R.Unregister(&B);
}

TEST(HostObjects, FreeingSomethingWithoutAWayToFreeItRaises) {
  HostScript H;
  TStore Store;
  // Registered as TObject so that Free is known and the source compiles. At run time the registry
  // has no means of deleting a plain struct, and raising keeps it from freeing a stack variable.
  H.S.AddObject(u"Store", &Store, u"TObject");
  ASSERT_TRUE(Compile(H.S, "begin Store.Free; end."));
  EXPECT_THROW(H.S.Execute(), Exception);
  TfsObjectRegistry::Instance().Unregister(&Store);
}

TEST(HostObjects, IsAndTypecastSeeTheClassChain) {
  HostScript H;
  TTestButton B(nullptr);
  H.S.AddObject(u"Button", &B);
  // Holds the handle of the same button under the declared type TObject. The handle is asked for
  // after AddObject has put the button into the registry.
  H.S.AddVariable(u"AsObject", u"TObject", Variant(TfsObjectRegistry::HandleOf(static_cast<TPersistent*>(&B))));
  ASSERT_TRUE(Compile(H.S,
                      "var a, b, c: Boolean; s: String;\r\n"
                      "begin a := Button is TComponent; b := Button is TTestButton; c := AsObject is TTestPart;\r\n"
                      "  s := TTestButton(AsObject).Caption; end."));
  H.S.Execute();
  EXPECT_TRUE(fsToBool(H.S.GetVariables(u"a")));
  EXPECT_TRUE(fsToBool(H.S.GetVariables(u"b")));
  EXPECT_FALSE(fsToBool(H.S.GetVariables(u"c")));
  EXPECT_EQ(Str(H.S.GetVariables(u"s")), "OK");
}

TEST(HostObjects, FormComponentsBecomeMembers) {
  HostScript H;
  TTestForm Form(nullptr);
  // Names are set before AddComponent, since the form and its children are entered into the script
  // under them.
  Form.SetName(u"Form1");
  auto* Ok = new TTestButton(&Form);
  Ok->SetName(u"OkButton");
  // Also registers the form's own class, with TForm as ancestor, and turns the button into a
  // member of that class, so the script can write Form1.OkButton.
  H.S.AddComponent(&Form);
  TfsClassVariable* C = H.S.FindClass(u"TTestForm");
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->Ancestor(), u"TForm");
  TfsCustomHelper* M = C->Find(u"OkButton");
  ASSERT_NE(dynamic_cast<TfsComponentHelper*>(M), nullptr);
  EXPECT_EQ(M->Typ(), fvtClass);
  EXPECT_EQ(M->TypeName(), u"TTestButton");
  ASSERT_TRUE(Compile(H.S, "var s: String; begin s := Form1.OkButton.Caption; Form1.OkButton.Caption := 'Go'; end."));
  H.S.Execute();
  EXPECT_EQ(Str(H.S.GetVariables(u"s")), "OK");
  EXPECT_EQ(Ok->FCaption, u"Go");

  // a plain component of an unknown class is left alone
  TComponent Plain(nullptr);
  Plain.SetName(u"Plain");
  // AddRTTI is not called here, so this script knows neither TComponent nor another class to
  // attach the object to.
  TfsScript Bare;
  Bare.AddComponent(&Plain);
  EXPECT_EQ(Bare.Find(u"Plain"), nullptr);
}

// ---------------------------------------------------------------- events

TEST(HostEvents, HandlerRunsAndVarArgumentsComeBack) {
  HostScript H;
  TTestButton B(nullptr);
  H.S.AddObject(u"Button", &B);
  // The main program only connects the handlers, by name as strings. They run later, when C++ code
  // fires the events, and still work on the script's variables.
  ASSERT_TRUE(Compile(H.S,
                      "var Clicks: Integer; Seen: String;\r\n"
                      "procedure ButtonClick(Sender: TObject); begin Clicks := Clicks + 1; Seen := TTestButton(Sender).Caption; end;\r\n"
                      "procedure Ask(Sender: TObject; var CanClose: Boolean); begin CanClose := Clicks > 2; end;\r\n"
                      "begin Button.OnClick := 'ButtonClick'; Button.OnCloseQuery := 'Ask'; end."));
  H.S.Execute();
  B.Click();
  B.Click();
  EXPECT_EQ(fsToInt(H.S.GetVariables(u"Clicks")), 2);
  EXPECT_EQ(Str(H.S.GetVariables(u"Seen")), "OK");
  // Ask allows closing once Clicks is above 2. After two clicks the var parameter comes back
  // False, and the third click turns it to True.
  EXPECT_FALSE(B.CloseQuery());
  B.Click();
  EXPECT_TRUE(B.CloseQuery());
}

TEST(HostEvents, ZeroClearsAndAVariableNameRaises) {
  HostScript H;
  TTestButton B(nullptr);
  H.S.AddObject(u"Button", &B);
  ASSERT_TRUE(Compile(H.S,
                      "var n: Integer; procedure P(Sender: TObject); begin n := n + 1; end;\r\n"
                      "begin Button.OnClick := 'P'; end."));
  H.S.Execute();
  EXPECT_TRUE(static_cast<bool>(B.FOnClick));
  // Clearing the script does not reset the event on the button; it stays assigned until the next
  // source writes '0'.
  H.S.Clear();
  H.S.AddObject(u"Button", &B);
  ASSERT_TRUE(Compile(H.S, "begin Button.OnClick := '0'; end."));
  H.S.Execute();
  EXPECT_FALSE(static_cast<bool>(B.FOnClick));
  H.S.Clear();
  H.S.AddObject(u"Button", &B);
  // The handler name is just a string to the compiler, so naming a variable instead of a procedure
  // shows up only during execution.
  ASSERT_TRUE(Compile(H.S, "var n: Integer; begin Button.OnClick := 'n'; end."));
  try {
    H.S.Execute();
    ADD_FAILURE() << "no error";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), SEventError);
  }
  H.S.Clear();
  H.S.AddObject(u"Button", &B);
  ASSERT_TRUE(Compile(H.S, "begin Button.OnClick := 'Nowhere'; end."));
  EXPECT_THROW(H.S.Execute(), Exception);
}

TEST(HostEvents, AnEventOutlivingItsScriptDoesNothing) {
  TTestButton B(nullptr);
  {
    // The script lives in this inner block, so it is destroyed while the button and its event are
    // still there.
    HostScript H;
    H.S.AddObject(u"Button", &B);
    ASSERT_TRUE(Compile(H.S, "var n: Integer; procedure P(Sender: TObject); begin n := n + 1; end;\r\n"
                             "begin Button.OnClick := 'P'; end."));
    H.S.Execute();
  }
  // The event is still assigned, so the click does reach the adapter, which has to notice that its
  // script is gone.
  ASSERT_TRUE(static_cast<bool>(B.FOnClick));
  EXPECT_NO_THROW(B.Click());
}

TEST(HostEvents, RemovingTheHandlersOfAnOwnerDropsTheirAdapters) {
  HostScript H;
  TTestButton B(nullptr);
  H.S.AddObject(u"Button", &B);
  int Stamp = 0;
  // The address of a local variable serves as the owner mark. Items the compiler creates while it
  // is set, the procedure P among them, belong to that owner and are removed together by
  // ClearItems.
  H.S.SetAddedBy(&Stamp);
  ASSERT_TRUE(Compile(H.S, "var n: Integer; procedure P(Sender: TObject); begin n := n + 1; end;\r\n"
                           "begin Button.OnClick := 'P'; end."));
  H.S.SetAddedBy(nullptr);
  H.S.Execute();
  B.Click();
  EXPECT_EQ(fsToInt(H.S.GetVariables(u"n")), 1);
  H.S.ClearItems(&Stamp);
  EXPECT_EQ(H.S.Find(u"P"), nullptr);
  EXPECT_NO_THROW(B.Click());  // the event outlives its procedure and does nothing
}

TEST(HostEvents, HandlerAlreadyRunningKeepsItsFrame) {
  HostScript H;
  TTestButton B(nullptr);
  H.S.AddObject(u"Button", &B);
  // Ask runs, and from inside it the event fires Ask again (through CloseQuery)
  ASSERT_TRUE(Compile(H.S,
                      "var Depth, Inner: Integer; Outer: Boolean;\r\n"
                      "procedure Ask(Sender: TObject; var CanClose: Boolean);\r\n"
                      "var Mine: Integer;\r\n"
                      "begin Depth := Depth + 1; Mine := Depth; CanClose := Depth = 2;\r\n"
                      "  if Depth = 1 then begin Outer := Button.CloseQuery; Inner := Mine; end; end;\r\n"
                      "begin Button.OnCloseQuery := 'Ask'; end."));
  H.S.Execute();
  // The inner call's var parameter stays in the handler's parameter (that is how the
  // adapter reads it), so the outer call ends with what the inner one left.
  EXPECT_TRUE(B.CloseQuery());
  EXPECT_TRUE(fsToBool(H.S.GetVariables(u"Outer")));  // the inner call left True
  EXPECT_EQ(fsToInt(H.S.GetVariables(u"Inner")), 1);   // the outer frame's local came back
}

TEST(HostEvents, HandlerWithMoreParametersThanTheEventPasses) {
  HostScript H;
  TTestButton B(nullptr);
  H.S.AddObject(u"Button", &B);
  // The click supplies only Sender, so Extra has no argument. Calling such a handler must not
  // raise.
  ASSERT_TRUE(Compile(H.S, "var n: Integer; procedure P(Sender: TObject; Extra: Integer); begin n := Extra; end;\r\n"
                           "begin Button.OnClick := 'P'; end."));
  H.S.Execute();
  EXPECT_NO_THROW(B.Click());
}

// ---------------------------------------------------------------- the four languages

TEST(HostLanguages, PropertiesMethodsAndEventsInEveryLanguage) {
  struct Case {
    const char16_t* Lang;
    const char* Source;
  };
  // The four sources perform the same steps in the same order, which lets one set of checks serve
  // them all. The event is connected before Press is called; the other way round Clicks would stay
  // 0.
  const Case Cases[] = {
      {u"PascalScript",
       "var Clicks, Presses: Integer; e: Boolean; c: String; k: Integer;\r\n"
       "procedure ButtonClick(Sender: TObject); begin Clicks := Clicks + 1; end;\r\n"
       "begin e := Button.Enabled; Button.Enabled := not e; c := Button.Caption; Button.Caption := c + '!';\r\n"
       "  k := Button.Kind; Button.Kind := bkCancel; Button.OnClick := 'ButtonClick'; Presses := Button.Press(2); end."},
      {u"C++Script",
       "int Clicks = 0; int Presses; bool e; string c; int k;\r\n"
       "void ButtonClick(TObject Sender) { Clicks = Clicks + 1; }\r\n"
       "{ e = Button.Enabled; Button.Enabled = !e; c = Button.Caption; Button.Caption = c + \"!\";\r\n"
       "  k = Button.Kind; Button.Kind = bkCancel; Button.OnClick = \"ButtonClick\"; Presses = Button.Press(2); }"},
      {u"BasicScript",
       "dim Clicks, Presses, e, c, k\r\n"
       "Clicks = 0\r\n"
       "sub ButtonClick(Sender)\r\n  Clicks = Clicks + 1\r\nend sub\r\n"
       "e = Button.Enabled\r\nButton.Enabled = not e\r\nc = Button.Caption\r\nButton.Caption = c & \"!\"\r\n"
       "k = Button.Kind\r\nButton.Kind = bkCancel\r\nButton.OnClick = \"ButtonClick\"\r\nPresses = Button.Press(2)\r\n"},
      {u"JScript",
       "var Clicks = 0; var Presses; var e; var c; var k;\r\n"
       "function ButtonClick(Sender) { Clicks = Clicks + 1; }\r\n"
       "e = Button.Enabled; Button.Enabled = !e; c = Button.Caption; Button.Caption = c + \"!\";\r\n"
       "k = Button.Kind; Button.Kind = bkCancel; Button.OnClick = \"ButtonClick\"; Presses = Button.Press(2);"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(UnicodeToUtf8(C.Lang));
    // A fresh script and button per language, so that no state carries over from the one before.
    HostScript H;
    TTestButton B(nullptr);
    // Differs from the class default bkNormal, so k shows that the script read the current value.
    B.FKind = bkDefault;
    H.S.AddObject(u"Button", &B);
    // Goes on to the next language instead of ending the test, so one failure does not hide the
    // others.
    if (!Compile(H.S, C.Source, C.Lang)) continue;
    try {
      H.S.Execute();
    } catch (const Exception& E) {
      ADD_FAILURE() << E.what() << " at " << UnicodeToUtf8(H.S.ErrorPos());
      continue;
    }
    EXPECT_TRUE(fsToBool(H.S.GetVariables(u"e")));
    EXPECT_FALSE(B.FEnabled);
    EXPECT_EQ(Str(H.S.GetVariables(u"c")), "OK");
    EXPECT_EQ(B.FCaption, u"OK!");
    EXPECT_EQ(fsToInt(H.S.GetVariables(u"k")), bkDefault);
    EXPECT_EQ(B.FKind, bkCancel);
    // Press(2) returns 2 and fires the click event twice. The direct Click at the end raises the
    // count to 3.
    EXPECT_EQ(fsToInt(H.S.GetVariables(u"Presses")), 2);
    EXPECT_EQ(fsToInt(H.S.GetVariables(u"Clicks")), 2);
    B.Click();
    EXPECT_EQ(fsToInt(H.S.GetVariables(u"Clicks")), 3);
  }
}

// ---------------------------------------------------------------- binding modules

TEST(HostModules, ModuleListStartsWithTheLibraryAndModulesSurviveClear) {
  ASSERT_GE(fsBindingModuleClasses().size(), 2u);
  TfsScript S;
  S.AddRTTI();
  EXPECT_NE(S.FindClass(u"TObject"), nullptr);
  EXPECT_NE(S.FindClass(u"TComponent"), nullptr);
  // Clear keeps what the modules registered; only ClearRTTI takes their classes and functions out
  // again.
  S.Clear();
  EXPECT_NE(S.FindClass(u"TComponent"), nullptr);
  S.ClearRTTI();
  EXPECT_EQ(S.FindClass(u"TComponent"), nullptr);
  EXPECT_EQ(S.Find(u"ShowMessage"), nullptr);
}

TEST(HostModules, AppendedModuleRegistersIntoEveryScript) {
  // A module does all its registering in its constructor, using the script it is given.
  struct TTestModule : TfsRTTIModule {
    explicit TTestModule(TfsScript* S) : TfsRTTIModule(S) { S->AddConst(u"FromTestModule", u"Integer", Variant(5)); }
  };
  // A reference to the shared list, not a copy: from here on AddRTTI also creates this module for
  // other scripts.
  auto& List = fsBindingModuleClasses();
  List.push_back([](TfsScript* S) -> TfsRTTIModule* { return new TTestModule(S); });
  {
    TfsScript S;
    S.AddRTTI();
    TfsCustomVariable* V = S.Find(u"FromTestModule");
    ASSERT_NE(V, nullptr);
    // The module sets no stamp itself, so AddRTTI has to do it; that stamp is what lets the
    // constant survive Clear.
    EXPECT_EQ(V->AddedBy(), fsModuleStamp);
    EXPECT_EQ(fsToInt(V->Value()), 5);
  }
  // Takes the test module off the shared list, so scripts in later tests do not receive its
  // constant. The block above has already destroyed the script that used it.
  List.pop_back();
}
