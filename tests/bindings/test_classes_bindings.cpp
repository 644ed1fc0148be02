/*
 * Runs short scripts through the binding modules and compares what they leave in their variables,
 * in C++ objects or on disk with fixed expected values. A script refers to an object by its
 * registry handle, whether the script made the object or the test registered it. The event tests
 * declare a host class to the script, let the script bind handlers by name and then fire the
 * events from C++ after the script has ended, so script and host must both still be alive. Where
 * an error is expected, the test compiles and executes separately, because BindingScript::Run
 * turns an exception into a test failure.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "BindingScript.h"
#include "platform/forms/ControlEvents.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Streams.h"
#include "script/fs_classes.h"
#include "script/fs_events.h"
#include "script/fs_objects.h"
#include "script/fs_value.h"

using namespace vemora;
using namespace vemora::test;

namespace {

std::string Str(const Variant& V) { return UnicodeToUtf8(fsToStr(V)); }

// The result is pasted into single-quoted script literals as well as used from C++, so Name must
// not contain a quote. The prefix keeps these files apart from others in the shared temporary
// directory.
std::string TempPath(const char* Name) { return std::string(::testing::TempDir()) + "b1_" + Name; }

// Scripts see enumeration members as plain ordinals: dupError is 2 because it follows dupIgnore
// and dupAccept, and poLandscape is 1 because it follows poPortrait.
TEST(ClassesBindings, ConstantsAndEnumerations) {
  BindingScript B;
  ASSERT_TRUE(B.Run("var a, b, c, d, e, f: Integer;\r\n"
                    "begin a := fmCreate; b := fmShareDenyNone; c := soFromEnd; d := dupError; e := poLandscape;\r\n"
                    "f := fmOpenReadWrite; end."));
  EXPECT_EQ(fsToInt(B.Get(u"a")), 65280);
  EXPECT_EQ(fsToInt(B.Get(u"b")), 64);
  EXPECT_EQ(fsToInt(B.Get(u"c")), 2);
  EXPECT_EQ(fsToInt(B.Get(u"d")), 2);
  EXPECT_EQ(fsToInt(B.Get(u"e")), 1);
  EXPECT_EQ(fsToInt(B.Get(u"f")), 2);
}

TEST(ClassesBindings, ListAddRemoveAndIndexes) {
  BindingScript B;
  // Add returns the index of the new item, and Remove returns the index the item had. A sits at 0,
  // so the first Remove gives 0 and the second, finding nothing, gives -1. idx is taken before the
  // removal, which is why X is still at 1.
  ASSERT_TRUE(B.Run("var L: TList; A, X: TStringList; i0, i1, r, rMissing, n, idx: Integer;\r\n"
                    "begin L := TList.Create; A := TStringList.Create; X := TStringList.Create;\r\n"
                    "  i0 := L.Add(A); i1 := L.Add(X); idx := L.IndexOf(X);\r\n"
                    "  r := L.Remove(A); rMissing := L.Remove(A); n := L.Count;\r\n"
                    "  L.Free; A.Free; X.Free; end."));
  EXPECT_EQ(fsToInt(B.Get(u"i0")), 0);
  EXPECT_EQ(fsToInt(B.Get(u"i1")), 1);
  EXPECT_EQ(fsToInt(B.Get(u"idx")), 1);
  EXPECT_EQ(fsToInt(B.Get(u"r")), 0);
  EXPECT_EQ(fsToInt(B.Get(u"rMissing")), -1);
  EXPECT_EQ(fsToInt(B.Get(u"n")), 1);
}

TEST(ClassesBindings, ListIndexOutOfBoundsRaises) {
  BindingScript B;
  // The list is empty, so index 3 lies past its end. The text has to compile, as the bounds are
  // checked only when it runs.
  ASSERT_TRUE(CompileIn(B.S, "var L: TList; o: TObject; begin L := TList.Create; o := L[3]; end."));
  try {
    B.S.Execute();
    FAIL() << "no error";
  } catch (const Exception& E) {
    EXPECT_EQ(std::string(E.what()), "List index out of bounds (3)");
  }
}

TEST(ClassesBindings, MemoryStreamWritesOneBytePerCharacterAndReadsThemBack) {
  BindingScript B;
  auto* M = new TMemoryStream();
  // The script variable holds a handle and not a pointer, so the stream has to be registered
  // before the variable can be given its value.
  const int64_t H = TfsObjectRegistry::Instance().Register(M, u"TMemoryStream");
  B.S.AddVariable(u"M", u"TMemoryStream", Variant(H));
  // Both reads ask for 10 characters and get what is left: 3 from position 0, then 2 ("BC") after
  // the seek to 1. The script does not free M, so the test can still look into it afterwards.
  ASSERT_TRUE(B.Run("var w, r, r2, p: Integer; s, s2: String;\r\n"
                    "begin w := M.Write('ABC', 3); M.Position := 0; r := M.Read(s, 10);\r\n"
                    "  p := M.Seek(1, soFromBeginning); r2 := M.Read(s2, 10); end."));
  EXPECT_EQ(M->DataString(), "ABC");
  EXPECT_EQ(fsToInt(B.Get(u"w")), 3);
  EXPECT_EQ(fsToInt(B.Get(u"r")), 3);
  EXPECT_EQ(Str(B.Get(u"s")), "ABC");
  EXPECT_EQ(fsToInt(B.Get(u"p")), 1);
  EXPECT_EQ(fsToInt(B.Get(u"r2")), 2);
  EXPECT_EQ(Str(B.Get(u"s2")), "BC");
  // The stream belongs to the test. It leaves the registry before it is deleted, so that no handle
  // goes on naming freed memory.
  TfsObjectRegistry::Instance().Unregister(M);
  delete M;
}

TEST(ClassesBindings, StreamsMadeByScriptsInEveryLanguage) {
  // The same program four times, in the order of kLanguages, since one index picks both the text
  // and the language.
  const char* Sources[] = {
      "var M: TMemoryStream; w, n: Integer; begin M := TMemoryStream.Create; w := M.Write('ABC', 3); n := M.Size; "
      "M.Free; end.",
      "TMemoryStream M; int w, n; { M = TMemoryStream.Create; w = M.Write(\"ABC\", 3); n = M.Size; M.Free; }",
      "var M, w, n; M = TMemoryStream.Create; w = M.Write(\"ABC\", 3); n = M.Size; M.Free;",
      "dim M, w, n\r\nM = TMemoryStream.Create\r\nw = M.Write(\"ABC\", 3)\r\nn = M.Size\r\nM.Free\r\n"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(UnicodeToUtf8(kLanguages[i]));
    // A fresh script for each language, so w and n cannot be left over from the previous round.
    BindingScript B;
    ASSERT_TRUE(B.Run(Sources[i], kLanguages[i]));
    EXPECT_EQ(fsToInt(B.Get(u"w")), 3);
    EXPECT_EQ(fsToInt(B.Get(u"n")), 3);
  }
}

TEST(ClassesBindings, StringListSortingFindIndexOfAndValues) {
  BindingScript B;
  // Sort gives apple, b=2, pear, which puts pear at 2. Setting Values['c'] appends c=x as a fourth
  // line, so Find places zzz at 4, behind all of them. n is read before Count is assigned 99; that
  // assignment must neither raise an error nor disturb the first line.
  ASSERT_TRUE(B.Run("var L: TStringList; i, j, k, n: Integer; t, v, c: String; f, g: Boolean;\r\n"
                    "begin L := TStringList.Create; f := L.Sorted; k := L.Duplicates;\r\n"
                    "  L.Add('pear'); L.Add('apple'); L.Add('b=2'); L.Sort; t := L.CommaText;\r\n"
                    "  i := L.IndexOf('pear'); v := L.Values['b']; L.Values['c'] := 'x';\r\n"
                    "  L.Sorted := True; g := L.Find('zzz', j); n := L.Count; L.Count := 99;\r\n"
                    "  c := L[0]; L.Free; end."));
  EXPECT_FALSE(fsToBool(B.Get(u"f")));
  EXPECT_EQ(fsToInt(B.Get(u"k")), 0);  // dupIgnore
  EXPECT_EQ(Str(B.Get(u"t")), "apple,b=2,pear");
  EXPECT_EQ(fsToInt(B.Get(u"i")), 2);
  EXPECT_EQ(Str(B.Get(u"v")), "2");
  EXPECT_FALSE(fsToBool(B.Get(u"g")));
  EXPECT_EQ(fsToInt(B.Get(u"j")), 4);  // where it would go, written back although not found
  EXPECT_EQ(fsToInt(B.Get(u"n")), 4);
  EXPECT_EQ(Str(B.Get(u"c")), "apple");
}

TEST(ClassesBindings, XMLDocumentLoadsAndSavesAFile) {
  const std::string Path = TempPath("doc.xml");
  BindingScript B;
  // Find only looks and returns -1 for the missing item, whereas FindItem creates it. That is why
  // the reloaded root has two children, item and a. The value with double quotes shows that
  // attribute text survives being written and parsed again.
  ASSERT_TRUE(B.Run("var D, E: TfsXMLDocument; I: TfsXMLItem; n, dt, missing: Integer; p, nm: String;\r\n"
                    "begin D := TfsXMLDocument.Create; D.Root.Name := 'root';\r\n"
                    "  I := D.Root.Add; I.Name := 'item'; I.Prop['k'] := 'v \"q\"'; I.Data := 5; dt := I.Data;\r\n"
                    "  missing := D.Root.Find('a'); D.Root.FindItem('a');\r\n"
                    "  D.SaveToFile('" + Path + "'); D.Free;\r\n"
                    "  E := TfsXMLDocument.Create; E.LoadFromFile('" + Path + "');\r\n"
                    "  n := E.Root.Count; nm := E.Root[0].Name; p := E.Root.FindItem('item').Prop['k']; E.Free; end."));
  EXPECT_EQ(fsToInt(B.Get(u"dt")), 5);
  EXPECT_EQ(fsToInt(B.Get(u"missing")), -1);
  EXPECT_EQ(fsToInt(B.Get(u"n")), 2);
  EXPECT_EQ(Str(B.Get(u"nm")), "item");
  EXPECT_EQ(Str(B.Get(u"p")), "v \"q\"");
  const std::string Saved = ReadFileBytes(Utf8ToUnicode(Path));
  EXPECT_NE(Saved.find("<root>"), std::string::npos) << Saved;
  std::remove(Path.c_str());
}

TEST(ClassesBindings, FileStreamOpensTheNamedFile) {
  const std::string Path = TempPath("stream.bin");
  BindingScript B;
  // The first stream is freed before the file is opened again, so the bytes are written and the
  // file is closed by the time the second stream reads it.
  ASSERT_TRUE(B.Run("var F: TFileStream; w: Integer; s: String;\r\n"
                    "begin F := TFileStream.Create('" + Path + "', fmCreate); w := F.Write('xyz', 3); F.Free;\r\n"
                    "  F := TFileStream.Create('" + Path + "', fmOpenRead); F.Read(s, 3); F.Free; end."));
  EXPECT_EQ(Str(B.Get(u"s")), "xyz");
  EXPECT_EQ(ReadFileBytes(Utf8ToUnicode(Path)), "xyz");
  std::remove(Path.c_str());
}

// ---- object handles a script passes in are checked before use

TEST(ClassesBindings, FreedOrForeignHandlesRaiseInsteadOfBeingUsed) {
  // Label names the failing case in the trace, Source has to compile, and Message is a part of the
  // expected error text.
  struct Case {
    const char* Label;
    const char* Source;
    const char* Message;
  };
  // Two kinds of refusal are told apart. A handle that names no live object, freed or made up,
  // gives an invalid reference; a live object of the wrong class gives an invalid typecast. The
  // casts in the sources get the wrong values past the compiler, so the check happens at run time.
  const Case Cases[] = {
      {"a freed stream", "var M: TMemoryStream; L: TStringList; begin M := TMemoryStream.Create; M.Free;\r\n"
                         "L := TStringList.Create; L.SaveToStream(M); end.",
       "Invalid object reference"},
      {"a number", "var L: TStringList; begin L := TStringList.Create; L.SaveToStream(TStream(12345)); end.",
       "Invalid object reference"},
      {"a list where a stream goes",
       "var L: TStringList; X: TList; begin L := TStringList.Create; X := TList.Create; L.SaveToStream(TStream(X)); end.",
       "Invalid class typecast"},
      {"a list used as a string list",
       "var X: TList; begin X := TList.Create; TStringList(X).Add('a'); end.", "Invalid class typecast"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Label);
    BindingScript B;
    ASSERT_TRUE(CompileIn(B.S, C.Source));
    try {
      B.S.Execute();
      ADD_FAILURE() << "no error";
    } catch (const Exception& E) {
      // Searched for and not compared whole, because the error may carry more text, such as the
      // class names involved.
      EXPECT_NE(std::string(E.what()).find(C.Message), std::string::npos) << E.what();
    }
  }
}

// ---- event adapters

class TAdapterHost : public TComponent {
 public:
  using TComponent::TComponent;
  TNotifyEvent OnClick;
  TMouseEvent OnMouseDown;
  TKeyPressEvent OnKeyPress;
  TCanResizeEvent OnCanResize;
  // The setters are what fsPublishEvent takes as template arguments. Binding and unbinding from a
  // script both arrive here, the latter leaving the member empty.
  void SetOnClick(TNotifyEvent E) { OnClick = std::move(E); }
  void SetOnMouseDown(TMouseEvent E) { OnMouseDown = std::move(E); }
  void SetOnKeyPress(TKeyPressEvent E) { OnKeyPress = std::move(E); }
  void SetOnCanResize(TCanResizeEvent E) { OnCanResize = std::move(E); }
};

// Joins two halves by class and event name: publishing ties the name to the C++ setter, and
// AddEvent tells the script's class which adapter type carries the call. The names must match in
// both. The class is added to S alone, so each new script needs this call before its text is
// compiled.
void RegisterAdapterHost(TfsScript& S) {
  fsPublishEvent<TAdapterHost, &TAdapterHost::SetOnClick>(u"OnClick", u"TAdapterHost");
  fsPublishEvent<TAdapterHost, &TAdapterHost::SetOnMouseDown>(u"OnMouseDown", u"TAdapterHost");
  fsPublishEvent<TAdapterHost, &TAdapterHost::SetOnKeyPress>(u"OnKeyPress", u"TAdapterHost");
  fsPublishEvent<TAdapterHost, &TAdapterHost::SetOnCanResize>(u"OnCanResize", u"TAdapterHost");
  TfsClassVariable* C = S.AddClass(u"TAdapterHost", u"TComponent");
  C->AddEvent(u"OnClick", fsEventClass<TfsNotifyEvent>());
  C->AddEvent(u"OnMouseDown", fsEventClass<TfsMouseEvent>());
  C->AddEvent(u"OnKeyPress", fsEventClass<TfsKeyPressEvent>());
  C->AddEvent(u"OnCanResize", fsEventClass<TfsCanResizeEvent>());
}

// The host as an object of its own class (it has no class information of its own).
void AddHost(TfsScript& S, TAdapterHost& Host) {
  S.AddVariable(u"Host", u"TAdapterHost", Variant(TfsObjectRegistry::Instance().Register(&Host, u"TAdapterHost")));
}

TEST(EventAdapters, ClickGetsTheSenderAndMouseGetsButtonAndShiftInEveryLanguage) {
  const char* Sources[] = {
      "var Who: Variant; Btn, Sh: Integer;\r\n"
      "procedure Click(Sender: TObject); begin Who := Sender; end;\r\n"
      "procedure Down(Sender: TObject; Button, Shift, X, Y: Integer); begin Btn := Button; Sh := Shift; end;\r\n"
      "begin Host.OnClick := 'Click'; Host.OnMouseDown := 'Down'; end.",
      "Variant Who; int Btn, Sh;\r\n"
      "void Click(TObject Sender) { Who = Sender; }\r\n"
      "void Down(TObject Sender, int Button, int Shift, int X, int Y) { Btn = Button; Sh = Shift; }\r\n"
      "{ Host.OnClick = \"Click\"; Host.OnMouseDown = \"Down\"; }",
      "var Who, Btn, Sh;\r\n"
      "function Click(Sender) { Who = Sender; }\r\n"
      "function Down(Sender, Button, Shift, X, Y) { Btn = Button; Sh = Shift; }\r\n"
      "Host.OnClick = \"Click\"; Host.OnMouseDown = \"Down\";",
      "dim Who, Btn, Sh\r\n"
      "sub Click(Sender)\r\n  Who = Sender\r\nend sub\r\n"
      "sub Down(Sender, Button, Shift, X, Y)\r\n  Btn = Button\r\n  Sh = Shift\r\nend sub\r\n"
      "Host.OnClick = \"Click\"\r\nHost.OnMouseDown = \"Down\"\r\n"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(UnicodeToUtf8(kLanguages[i]));
    BindingScript B;
    RegisterAdapterHost(B.S);
    // Declared after B and so destroyed before it: the handlers bound in the host go while their
    // script still exists.
    TAdapterHost Host(nullptr);
    AddHost(B.S, Host);
    ASSERT_TRUE(B.Run(Sources[i], kLanguages[i]));
    // Asserted before the call, since an event that was never bound must not be invoked.
    ASSERT_TRUE(static_cast<bool>(Host.OnClick));
    Host.OnClick(&Host);
    // The sender reaches the script as an object handle, so the variable is compared as a 64-bit
    // number with the handle of the host.
    EXPECT_EQ(fsToInt64(B.Get(u"Who")), TfsObjectRegistry::HandleOf(static_cast<TPersistent*>(&Host)));
    ASSERT_TRUE(static_cast<bool>(Host.OnMouseDown));
    // mbLeft is ordinal 0. The shift state arrives as a bit set, ssCtrl (4) plus ssLeft (8), which
    // makes 12.
    Host.OnMouseDown(&Host, mbLeft, ssCtrl | ssLeft, 3, 4);
    EXPECT_EQ(fsToInt(B.Get(u"Btn")), 0);
    EXPECT_EQ(fsToInt(B.Get(u"Sh")), 12);
  }
}

TEST(EventAdapters, VarArgumentsAreWrittenBack) {
  BindingScript B;
  RegisterAdapterHost(B.S);
  TAdapterHost Host(nullptr);
  AddHost(B.S, Host);
  // The handlers are compiled here but not yet fired. Binding and then assigning nil in one run
  // leaves OnKeyPress empty.
  ASSERT_TRUE(B.Run("procedure Press(Sender: TObject; var Key: String); begin Key := 'Axyz'; end;\r\n"
                    "procedure Size(Sender: TObject; var W, H: Integer; var R: Boolean); begin H := 50; end;\r\n"
                    "begin Host.OnKeyPress := 'Press'; Host.OnKeyPress := nil; end."));
  // nil unbinds
  EXPECT_FALSE(static_cast<bool>(Host.OnKeyPress));
  // This text declares no procedures of its own. It relies on Press and Size from the previous run
  // still being known to the same script.
  ASSERT_TRUE(B.Run("begin Host.OnKeyPress := 'Press'; Host.OnCanResize := 'Size'; end."));
  char16_t Key = u'q';
  // The script sets the key to a four-character string, but the C++ argument is a single
  // character, so only the leading A comes back.
  Host.OnKeyPress(&Host, Key);
  EXPECT_EQ(Key, u'A');
  int W = 10, H = 20;
  bool Resize = true;
  // Size changes H alone. W and Resize are also var parameters and must return with the values
  // they went in with.
  Host.OnCanResize(&Host, W, H, Resize);
  EXPECT_EQ(W, 10);
  EXPECT_EQ(H, 50);
  EXPECT_TRUE(Resize);
}

}  // namespace
