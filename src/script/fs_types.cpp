/*
 * Resolves static types by name, decides which types may meet, turns literal text into values and
 * parses declaration strings into items with parameters. The parser moves a DeclScanner cursor
 * over the text; a reader that finds no match returns an empty result and consumes nothing but
 * blanks, so the next reader can try the same place. Default values go through fsLiteralToVariant,
 * which tries a whole number before a float. Names are compared through fsUpperName, and type and
 * class lookups depend on what the passed script holds at the time of the call.
 */
#include "script/fs_types.h"

#include <charconv>
#include <string>

#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "script/fs_classes.h"
#include "script/fs_program.h"
#include "script/fs_script.h"
#include "script/fs_value.h"

namespace vemora {

namespace {

bool IsHexDigit(char16_t C) {
  return (C >= u'0' && C <= u'9') || (C >= u'a' && C <= u'f') || (C >= u'A' && C <= u'F');
}

// Builds the exception without throwing it; callers write the throw themselves.
EConvertError NotANumber(const UnicodeString& Text) {
  return EConvertError(u"'" + Text + u"' is not a valid integer value");
}

// Whole number as the platform's integer conversion reads it: blanks, a sign, "$", "0x"
// or "x" for hexadecimal. False when the text is not a whole number or does not fit 64 bits.
bool ParseWholeNumber(const UnicodeString& Text, int64_t& Out) {
  size_t i = 0;
  while (i < Text.size() && Text[i] == u' ') ++i;
  bool Neg = false;
  if (i < Text.size() && (Text[i] == u'-' || Text[i] == u'+')) Neg = Text[i++] == u'-';
  int Base = 10;
  if (i < Text.size() && Text[i] == u'$') {
    Base = 16;
    ++i;
  } else if (i + 1 < Text.size() && Text[i] == u'0' && (Text[i + 1] == u'x' || Text[i + 1] == u'X')) {
    Base = 16;
    i += 2;
  } else if (i < Text.size() && (Text[i] == u'x' || Text[i] == u'X')) {
    Base = 16;
    ++i;
  }
  if (i >= Text.size()) return false;
  // 128 bits leave room for one more digit after any value that passed the limit below, so the
  // multiplication cannot overflow.
  unsigned __int128 V = 0;
  for (; i < Text.size(); ++i) {
    char16_t C = Text[i];
    int D;
    if (C >= u'0' && C <= u'9') D = C - u'0';
    else if (Base == 16 && C >= u'a' && C <= u'f') D = C - u'a' + 10;
    else if (Base == 16 && C >= u'A' && C <= u'F') D = C - u'A' + 10;
    else return false;
    V = V * Base + D;
    // A coarse limit that only keeps V bounded; the exact limits depend on base and sign and are
    // applied after the loop.
    if (V > (static_cast<unsigned __int128>(1) << 64)) return false;
  }
  if (Base == 16) {
    // Hexadecimal may fill all 64 bits and is then read as signed: "$FFFFFFFFFFFFFFFF" gives -1.
    if (V > UINT64_MAX) return false;
    uint64_t U = static_cast<uint64_t>(V);
    Out = Neg ? -static_cast<int64_t>(U) : static_cast<int64_t>(U);
    return true;
  }
  if (Neg) {
    // The negative range reaches one further than the positive, so 9223372036854775808 is accepted
    // only after a minus sign.
    if (V > static_cast<unsigned __int128>(INT64_MAX) + 1) return false;
    // Negated in 128 bits, because that largest magnitude has no positive int64_t form.
    Out = static_cast<int64_t>(-static_cast<__int128>(V));
  } else {
    if (V > INT64_MAX) return false;
    Out = static_cast<int64_t>(V);
  }
  return true;
}

bool ParseFloatText(const UnicodeString& Text, double& Out) {
  std::string A;
  for (char16_t C : Text) {
    if (C > 127) return false;
    // A comma becomes a point since std::from_chars knows only the point. "1,5" reads as 1.5,
    // while "1,234.5" turns into "1.234.5" and fails the full-length test at the end.
    A.push_back(C == u',' ? '.' : static_cast<char>(C));
  }
  size_t B = A.find_first_not_of(' ');
  size_t E = A.find_last_not_of(' ');
  if (B == std::string::npos) return false;
  A = A.substr(B, E - B + 1);
  const char* First = A.data();
  // std::from_chars accepts a leading minus but not a plus.
  if (*First == '+') ++First;
  auto R = std::from_chars(First, A.data() + A.size(), Out);
  // The number must use up the whole text; "1.5x" is refused.
  return R.ec == std::errc() && R.ptr == A.data() + A.size();
}

// A reader of declaration strings with the tokenizer's default settings.
class DeclScanner {
 public:
  explicit DeclScanner(const UnicodeString& Text, bool Extended) : T(Text), Ext(Extended) {}
  void SkipSpaces() {
    while (P < T.size() && T[P] <= 32) ++P;
  }
  // Does not skip blanks, unlike Peek, so trailing blanks still count as text to read.
  bool AtEnd() const { return P >= T.size(); }
  // Moves past blanks but leaves the character itself unread; 0 means the end of the text.
  char16_t Peek() {
    SkipSpaces();
    return P < T.size() ? T[P] : 0;
  }
  bool IdentStart(char16_t C) const {
    return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || C == u'_' || C >= 127 || (Ext && C >= 128);
  }
  bool IdentChar(char16_t C) const { return IdentStart(C) || (C >= u'0' && C <= u'9'); }
  UnicodeString GetIdent() {
    SkipSpaces();
    size_t S = P;
    if (P < T.size() && IdentStart(T[P])) {
      ++P;
      while (P < T.size() && IdentChar(T[P])) ++P;
    }
    return T.substr(S, P - S);
  }
  // One punctuation character, or 0.
  char16_t GetChar() {
    SkipSpaces();
    // Letters, digits and underscores are refused without being consumed, so 0 means either the
    // end of the text or the start of a word or number.
    if (P < T.size() && T[P] > 32 && !IdentChar(T[P])) return T[P++];
    return 0;
  }
  UnicodeString GetNumber() {
    SkipSpaces();
    size_t S = P;
    if (P < T.size() && T[P] == u'$') {
      ++P;
      while (P < T.size() && IsHexDigit(T[P])) ++P;
      // A "$" without digits is not a number; the cursor goes back and the result is empty.
      if (P == S + 1) P = S;
      return T.substr(S, P - S);
    }
    while (P < T.size() && T[P] >= u'0' && T[P] <= u'9') ++P;
    if (P == S) return UnicodeString();
    // The point is taken only when a digit follows, so "1..5" reads as "1" and leaves "..5".
    if (P + 1 < T.size() && T[P] == u'.' && T[P + 1] >= u'0' && T[P + 1] <= u'9') {
      ++P;
      while (P < T.size() && T[P] >= u'0' && T[P] <= u'9') ++P;
    }
    if (P < T.size() && (T[P] == u'e' || T[P] == u'E')) {
      // Q looks ahead and P moves only once an exponent digit is seen; "2e" reads as "2" and
      // leaves the "e".
      size_t Q = P + 1;
      if (Q < T.size() && (T[Q] == u'+' || T[Q] == u'-')) ++Q;
      if (Q < T.size() && T[Q] >= u'0' && T[Q] <= u'9') {
        while (Q < T.size() && T[Q] >= u'0' && T[Q] <= u'9') ++Q;
        P = Q;
      }
    }
    return T.substr(S, P - S);
  }
  // A string literal ('...' pieces with doubled quotes, #nn codes), wrapped in apostrophes.
  UnicodeString GetString() {
    SkipSpaces();
    size_t S = P;
    UnicodeString V;
    bool Any = false;
    // Pieces must touch, as in 'a'#13'b', because blanks are not skipped between them.
    for (;;) {
      if (P < T.size() && T[P] == u'\'') {
        size_t Q = P + 1;
        UnicodeString Piece;
        bool Closed = false;
        while (Q < T.size()) {
          if (T[Q] == u'\'') {
            if (Q + 1 < T.size() && T[Q + 1] == u'\'') {
              Piece.push_back(u'\'');
              Q += 2;
              continue;
            }
            Closed = true;
            ++Q;
            break;
          }
          Piece.push_back(T[Q++]);
        }
        // An unclosed piece is dropped and the cursor stays on its opening apostrophe; pieces read
        // before it are kept.
        if (!Closed) break;
        V += Piece;
        P = Q;
        Any = true;
      } else if (P < T.size() && T[P] == u'#') {
        size_t Save = P;
        ++P;
        // Reads without skipping blanks, so in "# 13" the "#" is put back and ends the literal.
        UnicodeString Num = GetNumberNoSkip();
        if (Num.empty()) {
          P = Save;
          break;
        }
        int64_t Code = 0;
        // Unlike GetNumber, the reader above returns a bare "$", so "#$" raises here.
        if (!ParseWholeNumber(Num, Code)) throw NotANumber(Num);
        V.push_back(static_cast<char16_t>(Code));
        Any = true;
      } else {
        break;
      }
    }
    if (!Any) {
      P = S;
      return UnicodeString();
    }
    // The outer apostrophes tell an empty literal, returned as two apostrophes, from no literal at
    // all, returned as empty text. Inner apostrophes are not doubled again, which suits
    // fsLiteralToVariant: it strips just the outer pair.
    return u"'" + V + u"'";
  }

 private:
  UnicodeString GetNumberNoSkip() {
    size_t S = P;
    if (P < T.size() && T[P] == u'$') {
      ++P;
      while (P < T.size() && IsHexDigit(T[P])) ++P;
    } else {
      while (P < T.size() && T[P] >= u'0' && T[P] <= u'9') ++P;
    }
    return T.substr(S, P - S);
  }
  // Held by reference, so the text must outlive the scanner.
  const UnicodeString& T;
  size_t P = 0;
  bool Ext;
};

bool SameTextAscii(const UnicodeString& A, const char16_t* B) { return fsUpperName(A) == fsUpperName(B); }

}  // namespace

UnicodeString fsUpperName(UnicodeStringView Name) {
  // names are nearly always ASCII: upper-case those without the general routine
  UnicodeString R(Name);
  for (char16_t& C : R) {
    // The first unit outside ASCII abandons the partial copy and converts the untouched Name as a
    // whole, so the result never mixes the two routines.
    if (C >= u'a' && C <= u'z') C = static_cast<char16_t>(C - 32);
    else if (C >= 0x80) return AnsiUpperCase(Name);
  }
  return R;
}

TfsVarType fsVarTypeByName(const UnicodeString& Name, TfsScript* Script) {
  // A null Script is treated like a name that was not found.
  TfsCustomVariable* Item = Script ? Script->Find(Name) : nullptr;
  return Item ? Item->Typ() : fvtClass;
}

bool fsClassAssignable(const UnicodeString& Name1, const UnicodeString& Name2, TfsScript* Script) {
  if (!Script) return false;
  TfsClassVariable* C1 = Script->FindClass(Name1);
  TfsClassVariable* C2 = Script->FindClass(Name2);
  // An unregistered name matches nothing, not even itself, because both classes have to be found.
  if (!C1 || !C2) return false;
  return C2->InheritsFrom(C1->Name());
}

// T1 is the receiving side. The relation has a direction: a variant T1 takes every kind, even a
// constructor, while a constructor T1 takes nothing. A class T1 takes a variant without further
// checks, but another class only through fsClassAssignable, which needs the script.
bool fsTypesCompatible(const TfsTypeRec& T1, const TfsTypeRec& T2, TfsScript* Script) {
  const TfsVarType B = T2.Typ;
  switch (T1.Typ) {
    case fvtInt:
    case fvtInt64: return B == fvtInt || B == fvtFloat || B == fvtVariant || B == fvtEnum || B == fvtInt64;
    case fvtBool: return B == fvtBool || B == fvtVariant;
    case fvtFloat: return B == fvtInt || B == fvtFloat || B == fvtVariant;
    case fvtChar:
    case fvtString: return B == fvtChar || B == fvtString || B == fvtVariant;
    case fvtClass: return B == fvtVariant || (B == fvtClass && fsClassAssignable(T1.TypeName, T2.TypeName, Script));
    case fvtArray: return B == fvtArray || B == fvtVariant;
    case fvtVariant: return true;
    case fvtEnum:
      // a published enumeration whose type no binding module registered has no type name;
      // it takes any enumeration value, as it takes integers
      return B == fvtInt || B == fvtVariant || B == fvtInt64 ||
             (B == fvtEnum && (T1.TypeName.empty() || T2.TypeName.empty() ||
                               fsUpperName(T1.TypeName) == fsUpperName(T2.TypeName)));
    case fvtConstructor: return false;
  }
  // Reached only if Typ holds a value outside the enumeration.
  return false;
}

namespace {

bool AssignCompatible(TfsCustomVariable* Variable, TfsVarType ExprTyp, const UnicodeString& ExprTypeName,
                      TfsScript* Script) {
  TfsTypeRec T1{Variable->Typ(), Variable->TypeName()};
  TfsTypeRec T2{ExprTyp, ExprTypeName};
  bool Result = fsTypesCompatible(T1, T2, Script);
  // The general test lets integers and floats meet, so the assignment rule is added here. It names
  // fvtInt alone; a fvtInt64 variable still takes a float.
  if (Result && T1.Typ == fvtInt && T2.Typ == fvtFloat) Result = false;
  return Result;
}

}  // namespace

// Only the static type and type name of Expression are read, not its value; the overload below
// does the same for expression nodes.
bool fsAssignCompatible(TfsCustomVariable* Variable, TfsCustomVariable* Expression, TfsScript* Script) {
  return AssignCompatible(Variable, Expression->Typ(), Expression->TypeName(), Script);
}

bool fsAssignCompatible(TfsCustomVariable* Variable, TfsCustomExpression* Expression, TfsScript* Script) {
  return AssignCompatible(Variable, Expression->Typ(), Expression->TypeName(), Script);
}

Variant fsLiteralToVariant(const UnicodeString& Text) {
  if (Text.empty()) return fsNull();
  // Only the outer characters are cut off and doubled apostrophes inside are not reduced. A lone
  // apostrophe gives an empty string.
  if (Text[0] == u'\'') return Variant(Text.size() >= 2 ? Text.substr(1, Text.size() - 2) : UnicodeString());
  int64_t I = 0;
  // Tried before the float so that "5" stays an integer. "2147483648" and "$FFFFFFFF" become
  // 64-bit values, and a decimal too long for 64 bits falls through and is read as a float.
  if (ParseWholeNumber(Text, I)) {
    if (I >= INT32_MIN && I <= INT32_MAX) return Variant(static_cast<int32_t>(I));
    return Variant(I);
  }
  double D = 0;
  if (ParseFloatText(Text, D)) return Variant(D);
  throw EConvertError(u"'" + Text + u"' is not a valid floating point value");
}

TfsPoint fsSourcePosToPoint(const UnicodeString& Pos) {
  TfsPoint P;
  if (Pos.empty()) return P;
  size_t Colon = Pos.find(u':');
  UnicodeString L = Colon == UnicodeString::npos ? Pos : Pos.substr(0, Colon);
  // Without a colon the column text is empty, which is not a number, so "12" alone raises while
  // "12:5" gives Y = 12 and X = 5.
  UnicodeString C = Colon == UnicodeString::npos ? UnicodeString() : Pos.substr(Colon + 1);
  int64_t Y = 0, X = 0;
  if (!ParseWholeNumber(L, Y)) throw NotANumber(L);
  if (!ParseWholeNumber(C, X)) throw NotANumber(C);
  P.X = static_cast<int>(X);
  P.Y = static_cast<int>(Y);
  return P;
}

TfsCustomVariable* fsParseDeclaration(const UnicodeString& Syntax, TfsScript* Script) {
  DeclScanner S(Syntax, Script && Script->ExtendedCharset());
  UnicodeString Word = S.GetIdent();
  bool IsMacro = false;
  // The prefix is read as part of the first word, so it is written joined to it: "macrofunction"
  // leaves "function" after the cut.
  if (Word.size() >= 5 && SameTextAscii(Word.substr(0, 5), u"macro")) {
    IsMacro = true;
    Word = Word.substr(5);
  }
  // Any other word is handled as a procedure, with an empty result type name.
  const bool IsFunc = SameTextAscii(Word, u"function");
  UnicodeString Name = S.GetIdent();
  UnicodeString TypeName;
  if (IsFunc) {
    // Parameters have colons too; in "function F(a: Integer): String" the last one introduces the
    // result type.
    size_t Colon = Syntax.rfind(u':');
    if (Colon != UnicodeString::npos) {
      UnicodeString Tail = Syntax.substr(Colon + 1);
      // A second scanner reads the result type, leaving S in place before the parameter list.
      DeclScanner TS(Tail, Script && Script->ExtendedCharset());
      TypeName = TS.GetIdent();
    }
  }
  auto* Result = new TfsCustomVariable(Name, fsVarTypeByName(TypeName, Script), TypeName);
  Result->SetIsMacro(IsMacro);
  // Reading a default value can throw, and until the return nobody else owns Result, so the
  // handler has to delete it.
  try {
    if (S.Peek() == u'(') {
      S.GetChar();
      bool Done = false;
      // Each round reads one group, such as "var a, b: Integer", up to its semicolon. VarFlag
      // starts again as false in each group and covers all names in it.
      while (!Done && !S.AtEnd()) {
        bool VarFlag = false;
        std::vector<UnicodeString> Names;
        bool EndOfList = false;
        // names
        for (;;) {
          UnicodeString Id = S.GetIdent();
          bool Modifier = false;
          if (SameTextAscii(Id, u"var")) {
            VarFlag = true;
            Modifier = true;
          } else if (SameTextAscii(Id, u"const")) {
            Modifier = true;
          } else if (!Id.empty()) {
            Names.push_back(Id);
          }
          // A modifier is followed directly by a name, with no punctuation to read between them.
          if (Modifier) continue;
          char16_t C = S.GetChar();
          if (C == u',') continue;
          if (C == u':') break;
          // 0 also comes back when a word follows where punctuation is expected; ending the list
          // here keeps the loop from spinning on a cursor that no longer moves.
          if (C == u')' || C == 0) {
            EndOfList = true;
            break;
          }
        }
        // Leaves before any parameter is created, which is how "()" gives an empty list.
        if (EndOfList) break;
        UnicodeString ParamType = S.GetIdent();
        bool HasDefault = false;
        Variant Default = fsNull();
        if (S.Peek() == u'=') {
          S.GetChar();
          HasDefault = true;
          // The readers are tried in turn at the same place: number, string, minus sign, then
          // identifier.
          UnicodeString Num = S.GetNumber();
          if (!Num.empty()) {
            Default = fsLiteralToVariant(Num);
          } else {
            UnicodeString Str = S.GetString();
            if (!Str.empty()) {
              Default = fsLiteralToVariant(Str);
            } else if (S.Peek() == u'-') {
              S.GetChar();
              // GetNumber takes no sign, so the minus is put back in front of the digits. A minus
              // without a number leaves "-", which raises.
              Default = fsLiteralToVariant(u"-" + S.GetNumber());
            } else {
              UnicodeString Id = S.GetIdent();
              TfsCustomVariable* Item = Script && !Id.empty() ? Script->Find(Id) : nullptr;
              // The item's value is taken now, while parsing. An unknown name gives Null, yet the
              // parameter still becomes optional.
              Default = Item ? Item->Value() : fsNull();
            }
          }
        }
        for (size_t i = 0; i < Names.size(); ++i) {
          auto* P = new TfsParamItem(Names[i], fsVarTypeByName(ParamType, Script), ParamType, false, VarFlag);
          // The default belongs to the last name of the group: in "a, b: Integer = 1" only b
          // becomes optional.
          if (i + 1 == Names.size() && HasDefault) {
            P->SetIsOptional(true);
            P->SetDefValue(Default);
          }
          Result->Add(P);
        }
        char16_t C = S.GetChar();
        if (C == u';') continue;
        Done = true;  // ")" or anything else ends the list
      }
    }
  } catch (...) {
    delete Result;
    throw;
  }
  return Result;
}

}  // namespace vemora
