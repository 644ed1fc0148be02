#pragma once
// The report object tree: TfrxComponent, the base of every report object (report, pages,
// bands, views, datasets, dialog controls), and TfrxReportComponent, the base of objects that
// take part in preparation.
//
// Platform ownership (TComponent) is only about lifetime: every report object is owned by its
// report. The tree itself is Parent / Objects. Templates are read and written by the serializer
// from the published-property tables; Assign copies through the same template form.

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/components/Component.h"
#include "platform/components/Font.h"
#include "platform/rtl/BlockPool.h"
#include "platform/rtl/Streams.h"
#include "report/Utils.h"

namespace vemora {

class TfrxXMLItem;
class TfrxXMLSerializer;
class TfrxReport;
class TfrxPage;
class TfrxEngineOptions;
class TfrxReportDataSets;
class TfrxStyles;
class TStringList;
class TCanvas;

// frComponentStyle bits.
enum TfrxComponentStyleFlag : uint8_t {
  csContainer = 1 << 0,
  csPreviewVisible = 1 << 1,
  csDefaultDiff = 1 << 2,
  csHandlesNestedProperties = 1 << 3,
};
using TfrxComponentStyle = uint8_t;

// Restrictions bits.
enum TfrxRestriction : uint8_t { rfDontModify, rfDontSize, rfDontMove, rfDontDelete, rfDontEdit };
using TfrxRestrictions = uint8_t;
extern const TEnumNames frxRestrictionNames;

// PrintOn bits of report components.
enum TfrxPrintOnType : uint8_t { ptFirstPage, ptLastPage, ptOddPages, ptEvenPages, ptRepeatedBand };
using TfrxPrintOnTypes = uint8_t;
extern const TEnumNames frxPrintOnNames;

// How a serializer is about to be used on a report (TfrxComponent::BindSerializer).
enum class TfrxSerializerUse { Load, Save, SaveAncestorOnly };

class TfrxComponent : public TComponent {
 public:
  VEMORA_CLASS_INFO(TfrxComponent)
  // Platform owner: AOwner's report when AOwner is a report object (none without one), else
  // AOwner. A report object as AOwner also becomes the parent (the new object is its last child).
  explicit TfrxComponent(TComponent* AOwner);
  // Leaves the parent, frees the children.
  ~TfrxComponent() override;
  // Report objects are made and freed by the hundred per prepared page: their blocks are recycled.
  static void* operator new(std::size_t Size) { return PooledAllocate(Size); }
  static void operator delete(void* Block, std::size_t Size) noexcept { PooledRelease(Block, Size); }

  // Copies Source's properties (not its children) through the template form.
  void Assign(const TPersistent* Source) override;
  // Copies Source with its whole subtree.
  void AssignAll(TfrxComponent* Source, bool Streaming = false);

  // ---- tree ----
  const std::vector<TfrxComponent*>& Objects() const { return FObjects; }
  // The child list itself, for the report builder: it lists objects on a band for one output
  // (parts of a split band, vertical pages, the page's loose objects) without re-parenting them.
  std::vector<TfrxComponent*>& ObjectList() { return FObjects; }
  // Every descendant, depth first, each object before its children; not the object itself.
  // The list is refilled on every call.
  const std::vector<TfrxComponent*>& AllObjects();
  virtual const std::vector<TfrxComponent*>& GetContainerObjects() { return FObjects; }
  const std::vector<TfrxComponent*>& ContainerObjects() { return GetContainerObjects(); }
  TfrxComponent* Parent() const { return FParent; }
  virtual void SetParent(TfrxComponent* Value);
  // The object itself or its nearest ancestor that is a page / the report; null when none.
  TfrxPage* Page() const;
  TfrxReport* Report() const;
  // The same report as a tree object (what the tree's own code talks to).
  TfrxComponent* ReportComponent() const;
  // Frees the children, except those from an ancestor template, which are cleared themselves.
  virtual void Clear();
  // The first object of AllObjects named AName (letter case ignored); null when none.
  TfrxComponent* FindObject(UnicodeStringView AName);
  // Names the object BaseName + the smallest N from 1 not borne by an object of the report
  // (without a report: of the parent); without either, BaseName + "1".
  void CreateUniqueName();
  // Renaming rules of the report tree (see the .cpp); a change of letter case only is dropped.
  void SetName(const UnicodeString& NewName) override;

  // ---- bounds and look ----
  double Left() const { return FLeft; }
  double Top() const { return FTop; }
  double Width() const { return FWidth; }
  double Height() const { return FHeight; }
  virtual void SetLeft(double Value);
  virtual void SetTop(double Value);
  virtual void SetWidth(double Value);
  virtual void SetHeight(double Value);
  void SetBounds(double ALeft, double ATop, double AWidth, double AHeight);
  double AbsLeft() const;
  double AbsTop() const;
  TFont* Font() const { return &FFont; }
  virtual void SetFont(TFont* Value);
  bool ParentFont() const { return FParentFont; }
  virtual void SetParentFont(bool Value);
  // Font is stored in templates only while ParentFont is false.
  bool IsFontStored() const { return !FParentFont; }
  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool Value) { FVisible = Value; }
  int32_t GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int32_t v) { FGroupIndex = v; }
  TfrxRestrictions Restrictions() const { return FRestrictions; }
  void SetRestrictions(TfrxRestrictions v) { FRestrictions = v; }
  const UnicodeString& Description() const { return FDescription; }
  void SetDescription(const UnicodeString& v) { FDescription = v; }

  // ---- state ----
  bool AncestorOnlyStream() const { return FAncestorOnlyStream; }
  void SetAncestorOnlyStream(bool v) { FAncestorOnlyStream = v; }
  bool IsAncestor() const { return HasState(csAncestor) || FAncestor; }
  void SetAncestor(bool v) { FAncestor = v; }
  bool IsDesigning() const { return FIsDesigning; }
  void SetIsDesigning(bool v) { FIsDesigning = v; }
  bool IsLoading() const { return FIsLoading || HasState(csLoading); }
  void SetIsLoading(bool v) { FIsLoading = v; }
  bool IsPrinting() const { return FIsPrinting; }
  void SetIsPrinting(bool v) { FIsPrinting = v; }
  bool IsWriting() const { return FIsWriting; }
  void SetIsWriting(bool v) { FIsWriting = v; }
  TfrxComponentStyle frComponentStyle() const { return FComponentStyle; }
  void SetfrComponentStyle(TfrxComponentStyle v) { FComponentStyle = v; }
  // Stem of generated names: the class name without its first "Tfrx" and first "View".
  UnicodeString BaseName() const;
  void SetBaseName(const UnicodeString& v);
  const UnicodeString& AliasName() const { return FAliasName; }
  void SetAliasName(const UnicodeString& v) { FAliasName = v; }
  TfrxComponent* OriginalComponent() const { return FOriginalComponent; }
  void SetOriginalComponent(TfrxComponent* v) { FOriginalComponent = v; }
  TfrxComponent* OriginalBand() const { return FOriginalBand; }
  void SetOriginalBand(TfrxComponent* v) { FOriginalBand = v; }
  const TfrxRect& OriginalRect() const { return FOriginalRect; }
  void SetOriginalRect(const TfrxRect& r) { FOriginalRect = r; }

  // ---- templates ----
  // Reads this object and its subtree from template XML (errors go to the report's list).
  virtual void LoadFromStream(TStream& Stream);
  // Writes this object (with SaveChildren its subtree) as template XML.
  virtual void SaveToStream(TStream& Stream, bool SaveChildren = true, bool SaveDefaultValues = false,
                           bool Streaming = false);
  // Extra child elements of the object's element (only with csHandlesNestedProperties).
  virtual void WriteNestedProperties(TfrxXMLItem* Item) {}
  // Takes one child element that is not an object; base: false.
  virtual bool ReadNestedProperty(TfrxXMLItem* Item) { return false; }
  // The text a memo view stores as its "Text" attribute: false for objects without one.
  virtual bool GetSerializedText(UnicodeString& Text) const { return false; }
  virtual bool SetSerializedText(const UnicodeString& Text) { return false; }

  // ---- diff texts ----
  // This object's diff text against AComponent; base: the common-properties diff.
  virtual UnicodeString Diff(TfrxComponent* AComponent);
  // The full diff: all stored attributes, then (with AComponent) the common diff.
  UnicodeString AllDiff(TfrxComponent* AComponent);

  // ---- hooks of descendants ----
  virtual void FontChanged(TFont* Sender);
  virtual void AlignChildren();
  virtual void AddSourceObjects() {}
  virtual void BeforeStartReport() {}
  virtual void OnNotify(TfrxComponent* Sender) {}
  virtual void OnPaste() {}
  virtual bool ContainerAdd(TfrxComponent* Obj) { return false; }
  virtual bool ContainerMouseDown(TfrxComponent* Sender, int32_t X, int32_t Y) { return false; }
  virtual void ContainerMouseMove(TfrxComponent* Sender, int32_t X, int32_t Y) {}
  virtual void ContainerMouseUp(TfrxComponent* Sender, int32_t X, int32_t Y) {}
  virtual UnicodeString GetDescription() const { return ClassName(); }

  // ---- what the tree asks of its report root ----
  // The report and page classes override these; every other object answers "none".
  virtual TfrxReport* AsReport() { return nullptr; }
  virtual const TfrxReport* AsReport() const { return nullptr; }
  virtual TfrxPage* AsPage() { return nullptr; }
  virtual const TfrxPage* AsPage() const { return nullptr; }
  // The report: the serializer of a running template load (frxCollectionToXMLItem uses it).
  virtual TfrxXMLSerializer* XMLSerializer() const { return nullptr; }
  virtual void SetXMLSerializer(TfrxXMLSerializer* Value) {}
  // The report: its error list (load and preparation errors).
  virtual TStringList* Errors() const { return nullptr; }
  virtual TfrxEngineOptions* EngineOptions() const { return nullptr; }
  virtual TfrxReportDataSets* DataSets() const { return nullptr; }
  // The report: its style sheet (memo views apply styles by name from it).
  virtual TfrxStyles* ReportStyles() const { return nullptr; }
  // The report: sets up a serializer about to load or save (custom-data events, ancestor lookup).
  virtual void BindSerializer(TfrxXMLSerializer& Serializer, TfrxSerializerUse Use) {}

  // Resolves a dataset reference: with no report, or with UseGlobalDataSetList on, through the
  // global dataset list (frxLookupGlobalDataSet); else the dataset of the report's list entry
  // named DSName, none when there is no such entry.
  virtual TfrxComponent* FindDataSet(TfrxComponent* DataSet, const UnicodeString& DSName);

  void GetChildren(std::vector<TComponent*>& children, TComponent* Root) const override;
  TComponent* GetChildOwner() override { return this; }

 protected:
  std::vector<TfrxComponent*> FObjects;
  std::vector<TfrxComponent*> FAllObjects;
  TfrxComponent* FParent = nullptr;
  // Held in place: every object has one, and rebuilt preview pages make objects by the thousand.
  mutable TFont FFont;
  double FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  bool FParentFont = true;
  int32_t FGroupIndex = 0;
  bool FIsDesigning = false;
  bool FIsLoading = false;
  bool FIsPrinting = false;
  bool FIsWriting = false;
  TfrxRestrictions FRestrictions = 0;
  bool FVisible = true;
  UnicodeString FDescription;
  TfrxComponentStyle FComponentStyle = csPreviewVisible;
  bool FAncestorOnlyStream = false;
  UnicodeString FAliasName;
  UnicodeString FBaseName;
  bool FBaseNameSet = false;
  bool FAncestor = false;
  TfrxComponent* FOriginalComponent = nullptr;
  TfrxRect FOriginalRect;
  TfrxComponent* FOriginalBand = nullptr;

 private:
  void CollectAll(std::vector<TfrxComponent*>& list) const;

  // ---- the report found by Report(), kept ----
  // Report() keeps what it finds on this object and on every parent on the way up, so an object
  // that keeps none has no child that keeps one. Whatever changes an object's parent forgets the
  // kept report of that object and all below it.
  void ForgetReport();
  mutable TfrxReport* FReportFound = nullptr;
  // ---- end of the kept report ----
};

class TfrxReportComponent : public TfrxComponent {
 public:
  VEMORA_CLASS_INFO(TfrxReportComponent)
  explicit TfrxReportComponent(TComponent* AOwner);

  // Draws the object; a point (x, y) maps to (x*ScaleX + OffsetX, y*ScaleY + OffsetY).
  // Classes that can be drawn override it; the base raises "Abstract error".
  virtual void Draw(TCanvas* Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY);
  // Saves the bounds into OriginalRect (Left, Top, Width, Height).
  virtual void BeforePrint();
  virtual void GetData() {}
  // Restores the bounds saved by BeforePrint.
  virtual void AfterPrint();
  virtual UnicodeString GetComponentText() { return UnicodeString(); }
  // (AbsLeft, AbsTop, AbsLeft + Width, AbsTop + Height).
  virtual TfrxRect GetRealBounds();

  const UnicodeString& OnAfterData() const { return FOnAfterData; }
  void SetOnAfterData(const UnicodeString& v) { FOnAfterData = v; }
  const UnicodeString& OnAfterPrint() const { return FOnAfterPrint; }
  void SetOnAfterPrint(const UnicodeString& v) { FOnAfterPrint = v; }
  const UnicodeString& OnBeforePrint() const { return FOnBeforePrint; }
  void SetOnBeforePrint(const UnicodeString& v) { FOnBeforePrint = v; }
  const UnicodeString& OnPreviewClick() const { return FOnPreviewClick; }
  void SetOnPreviewClick(const UnicodeString& v) { FOnPreviewClick = v; }
  const UnicodeString& OnPreviewDblClick() const { return FOnPreviewDblClick; }
  void SetOnPreviewDblClick(const UnicodeString& v) { FOnPreviewDblClick = v; }
  TfrxPrintOnTypes PrintOn() const { return FPrintOn; }
  void SetPrintOn(TfrxPrintOnTypes v) { FPrintOn = v; }
  double ShiftAmount() const { return FShiftAmount; }
  void SetShiftAmount(double v) { FShiftAmount = v; }
  std::vector<TfrxReportComponent*>& ShiftChildren() { return FShiftChildren; }

 protected:
  UnicodeString FOnAfterData, FOnAfterPrint, FOnBeforePrint, FOnPreviewClick, FOnPreviewDblClick;
  TfrxPrintOnTypes FPrintOn = 0;
  double FShiftAmount = 0;
  std::vector<TfrxReportComponent*> FShiftChildren;
};

// x * 10^8 rounded (halves to even), divided by 10^8.
double frxRoundEightDecimals(double x);
// |a - b| > 0.0001. Inline: every stored object asks it for each of its measures.
inline bool frxFloatsDiffer(double a, double b) { return std::fabs(a - b) > 0.0001; }
// The low eight bits of a shift-state set, as script event handlers receive it.
int32_t frxShiftStateByte(uint32_t Shift);

// The common-properties diff (l, t, w, h, Visible, font, ParentFont, Tag) of Obj against Default.
UnicodeString frxCommonPropsDiff(TfrxComponent* Obj, TfrxComponent* Default);
// Font.Name, Font.Size, Font.Color, Font.Style, Font.Charset where they differ, each entry
// preceded by a blank.
UnicodeString frxFontPropsDiff(const TFont* Font, const TFont* DefaultFont);

}  // namespace vemora
