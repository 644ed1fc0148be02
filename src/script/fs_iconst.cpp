/*
 * Defines the engine's compile-error texts as plain, non-const globals, one copy for the whole
 * program, so assigning to one changes the message for every script compiled afterwards.
 */
#include "script/fs_iconst.h"

namespace vemora {

// The quotes around %s belong to the text, so the name put there needs none of its own.
UnicodeString SLangNotFound = u"Language '%s' not found";
UnicodeString SInvalidLanguage = u"Invalid language definition";
// Ends in a colon and a space and has no %s: a name goes on the end, as in "Identifier redeclared:
// x".
UnicodeString SIdRedeclared = u"Identifier redeclared: ";
UnicodeString SUnknownType = u"Unknown type: ";
UnicodeString SIncompatibleTypes = u"Incompatible types";
UnicodeString SIdUndeclared = u"Undeclared identifier: ";
UnicodeString SClassRequired = u"Class type required";
UnicodeString SIndexRequired = u"Index required";
UnicodeString SStringError = u"Strings doesn't have properties or methods";
// Here %s stands mid-sentence and unquoted, so the class name cannot simply be appended.
UnicodeString SClassError = u"Class %s does not have a default property";
UnicodeString SArrayRequired = u"Array type required";
UnicodeString SVarRequired = u"Variable required";
UnicodeString SNotEnoughParams = u"Not enough actual parameters";
UnicodeString STooManyParams = u"Too many actual parameters";
UnicodeString SLeftCantAssigned = u"Left side cannot be assigned to";
UnicodeString SForError = u"For loop variable must be numeric variable";
UnicodeString SEventError = u"Event handler must be a procedure";

}  // namespace vemora
