#pragma once
// Static types of the script engine and the small shared routines around them: type
// lookup by name, type compatibility, literal text to value, source positions, and the
// parser of the declaration strings through which host functions are registered.

#include <cstdint>

#include "platform/rtl/UnicodeString.h"
#include "platform/rtl/Variant.h"

namespace vemora {

class TfsScript;
class TfsCustomVariable;
class TfsCustomExpression;

// Static type kinds, in the order the engine numbers them.
enum TfsVarType {
  fvtInt,
  fvtBool,
  fvtFloat,
  fvtChar,
  fvtString,
  fvtClass,
  fvtArray,
  fvtVariant,
  fvtEnum,
  fvtConstructor,
  fvtInt64
};

// A type kind with the name it was declared by (a class or enumeration name).
struct TfsTypeRec {
  TfsVarType Typ = fvtVariant;
  UnicodeString TypeName;
};

// Typ of the item the script finds under Name; fvtClass when nothing is found.
TfsVarType fsVarTypeByName(const UnicodeString& Name, TfsScript* Script);
// Both names are registered classes and Name2's class is Name1's or derives from it.
bool fsClassAssignable(const UnicodeString& Name1, const UnicodeString& Name2, TfsScript* Script);
// Whether a value of static type T2 may meet T1 (not symmetric).
bool fsTypesCompatible(const TfsTypeRec& T1, const TfsTypeRec& T2, TfsScript* Script);
// fsTypesCompatible, except that an integer variable never takes a float expression.
bool fsAssignCompatible(TfsCustomVariable* Variable, TfsCustomVariable* Expression, TfsScript* Script);
bool fsAssignCompatible(TfsCustomVariable* Variable, TfsCustomExpression* Expression, TfsScript* Script);
// Literal text as the tokenizer hands it over: '' quoted strings, integers (32-bit when
// they fit, else 64-bit; "$", "0x", "x" prefixes), floats with "." or the locale's
// separator. Empty text gives Null; anything else raises EConvertError.
Variant fsLiteralToVariant(const UnicodeString& Text);

struct TfsPoint {
  int X = 0;  // column
  int Y = 0;  // line
};
// "line:column" to a point; empty text gives (0, 0); a part that is no number raises.
TfsPoint fsSourcePosToPoint(const UnicodeString& Pos);

// Parses "function Name(a, b: Integer; var c: String = 'x'): Type" (or procedure, with an
// optional "macro" prefix) into an unattached item holding the name, the result type and
// the parameters. The caller owns the result.
TfsCustomVariable* fsParseDeclaration(const UnicodeString& Syntax, TfsScript* Script);

// Upper-casing of names as the engine compares them (locale upper-casing, not only ASCII).
UnicodeString fsUpperName(UnicodeStringView Name);

}  // namespace vemora
