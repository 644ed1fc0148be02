// The report's run time: preparation (with the script prepared and the template snapshot around
// the run), the preparation timer, evaluation of expressions with the direct lookup of names,
// the script's report functions, script event handlers, preview mouse events and progress.

#include <algorithm>
#include <filesystem>

#include "platform/forms/Application.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "report/Resources.h"
#include "report/Utils.h"
#include "report/frxBands.h"
#include "report/frxDataSet.h"
#include "report/frxExpressionCache.h"
#include "report/frxPictureView.h"
#include "report/frxProgress.h"
#include "report/frxReport.h"
#include "report/frxReportScript.h"
#include "report/frxView.h"
#include "script/fs_classes.h"
#include "script/fs_objects.h"
#include "script/fs_program.h"
#include "script/fs_script.h"
#include "script/fs_statements.h"

namespace vemora {

namespace {

// The platform's text of a floating-point division by zero.
const UnicodeString kZeroDivideMessage = u"Floating point division by zero";

// The aggregate functions a Get text may call.
bool IsAggregateCall(const UnicodeString& Text) {
  // The name is what stands before the first parenthesis, trimmed and compared without regard to
  // case: "Sum(X)" is cut to "Sum" and matches as SUM. A text without a parenthesis is no call.
  const size_t p = Text.find(u'(');
  if (p == UnicodeString::npos) return false;
  const UnicodeString head = UpperCase(Trim(Text.substr(0, p)));
  return head == u"SUM" || head == u"MIN" || head == u"MAX" || head == u"AVG" || head == u"COUNT";
}

// The script reference of an object, as scripts hold objects.
Variant ObjectRef(TPersistent* Obj) {
  // No object becomes the number 0, which RefObject turns back into null, so an absent object
  // survives the round trip through a script variable.
  if (!Obj) return Variant(static_cast<int64_t>(0));
  return Variant(TfsObjectRegistry::Instance().Register(Obj));
}

// The object a script reference stands for; none for 0 or a reference that is not an object.
TPersistent* RefObject(const Variant& Ref) {
  // Strings and blank values are turned away before AsInt64. A number the registry rejects by
  // throwing also ends as null, so callers have just one case to test.
  if (Ref.IsNull() || Ref.IsEmpty() || Ref.IsString()) return nullptr;
  try {
    return TfsObjectRegistry::Instance().GetPersistent(Ref.AsInt64());
  } catch (const Exception&) {
    return nullptr;
  }
}

// The function name of a declaration string ("function Foo(...): T" gives Foo).
UnicodeString DeclaredName(const UnicodeString& Decl) {
  // The keyword ends at the first blank and the name at the first delimiter after it. The colon
  // and semicolon matter for declarations without parameters: "function Foo: T" and "procedure
  // Foo;" both give Foo.
  UnicodeString s = Trim(Decl);
  const size_t blank = s.find(u' ');
  if (blank != UnicodeString::npos) s = Trim(s.substr(blank + 1));
  const size_t end = s.find_first_of(u"(:; ");
  return end == UnicodeString::npos ? s : s.substr(0, end);
}

// Whether S or one of its parents is Target (a script must never become its own ancestor).
bool ReachesScript(TfsScript* S, const TfsScript* Target) {
  // The walk starts with S itself, so a script reaches itself; a null S gives false.
  for (; S; S = S->Parent())
    if (S == Target) return true;
  return false;
}

std::vector<Variant> ArgumentsOf(TfsMethodHelper* Caller) {
  // The values are copied out of the call, so changing the vector does not change the caller's
  // arguments. UserFunctionCall writes them back where that is wanted.
  std::vector<Variant> args(static_cast<size_t>(Caller->Count()));
  for (int i = 0; i < Caller->Count(); ++i) args[static_cast<size_t>(i)] = Caller->GetVParam(i);
  return args;
}

// A call of a function added with AddFunction goes to the report's OnUserFunction.
TfsCallMethodNewEvent UserFunctionCall(TfrxReport* Report) {
  // The handler is looked up on the report at each call, so one assigned after registration still
  // takes effect. The lambda holds a bare pointer, so the report has to outlive the script methods
  // made with it.
  return [Report](void*, const TfsClassVariable*, const UnicodeString& MethodName, TfsMethodHelper* Caller) -> Variant {
    if (!Report->OnUserFunction) return Variant();
    std::vector<Variant> params = ArgumentsOf(Caller);
    Variant result = Report->OnUserFunction(MethodName, params);
    // Just parameters declared as var go back to the script; what the handler did to the others is
    // dropped. The handler must not shorten the vector, since it is indexed by parameter number
    // here.
    for (int i = 0; i < Caller->Count(); ++i)
      if (Caller->GetParam(i)->IsVarParam()) Caller->SetVParam(i, params[static_cast<size_t>(i)]);
    return result;
  };
}

}  // namespace

TfrxPreviewFormHooks& frxPreviewFormHooks() {
  // One set of hooks serves the whole process and is handed out by reference, so a preview window
  // can install its callbacks. Callers test each hook before calling it because it may be unset.
  static TfrxPreviewFormHooks hooks;
  return hooks;
}

TfsScript* TfrxReport::FsScript() const { return frxFsScriptOf(FScript.get()); }

void TfrxReport::ProcessPendingMessages() {
  // In thread-safe mode the message queue is left alone, as the report may be running outside the
  // thread that owns the windows.
  if (!FEngineOptions->EnableThreadSafe()) ProcessMessages();
}

// ---- showing ---------------------------------------------------------------------------------

void TfrxReport::ShowReport(bool ClearLastReport) {
  // Progress calls process window messages during a run, so the user can ask for the report again
  // before it ends; that second request is ignored.
  if (FEngine && FEngine->Running()) return;
  if (ClearLastReport && FPreviewPages) FPreviewPages->Clear();
  // The old style prepares first and shows the result if that succeeded. Otherwise the preview is
  // opened at once and the timer starts the preparation about 50 ms later, so pages can appear
  // while they are built.
  if (FOldStyleProgress) {
    if (PrepareReport(false)) ShowPreparedReport();
    return;
  }
  if (!FTimer) {
    Application();
    FTimer = std::make_unique<TTimer>(nullptr);
    FTimer->SetEnabled(false);
    FTimer->SetInterval(50);
    FTimer->OnTimer = [this](TComponent*) { OnTimer(); };
  }
  FTimer->SetEnabled(true);
  ShowPreparedReport();
}

void TfrxReport::OnTimer() {
  // The timer fires once per request. It is stopped before the preparation because that processes
  // messages, and another tick would start a second run inside the first.
  if (FTimer) FTimer->SetEnabled(false);
  PrepareReport(false);
}

void TfrxReport::ShowPreparedReport() {
  // An embedded preview has priority over the preview window's hook, and OnPreview is called
  // directly when neither is present.
  FPreviewForm = nullptr;
  if (FPreview) {
    FPreview->Init(this, FPreviewPages);
    return;
  }
  // The window raises OnPreview itself, once it is initialised.
  if (frxPreviewFormHooks().Show) frxPreviewFormHooks().Show(this);
  else if (OnPreview) OnPreview(this);
}

// Runs the engine for one page without preparing the script or reading the result of an earlier
// run; without an engine the answer is false.
bool TfrxReport::PreparePage(TfrxPage* APage) { return FEngine && FEngine->Run(false, false, APage); }

// ---- preparation -----------------------------------------------------------------------------

bool TfrxReport::PrepareReport(bool ClearLastReport) {
  if (ClearLastReport && FPreviewPages) FPreviewPages->Clear();
  if (FPreview) FPreview->Init(this, FPreviewPages);
  FErrors->Clear();
  FTerminated = false;
  bool result = false;

  // The loop goes through the whole list instead of stopping at the first missing dataset, so the
  // user sees them together. A single one is enough to skip the run below.
  for (int i = 0; i < FDataSets->Count(); ++i) {
    TfrxDataSetItem* item = FDataSets->GetItem(i);
    if (!item->DataSet())
      FErrors->Add(Format(frxResources().Get(u"clDSNotExist"), {Variant(item->DataSetName())}));
  }

  if (FErrors->Count() == 0) {
    const bool destroyForms = FEngineOptions->DestroyForms();
    std::unique_ptr<TStream> snapshot;
    UnicodeString snapshotFile;
    UnicodeString savedPassword;
    int32_t savedSplicingLine = 0;
    TfrxDuplexMode savedDuplex = dmNone;
    if (destroyForms) {
      // The password is taken out before the snapshot is written, so the template is saved with an
      // empty one; the real value returns after the reload.
      savedPassword = FReportOptions->FPassword;
      FReportOptions->FPassword.clear();
      // These two print settings are kept aside and put back after the reload, so they do not
      // depend on what the snapshot restores.
      savedSplicingLine = FPrintOptions->FSplicingLine;
      savedDuplex = FPrintOptions->FDuplex;
      // With the file cache on, the snapshot goes to a temporary file instead of memory, and that
      // file is deleted once the template is restored.
      if (FEngineOptions->UseFileCache()) {
        snapshotFile = frxNewTempFileNameIn(FEngineOptions->TempDir());
        snapshot = std::make_unique<TFileStream>(snapshotFile, fmCreate);
      } else {
        snapshot = std::make_unique<TMemoryStream>();
      }
      // This has to come before OnBeginDoc and the script, since both can change the report's
      // objects. The snapshot brings back the template as it stood before them.
      SaveToStream(*snapshot, true, false);
    }

    try {
      if (OnBeginDoc) OnBeginDoc(this);
      // A failed preparation has already put its message into FErrors, so nothing is added here
      // and the result stays false.
      if (PrepareScript(nullptr)) {
        if (OnAfterScriptCompile) OnAfterScriptCompile(this);
        TfsScript* script = FsScript();
        // The script's main block runs before the engine starts, so it can set things up for the
        // pages. It may also stop the report, which is why FTerminated is tested before the engine
        // runs.
        if (script && script->Statement() && script->Statement()->Count() > 0) script->Execute();
        if (!FTerminated && FEngine) result = FEngine->Run(true, false, nullptr);
        // The builder ends a stopped run as a finished one; what it made is not the whole report.
        if (FTerminated) result = false;
        if (result) {
          if (OnEndDoc) OnEndDoc(this);
        } else if (FPreviewForm && frxPreviewFormHooks().Close) {
          frxPreviewFormHooks().Close(this);
        }
      }
    } catch (const Exception& E) {
      TfsScript* script = FsScript();
      UnicodeString line = E.Message();
      // The script's position is appended when there is one: the message "Type mismatch" at
      // position "3:5" is listed as "Type mismatch 3:5".
      if (script && !script->ErrorPos().empty()) line += u" " + script->ErrorPos();
      FErrors->Add(line);
      result = false;
    }

    if (destroyForms) {
      // The error list is copied as text because loading a template may change it; the copy is put
      // back after the reload.
      const UnicodeString errors = FErrors->Text();
      FReloading = true;
      try {
        // Writing left the stream at its end, so it is rewound before it is read.
        snapshot->SetPosition(0);
        LoadFromStream(*snapshot);
      } catch (const Exception&) {
        // The run's own errors are what the user must see; the template stays as read.
      }
      FReloading = false;
      FReportOptions->FPassword = savedPassword;
      FPrintOptions->FSplicingLine = savedSplicingLine;
      FPrintOptions->FDuplex = savedDuplex;
      // The stream must be closed before the file is removed, since Windows refuses to delete a
      // file that is still open. Passing an error code keeps a failed removal from throwing.
      snapshot.reset();
      if (!snapshotFile.empty()) {
        std::error_code ec;
        std::filesystem::remove(UnicodeToUtf8(snapshotFile), ec);
      }
      FErrors->SetText(errors);
    }
  }

  // Errors outweigh the engine's answer: a run that reached its end still returns false if
  // anything was listed on the way, for example an unknown name met by Get.
  if (FErrors->Count() > 0) {
    result = false;
    ReportErrors();
  }
  return result;
}

bool TfrxReport::PrepareScript(TfrxReport* ActiveReport) {
  // The script's parent is replaced further down, so a parent set from outside is remembered here
  // first. It is handed up the chain of parent reports, and the topmost report, which has no
  // parent report, takes it as its script's parent.
  TfrxReport* parentObj = FParentReportObject.get();
  if (!parentObj) {
    if (!FSaveParentScript) FSaveParentScript = FScript->Parent();
  } else if (!FSaveParentScript && FScript->Parent() != parentObj->Script()) {
    FSaveParentScript = FScript->Parent();
  }
  if (FSaveParentScript && parentObj) parentObj->FSaveParentScript = FSaveParentScript;
  // ActiveReport is the report being run. It is passed unchanged up the chain, so a parent
  // report's script works with the objects, engine and pages of the run and not with its own.
  if (!ActiveReport) ActiveReport = this;

  if (parentObj) {
    if (TfsScript* ps = parentObj->FsScript()) {
      // The parent's code may call functions added to this report, so they must be in its script
      // before it is compiled below. A name the parent's script already has is skipped, which also
      // keeps repeated preparations from adding it twice.
      for (const UserFunction& f : FUserFunctions) {
        if (ps->FindLocal(DeclaredName(f.Declaration))) continue;
        ps->AddMethod(f.Declaration, UserFunctionCall(this), f.Category, f.Description);
      }
    }
    // The parent comes first because this script is compiled with the parent's as its own parent.
    // A failure there is copied into this report's list, which is the one PrepareReport reads.
    if (!parentObj->PrepareScript(ActiveReport)) {
      TfsScript* ps = parentObj->FsScript();
      const UnicodeString pos = ps ? ps->ErrorPos() : UnicodeString();
      const UnicodeString msg = ps ? ps->ErrorMsg() : UnicodeString();
      FErrors->Add(Format(frxResources().Get(u"clScrError"),
                          {Variant(u"Parent report: " + FParentReport + u" Line: " + pos), Variant(msg)}));
      return false;
    }
  }

  // Compiled expressions refer to the items of the previous preparation, which are about to be
  // removed, so they have to go too.
  FExpressionCache->Clear();
  FExpressionCache->SetScriptLanguage(FScriptLanguage);
  if (FEngine) FEngine->NotifyList().clear();

  TfsScript* script = FsScript();
  if (!script) return true;
  // Items carry the mark of whoever added them, and those marked with ActiveReport by an earlier
  // preparation are removed here. The two cached variables pointed to such items, so they are
  // reset before anything can use them.
  script->ClearItems(ActiveReport);
  FLocalValue = nullptr;
  FSelfValue = nullptr;
  script->SetAddedBy(ActiveReport);
  // The mark is taken off in a destructor so that it is gone on each way out, including an
  // exception thrown by an object's BeforeStartReport.
  struct AddedByCleared {
    TfsScript* S;
    ~AddedByCleared() { S->SetAddedBy(nullptr); }
  } cleared{script};
  script->SetMainProg(true);
  FScript->SetParent(parentObj ? parentObj->Script() : FSaveParentScript);

  // A copy: BeforeStartReport may add objects.
  const std::vector<TfrxComponent*> objects = AllObjects();
  for (TfrxComponent* o : objects) {
    TfrxComponent* c = o;
    // When a parent report is prepared for a derived one, its objects are replaced by those of the
    // same name in the active report. A parent script that changes Memo1 then changes the Memo1
    // being printed; without a match the parent's own object is used.
    if (ActiveReport != this) {
      c = nullptr;
      for (TfrxComponent* candidate : ActiveReport->AllObjects())
        if (candidate->Name() == o->Name()) {
          c = candidate;
          break;
        }
      if (!c) c = o;
    }
    c->SetIsDesigning(false);
    c->BeforeStartReport();
    if (auto* picture = dynamic_cast<TfrxPictureView*>(c)) picture->SetPictureChanged(true);
    // Ancestor objects and those without a name are still readied for the run but get no name in
    // this script.
    if (!o->IsAncestor() && !c->Name().empty()) script->AddObject(c->Name(), c);
  }

  script->AddObject(u"Report", ActiveReport);
  script->AddObject(u"Engine", ActiveReport->Engine());
  TfrxCustomPreviewPages* pages = ActiveReport->PreviewPages();
  script->AddObject(u"Outline", pages ? pages->Outline() : nullptr);
  // Value and Self are declared before compilation so the script text can use them. The variables
  // are found again below and kept, which spares LocalValue and SetSelfValue a search by name at
  // each call.
  script->AddVariable(u"Value", u"Variant", Variant::Null());
  script->AddVariable(u"Self", u"TfrxView", Variant::Null());
  RegisterReportFunctions(*script);

  // The hook runs after the report's own names are in and before compilation, so the script text
  // can use whatever it adds.
  if (frxVA2Events().OnPrepareScript) frxVA2Events().OnPrepareScript(ActiveReport);

  FLocalValue = script->Find(u"Value");
  FSelfValue = script->Find(u"Self");

  script->SetText(FScriptText.Text());
  script->SetSyntaxType(FScriptLanguage);
  const bool compiled = script->Compile();
  if (!compiled)
    FErrors->Add(Format(frxResources().Get(u"clScrError"), {Variant(script->ErrorPos()), Variant(script->ErrorMsg())}));
  return compiled;
}

void TfrxReport::AddFunction(const UnicodeString& FuncName, const UnicodeString& Category,
                             const UnicodeString& Description) {
  // The declaration is kept in the list as well as in the script because PrepareScript passes the
  // list on to the parent report's script.
  FUserFunctions.push_back({FuncName, Category, Description});
  TfsScript* script = FsScript();
  if (!script) return;
  // Marked as the report's own functions: preparations keep them.
  void* saved = script->AddedBy();
  // The address of the list serves purely as a mark. It differs from the report's own address, so
  // the cleanup in PrepareScript does not match it.
  script->SetAddedBy(&FUserFunctions);
  script->AddMethod(FuncName, UserFunctionCall(this), Category, Description);
  script->SetAddedBy(saved);
}

void TfrxReport::RegisterReportFunctions(TfsScript& Script) {
  // Picks the program now executing, so an expression given to a macro function can use the names
  // visible there. If none is running, the main script is used.
  auto running = [this]() -> TfsScript* {
    TfsScript* main = FsScript();
    TfsScript* run = main ? main->ProgRunning() : nullptr;
    // An expression function's own program is no place to compile further expressions in.
    if (!run || ReachesScript(run, FExpressionCache->Script())) run = main;
    return run;
  };

  TfsMethodHelper* getter = Script.AddMethod(u"function Get(Name: String): Variant",
                   [this](void*, const TfsClassVariable*, const UnicodeString&, TfsMethodHelper* Caller) -> Variant {
                     const UnicodeString name = VarToStr(Caller->GetVParam(0));
                     Variant value = Variant::Null();
                     UnicodeString error;
                     // The sources are tried in order: direct lookup, aggregate call, then the
                     // script value hook. If none applies, the name is listed as unknown and Null
                     // is returned without an exception, so the run goes on but PrepareReport ends
                     // with false.
                     if (DirectLookup(name, value, error)) {
                       if (!error.empty()) RaiseExpressionError(error, false);
                       return value;
                     }
                     if (IsAggregateCall(name)) return Calc(name);
                     if (frxVA2Events().OnGetScriptValue) {
                       Variant result = Variant::Null();
                       frxVA2Events().OnGetScriptValue(result, VarArrayOf(ArgumentsOf(Caller)));
                       return result;
                     }
                     FErrors->Add(frxResources().Get(u"clUnknownVar") + u" " + name);
                     return Variant::Null();
                   });
  FExpressionCache->SetReferenceGetter(getter);
  Script.AddMethod(u"procedure Set(Name: String; Value: Variant)",
                   [this](void*, const TfsClassVariable*, const UnicodeString&, TfsMethodHelper* Caller) -> Variant {
                     // This writes to the report variables, where DirectLookup treats a one-line
                     // string as an expression: after storing the text "1 + 2", reading the name
                     // gives 3.
                     FVariables->SetVariable(VarToStr(Caller->GetVParam(0)), Caller->GetVParam(1));
                     return Variant();
                   });

  // A macro function receives its arguments as source text and evaluates them itself. That lets
  // IIF leave the branch not chosen alone, so IIF(B = 0, 0, A / B) does not divide when B is 0.
  TfsCallMethodNewEvent macro = [this, running](void*, const TfsClassVariable*, const UnicodeString& MethodName,
                                                TfsMethodHelper* Caller) -> Variant {
    TfsScript* run = running();
    auto text = [&](int i) -> UnicodeString {
      if (i >= Caller->Count()) return UnicodeString();
      return VarToStr(Caller->GetVParam(i));
    };
    // An argument left out holds its declared default (a number), not source text.
    auto evaluated = [&](int i) -> Variant {
      // The text "1 + 2" is evaluated to 3, while a number passes through as it is. An omitted
      // band therefore stays 0, which RefObject turns into no band.
      if (i >= Caller->Count()) return Variant(0);
      const Variant v = Caller->GetVParam(i);
      if (!v.IsString()) return v.IsEmpty() || v.IsNull() ? Variant(0) : v;
      const UnicodeString t = Trim(v.StrRef());
      return t.empty() ? Variant(0) : Calc(t, run);
    };
    const UnicodeString name = UpperCase(MethodName);
    if (name == u"IIF") {
      try {
        // A condition that is Null or empty counts as false and takes the third argument. An
        // exception from any of the three arguments makes the result an empty value.
        const Variant cond = Calc(text(0), run);
        if (!cond.IsNull() && !cond.IsEmpty() && VarSameValue(cond, Variant(true))) return Calc(text(1), run);
        return Calc(text(2), run);
      } catch (const Exception&) {
        return Variant();
      }
    }
    if (!FEngine) return Variant::Null();
    // COUNT has no expression, so its band and flags are arguments 0 and 1; in the other
    // aggregates they are 1 and 2.
    if (name == u"COUNT") {
      auto* band = dynamic_cast<TfrxBand*>(RefObject(evaluated(0)));
      return FEngine->GetAggregateValue(name, UnicodeString(), band, evaluated(1).AsInteger());
    }
    auto* band = dynamic_cast<TfrxBand*>(RefObject(evaluated(1)));
    // The expression goes to the engine as text and not as a value, since an aggregate needs it
    // for many records and not just the current one.
    return FEngine->GetAggregateValue(name, text(0), band, evaluated(2).AsInteger());
  };
  Script.AddMethod(u"macrofunction IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant", macro);
  Script.AddMethod(u"macrofunction SUM(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant", macro);
  Script.AddMethod(u"macrofunction AVG(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant", macro);
  Script.AddMethod(u"macrofunction MIN(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant", macro);
  Script.AddMethod(u"macrofunction MAX(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant", macro);
  Script.AddMethod(u"macrofunction COUNT(Band: Variant = 0; Flags: Integer = 0): Variant", macro);
}

// ---- evaluation ------------------------------------------------------------------------------

Variant TfrxReport::Calc(const UnicodeString& Expr, TfsScript* AScript) {
  bool fromScript = false;
  // This value is a marker and not a script, so it must be replaced before use. It selects the
  // same main script as a null argument; what differs is how an error is raised at the end.
  if (AScript == frxCalcFromScript) {
    AScript = FsScript();
    fromScript = true;
  } else if (!AScript) {
    AScript = FsScript();
  }

  Variant value = Variant::Null();
  UnicodeString error;
  // A plain name is answered here without compiling anything. A lookup can also succeed with an
  // error text, in which case control drops to the raise below.
  if (DirectLookup(Expr, value, error)) {
    if (error.empty()) return value;
  } else {
    // A bracketed field reference reads the field as the compiled "Get" call would, without
    // running the script; anything else the reference might name still goes through it.
    const UnicodeString* reference = frxVA2Events().OnGetValue ? nullptr : FExpressionCache->ReferenceOf(Expr);
    bool read = false;
    if (reference) {
      try {
        read = FieldLookup(*reference, value);
      } catch (const Exception&) {
        // The script reports a failing read in its own words.
        read = false;
      }
    }
    if (!read) value = FExpressionCache->Calc(Expr, error, AScript);
    if (error.empty()) return value;
    // The error arrives as text, so division by zero is recognised by an exact match with the
    // constant. With the option on, it gives Null and is not listed.
    if (error == kZeroDivideMessage && FEngineOptions->IgnoreDevByZero()) {
      value = Variant::Null();
      return value;
    }
  }
  RaiseExpressionError(error, fromScript);
  // Every way out returns value itself, so the result is built in place rather than moved out.
  value = Variant::Null();
  return value;
}

void TfrxReport::RaiseExpressionError(const UnicodeString& Error, bool FromScript) {
  // For a call from script the exception alone carries the error. Otherwise it is listed as well,
  // with the current object in front, as in "Memo1: message".
  if (FromScript) throw Exception(frxResources().Get(u"clErrorInExp") + Error);
  const UnicodeString text = FCurObject.empty() ? Error : FCurObject + u": " + Error;
  FErrors->Add(text);
  throw Exception(text);
}

bool TfrxReport::FieldLookup(const UnicodeString& Expr, Variant& Value) {
  // As GetDatasetAndField splits it, with the split of each text made once.
  const TfrxFieldName& name = FExpressionCache->FieldNameOf(Expr);
  // On each false return Value keeps what it had, so the caller can go on to its next source.
  if (!name.Dotted) return false;
  TfrxDataSet* ds = GetDataset(name.Alias);
  const UnicodeString& field = name.Field;
  if (!ds || field.empty()) return false;
  Value = ds->GetValue(field);
  // A null field becomes the blank value of its type, so a null numeric field reads as 0 and a
  // null string as empty text. A field of another type stays Null.
  if (FEngineOptions->ConvertNulls() && Value.IsNull()) {
    switch (ds->GetFieldType(field)) {
      case fftString: Value = Variant(UnicodeString()); break;
      case fftBoolean: Value = Variant(false); break;
      case fftNumeric:
      case fftDateTime: Value = Variant(0); break;
    }
  }
  return true;
}

bool TfrxReport::DirectLookup(const UnicodeString& Expr, Variant& Value, UnicodeString& Error) {
  // The order below decides which source wins when a name occurs in several. True means the name
  // was recognised, possibly with Error filled in; false leaves the text to be compiled as an
  // expression.
  Value = Variant::Null();

  if (frxVA2Events().OnGetValue) {
    Variant v;
    frxVA2Events().OnGetValue(Expr, v);
    // Just an empty value means the hook does not know the name; Null counts as an answer and ends
    // the search. The report's own handlers below follow the same rule.
    if (!v.IsEmpty()) {
      Value = v;
      return true;
    }
  }

  if (FieldLookup(Expr, Value)) return true;

  // The case numbers are positions in FSysVariables, so the order of that list and this switch
  // must change together. A position without a case is still recognised and gives Null.
  const int sys = FSysVariables.IndexOf(Expr);
  if (sys != -1) {
    TfrxCustomEngine* e = FEngine.get();
    TfrxCustomPreviewPages* pp = FPreviewPages;
    switch (sys) {
      case 0: Value = Variant::FromDate(e ? e->StartDate() : 0); break;
      case 1: Value = Variant::FromDate(e ? e->StartTime() : 0); break;
      case 2: Value = Variant(pp ? pp->GetLogicalPageNo() : 0); break;
      // CurPage counts from 0, so the first page is given as 1.
      case 3: Value = Variant(pp ? pp->CurPage() + 1 : 0); break;
      case 4: Value = Variant(pp ? pp->GetLogicalTotalPages() : 0); break;
      case 5: Value = Variant(e ? e->TotalPages() : 0); break;
      case 6: Value = Variant(e ? e->CurLine() : 0); break;
      case 7: Value = Variant(e ? e->CurLineThrough() : 0); break;
      case 8: Value = frxGlobalVariables().GetVariable(u"CopyName0"); break;
      default: break;
    }
    return true;
  }

  if (OnGetValue || OnNewGetValue) {
    Variant v;
    // Both handlers work on the same value, so the second sees the first one's answer and may
    // replace it.
    if (OnGetValue) OnGetValue(Expr, v);
    if (OnNewGetValue) OnNewGetValue(this, Expr, v);
    if (!v.IsEmpty()) {
      Value = v;
      return true;
    }
  }

  const int var = FVariables->IndexOf(Expr);
  if (var != -1) {
    const Variant v = FVariables->GetItems(var)->Value();
    // A value that is not a string, or a string with a line break, is returned as it is. Any other
    // string is an expression: a variable holding "2 * 3" gives 6.
    if (!v.IsString() || v.StrRef().find(u"\r\n") != UnicodeString::npos) {
      Value = v;
      return true;
    }
    // A variable whose text names itself, directly or through others, is an error, not a loop.
    for (const UnicodeString& open : FCalcVariables)
      if (AnsiCompareText(open, Expr) == 0) {
        Error = frxResources().Get(u"clExprError") + u" '" + v.StrRef() + u"': " +
                U8("переменная ссылается на саму себя: ") + Expr;
        return true;
      }
    // The names being evaluated form a stack. If A holds "B" and B holds "A", reading A pushes A,
    // then B, and the second request for A finds it open and fails. The destructor removes the
    // name even when the evaluation throws.
    FCalcVariables.push_back(Expr);
    struct Pop {
      std::vector<UnicodeString>& List;
      ~Pop() { List.pop_back(); }
    } pop{FCalcVariables};
    Value = Calc(v.StrRef(), FsScript());
    return true;
  }

  const int global = frxGlobalVariables().IndexOf(Expr);
  if (global != -1) {
    // Unlike a report variable, a global one is returned as stored, without evaluating its text.
    Value = frxGlobalVariables().GetItems(global)->Value();
    return true;
  }

  // With this hook set, script variables are not read here; the name is left to Get, which hands
  // it to the hook.
  if (frxVA2Events().OnGetScriptValue) return false;

  if (TfsScript* script = FsScript()) {
    TfsCustomVariable* item = script->FindLocalRemembered(Expr);
    // Procedures and helpers are passed over because their names stand for a call, which the
    // compiled expression has to make.
    if (item && !item->IsKind(TfsCustomVariable::ikProc | TfsCustomVariable::ikHelper)) {
      Value = item->Value();
      return true;
    }
  }
  return false;
}

// Until PrepareScript has found the variable, reading gives Null and writing does nothing, so both
// may be called before a preparation.
Variant TfrxReport::LocalValue() const { return FLocalValue ? FLocalValue->Value() : Variant::Null(); }

void TfrxReport::SetLocalValue(const Variant& Value) {
  if (FLocalValue) FLocalValue->SetValue(Value);
}

TfrxComponent* TfrxReport::SelfValue() const {
  // A Self of 0, or a reference to something other than a component, comes back as null.
  return FSelfValue ? dynamic_cast<TfrxComponent*>(RefObject(FSelfValue->Value())) : nullptr;
}

void TfrxReport::SetSelfValue(TfrxComponent* Value) {
  if (FSelfValue) FSelfValue->SetValue(ObjectRef(Value));
}

bool TfrxReport::CaseSensitiveExpressions() const { return FExpressionCache->CaseSensitive(); }

void TfrxReport::SetCaseSensitiveExpressions(bool Value) { FExpressionCache->SetCaseSensitive(Value); }

// ---- script events ---------------------------------------------------------------------------

void TfrxReport::DoNotifyEvent(TPersistent* Obj, const UnicodeString& EventName, bool RunAlways) {
  // Most objects have no handler: the name is the cheapest thing to ask first.
  if (EventName.empty()) return;
  // Handlers normally run just while the engine does. RunAlways is for preview events, which
  // arrive after the run.
  if (!RunAlways && !(FEngine && FEngine->Running())) return;
  TfsScript* script = FsScript();
  // A name the script does not know, or one that is not a procedure, is ignored instead of raising
  // an error.
  if (!script || !dynamic_cast<TfsProcVariable*>(script->Find(EventName))) return;
  script->CallFunction(EventName, VarArrayOf({ObjectRef(Obj)}), true);
}

void TfrxReport::DoParamEvent(const UnicodeString& EventName, std::vector<Variant>& Params, bool RunAlways) {
  if (!RunAlways && !(FEngine && FEngine->Running())) return;
  if (EventName.empty()) return;
  TfsScript* script = FsScript();
  if (!script || !dynamic_cast<TfsProcVariable*>(script->Find(EventName))) return;
  // The script works on the array, so changes to its var parameters land there and are then copied
  // back by position. The early returns leave Params as given, which lets callers read their
  // results without asking whether a handler ran.
  Variant args = VarArrayOf(Params);
  script->CallFunction1(EventName, args, true);
  for (size_t i = 0; i < Params.size(); ++i) Params[i] = VarArrayGet(args, {static_cast<int>(i)});
}

void TfrxReport::DoBeforePrint(TfrxReportComponent* c) {
  // The application's handler runs before the script's, so the script sees the object as that
  // handler left it.
  if (OnBeforePrint) OnBeforePrint(c);
  DoNotifyEvent(c, c->OnBeforePrint());
}

void TfrxReport::DoAfterPrint(TfrxReportComponent* c) {
  if (OnAfterPrint) OnAfterPrint(c);
  DoNotifyEvent(c, c->OnAfterPrint());
}

void TfrxReport::DoPreviewClick(TfrxView* v, int Button, uint32_t Shift, bool& Modified, bool DblClick) {
  // A click that ends a mouse movement in the preview is not passed on as a click; a double click
  // is passed on regardless.
  const bool moved = FPreview && FPreview->WorkspaceMouseMoved();
  std::vector<Variant> params = {ObjectRef(v), Variant(Button), Variant(static_cast<int>(Shift & 0xFF)),
                                 Variant(Modified)};
  if (DblClick)
    DoParamEvent(v->OnPreviewDblClick(), params, true);
  else if (!moved)
    DoParamEvent(v->OnPreviewClick(), params, true);
  // The index must match the place of Modified in the list above. The application's handler comes
  // last and so receives the value the script left.
  Modified = params[3].AsBoolean();
  if (!DblClick && !moved && OnClickObject) OnClickObject(v, Button, Shift, Modified);
  if (DblClick && OnDblClickObject) OnDblClickObject(v, Button, Shift, Modified);
}

void TfrxReport::DoMouseEnter(TfrxView* Sender, bool& Refresh) {
  // The view acts first, then the application, then the script, which gets the current Refresh and
  // may change it.
  Sender->DoMouseEnter(this, Refresh);
  if (OnMouseEnter) OnMouseEnter(Sender);
  if (!Sender->OnMouseEnter().empty()) {
    std::vector<Variant> params = {ObjectRef(Sender), Variant(Refresh)};
    DoParamEvent(Sender->OnMouseEnter(), params, true);
    Refresh = params[1].AsBoolean();
  }
}

void TfrxReport::DoMouseLeave(TfrxView* Sender, bool& Refresh) {
  Sender->DoMouseLeave(this, Refresh);
  if (OnMouseLeave) OnMouseLeave(Sender);
  if (!Sender->OnMouseLeave().empty()) {
    std::vector<Variant> params = {ObjectRef(Sender), Variant(Refresh)};
    DoParamEvent(Sender->OnMouseLeave(), params, true);
    Refresh = params[1].AsBoolean();
  }
}

void TfrxReport::DoMouseUp(TfrxView* Sender, int32_t X, int32_t Y, int Button, uint32_t Shift, bool& Refresh) {
  // Without a script handler Refresh is left untouched.
  if (Sender->OnMouseUp().empty()) return;
  std::vector<Variant> params = {ObjectRef(Sender), Variant(X),      Variant(Y), Variant(Button),
                                 Variant(static_cast<int>(Shift & 0xFF)), Variant(FModified)};
  DoParamEvent(Sender->OnMouseUp(), params, true);
  Refresh = params[5].AsBoolean();
}

// ---- progress --------------------------------------------------------------------------------

void TfrxReport::InternalOnProgressStart(TfrxProgressType ProgressType) {
  // Thread-safe mode skips the whole step, the application's handler included, because these calls
  // touch windows.
  if (FEngineOptions->EnableThreadSafe()) return;
  if (OnProgressStart) OnProgressStart(this, ProgressType, 0);
  FProgress->Start(*this, ProgressType);
  // The embedded preview is told about the running phase alone; the progress object is told about
  // each phase.
  if (ProgressType == ptRunning && FPreview) FPreview->InternalOnProgressStart(this, ProgressType, 0);
  ProcessPendingMessages();
}

void TfrxReport::InternalOnProgress(TfrxProgressType ProgressType, int32_t Progress) {
  if (FEngineOptions->EnableThreadSafe()) return;
  if (OnProgress) OnProgress(this, ProgressType, Progress);
  FProgress->Progress(*this, ProgressType, Progress);
  // The preview receives one less than the handler and the progress object do: a progress of 1
  // reaches it as 0.
  if (ProgressType == ptRunning && FPreview) FPreview->InternalOnProgress(this, ProgressType, Progress - 1);
  ProcessPendingMessages();
}

void TfrxReport::InternalOnProgressStop(TfrxProgressType ProgressType) {
  if (FEngineOptions->EnableThreadSafe()) return;
  if (OnProgressStop) OnProgressStop(this, ProgressType, 0);
  FProgress->Stop(*this, ProgressType);
  if (ProgressType == ptRunning && FPreview) FPreview->InternalOnProgressStop(this, ProgressType, 0);
  ProcessPendingMessages();
}

void TfrxReport::SetProgressMessage(const UnicodeString& Value, bool Ishint) {
  if (FEngineOptions->EnableThreadSafe()) return;
  // The progress window takes the message just while an old-style run is under way; the preview
  // form gets it independently of that.
  if (FOldStyleProgress && FShowProgress && FEngine && FEngine->Running() && FProgress->Window())
    FProgress->Window()->SetMessage(Value);
  if (FPreviewForm && frxPreviewFormHooks().SetMessage) frxPreviewFormHooks().SetMessage(this, Value, Ishint);
  ProcessPendingMessages();
}

}  // namespace vemora
