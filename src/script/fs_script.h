#pragma once
// TfsScript: the script engine as hosts see it. Holds source lines and a language name,
// compiles them into a program, runs it, calls its functions, evaluates expressions, and
// owns the item table in which everything a script can name is registered.

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/UnicodeString.h"
#include "platform/rtl/Variant.h"
#include "script/fs_program.h"
#include "script/fs_types.h"

namespace vemora {

class TfsStatement;
class TClassInfo;
class TComponent;
class TPersistent;
class TfsClassVariable;
class TfsMethodHelper;
class TfsScript;
class TfsXMLItem;

using TfsGetUnitEvent = std::function<void(TfsScript* Sender, const UnicodeString& UnitName, UnicodeString& UnitText)>;
using TfsRunLineEvent =
    std::function<void(TfsScript* Sender, const UnicodeString& UnitName, const UnicodeString& SourcePos)>;

// Old callback form: arguments as a variant array indexed from 0.
using TfsCallMethodEvent = std::function<Variant(void* Instance, const TfsClassVariable* ClassType,
                                                 const UnicodeString& MethodName, Variant& Params)>;
// New callback form: arguments read and written through Caller->Params(i).
using TfsCallMethodNewEvent = std::function<Variant(void* Instance, const TfsClassVariable* ClassType,
                                                    const UnicodeString& MethodName, TfsMethodHelper* Caller)>;

// Something other than an item that the item table owns (binding modules, event adapters).
class TfsTableObject {
 public:
  virtual ~TfsTableObject() = default;
};

// Base of the binding modules: the constructor registers content into the script.
class TfsRTTIModule : public TfsTableObject {
 public:
  explicit TfsRTTIModule(TfsScript* AScript) : FScript(AScript) {}
  TfsScript* Script() const { return FScript; }

 protected:
  TfsScript* FScript;
};

using TfsRTTIModuleClass = std::function<TfsRTTIModule*(TfsScript*)>;
// Process-wide list of binding-module factories; starts with the built-in library.
std::vector<TfsRTTIModuleClass>& fsBindingModuleClasses();

// Stamp of items registered by binding modules.
inline void* const fsModuleStamp = reinterpret_cast<void*>(1);

class TfsScript {
 public:
  explicit TfsScript(void* AOwner = nullptr);
  TfsScript(const TfsScript&) = delete;
  TfsScript& operator=(const TfsScript&) = delete;
  virtual ~TfsScript();

  // --- item table
  void Add(const UnicodeString& Name, TfsCustomVariable* Item);
  void AddObjectEntry(const UnicodeString& Name, TfsTableObject* Obj);
  int Count() const { return static_cast<int>(FItems.size()); }
  TfsCustomVariable* GetItem(int Index) const { return FItems[Index].Item; }
  TfsCustomVariable* Items(int Index) const { return GetItem(Index); }
  // Removes the entry holding Item without freeing it; raises EListError when absent.
  void Remove(TfsCustomVariable* Item);
  TfsCustomVariable* Find(const UnicodeString& Name) const;
  // Reads only: a parent shared by scripts on several threads answers all of them.
  TfsCustomVariable* FindLocal(const UnicodeString& Name) const;
  // FindLocal with recent answers kept on this script, for a caller asking with the same string
  // objects over and over; it writes to the script, so only the thread using it may call it.
  TfsCustomVariable* FindLocalRemembered(const UnicodeString& Name) const;
  TfsClassVariable* FindClass(const UnicodeString& Name) const;
  void Clear();
  void ClearItems(void* Owner);
  void RemoveItems(void* Owner);
  Variant GetVariables(const UnicodeString& Index);
  void SetVariables(const UnicodeString& Index, const Variant& Value);

  // --- compiling and running
  bool Compile();
  void Execute();
  bool Run();
  bool GetILCode(class TStream& Stream);
  bool SetILCode(class TStream& Stream);
  Variant CallFunction(const UnicodeString& Name, const Variant& Params, bool sGlobal = false);
  Variant CallFunction1(const UnicodeString& Name, Variant& Params, bool sGlobal = false);
  Variant CallFunction2(TfsProcVariable* Func, const Variant& Params);
  Variant Evaluate(const UnicodeString& Expression);
  void Terminate();
  void RunLine(const UnicodeString& UnitName, const UnicodeString& SourcePos) {
    // every statement calls this; with no handler anywhere there is nothing to look for
    if (RunLineHandlerCount().load(std::memory_order_relaxed) != 0) CallRunLine(UnitName, SourcePos);
  }
  // The same for a statement: its position becomes text only when someone watches.
  void RunLine(const UnicodeString& UnitName, const TfsSourcePos& SourcePos) {
    if (RunLineHandlerCount().load(std::memory_order_relaxed) != 0) CallRunLine(UnitName, SourcePos.Get());
  }
  // Run-line notifications given on this thread so far (counting only those some handler
  // received): a loop compares it to know whether its body gave any.
  static uint32_t RunLineTicks() { return RunLineTickCount(); }
  void AddCodeLine(const UnicodeString& UnitName, const UnicodeString& APos);
  bool IsExecutableLine(int LineN, const UnicodeString& UnitName = UnicodeString()) const;
  // Builds the program from intermediate code already in Root (used by Compile and
  // SetILCode, and by tests that hand-write intermediate code). Root's statements are
  // discarded as they are built: the tree is used up.
  bool BuildFromIL(TfsXMLItem* Root, TfsXMLItem* GrammarRoot, bool NeedDeclareVars,
                   const UnicodeString& SourceText);

  // --- registration needed by the built-in library and hosts
  virtual void AddType(const UnicodeString& TypeName, TfsVarType ParentType);
  virtual void AddConst(const UnicodeString& Name, const UnicodeString& Typ, const Variant& Value);
  virtual void AddVariable(const UnicodeString& Name, const UnicodeString& Typ, const Variant& Value);
  virtual TfsMethodHelper* AddMethod(const UnicodeString& Syntax, TfsCallMethodNewEvent CallEvent,
                                     const UnicodeString& Category = UnicodeString(),
                                     const UnicodeString& Description = UnicodeString());
  virtual TfsMethodHelper* AddMethod(const UnicodeString& Syntax, TfsCallMethodEvent CallEvent,
                                     const UnicodeString& Category = UnicodeString(),
                                     const UnicodeString& Description = UnicodeString());
  // Registers the class of AClass, whose published properties (except events) become its
  // members; Ancestor names the registered class whose members are searched next. Nothing
  // (and nullptr) when the name is known here or in a parent; otherwise the new class, which
  // takes over the ancestor's default property.
  virtual TfsClassVariable* AddClass(const TClassInfo& AClass, const UnicodeString& Ancestor);
  // The same for a host class without class information, under Name.
  virtual TfsClassVariable* AddClass(const UnicodeString& Name, const UnicodeString& Ancestor);
  // A variable named Name, typed by the object's class name, holding the object (registered
  // as live).
  virtual void AddObject(const UnicodeString& Name, TPersistent* Obj);
  virtual void AddObject(const UnicodeString& Name, void* Obj, const UnicodeString& ClassName);
  // The type Typ and one read-only constant per comma-separated name (blanks trimmed), valued
  // 0, 1, 2 ... (AddEnum) or 1, 2, 4 ... (AddEnumSet). Always added.
  virtual void AddEnum(const UnicodeString& Typ, const UnicodeString& Names);
  virtual void AddEnumSet(const UnicodeString& Typ, const UnicodeString& Names);
  // Registers Form's class (ancestor TForm, TDataModule or TFrame by what Form is) unless it
  // is known, makes every component Form owns a member of that class, and adds Form itself
  // as an object under its name. A component of an unknown class that is none of the three
  // is left alone.
  virtual void AddComponent(TComponent* Form);
  virtual void AddForm(TComponent* Form);
  void AddRTTI();
  void ClearRTTI();

  // --- properties
  void* AddedBy() const { return FAddedBy; }
  void SetAddedBy(void* Value) { FAddedBy = Value; }
  const UnicodeString& ErrorMsg() const { return FErrorMsg; }
  void SetErrorMsg(const UnicodeString& Value) { FErrorMsg = Value; }
  const UnicodeString& ErrorPos() const { return FErrorPos; }
  void SetErrorPos(const UnicodeString& Value) { FErrorPos = Value; }
  const UnicodeString& ErrorUnit() const { return FErrorUnit; }
  void SetErrorUnit(const UnicodeString& Value) { FErrorUnit = Value; }
  bool ExtendedCharset() const { return FExtendedCharset; }
  void SetExtendedCharset(bool Value) { FExtendedCharset = Value; }
  bool IsRunning() const { return FIsRunning; }
  void SetIsRunning(bool Value) { FIsRunning = Value; }
  std::vector<UnicodeString>& Lines();
  void SetLines(const std::vector<UnicodeString>& Value);
  // Replaces Lines by Text split at line ends.
  void SetText(const UnicodeString& Text);
  // Every line followed by CR LF.
  UnicodeString Text() const;
  std::vector<UnicodeString>& Macros() { return FMacros; }
  bool MainProg() const { return FMainProg; }
  void SetMainProg(bool Value) { FMainProg = Value; }
  TfsScript* Parent() const { return FParent; }
  void SetParent(TfsScript* Value) { FParent = Value; }
  TfsScript* ProgRunning() const { return FProgRunning; }
  void SetProgRunning(TfsScript* Value) { FProgRunning = Value; }
  TfsStatement* Statement() const { return FStatement.get(); }
  const UnicodeString& SyntaxType() const { return FSyntaxType; }
  void SetSyntaxType(const UnicodeString& Value) { FSyntaxType = Value; }
  std::vector<UnicodeString>& IncludePath() { return FIncludePath; }
  bool UseClassLateBinding() const { return FUseClassLateBinding; }
  void SetUseClassLateBinding(bool Value) { FUseClassLateBinding = Value; }
  bool EvaluteRiseError() const { return FEvaluteRiseError; }
  const TfsGetUnitEvent& OnGetUnit() const { return FOnGetUnit; }
  void SetOnGetUnit(TfsGetUnitEvent Value) { FOnGetUnit = std::move(Value); }
  const TfsGetUnitEvent& OnGetILUnit() const { return FOnGetILUnit; }
  void SetOnGetILUnit(TfsGetUnitEvent Value) { FOnGetILUnit = std::move(Value); }
  const TfsRunLineEvent& OnRunLine() const { return FOnRunLine; }
  void SetOnRunLine(TfsRunLineEvent Value);
  const TfsGetVariableValueEvent& OnGetVarValue() const { return FOnGetVarValue; }
  void SetOnGetVarValue(TfsGetVariableValueEvent Value) { FOnGetVarValue = std::move(Value); }
  bool RTTIAdded() const { return FRTTIAdded; }

  // Control-flow flags of the statements.
  // Exit and termination may be requested from another thread (a watchdog stopping a
  // runaway script), so those two are atomic.
  bool FBreakCalled = false;
  bool FContinueCalled = false;
  std::atomic<bool> FExitCalled{false};
  std::atomic<bool> FTerminated{false};
  // Source position of the statement started last (it points into that statement, so it
  // is valid while the program is; Clear resets it).
  const TfsSourcePos* FLastSourcePos = nullptr;
  UnicodeString LastSourcePos() const { return FLastSourcePos ? FLastSourcePos->Get() : UnicodeString(); }

  // Depth of nested procedure calls on this thread; calls beyond fsMaxCallDepth raise
  // instead of exhausting the native stack.
  static constexpr int fsMaxCallDepth = 2000;

 private:
  struct Entry {
    UnicodeString Key;  // upper-cased name
    UnicodeString Name;
    TfsCustomVariable* Item = nullptr;
    TfsTableObject* Other = nullptr;
  };
  int LowerBoundOf(const UnicodeString& Key) const;
  void InsertEntry(Entry E);
  void FreeEntry(Entry& E);
  bool IsKnown(const UnicodeString& Name) const { return Find(Name) != nullptr; }
  void TerminateTree();
  void CallRunLine(const UnicodeString& UnitName, const UnicodeString& SourcePos);
  // Number of scripts in the process that hold a run-line handler.
  static std::atomic<int>& RunLineHandlerCount();
  static uint32_t& RunLineTickCount();

  TfsClassVariable* RegisterClass(TfsClassVariable* C);
  void AddEnumValues(const UnicodeString& Typ, const UnicodeString& Names, bool AsSet);

  void* FAddedBy = nullptr;
  UnicodeString FErrorMsg, FErrorPos, FErrorUnit;
  bool FExtendedCharset = false;
  std::vector<Entry> FItems;
  // Counts every insertion into and removal from FItems.
  uint64_t FItemChanges = 0;
  // Recent answers of FindLocalRemembered (see there).
  struct TRecentLookup {
    const UnicodeString* Asker = nullptr;
    UnicodeString Text;
    uint64_t Changes = 0;
    TfsCustomVariable* Item = nullptr;
  };
  mutable std::array<TRecentLookup, 32> FRecentLookups;
  bool FIsRunning = false;
  // The script's text is held whole (FText, every line followed by CR LF), as compiling reads
  // it: a long script's lines one string each cost about twice as much. The lines are made of
  // it when asked for (FLinesHeld), and are the text from then on, as they may be edited in place.
  UnicodeString FText;
  std::vector<UnicodeString> FLines;
  bool FLinesHeld = false;
  // While a compile reads FText it holds it (see Compile): the text is then here. A change of
  // the text meanwhile (from an event) clears it, and the compile keeps its text to itself.
  const UnicodeString* FTextLent = nullptr;
  std::vector<UnicodeString> FMacros;
  bool FMainProg = false;
  TfsGetUnitEvent FOnGetILUnit, FOnGetUnit;
  TfsRunLineEvent FOnRunLine;
  TfsGetVariableValueEvent FOnGetVarValue;
  TfsScript* FParent = nullptr;
  TfsScript* FProgRunning = nullptr;
  bool FRTTIAdded = false;
  std::unique_ptr<TfsStatement> FStatement;
  UnicodeString FSyntaxType;
  std::vector<std::pair<UnicodeString, std::vector<int>>> FUnitLines;
  std::vector<UnicodeString> FIncludePath;
  bool FUseClassLateBinding = false;
  bool FEvaluteRiseError = false;
};

}  // namespace vemora
