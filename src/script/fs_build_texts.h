#pragma once
// The compile-error texts the program builder raises. They start in English; the report's
// string resources replace them with the entries of the same keys at start-up
// (fsSetBuildText), so the texts in effect are the resource table's.

#include "platform/rtl/UnicodeString.h"

namespace vemora {

struct TfsBuildTexts {
  UnicodeString SIdRedeclared = u"Identifier redeclared: ";
  UnicodeString SUnknownType = u"Unknown type: ";
  UnicodeString SIncompatibleTypes = u"Incompatible types";
  UnicodeString SIdUndeclared = u"Undeclared identifier: ";
  UnicodeString SClassRequired = u"Class type required";
  UnicodeString SIndexRequired = u"Index required";
  UnicodeString SStringError = u"Strings doesn't have properties or methods";
  UnicodeString SClassError = u"Class %s does not have a default property";
  UnicodeString SArrayRequired = u"Array type required";
  UnicodeString SVarRequired = u"Variable required";
  UnicodeString SNotEnoughParams = u"Not enough actual parameters";
  UnicodeString STooManyParams = u"Too many actual parameters";
  UnicodeString SLeftCantAssigned = u"Left side cannot be assigned to";
  UnicodeString SForError = u"For loop variable must be numeric variable";
  UnicodeString SEventError = u"Event handler must be a procedure";
};

// The texts in effect (one process-wide set).
TfsBuildTexts& fsBuildTexts();
// Replaces the text of Key (one of the field names above); false for an unknown key.
bool fsSetBuildText(const UnicodeString& Key, const UnicodeString& Text);

}  // namespace vemora
