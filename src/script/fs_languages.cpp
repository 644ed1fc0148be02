/*
 * Holds the process-wide list of script languages as name and grammar pairs in registration order.
 * The list is filled with the built-in grammars when first touched, and the functions below reach
 * it through Languages(), so a language can be added before anything was read. Lookups walk the
 * list and ignore case.
 */
#include "script/fs_languages.h"

#include <utility>

#include "platform/rtl/Exception.h"
#include "script/fs_grammars_p.h"
#include "script/fs_iconst.h"
#include "script/fs_text_p.h"

namespace vemora {

using namespace fs_detail;

namespace {

using Registry = std::vector<std::pair<UnicodeString, UnicodeString>>;

// Created on first use with the built-in languages, in their registration order.
Registry& Languages() {
  static Registry registry = [] {
    Registry r;
    for (int i = 0; i < kBuiltinGrammarCount; ++i)
      r.emplace_back(Utf8ToUnicode(kBuiltinGrammars[i].name), Utf8ToUnicode(kBuiltinGrammars[i].xml));
    return r;
  }();
  return registry;
}

// Returns end() when the name is unknown. The iterator must not be kept across fsAddLanguage,
// which may reallocate the vector.
Registry::iterator FindLanguage(const UnicodeString& name) {
  Registry& r = Languages();
  for (auto it = r.begin(); it != r.end(); ++it)
    if (SameText(it->first, name)) return it;
  return r.end();
}

// Fills in the first %s; a pattern without one comes back unchanged.
UnicodeString FormatName(const UnicodeString& pattern, const UnicodeString& name) {
  UnicodeString r = pattern;
  size_t at = r.find(u"%s");
  if (at != UnicodeString::npos) r.replace(at, 2, name);
  return r;
}

}  // namespace

void fsAddLanguage(const UnicodeString& name, const UnicodeString& grammar) {
  auto it = FindLanguage(name);
  if (it != Languages().end()) *it = {name, grammar};
  else Languages().emplace_back(name, grammar);
}

UnicodeString fsLanguageGrammar(const UnicodeString& name) {
  auto it = FindLanguage(name);
  if (it == Languages().end()) throw Exception(FormatName(SLangNotFound, name));
  return it->second;
}

void fsLanguageNames(std::vector<UnicodeString>& list) {
  list.clear();
  for (const auto& entry : Languages())
    if (entry.first.empty() || entry.first[0] != u'@') list.push_back(entry.first);
}

}  // namespace vemora
