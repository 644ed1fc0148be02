#pragma once
// The program model: what a compiled script consists of while it runs. Named items
// (variables, constants, type names, parameters, procedures), access paths through which
// statements and expressions read and write them (designators), set lists, and the two
// engine members that index strings and arrays.
//
// Every item is read and written only through Value()/SetValue(). Procedures are
// re-entrant: a recursive call saves the procedure's parameters and locals in a frame and
// restores them when the inner call returns.

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <memory>
#include <vector>

#include "platform/rtl/UnicodeString.h"
#include "platform/rtl/Variant.h"
#include "script/fs_types.h"

namespace vemora {

class TfsScript;
class TfsXMLItem;
class TfsDesignatorItem;

// A long program has millions of program objects (every expression node is one), so the
// texts they carry are kept in the room of one pointer each.

// Text that most objects leave empty or share with others (a type name, a unit name):
// nothing is allocated for an empty text, and copies share one block.
class TfsSparseText {
 public:
  TfsSparseText() = default;
  explicit TfsSparseText(const UnicodeString& Value) { Set(Value); }
  TfsSparseText(const TfsSparseText& Other) : FBlock(Other.FBlock) { Hold(); }
  TfsSparseText& operator=(const TfsSparseText& Other) {
    if (FBlock != Other.FBlock) {
      Release();
      FBlock = Other.FBlock;
      Hold();
    }
    return *this;
  }
  ~TfsSparseText() { Release(); }
  const UnicodeString& Get() const;
  void Set(const UnicodeString& Value);

 private:
  struct TBlock {
    std::atomic<int> Refs{1};  // program objects of scripts on several threads may share one
    UnicodeString Text;
  };
  void Hold() {
    if (FBlock) FBlock->Refs.fetch_add(1, std::memory_order_relaxed);
  }
  void Release();
  TBlock* FBlock = nullptr;  // null when empty
};

// A source position, "line:column". That form is kept as two numbers; any other text (stored
// intermediate code may hold anything) is kept as it is.
class TfsSourcePos {
 public:
  TfsSourcePos() = default;
  explicit TfsSourcePos(const UnicodeString& Text) { Set(Text); }
  TfsSourcePos(const TfsSourcePos& Other) { CopyFrom(Other); }
  TfsSourcePos& operator=(const TfsSourcePos& Other) {
    if (this != &Other) {
      Release();
      CopyFrom(Other);
    }
    return *this;
  }
  ~TfsSourcePos() { Release(); }
  void Set(const UnicodeString& Text);
  UnicodeString Get() const;
  bool IsEmpty() const { return FBits == 0; }

 private:
  void Release();
  void CopyFrom(const TfsSourcePos& Other);
  // 0: empty; odd: line << 32 | column << 1 | 1; otherwise an owned UnicodeString*.
  uint64_t FBits = 0;
};

class TfsItemList;

// The item list of a program object in the room of one pointer: most objects (expression
// nodes, simple statements) have no items. The few operations the program model needs, with
// the meaning std::vector gives them.
class TfsItemVector {
 public:
  using iterator = TfsItemList**;
  TfsItemVector() = default;
  TfsItemVector(const TfsItemVector&) = delete;
  TfsItemVector& operator=(const TfsItemVector&) = delete;
  ~TfsItemVector() { ::operator delete(FBlock); }

  size_t size() const { return FBlock ? FBlock->Size : 0; }
  bool empty() const { return size() == 0; }
  iterator begin() const { return FBlock ? Data() : nullptr; }
  iterator end() const { return FBlock ? Data() + FBlock->Size : nullptr; }
  TfsItemList* operator[](size_t Index) const { return Data()[Index]; }
  TfsItemList* back() const { return Data()[FBlock->Size - 1]; }
  void push_back(TfsItemList* Item) { insert(end(), Item); }
  void pop_back() { --FBlock->Size; }
  iterator insert(iterator At, TfsItemList* Item);
  iterator erase(iterator At);
  void swap(TfsItemVector& Other) noexcept { std::swap(FBlock, Other.FBlock); }

 private:
  struct TBlock {
    uint32_t Size;
    uint32_t Capacity;
  };
  // The items follow the block's header.
  TfsItemList** Data() const { return reinterpret_cast<TfsItemList**>(FBlock + 1); }
  TBlock* FBlock = nullptr;  // null while the list has never had an item
};

// A list that owns its items; the base of every program object.
class TfsItemList {
 public:
  TfsItemList() = default;
  TfsItemList(const TfsItemList&) = delete;
  TfsItemList& operator=(const TfsItemList&) = delete;
  virtual ~TfsItemList();

  // Frees every item, first to last, and empties the list.
  virtual void Clear();
  int Count() const { return static_cast<int>(FItems.size()); }
  void Add(TfsItemList* Item) { FItems.push_back(Item); }
  // Takes the item out without freeing it; nothing when it is not in the list.
  void Remove(TfsItemList* Item);
  TfsItemList* RawItem(int Index) const { return FItems[Index]; }

 protected:
  TfsItemVector FItems;
  friend class TfsDesignator;
};

// Hook through which a host supplies a variable's value when it is read. A Null result
// keeps the stored value.
using TfsGetVariableValueEvent =
    std::function<Variant(const UnicodeString& VarName, TfsVarType VarTyp, const Variant& OldValue)>;

class TfsParamItem;

// Base of every named item. Its list holds its formal parameters (TfsParamItem).
class TfsCustomVariable : public TfsItemList {
 public:
  TfsCustomVariable(const UnicodeString& AName, TfsVarType ATyp, const UnicodeString& ATypeName);

  virtual void SetValue(const Variant& Value);
  virtual Variant GetValue();
  Variant Value() { return GetValue(); }
  // The stored value itself when reading it runs nothing and converts nothing (plain
  // variables, parameters, constants), so hot paths can use it without a copy; else null.
  virtual const Variant* PeekValue() { return nullptr; }
  // Value := Value + Text for a text value, done in the value's own buffer; false (nothing
  // done) when the variable cannot, and the caller takes the general path.
  virtual bool AppendInPlace(UnicodeStringView Text) { return false; }

  void* AddedBy() const { return FCold ? FCold->AddedBy : nullptr; }
  void SetAddedBy(void* Value) {
    if (Value || FCold) Cold().AddedBy = Value;
  }
  bool IsMacro() const { return FIsMacro; }
  void SetIsMacro(bool Value) { FIsMacro = Value; }
  bool IsReadOnly() const { return FIsReadOnly; }
  void SetIsReadOnly(bool Value) { FIsReadOnly = Value; }
  const UnicodeString& Name() const;
  const UnicodeString& UppercaseName() const;
  bool NeedResult() const { return FNeedResult; }
  void SetNeedResult(bool Value) { FNeedResult = Value; }
  // The stored value, for writing it in place (a variable's keeper, if any, saves it first).
  Variant* PValue();
  TfsCustomVariable* RefItem() const { return FRefItem; }
  void SetRefItem(TfsCustomVariable* Value) { FRefItem = Value; }
  UnicodeString SourcePos() const { return FSourcePos.Get(); }
  void SetSourcePos(const UnicodeString& Value) { FSourcePos.Set(Value); }
  void CopySourcePos(const TfsCustomVariable& From) { FSourcePos = From.FSourcePos; }
  const UnicodeString& SourceUnit() const;
  void SetSourceUnit(const UnicodeString& Value) {
    if (!Value.empty() || FCold) Cold().SourceUnit = Value;
  }
  TfsVarType Typ() const { return FTyp; }
  void SetTyp(TfsVarType Value) { FTyp = Value; }
  const UnicodeString& TypeName() const { return FTypeName.Get(); }
  void SetTypeName(const UnicodeString& Value) { FTypeName.Set(Value); }
  // The same type name as From's, without a copy of the text.
  void ShareTypeName(const TfsCustomVariable& From) { FTypeName = From.FTypeName; }
  const TfsSparseText& SharedTypeName() const { return FTypeName; }
  const TfsGetVariableValueEvent& OnGetVarValue() const;
  void SetOnGetVarValue(TfsGetVariableValueEvent Value) {
    if (Value || FCold) Cold().OnGetVarValue = std::move(Value);
  }

  // What kind of item this is, without a dynamic_cast on the evaluation paths.
  enum : uint8_t { ikVariable = 1, ikParam = 2, ikProc = 4, ikHelper = 8, ikDesignator = 16 };
  bool IsKind(uint8_t Kind) const { return (FItemKind & Kind) != 0; }

  TfsParamItem* GetParam(int Index) const;
  TfsParamItem* Params(int Index) const { return GetParam(Index); }
  UnicodeString GetFullTypeName() const;
  int GetNumberOfRequiredParams() const;

 protected:
  // A host getter supplies the value (TfsGetVariableValueEvent).
  bool HasGetter() const { return FCold && FCold->OnGetVarValue; }

  // Members that few items have are kept apart: a long program has millions of items
  // (every expression node is one), and each stays small without them.
  struct TCold {
    void* AddedBy = nullptr;
    UnicodeString SourceUnit;
    TfsGetVariableValueEvent OnGetVarValue;
  };
  TCold& Cold() {
    if (!FCold) FCold = std::make_unique<TCold>();
    return *FCold;
  }

  // Sets the name and its upper-cased form.
  void SetNames(const UnicodeString& AName);

  // Nameless items (expression nodes, designators) have none.
  struct TNames {
    UnicodeString Name;
    UnicodeString Uppercase;
  };
  std::unique_ptr<TNames> FNames;
  TfsCustomVariable* FRefItem = nullptr;
  TfsSourcePos FSourcePos;
  TfsSparseText FTypeName;
  Variant FValue;
  std::unique_ptr<TCold> FCold;
  TfsVarType FTyp;
  bool FIsMacro = false;
  bool FIsReadOnly = false;
  bool FNeedResult = true;
  uint8_t FItemKind = 0;
};

// A variable or constant of a script or of the registration API, or a function's Result.
class TfsVariable : public TfsCustomVariable {
 public:
  TfsVariable(const UnicodeString& AName, TfsVarType ATyp, const UnicodeString& ATypeName)
      : TfsCustomVariable(AName, ATyp, ATypeName) {
    FItemKind = ikVariable;
  }
  void SetValue(const Variant& Value) override;
  Variant GetValue() override;
  const Variant* PeekValue() override { return HasGetter() ? nullptr : &FValue; }
  bool AppendInPlace(UnicodeStringView Text) override;

  // Holds on to the value the variable has when the keeper is made, should anything write
  // the variable while the keeper lives: "s := s + F()" reads s before F runs, and F may
  // change s. Nothing is copied unless a write happens. Keepers nest (F itself may append
  // to s); they end in the reverse order of their making.
  class TKeep {
   public:
    explicit TKeep(TfsVariable* Var) : FVar(Var), FOuter(Var->FKeep) { Var->FKeep = this; }
    ~TKeep() {
      if (FVar->FKeep == this) FVar->FKeep = FOuter;
    }
    TKeep(const TKeep&) = delete;
    TKeep& operator=(const TKeep&) = delete;
    // True once the variable was written; Saved() is then its value from before.
    bool Taken() const { return FTaken; }
    const Variant& Saved() const { return FSaved; }

   private:
    friend class TfsVariable;
    TfsVariable* FVar;
    TKeep* FOuter;
    bool FTaken = false;
    Variant FSaved;
  };
  // Called before every write: hands the value about to change to the keepers.
  void Touch() {
    if (FKeep) KeepOld();
  }

 protected:
  // The value as stored, without the host's getter.
  virtual Variant Stored() const { return FValue; }

 private:
  void KeepOld();
  TKeep* FKeep = nullptr;
};

// A type name; Typ is the type the name stands for.
class TfsTypeVariable : public TfsCustomVariable {
 public:
  using TfsCustomVariable::TfsCustomVariable;
};

// A string variable declared in a script: the value is kept as a plain string.
class TfsStringVariable : public TfsVariable {
 public:
  TfsStringVariable(const UnicodeString& AName, TfsVarType ATyp, const UnicodeString& ATypeName);
  void SetValue(const Variant& Value) override;
  Variant GetValue() override;
  const Variant* PeekValue() override { return nullptr; }
  bool AppendInPlace(UnicodeStringView Text) override;
  // The text when reading it runs nothing (no host getter), else null.
  const UnicodeString* PeekStr() const { return HasGetter() ? nullptr : &FStr; }
  const UnicodeString& StoredStr() const { return FStr; }
  // The text, for writing it in place.
  UnicodeString& Str() {
    Touch();
    return FStr;
  }

 protected:
  Variant Stored() const override { return Variant(FStr); }

 private:
  UnicodeString FStr;
};

// A formal parameter; its current argument is its Value.
class TfsParamItem : public TfsCustomVariable {
 public:
  TfsParamItem(const UnicodeString& AName, TfsVarType ATyp, const UnicodeString& ATypeName,
               bool AIsOptional, bool AIsVarParam);
  const Variant& DefValue() const { return FDefValue; }
  void SetDefValue(const Variant& Value) { FDefValue = Value; }
  bool IsOptional() const { return FIsOptional; }
  void SetIsOptional(bool Value) { FIsOptional = Value; }
  bool IsVarParam() const { return FIsVarParam; }
  const Variant* PeekValue() override { return &FValue; }

 private:
  Variant FDefValue;
  bool FIsOptional;
  bool FIsVarParam;
};

// One saved value of a call frame.
struct TfsLocalVariablesHelper {
  Variant FValue;
  TfsCustomVariable* FVariableLink = nullptr;
};

// A procedure or function of a script. Its own script holds its parameters, locals,
// nested routines, the Result variable of a function and, as statement, its body.
class TfsProcVariable : public TfsCustomVariable {
 public:
  TfsProcVariable(const UnicodeString& AName, TfsVarType ATyp, const UnicodeString& ATypeName,
                  TfsScript* AParent, bool AIsFunc = true);
  ~TfsProcVariable() override;

  // Calls the procedure with the parameter values already set; Null for a procedure.
  Variant GetValue() override;
  bool Executing() const { return FExecuting; }
  bool IsFunc() const { return FIsFunc; }
  TfsScript* Prog() const { return FProgram; }

  int SaveLocalVariables();
  void RestoreLocalVariables(int StackIndex, bool bSkipVarParams, TfsDesignatorItem* dItem);

 private:
  bool FExecuting = false;
  bool FIsFunc;
  TfsScript* FProgram;
  // Saved frames one after another (values and the items they belong to), and where
  // each frame begins; the storage stays allocated between calls.
  std::vector<TfsLocalVariablesHelper> FSavedValues;
  std::vector<size_t> FFrameStarts;
  // The variables and parameters of the own script, collected once (again when the
  // table's size changes).
  std::vector<TfsCustomVariable*> FFrameItems;
  int FFrameItemsOf = -1;
  bool FHasVarParams = false;
};

// The name a type is shown with in messages: its kind's name, a class's or enumeration's own.
UnicodeString fsFullTypeName(TfsVarType Typ, const UnicodeString& TypeName);

// Abstract base of expressions: a value computed when read, typed when built. No named item:
// a long program has millions of them (every right-hand side, condition and argument).
class TfsCustomExpression : public TfsItemList {
 public:
  virtual Variant GetValue() = 0;
  Variant Value() { return GetValue(); }
  // Writes through the expression when it is nothing but a writable path; else nothing.
  virtual void SetValue(const Variant& Value) {}
  // As TfsCustomVariable::PeekValue.
  virtual const Variant* PeekValue() { return nullptr; }

  TfsVarType Typ() const { return FTyp; }
  const UnicodeString& TypeName() const { return FTypeName.Get(); }
  UnicodeString GetFullTypeName() const { return fsFullTypeName(FTyp, FTypeName.Get()); }
  bool IsReadOnly() const { return FIsReadOnly; }
  UnicodeString SourcePos() const { return FSourcePos.Get(); }
  bool HasSourcePos() const { return !FSourcePos.IsEmpty(); }
  void SetSourcePos(const UnicodeString& Value) { FSourcePos.Set(Value); }

 protected:
  TfsSourcePos FSourcePos;
  TfsSparseText FTypeName;
  TfsVarType FTyp = fvtVariant;
  bool FIsReadOnly = false;
};

// Base of members: items that act on the value produced by the preceding step of a path.
class TfsCustomHelper : public TfsCustomVariable {
 public:
  TfsCustomHelper(const UnicodeString& AName, TfsVarType ATyp, const UnicodeString& ATypeName)
      : TfsCustomVariable(AName, ATyp, ATypeName) {
    FItemKind = ikHelper;
  }
  TfsCustomVariable* ParentRef() const { return FParentRef; }
  void SetParentRef(TfsCustomVariable* Value) { FParentRef = Value; }
  const Variant& ParentValue() const { return FParentValue; }
  void SetParentValue(const Variant& Value) { FParentValue = Value; }
  TfsScript* Prog() const { return FProgram; }
  void SetProg(TfsScript* Value) { FProgram = Value; }

 protected:
  TfsCustomVariable* FParentRef = nullptr;
  Variant FParentValue;
  TfsScript* FProgram = nullptr;
};

// Indexes the variant array stored in the preceding step's item, in place.
class TfsArrayHelper : public TfsCustomHelper {
 public:
  // DimCount -1: one required and two optional Int64 indexes.
  TfsArrayHelper(const UnicodeString& AName, int DimCount, TfsVarType Typ, const UnicodeString& TypeName);
  void SetValue(const Variant& Value) override;
  Variant GetValue() override;
};

// Indexes the characters (1-based) of the preceding step's string value.
class TfsStringHelper : public TfsCustomHelper {
 public:
  TfsStringHelper();
  void SetValue(const Variant& Value) override;
  Variant GetValue() override;
};

// One step of an access path; its list holds the step's argument expressions.
class TfsDesignatorItem : public TfsItemList {
 public:
  TfsCustomExpression* Items(int Index) const { return static_cast<TfsCustomExpression*>(FItems[Index]); }
  bool Flag() const { return FFlag; }
  void SetFlag(bool Value) { FFlag = Value; }
  TfsCustomVariable* Ref() const { return FRef; }
  void SetRef(TfsCustomVariable* Value) { FRef = Value; }
  UnicodeString SourcePos() const { return FSourcePos.Get(); }
  void SetSourcePos(const UnicodeString& Value) { FSourcePos.Set(Value); }

 private:
  bool FFlag = false;
  TfsCustomVariable* FRef = nullptr;
  TfsSourcePos FSourcePos;
};

enum TfsDesignatorKind { dkOther, dkVariable, dkStringArray, dkArray };

// An access path (a.b[c].d), evaluated left to right. Its list holds the steps.
class TfsDesignator : public TfsCustomVariable {
 public:
  explicit TfsDesignator(TfsScript* AProgram);
  ~TfsDesignator() override;

  void Finalize();
  // Takes over another designator's steps and classification.
  void Borrow(TfsDesignator* ADesignator);
  TfsDesignatorItem* GetItem(int Index) const { return static_cast<TfsDesignatorItem*>(FItems[Index]); }
  TfsDesignatorItem* Items(int Index) const { return GetItem(Index); }
  // Puts a step in front of the others.
  void InsertFront(TfsDesignatorItem* Item) { FItems.insert(FItems.begin(), Item); }
  Variant GetValue() override;
  void SetValue(const Variant& Value) override;

  TfsDesignatorKind Kind() const { return FKind; }
  // The parameter itself when the path is nothing but a parameter's name: reading or
  // writing the path then reads or writes that parameter, so callers may use it directly.
  TfsCustomVariable* PlainParam() const;
  TfsXMLItem* LateBindingXmlSource() const { return FLateBindingXmlSource; }
  // Takes ownership.
  void SetLateBindingXmlSource(TfsXMLItem* Value);
  TfsScript* Program() const { return FProgram; }

 protected:
  // Builds the path now when its binding was left to the first use.
  void BindLate() {
    if (FLateBindingXmlSource) BuildLateBinding();
  }
  Variant EvaluatePath(const Variant& AValue, bool Setting);

  TfsDesignatorKind FKind = dkOther;
  TfsScript* FProgram;
  TfsCustomVariable* FRef1 = nullptr;
  TfsCustomExpression* FIndex = nullptr;  // the index of a dkStringArray path
  TfsDesignatorItem* FRef2 = nullptr;
  TfsXMLItem* FLateBindingXmlSource = nullptr;
  void BuildLateBinding();
};

// Fast forms the builder substitutes for the three common path shapes.
class TfsVariableDesignator : public TfsDesignator {
 public:
  using TfsDesignator::TfsDesignator;
  Variant GetValue() override;
  void SetValue(const Variant& Value) override;
};

class TfsStringDesignator : public TfsDesignator {
 public:
  using TfsDesignator::TfsDesignator;
  Variant GetValue() override;
  void SetValue(const Variant& Value) override;
};

class TfsArrayDesignator : public TfsDesignator {
 public:
  using TfsDesignator::TfsDesignator;
  Variant GetValue() override;
  void SetValue(const Variant& Value) override;
};

// The list of a set constructor or of a case label: expressions, with a null entry
// between the two bounds of a range.
class TfsSetExpression : public TfsCustomVariable {
 public:
  TfsSetExpression(const UnicodeString& AName, TfsVarType ATyp, const UnicodeString& ATypeName)
      : TfsCustomVariable(AName, ATyp, ATypeName) {}
  bool Check(const Variant& Value);
  Variant GetValue() override;
  TfsCustomExpression* Items(int Index) const { return static_cast<TfsCustomExpression*>(FItems[Index]); }
  // Appends an entry; nullptr marks a range.
  void AddEntry(TfsCustomExpression* Item) { FItems.push_back(Item); }
};

// Character of a string, 1-based, with the index checked: an index outside the string
// raises instead of reading past it.
UnicodeString fsStringCharAt(const UnicodeString& S, int64_t Index);
void fsStringSetCharAt(UnicodeString& S, int64_t Index, const UnicodeString& Value);

}  // namespace vemora
