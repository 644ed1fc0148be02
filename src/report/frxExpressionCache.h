#pragma once
// The report's cache of compiled expressions. Every distinct expression text that the report's
// direct lookup cannot resolve is compiled once, as a small function ri3f<N> of a script of the
// cache's own whose parent is the script evaluating it, and afterwards evaluated by calling that
// function. The cache is emptied before every preparation.

#include <array>
#include <memory>
#include <unordered_map>

#include "platform/rtl/Classes.h"
#include "platform/rtl/UnicodeString.h"
#include "platform/rtl/Variant.h"

namespace vemora {

class TfsScript;
class TfsProcVariable;

// A text read as a dataset field reference, Alias."Field": what precedes the first ." and what
// lies between it and the last character.
struct TfrxFieldName {
  bool Dotted = false;  // the text holds ." at all
  UnicodeString Alias;
  UnicodeString Field;
};

class TfrxExpressionCache {
 public:
  // AScript is the report's script (the main script; not owned).
  explicit TfrxExpressionCache(TfsScript* AScript);
  ~TfrxExpressionCache();
  TfrxExpressionCache(const TfrxExpressionCache&) = delete;
  TfrxExpressionCache& operator=(const TfrxExpressionCache&) = delete;

  // Forgets every compiled expression (the own script keeps only its binding modules).
  void Clear();
  // The value of Expression, its names resolved through AScript and its parents. ErrorMsg is
  // empty on success; a compile error gives the "clExprError" text with the expression and the
  // compiler's message (and Null), a run-time error its message.
  Variant Calc(const UnicodeString& Expression, UnicodeString& ErrorMsg, TfsScript* AScript);

  // The function text given to the compiler for Expression under number N in Language; the text
  // of an unknown language is empty (compiling it then fails in the language selection).
  static UnicodeString FunctionText(const UnicodeString& Language, int N, const UnicodeString& Expression);

  const UnicodeString& ScriptLanguage() const { return FScriptLanguage; }
  void SetScriptLanguage(const UnicodeString& Value) { FScriptLanguage = Value; }
  // Off after creation: "[a]" and "[A]" share one function.
  bool CaseSensitive() const { return FExpressions.CaseSensitive(); }
  void SetCaseSensitive(bool Value);
  // The report's "Get" function (not owned). An expression that is nothing but one bracketed
  // name, compiled while that name resolves to Getter, is remembered as a reference to the name.
  void SetReferenceGetter(const void* Getter) { FReferenceGetter = Getter; }
  // The name Expression's compiled function passes to the report's "Get", or null when the
  // expression is not such a plain reference or not compiled yet.
  const UnicodeString* ReferenceOf(const UnicodeString& Expression) const;
  // Expression split as a field reference; the split of a text never changes, so it is made
  // once per text (the reference stays valid until Clear).
  const TfrxFieldName& FieldNameOf(const UnicodeString& Expression);
  // Number of compiled expressions.
  int Count() const { return FExpressions.Count(); }
  // The cache's own script (holds the compiled functions).
  TfsScript* Script() const { return FScript.get(); }
  TfsScript* MainScript() const { return FMainScript; }

 private:
  TStringList FExpressions;  // expression text -> TfsProcVariable*
  TfsScript* FMainScript;
  std::unique_ptr<TfsScript> FScript;
  UnicodeString FScriptLanguage = u"PascalScript";
  const void* FReferenceGetter = nullptr;
  std::unordered_map<const TfsProcVariable*, UnicodeString> FReferences;
  // The compiled function of each exact spelling seen, so that texts asked for row after row skip
  // the letter-case-blind search of FExpressions; emptied with it and when its case rule changes.
  struct TCompiled {
    TfsProcVariable* Function = nullptr;
    const UnicodeString* Reference = nullptr;  // into FReferences
  };
  // Hashing for the maps below, asked row after row. A hasher of its own makes the standard maps
  // always hash (with std::hash of strings they compare a small map's keys one by one), and one
  // not declared noexcept makes them keep each key's hash, so a bucket is walked by comparing
  // kept hashes rather than by hashing every key on the way.
  struct TTextHash {
    size_t operator()(const UnicodeString& s) const { return std::hash<UnicodeString>{}(s); }
  };
  mutable std::unordered_map<UnicodeString, TCompiled, TTextHash> FSpellings;
  std::unordered_map<UnicodeString, TfrxFieldName, TTextHash> FFieldNames;
  // Recent answers of FieldNameOf in slots chosen by the address of the asking text: callers
  // ask with the same string objects row after row (a memo's kept pieces, an aggregate's
  // expression), and a slot holds a copy of the text, so an answer is only taken for equal text.
  // A slot also keeps the text's compiled entry once one is known (an entry of FSpellings, so it
  // is dropped whenever FSpellings is emptied).
  struct TRecentName {
    const UnicodeString* Asker = nullptr;
    UnicodeString Text;
    const TfrxFieldName* Name = nullptr;
    const TCompiled* Compiled = nullptr;
  };
  mutable std::array<TRecentName, 256> FRecentNames;
  // Expression's address selects a pair of slots (a caller may ask with one string object for
  // two texts in turn). The slot of the pair that holds Expression's answers, or null.
  TRecentName* Held(const UnicodeString& Expression) const;
  // The slot of Expression's pair to fill with its answers: the one filled longer ago.
  TRecentName& Vacant(const UnicodeString& Expression);
  void ForgetFieldNames();
  static TfrxFieldName SplitFieldName(const UnicodeString& Expression);
  // The entry of an expression already compiled, or null.
  const TCompiled* Compiled(const UnicodeString& Expression) const;
};

}  // namespace vemora
