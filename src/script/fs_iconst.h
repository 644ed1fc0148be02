#pragma once
// The script engine's compile-error texts. They start as the English defaults; at start-up the
// report's string resources replace each by the entry of its key (the variable's name), so
// the texts in effect are those of the built-in Russian table. Syntax-error texts are not
// among them: those come from each language's grammar and are not translated.

#include "platform/rtl/UnicodeString.h"

namespace vemora {

extern UnicodeString SLangNotFound;       // "Language '%s' not found"
extern UnicodeString SInvalidLanguage;    // "Invalid language definition"
extern UnicodeString SIdRedeclared;       // "Identifier redeclared: "
extern UnicodeString SUnknownType;        // "Unknown type: "
extern UnicodeString SIncompatibleTypes;  // "Incompatible types"
extern UnicodeString SIdUndeclared;       // "Undeclared identifier: "
extern UnicodeString SClassRequired;      // "Class type required"
extern UnicodeString SIndexRequired;      // "Index required"
extern UnicodeString SStringError;        // "Strings doesn't have properties or methods"
extern UnicodeString SClassError;         // "Class %s does not have a default property"
extern UnicodeString SArrayRequired;      // "Array type required"
extern UnicodeString SVarRequired;        // "Variable required"
extern UnicodeString SNotEnoughParams;    // "Not enough actual parameters"
extern UnicodeString STooManyParams;      // "Too many actual parameters"
extern UnicodeString SLeftCantAssigned;   // "Left side cannot be assigned to"
extern UnicodeString SForError;           // "For loop variable must be numeric variable"
extern UnicodeString SEventError;         // "Event handler must be a procedure"

}  // namespace vemora
