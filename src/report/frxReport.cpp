/*
 * Holds one report together: its template objects, dataset lists, variables, styles, script,
 * engine and prepared pages. The constructor builds the parts, links engine and pages to each
 * other and ends with Clear, which gives the template its starting state. Nested collections are
 * written and read through WriteNestedProperties and ReadNestedProperty, with a parent report as
 * the base for variables and styles when one is attached. Datasets are held by plain pointers, so
 * each setter calls Watch and Notification drops the pointer when a dataset is freed.
 */
#include "report/frxReport.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>

#include "platform/forms/ExtCtrls.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/SysUtils.h"
#include "report/DrawText.h"
#include "report/Resources.h"
#include "report/Utils.h"
#include "report/XMLItem.h"
#include "report/XMLReader.h"
#include "report/frxDataSet.h"
#include "report/frxExpressionCache.h"
#include "report/frxInheritError.h"
#include "report/frxPages.h"
#include "report/frxPassword.h"
#include "report/frxProgress.h"
#include "report/frxReportClasses.h"
#include "report/frxReportScript.h"
#include "report/frxXMLSerializer.h"

namespace vemora {

namespace {

// The per-character shift of the hidden password form.
constexpr char16_t kPasswordShift = 10;

}  // namespace

// Adds kPasswordShift to each UTF-16 unit: "Ab1" becomes "Kl;". The sum wraps at 16 bits, so
// frxRevealPassword restores every text exactly, and an empty password stays empty.
UnicodeString frxHidePassword(const UnicodeString& Password) {
  UnicodeString s = Password;
  for (char16_t& c : s) c = static_cast<char16_t>(c + kPasswordShift);
  return s;
}

// A unit below 10 wraps to the top of the 16-bit range, the mirror image of the wrap in
// frxHidePassword.
UnicodeString frxRevealPassword(const UnicodeString& Hidden) {
  UnicodeString s = Hidden;
  for (char16_t& c : s) c = static_cast<char16_t>(c - kPasswordShift);
  return s;
}

// One set of events for the whole process, shared by all reports; the returned reference lets
// callers change it.
TfrxVA2Events& frxVA2Events() {
  static TfrxVA2Events events;
  return events;
}

TfrxVariables& frxGlobalVariables() {
  static TfrxVariables variables;
  return variables;
}

TfrxPasswordPrompt& frxPasswordPrompt() {
  // Starts with the default prompt; callers may replace or empty it through the reference, and
  // CheckPassword tests for an empty one.
  static TfrxPasswordPrompt prompt = frxDefaultPasswordPrompt;
  return prompt;
}

TfrxInheritConflictPrompt& frxInheritConflictPrompt() {
  static TfrxInheritConflictPrompt prompt = frxDefaultInheritConflictPrompt;
  return prompt;
}

// ---- class information -----------------------------------------------------------------------

const TClassInfo& TfrxReport::StaticClassInfo() {
  using T = TfrxReport;
  // The defaults of DotMatrixReport, ShowProgress and StoreInDFM agree with what the constructor
  // and Clear leave in the fields; change them together.
  static const TClassInfo* info =
      TClassBuilder<T>("TfrxReport", &TfrxComponent::StaticClassInfo())
          .String<&T::Version, &T::SetVersion>("Version")
          .String<&T::ParentReport, &T::SetParentReport>("ParentReport")
          .Ref<&T::DataSet, &T::SetDataSet>("DataSet")
          .String<&T::DataSetName, &T::SetDataSetName>("DataSetName")
          .Bool<&T::DotMatrixReport, &T::SetDotMatrixReport>("DotMatrixReport", false)
          .Object<&T::EngineOptions, &T::SetEngineOptions>("EngineOptions")
          .String<&T::IniFile, &T::SetIniFile>("IniFile")
          .Bool<&T::OldStyleProgress, &T::SetOldStyleProgress>("OldStyleProgress", false)
          .Ref<&T::PreviewComponent, &T::SetPreviewComponent>("Preview")
          .Stored(false)
          .Object<&T::PreviewOptions, &T::SetPreviewOptions>("PreviewOptions")
          .Object<&T::PrintOptions, &T::SetPrintOptions>("PrintOptions")
          .Object<&T::ReportOptions, &T::SetReportOptions>("ReportOptions")
          .String<&T::ScriptLanguage, &T::SetScriptLanguage>("ScriptLanguage")
          .Strings<&T::ScriptTextText, &T::SetScriptTextText, &T::ScriptText>("ScriptText")
          .Bool<&T::ShowProgress, &T::SetShowProgress>("ShowProgress", true)
          .Bool<&T::StoreInDFM, &T::SetStoreInDFM>("StoreInDFM", true)
          .Event<&T::OnReportPrint, &T::SetOnReportPrint>("OnReportPrint")
          .Event<&T::OnRunDialogs, &T::SetOnRunDialogs>("OnRunDialogs")
          .Event<&T::OnStartReport, &T::SetOnStartReport>("OnStartReport")
          .Event<&T::OnStopReport, &T::SetOnStopReport>("OnStopReport")
          .Build();
  return *info;
}

// ---- life cycle ------------------------------------------------------------------------------

TfrxReport::TfrxReport(TComponent* AOwner) : TfrxComponent(AOwner) {
  frxRegisterReportClasses();
  frxInstallScriptMessages();
  FDataSets = std::make_unique<TfrxReportDataSets>(this);
  FVariables = std::make_unique<TfrxVariables>();
  // The factory receives a report that is only partly built: options, engine and pages do not
  // exist yet, so it may keep the pointer but not use them. Without a factory, or when it returns
  // null, the plain script steps in, and FScript is set from here on.
  FScript = frxReportScriptFactory() ? frxReportScriptFactory()(this) : nullptr;
  if (!FScript) FScript = std::make_unique<TfrxReportScript>();
  FEngineOptions = std::make_unique<TfrxEngineOptions>();
  // Built over the script, so it has to come after FScript.
  FExpressionCache = std::make_unique<TfrxExpressionCache>(frxFsScriptOf(FScript.get()));
  FProgress = std::make_unique<TfrxReportProgressWindow>();
  FPreviewOptions = std::make_unique<TfrxPreviewOptions>();
  FPrintOptions = std::make_unique<TfrxPrintOptions>();
  FReportOptions = std::make_unique<TfrxReportOptions>();
  FReportOptions->FReport = this;
  // The report's handler is looked up at each call, so one assigned later still works and an unset
  // one is skipped.
  FReportOptions->OnSetConnection = [this](const UnicodeString& v) {
    if (OnSetConnection) OnSetConnection(v);
  };
  FIniFile = u"\\Software\\Ruzu Vezazaz";
  FErrors = std::make_unique<TStringList>();
  // An error repeated on every row is listed once. A TStringList honours dupIgnore only while it
  // is sorted, and texts that differ in letter case alone count as equal.
  FErrors->SetSorted(true);
  FErrors->SetDuplicates(dupIgnore);
  FErrors->SetCaseSensitive(false);
  FStyles = std::make_unique<TfrxStyles>(this);
  FEnabledDataSets = std::make_unique<TfrxReportDataSets>(this);
  FShowProgress = true;
  FStoreInDFM = true;
  FComponentStyle |= csHandlesNestedProperties;
  // Both factories are optional. Without a page store, Print and Export return false.
  if (frxEngineFactory()) FEngine = frxEngineFactory()(this);
  if (frxPreviewPagesFactory()) FMainPreviewPages = frxPreviewPagesFactory()(this);
  // FMainPreviewPages owns the store; FPreviewPages is the one in use, which SetPreviewPages may
  // point elsewhere.
  FPreviewPages = FMainPreviewPages.get();
  if (FEngine) FEngine->SetPreviewPages(FPreviewPages);
  if (FPreviewPages) FPreviewPages->SetEngine(FEngine.get());
  FDrawText = std::make_unique<TfrxDrawText>();
  // Comes last because it clears the collections and options created above without testing them
  // for null.
  Clear();
}

// The loop below relies on each child taking itself out of FObjects when deleted. After that the
// order runs from users to the things used: preview form and preview, parent report, pages,
// engine, and the expression cache before the script it was built over.
TfrxReport::~TfrxReport() {
  // Children go first, while the lists they notify still exist.
  while (!FObjects.empty()) delete FObjects.back();
  if (FPreviewForm && frxPreviewFormHooks().Close) frxPreviewFormHooks().Close(this);
  if (FPreview) {
    // A preview can outlive the report, so it lets go of the pages and the report while both still
    // exist.
    FPreview->UnInit(FPreviewPages);
    SetPreview(nullptr);
  }
  FParentReportObject.reset();
  // A store set from outside is not owned and is not freed here; the pointer is nulled just when
  // it refers to the report's own store.
  if (FPreviewPages == FMainPreviewPages.get()) FPreviewPages = nullptr;
  FMainPreviewPages.reset();
  FEngine.reset();
  FProgress.reset();
  FTimer.reset();
  FExpressionCache.reset();
}

// Returns the template to an empty one. IniFile, ShowProgress and StoreInDFM get their values in
// the constructor and are not among the resets made here.
void TfrxReport::Clear() {
  // The parent is detached before the children are freed: objects of a former parent template
  // would otherwise survive as ordinary objects of the next template.
  SetParentReport(UnicodeString());
  TfrxComponent::Clear();
  FDataSets->Clear();
  FVariables->Clear();
  FEngineOptions->Clear();
  FPreviewOptions->Clear();
  FPrintOptions->Clear();
  FReportOptions->Clear();
  FStyles->Clear();
  FDataSet = nullptr;
  FDataSetName.clear();
  FDotMatrixReport = false;
  FScriptLanguage = u"PascalScript";
  // An empty main block in the language set above, so that a new report has a complete program.
  FScriptText.Clear();
  FScriptText.Add(u"begin");
  FScriptText.Add(u"");
  FScriptText.Add(u"end.");
  FSysVariables.Clear();
  for (const char16_t* v : {u"Date", u"Time", u"Page", u"Page#", u"TotalPages", u"TotalPages#", u"Line", u"Line#",
                            u"CopyName#"})
    FSysVariables.Add(v);
  FOnRunDialogs.clear();
  FOnStartReport.clear();
  FOnStopReport.clear();
}

UnicodeString TfrxReport::GetDescription() const { return frxResources().Get(u"obReport"); }

void TfrxReport::Notification(TComponent* AComponent, TOperation Operation) {
  TfrxComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // The component may be half destroyed already: compare addresses only.
  for (int i = FDataSets->Count() - 1; i >= 0; --i) {
    // Deleting an item shortens its list, so the loop counts down. With items 0 to 2 and a match
    // at 1, item 2 has been visited before it moves to place 1. Converting to the base pointer
    // reads nothing from the dying object, while a dynamic_cast would.
    TfrxComponent* ds = FDataSets->GetItem(i)->DataSet();
    if (ds && static_cast<TComponent*>(ds) == AComponent) delete FDataSets->GetItem(i);
  }
  for (int i = FEnabledDataSets->Count() - 1; i >= 0; --i) {
    TfrxComponent* ds = FEnabledDataSets->GetItem(i)->DataSet();
    if (ds && static_cast<TComponent*>(ds) == AComponent) delete FEnabledDataSets->GetItem(i);
  }
  // FDataSetName is kept, so DataSetName goes on answering with the last name stored.
  if (FDataSet && static_cast<TComponent*>(FDataSet) == AComponent) FDataSet = nullptr;
}

void TfrxReport::Watch(TComponent* c) {
  // Null is accepted because SetDataSetName passes on the result of a failed lookup.
  if (c) FreeNotification(c);
}

// ---- published properties --------------------------------------------------------------------

void TfrxReport::SetDataSet(TfrxDataSet* Value) {
  FDataSet = Value;
  // The name is stored beside the pointer so that it survives the dataset's removal.
  FDataSetName = Value ? Value->UserName() : UnicodeString();
  Watch(Value);
}

// The live name comes first, so a dataset renamed after it was assigned shows its new name.
UnicodeString TfrxReport::DataSetName() const { return FDataSet ? FDataSet->UserName() : FDataSetName; }

void TfrxReport::SetDataSetName(const UnicodeString& Value) {
  FDataSetName = Value;
  // An unknown name leaves the pointer null but keeps the text, so a template opened without its
  // dataset does not lose the reference.
  FDataSet = dynamic_cast<TfrxDataSet*>(FindDataSet(FDataSet, FDataSetName));
  Watch(FDataSet);
}

void TfrxReport::SetPreview(TfrxCustomPreview* Value) {
  // Null detaches: the old preview must give up its pointers to this report and its pages, as the
  // destructor relies on.
  if (FPreview && !Value) {
    FPreview->SetReport(nullptr);
    FPreview->SetPreviewPages(nullptr);
    FPreviewForm = nullptr;
  }
  FPreview = Value;
  if (Value) {
    // The preview gets the store in use at this moment; SetPreviewPages itself does not pass a
    // later one on.
    Value->Init(this, FPreviewPages);
    Value->SetReport(this);
    Value->SetPreviewPages(FPreviewPages);
    FPreviewForm = Value->PreviewForm();
  }
}

void TfrxReport::SetPreviewPages(TfrxCustomPreviewPages* Value) {
  // The store is borrowed, not owned: the caller keeps it alive until another is set. Engine and
  // store are linked in both directions.
  FPreviewPages = Value;
  if (FEngine) FEngine->SetPreviewPages(Value);
  if (Value) Value->SetEngine(FEngine.get());
}

void TfrxReport::SetStyles(TfrxStyles* Value) {
  if (!Value) {
    // Clearing returns without Apply, so objects keep the look they have.
    FStyles->Clear();
    return;
  }
  // Passing the report's own styles skips the copy and just applies them again.
  if (Value != FStyles.get()) {
    FStyles->Assign(Value);
    FStyles->SetName(Value->Name());
  }
  FStyles->Apply();
}

void TfrxReport::SetTerminated(bool Value) {
  FTerminated = Value;
  // Setting the flag also stops a running script; clearing it has no effect on the script.
  if (Value && FScript) FScript->Terminate();
}

bool TfrxReport::Print() { return FPreviewPages && FPreviewPages->Print(); }

bool TfrxReport::Export(TfrxCustomExportFilter* Filter) { return FPreviewPages && FPreviewPages->Export(Filter); }

TfrxPage* TfrxReport::Pages(int Index) const {
  // Index counts all children of the report. A child that is no page gives null; an index out of
  // range, negative ones included, raises std::out_of_range.
  return dynamic_cast<TfrxPage*>(FObjects.at(static_cast<size_t>(Index)));
}

// ---- nested collections ----------------------------------------------------------------------

void TfrxReport::WriteNestedProperties(TfrxXMLItem* Item) {
  TfrxReport* parent = FParentReportObject.get();
  // Datasets are written in full even under a parent report, while variables and styles are given
  // the parent's collection to compare with. Empty collections write no item.
  if (FDataSets->Count()) frxCollectionToXMLItem(FDataSets.get(), u"Datasets", Item, this, nullptr);
  if (FVariables->Count())
    frxCollectionToXMLItem(FVariables.get(), u"Variables", Item, this, parent ? parent->Variables() : nullptr);
  if (FStyles->Count())
    frxCollectionToXMLItem(FStyles.get(), u"Styles", Item, this, parent ? parent->Styles() : nullptr);
}

bool TfrxReport::ReadNestedProperty(TfrxXMLItem* Item) {
  TfrxReport* parent = FParentReportObject.get();
  const UnicodeString& name = Item->Name();
  if (AnsiCompareText(name, u"Datasets") == 0) {
    // The list was written in full, so entries that came from the parent are removed first;
    // otherwise they would stand beside the ones read.
    if (parent) FDataSets->Clear();
    frxCollectionFromXMLItem(FDataSets.get(), Item, this, nullptr);
    return true;
  }
  if (AnsiCompareText(name, u"Variables") == 0) {
    frxCollectionFromXMLItem(FVariables.get(), Item, this, parent ? parent->Variables() : nullptr);
    return true;
  }
  if (AnsiCompareText(name, u"Styles") == 0) {
    frxCollectionFromXMLItem(FStyles.get(), Item, this, parent ? parent->Styles() : nullptr);
    return true;
  }
  // False tells the caller that the item is none of these three collections.
  return false;
}

void TfrxReport::BindSerializer(TfrxXMLSerializer& Serializer, TfrxSerializerUse Use) {
  // Loading takes the custom-data reader alone. The other uses get the ancestor lookup, and saving
  // also gets the custom-data writer.
  if (Use == TfrxSerializerUse::Load) {
    if (OnGetCustomData) Serializer.OnGetCustomDataEvent = OnGetCustomData;
    return;
  }
  if (Use == TfrxSerializerUse::Save && OnSaveCustomData) Serializer.OnSaveCustomDataEvent = OnSaveCustomData;
  if (FParentReportObject) {
    // The lambda holds this report's address, so the serializer must not call it once the report
    // is gone. The parent is read again at each call and may have been detached by then.
    Serializer.OnGetAncestor = [this](const UnicodeString& ComponentName, TPersistent*& Ancestor) {
      TfrxReport* parent = FParentReportObject.get();
      if (!parent) return;
      // The report's own name maps to the parent report itself, whatever that one is called; other
      // objects are matched by name, and null means that the parent has none.
      if (ComponentName == Name())
        Ancestor = parent;
      else
        Ancestor = parent->FindObject(ComponentName);
    };
  }
}

// ---- dataset lookups -------------------------------------------------------------------------

UnicodeString TfrxReport::GetAlias(TfrxDataSet* DataSet) const {
  if (!DataSet) return UnicodeString();
  if (FDataSets->Find(DataSet)) return DataSet->UserName();
  // A dataset outside the list gets a resource text for display, which cannot be looked up as an
  // alias.
  return frxResources().Get(u"clDSNotIncl");
}

namespace {

// Whether objects of class Info are report datasets. Asked for every name of every row: the
// last class found to be one answers at once (class information lives as long as the process,
// and a class's ancestry never changes), any other walks its ancestry.
bool IsDataSetClass(const TClassInfo& Info) {
  // Relaxed order is enough: the stored pointer is compared but not read through, and a lost
  // update costs one more walk of the ancestry.
  static std::atomic<const TClassInfo*> known{nullptr};
  if (&Info == known.load(std::memory_order_relaxed)) return true;
  if (!Info.InheritsFrom(&TfrxDataSet::StaticClassInfo())) return false;
  known.store(&Info, std::memory_order_relaxed);
  return true;
}

// Returns the first match in list order, so of two datasets with the same name the later one is
// not reached.
TfrxDataSet* DatasetNamed(TfrxReportDataSets& DataSets, UnicodeStringView Alias) {
  for (int i = 0; i < DataSets.Count(); ++i) {
    TfrxComponent* c = DataSets.GetItem(i)->DataSet();
    // The class test above makes the static_cast valid and avoids a dynamic_cast on each lookup.
    TfrxDataSet* ds = c && IsDataSetClass(c->ClassInfo()) ? static_cast<TfrxDataSet*>(c) : nullptr;
    if (!ds) continue;
    // Names of other lengths never match; the exact spelling, the usual case, answers without
    // folding letter case.
    const UnicodeString& name = ds->UserName();
    if (name.size() != Alias.size()) continue;
    // The lengths are equal at this point, so comparing Alias.size() units stays inside both
    // strings.
    if (std::memcmp(name.data(), Alias.data(), Alias.size() * sizeof(char16_t)) == 0 || AnsiSameText(name, Alias))
      return ds;
  }
  return nullptr;
}

}  // namespace

TfrxDataSet* TfrxReport::GetDataset(const UnicodeString& Alias) const { return DatasetNamed(*FDataSets, Alias); }

void TfrxReport::GetDatasetAndField(const UnicodeString& ComplexName, TfrxDataSet*& Dataset,
                                    UnicodeString& Field) const {
  Dataset = nullptr;
  Field.clear();
  // For Customers."City", 16 characters long, p is 9 and start is 11: the dataset is Customers and
  // the field has 16 - 1 - 11 = 4 characters, City. The last character is dropped as the closing
  // quote without being looked at.
  size_t p = ComplexName.find(u".\"");
  // A name without the separator gives a null dataset and an empty field. An unknown dataset, by
  // contrast, still fills Field.
  if (p == UnicodeString::npos) return;
  Dataset = DatasetNamed(*FDataSets, UnicodeStringView(ComplexName).substr(0, p));
  size_t start = p + 2;
  if (ComplexName.size() > start) Field = ComplexName.substr(start, ComplexName.size() - 1 - start);
}

void TfrxReport::GetDataSetList(TStrings& List, bool OnlyDB) const {
  List.Clear();
  for (int i = 0; i < FDataSets->Count(); ++i) {
    auto* ds = dynamic_cast<TfrxDataSet*>(FDataSets->GetItem(i)->DataSet());
    if (!ds) continue;
    // Leaves out user datasets, including classes derived from TfrxUserDataSet.
    if (OnlyDB && dynamic_cast<TfrxUserDataSet*>(ds)) continue;
    // The list carries the dataset pointers as its objects but does not watch them; it is valid
    // while the datasets live.
    List.AddObject(ds->UserName(), ds);
  }
}

void TfrxReport::GetActiveDataSetList(TStrings& List) const {
  // The option chooses the source: the global list of datasets, or just those enabled for this
  // report.
  if (FEngineOptions->UseGlobalDataSetList()) {
    frxListGlobalDataSets(List);
    return;
  }
  List.Clear();
  for (int i = 0; i < FEnabledDataSets->Count(); ++i) {
    auto* ds = dynamic_cast<TfrxDataSet*>(FEnabledDataSets->GetItem(i)->DataSet());
    if (ds) List.AddObject(ds->UserName(), ds);
  }
}

void TfrxReport::CheckDataPage() {
  // Collected before the page is created, so the loop further down works on a list that neither
  // the new page nor the changes of parent disturb.
  std::vector<TfrxComponent*> all = AllObjects();
  for (TfrxComponent* c : all)
    if (dynamic_cast<TfrxDataPage*>(c)) return;
  auto* dataPage = new TfrxDataPage(this);
  // The usual name is taken if it is free; otherwise the page gets a unique one.
  if (FindObject(u"Data") && FindObject(u"Data") != dataPage)
    dataPage->CreateUniqueName();
  else
    dataPage->SetName(u"Data");
  // Moves the new page to the front, so it becomes child 0 and the other pages shift up by one.
  auto it = std::find(FObjects.begin(), FObjects.end(), dataPage);
  if (it != FObjects.end()) {
    FObjects.erase(it);
    FObjects.insert(FObjects.begin(), dataPage);
  }
  int k = 0;
  for (TfrxComponent* c : all) {
    if (!dynamic_cast<TfrxDialogComponent*>(c)) continue;
    c->SetParent(dataPage);
    // Lays the moved components out in a row: the first three stand at 60, 124 and 188.
    c->SetLeft(60 + 64 * k);
    c->SetTop(20);
    ++k;
  }
}

UnicodeString TfrxReport::GetApplicationFolder() const {
  if (IsDesigning()) {
    // The error_code form reports a failed lookup through ec instead of raising it.
    std::error_code ec;
    std::string cwd = std::filesystem::current_path(ec).string();
    return Utf8ToUnicode(cwd) + u"/";
  }
  return frxModulePath();
}

void TfrxReport::SelectPrinter() {
  const TfrxPrinterServices& printers = frxPrinterServices();
  // The service is optional; without it the call does nothing.
  if (printers.SelectPrinter) printers.SelectPrinter(FPrintOptions->FPrinter);
}

std::unique_ptr<TCustomIniFile> TfrxReport::GetIniFile() const { return OpenSettingsStore(FIniFile); }

// ---- error reporting -------------------------------------------------------------------------

void TfrxReport::ReportErrors() {
  // The list is not emptied here, so a later call reports the same errors again unless someone
  // clears them.
  if (FErrors->Count() == 0) return;
  frxHandleReportError(FEngineOptions->NewSilentMode(),
                       frxResources().Get(u"clErrors") + u"\r\n" + FErrors->Text());
}

bool TfrxReport::CheckPassword() {
  TfrxReportOptions& ro = *FReportOptions;
  // No prompt is needed for an empty password, for one accepted before, or for one equal to
  // FHiddenPassword.
  if (ro.FPassword.empty() || ro.FPassword == ro.FPrevPassword || ro.FPassword == ro.FHiddenPassword) return true;
  UnicodeString typed;
  // A missing prompt and a cancelled one both count as a wrong password.
  const bool ok = frxPasswordPrompt() && frxPasswordPrompt()(typed);
  if (ok && typed == ro.FPassword) {
    // Remembered so that the same password is not asked for again; a changed one brings the prompt
    // back.
    ro.FPrevPassword = ro.FPassword;
    return true;
  }
  FErrors->Add(frxResources().Get(u"Invalid password"));
  // Shows the whole list, so errors collected earlier appear along with this one.
  ReportErrors();
  return false;
}

void TfrxReport::SetAncestorFlags(bool Value) {
  for (TfrxComponent* c : AllObjects()) c->SetAncestorState(Value);
  // The report is marked by a call of its own, after its objects.
  SetAncestorState(Value);
}

}  // namespace vemora
