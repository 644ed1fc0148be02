/*
 * Implements a script object that keeps a name-sorted table of items, holds source text, runs the
 * compiled statement tree and lets the host read variables, call procedures and evaluate
 * expressions. Registration methods place items in the table, lookups search it by upper-cased
 * name and may climb through parent scripts, and removal frees what the table owns. Each change to
 * the table also raises a change count, on which remembered lookups depend. Library items carry a
 * module stamp, so they outlive an ordinary clear and go only with the library or the script
 * itself.
 */
#include "script/fs_script.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/components/Component.h"
#include "platform/rtl/Exception.h"
#include "script/fs_builder.h"
#include "script/fs_classes.h"
#include "script/fs_classesrtti.h"
#include "script/fs_events.h"
#include "script/fs_library.h"
#include "script/fs_objects.h"
#include "script/fs_statements.h"
#include "script/fs_value.h"

namespace vemora {

// The list is returned by reference, so further factories can be appended to it. AddRTTI reads it
// once per script, so a factory added later is not picked up by a script that already has its
// library, until ClearRTTI and a new AddRTTI.
std::vector<TfsRTTIModuleClass>& fsBindingModuleClasses() {
  static std::vector<TfsRTTIModuleClass> List{
      [](TfsScript* S) -> TfsRTTIModule* { return new TfsSysFunctions(S); },
      [](TfsScript* S) -> TfsRTTIModule* { return new TfsClassesFunctions(S); }};
  return List;
}

TfsScript::TfsScript(void* AOwner)
    : FStatement(std::make_unique<TfsStatement>(this, UnicodeString(), UnicodeString())),
      FSyntaxType(u"PascalScript"),
      FIncludePath(1) {}

TfsScript::~TfsScript() {
  // Dropping the handler through the setter keeps the process-wide handler count right when a
  // script dies with a handler attached.
  SetOnRunLine(nullptr);
  Clear();
  ClearRTTI();
  // whatever is left (items stamped 1 without modules)
  while (!FItems.empty()) {
    // ClearRTTI returns at once if AddRTTI failed halfway, because the flag was never set; the
    // stamped items left by that attempt are freed here. The entry leaves the table before its
    // objects are deleted, so the table does not hold pointers to them during their destructors.
    Entry E = FItems.back();
    FItems.pop_back();
    ++FItemChanges;
    FreeEntry(E);
  }
  FStatement.reset();
}

// ---------------------------------------------------------------- item table

int TfsScript::LowerBoundOf(const UnicodeString& Key) const {
  auto It = std::lower_bound(FItems.begin(), FItems.end(), Key,
                             [](const Entry& E, const UnicodeString& K) { return E.Key < K; });
  return static_cast<int>(It - FItems.begin());
}

void TfsScript::InsertEntry(Entry E) {
  // before the entries of the same name, so a lookup finds the one added last
  int Pos = LowerBoundOf(E.Key);
  FItems.insert(FItems.begin() + Pos, std::move(E));
  ++FItemChanges;
}

// Entries are plain copies of pointers, and only the copy passed in is nulled. The entry must
// therefore be out of the table already, or the table would keep dangling pointers.
void TfsScript::FreeEntry(Entry& E) {
  delete E.Item;
  delete E.Other;
  E.Item = nullptr;
  E.Other = nullptr;
}

// The item belongs to the table from here on. It is stamped with the current FAddedBy, which
// Clear, ClearRTTI and RemoveItems later use to decide whether it goes.
void TfsScript::Add(const UnicodeString& Name, TfsCustomVariable* Item) {
  if (Item) Item->SetAddedBy(FAddedBy);
  InsertEntry(Entry{fsUpperName(Name), Name, Item, nullptr});
}

void TfsScript::AddObjectEntry(const UnicodeString& Name, TfsTableObject* Obj) {
  InsertEntry(Entry{fsUpperName(Name), Name, nullptr, Obj});
}

// Only unlinks the entry; the item is not deleted and stays alive for the caller. An item that is
// not in the table raises EListError.
void TfsScript::Remove(TfsCustomVariable* Item) {
  // most removals concern the entries added last under their names; a linear scan is fine
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].Item == Item) {
      FItems.erase(FItems.begin() + static_cast<ptrdiff_t>(i));
      ++FItemChanges;
      return;
    }
  throw EListError("List index out of bounds (-1)");
}

TfsCustomVariable* TfsScript::FindLocalRemembered(const UnicodeString& Name) const {
  // Asked for every name an expression tries, row after row, with the same string objects:
  // the answer for a text is kept in a slot chosen by the text's address (Fibonacci hashing
  // spreads neighbouring addresses), together with a copy of the text and the count of changes
  // to the table it was read from, so it is only taken for equal text and an unchanged table.
  const uint64_t Address = reinterpret_cast<uintptr_t>(&Name);
  // Shifting a 64-bit product right by 59 leaves its top five bits, so the slot index runs from 0
  // to 31.
  TRecentLookup& Recent = FRecentLookups[(Address * 0x9E3779B97F4A7C15ull) >> 59];
  // The remembered address is compared but not dereferenced, so the string it came from may be
  // gone. If another string now lives there, the text comparison catches it; sizes are compared
  // first so that memcmp stays within both buffers.
  if (Recent.Asker == &Name && Recent.Changes == FItemChanges && Recent.Text.size() == Name.size() &&
      std::memcmp(Recent.Text.data(), Name.data(), Name.size() * sizeof(char16_t)) == 0)
    return Recent.Item;
  TfsCustomVariable* Item = FindLocal(Name);
  Recent.Asker = &Name;
  Recent.Text = Name;
  Recent.Changes = FItemChanges;
  // A null answer is remembered too, so repeated misses are as cheap as hits.
  Recent.Item = Item;
  return Item;
}

TfsCustomVariable* TfsScript::FindLocal(const UnicodeString& Name) const {
  // A short ASCII name is upper-cased on the stack instead of into a new string.
  char16_t Buffer[64];
  UnicodeStringView Key;
  UnicodeString Folded;
  // Names of up to 64 characters fit the buffer. A longer name, or the first character from 0x80
  // up, switches to fsUpperName for the whole name.
  bool Ascii = Name.size() <= std::size(Buffer);
  for (size_t i = 0; Ascii && i < Name.size(); ++i) {
    const char16_t C = Name[i];
    if (C >= 0x80) Ascii = false;
    else Buffer[i] = C >= u'a' && C <= u'z' ? static_cast<char16_t>(C - 32) : C;
  }
  if (Ascii) {
    Key = UnicodeStringView(Buffer, Name.size());
  } else {
    Folded = fsUpperName(Name);
    Key = Folded;
  }
  auto It = std::lower_bound(FItems.begin(), FItems.end(), Key,
                             [](const Entry& E, UnicodeStringView K) { return UnicodeStringView(E.Key) < K; });
  // The lower bound is the first entry not less than the key, so with duplicates this is the entry
  // inserted last. An entry that holds only an Other object yields null, the same as no match.
  if (It != FItems.end() && UnicodeStringView(It->Key) == Key) return It->Item;
  return nullptr;
}

// The nearest script wins: an item here hides one of the same name in a parent.
TfsCustomVariable* TfsScript::Find(const UnicodeString& Name) const {
  for (const TfsScript* S = this; S; S = S->FParent)
    if (TfsCustomVariable* Item = S->FindLocal(Name)) return Item;
  return nullptr;
}

// The cast is applied to the nearest match only. A variable or procedure of that name therefore
// gives null even if a parent holds a class with it.
TfsClassVariable* TfsScript::FindClass(const UnicodeString& Name) const {
  return dynamic_cast<TfsClassVariable*>(Find(Name));
}

void TfsScript::Clear() {
  FLastSourcePos = nullptr;
  // Walking from the end means an erase shifts only entries already visited, so none is skipped.
  for (size_t i = FItems.size(); i-- > 0;) {
    Entry& E = FItems[i];
    if (dynamic_cast<TfsRTTIModule*>(E.Other)) continue;
    if (E.Item && E.Item->AddedBy() == fsModuleStamp) continue;
    Entry Taken = E;
    FItems.erase(FItems.begin() + static_cast<ptrdiff_t>(i));
    ++FItemChanges;
    FreeEntry(Taken);
  }
  FStatement->Clear();
  FUnitLines.clear();
  FErrorPos.clear();
  FErrorMsg.clear();
  FErrorUnit.clear();
}

// Unlike Clear, this takes out only the items of one owner and leaves the error fields as they
// are, though the statement tree and the line table are still emptied.
void TfsScript::ClearItems(void* Owner) {
  RemoveItems(Owner);
  FStatement->Clear();
  FUnitLines.clear();
}

void TfsScript::RemoveItems(void* Owner) {
  // These pointers refer to deleted procedures by the time the second pass runs. They serve only
  // for comparing addresses and must not be dereferenced.
  std::vector<const TfsCustomVariable*> Freed;
  for (size_t i = FItems.size(); i-- > 0;) {
    if (FItems[i].Item && FItems[i].Item->AddedBy() == Owner) {
      Entry Taken = FItems[i];
      FItems.erase(FItems.begin() + static_cast<ptrdiff_t>(i));
      ++FItemChanges;
      if (Taken.Item->IsKind(TfsCustomVariable::ikProc)) Freed.push_back(Taken.Item);
      FreeEntry(Taken);
    }
  }
  if (Freed.empty()) return;
  // An event adapter whose procedure is gone goes too: the host's event then does nothing
  // instead of calling freed code.
  for (size_t i = FItems.size(); i-- > 0;) {
    auto* Adapter = dynamic_cast<TfsCustomEvent*>(FItems[i].Other);
    if (Adapter && std::find(Freed.begin(), Freed.end(), Adapter->Handler()) != Freed.end()) {
      Entry Taken = FItems[i];
      FItems.erase(FItems.begin() + static_cast<ptrdiff_t>(i));
      ++FItemChanges;
      FreeEntry(Taken);
    }
  }
}

Variant TfsScript::GetVariables(const UnicodeString& Index) {
  TfsCustomVariable* Item = Find(Index);
  return Item ? Item->Value() : fsNull();
}

// An existing item may belong to a parent script and is then changed there. An unknown name
// becomes a new Variant variable in this script.
void TfsScript::SetVariables(const UnicodeString& Index, const Variant& Value) {
  if (TfsCustomVariable* Item = Find(Index)) Item->SetValue(Value);
  else AddVariable(Index, u"Variant", Value);
}

// Normalises CR, LF and CRLF breaks to CRLF and ends the last line with one as well. For example,
// "a", LF, "b" has 3 characters and becomes 6, exactly the 3 + 1 + 2 reserved below.
void TfsScript::SetText(const UnicodeString& Text) {
  FTextLent = nullptr;
  FLines.clear();
  FLinesHeld = false;
  FText.clear();
  // A break of one character becomes two: room for a line of two characters each.
  FText.reserve(Text.size() + Text.size() / 2 + 2);
  size_t Start = 0;
  while (Start < Text.size()) {
    size_t End = Text.find_first_of(u"\r\n", Start);
    if (End == UnicodeString::npos) End = Text.size();
    FText.append(Text, Start, End - Start);
    FText += u"\r\n";
    Start = End + 1;
    // A CR followed by LF is a single break; without this skip each CRLF would add an empty line.
    if (End < Text.size() && Text[End] == u'\r' && Start < Text.size() && Text[Start] == u'\n') ++Start;
  }
  // Text with few breaks leaves much of the reserve unused. One line of 1000 characters reserves
  // 1502 and fills 1002, which is over the limit of 1002 + 250 + 64 = 1316, so the excess is given
  // back.
  if (FText.capacity() > FText.size() + FText.size() / 4 + 64) FText.shrink_to_fit();
}

// Switches the script from one text to a list of lines, which becomes the only copy. Callers may
// edit the returned list, and Text() then builds its result from it.
std::vector<UnicodeString>& TfsScript::Lines() {
  if (!FLinesHeld) {
    const UnicodeString& Held = FTextLent ? *FTextLent : FText;
    FLines.clear();
    for (size_t Start = 0; Start < Held.size();) {
      // A missing final break gives npos, which the minimum turns into the end of the text. Text
      // that ends in a break produces no extra empty line, since Start then equals the size.
      const size_t End = std::min(Held.find(u"\r\n", Start), Held.size());
      FLines.push_back(Held.substr(Start, End - Start));
      Start = End + 2;
    }
    // Held may refer to FText itself, so both sources are dropped only after the loop. Swapping
    // with an empty string releases the memory, which clear() need not do.
    FTextLent = nullptr;
    UnicodeString().swap(FText);
    FLinesHeld = true;
  }
  return FLines;
}

void TfsScript::SetLines(const std::vector<UnicodeString>& Value) {
  FLines = Value;
  FTextLent = nullptr;
  UnicodeString().swap(FText);
  FLinesHeld = true;
}

UnicodeString TfsScript::Text() const {
  if (!FLinesHeld) return FTextLent ? *FTextLent : FText;
  // Sized up front: a long script's text is held through a whole compile, and doubling
  // would leave it up to twice its length.
  size_t Length = 0;
  for (const UnicodeString& L : FLines) Length += L.size() + 2;
  UnicodeString R;
  R.reserve(Length);
  for (const UnicodeString& L : FLines) {
    R += L;
    R += u"\r\n";
  }
  return R;
}

// ---------------------------------------------------------------- running

void TfsScript::Execute() {
  // Flags left by an earlier Terminate are reset before the run, and again on both ways out, so a
  // stopped or failed run does not affect the next one.
  FExitCalled = false;
  FTerminated = false;
  FIsRunning = true;
  FMainProg = true;
  try {
    FStatement->Execute();
  } catch (...) {
    FExitCalled = false;
    FTerminated = false;
    FIsRunning = false;
    throw;
  }
  FExitCalled = false;
  FTerminated = false;
  FIsRunning = false;
}

bool TfsScript::Run() {
  bool Result = Compile();
  if (Result) Execute();
  return Result;
}

// Array elements are matched to parameters by distance from the lower bound: with bounds 1 to 2,
// element 1 sets parameter 0 and element 2 sets parameter 1. Parameters without an element keep
// their current value, and a Params that is no array sets none. An element too many throws after
// the earlier ones have been assigned.
Variant TfsScript::CallFunction2(TfsProcVariable* Func, const Variant& Params) {
  if (!Func) return fsNull();
  if (fsIsArray(Params)) {
    const int Low = fsArrayLow(Params, 1), High = fsArrayHigh(Params, 1);
    for (int i = Low; i <= High; ++i) {
      if (i - Low >= Func->Count())
        throw EListError(Utf8ToUnicode("List index out of bounds (" + std::to_string(i - Low) + ")"));
      Func->GetParam(i - Low)->SetValue(fsArrayGet(Params, &i, 1));
    }
  }
  // Reading the value is what makes the call, so it has to follow the parameter assignments.
  return Func->Value();
}

Variant TfsScript::CallFunction(const UnicodeString& Name, const Variant& Params, bool sGlobal) {
  TfsCustomVariable* Item = sGlobal ? Find(Name) : FindLocal(Name);
  auto* Proc = dynamic_cast<TfsProcVariable*>(Item);
  if (!Proc) return fsNull();
  return CallFunction2(Proc, Params);
}

// Works like CallFunction, then copies every parameter that has an array element back into Params,
// whether or not the procedure changed it. The copy comes after the call so that it picks up the
// new values.
Variant TfsScript::CallFunction1(const UnicodeString& Name, Variant& Params, bool sGlobal) {
  TfsCustomVariable* Item = sGlobal ? Find(Name) : FindLocal(Name);
  auto* Proc = dynamic_cast<TfsProcVariable*>(Item);
  if (!Proc) return fsNull();
  Variant Result = CallFunction2(Proc, Params);
  if (fsIsArray(Params)) {
    const int Low = fsArrayLow(Params, 1), High = fsArrayHigh(Params, 1);
    for (int i = Low; i <= High && i - Low < Proc->Count(); ++i)
      fsArrayPut(Params, &i, 1, Proc->GetParam(i - Low)->Value());
  }
  return Result;
}

// Flags this script and, recursively, the program of each procedure in its table, so that nested
// code sees the request too. Parent scripts are not touched.
void TfsScript::TerminateTree() {
  FExitCalled = true;
  FTerminated = true;
  for (const Entry& E : FItems)
    if (auto* Proc = dynamic_cast<TfsProcVariable*>(E.Item)) Proc->Prog()->TerminateTree();
}

void TfsScript::Terminate() { TerminateTree(); }

// Counts the scripts in the process that currently have a run-line handler. It is shared between
// threads, hence atomic.
std::atomic<int>& TfsScript::RunLineHandlerCount() {
  static std::atomic<int> Count{0};
  return Count;
}

void TfsScript::SetOnRunLine(TfsRunLineEvent Value) {
  const bool Had = static_cast<bool>(FOnRunLine);
  FOnRunLine = std::move(Value);
  const bool Has = static_cast<bool>(FOnRunLine);
  // Only a change between having and not having a handler counts; replacing one handler with
  // another leaves the number alone. Relaxed order is enough for a bare count, but it must not be
  // used to publish other data.
  if (Had != Has) RunLineHandlerCount().fetch_add(Has ? 1 : -1, std::memory_order_relaxed);
}

// Each thread has its own counter, raised by CallRunLine even when no handler is found. It wraps
// to zero after 4294967295, so compare values by difference or inequality.
uint32_t& TfsScript::RunLineTickCount() {
  static thread_local uint32_t Ticks = 0;
  return Ticks;
}

void TfsScript::CallRunLine(const UnicodeString& UnitName, const UnicodeString& SourcePos) {
  ++RunLineTickCount();
  for (TfsScript* S = this; S; S = S->FParent)
    if (S->FOnRunLine) {
      // Only the nearest handler up the parent chain is called. It receives the script that
      // reached the line, not the one that owns the handler.
      S->FOnRunLine(this, UnitName, SourcePos);
      return;
    }
}

// Keeps the part of the position before the colon: "12:5" gives 1, then 1 * 10 + 2 = 12. Any other
// character in that part makes the call return without recording a line.
void TfsScript::AddCodeLine(const UnicodeString& UnitName, const UnicodeString& APos) {
  size_t Colon = APos.find(u':');
  UnicodeString LineText = Colon == UnicodeString::npos ? APos : APos.substr(0, Colon);
  int Line = 0;
  for (char16_t C : LineText) {
    if (C < u'0' || C > u'9') return;
    Line = Line * 10 + (C - u'0');
  }
  UnicodeString Key = fsUpperName(UnitName);
  auto It = std::find_if(FUnitLines.begin(), FUnitLines.end(), [&](auto& P) { return P.first == Key; });
  if (It == FUnitLines.end()) {
    FUnitLines.emplace_back(Key, std::vector<int>());
    It = FUnitLines.end() - 1;
  }
  // The lines of a unit stay sorted and free of duplicates, which the binary search in
  // IsExecutableLine relies on.
  auto Pos = std::lower_bound(It->second.begin(), It->second.end(), Line);
  if (Pos == It->second.end() || *Pos != Line) It->second.insert(Pos, Line);
}

bool TfsScript::IsExecutableLine(int LineN, const UnicodeString& UnitName) const {
  UnicodeString Key = fsUpperName(UnitName);
  for (auto& P : FUnitLines)
    if (P.first == Key) return std::binary_search(P.second.begin(), P.second.end(), LineN);
  return false;
}

// ---------------------------------------------------------------- registration

void TfsScript::AddType(const UnicodeString& TypeName, TfsVarType ParentType) {
  // A known name keeps its first definition and the call does nothing. AddConst, AddVariable and
  // AddClass follow the same rule, while AddMethod and AddEnumValues do not check.
  if (IsKnown(TypeName)) return;
  Add(TypeName, new TfsTypeVariable(TypeName, ParentType, u""));
}

void TfsScript::AddConst(const UnicodeString& Name, const UnicodeString& Typ, const Variant& Value) {
  if (IsKnown(Name)) return;
  auto* V = new TfsVariable(Name, fsVarTypeByName(Typ, this), Typ);
  // Until Add takes it over, the variable belongs to this function, so a failed assignment must
  // delete it before the exception goes on.
  try {
    V->SetValue(Value);
  } catch (...) {
    delete V;
    throw;
  }
  V->SetIsReadOnly(true);
  Add(Name, V);
}

void TfsScript::AddVariable(const UnicodeString& Name, const UnicodeString& Typ, const Variant& Value) {
  if (IsKnown(Name)) return;
  auto* V = new TfsVariable(Name, fsVarTypeByName(Typ, this), Typ);
  try {
    V->SetValue(Value);
  } catch (...) {
    delete V;
    throw;
  }
  // The variable takes the handler in force now, so FOnGetVarValue has to be set before the
  // variables that need it are added.
  V->SetOnGetVarValue(FOnGetVarValue);
  Add(Name, V);
}

TfsMethodHelper* TfsScript::AddMethod(const UnicodeString& Syntax, TfsCallMethodNewEvent CallEvent,
                                      const UnicodeString& Category, const UnicodeString& Description) {
  auto* M = new TfsMethodHelper(Syntax, this);
  M->SetOnCallNew(std::move(CallEvent));
  M->SetDescription(Description.empty() ? M->Name() : Description);
  M->SetCategory(Category);
  // The table name comes from the helper built from Syntax. A second method of the same name goes
  // in front of the first and hides it from lookups.
  Add(M->Name(), M);
  return M;
}

TfsMethodHelper* TfsScript::AddMethod(const UnicodeString& Syntax, TfsCallMethodEvent CallEvent,
                                      const UnicodeString& Category, const UnicodeString& Description) {
  auto* M = new TfsMethodHelper(Syntax, this);
  M->SetOnCall(std::move(CallEvent));
  M->SetDescription(Description.empty() ? M->Name() : Description);
  M->SetCategory(Category);
  Add(M->Name(), M);
  return M;
}

TfsClassVariable* TfsScript::RegisterClass(TfsClassVariable* C) {
  // The default property is taken over at this moment, so an ancestor has to be registered before
  // its descendants and with its default property already set.
  if (TfsClassVariable* A = FindClass(C->Ancestor())) C->SetDefProperty(A->DefProperty());
  Add(C->Name(), C);
  return C;
}

TfsClassVariable* TfsScript::AddClass(const TClassInfo& AClass, const UnicodeString& Ancestor) {
  if (IsKnown(AClass.Name())) return nullptr;
  return RegisterClass(new TfsClassVariable(AClass.Name(), Ancestor, this, &AClass));
}

TfsClassVariable* TfsScript::AddClass(const UnicodeString& Name, const UnicodeString& Ancestor) {
  if (IsKnown(Name)) return nullptr;
  return RegisterClass(new TfsClassVariable(Name, Ancestor, this));
}

// The script variable holds a registry handle as a 64-bit integer, not the pointer. A null object
// is registered as well and gets the type TObject.
void TfsScript::AddObject(const UnicodeString& Name, TPersistent* Obj) {
  int64_t Handle = TfsObjectRegistry::Instance().Register(Obj);
  AddVariable(Name, Obj ? Obj->ClassName() : UnicodeString(u"TObject"), Variant(Handle));
}

void TfsScript::AddObject(const UnicodeString& Name, void* Obj, const UnicodeString& ClassName) {
  int64_t Handle = TfsObjectRegistry::Instance().Register(Obj, ClassName);
  AddVariable(Name, ClassName, Variant(Handle));
}

// Adds the type name and then one read-only constant for each name in the comma-separated list.
// "a, b,,c" gives 0, 1 and 2, or 1, 2 and 4 with AsSet, because blank names are skipped without
// using up an index.
void TfsScript::AddEnumValues(const UnicodeString& Typ, const UnicodeString& Names, bool AsSet) {
  Add(Typ, new TfsVariable(Typ, fvtEnum, Typ));
  int32_t Index = 0;
  size_t Start = 0;
  // Start may equal the size after a trailing comma; substr then returns an empty name and the
  // loop ends.
  while (Start <= Names.size()) {
    size_t Comma = Names.find(u',', Start);
    UnicodeString Name = Names.substr(Start, Comma == UnicodeString::npos ? UnicodeString::npos : Comma - Start);
    size_t B = Name.find_first_not_of(u" \t"), E = Name.find_last_not_of(u" \t");
    Name = B == UnicodeString::npos ? UnicodeString() : Name.substr(B, E - B + 1);
    if (!Name.empty()) {
      auto* V = new TfsVariable(Name, fvtEnum, Typ);
      V->SetValue(Variant(AsSet ? static_cast<int32_t>(1u << (Index & 31)) : Index));
      V->SetIsReadOnly(true);
      Add(Name, V);
      ++Index;
    }
    if (Comma == UnicodeString::npos) break;
    Start = Comma + 1;
  }
}

void TfsScript::AddEnum(const UnicodeString& Typ, const UnicodeString& Names) { AddEnumValues(Typ, Names, false); }

void TfsScript::AddEnumSet(const UnicodeString& Typ, const UnicodeString& Names) { AddEnumValues(Typ, Names, true); }

void TfsScript::AddComponent(TComponent* Form) {
  if (!Form) return;
  TfsClassVariable* C = FindClass(Form->ClassName());
  if (!C) {
    UnicodeString Ancestor;
    if (Form->InheritsFrom(u"TForm")) Ancestor = u"TForm";
    else if (Form->InheritsFrom(u"TDataModule")) Ancestor = u"TDataModule";
    else if (Form->InheritsFrom(u"TFrame")) Ancestor = u"TFrame";
    else return;
    C = AddClass(Form->ClassInfo(), Ancestor);
    // FindClass also fails when the name belongs to something other than a class. AddClass may
    // then refuse it, and the form is left unregistered.
    if (!C) return;
  }
  for (int i = 0; i < Form->ComponentCount(); ++i) C->AddComponent(Form->Components(i));
  AddObject(Form->Name(), static_cast<TPersistent*>(Form));
}

void TfsScript::AddForm(TComponent* Form) { AddComponent(Form); }

void TfsScript::AddRTTI() {
  if (FRTTIAdded) return;
  // While this stamp is set, everything the module constructors add is marked as library content,
  // which Clear spares. It must be reset on failure too, or later script items would be taken for
  // library ones.
  FAddedBy = fsModuleStamp;
  try {
    for (auto& Factory : fsBindingModuleClasses()) AddObjectEntry(UnicodeString(), Factory(this));
  } catch (...) {
    FAddedBy = nullptr;
    throw;
  }
  FAddedBy = nullptr;
  FRTTIAdded = true;
}

// Removes the modules along with the items they registered, and resets the flag so that AddRTTI
// can load them again.
void TfsScript::ClearRTTI() {
  if (!FRTTIAdded) return;
  for (size_t i = FItems.size(); i-- > 0;) {
    Entry& E = FItems[i];
    if (dynamic_cast<TfsRTTIModule*>(E.Other) || (E.Item && E.Item->AddedBy() == fsModuleStamp)) {
      Entry Taken = E;
      FItems.erase(FItems.begin() + static_cast<ptrdiff_t>(i));
      ++FItemChanges;
      FreeEntry(Taken);
    }
  }
  FRTTIAdded = false;
}

// ---------------------------------------------------------------- evaluation

Variant TfsScript::Evaluate(const UnicodeString& Expression) {
  // Compiles the expression as a function in a temporary script and returns its value. If
  // compiling fails, the error message is returned as the result and this flag is the only way to
  // tell it from a real value. Exceptions raised while the function runs pass through to the
  // caller.
  FEvaluteRiseError = false;
  Variant Result = fsNull();
  // With the running program as parent, the expression can see names local to the procedure being
  // executed as well as the global ones.
  TfsScript* Context = FProgRunning ? FProgRunning : this;
  TfsScript Temp(nullptr);
  // the context or one of its parents must see the library; otherwise the temporary
  // script brings its own
  bool HasModules = false;
  for (TfsScript* S = Context; S && !HasModules; S = S->FParent) HasModules = S->FRTTIAdded;
  if (!HasModules) Temp.AddRTTI();
  Temp.SetParent(Context);
  Temp.SetOnGetVarValue(Context->FOnGetVarValue);
  Temp.SetSyntaxType(FSyntaxType);
  TfsRunLineEvent SavedRunLine = FOnRunLine;
  // The temporary script's lines would otherwise climb the parent chain and reach this handler, as
  // if the host's own program had moved on.
  SetOnRunLine(nullptr);
  // Restores the handler on every way out, exceptions included. It is declared after SavedRunLine
  // and so destroyed before it, which keeps its reference valid.
  struct Reattach {
    TfsScript* S;
    TfsRunLineEvent& Saved;
    ~Reattach() { S->SetOnRunLine(std::move(Saved)); }
  } Guard{this, SavedRunLine};

  // The wrapper must match the syntax the temporary script compiles; an unrecognised language gets
  // the Pascal form. There "1 + 2" becomes a function whose body is "Result := 1 + 2", followed by
  // an empty main program.
  const UnicodeString Lang = fsUpperName(FSyntaxType);
  UnicodeString Text;
  if (Lang == u"C++SCRIPT")
    Text = u"Variant fsEvaluateFUNC() { return " + Expression + u"; } {}";
  else if (Lang == u"BASICSCRIPT")
    Text = u"function fsEvaluateFUNC\r\nreturn " + Expression + u"\r\nend function";
  else if (Lang == u"JSCRIPT")
    Text = u"function fsEvaluateFUNC() { return (" + Expression + u"); }";
  else
    Text = u"function fsEvaluateFUNC: Variant; begin Result := " + Expression + u" end; begin end.";
  Temp.SetText(Text);
  if (Temp.Compile()) {
    if (auto* F = dynamic_cast<TfsProcVariable*>(Temp.Find(u"fsEvaluateFUNC"))) Result = F->Value();
  } else {
    Result = Variant(Temp.ErrorMsg());
    FEvaluteRiseError = true;
  }
  return Result;
}

}  // namespace vemora
