/*
 * Supplies the script language's built-in types, constants and standard functions. The
 * TfsSysFunctions constructor registers each function by its declaration text together with a
 * handler for one of seven groups. When a script calls one, the handler wraps the call in Args,
 * and the group function compares the upper-case name, converts the arguments it needs and returns
 * a Variant. Procedures return Null, and var parameters are written back through Args::Set.
 * fsFormatMaskText is the edit-mask formatter behind FormatMaskText.
 */
#include "script/fs_library.h"

#include <cmath>

#include "platform/rtl/Clock.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"
#include "script/fs_classes.h"
#include "script/fs_ole.h"
#include "script/fs_value.h"

namespace vemora {

// The reference lets the host assign the hook. While it is empty, ShowMessage does nothing.
std::function<void(const UnicodeString&)>& fsShowMessageHook() {
  static std::function<void(const UnicodeString&)> Hook;
  return Hook;
}

namespace {

// A short-lived view of one call that does not own C; each accessor reads and converts the
// argument anew. Indexes count from 0 in declaration order, so in DecodeDate the date is 0 and
// Year, Month and Day are 1 to 3.
struct Args {
  TfsMethodHelper* C;
  Variant V(int i) const { return C->GetVParam(i); }
  UnicodeString S(int i) const { return fsToStr(C->GetVParam(i)); }
  int32_t I(int i) const { return fsToInt(C->GetVParam(i)); }
  int64_t I64(int i) const { return fsToInt64(C->GetVParam(i)); }
  double F(int i) const { return fsToFloat(C->GetVParam(i)); }
  // math arguments enter as floats: numeric text converts too
  double M(int i) const { return fsToFloat(fsMul(C->GetVParam(i), Variant(1.0))); }
  bool B(int i) const { return fsToBool(C->GetVParam(i)); }
  void Set(int i, const Variant& Value) const { C->SetVParam(i, Value); }
};

// The classes 0/0 and a float overflow raise elsewhere, so that a handler sees one name for each.
[[noreturn]] void InvalidOp() { throw EInvalidOp("Invalid floating point operation"); }
[[noreturn]] void Overflow() { throw EOverflow("Floating point overflow"); }

// A name that no branch knows yields 0, here as at the end of the other groups, so a function
// registered under the wrong group may return 0 instead of raising an error.
Variant Group1(const UnicodeString& Name, const Args& A) {
  if (Name == u"INTTOSTR") return Variant(IntToStr(A.I64(0)));
  if (Name == u"FLOATTOSTR") return Variant(FloatToStr(A.F(0)));
  if (Name == u"DATETOSTR") return Variant(DateToStr(A.F(0)));
  if (Name == u"TIMETOSTR") return Variant(TimeToStr(A.F(0)));
  if (Name == u"DATETIMETOSTR") return Variant(DateTimeToStr(A.F(0)));
  if (Name == u"BOOLTOSTR") return Variant(UnicodeString(A.B(0) ? u"-1" : u"0"));
  return Variant(0);
}

Variant Group2(const UnicodeString& Name, const Args& A) {
  if (Name == u"STRTOINT") return Variant(StrToInt(A.S(0)));
  if (Name == u"STRTOINT64") return Variant(StrToInt64(A.S(0)));
  if (Name == u"STRTOFLOAT") return Variant(StrToFloat(A.S(0)));
  if (Name == u"STRTODATE") return Variant(StrToDate(A.S(0)));
  if (Name == u"STRTOTIME") return Variant(StrToTime(A.S(0)));
  if (Name == u"STRTODATETIME") return Variant(StrToDateTime(A.S(0)));
  if (Name == u"STRTOBOOL") return Variant(fsToBool(A.V(0)));
  return Variant(0);
}

Variant Group3(const UnicodeString& Name, const Args& A) {
  if (Name == u"FORMAT") {
    std::vector<Variant> List;
    Variant Arr = A.V(1);
    // The elements are taken by the array's own bounds, which need not start at 0. A second
    // argument that is no array leaves the list empty.
    if (fsIsArray(Arr)) {
      const int Low = fsArrayLow(Arr, 1), High = fsArrayHigh(Arr, 1);
      for (int i = Low; i <= High; ++i) List.push_back(fsArrayGet(Arr, &i, 1));
    }
    return Variant(Format(A.S(0), List));
  }
  if (Name == u"FORMATFLOAT") return Variant(FormatFloat(A.S(0), A.F(1)));
  if (Name == u"FORMATDATETIME") return Variant(FormatDateTime(A.S(0), A.F(1)));
  if (Name == u"FORMATMASKTEXT") return Variant(fsFormatMaskText(A.S(0), A.S(1)));
  return Variant(0);
}

Variant Group4(const UnicodeString& Name, const Args& A) {
  if (Name == u"ENCODEDATE") return Variant::FromDate(EncodeDate(A.I(0), A.I(1), A.I(2)));
  if (Name == u"DECODEDATE") {
    uint16_t Y, M, D;
    DecodeDate(A.F(0), Y, M, D);
    A.Set(1, Variant(Y));
    A.Set(2, Variant(M));
    A.Set(3, Variant(D));
    return fsNull();
  }
  if (Name == u"ENCODETIME") return Variant::FromDate(EncodeTime(A.I(0), A.I(1), A.I(2), A.I(3)));
  if (Name == u"DECODETIME") {
    uint16_t H, M, S, MS;
    DecodeTime(A.F(0), H, M, S, MS);
    A.Set(1, Variant(H));
    A.Set(2, Variant(M));
    A.Set(3, Variant(S));
    A.Set(4, Variant(MS));
    return fsNull();
  }
  if (Name == u"DATE") return Variant::FromDate(Date());
  if (Name == u"TIME") return Variant::FromDate(Time());
  if (Name == u"NOW") return Variant::FromDate(Now());
  if (Name == u"DAYOFWEEK") return Variant(DayOfWeek(A.F(0)));
  if (Name == u"ISLEAPYEAR") return Variant(IsLeapYear(A.I(0)));
  if (Name == u"DAYSINMONTH") {
    static const int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int Year = A.I(0), Month = A.I(1);
    // Checked before the table is indexed, with month 1 at index 0. DaysInMonth(2024, 2) reads
    // Days[1] = 28 and adds one for the leap year, giving 29.
    if (Month < 1 || Month > 12)
      throw EConvertError(Utf8ToUnicode("Invalid month: " + std::to_string(Month)));
    int R = Days[Month - 1];
    if (Month == 2 && IsLeapYear(Year)) ++R;
    return Variant(R);
  }
  return Variant(0);
}

Variant Group5(const UnicodeString& Name, const Args& A) {
  if (Name == u"LENGTH") {
    Variant V = A.V(0);
    // The bounds are inclusive: 0 to 4 gives 5, and the empty array 0 to -1 gives 0. Other values
    // are measured as text, so Length(123) is 3.
    if (fsIsArray(V)) return Variant(fsArrayHigh(V, 1) - fsArrayLow(V, 1) + 1);
    return Variant(static_cast<int32_t>(fsToStr(V).size()));
  }
  if (Name == u"COPY") return Variant(Copy(A.S(0), A.I64(1), A.I64(2)));
  if (Name == u"POS") return Variant(Pos(A.S(0), A.S(1)));
  if (Name == u"DELETE" || Name == u"DELETESTR") {
    // The text is edited in a local and has to be stored back, or the script's variable would keep
    // its old value.
    UnicodeString S = A.S(0);
    Delete(S, A.I64(1), A.I64(2));
    A.Set(0, Variant(S));
    return fsNull();
  }
  if (Name == u"INSERT") {
    // Here the target is the second parameter, so argument 1 is the one read, changed and stored.
    UnicodeString S2 = A.S(1);
    Insert(A.S(0), S2, A.I(2));
    A.Set(1, Variant(S2));
    return fsNull();
  }
  if (Name == u"UPPERCASE") return Variant(AnsiUpperCase(A.S(0)));
  if (Name == u"LOWERCASE") return Variant(AnsiLowerCase(A.S(0)));
  if (Name == u"TRIM") return Variant(Trim(A.S(0)));
  if (Name == u"NAMECASE") {
    // Lower-cases the whole text first, then raises the first character and each one after a
    // blank: "hELLO big-world" becomes "Hello Big-world".
    UnicodeString S = AnsiLowerCase(A.S(0));
    for (size_t i = 0; i < S.size(); ++i)
      if (i == 0 || S[i - 1] == u' ') S[i] = AnsiUpperChar(S[i]);
    return Variant(S);
  }
  if (Name == u"COMPARETEXT") return Variant(AnsiCompareText(A.S(0), A.S(1)));
  // The code is cut to 16 bits, so 65601 (0x10041) gives "A" just as 65 does.
  if (Name == u"CHR") return Variant(UnicodeString(1, static_cast<char16_t>(A.I(0))));
  if (Name == u"ORD") {
    UnicodeString S = A.S(0);
    if (S.empty()) throw EConvertError("Ord of an empty text");
    return Variant(static_cast<int32_t>(S[0]));
  }
  if (Name == u"SETLENGTH") {
    Variant V = A.V(0);
    int32_t L = A.I(1);
    if (L < 0) L = 0;
    if (fsIsString(V)) {
      UnicodeString S = fsToStr(V);
      // The limit is checked before the resize, so an oversized request is refused before memory
      // is taken for it. Added characters are blanks.
      fsCheckSize(L, kfsMaxStringLength);
      S.resize(static_cast<size_t>(L), u' ');
      A.Set(0, Variant(S));
    } else {
      // A value that is neither text nor array is replaced by an empty one-dimensional array.
      // fsArrayRedim takes the new upper bound, so for an array from 0, L = 3 gives the elements 0
      // to 2, and L = 0 gives the bound -1, which is empty.
      if (!fsIsArray(V)) V = fsArrayCreate({{0, -1}});
      fsArrayRedim(V, L - 1);
      A.Set(0, V);
    }
    return fsNull();
  }
  return Variant(0);
}

Variant Group6(const UnicodeString& Name, const Args& A) {
  // ValidInt and Pi come before the shared argument read below: ValidInt must accept text that is
  // no number, and Pi has no argument to read.
  if (Name == u"VALIDINT") {
    int32_t V;
    return Variant(TryStrToInt(A.S(0), V));
  }
  if (Name == u"PI") return Variant(3.141592653589793);
  const double X = A.M(0);
  if (Name == u"ROUND") return Variant(static_cast<int64_t>(Round(X)));
  if (Name == u"TRUNC") return Variant(static_cast<int64_t>(Trunc(X)));
  if (Name == u"INT") return Variant(Int(X));
  if (Name == u"FRAC") return Variant(Frac(X));
  if (Name == u"SQRT") {
    // std::sqrt would return NaN for a negative number; raising lets a script's handler see the
    // error.
    if (X < 0) InvalidOp();
    return Variant(std::sqrt(X));
  }
  if (Name == u"ABS") return Variant(std::fabs(X));
  if (Name == u"SIN") return Variant(std::sin(X));
  if (Name == u"COS") return Variant(std::cos(X));
  if (Name == u"ARCTAN") return Variant(std::atan(X));
  if (Name == u"TAN") return Variant(std::sin(X) / std::cos(X));
  if (Name == u"EXP") {
    const double R = std::exp(X);
    // An infinite result from a finite argument is an overflow, as with Exp(710); an argument that
    // is infinite already passes its result through.
    if (std::isinf(R) && !std::isinf(X)) Overflow();
    return Variant(R);
  }
  if (Name == u"LN") {
    // Both cases are tested before std::log, which would give NaN below zero and minus infinity at
    // zero.
    if (X < 0) InvalidOp();
    if (X == 0) throw EZeroDivide("Floating point division by zero");
    return Variant(std::log(X));
  }
  return Variant(0);
}

Variant Group7(const UnicodeString& Name, const Args& A) {
  if (Name == u"VARTOSTR") return Variant(VarToStr(A.V(0)));
  if (Name == u"INC") {
    // fsAdd gets the Variants themselves, so the result is not forced to Integer here. The step of
    // 1 for a call without a second argument comes from the default in the declaration.
    A.Set(0, fsAdd(A.V(0), A.V(1)));
    return fsNull();
  }
  if (Name == u"DEC") {
    A.Set(0, fsSub(A.V(0), A.V(1)));
    return fsNull();
  }
  if (Name == u"RAISEEXCEPTION") throw Exception(A.S(0));
  if (Name == u"SHOWMESSAGE") {
    if (fsShowMessageHook()) fsShowMessageHook()(VarToStr(A.V(0)));
    return fsNull();
  }
  if (Name == u"RANDOMIZE") {
    Randomize();
    return fsNull();
  }
  if (Name == u"RANDOM") return Variant(Random());
  if (Name == u"VALIDFLOAT") {
    double V;
    return Variant(TryStrToFloat(A.S(0), V));
  }
  if (Name == u"VALIDDATE") {
    Variant V = A.V(0);
    // A date value is turned into text first, so that it passes through the same parser as a text
    // argument.
    UnicodeString Text = fsIsDate(V) ? DateToStr(V.AsDate()) : fsToStr(V);
    TDateTime D;
    return Variant(TryStrToDate(Text, D));
  }
  if (Name == u"EXTRACTFILEPATH") {
    UnicodeString F = A.S(0);
    // The separator stays in the result: "C:\dir\a.txt" gives "C:\dir\" and "C:a.txt" gives "C:".
    size_t P = F.find_last_of(u"\\:/");
    return Variant(P == UnicodeString::npos ? UnicodeString() : F.substr(0, P + 1));
  }
  if (Name == u"CREATEOLEOBJECT") return fsCreateOleObject(A.S(0));
  if (Name == u"VARARRAYCREATE") {
    Variant B = A.V(0);
    std::vector<int> Bounds;
    // The bounds are gathered into a plain integer list and checked before the array is created.
    // An argument that is no array leaves the list empty for the check to judge.
    if (fsIsArray(B)) {
      const int Low = fsArrayLow(B, 1), High = fsArrayHigh(B, 1);
      for (int i = Low; i <= High; ++i) Bounds.push_back(fsToInt(fsArrayGet(B, &i, 1)));
    }
    fsCheckArrayBounds(Bounds);
    return VarArrayCreate(Bounds, static_cast<TVarType>(A.I(1)));
  }
  if (Name == u"VARTYPE") return Variant(fsVarType(A.V(0)));
  return Variant(0);
}

using GroupFn = Variant (*)(const UnicodeString&, const Args&);

// Adapts a group function to the engine's event type. Just the function pointer is captured, so
// the handlers carry no state between calls.
TfsCallMethodNewEvent Dispatch(GroupFn Fn) {
  return [Fn](void*, const TfsClassVariable*, const UnicodeString& Name, TfsMethodHelper* Caller) {
    return Fn(Name, Args{Caller});
  };
}

}  // namespace

TfsSysFunctions::TfsSysFunctions(TfsScript* AScript) : TfsRTTIModule(AScript) {
  TfsScript* S = AScript;
  // Types come first because the constants, variables and declarations below name them. Several
  // names share one kind: Byte and Word are fvtInt like Integer, so no narrower range is expressed
  // here, and the date types are fvtFloat.
  S->AddType(u"Byte", fvtInt);
  S->AddType(u"Word", fvtInt);
  S->AddType(u"Integer", fvtInt);
  S->AddType(u"Int64", fvtInt64);
  S->AddType(u"Longint", fvtInt);
  S->AddType(u"Cardinal", fvtInt);
  S->AddType(u"TColor", fvtInt);
  S->AddType(u"TAlphaColor", fvtInt);
  S->AddType(u"Boolean", fvtBool);
  S->AddType(u"Real", fvtFloat);
  S->AddType(u"Single", fvtFloat);
  S->AddType(u"Double", fvtFloat);
  S->AddType(u"Extended", fvtFloat);
  S->AddType(u"Currency", fvtFloat);
  S->AddType(u"TDate", fvtFloat);
  S->AddType(u"TTime", fvtFloat);
  S->AddType(u"TDateTime", fvtFloat);
  S->AddType(u"Char", fvtChar);
  S->AddType(u"String", fvtString);
  S->AddType(u"Variant", fvtVariant);
  S->AddType(u"Pointer", fvtVariant);
  S->AddType(u"Array", fvtArray);
  S->AddType(u"Constructor", fvtConstructor);

  S->AddConst(u"True", u"Boolean", Variant(true));
  S->AddConst(u"False", u"Boolean", Variant(false));
  // nil is the number 0, whereas Null is the Null Variant, so the two are different values.
  S->AddConst(u"nil", u"Variant", Variant(0));
  S->AddConst(u"Null", u"Variant", fsNull());

  S->Add(u"__StringHelper", new TfsStringHelper());
  S->Add(u"__ArrayHelper", new TfsArrayHelper(u"__ArrayHelper", -1, fvtVariant, u""));

  S->AddVariable(u"ExceptionClassName", u"String", Variant(UnicodeString()));
  S->AddVariable(u"ExceptionMessage", u"String", Variant(UnicodeString()));

  // The table below stores the addresses of these locals, so it must stay a local too; as a static
  // it would point to dead objects after the first construction.
  const auto G1 = Dispatch(Group1), G2 = Dispatch(Group2), G3 = Dispatch(Group3), G4 = Dispatch(Group4),
             G5 = Dispatch(Group5), G6 = Dispatch(Group6), G7 = Dispatch(Group7);
  struct Fn {
    const char16_t* Syntax;
    const UnicodeString* Category;
    const TfsCallMethodNewEvent* Group;
  };
  // The name in the syntax text, in upper case, must have a branch in the group function given in
  // the same row. Category and group are independent: VarToStr is listed under FCatConv but
  // handled by Group7, and ValidInt under FCatOther but handled by Group6.
  const Fn Functions[] = {
      {u"function IntToStr(i: Integer): String", &FCatConv, &G1},
      {u"function FloatToStr(e: Extended): String", &FCatConv, &G1},
      {u"function DateToStr(e: Extended): String", &FCatConv, &G1},
      {u"function TimeToStr(e: Extended): String", &FCatConv, &G1},
      {u"function DateTimeToStr(e: Extended): String", &FCatConv, &G1},
      {u"function BoolToStr(B: Boolean): string;", &FCatConv, &G1},
      {u"function VarToStr(v: Variant): String", &FCatConv, &G7},
      {u"function StrToInt(s: String): Integer", &FCatConv, &G2},
      {u"function StrToInt64(s: String): Int64", &FCatConv, &G2},
      {u"function StrToFloat(s: String): Extended", &FCatConv, &G2},
      {u"function StrToDate(s: String): Extended", &FCatConv, &G2},
      {u"function StrToTime(s: String): Extended", &FCatConv, &G2},
      {u"function StrToDateTime(s: String): Extended", &FCatConv, &G2},
      {u"function StrToBool(const S: string): Boolean;", &FCatConv, &G2},
      {u"function Format(Fmt: String; Args: array): String", &FCatFormat, &G3},
      {u"function FormatFloat(Fmt: String; Value: Extended): String", &FCatFormat, &G3},
      {u"function FormatDateTime(Fmt: String; DateTime: TDateTime): String", &FCatFormat, &G3},
      {u"function FormatMaskText(EditMask: string; Value: string): string", &FCatFormat, &G3},
      {u"function EncodeDate(Year, Month, Day: Word): TDateTime", &FCatDate, &G4},
      {u"procedure DecodeDate(Date: TDateTime; var Year, Month, Day: Word)", &FCatDate, &G4},
      {u"function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime", &FCatDate, &G4},
      {u"procedure DecodeTime(Time: TDateTime; var Hour, Min, Sec, MSec: Word)", &FCatDate, &G4},
      {u"function Date: TDateTime", &FCatDate, &G4},
      {u"function Time: TDateTime", &FCatDate, &G4},
      {u"function Now: TDateTime", &FCatDate, &G4},
      {u"function DayOfWeek(aDate: TDateTime): Integer", &FCatDate, &G4},
      {u"function IsLeapYear(Year: Word): Boolean", &FCatDate, &G4},
      {u"function DaysInMonth(nYear, nMonth: Integer): Integer", &FCatDate, &G4},
      {u"function Length(s: Variant): Integer", &FCatStr, &G5},
      {u"function Copy(s: String; from, count: Integer): String", &FCatStr, &G5},
      {u"function Pos(substr, s: String): Integer", &FCatStr, &G5},
      {u"procedure Delete(var s: String; from, count: Integer)", &FCatStr, &G5},
      {u"procedure DeleteStr(var s: String; from, count: Integer)", &FCatStr, &G5},
      {u"procedure Insert(s: String; var s2: String; pos: Integer)", &FCatStr, &G5},
      {u"function Uppercase(s: String): String", &FCatStr, &G5},
      {u"function Lowercase(s: String): String", &FCatStr, &G5},
      {u"function Trim(s: String): String", &FCatStr, &G5},
      {u"function NameCase(s: String): String", &FCatStr, &G5},
      {u"function CompareText(s, s1: String): Integer", &FCatStr, &G5},
      {u"function Chr(i: Integer): Char", &FCatStr, &G5},
      {u"function Ord(ch: Char): Integer", &FCatStr, &G5},
      {u"procedure SetLength(var S: Variant; L: Integer)", &FCatStr, &G5},
      {u"function Round(e: Extended): Integer", &FCatMath, &G6},
      {u"function Trunc(e: Extended): Integer", &FCatMath, &G6},
      {u"function Int(e: Extended): Integer", &FCatMath, &G6},
      {u"function Frac(X: Extended): Extended", &FCatMath, &G6},
      {u"function Sqrt(e: Extended): Extended", &FCatMath, &G6},
      {u"function Abs(e: Extended): Extended", &FCatMath, &G6},
      {u"function Sin(e: Extended): Extended", &FCatMath, &G6},
      {u"function Cos(e: Extended): Extended", &FCatMath, &G6},
      {u"function ArcTan(X: Extended): Extended", &FCatMath, &G6},
      {u"function Tan(X: Extended): Extended", &FCatMath, &G6},
      {u"function Exp(X: Extended): Extended", &FCatMath, &G6},
      {u"function Ln(X: Extended): Extended", &FCatMath, &G6},
      {u"function Pi: Extended", &FCatMath, &G6},
      {u"procedure Inc(var i: Integer; incr: Integer = 1)", &FCatOther, &G7},
      {u"procedure Dec(var i: Integer; decr: Integer = 1)", &FCatOther, &G7},
      {u"procedure RaiseException(Param: String)", &FCatOther, &G7},
      {u"procedure ShowMessage(Msg: Variant)", &FCatOther, &G7},
      {u"procedure Randomize", &FCatOther, &G7},
      {u"function Random: Extended", &FCatOther, &G7},
      {u"function ValidInt(cInt: String): Boolean", &FCatOther, &G6},
      {u"function ValidFloat(cFlt: String): Boolean", &FCatOther, &G7},
      {u"function ValidDate(cDate: String): Boolean", &FCatOther, &G7},
      {u"function ExtractFilePath(const FileName: string): string;", &FCatOther, &G7},
      {u"function CreateOleObject(ClassName: String): Variant", &FCatOther, &G7},
      {u"function VarArrayCreate(Bounds: Array; Typ: Integer): Variant", &FCatOther, &G7},
      {u"function VarType(V: Variant): Integer", &FCatOther, &G7},
  };
  for (const Fn& F : Functions) S->AddMethod(F.Syntax, *F.Group, *F.Category, UnicodeString());

  struct Const {
    const char16_t* Name;
    int Value;
  };
  // The platform's numbering of Variant types. varArray is a flag added to an element type: 8192 +
  // 12 stands for an array of Variants, and masking 8204 with varTypeMask gives 12 again.
  static const Const Consts[] = {
      {u"varEmpty", 0},      {u"varNull", 1},     {u"varSmallint", 2}, {u"varInteger", 3},  {u"varSingle", 4},
      {u"varDouble", 5},     {u"varCurrency", 6}, {u"varDate", 7},     {u"varOleStr", 8},   {u"varDispatch", 9},
      {u"varError", 10},     {u"varBoolean", 11}, {u"varVariant", 12}, {u"varUnknown", 13}, {u"varShortInt", 16},
      {u"varByte", 17},      {u"varWord", 18},    {u"varLongWord", 19}, {u"varInt64", 20},  {u"varStrArg", 72},
      {u"varString", 256},   {u"varAny", 257},    {u"varTypeMask", 4095}, {u"varArray", 8192},
      {u"varByRef", 16384},
  };
  for (const Const& C : Consts) S->AddConst(C.Name, u"Integer", Variant(C.Value));
}

// ---------------------------------------------------------------- edit masks

UnicodeString fsFormatMaskText(const UnicodeString& EditMask, const UnicodeString& Value) {
  // Cuts the trailing sections off the mask, then walks the rest once while V moves through the
  // value. The mask sets the shape of the result, so a short value is filled up with Blank and
  // surplus characters are dropped.
  UnicodeString Mask = EditMask;
  bool SaveLiterals = true;
  char16_t Blank = u'_';
  // trailing ";save;blank" sections
  size_t Semi = Mask.rfind(u';');
  // A semicolon after a backslash belongs to the mask. With "00/00;1;_" the last semicolon is at
  // index 7 and the one before at 5, so Save is "1", Blank is "_" and the mask becomes "00/00".
  if (Semi != UnicodeString::npos && Semi > 0 && Mask[Semi - 1] != u'\\') {
    size_t Semi2 = Mask.rfind(u';', Semi - 1);
    if (Semi2 != UnicodeString::npos && (Semi2 == 0 || Mask[Semi2 - 1] != u'\\')) {
      UnicodeString Save = Mask.substr(Semi2 + 1, Semi - Semi2 - 1);
      if (Semi + 1 < Mask.size()) Blank = Mask[Semi + 1];
      SaveLiterals = Save != u"0";
      Mask = Mask.substr(0, Semi2);
    } else {
      // A single section is the save flag: "00;0" turns SaveLiterals off and keeps the default
      // Blank.
      UnicodeString Save = Mask.substr(Semi + 1);
      SaveLiterals = Save != u"0";
      Mask = Mask.substr(0, Semi);
    }
  }
  auto IsDigit = [](char16_t C) { return C >= u'0' && C <= u'9'; };
  // A letter is recognised by having two cases, so characters of scripts without case do not pass
  // an L or A field.
  auto IsLetter = [](char16_t C) { return AnsiUpperChar(C) != AnsiLowerChar(C); };
  UnicodeString Out;
  size_t V = 0;
  int CaseMode = 0;  // 1 upper, -1 lower
  for (size_t i = 0; i < Mask.size(); ++i) {
    char16_t M = Mask[i];
    if (M == u'!') continue;
    if (M == u'>') {
      CaseMode = (i + 1 < Mask.size() && Mask[i + 1] == u'<') ? (++i, 0) : 1;
      continue;
    }
    if (M == u'<') {
      CaseMode = -1;
      continue;
    }
    bool Literal = false;
    // The escape makes the next mask character plain text, even a field or case character; a
    // backslash at the very end stands for itself.
    if (M == u'\\' && i + 1 < Mask.size()) {
      M = Mask[++i];
      Literal = true;
    }
    const bool IsField = !Literal && UnicodeString(u"LlAaCc09#").find(M) != UnicodeString::npos;
    if (!IsField) {
      Out.push_back(M);
      // With SaveLiterals on, the value may hold the literal or lack it: both "12/34" and "1234"
      // give "12/34" with the mask "00/00". In the second case "3" does not match "/", so V stays
      // and the digit is left for the next field.
      if (SaveLiterals && V < Value.size() && Value[V] == M) ++V;
      continue;
    }
    // A field uses up a value character even when that character is then rejected. After the
    // value's end Blank takes its place: "12" in "00/00" gives "12/__".
    char16_t C = V < Value.size() ? Value[V++] : Blank;
    bool Ok;
    switch (M) {
      case u'L':
      case u'l': Ok = IsLetter(C); break;
      case u'A':
      case u'a': Ok = IsLetter(C) || IsDigit(C); break;
      case u'0':
      case u'9': Ok = IsDigit(C); break;
      case u'#': Ok = IsDigit(C) || C == u'+' || C == u'-'; break;
      default: Ok = true; break;
    }
    // A blank in the value stays a blank where the field rejects it; other rejected characters
    // become Blank, so "1x" in "00" gives "1_".
    if (!Ok) C = C == u' ' ? u' ' : Blank;
    if (CaseMode > 0) C = AnsiUpperChar(C);
    else if (CaseMode < 0) C = AnsiLowerChar(C);
    Out.push_back(C);
  }
  return Out;
}

}  // namespace vemora
