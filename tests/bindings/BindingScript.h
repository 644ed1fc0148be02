#pragma once
// A script with every binding module, compiled from text in one of the four languages.

#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/Exception.h"
#include "platform/rtl/UnicodeString.h"
#include "bindings/fs_bindings.h"
#include "script/fs_script.h"

namespace vemora::test {

inline const char16_t* const kLanguages[] = {u"PascalScript", u"C++Script", u"JScript", u"BasicScript"};

// Compiles Source in Lang into S; false (with a test failure) when it does not compile.
inline bool CompileIn(TfsScript& S, const std::string& Source, const UnicodeString& Lang = u"PascalScript") {
  S.SetSyntaxType(Lang);
  S.SetText(Utf8ToUnicode(Source));
  if (S.Compile()) return true;
  ADD_FAILURE() << UnicodeToUtf8(S.ErrorMsg()) << " at " << UnicodeToUtf8(S.ErrorPos()) << "\n" << Source;
  return false;
}

struct BindingScript {
  TfsScript S;
  BindingScript() {
    fsInstallBindingModules();
    S.AddRTTI();
  }
  // Compiles and runs; false (with a test failure) on any error.
  bool Run(const std::string& Source, const UnicodeString& Lang = u"PascalScript") {
    if (!CompileIn(S, Source, Lang)) return false;
    try {
      S.Execute();
    } catch (const Exception& E) {
      ADD_FAILURE() << E.what() << " at " << UnicodeToUtf8(S.ErrorPos());
      return false;
    }
    return true;
  }
  Variant Get(const char16_t* Name) { return S.GetVariables(Name); }
};

}  // namespace vemora::test
