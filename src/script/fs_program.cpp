/*
 * Holds the run-time items of a script: variables, parameters, procedures, index helpers and the
 * designators that join them into access paths. A designator walks its steps in EvaluatePath,
 * where each step's value becomes the parent of the next and arguments are copied into the
 * parameters of the item called. A procedure keeps its parameters and locals in one shared set of
 * items, so a recursive call must save them before its arguments are assigned and restore them
 * afterwards. Finalize recognises simple paths, for which the fast designators skip the general
 * walk. Small storage classes at the top keep item lists, names and source positions compact.
 */
#include "script/fs_program.h"

#include <algorithm>
#include <new>

#include "platform/rtl/Exception.h"
#include "platform/rtl/StackGuard.h"
#include "script/fs_builder.h"
#include "script/fs_classes.h"
#include "script/fs_expression.h"
#include "script/fs_script.h"
#include "script/fs_statements.h"
#include "script/fs_value.h"

namespace vemora {

// ---------------------------------------------------------------- TfsItemVector

static_assert(sizeof(TfsItemList*) <= 8 && alignof(TfsItemList*) <= 8, "items follow an eight-byte header");

TfsItemVector::iterator TfsItemVector::insert(iterator At, TfsItemList* Item) {
  // The position is turned into an index before the block can be replaced, because At points into
  // the old block. Callers must go on with the returned iterator; earlier ones are invalid after
  // growth.
  const size_t Index = FBlock ? static_cast<size_t>(At - Data()) : 0;
  const size_t Size = size();
  if (!FBlock || FBlock->Size == FBlock->Capacity) {
    if (Size >= UINT32_MAX / 2) throw std::bad_alloc();
    // Capacity doubles from one, so adding five items one by one allocates blocks of 1, 2, 4 and
    // 8. The limit above keeps the doubled number within the 32-bit header fields.
    const size_t Capacity = Size == 0 ? 1 : Size * 2;
    auto* Block = static_cast<TBlock*>(::operator new(sizeof(TBlock) + Capacity * sizeof(TfsItemList*)));
    Block->Size = static_cast<uint32_t>(Size);
    Block->Capacity = static_cast<uint32_t>(Capacity);
    if (Size != 0)
      std::copy(Data(), Data() + Size, reinterpret_cast<TfsItemList**>(Block + 1));
    ::operator delete(FBlock);
    FBlock = Block;
  }
  TfsItemList** D = Data();
  // Source and target overlap by all but one slot, so the tail is moved from its end; a forward
  // copy would overwrite entries before they were read.
  std::copy_backward(D + Index, D + Size, D + Size + 1);
  D[Index] = Item;
  ++FBlock->Size;
  return D + Index;
}

// At must point at an existing entry. The item itself is not deleted and the block keeps its
// capacity, so later insertions can reuse the slot.
TfsItemVector::iterator TfsItemVector::erase(iterator At) {
  TfsItemList** D = Data();
  std::copy(At + 1, D + FBlock->Size, At);
  --FBlock->Size;
  return At;
}

// ---------------------------------------------------------------- TfsItemList

TfsItemList::~TfsItemList() { TfsItemList::Clear(); }

void TfsItemList::Clear() {
  // Taken out before it is freed, so an item whose destructor looks at this list never
  // meets a dangling entry. Reversed once and taken from the back: taking each from the
  // front moved the rest of the list every time, quadratic in a long program's statements.
  std::reverse(FItems.begin(), FItems.end());
  while (!FItems.empty()) {
    TfsItemList* Item = FItems.back();
    FItems.pop_back();
    delete Item;
  }
}

// Unlinks the item without deleting it, which leaves ownership with the caller; an item that is
// not in the list is ignored. The destructor of TfsProcVariable depends on this to keep its
// parameters from being freed twice.
void TfsItemList::Remove(TfsItemList* Item) {
  auto It = std::find(FItems.begin(), FItems.end(), Item);
  if (It != FItems.end()) FItems.erase(It);
}

// ---------------------------------------------------------------- TfsCustomVariable

// ---------------------------------------------------------------- compact texts

namespace {

const UnicodeString& NoText() {
  static const UnicodeString None;
  return None;
}

// Digits of a number below 2^31 as written back by Get: no sign, no leading zero.
bool ReadPosNumber(const UnicodeString& Text, size_t From, size_t To, uint64_t& Value) {
  // Nine digits at most give 999999999, which stays below 2^31 and so fits the 31 bits a column
  // has in the packed form.
  if (To <= From || To - From > 9) return false;
  // A leading zero would be lost when the number is written back, so a text such as "012:5" is
  // refused here and kept as a string.
  if (Text[From] == u'0' && To - From > 1) return false;
  Value = 0;
  for (size_t i = From; i < To; ++i) {
    if (Text[i] < u'0' || Text[i] > u'9') return false;
    Value = Value * 10 + static_cast<uint64_t>(Text[i] - u'0');
  }
  return true;
}

// Digits come out lowest first and are appended in reverse. The loop body runs once even for zero,
// giving "0", and twenty places hold the largest 64-bit value.
void AppendNumber(UnicodeString& Text, uint64_t Value) {
  char16_t Digits[20];
  int n = 0;
  do {
    Digits[n++] = static_cast<char16_t>(u'0' + Value % 10);
    Value /= 10;
  } while (Value != 0);
  while (n > 0) Text += Digits[--n];
}

}  // namespace

const UnicodeString& TfsSparseText::Get() const { return FBlock ? FBlock->Text : NoText(); }

void TfsSparseText::Set(const UnicodeString& Value) {
  // An equal text keeps the current block, which may be shared. The early return also covers a
  // Value that refers to this block's own text, which Release could otherwise free before it is
  // copied.
  if (FBlock && FBlock->Text == Value) return;
  Release();
  if (!Value.empty()) FBlock = new TBlock{{1}, Value};
}

void TfsSparseText::Release() {
  // The holder that brings the count from one to zero deletes the block. The acquire-release order
  // makes the other holders' earlier accesses complete before that deletion.
  if (FBlock && FBlock->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete FBlock;
  FBlock = nullptr;
}

static_assert(sizeof(void*) <= sizeof(uint64_t) && alignof(UnicodeString) >= 2,
              "a source position keeps either two numbers or an aligned pointer");

void TfsSourcePos::Set(const UnicodeString& Text) {
  Release();
  if (Text.empty()) return;
  const size_t Colon = Text.find(u':');
  uint64_t Line = 0, Column = 0;
  if (Colon != UnicodeString::npos && ReadPosNumber(Text, 0, Colon, Line) &&
      ReadPosNumber(Text, Colon + 1, Text.size(), Column)) {
    // The line goes into the upper half, the column into bits 1 to 31, and bit 0 marks the packed
    // form. For "12:5" the upper half is 12 and the lower half is 5 * 2 + 1 = 11.
    FBits = Line << 32 | Column << 1 | 1;
    return;
  }
  // Any other text is kept whole on the heap. Its address is even because of the alignment
  // asserted above, so bit 0 stays clear and tells the two forms apart.
  FBits = reinterpret_cast<uintptr_t>(new UnicodeString(Text));
}

UnicodeString TfsSourcePos::Get() const {
  if (FBits == 0) return UnicodeString();
  if ((FBits & 1) == 0) return *reinterpret_cast<const UnicodeString*>(static_cast<uintptr_t>(FBits));
  UnicodeString Text;
  AppendNumber(Text, FBits >> 32);
  Text += u':';
  // Masks off the line and shifts out the marker bit: a lower half of 11 gives column 5 again.
  AppendNumber(Text, (FBits & 0xFFFFFFFFu) >> 1);
  return Text;
}

void TfsSourcePos::Release() {
  if (FBits != 0 && (FBits & 1) == 0) delete reinterpret_cast<UnicodeString*>(static_cast<uintptr_t>(FBits));
  FBits = 0;
}

// Overwrites FBits without releasing it, so this position must hold no heap text when it is
// called. A heap text is duplicated because Release deletes it without any count of users; packed
// numbers are simply copied.
void TfsSourcePos::CopyFrom(const TfsSourcePos& Other) {
  if (Other.FBits != 0 && (Other.FBits & 1) == 0)
    FBits = reinterpret_cast<uintptr_t>(
        new UnicodeString(*reinterpret_cast<const UnicodeString*>(static_cast<uintptr_t>(Other.FBits))));
  else
    FBits = Other.FBits;
}

TfsCustomVariable::TfsCustomVariable(const UnicodeString& AName, TfsVarType ATyp, const UnicodeString& ATypeName)
    : FTypeName(ATypeName), FValue(fsNull()), FTyp(ATyp) {
  SetNames(AName);
}

// An unnamed item, such as an index parameter, carries no name block at all. The uppercase form is
// computed here once, so both names must be changed together through this method.
void TfsCustomVariable::SetNames(const UnicodeString& AName) {
  if (AName.empty()) {
    FNames.reset();
    return;
  }
  if (!FNames) FNames = std::make_unique<TNames>();
  FNames->Name = AName;
  FNames->Uppercase = fsUpperName(AName);
}

const UnicodeString& TfsCustomVariable::Name() const { return FNames ? FNames->Name : NoText(); }

const UnicodeString& TfsCustomVariable::UppercaseName() const { return FNames ? FNames->Uppercase : NoText(); }

const UnicodeString& TfsCustomVariable::SourceUnit() const {
  return FCold ? FCold->SourceUnit : NoText();
}

const TfsGetVariableValueEvent& TfsCustomVariable::OnGetVarValue() const {
  // The result is a reference, so an item without a cold block needs an empty event that outlives
  // the call.
  static const TfsGetVariableValueEvent None;
  return FCold ? FCold->OnGetVarValue : None;
}

void TfsCustomVariable::SetValue(const Variant& Value) {
  // Stores the value as given, without converting it to the item's type; parameters rely on that.
  // Writing to a read-only item is silently ignored.
  if (!FIsReadOnly) FValue = Value;
}

Variant* TfsCustomVariable::PValue() {
  // The caller may write through the returned pointer, so a variable is touched first, just as its
  // SetValue does before a change. Such a write bypasses both type conversion and the read-only
  // check.
  if (FItemKind & ikVariable) static_cast<TfsVariable*>(this)->Touch();
  return &FValue;
}

Variant TfsCustomVariable::GetValue() { return FValue; }

// The cast is unchecked: this may be called only on items whose list holds parameters, with an
// index below Count().
TfsParamItem* TfsCustomVariable::GetParam(int Index) const { return static_cast<TfsParamItem*>(FItems[Index]); }

UnicodeString TfsCustomVariable::GetFullTypeName() const { return fsFullTypeName(FTyp, FTypeName.Get()); }

UnicodeString fsFullTypeName(TfsVarType Typ, const UnicodeString& TypeName) {
  switch (Typ) {
    case fvtInt: return u"Integer";
    case fvtBool: return u"Boolean";
    case fvtFloat: return u"Extended";
    case fvtChar: return u"Char";
    case fvtString: return u"String";
    case fvtClass:
    case fvtEnum: return TypeName;
    case fvtArray: return u"Array";
    case fvtInt64: return u"Int64";
    case fvtVariant:
    case fvtConstructor: return u"Variant";
  }
  return u"Variant";
}

int TfsCustomVariable::GetNumberOfRequiredParams() const {
  int N = 0;
  for (int i = 0; i < Count(); ++i)
    if (!GetParam(i)->IsOptional()) ++N;
  return N;
}

// ---------------------------------------------------------------- TfsVariable

namespace {

Variant ConvertByType(const Variant& Value, TfsVarType Typ) {
  switch (Typ) {
    case fvtInt: return Variant(fsToInt(Value));
    case fvtBool: return Variant(fsToBool(Value));
    // A date stays a date in a float variable; turning it into a plain number would lose the kind
    // that tells it from other floats.
    case fvtFloat: return fsIsDate(Value) ? Value : Variant(fsToFloat(Value));
    case fvtString: return Variant(fsToStr(Value));
    case fvtInt64: return Variant(fsToInt64(Value));
    case fvtEnum: return fsSetValue(Value);
    // The remaining types, among them variants, classes, arrays and characters, take the value
    // unchanged.
    default: return Value;
  }
}

}  // namespace

// Gives the value from before a change to the keepers waiting on this variable, from the innermost
// outwards. One that has already taken a value is left alone, since that value is the older one it
// needs.
void TfsVariable::KeepOld() {
  const Variant Old = Stored();
  for (TKeep* K = FKeep; K; K = K->FOuter)
    if (!K->FTaken) {
      K->FSaved = Old;
      K->FTaken = true;
    }
  // The chain is emptied once served, so further writes have no keepers to visit until new ones
  // are attached.
  FKeep = nullptr;
}

void TfsVariable::SetValue(const Variant& Value) {
  if (FIsReadOnly) return;
  // Must come before the assignment, while the old value can still be kept.
  Touch();
  if (FTyp == fvtInt && Value.VType() == varInteger) {
    FValue = Value;  // already of the variable's type
    return;
  }
  FValue = ConvertByType(Value, FTyp);
}

Variant TfsVariable::GetValue() {
  if (HasGetter()) {
    Variant Result = FCold->OnGetVarValue(Name(), FTyp, FValue);
    // A Null from the event means that it has no answer for this name, and the stored value is
    // used instead.
    if (!fsIsNull(Result)) return Result;
  }
  return FValue;
}

bool TfsVariable::AppendInPlace(UnicodeStringView Text) {
  // False means nothing was changed and the caller has to assign the joined text in the ordinary
  // way. The held value must already be a string, and with a getter the stored text may differ
  // from what the script reads, so appending to it could give another result.
  if (FIsReadOnly || HasGetter() || FValue.VType() != varUString) return false;
  if (FTyp != fvtVariant && FTyp != fvtString) return false;
  Touch();
  FValue.AppendToUString(Text);
  return true;
}

// ---------------------------------------------------------------- TfsStringVariable

TfsStringVariable::TfsStringVariable(const UnicodeString& AName, TfsVarType ATyp, const UnicodeString& ATypeName)
    : TfsVariable(AName, ATyp, ATypeName) {}

void TfsStringVariable::SetValue(const Variant& Value) {
  Touch();
  FStr = fsToStr(Value);
}

bool TfsStringVariable::AppendInPlace(UnicodeStringView Text) {
  if (FIsReadOnly || HasGetter()) return false;
  Touch();
  FStr.append(Text);
  return true;
}

Variant TfsStringVariable::GetValue() {
  // The text lives in FStr rather than FValue, so a variant is built for every read; the getter
  // receives that same variant as the current value.
  Variant Stored(FStr);
  if (HasGetter()) {
    Variant Result = FCold->OnGetVarValue(Name(), FTyp, Stored);
    if (!fsIsNull(Result)) return Result;
  }
  return Stored;
}

// ---------------------------------------------------------------- TfsParamItem

TfsParamItem::TfsParamItem(const UnicodeString& AName, TfsVarType ATyp, const UnicodeString& ATypeName,
                           bool AIsOptional, bool AIsVarParam)
    : TfsCustomVariable(AName, ATyp, ATypeName), FDefValue(fsNull()), FIsOptional(AIsOptional),
      FIsVarParam(AIsVarParam) {
  FItemKind = ikParam;
}

// ---------------------------------------------------------------- TfsProcVariable

namespace {

// Script procedure calls nested on this thread. Each level costs native stack in the
// evaluator, so the depth is bounded and a deeper call raises instead of overflowing it.
thread_local int CallDepth = 0;

// Counts one nested call for as long as it lives. The increment comes last: if either check
// throws, the destructor does not run and the count remains balanced.
struct CallDepthGuard {
  CallDepthGuard() {
    if (CallDepth >= TfsScript::fsMaxCallDepth) throw EStackOverflow("Stack overflow");
    // The count alone does not bound the stack: a body may nest statements deeply per call.
    CheckStack();
    ++CallDepth;
  }
  ~CallDepthGuard() { --CallDepth; }
};

TfsScript* FindMainProg(TfsScript* S) {
  // Searches from S outwards through its parents and gives the nearest script marked as main, or
  // null when the chain has none.
  for (; S; S = S->Parent())
    if (S->MainProg()) return S;
  return nullptr;
}

}  // namespace

TfsProcVariable::TfsProcVariable(const UnicodeString& AName, TfsVarType ATyp, const UnicodeString& ATypeName,
                                 TfsScript* AParent, bool AIsFunc)
    : TfsCustomVariable(AName, ATyp, ATypeName), FIsFunc(AIsFunc) {
  FItemKind = ikProc;
  // Makes the inherited SetValue ignore an assignment to the procedure's name; a function's value
  // is set through its Result variable instead.
  FIsReadOnly = true;
  FProgram = new TfsScript(nullptr);
  FProgram->SetParent(AParent);
  if (AParent) FProgram->SetUseClassLateBinding(AParent->UseClassLateBinding());
  if (FIsFunc) {
    FRefItem = new TfsVariable(u"Result", ATyp, ATypeName);
    // Being an item of the own script, Result is saved and restored with the other locals when the
    // function calls itself.
    FProgram->Add(u"Result", FRefItem);
  }
}

TfsProcVariable::~TfsProcVariable() {
  // The parameters belong to the parameter list; the own script must not free them too.
  for (int i = 0; i < Count(); ++i) {
    TfsCustomVariable* P = GetParam(i);
    for (int j = 0; j < FProgram->Count(); ++j)
      if (FProgram->GetItem(j) == P) {
        // Removal shifts the later items down, so the search for this parameter stops here and the
        // next one starts again from index zero.
        FProgram->Remove(P);
        break;
      }
  }
  // The parameters are freed after this, when the base destructor clears this item's own list.
  delete FProgram;
}

// Runs the body once with the parameters already assigned by the caller. The running script, the
// executing mark and the stop flags are put back on both the normal and the failing path.
Variant TfsProcVariable::GetValue() {
  CallDepthGuard Depth;
  // In a recursive call this is true, so leaving the inner call does not mark the outer one as
  // finished. EvaluatePath reads the mark to decide whether locals need saving.
  bool WasExecuting = FExecuting;
  FExecuting = true;
  TfsScript* Main = nullptr;
  TfsScript* OldRunning = nullptr;
  Variant Result;
  try {
    // Clears what an earlier call left in Result, so a function that assigns nothing does not
    // return the previous answer.
    if (FIsFunc) FRefItem->SetValue(fsEmpty());
    Main = FindMainProg(FProgram);
    if (Main) {
      OldRunning = Main->ProgRunning();
      Main->SetProgRunning(FProgram);
    }
    FProgram->FExitCalled.store(false, std::memory_order_relaxed);
    FProgram->FTerminated.store(false, std::memory_order_relaxed);
    // a stop requested from another thread just before this call began must not be lost
    if (Main && Main->IsRunning() && Main->FTerminated) {
      // This follows the clearing of the flags above; in the opposite order the request would be
      // erased and the body would run on.
      FProgram->FExitCalled = true;
      FProgram->FTerminated = true;
    }
    FProgram->SetIsRunning(true);
    try {
      FProgram->Statement()->Execute();
    } catch (...) {
      FProgram->FExitCalled.store(false, std::memory_order_relaxed);
      FProgram->FTerminated.store(false, std::memory_order_relaxed);
      FProgram->SetIsRunning(false);
      throw;
    }
    FProgram->FExitCalled.store(false, std::memory_order_relaxed);
    FProgram->FTerminated.store(false, std::memory_order_relaxed);
    FProgram->SetIsRunning(false);
    // A procedure yields Null. A function's value is copied out now because, after a recursive
    // call, EvaluatePath restores the outer call's locals and overwrites Result.
    if (!FIsFunc) Result = fsNull();
    else if (const Variant* Stored = FRefItem->PeekValue()) Result = *Stored;
    else Result = FRefItem->Value();
  } catch (...) {
    if (Main) Main->SetProgRunning(OldRunning);
    FExecuting = WasExecuting;
    throw;
  }
  if (Main) Main->SetProgRunning(OldRunning);
  FExecuting = WasExecuting;
  return Result;
}

// Pushes the current values of the locals and parameters as one frame and returns its index.
// Frames lie end to end in FSavedValues, and FFrameStarts holds where each begins: with three
// items, two frames start at 0 and 3, and the second call returns 1.
int TfsProcVariable::SaveLocalVariables() {
  // The list of items to save is cached and rebuilt only when the number of items in the own
  // script has changed.
  if (FFrameItemsOf != FProgram->Count()) {
    FFrameItems.clear();
    for (int i = 0; i < FProgram->Count(); ++i) {
      TfsCustomVariable* Item = FProgram->GetItem(i);
      if (Item && Item->IsKind(ikVariable | ikParam)) FFrameItems.push_back(Item);
    }
    FFrameItemsOf = FProgram->Count();
    FHasVarParams = false;
    for (int i = 0; i < Count(); ++i) FHasVarParams = FHasVarParams || GetParam(i)->IsVarParam();
  }
  const size_t Begin = FSavedValues.size();
  try {
    for (TfsCustomVariable* Item : FFrameItems) {
      FSavedValues.emplace_back();
      TfsLocalVariablesHelper& Saved = FSavedValues.back();
      Saved.FVariableLink = Item;
      if (const Variant* Stored = Item->PeekValue()) Saved.FValue = *Stored;
      else Saved.FValue = Item->Value();
    }
    FFrameStarts.push_back(Begin);
  } catch (...) {
    // Reading a value can throw halfway; the partial frame is cut off so that the saved values
    // still match the recorded starts.
    FSavedValues.resize(Begin);
    throw;
  }
  return static_cast<int>(FFrameStarts.size()) - 1;
}

void TfsProcVariable::RestoreLocalVariables(int StackIndex, bool bSkipVarParams, TfsDesignatorItem* dItem) {
  // An index of -1 is normal: EvaluatePath passes it when the call had nothing to save.
  if (StackIndex < 0 || StackIndex >= static_cast<int>(FFrameStarts.size())) return;
  const size_t Begin = FFrameStarts[StackIndex];
  const size_t End = StackIndex + 1 < static_cast<int>(FFrameStarts.size()) ? FFrameStarts[StackIndex + 1]
                                                                           : FSavedValues.size();
  // Removes the frame on leaving the function, also when a restoring assignment throws, so a
  // failed call leaves no stale frame behind.
  struct PopFrame {
    TfsProcVariable* Proc;
    int Index;
    size_t Begin, End;
    ~PopFrame() {
      if (static_cast<size_t>(Index) + 1 == Proc->FFrameStarts.size()) {
        // the usual case: the frame saved last
        Proc->FSavedValues.resize(Begin);
        Proc->FFrameStarts.pop_back();
        return;
      }
      Proc->FSavedValues.erase(Proc->FSavedValues.begin() + Begin, Proc->FSavedValues.begin() + End);
      Proc->FFrameStarts.erase(Proc->FFrameStarts.begin() + Index);
      // Later frames move down by the size of the removed one. With starts 0, 3 and 6, removing
      // index 1 drops three values and leaves starts 0 and 3.
      for (size_t k = Index; k < Proc->FFrameStarts.size(); ++k) Proc->FFrameStarts[k] -= End - Begin;
    }
  } Pop{this, StackIndex, Begin, End};

  const bool AnyVarParam = dItem && FHasVarParams;
  std::vector<Variant> VarParamValues;
  if (AnyVarParam) {
    // The results of var parameters are read before the loop below overwrites those same
    // parameters with the outer call's values.
    VarParamValues.resize(Count());
    for (int i = 0; i < Count(); ++i)
      if (GetParam(i)->IsVarParam()) VarParamValues[i] = GetParam(i)->Value();
  }
  for (size_t k = Begin; k < End; ++k) {
    TfsLocalVariablesHelper& Saved = FSavedValues[k];
    TfsCustomVariable* Link = Saved.FVariableLink;
    if (bSkipVarParams && Link->IsKind(ikParam) && static_cast<TfsParamItem*>(Link)->IsVarParam()) continue;
    if (Link->PeekValue() && !Link->IsReadOnly()) {
      // the value was read from this very item, so it needs no conversion on the way back
      *Link->PValue() = std::move(Saved.FValue);
      continue;
    }
    // Items that are read-only or offer no direct value go through their own SetValue, which
    // applies their rules.
    Link->SetValue(Saved.FValue);
  }
  if (AnyVarParam) {
    // Written back after the locals are restored: an argument may name a local of the outer call,
    // and an earlier write would have been undone by the restore.
    for (int i = 0; i < Count() && i < dItem->Count(); ++i)
      if (GetParam(i)->IsVarParam()) dItem->Items(i)->SetValue(VarParamValues[i]);
  }
}

// ---------------------------------------------------------------- string characters

UnicodeString fsStringCharAt(const UnicodeString& S, int64_t Index) {
  if (Index < 1 || Index > static_cast<int64_t>(S.size()))
    throw EVariantError(Utf8ToUnicode("String index out of range: " + std::to_string(Index)));
  // Script indexes start at one: in "abc", index 3 gives S[2], "c", while 0 and 4 raise.
  return UnicodeString(1, S[static_cast<size_t>(Index - 1)]);
}

void fsStringSetCharAt(UnicodeString& S, int64_t Index, const UnicodeString& Value) {
  if (Index < 1 || Index > static_cast<int64_t>(S.size()))
    throw EVariantError(Utf8ToUnicode("String index out of range: " + std::to_string(Index)));
  if (Value.empty()) throw EVariantError("Cannot store an empty string in a character");
  // One character is replaced by the first of Value and the length stays the same: putting "xy" at
  // index 2 of "abc" gives "axc".
  S[static_cast<size_t>(Index - 1)] = Value[0];
}

// ---------------------------------------------------------------- TfsArrayHelper

TfsArrayHelper::TfsArrayHelper(const UnicodeString& AName, int DimCount, TfsVarType Typ,
                               const UnicodeString& TypeName)
    : TfsCustomHelper(AName, Typ, TypeName) {
  if (DimCount == -1) {
    // A count of -1 stands for an array whose dimensions are not known yet: one index is required
    // and two more are optional, matching the limit of three in ArrayIndexes.
    Add(new TfsParamItem(u"", fvtInt64, u"", false, false));
    Add(new TfsParamItem(u"", fvtInt64, u"", true, false));
    Add(new TfsParamItem(u"", fvtInt64, u"", true, false));
  } else {
    for (int i = 0; i < DimCount; ++i) Add(new TfsParamItem(u"", fvtInt64, u"", false, false));
  }
}

namespace {

// The indexes of an array access: the first N parameters as 32-bit integers.
int ArrayIndexes(TfsCustomVariable* Helper, const Variant& Arr, int* Idx) {
  if (!fsIsArray(Arr)) return 0;
  int Dims = fsArrayDimCount(Arr);
  // Zero tells the callers that there is no usable array access: reading then gives Null and
  // writing does nothing. The limit of three also protects the callers' Idx arrays.
  if (Dims < 1 || Dims > 3 || Dims > Helper->Count()) return 0;
  for (int i = 0; i < Dims; ++i) Idx[i] = fsToInt(Helper->GetParam(i)->Value());
  return Dims;
}

}  // namespace

Variant TfsArrayHelper::GetValue() {
  if (!FParentRef) return fsNull();
  Variant* Arr = FParentRef->PValue();
  int Idx[3];
  int Dims = ArrayIndexes(this, *Arr, Idx);
  if (Dims == 0) return fsNull();
  return fsArrayGet(*Arr, Idx, Dims);
}

void TfsArrayHelper::SetValue(const Variant& Value) {
  if (!FParentRef) return;
  Variant* Arr = FParentRef->PValue();
  int Idx[3];
  int Dims = ArrayIndexes(this, *Arr, Idx);
  if (Dims == 0) return;
  // Changes the array inside the parent's own variant, so the parent's SetValue, with its
  // conversion and read-only check, is not run.
  fsArrayPut(*Arr, Idx, Dims, Value);
}

// ---------------------------------------------------------------- TfsStringHelper

TfsStringHelper::TfsStringHelper() : TfsCustomHelper(u"__StringHelper", fvtChar, u"") {
  Add(new TfsParamItem(u"", fvtInt, u"", false, false));
}

Variant TfsStringHelper::GetValue() {
  UnicodeString S = fsToStr(FParentValue);
  return Variant(fsStringCharAt(S, fsToInt(GetParam(0)->Value())));
}

void TfsStringHelper::SetValue(const Variant& Value) {
  UnicodeString S = fsToStr(FParentValue);
  // Works on a copy of the text and then assigns the whole string back, so the parent's own
  // SetValue decides how it is stored. An index out of range raises before the parent is touched.
  fsStringSetCharAt(S, fsToInt(GetParam(0)->Value()), fsToStr(Value));
  if (FParentRef) FParentRef->SetValue(Variant(S));
}

// ---------------------------------------------------------------- TfsDesignator

TfsDesignator::TfsDesignator(TfsScript* AProgram) : TfsCustomVariable(u"", fvtInt64, u""), FProgram(AProgram) {
  FItemKind = ikDesignator;
  // Takes the late-binding setting from the nearest main script, or from the given program itself
  // when no script in the chain is marked as main.
  TfsScript* MainProg = AProgram;
  for (TfsScript* S = AProgram; S; S = S->Parent())
    if (S->MainProg()) {
      MainProg = S;
      break;
    }
  if (MainProg && FProgram) FProgram->SetUseClassLateBinding(MainProg->UseClassLateBinding());
}

TfsDesignator::~TfsDesignator() { SetLateBindingXmlSource(nullptr); }

void TfsDesignator::SetLateBindingXmlSource(TfsXMLItem* Value) {
  // The designator owns its source. Setting the same pointer again does not free it, and the
  // destructor passes null to release what is left.
  if (FLateBindingXmlSource && FLateBindingXmlSource != Value) fsFreeXMLItem(FLateBindingXmlSource);
  FLateBindingXmlSource = Value;
}

// Must run once the steps are complete: it takes type and access from the last step and picks the
// kind of fast path. A designator without steps is left as it was.
void TfsDesignator::Finalize() {
  if (Count() == 0) return;
  TfsCustomVariable* Last = GetItem(Count() - 1)->Ref();
  if (!Last) return;
  FTyp = Last->Typ();
  ShareTypeName(*Last);
  if (FTyp == fvtConstructor) {
    FTyp = fvtClass;
    // A constructor's result is an object of the class named in the step before it, so for a path
    // like TFoo.Create the type name comes from TFoo.
    if (Count() >= 2 && GetItem(Count() - 2)->Ref()) ShareTypeName(*GetItem(Count() - 2)->Ref());
  }
  FIsReadOnly = Last->IsReadOnly();

  TfsCustomVariable* First = GetItem(0)->Ref();
  FKind = dkOther;
  if (Count() == 1 && dynamic_cast<TfsVariable*>(First)) {
    // One step that is a variable needs no walk: reading and writing go straight to it.
    FKind = dkVariable;
    FRefItem = First;
  } else if (Count() == 2 && dynamic_cast<TfsStringVariable*>(First) && GetItem(1)->Count() > 0) {
    // A string variable followed by an index. The index expression is kept by pointer and belongs
    // to the second step.
    FKind = dkStringArray;
    FRefItem = First;
    FIndex = GetItem(1)->Items(0);
  } else if (Count() == 2 && dynamic_cast<TfsVariable*>(First) && First->Typ() == fvtArray &&
             dynamic_cast<TfsArrayHelper*>(First->RefItem()) && GetItem(1)->Ref() == First->RefItem()) {
    // The second step must be the array's own helper, checked by identity; TfsArrayDesignator
    // later casts FRef1 to it without testing again.
    FKind = dkArray;
    FRefItem = First;
    FRef1 = First->RefItem();
    FRef2 = GetItem(1);
  }
}

void TfsDesignator::Borrow(TfsDesignator* ADesignator) {
  // The steps are exchanged, not copied, so the old ones are freed with ADesignator. FIndex and
  // FRef2 may point into the steps and therefore have to move along with them.
  FItems.swap(ADesignator->FItems);
  FKind = ADesignator->FKind;
  FRef1 = ADesignator->FRef1;
  FIndex = ADesignator->FIndex;
  FRef2 = ADesignator->FRef2;
  FTyp = ADesignator->FTyp;
  FTypeName = ADesignator->FTypeName;
  FIsReadOnly = ADesignator->FIsReadOnly;
  FRefItem = ADesignator->FRefItem;
}

// Builds the real steps from the kept source on first use. The source is freed only after the
// build succeeds, and Built then carries away the steps this designator had before.
void TfsDesignator::BuildLateBinding() {
  TfsXMLItem* Source = FLateBindingXmlSource;
  FLateBindingXmlSource = nullptr;
  std::unique_ptr<TfsDesignator> Built;
  try {
    Built.reset(fsBuildLateDesignator(Source, FProgram));
  } catch (...) {
    // Not bound (a member of nil, say): the next evaluation tries again with the values then.
    FLateBindingXmlSource = Source;
    throw;
  }
  fsFreeXMLItem(Source);
  Borrow(Built.get());
}

// Gives the parameter when the whole path is just its name, without arguments or further steps;
// otherwise null, also while the path is still unbound.
TfsCustomVariable* TfsDesignator::PlainParam() const {
  if (FLateBindingXmlSource || Count() != 1) return nullptr;
  TfsDesignatorItem* Step = GetItem(0);
  TfsCustomVariable* R = Step->Ref();
  if (!R || !R->IsKind(ikParam) || R->Count() != 0 || Step->Count() != 0) return nullptr;
  return R;
}

Variant TfsDesignator::GetValue() {
  BindLate();
  static const Variant NoValue = fsNull();
  return EvaluatePath(NoValue, false);
}

void TfsDesignator::SetValue(const Variant& Value) {
  BindLate();
  EvaluatePath(Value, true);
}

namespace {

// The argument values of one call: a few live on the stack, only as many as there are
// constructed, more on the heap.
class TfsArgumentBuffer {
 public:
  // Up to four values are constructed in the raw storage inside the object; a call with five uses
  // the vector instead.
  explicit TfsArgumentBuffer(int Count) : FCount(Count) {
    if (Count > kInline) {
      FHeap.resize(Count);
      FData = FHeap.data();
    } else {
      FData = reinterpret_cast<Variant*>(FRaw);
      for (int i = 0; i < Count; ++i) new (FData + i) Variant();
    }
  }
  ~TfsArgumentBuffer() {
    // Values built in raw storage need explicit destruction; those on the heap are destroyed by
    // the vector.
    if (FCount <= kInline)
      for (int i = 0; i < FCount; ++i) FData[i].~Variant();
  }
  // FData may point into the object itself, so a copy would refer to the storage of the original.
  TfsArgumentBuffer(const TfsArgumentBuffer&) = delete;
  TfsArgumentBuffer& operator=(const TfsArgumentBuffer&) = delete;
  Variant* Data() { return FData; }

 private:
  static constexpr int kInline = 4;
  int FCount;
  Variant* FData;
  alignas(Variant) unsigned char FRaw[kInline * sizeof(Variant)];
  std::vector<Variant> FHeap;
};

}  // namespace

// Walks the steps from left to right, with CurItem and CurValue carrying the last item and its
// value to the next. When setting, the steps before the last are read and the last is assigned: in
// A.B := 5, A is read and B receives 5.
Variant TfsDesignator::EvaluatePath(const Variant& AValue, bool Setting) {
  TfsCustomVariable* CurItem = nullptr;
  Variant CurValue = fsNull();
  const int N = Count();
  for (int StepIndex = 0; StepIndex < N; ++StepIndex) {
    TfsDesignatorItem* Step = GetItem(StepIndex);
    TfsCustomVariable* R = Step->Ref();
    if (R->IsKind(ikDesignator)) {
      // A nested designator evaluates its own path, and its value serves as the parent for the
      // step that follows.
      CurValue = R->Value();
      CurItem = R;
      continue;
    }
    auto* Proc = R->IsKind(ikProc) ? static_cast<TfsProcVariable*>(R) : nullptr;
    int StackIndex = -1;
    // Saving is needed only when the procedure is already running further out, and it must happen
    // before the arguments replace that call's parameters.
    if (Proc && Proc->Executing()) StackIndex = Proc->SaveLocalVariables();
    try {
      const int ParamCount = R->Count();
      if (ParamCount > 0) {
        // Every argument is evaluated before any parameter changes, so an argument that
        // calls R itself does not disturb this call's parameters.
        const int ArgCount = std::min(ParamCount, Step->Count());
        TfsArgumentBuffer ArgBuf(ArgCount);
        Variant* Args = ArgBuf.Data();
        for (int i = 0; i < ArgCount; ++i) {
          TfsCustomExpression* Arg = Step->Items(i);
          if (R->IsMacro()) {
            auto* E = dynamic_cast<TfsExpression*>(Arg);
            // A macro receives the source text of its argument, not its value; an argument that is
            // not a TfsExpression gives an empty string.
            Args[i] = Variant(E ? E->Source() : UnicodeString());
          } else {
            Args[i] = Arg->Value();
          }
        }
        for (int i = 0; i < ArgCount; ++i) {
          TfsParamItem* Param = R->GetParam(i);
          // a parameter takes its argument as it is (TfsCustomVariable::SetValue), but a set
          // parameter the mask of a set constructor
          if (Args[i].IsArray() && Param->Typ() == fvtEnum) Args[i] = fsSetValue(Args[i]);
          if (Param->IsKind(ikParam) && !Param->IsReadOnly()) *Param->PValue() = std::move(Args[i]);
          else Param->SetValue(Args[i]);
        }
      }
      if (R->IsKind(ikHelper)) {
        auto* H = static_cast<TfsCustomHelper*>(R);
        // A helper is one shared item that knows its parent only through these fields, so they are
        // set just before it runs, after the arguments that might have used it themselves.
        H->SetParentRef(CurItem);
        H->SetParentValue(CurValue);
        H->SetProg(FProgram);
      }
      CurItem = R;
      const bool LastStep = StepIndex == N - 1;
      if (Setting && LastStep) {
        R->SetValue(AValue);
      } else {
        // Inner steps need a result because the next step works on it; the last one follows what
        // the caller asked for, which decides how TfsOLEHelper makes its call.
        R->SetNeedResult(LastStep ? FNeedResult : true);
        CurValue = R->Value();
      }
      for (int i = 0; i < ParamCount && i < Step->Count(); ++i)
        if (R->GetParam(i)->IsVarParam()) Step->Items(i)->SetValue(R->GetParam(i)->Value());
    } catch (...) {
      // By now GetValue has put the executing mark back, so it again shows whether an outer call
      // needs its locals.
      if (Proc && Proc->Executing()) Proc->RestoreLocalVariables(StackIndex, false, Step);
      throw;
    }
    if (Proc && Proc->Executing()) Proc->RestoreLocalVariables(StackIndex, false, Step);
  }
  return CurValue;
}

// ---------------------------------------------------------------- fast designators

Variant TfsVariableDesignator::GetValue() { return FRefItem->Value(); }
void TfsVariableDesignator::SetValue(const Variant& Value) { FRefItem->SetValue(Value); }

Variant TfsStringDesignator::GetValue() {
  auto* S = static_cast<TfsStringVariable*>(FRefItem);
  return Variant(fsStringCharAt(S->StoredStr(), fsToInt(FIndex->Value())));
}

void TfsStringDesignator::SetValue(const Variant& Value) {
  auto* S = static_cast<TfsStringVariable*>(FRefItem);
  // The index is evaluated before Str() is called, because an index expression can run script code
  // that assigns the same variable.
  int32_t Index = fsToInt(FIndex->Value());
  fsStringSetCharAt(S->Str(), Index, fsToStr(Value));
}

namespace {

TfsCustomVariable* PrepareArrayAccess(TfsCustomVariable* Array, TfsCustomVariable* Ref1, TfsDesignatorItem* Ref2) {
  // Sets up the array's shared helper for one access and returns it, ready to be read or written.
  // In A[A[1]] the inner access uses the same helper, so its parameters are filled only after the
  // index values are known.
  auto* Helper = static_cast<TfsArrayHelper*>(Ref1);
  Helper->SetParentRef(Array);
  const int N = std::min(Ref2->Count(), Helper->Count());
  // all indexes are read before any is assigned, as for any other call
  Variant Values[3];
  for (int i = 0; i < N && i < 3; ++i) Values[i] = Ref2->Items(i)->Value();
  for (int i = 0; i < N && i < 3; ++i) Helper->GetParam(i)->SetValue(Values[i]);
  return Helper;
}

}  // namespace

Variant TfsArrayDesignator::GetValue() { return PrepareArrayAccess(FRefItem, FRef1, FRef2)->Value(); }

void TfsArrayDesignator::SetValue(const Variant& Value) {
  PrepareArrayAccess(FRefItem, FRef1, FRef2)->SetValue(Value);
}

// ---------------------------------------------------------------- TfsSetExpression

bool TfsSetExpression::Check(const Variant& Value) {
  // A null entry between two others marks a range: [1, 3..5] is stored as 1, 3, null, 5. Value 4
  // fails against 1, then passes as 3 <= 4 <= 5.
  const int N = Count();
  for (int i = 0; i < N; ++i) {
    TfsCustomExpression* Entry = Items(i);
    if (!Entry) continue;  // a stray range marker
    bool Result;
    if (i == N - 1 || Items(i + 1) != nullptr) {
      Result = fsEq(Value, Entry->Value());
    } else {
      // entry i + 1 marks a range; a list that ends with the marker has no high bound
      // and its low value matches only itself
      Variant Low = Entry->Value();
      if (i + 2 >= N || !Items(i + 2)) {
        Result = fsEq(Value, Low);
      } else {
        Result = fsGe(Value, Low) && fsLe(Value, Items(i + 2)->Value());
      }
      // Passes over the marker and the high bound, and the loop's own step then reaches the entry
      // after the range.
      i += 2;
    }
    if (Result) return true;
  }
  return false;
}

Variant TfsSetExpression::GetValue() {
  const int N = Count();
  Variant Result = fsArrayCreate({{0, N - 1}});
  for (int i = 0; i < N; ++i) {
    // Range markers become Null elements, so [1, 3..5] gives the array 1, 3, Null, 5 with indexes
    // 0 to 3, the same layout that Check reads.
    Variant V = Items(i) ? Items(i)->Value() : fsNull();
    fsArrayPut(Result, &i, 1, V);
  }
  return Result;
}

}  // namespace vemora
