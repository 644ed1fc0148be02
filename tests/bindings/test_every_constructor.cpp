// Every class the binding modules register, created by the constructor scripts reach for it
// (its own, or the nearest registered ancestor's), with nil, 0, False or an empty text for each
// argument unless a row below says otherwise. Classes left out are named in the README with the
// reason.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "BindingScript.h"
#include "script/fs_classes.h"
#include "script/fs_objects.h"
#include "script/fs_value.h"

using namespace vemora;
using namespace vemora::test;

namespace {

// Classes of which no object can be made on their own: abstract in this implementation, or
// objects that only their holder makes (a field of an open dataset, a field definition of its
// list, a collection item of its collection).
const std::set<std::string> kNotCreatable = {
    "TfrxCustomFill", "TfrxCustomEngine", "TfrxCustomOutline", "TfrxEngine", "TfrxOutline", "TfrxPreview",
    "TField", "TStringField", "TNumericField", "TIntegerField", "TSmallintField", "TWordField",
    "TAutoIncField", "TFloatField", "TCurrencyField", "TBooleanField", "TDateTimeField", "TDateField",
    "TTimeField", "TBinaryField", "TBytesField", "TVarBytesField", "TBCDField", "TBlobField", "TMemoField",
    "TGraphicField", "TDataSet", "TfrxFrameLine", "TStream", "TGraphic", "TControl",
    "TWinControl", "TCustomControl", "TGraphicControl", "TApplication", "TCommonDialog", "TCustomComboBox",
    "TCustomListBox", "TCustomForm", "TScrollingWinControl", "TControlScrollBar"};

std::string ArgumentFor(const TfsParamItem& P) {
  switch (P.Typ()) {
    case fvtString:
    case fvtChar: return "''";
    case fvtBool: return "False";
    case fvtClass: return "nil";
    default: return "0";
  }
}

TEST(EveryConstructor, EachRegisteredClassIsCreatedByItsConstructor) {
  BindingScript B;
  const std::string File = ::testing::TempDir() + "every_constructor.txt";
  // arguments that nil, 0 and '' cannot stand for
  const std::map<std::string, std::string> kArguments = {
      {"TMetafileCanvas", "TMetafile.Create, 0"},
      {"TFileStream", "'" + File + "', fmCreate"},
      {"TIniFile", "'" + File + "'"},
      {"TMemIniFile", "'" + File + "'"},
  };
  int Created = 0;
  for (int i = 0; i < B.S.Count(); ++i) {
    auto* C = dynamic_cast<TfsClassVariable*>(B.S.Items(i));
    if (!C) continue;
    const std::string Name = UnicodeToUtf8(C->Name());
    const bool Listed = kNotCreatable.count(Name) != 0;
    SCOPED_TRACE(Name);
    auto* Ctor = dynamic_cast<TfsMethodHelper*>(C->Find(u"Create"));
    ASSERT_NE(Ctor, nullptr) << "no constructor reaches " << Name;
    std::string Args;
    if (auto It = kArguments.find(Name); It != kArguments.end()) {
      Args = It->second;
    } else {
      for (int p = 0; p < Ctor->Count(); ++p) Args += (p ? ", " : "") + ArgumentFor(*Ctor->GetParam(p));
    }
    TfsScript S;
    S.SetParent(&B.S);
    const std::string Source = "var o: " + Name + "; n: String;\r\nbegin o := " + Name + ".Create" +
                               (Args.empty() ? "" : "(" + Args + ")") + "; n := o.ClassName; o.Free; end.";
    if (!CompileIn(S, Source)) continue;
    std::string Made;
    try {
      S.Execute();
      Made = UnicodeToUtf8(fsToStr(S.GetVariables(u"n")));
    } catch (const Exception& E) {
      if (!Listed) ADD_FAILURE() << E.what() << "\n" << Source;
      continue;
    }
    // the list names only classes that really cannot be made
    if (Listed) {
      EXPECT_TRUE(Made.empty()) << Name << " is made as " << Made;
      continue;
    }
    EXPECT_FALSE(Made.empty()) << Source;
    ++Created;
  }
  std::remove(File.c_str());
  EXPECT_GT(Created, 80);
}

}  // namespace
