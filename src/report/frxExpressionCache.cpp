#include "report/frxExpressionCache.h"

#include <cstring>
#include <optional>

#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "report/Resources.h"
#include "script/fs_program.h"
#include "script/fs_script.h"

namespace vemora {

namespace {

// The name inside "<name>" when the whole text is one such bracket whose name the compilers pass
// to "Get" unchanged: no nested brackets and no apostrophe (it would need quoting in the literal).
std::optional<UnicodeString> BracketedName(const UnicodeString& Expression) {
  if (Expression.size() < 3 || Expression.front() != u'<' || Expression.back() != u'>') return std::nullopt;
  const UnicodeStringView inner = UnicodeStringView(Expression).substr(1, Expression.size() - 2);
  if (inner.find_first_of(u"<>[]'") != UnicodeStringView::npos) return std::nullopt;
  return UnicodeString(inner);
}

}  // namespace

TfrxExpressionCache::TfrxExpressionCache(TfsScript* AScript)
    : FMainScript(AScript), FScript(std::make_unique<TfsScript>()) {
  FExpressions.SetSorted(true);
  FExpressions.SetDuplicates(dupIgnore);
  FExpressions.SetCaseSensitive(false);
  FScript->SetExtendedCharset(true);
}

TfrxExpressionCache::~TfrxExpressionCache() {
  // The list only points at functions the own script owns.
  FExpressions.Clear();
  FScript.reset();
}

const TfrxExpressionCache::TCompiled* TfrxExpressionCache::Compiled(const UnicodeString& Expression) const {
  if (const auto it = FSpellings.find(Expression); it != FSpellings.end()) return &it->second;
  int index = -1;
  if (!FExpressions.Find(Expression, index)) return nullptr;
  TCompiled entry;
  entry.Function = static_cast<TfsProcVariable*>(FExpressions.Objects(index));
  if (const auto it = FReferences.find(entry.Function); it != FReferences.end()) entry.Reference = &it->second;
  // Only compiled texts are remembered: an unknown one may be compiled later.
  return &FSpellings.emplace(Expression, entry).first->second;
}

const UnicodeString* TfrxExpressionCache::ReferenceOf(const UnicodeString& Expression) const {
  if (FReferences.empty()) return nullptr;
  TRecentName* recent = Held(Expression);
  if (recent && recent->Compiled) return recent->Compiled->Reference;
  const TCompiled* compiled = Compiled(Expression);
  if (!compiled) return nullptr;
  // Only a compiled text is remembered: an unknown one may be compiled later.
  if (recent) recent->Compiled = compiled;
  return compiled->Reference;
}

void TfrxExpressionCache::SetCaseSensitive(bool Value) {
  for (TRecentName& recent : FRecentNames) recent.Compiled = nullptr;
  FSpellings.clear();
  FExpressions.SetCaseSensitive(Value);
}

void TfrxExpressionCache::ForgetFieldNames() {
  FRecentNames.fill(TRecentName());
  FFieldNames.clear();
}

TfrxExpressionCache::TRecentName* TfrxExpressionCache::Held(const UnicodeString& Expression) const {
  // Fibonacci hashing spreads the addresses of neighbouring strings over the pairs.
  const uint64_t address = reinterpret_cast<uintptr_t>(&Expression);
  TRecentName* pair = &FRecentNames[((address * 0x9E3779B97F4A7C15ull) >> 57) << 1];
  for (int i = 0; i < 2; ++i) {
    TRecentName& slot = pair[i];
    if (slot.Asker == &Expression && slot.Text.size() == Expression.size() &&
        std::memcmp(slot.Text.data(), Expression.data(), Expression.size() * sizeof(char16_t)) == 0)
      return &slot;
  }
  return nullptr;
}

TfrxExpressionCache::TRecentName& TfrxExpressionCache::Vacant(const UnicodeString& Expression) {
  const uint64_t address = reinterpret_cast<uintptr_t>(&Expression);
  TRecentName* pair = &FRecentNames[((address * 0x9E3779B97F4A7C15ull) >> 57) << 1];
  // The slot filled last moves second; the one it displaces is given up.
  std::swap(pair[0], pair[1]);
  return pair[0];
}

const TfrxFieldName& TfrxExpressionCache::FieldNameOf(const UnicodeString& Expression) {
  if (const TRecentName* recent = Held(Expression)) return *recent->Name;
  const TfrxFieldName* found = nullptr;
  if (const auto it = FFieldNames.find(Expression); it != FFieldNames.end()) {
    found = &it->second;
  } else {
    // Expressions are few; a text made of ever new values (a host's loop) must not grow this forever.
    if (FFieldNames.size() >= 4096) ForgetFieldNames();
    found = &FFieldNames.emplace(Expression, SplitFieldName(Expression)).first->second;
  }
  TRecentName& recent = Vacant(Expression);
  recent.Asker = &Expression;
  recent.Text = Expression;
  recent.Name = found;
  recent.Compiled = nullptr;
  return *found;
}

TfrxFieldName TfrxExpressionCache::SplitFieldName(const UnicodeString& Expression) {
  TfrxFieldName name;
  const size_t p = Expression.find(u".\"");
  if (p != UnicodeString::npos) {
    name.Dotted = true;
    name.Alias = Expression.substr(0, p);
    const size_t start = p + 2;
    if (Expression.size() > start) name.Field = Expression.substr(start, Expression.size() - 1 - start);
  }
  return name;
}

void TfrxExpressionCache::Clear() {
  ForgetFieldNames();
  FSpellings.clear();
  FReferences.clear();
  FExpressions.Clear();
  FScript->Clear();
}

UnicodeString TfrxExpressionCache::FunctionText(const UnicodeString& Language, int N,
                                                const UnicodeString& Expression) {
  const UnicodeString name = u"ri3f" + IntToStr(N);
  if (CompareText(Language, u"PascalScript") == 0)
    return u"function " + name + u": Variant; begin Result := " + Expression + u" end; begin end.";
  if (CompareText(Language, u"C++Script") == 0)
    return u"Variant " + name + u"() { return " + Expression + u"; } {}";
  if (CompareText(Language, u"BasicScript") == 0)
    return u"function " + name + u"\r\nreturn " + Expression + u"\r\nend function";
  if (CompareText(Language, u"JScript") == 0) return u"function " + name + u"() { return " + Expression + u"; }";
  return UnicodeString();
}

Variant TfrxExpressionCache::Calc(const UnicodeString& Expression, UnicodeString& ErrorMsg, TfsScript* AScript) {
  ErrorMsg.clear();
  // A script below the cache's own (an expression function's program) cannot become its parent.
  for (TfsScript* s = AScript; s; s = s->Parent())
    if (s == FScript.get()) {
      AScript = FMainScript;
      break;
    }
  FScript->SetParent(AScript);

  TfsProcVariable* func = nullptr;
  if (const TCompiled* known = Compiled(Expression)) {
    func = known->Function;
  } else {
    const int n = FExpressions.Count();
    const UnicodeString name = u"ri3f" + IntToStr(n);
    FScript->SetSyntaxType(FScriptLanguage);
    const UnicodeString text = FunctionText(FScriptLanguage, n, Expression);
    // An unknown language keeps the script's text; compiling then fails on the language.
    if (!text.empty()) FScript->SetText(text);
    bool compiled = false;
    try {
      compiled = FScript->Compile();
    } catch (const Exception& E) {
      // A language the engine does not know fails in its selection.
      FScript->SetErrorMsg(E.Message());
    }
    auto* made = dynamic_cast<TfsProcVariable*>(FScript->FindLocal(name));
    if (!compiled) {
      // A half-built function goes, so the number is free for the next expression.
      if (made) {
        FScript->Remove(made);
        delete made;
      }
      ErrorMsg = frxResources().Get(u"clExprError") + u" '" + Expression + u"': " + FScript->ErrorMsg();
      return Variant::Null();
    }
    if (!made) {
      ErrorMsg = frxResources().Get(u"clExprError") + u" '" + Expression + u"': ";
      return Variant::Null();
    }
    func = made;
    FExpressions.AddObject(Expression, func);
    if (FReferenceGetter && static_cast<const void*>(FScript->Find(u"Get")) == FReferenceGetter)
      if (const auto name = BracketedName(Expression)) FReferences.emplace(func, *name);
  }

  // The function is called as a value, not as the main program of the report's script.
  struct MainProgOn {
    TfsScript* S;
    ~MainProgOn() {
      if (S) S->SetMainProg(true);
    }
  } restore{FMainScript};
  if (FMainScript) FMainScript->SetMainProg(false);
  Variant result = Variant::Null();
  try {
    result = func->Value();
  } catch (const Exception& E) {
    ErrorMsg = E.Message();
  }
  return result;
}

}  // namespace vemora
