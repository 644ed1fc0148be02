#pragma once
// The language registry: one grammar document (XML text) per script language, looked up by
// name ignoring case. PascalScript, C++Script, BasicScript and JScript are registered when the
// registry is first used; nothing in the parser knows any particular language.

#include <vector>

#include "platform/rtl/UnicodeString.h"

namespace vemora {

// Registers a language; a language of the same name (case ignored) is replaced in place.
void fsAddLanguage(const UnicodeString& name, const UnicodeString& grammar);
// The grammar text of a language; raises Exception with SLangNotFound ("Language '%s' not
// found") for a name that is not registered.
UnicodeString fsLanguageGrammar(const UnicodeString& name);
// Replaces the list's content with the registered names, in registration order, leaving out
// names that begin with "@" (languages that can be selected but are not offered).
void fsLanguageNames(std::vector<UnicodeString>& list);

}  // namespace vemora
