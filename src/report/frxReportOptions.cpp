/*
 * Implements the settings, dataset list and style sheet that belong to a report. Each class
 * publishes its properties through a class info built on first use, and the XML serializer uses
 * these descriptions to read and write the style items. Dataset items and styles reach their
 * report through the collection that holds them, so an item outside such a collection skips name
 * resolution or duplicate checks. Loading a style sheet replaces its items and then pushes the
 * styles back onto the report's memo views, in that order, because the views find their style by
 * name. The option objects are plain values with copy and reset operations.
 */
#include "report/frxReportOptions.h"

#include "platform/rtl/SysUtils.h"
#include "platform/settings/IniFile.h"
#include "report/Resources.h"
#include "report/WideStrings.h"
#include "report/XMLDocument.h"
#include "report/frxComponent.h"
#include "report/frxXMLSerializer.h"

namespace vemora {

namespace {
// Names are matched to enum values by position in these tables, so their order must follow the
// enum declarations. A new enum value needs its name at the same place.
const TEnumNames kSilentModeNames = {u"simMessageBoxes", u"simSilent", u"simReThrow"};
const TEnumNames kZoomModeNames = {u"zmDefault", u"zmWholePage", u"zmPageWidth", u"zmManyPages"};
const TEnumNames kPrintModeNames = {u"pmDefault", u"pmSplit", u"pmJoin", u"pmScale"};
const TEnumNames kPrintPagesNames = {u"ppAll", u"ppOdd", u"ppEven"};
const TEnumNames kPreviewButtonNames = {u"pbPrint",   u"pbLoad",      u"pbSave",    u"pbExport",
                                        u"pbZoom",    u"pbFind",      u"pbOutline", u"pbPageSetup",
                                        u"pbTools",   u"pbEdit",      u"pbNavigator", u"pbExportQuick",
                                        u"pbNoClose", u"pbNoFullScreen", u"pbNoEmail"};
}  // namespace

// ---- engine options --------------------------------------------------------------------------

const TClassInfo& TfrxEngineOptions::StaticClassInfo() {
  using T = TfrxEngineOptions;
  // Where a default is given here it repeats the member's initialiser, so change the two together.
  // SilentMode is a second view of the field behind NewSilentMode and is marked as not stored,
  // which leaves NewSilentMode to carry the full three-way value.
  static const TClassInfo* info = TClassBuilder<T>("TfrxEngineOptions", &TPersistent::StaticClassInfo())
                                      .Bool<&T::FConvertNulls, &T::FConvertNulls>("ConvertNulls", true)
                                      .Bool<&T::FDoublePass, &T::FDoublePass>("DoublePass", false)
                                      .Int<&T::FMaxMemSize, &T::FMaxMemSize>("MaxMemSize", 10)
                                      .Bool<&T::FPrintIfEmpty, &T::FPrintIfEmpty>("PrintIfEmpty", true)
                                      .Enum<&T::FSilentMode, &T::FSilentMode>("NewSilentMode", kSilentModeNames,
                                                                              simMessageBoxes)
                                      .Bool<&T::SilentMode, &T::SetSilentMode>("SilentMode")
                                      .Stored(false)
                                      .String<&T::FTempDir, &T::FTempDir>("TempDir")
                                      .Bool<&T::FUseFileCache, &T::FUseFileCache>("UseFileCache", false)
                                      .Bool<&T::FIgnoreDevByZero, &T::FIgnoreDevByZero>("IgnoreDevByZero", false)
                                      .Build();
  return *info;
}

void TfrxEngineOptions::Assign(const TPersistent* Source) {
  auto* s = dynamic_cast<const TfrxEngineOptions*>(Source);
  // A null source or one of another class is ignored without an error, and the target keeps its
  // values. The other option classes here do the same.
  if (!s) return;
  FConvertNulls = s->FConvertNulls;
  FDoublePass = s->FDoublePass;
  FMaxMemSize = s->FMaxMemSize;
  FPrintIfEmpty = s->FPrintIfEmpty;
  FSilentMode = s->FSilentMode;
  FTempDir = s->FTempDir;
  FUseFileCache = s->FUseFileCache;
  FIgnoreDevByZero = s->FIgnoreDevByZero;
}

// Resets only options that affect how a report is calculated. Cache, memory, temporary directory
// and silent mode settings survive, so a caller that needs a fully default object must build a new
// one.
void TfrxEngineOptions::Clear() {
  FConvertNulls = true;
  FIgnoreDevByZero = false;
  FDoublePass = false;
}

// ---- preview options -------------------------------------------------------------------------

const TClassInfo& TfrxPreviewOptions::StaticClassInfo() {
  using T = TfrxPreviewOptions;
  // The Buttons default 4095 is 2^12 - 1, the low twelve bits. Counted in enum order these are
  // pbPrint to pbExportQuick, so pbNoClose, pbNoFullScreen and pbNoEmail start switched off.
  // FRTLPreview is not published here, though Assign copies it.
  static const TClassInfo* info =
      TClassBuilder<T>("TfrxPreviewOptions", &TPersistent::StaticClassInfo())
          .Bool<&T::FAllowEdit, &T::FAllowEdit>("AllowEdit", true)
          .Set<&T::FButtons, &T::FButtons>("Buttons", kPreviewButtonNames, 4095)
          .Bool<&T::FDoubleBuffered, &T::FDoubleBuffered>("DoubleBuffered", true)
          .Bool<&T::FMaximized, &T::FMaximized>("Maximized", true)
          .Bool<&T::FMDIChild, &T::FMDIChild>("MDIChild", false)
          .Bool<&T::FModal, &T::FModal>("Modal", true)
          .Bool<&T::FOutlineExpand, &T::FOutlineExpand>("OutlineExpand", true)
          .Bool<&T::FOutlineVisible, &T::FOutlineVisible>("OutlineVisible", false)
          .Int<&T::FOutlineWidth, &T::FOutlineWidth>("OutlineWidth", 120)
          .Int<&T::FPagesInCache, &T::FPagesInCache>("PagesInCache", 50)
          .Bool<&T::FShowCaptions, &T::FShowCaptions>("ShowCaptions", false)
          .Bool<&T::FThumbnailVisible, &T::FThumbnailVisible>("ThumbnailVisible", false)
          .Float<&T::FZoom, &T::FZoom>("Zoom")
          .Enum<&T::FZoomMode, &T::FZoomMode>("ZoomMode", kZoomModeNames, zmDefault)
          .Bool<&T::FPictureCacheInFile, &T::FPictureCacheInFile>("PictureCacheInFile", false)
          .Build();
  return *info;
}

void TfrxPreviewOptions::Assign(const TPersistent* Source) {
  auto* s = dynamic_cast<const TfrxPreviewOptions*>(Source);
  if (!s) return;
  FAllowEdit = s->FAllowEdit;
  FButtons = s->FButtons;
  FDoubleBuffered = s->FDoubleBuffered;
  FMaximized = s->FMaximized;
  FMDIChild = s->FMDIChild;
  FModal = s->FModal;
  FOutlineExpand = s->FOutlineExpand;
  FOutlineVisible = s->FOutlineVisible;
  FOutlineWidth = s->FOutlineWidth;
  FPagesInCache = s->FPagesInCache;
  FShowCaptions = s->FShowCaptions;
  FThumbnailVisible = s->FThumbnailVisible;
  FZoom = s->FZoom;
  FZoomMode = s->FZoomMode;
  FPictureCacheInFile = s->FPictureCacheInFile;
  FRTLPreview = s->FRTLPreview;
}

// The values repeat the member initialisers. Window behaviour, buttons and zoom are left as they
// are, so clearing a report does not undo how its preview window was set up.
void TfrxPreviewOptions::Clear() {
  FOutlineExpand = true;
  FOutlineVisible = false;
  FOutlineWidth = 120;
  FPagesInCache = 50;
  FThumbnailVisible = false;
}

// ---- print options ---------------------------------------------------------------------------

const TClassInfo& TfrxPrintOptions::StaticClassInfo() {
  using T = TfrxPrintOptions;
  // PageNumbers and Printer are published without a default. SwapPageSize is marked as not stored,
  // and neither Assign nor Clear touches its field.
  static const TClassInfo* info = TClassBuilder<T>("TfrxPrintOptions", &TPersistent::StaticClassInfo())
                                      .Int<&T::FCopies, &T::FCopies>("Copies", 1)
                                      .Bool<&T::FCollate, &T::FCollate>("Collate", true)
                                      .String<&T::FPageNumbers, &T::FPageNumbers>("PageNumbers")
                                      .String<&T::FPrinter, &T::FPrinter>("Printer")
                                      .Enum<&T::FPrintMode, &T::FPrintMode>("PrintMode", kPrintModeNames, pmDefault)
                                      .Int<&T::FPrintOnSheet, &T::FPrintOnSheet>("PrintOnSheet", 0)
                                      .Enum<&T::FPrintPages, &T::FPrintPages>("PrintPages", kPrintPagesNames, ppAll)
                                      .Bool<&T::FReverse, &T::FReverse>("Reverse", false)
                                      .Bool<&T::FShowDialog, &T::FShowDialog>("ShowDialog", true)
                                      .Bool<&T::FSwapPageSize, &T::FSwapPageSize>("SwapPageSize")
                                      .Stored(false)
                                      .Build();
  return *info;
}

// Clear does the set-up because the default printer name comes from the resources at run time and
// cannot be a constant initialiser. The resources must therefore be usable before the first object
// of this class is built.
TfrxPrintOptions::TfrxPrintOptions() { Clear(); }

void TfrxPrintOptions::Assign(const TPersistent* Source) {
  auto* s = dynamic_cast<const TfrxPrintOptions*>(Source);
  if (!s) return;
  FCopies = s->FCopies;
  FCollate = s->FCollate;
  FPageNumbers = s->FPageNumbers;
  FPrinter = s->FPrinter;
  FPrintMode = s->FPrintMode;
  FPrintOnSheet = s->FPrintOnSheet;
  FPrintPages = s->FPrintPages;
  FReverse = s->FReverse;
  FShowDialog = s->FShowDialog;
  FSplicingLine = s->FSplicingLine;
}

void TfrxPrintOptions::Clear() {
  FCopies = 1;
  FCollate = true;
  FPageNumbers.clear();
  FPagesOnSheet = 0;
  // The field holds the resource text itself, not a marker, so code that tests for the default
  // printer has to compare with the same resource string.
  FPrinter = frxResources().Get(u"prDefault");
  FPrintMode = pmDefault;
  FPrintOnSheet = 0;
  FPrintPages = ppAll;
  FReverse = false;
  FShowDialog = true;
  FDuplex = dmNone;
  FSplicingLine = 3;
}

// ---- report options --------------------------------------------------------------------------

TfrxConnectionReader& frxConnectionReader() {
  // The function returns a reference to this one shared object, so assigning to the result
  // replaces the reader for all report options. The default reader takes root 0 as the local
  // machine and any other number as the current user.
  static TfrxConnectionReader reader = [](int Root, const UnicodeString& Key, const UnicodeString& Name) {
    return ReadRegistryString(Root == 0 ? rrLocalMachine : rrCurrentUser, Key, Name);
  };
  return reader;
}

const TClassInfo& TfrxReportOptions::StaticClassInfo() {
  using T = TfrxReportOptions;
  // ConnectionName is written through its setter, so reading a template can trigger the connection
  // lookup. That needs OnSetConnection to be assigned before the properties are read. Picture is
  // also written through a setter, which copies into the existing picture object.
  static const TClassInfo* info = TClassBuilder<T>("TfrxReportOptions", &TPersistent::StaticClassInfo())
                                      .String<&T::FAuthor, &T::FAuthor>("Author")
                                      .Bool<&T::FCompressed, &T::FCompressed>("Compressed", false)
                                      .String<&T::FConnectionName, &T::SetConnectionName>("ConnectionName")
                                      .Float<&T::FCreateDate, &T::FCreateDate>("CreateDate")
                                      .Strings<&T::DescriptionText, &T::SetDescriptionText, &T::Description>("Description")
                                      .String<&T::FInitString, &T::FInitString>("InitString")
                                      .String<&T::FName, &T::FName>("Name")
                                      .Float<&T::FLastChange, &T::FLastChange>("LastChange")
                                      .String<&T::FPassword, &T::FPassword>("Password")
                                      .Object<&T::Picture, &T::SetPicture>("Picture")
                                      .String<&T::FVersionBuild, &T::FVersionBuild>("VersionBuild")
                                      .String<&T::FVersionMajor, &T::FVersionMajor>("VersionMajor")
                                      .String<&T::FVersionMinor, &T::FVersionMinor>("VersionMinor")
                                      .String<&T::FVersionRelease, &T::FVersionRelease>("VersionRelease")
                                      .Build();
  return *info;
}

// The picture is created here and kept for the object's whole life, which lets Assign, Clear and
// SetPicture use it without a null test. The clock is read once so that both dates start out
// exactly equal.
TfrxReportOptions::TfrxReportOptions() : FPicture(std::make_unique<TfrxPicture>()) {
  FCreateDate = Now();
  FLastChange = FCreateDate;
}

void TfrxReportOptions::Assign(const TPersistent* Source) {
  auto* s = dynamic_cast<const TfrxReportOptions*>(Source);
  if (!s) return;
  FAuthor = s->FAuthor;
  FCompressed = s->FCompressed;
  // Written directly rather than through SetConnectionName, so copying options does not look up a
  // connection or call the handler. The handler and the report pointer are not copied either and
  // stay those of the target.
  FConnectionName = s->FConnectionName;
  FCreateDate = s->FCreateDate;
  FDescription.Assign(s->FDescription);
  FInitString = s->FInitString;
  FLastChange = s->FLastChange;
  FName = s->FName;
  FPassword = s->FPassword;
  // Copies the picture's content into this object's own picture, so the two option objects never
  // share one.
  FPicture->Assign(s->FPicture.get());
  FVersionBuild = s->FVersionBuild;
  FVersionMajor = s->FVersionMajor;
  FVersionMinor = s->FVersionMinor;
  FVersionRelease = s->FVersionRelease;
}

void TfrxReportOptions::Clear() {
  // With FInfo set, the descriptive fields such as author, dates, picture and version are kept.
  // The connection, name and password fields below are cleared in both cases.
  if (!FInfo) {
    FAuthor.clear();
    FCompressed = false;
    FCreateDate = Now();
    FLastChange = FCreateDate;
    FDescription.Clear();
    FPicture->Clear();
    FVersionBuild.clear();
    FVersionMajor.clear();
    FVersionMinor.clear();
    FVersionRelease.clear();
  }
  FConnectionName.clear();
  FInitString.clear();
  FName.clear();
  FPassword.clear();
  FPrevPassword.clear();
}

void TfrxReportOptions::SetConnectionName(const UnicodeString& v) {
  FConnectionName = v;
  // The name is already stored at this point, so it is kept even when no handler is set. An empty
  // name clears the setting without a lookup.
  if (v.empty() || !OnSetConnection) return;
  const UnicodeString key = u"\\Software\\Ruzu Vezazaz\\Connections";
  const std::pair<int, UnicodeString> lookups[] = {{0, key}, {1, key}, {0, key + u"FIB"}, {1, key + u"FIB"}};
  // The loop does not stop at the first hit. If both the first and the third lookup find a value,
  // the handler is called twice, and the value from the key ending in FIB comes last.
  for (const auto& [root, k] : lookups) {
    UnicodeString value = frxConnectionReader()(root, k, v);
    if (!value.empty()) OnSetConnection(value);
  }
}

// ---- dataset list ----------------------------------------------------------------------------

UnicodeString frxDataSetUserName(const TfrxComponent* DataSet) {
  if (!DataSet) return UnicodeString();
  // The property is looked up by name, so this code needs no dataset class. An object that has the
  // property returns its value even if that is empty. Name is used only when there is no readable
  // string property.
  if (const TPropInfo* p = DataSet->ClassInfo().FindProp(u"UserName"); p && p->GetStr) return p->GetStr(DataSet);
  return DataSet->Name();
}

const TClassInfo& TfrxDataSetItem::StaticClassInfo() {
  using T = TfrxDataSetItem;
  static const TClassInfo* info = TClassBuilder<T>("TfrxDataSetItem", &TCollectionItem::StaticClassInfo())
                                      .Ref<&T::FDataSet, &T::SetDataSet>("DataSet")
                                      .String<&T::DataSetName, &T::SetDataSetName>("DataSetName")
                                      .Build();
  return *info;
}

// The name is saved along with the pointer, so it is still there if the reference is later reset.
// The pointer is not owned, and deleting the item leaves the dataset alone.
void TfrxDataSetItem::SetDataSet(TfrxComponent* Value) {
  FDataSet = Value;
  FDataSetName = frxDataSetUserName(Value);
}

UnicodeString TfrxDataSetItem::DataSetName() const {
  // While a dataset is set its current user name is returned, so renaming the dataset shows up
  // here without updating the stored copy.
  return FDataSet ? frxDataSetUserName(FDataSet) : FDataSetName;
}

void TfrxDataSetItem::SetDataSetName(const UnicodeString& Value) {
  // Stored before the lookup so that a name the report cannot resolve is not lost. If FindDataSet
  // then gives null, DataSetName still returns this text.
  FDataSetName = Value;
  if (Value.empty()) {
    FDataSet = nullptr;
    return;
  }
  // The report is reached through the owning list. An item in another kind of collection, or in a
  // list without a report, only remembers the name.
  auto* list = dynamic_cast<TfrxReportDataSets*>(Collection());
  if (list && list->Report()) FDataSet = list->Report()->FindDataSet(FDataSet, Value);
}

const TClassInfo& TfrxReportDataSets::StaticClassInfo() {
  static const TClassInfo* info =
      TClassBuilder<TfrxReportDataSets>("TfrxReportDataSets", &TCollection::StaticClassInfo()).Build();
  return *info;
}

// Passing the item class makes the base collection create TfrxDataSetItem objects, which the
// static casts in Add and GetItem depend on.
TfrxReportDataSets::TfrxReportDataSets(TfrxComponent* AReport)
    : TCollection(TfrxDataSetItem::StaticClassInfo()), FReport(AReport) {}

// There is no duplicate check. Adding the same dataset twice makes two entries, and the searches
// return the first.
void TfrxReportDataSets::Add(TfrxComponent* ds) {
  static_cast<TfrxDataSetItem*>(TCollection::Add())->SetDataSet(ds);
}

TfrxDataSetItem* TfrxReportDataSets::Find(const TfrxComponent* ds) const {
  // Compares object identity. A null argument matches the first entry that has no dataset.
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->DataSet() == ds) return GetItem(i);
  return nullptr;
}

TfrxDataSetItem* TfrxReportDataSets::Find(const UnicodeString& Name) const {
  for (int i = 0; i < Count(); ++i) {
    TfrxDataSetItem* it = GetItem(i);
    if (it->DataSet() && AnsiCompareText(frxDataSetUserName(it->DataSet()), Name) == 0) return it;
  }
  return nullptr;
}

void TfrxReportDataSets::Delete(const UnicodeString& Name) {
  // Deletes the item object directly and relies on a collection item leaving its collection when
  // destroyed. Only the first match goes, and an unknown name does nothing.
  if (TfrxDataSetItem* it = Find(Name)) delete it;
}

// ---- styles ----------------------------------------------------------------------------------

const TClassInfo& TfrxStyleItem::StaticClassInfo() {
  using T = TfrxStyleItem;
  // Color is marked as not stored because its value lives inside the fill. FillType stands before
  // Fill so that a reader taking the properties in this order has the right kind of fill object
  // before its settings arrive.
  static const TClassInfo* info = TClassBuilder<T>("TfrxStyleItem", &TfrxCollectionItem::StaticClassInfo())
                                      .String<&T::FName, &T::SetName>("Name")
                                      .Int<&T::Color, &T::SetColor>("Color")
                                      .Stored(false)
                                      .Object<&T::Font, &T::SetFont>("Font")
                                      .Object<&T::Frame, &T::SetFrame>("Frame")
                                      .Bool<&T::FApplyFont, &T::FApplyFont>("ApplyFont", true)
                                      .Bool<&T::FApplyFill, &T::FApplyFill>("ApplyFill", true)
                                      .Bool<&T::FApplyFrame, &T::FApplyFrame>("ApplyFrame", true)
                                      .Enum<&T::FillType, &T::SetFillType>("FillType", frxFillTypeNames, ftBrush)
                                      .Object<&T::Fill, &T::SetFill>("Fill")
                                      .Build();
  return *info;
}

TfrxStyleItem::TfrxStyleItem(TCollection* Collection)
    : TfrxCollectionItem(Collection),
      FFrame(std::make_unique<TfrxFrame>()),
      FFill(std::make_unique<TfrxBrushFill>()) {
  FFont = std::make_unique<TFont>();
  // Set before the size because a point size becomes a pixel height through the resolution: 10
  // points at 96 per inch give 10 * 96 / 72, about 13 pixels.
  FFont->SetPixelsPerInch(96);
  FFont->SetName(u"Arial");
  FFont->SetSize(10);
  FFont->SetCharset(DEFAULT_CHARSET);
}

// The check comes before the assignment, so a failed rename leaves the old name. Finding the item
// itself is allowed, which lets "Title" become "TITLE" on the same style. A style outside a
// TfrxStyles sheet takes any name.
void TfrxStyleItem::SetName(const UnicodeString& Value) {
  if (auto* styles = dynamic_cast<TfrxStyles*>(Collection())) {
    TfrxStyleItem* other = styles->Find(Value);
    if (other && other != this) throw Exception(frxResources().Get(u"clDupName"));
  }
  FName = Value;
}

void TfrxStyleItem::SetFrame(TfrxFrame* Value) { FFrame->Assign(Value); }

// The owning pointer is handed over by reference because the fill object itself may be replaced. A
// pointer obtained earlier from Fill can be invalid after this call.
void TfrxStyleItem::SetFill(TfrxCustomFill* Value) { frxAssignFill(FFill, Value); }

void TfrxStyleItem::SetColor(int32_t Value) {
  if (auto* b = dynamic_cast<TfrxBrushFill*>(FFill.get())) b->SetBackColor(Value);
}

// The style's own name wins, and the inherited one serves only while no own name is set.
UnicodeString TfrxStyleItem::GetInheritedName() const { return FName.empty() ? FInheritedName : FName; }

void TfrxStyleItem::Assign(const TPersistent* Source) {
  auto* s = dynamic_cast<const TfrxStyleItem*>(Source);
  if (!s) {
    // Unlike the option classes, a source of another type goes to the base class, which decides
    // how to treat it.
    TfrxCollectionItem::Assign(Source);
    return;
  }
  // Set without the duplicate check in SetName, so copying a style into a sheet that already has
  // that name does not throw. Find then returns whichever of the two comes first.
  FName = s->FName;
  frxAssignFill(FFill, s->FFill.get());
  FFont->Assign(s->FFont.get());
  FFrame->Assign(s->FFrame.get());
  FApplyFont = s->FApplyFont;
  FApplyFill = s->FApplyFill;
  FApplyFrame = s->FApplyFrame;
  FIsInherited = s->FIsInherited;
}

// With Style1 and Style3 in the sheet the result is Style2. The item's own current name also
// counts as taken, so calling this on the only style, named Style1, renames it to Style2. Without
// a sheet the first candidate is accepted.
void TfrxStyleItem::CreateUniqueName() {
  auto* styles = dynamic_cast<TfrxStyles*>(Collection());
  for (int64_t n = 1;; ++n) {
    UnicodeString candidate = u"Style" + IntToStr(n);
    if (!styles || !styles->Find(candidate)) {
      FName = candidate;
      return;
    }
  }
}

const TClassInfo& TfrxStyles::StaticClassInfo() {
  static const TClassInfo* info =
      TClassBuilder<TfrxStyles>("TfrxStyles", &TfrxCollection::StaticClassInfo()).Build();
  return *info;
}

// A sheet may exist without a report, for example to load or save styles alone. Apply then does
// nothing.
TfrxStyles::TfrxStyles(TfrxComponent* AReport) : TfrxCollection(TfrxStyleItem::StaticClassInfo()), FReport(AReport) {}

TfrxStyleItem* TfrxStyles::Find(const UnicodeString& Name) const {
  // Letter case is ignored, and the first match in sheet order wins. An empty name finds a style
  // that has not been named yet.
  for (int i = 0; i < Count(); ++i)
    if (AnsiCompareText(GetItem(i)->Name(), Name) == 0) return GetItem(i);
  return nullptr;
}

void TfrxStyles::GetList(TStrings& List) const {
  // Old entries are dropped first, and the names are added in sheet order, including empty ones.
  List.Clear();
  for (int i = 0; i < Count(); ++i) List.Add(GetItem(i)->Name());
}

void TfrxStyles::Apply() {
  if (!FReport) return;
  for (TfrxComponent* c : FReport->AllObjects()) {
    // Views are recognised by class name and their style is reached through the published
    // property, so the style sheet does not depend on the view classes.
    if (!c->InheritsFrom(u"TfrxCustomMemoView")) continue;
    const TPropInfo* p = c->ClassInfo().FindProp(u"Style");
    if (!p || !p->GetStr || !p->SetStr) continue;
    UnicodeString style = p->GetStr(c);
    // The name is written back even when it is unchanged, because going through the setter is what
    // makes the view take the style again. The view keeps its own spelling: "TITLE" stays as it is
    // when the sheet holds "Title".
    p->SetStr(c, Find(style) ? style : UnicodeString());
  }
}

void TfrxStyles::LoadFromXMLItem(TfrxXMLItem* Item, bool OldXMLFormat) {
  Clear();
  FName = Item->GetProp(u"Name");
  TfrxXMLSerializer ser(nullptr);
  ser.SetOldFormat(OldXMLFormat);
  for (int i = 0; i < Item->Count(); ++i) {
    TfrxXMLItem* child = Item->GetItems(i);
    // Each item element becomes a new style filled from the element's text, so sheet order follows
    // file order. Elements with other names are skipped.
    if (AsciiSameText(child->Name(), u"item")) ser.XMLToObj(child->Text(), Add());
  }
  // Must come after the loop. Run earlier, it would not find the styles still to be read and would
  // blank the style of the views that use them.
  Apply();
}

void TfrxStyles::SaveToXMLItem(TfrxXMLItem* Item) {
  // Both element names are part of the format: LoadFromStream accepts only a root called style,
  // and LoadFromXMLItem reads only children called item.
  Item->SetName(u"style");
  Item->SetProp(u"Name", FName);
  TfrxXMLSerializer ser(nullptr);
  for (int i = 0; i < Count(); ++i) Item->Add(u"item")->SetText(ser.ObjToXML(GetItem(i)));
}

void TfrxStyles::LoadFromStream(TStream& Stream) {
  // Clearing happens before parsing, so if the document cannot be read the sheet stays empty. A
  // root with another name also leaves it empty, and in that case Apply is not run and the views
  // are not touched.
  Clear();
  TfrxXMLDocument doc;
  doc.LoadFromStream(Stream);
  // The format flag comes from the parsed document, so it can be asked for only after the load. It
  // tells the serializer which notation the items use.
  if (AsciiSameText(doc.Root()->Name(), u"style")) LoadFromXMLItem(doc.Root(), doc.OldVersion());
}

void TfrxStyles::SaveToStream(TStream& Stream) {
  TfrxXMLDocument doc;
  doc.SetAutoIndent(true);
  SaveToXMLItem(doc.Root());
  doc.SaveToStream(Stream);
}

void TfrxStyles::LoadFromFile(const UnicodeString& FileName) {
  // The file is opened before anything is cleared, so if opening throws, the current styles
  // remain.
  TFileStream f(FileName, fmOpenRead);
  LoadFromStream(f);
}

void TfrxStyles::SaveToFile(const UnicodeString& FileName) {
  // An existing file is replaced as soon as the stream is created, before any style has been
  // written.
  TFileStream f(FileName, fmCreate);
  SaveToStream(f);
}

}  // namespace vemora
