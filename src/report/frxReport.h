#pragma once
// The root of a report: what a template stream becomes. It owns its pages (as children), its
// option objects, the datasets list, variables, styles, the script text and the script, the
// error list, the builder and the prepared-pages store; it loads and saves templates (with
// parent templates and inheritance) and offers the dataset lookups the rest of the system uses.

#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/Classes.h"
#include "report/frxCollections.h"
#include "report/frxComponent.h"
#include "report/frxInterfaces.h"
#include "platform/settings/IniFile.h"
#include "report/frxReportOptions.h"

namespace vemora {

class TfrxDataSet;
class TfrxCustomDatabase;
class TfrxReportPage;
class TfrxXMLSerializer;
class TfrxReportComponent;
class TfrxView;
class TfrxExpressionCache;
class TfrxReportProgressWindow;
class TfsScript;
class TfsCustomVariable;
class TTimer;

enum TfrxInheriteMode { imDefault, imDelete, imRename };

using TfrxGetValueHandler = std::function<void(const UnicodeString& VarName, Variant& Value)>;
using TfrxNewGetValueHandler = std::function<void(TPersistent* Sender, const UnicodeString& VarName, Variant& Value)>;
using TfrxLoadTemplateEvent = std::function<void(TfrxReport* Report, const UnicodeString& TemplateName)>;
class TfrxHyperlink;
// Loads a detail report's template for a hyperlink; false leaves it to the file of that name.
using TfrxLoadDetailTemplateEvent =
    std::function<bool(TfrxReport* Report, const UnicodeString& TemplateName, TfrxHyperlink* Hyperlink)>;
class TfrxView;
// The view under the mouse over prepared pages, after its mouse events.
using TfrxMouseOverObjectEvent = std::function<void(TfrxView* Sender)>;
using TfrxReportNotifyEvent = std::function<void(TfrxReport* Report)>;
using TfrxComponentEvent = std::function<void(TfrxComponent* Sender)>;
// Before each printed page (or copy of a page): the page and the copy number.
using TfrxPrintPageEvent = std::function<void(TfrxReportPage* Page, int32_t CopyNo)>;
using TfrxProgressEvent = std::function<void(TfrxReport* Sender, TfrxProgressType ProgressType, int32_t Progress)>;
using TfrxCustomDataEvent = std::function<void(TfrxXMLItem* XMLItem)>;
using TfrxSetConnectionEvent = std::function<void(const UnicodeString& ConnectionString)>;
using TfrxBeforeConnectHandler = std::function<void(TfrxCustomDatabase* Sender, bool& Connected)>;
using TfrxClickObjectEvent =
    std::function<void(TfrxView* Sender, int Button, uint32_t Shift, bool& Modified)>;
using TfrxViewEvent = std::function<void(TfrxView* Sender)>;
using TfrxUserFunctionEvent =
    std::function<Variant(const UnicodeString& MethodName, std::vector<Variant>& Params)>;

// The process-wide hooks of the report unit (nothing in the system installs one).
struct TfrxVA2Events {
  std::function<void(const UnicodeString& Name, Variant& Value)> OnGetValue;
  std::function<void(TfrxReport* Report)> OnPrepareScript;
  // Returns whether it loaded the template itself.
  std::function<bool(TfrxReport* Report, TStream& Stream)> OnLoad;
  std::function<void(Variant& Result, const Variant& Params)> OnGetScriptValue;
  UnicodeString Filter;
};
TfrxVA2Events& frxVA2Events();

// The stand-alone preview window a report opens when no preview is attached to it. The preview
// layer installs these; without them ShowPreparedReport only raises OnPreview.
struct TfrxPreviewFormHooks {
  // Creates the window for the report's prepared pages, makes its preview the report's preview,
  // initialises it, raises the report's OnPreview and shows it (modal or not, by the preview
  // options); it is the report's PreviewForm while it is open.
  std::function<void(TfrxReport* Report)> Show;
  // Closes the window recorded as the report's PreviewForm.
  std::function<void(TfrxReport* Report)> Close;
  // Shows Value in the window's status area (as a hint when Ishint).
  std::function<void(TfrxReport* Report, const UnicodeString& Value, bool Ishint)> SetMessage;
};
TfrxPreviewFormHooks& frxPreviewFormHooks();

// The marker a script binding passes to TfrxReport::Calc: the call comes from a script.
inline TfsScript* const frxCalcFromScript = reinterpret_cast<TfsScript*>(1);

// The process-wide variables read by value resolution.
TfrxVariables& frxGlobalVariables();

// The report password prompt: returns true with the typed text on OK. By default the password
// window (frxDefaultPasswordPrompt) when a user can see windows; a host or a test may install
// another. An empty prompt counts as cancelled.
using TfrxPasswordPrompt = std::function<bool(UnicodeString& Password)>;
TfrxPasswordPrompt& frxPasswordPrompt();

// The inheritance-conflict prompt: true on OK, with the user's delete choice. By default the
// inheritance-conflict window (frxDefaultInheritConflictPrompt) when a user can see windows; a
// host or a test may install another. An empty prompt counts as cancelled.
using TfrxInheritConflictPrompt = std::function<bool(bool& DeleteMode)>;
TfrxInheritConflictPrompt& frxInheritConflictPrompt();

class TfrxDrawText;

class TfrxReport : public TfrxComponent {
 public:
  VEMORA_CLASS_INFO(TfrxReport)
  // An empty report (as after Clear).
  explicit TfrxReport(TComponent* AOwner = nullptr);
  ~TfrxReport() override;

  // ---- what the tree asks of its root ----
  TfrxReport* AsReport() override { return this; }
  const TfrxReport* AsReport() const override { return this; }
  TfrxXMLSerializer* XMLSerializer() const override { return FXMLSerializer; }
  void SetXMLSerializer(TfrxXMLSerializer* Value) override { FXMLSerializer = Value; }
  TStringList* Errors() const override { return FErrors.get(); }
  TfrxEngineOptions* EngineOptions() const override { return FEngineOptions.get(); }
  TfrxReportDataSets* DataSets() const override { return FDataSets.get(); }
  void BindSerializer(TfrxXMLSerializer& Serializer, TfrxSerializerUse Use) override;

  // Pages and objects, datasets, variables, styles, script, parent: the empty report.
  void Clear() override;
  UnicodeString GetDescription() const override;
  // Datasets, Variables, Styles (each when not empty).
  void WriteNestedProperties(TfrxXMLItem* Item) override;
  bool ReadNestedProperty(TfrxXMLItem* Item) override;

  // ---- templates ----
  // Reads a template; errors are reported once through the silent mode, never raised except by
  // simReThrow.
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream, bool SaveChildren = true, bool SaveDefaultValues = false,
                    bool Streaming = false) override;
  // Whether the file existed.
  bool LoadFromFile(const UnicodeString& FileName, bool ExceptionIfNotFound = false);
  void SaveToFile(const UnicodeString& FileName);
  // Makes the report inherit from the template file, keeping its own objects.
  bool InheritFromTemplate(const UnicodeString& templName, TfrxInheriteMode InheriteMode = imDefault);

  // ---- dataset lookups ----
  // Empty for none; the user name when listed; else the "clDSNotIncl" text.
  UnicodeString GetAlias(TfrxDataSet* DataSet) const;
  // The first listed dataset with that user name (letter case ignored).
  TfrxDataSet* GetDataset(const UnicodeString& Alias) const;
  // Splits Alias."Field".
  void GetDatasetAndField(const UnicodeString& ComplexName, TfrxDataSet*& Dataset, UnicodeString& Field) const;
  void GetDataSetList(TStrings& List, bool OnlyDB = false) const;
  void GetActiveDataSetList(TStrings& List) const;
  // Gives the report a data page and moves the dialog components onto it.
  void CheckDataPage();
  // The executable's folder (the current folder while designing), with a final "/".
  UnicodeString GetApplicationFolder() const;
  // The print options' printer becomes the current one when the printers list has it; otherwise
  // nothing changes.
  void SelectPrinter();
  // The settings store of IniFile: the user's registry-style store for a path that begins with
  // "\Software\", an ini file of that name otherwise. The caller owns it.
  std::unique_ptr<TCustomIniFile> GetIniFile() const;

  // ---- prepared pages ----
  // The prepared pages' Print and Export; false without a store.
  bool Print();
  bool Export(TfrxCustomExportFilter* Filter);
  // No designer is registered: false at once / nothing.
  bool DesignPreviewPage() { return false; }
  void DesignReport(bool Modal = true, bool MDIChild = false) {}

  // ---- preparation and evaluation ----
  // Builds the prepared pages (after those already there unless ClearLastReport); false when
  // the run failed or was stopped. Errors are reported once, through the silent mode.
  bool PrepareReport(bool ClearLastReport = true);
  // Registers the report's objects, variables and functions in the script of ActiveReport
  // (none: this report) and compiles it; false (with a "clScrError" line) when compiling fails.
  bool PrepareScript(TfrxReport* ActiveReport = nullptr);
  // Nothing while the builder runs. Arms the preparation timer and shows the preview at once;
  // with OldStyleProgress prepares first and shows only a successful preparation.
  void ShowReport(bool ClearLastReport = true);
  // Initialises the attached preview, or opens the stand-alone preview window.
  void ShowPreparedReport();
  // Runs the builder for one page only, without dialogs, keeping the pages there.
  bool PreparePage(TfrxPage* APage);
  // The value of an expression: names the direct lookup resolves (dataset fields, system and
  // report variables ...), anything else through the expression cache. AScript none: the
  // report's script; frxCalcFromScript: the report's script, errors raised to the script.
  Variant Calc(const UnicodeString& Expr, TfsScript* AScript = nullptr);
  // Registers FuncName (a declaration string) in the report's script; calls go to OnUserFunction.
  void AddFunction(const UnicodeString& FuncName, const UnicodeString& Category = {},
                   const UnicodeString& Description = {});
  // Calls the script procedure EventName with Obj's reference (only while the builder runs
  // unless RunAlways); a name that is no procedure calls nothing.
  void DoNotifyEvent(TPersistent* Obj, const UnicodeString& EventName, bool RunAlways = false);
  // The same with Params as arguments; their final values are written back.
  void DoParamEvent(const UnicodeString& EventName, std::vector<Variant>& Params, bool RunAlways = false);
  void DoBeforePrint(TfrxReportComponent* c);
  void DoAfterPrint(TfrxReportComponent* c);
  // Preview mouse events of a prepared view (Button: 0 left, 1 right, 2 middle; Shift: bits).
  void DoPreviewClick(TfrxView* v, int Button, uint32_t Shift, bool& Modified, bool DblClick = false);
  void DoMouseEnter(TfrxView* Sender, bool& Refresh);
  void DoMouseLeave(TfrxView* Sender, bool& Refresh);
  virtual void DoMouseUp(TfrxView* Sender, int32_t X, int32_t Y, int Button, uint32_t Shift, bool& Refresh);
  // Progress of a run; nothing with EnableThreadSafe; otherwise each lets pending messages run.
  virtual void InternalOnProgressStart(TfrxProgressType ProgressType);
  virtual void InternalOnProgress(TfrxProgressType ProgressType, int32_t Progress);
  virtual void InternalOnProgressStop(TfrxProgressType ProgressType);
  void SetProgressMessage(const UnicodeString& Value, bool Ishint = false);
  // The script variables "Value" and "Self" (bound by PrepareScript).
  Variant LocalValue() const;
  void SetLocalValue(const Variant& Value);
  TfrxComponent* SelfValue() const;
  void SetSelfValue(TfrxComponent* Value);
  // Off after creation.
  bool CaseSensitiveExpressions() const;
  void SetCaseSensitiveExpressions(bool Value);
  TfrxExpressionCache* ExpressionCache() const { return FExpressionCache.get(); }
  // The script engine's script behind Script(); none when a host installed another kind.
  TfsScript* FsScript() const;
  // The preparation timer (created on the first ShowReport).
  TTimer* Timer() const { return FTimer.get(); }
  // The progress window of runs (a window only when one is shown).
  TfrxReportProgressWindow* Progress() const { return FProgress.get(); }

  // ---- pages ----
  int PagesCount() const { return static_cast<int>(FObjects.size()); }
  TfrxPage* Pages(int Index) const;

  // ---- published ----
  UnicodeString Version() const { return u"5.6.18"; }
  void SetVersion(const UnicodeString&) {}
  const UnicodeString& ParentReport() const { return FParentReport; }
  void SetParentReport(const UnicodeString& Value);
  TfrxDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TfrxDataSet* Value);
  UnicodeString DataSetName() const;
  void SetDataSetName(const UnicodeString& Value);
  bool DotMatrixReport() const { return FDotMatrixReport; }
  void SetDotMatrixReport(bool v) { FDotMatrixReport = v; }
  void SetEngineOptions(TfrxEngineOptions* Value) { FEngineOptions->Assign(Value); }
  TfrxPreviewOptions* PreviewOptions() const { return FPreviewOptions.get(); }
  void SetPreviewOptions(TfrxPreviewOptions* Value) { FPreviewOptions->Assign(Value); }
  TfrxPrintOptions* PrintOptions() const { return FPrintOptions.get(); }
  void SetPrintOptions(TfrxPrintOptions* Value) { FPrintOptions->Assign(Value); }
  TfrxReportOptions* ReportOptions() const { return FReportOptions.get(); }
  void SetReportOptions(TfrxReportOptions* Value) { FReportOptions->Assign(Value); }
  const UnicodeString& IniFile() const { return FIniFile; }
  void SetIniFile(const UnicodeString& v) { FIniFile = v; }
  bool OldStyleProgress() const { return FOldStyleProgress; }
  void SetOldStyleProgress(bool v) { FOldStyleProgress = v; }
  TfrxCustomPreview* Preview() const { return FPreview; }
  void SetPreview(TfrxCustomPreview* Value);
  // The published Preview: the attached preview control as a component. Templates never store
  // it (a preview is no object of the report, and a stored name could not be resolved when the
  // template is read back); writing a component that is no preview detaches.
  TComponent* PreviewComponent() const { return dynamic_cast<TComponent*>(FPreview); }
  void SetPreviewComponent(TComponent* Value) { SetPreview(dynamic_cast<TfrxCustomPreview*>(Value)); }
  const UnicodeString& ScriptLanguage() const { return FScriptLanguage; }
  void SetScriptLanguage(const UnicodeString& v) { FScriptLanguage = v; }
  TStringList& ScriptText() { return FScriptText; }
  UnicodeString ScriptTextText() const { return FScriptText.Text(); }
  void SetScriptTextText(const UnicodeString& v) { FScriptText.SetText(v); }
  bool ShowProgress() const { return FShowProgress; }
  void SetShowProgress(bool v) { FShowProgress = v; }
  bool StoreInDFM() const { return FStoreInDFM; }
  void SetStoreInDFM(bool v) { FStoreInDFM = v; }
  const UnicodeString& OnRunDialogs() const { return FOnRunDialogs; }
  void SetOnRunDialogs(const UnicodeString& v) { FOnRunDialogs = v; }
  const UnicodeString& OnStartReport() const { return FOnStartReport; }
  void SetOnStartReport(const UnicodeString& v) { FOnStartReport = v; }
  const UnicodeString& OnStopReport() const { return FOnStopReport; }
  void SetOnStopReport(const UnicodeString& v) { FOnStopReport = v; }
  const UnicodeString& OnReportPrint() const { return FOnReportPrint; }
  void SetOnReportPrint(const UnicodeString& v) { FOnReportPrint = v; }

  // ---- public state ----
  TfrxCustomEngine* Engine() const { return FEngine.get(); }
  TfrxCustomPreviewPages* PreviewPages() const { return FPreviewPages; }
  // Makes the store current and links it and the builder both ways.
  void SetPreviewPages(TfrxCustomPreviewPages* Value);
  void* PreviewForm() const { return FPreviewForm; }
  void SetPreviewForm(void* v) { FPreviewForm = v; }
  TfrxReportScript* Script() const { return FScript.get(); }
  TfrxVariables* Variables() const { return FVariables.get(); }
  // The report's own text-layout object, used by its memo views.
  TfrxDrawText* DrawText() const { return FDrawText.get(); }
  TfrxStyles* Styles() const { return FStyles.get(); }
  void SetStyles(TfrxStyles* Value);
  TfrxReportDataSets* EnabledDataSets() const { return FEnabledDataSets.get(); }
  bool Terminated() const { return FTerminated; }
  // True also stops the running script.
  void SetTerminated(bool Value);
  const UnicodeString& FileName() const { return FFileName; }
  void SetFileName(const UnicodeString& v) { FFileName = v; }
  const UnicodeString& CurObject() const { return FCurObject; }
  void SetCurObject(const UnicodeString& v) { FCurObject = v; }
  bool Modified() const { return FModified; }
  void SetModified(bool v) { FModified = v; }
  bool Reloading() const { return FReloading; }
  void SetReloading(bool v) { FReloading = v; }
  TStringList& DrillState() { return FDrillState; }
  TStringList& SysVariables() { return FSysVariables; }
  TfrxReport* ParentReportObject() const { return FParentReportObject.get(); }
  TStream* LoadStream() const { return FLoadStream; }

  // ---- host events ----
  TfrxReportNotifyEvent OnBeginDoc, OnAfterScriptCompile, OnEndDoc, OnPreview, OnManualBuild, OnPrintReport,
      OnAfterPrintReport, OnClosePreview;
  TfrxComponentEvent OnBeforePrint, OnAfterPrint;
  TfrxPrintPageEvent OnPrintPage;
  TfrxGetValueHandler OnGetValue;
  TfrxNewGetValueHandler OnNewGetValue;
  TfrxUserFunctionEvent OnUserFunction;
  TfrxProgressEvent OnProgressStart, OnProgress, OnProgressStop;
  TfrxLoadTemplateEvent OnLoadTemplate;
  TfrxLoadDetailTemplateEvent OnLoadDetailTemplate;
  TfrxMouseOverObjectEvent OnMouseOverObject;
  TfrxCustomDataEvent OnGetCustomData, OnSaveCustomData;
  TfrxSetConnectionEvent OnSetConnection;
  TfrxBeforeConnectHandler OnBeforeConnect;
  std::function<void(TfrxCustomDatabase* Sender)> OnAfterDisconnect;
  TfrxClickObjectEvent OnClickObject, OnDblClickObject;
  TfrxViewEvent OnMouseEnter, OnMouseLeave;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // The template body with the options kept, the data page, the password and the report.
  void LoadBody(TStream& Stream);
  bool CheckPassword();
  void ReportErrors();
  void SetAncestorFlags(bool Value);
  void Watch(TComponent* c);
  // The timer's tick: disarm, then prepare without clearing.
  void OnTimer();
  // Resolves a name without compiling; false when nothing defines it. Error is set (and true
  // returned) for a variable that refers to itself.
  bool DirectLookup(const UnicodeString& Expr, Variant& Value, UnicodeString& Error);
  // The value of Expr when it names a dataset field ("Alias."Field""); false otherwise.
  bool FieldLookup(const UnicodeString& Expr, Variant& Value);
  // An expression error: raised to a script as "clErrorInExp", else also added to the list.
  [[noreturn]] void RaiseExpressionError(const UnicodeString& Error, bool FromScript);
  // The report-script functions Get, Set, IIF, SUM, AVG, MIN, MAX, COUNT.
  void RegisterReportFunctions(TfsScript& Script);
  void ProcessPendingMessages();

  UnicodeString FCurObject;
  TfrxDataSet* FDataSet = nullptr;
  UnicodeString FDataSetName;
  std::unique_ptr<TfrxReportDataSets> FDataSets;
  bool FDotMatrixReport = false;
  TStringList FDrillState;
  std::unique_ptr<TfrxReportDataSets> FEnabledDataSets;
  std::unique_ptr<TfrxCustomEngine> FEngine;
  std::unique_ptr<TfrxEngineOptions> FEngineOptions;
  std::unique_ptr<TStringList> FErrors;
  UnicodeString FFileName;
  UnicodeString FIniFile;
  TStream* FLoadStream = nullptr;
  bool FModified = false;
  bool FOldStyleProgress = false;
  UnicodeString FParentReport;
  std::unique_ptr<TfrxReport> FParentReportObject;
  TfrxCustomPreviewPages* FPreviewPages = nullptr;
  std::unique_ptr<TfrxCustomPreviewPages> FMainPreviewPages;
  TfrxCustomPreview* FPreview = nullptr;
  void* FPreviewForm = nullptr;
  std::unique_ptr<TfrxPreviewOptions> FPreviewOptions;
  std::unique_ptr<TfrxPrintOptions> FPrintOptions;
  bool FReloading = false;
  std::unique_ptr<TfrxReportOptions> FReportOptions;
  std::unique_ptr<TfrxReportScript> FScript;
  TfrxReportScript* FSaveParentScript = nullptr;
  UnicodeString FScriptLanguage;
  TStringList FScriptText;
  bool FShowProgress = true;
  bool FStoreInDFM = true;
  std::unique_ptr<TfrxStyles> FStyles;
  TStringList FSysVariables;
  bool FTerminated = false;
  std::unique_ptr<TfrxVariables> FVariables;
  std::unique_ptr<TfrxDrawText> FDrawText;
  std::unique_ptr<TfrxExpressionCache> FExpressionCache;
  std::unique_ptr<TTimer> FTimer;
  std::unique_ptr<TfrxReportProgressWindow> FProgress;
  TfsCustomVariable* FLocalValue = nullptr;
  TfsCustomVariable* FSelfValue = nullptr;
  // Variables being evaluated by Calc, so a variable naming itself is an error, not a loop.
  std::vector<UnicodeString> FCalcVariables;
  // Functions added with AddFunction (copied into a parent report's script at preparation).
  struct UserFunction {
    UnicodeString Declaration, Category, Description;
  };
  std::vector<UserFunction> FUserFunctions;
  TfrxXMLSerializer* FXMLSerializer = nullptr;
  UnicodeString FOnRunDialogs, FOnStartReport, FOnStopReport, FOnReportPrint;
};

// Hides and reveals a report password as templates store it.
UnicodeString frxHidePassword(const UnicodeString& Password);
UnicodeString frxRevealPassword(const UnicodeString& Hidden);

}  // namespace vemora
