#pragma once
// The store of prepared pages: everything a preparation produced, in one XML document whose
// root is "preparedreport".
//
// An object on a prepared page is not kept as an object but as an element named by the alias of
// the template object it came from, whose attributes are only what differs from a private copy
// of that template object (a source object, registered once per template page). Pages are
// rebuilt into real objects on demand, the most recent ones kept in a small cache; past a memory
// limit the elements of finished pages move to the document's temporary file and are read back
// when needed. The same document, completed by the source pages, the dictionary and the
// pictures, is the prepared report file.

#include <array>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/frxDictionary.h"
#include "engine/frxPictureCache.h"
#include "report/XMLDocument.h"
#include "report/frxInterfaces.h"
#include "report/frxXMLSerializer.h"

namespace vemora {

class TfrxView;
class TfrxXMLSerializer;

class TfrxPreviewPages : public TfrxCustomPreviewPages {
 public:
  // The outline, the dictionary, the document (root "preparedreport"), the page cache and the
  // picture cache.
  explicit TfrxPreviewPages(TfrxReport* AReport);
  // Drops the cached pages; frees everything it owns (the temporary files go with it).
  ~TfrxPreviewPages() override;

  // ---- pages ----
  // Children of "previewpages".
  int32_t Count() const override;
  // The page rebuilt from its element, owned by the page cache: use it at once. None when the
  // store is empty; EListError for an index out of range.
  TfrxReportPage* GetPage(int32_t Index) override;
  // Rounded width and height in pixels; (0, 0) when empty or out of range.
  TPoint GetPageSize(int32_t Index) override;
  // Takes page Index, rebuilt by GetPage, out of the page cache: the caller owns it from now
  // on and may hand it to another thread. The store forgets it as DropCachedPages would (its
  // element is unloaded again when the file cache is on). None when the page is not cached.
  std::unique_ptr<TfrxReportPage> DetachPage(int32_t Index);

  // ---- pages whose objects are built on other threads ----
  // While on, GetPage rebuilds a page without its objects (the page keeps its own properties)
  // where BuildPageObjects can add them later, on any thread: an export that builds the objects
  // on its workers turns it on for its run, with no other use of the store meanwhile.
  void SetObjectsApart(bool Value) { FObjectsApart = Value; }
  bool ObjectsApart() const { return FObjectsApart; }
  // Whether GetPage left the objects of page Index out (a page stored whole keeps them).
  bool ObjectsLeftOut(int32_t Index) const;
  // Page Index's element with its children, to build the objects from: the element itself while
  // the store keeps its elements in memory, else a copy held in Copy (detaching the page may
  // unload the element). Nothing changes the element while the export runs.
  const TfrxXMLItem* PageItemForBuild(int32_t Index, std::unique_ptr<TfrxXMLItem>& Copy);
  // Builds the objects of a page element onto Page, as GetPage would have, and aligns them.
  // Several threads may build pages at once: the lookups they share are locked.
  void BuildPageObjects(const TfrxXMLItem& Item, TfrxReportPage* Page);

  // ---- a run ----
  // Empties everything: cached pages, source pages, document (its temporary file deleted),
  // dictionary and pictures.
  void Clear() override;
  // Picture-cache and temporary-file settings from the report; progress starts.
  void Initialize() override;
  // Writes Obj and its children to the current page as differences against their sources.
  void AddObject(TfrxComponent* Obj) override;
  // Starts (or, with apWriteOver, re-enters) the next output page built from a registered page.
  void AddPage(TfrxReportPage* Page) override;
  // Registers a template page: private copies of it and its preview-visible objects, with aliases.
  void AddSourcePage(TfrxReportPage* Page) override;
  // Registers one object made during the run on the last source page.
  void AddToSourcePage(TfrxComponent* Obj) override;
  void BeginPass() override;
  // Removes what the first pass of a double pass added (anchors and logical numbers stay).
  void ClearFirstPassPages() override;
  // Moves the current page's elements from APosition on to the transient "cutted" element.
  void CutObjects(int32_t APosition) override;
  // Drops cached pages, detaches the template pages, progress stops.
  void Finish() override;
  void IncLogicalPageNumber() override;
  void ResetLogicalPageNumber() override;
  // Appends the cut elements to the current page, moved so the first one starts at (X, Y).
  void PasteObjects(double X, double Y) override;
  void ShiftAnchors(int32_t From, int32_t NewTop) override;
  // Stores the view's picture in the picture cache (the view gets its number in ImageIndex).
  void AddPicture(TfrxPictureView* Picture) override;
  bool BandExists(TfrxBand* Band) override;
  // Number of elements of the current page.
  int32_t GetCurPosition() override;
  // Number of anchors - 1.
  int32_t GetAnchorCurPosition() override;
  double GetLastY(double ColumnPosition = 0) override;
  int32_t GetLogicalPageNo() override;
  int32_t GetLogicalTotalPages() override;

  // ---- editing ----
  // A new empty page like page Index, inserted before it (nothing on an empty store).
  void AddEmptyPage(int32_t Index) override;
  // Nothing when only one page is left.
  void DeletePage(int32_t Index) override;
  // Page Index becomes Page, stored whole.
  void ModifyPage(int32_t Index, TfrxReportPage* Page) override;
  // Appends another report's prepared pages, anchors and outline.
  void AddFrom(TfrxReport* Report) override;

  // ---- output (frxPreviewPagesDraw.cpp) ----
  // Draws page Index on Canvas: scale 1 is 96 dots per inch, offsets are device units. On a
  // printer canvas the views print; elsewhere drawing is clipped to the paper.
  void DrawPage(int32_t Index, TCanvas* Canvas, double ScaleX, double ScaleY, double OffsetX,
                double OffsetY) override;
  // The mouse over page Index (frxPreviewPagesMouse.cpp): the top-most view under (X, Y) gets
  // enter, leave, move, up and click events, sets Cursor and the hint, follows its hyperlink on a
  // click; a click in a drill-down group's header toggles the group instead. The report's
  // OnMouseOverObject follows for every event that is no followed click.
  void ObjectOver(int32_t Index, int32_t X, int32_t Y, int32_t Button, uint32_t Shift, double Scale,
                  double OffsetX, double OffsetY, int16_t& Cursor, TfrxMouseIntEvents MouseEvent) override;
  // Prints on the selected printer after the print dialog when the options ask for it. False
  // when no printer is installed or the dialog was cancelled; true otherwise.
  bool Print() override;
  // Runs the export protocol with Filter over the pages (frxRunExport).
  bool Export(TfrxCustomExportFilter* Filter) override;

  // ---- the prepared report file ----
  // Reads into a fresh store and takes its content only when the whole file was read: a broken
  // file raises ("Invalid file format" for bad or truncated XML) and leaves the pages as they were.
  void LoadFromStream(TStream& Stream, bool AllowPartialLoading = false) override;
  void SaveToStream(TStream& Stream) override;
  // True when the file exists; a missing file with ExceptionIfNotFound raises EFOpenError.
  bool LoadFromFile(const UnicodeString& FileName, bool ExceptionIfNotFound = false) override;
  void SaveToFile(const UnicodeString& FileName) override;

  // ---- page numbering, anchors, columns ----
  // An anchor at the builder's CurY on the current page.
  void AddAnchor(const UnicodeString& Text) override;
  // The last anchor of that name (letter case ignored); none when there is none.
  TfrxXMLItem* FindAnchor(const UnicodeString& Text);
  // Its page + 1; 1 when there is no such anchor.
  int32_t GetAnchorPage(const UnicodeString& Text) override;
  void UpdatePageLastColumn(int32_t aColumn, double aColumnPos, bool aReset);
  // Either value stays as it was when the page lacks it.
  void GetLastColumnPos(int32_t& aColumn, double& ColumnPos);
  // The registered copy of Page becomes a custom paper of Width x Height pixels.
  void UpdatePageDimensions(TfrxReportPage* Page, double Width, double Height);

  // ---- internals other parts of the engine use ----
  // Frees every cached page (unloading its element again when the file cache is on).
  void DropCachedPages();
  void FreeSourcePages();
  // The element of page CurPage, its children loaded; none when there is no such page.
  TfrxXMLItem* CurrentPageItem();
  // The source object of an alias; none when unknown.
  TfrxComponent* SourceObjectOf(UnicodeStringView Alias) const { return FDictionary->GetObject(Alias); }

  const std::vector<std::unique_ptr<TfrxReportPage>>& SourcePages() const { return FSourcePages; }
  TfrxDictionary* Dictionary() const { return FDictionary.get(); }
  TfrxPictureCache* PictureCache() const { return FPictureCache.get(); }
  TfrxXMLDocument* XMLDoc() const { return FXMLDoc.get(); }
  // Pages currently rebuilt and kept, most recently used first.
  int32_t PageCacheCount() const { return static_cast<int32_t>(FPageCache.size()); }
  int32_t CopyNo() const { return FCopyNo; }
  void SetCopyNo(int32_t v) { FCopyNo = v; }
  double PrintScale() const { return FPrintScale; }
  void SetPrintScale(double v) { FPrintScale = v; }
  TfrxView* LastObjectOver() const { return FLastObjectOver; }
  void SetLastObjectOver(TfrxView* v) { FLastObjectOver = v; }
  double LastY() const { return FLastY; }
  int32_t XMLSize() const { return FXMLSize; }

 private:
  // The root's child of that name, created and appended when absent / or none.
  TfrxXMLItem* Section(const UnicodeString& Name);
  TfrxXMLItem* FindSection(UnicodeStringView Name) const;
  TfrxXMLItem* PagesItem() const;
  // Page element Index with its children in memory.
  TfrxXMLItem* LoadedPageItem(int32_t Index);
  // Unloads a page element and empties it, when the file cache is on and it may be unloaded; a
  // copy already in the temporary file is not written again.
  void UnloadPage(TfrxXMLItem* Item);
  void MarkChanged(TfrxXMLItem* Item) { Item->SetModified(true); }
  bool UseFileCache() const;
  bool IsFinalPass() const;
  // Writes Obj under Parent (AddObject's recursion).
  void WriteObject(TfrxComponent* Obj, TfrxXMLItem* Parent, bool WholePage, bool FinalPass);
  // Builds page element Item into a new page.
  std::unique_ptr<TfrxReportPage> BuildPage(TfrxXMLItem* Item);
  // ParentSource is the source object Parent was built from and ParentPlain whether Parent's
  // element moved or sized it only (none and false when Parent was built otherwise).
  void BuildObjects(TfrxXMLItem* Item, TfrxComponent* Parent, TfrxReportPage* Page, TfrxXMLSerializer& Serializer,
                    const TfrxComponent* ParentSource = nullptr, bool ParentPlain = false);
  // ---- objects kept from page to page while an export walks the pages ----
  // Building and freeing a memo costs more than everything else done with it on the walk, so
  // the memos of a page the export let go are taken apart from it and built into again on the
  // next pages. Only memos whose state after building is settled by their source object, their
  // geometry and their text qualify: a plain memo without highlights, automatic width or
  // references to other objects, under a parent built from its own source parent that was only
  // moved or sized (its font, which the memo takes when made, is then always the same), whose
  // element sets nothing but geometry and text. Such a memo is brought back to its source's
  // geometry and then takes the element's differences, as a new one would.
  struct TReuse {
    bool Known = false;     // the facts below were looked at
    bool Eligible = false;  // the source object qualifies
    bool HaveGeometry = false;
    double Left = 0, Top = 0, Width = 0, Height = 0;  // what the source's attributes set
    std::vector<std::unique_ptr<TfrxComponent>> Spares;
  };
  TReuse& ReuseFor(const TfrxComponent* Source);
  // Takes the recorded memos of Page off it into the spares (before the page is freed).
  void RecycleObjects(const TfrxReportPage* Page);
  // Collects the recorded objects still under Parent, depth first as they were built.
  static void FindRecorded(const TfrxComponent* Parent, const std::vector<std::pair<TfrxComponent*, TReuse*>>& Recorded,
                           size_t& Next, std::vector<std::pair<TfrxComponent*, TReuse*>>& Found);
  // Ends recycling: the records and every spare go.
  void StopRecycling();
  // What building needs of the source object of an alias, found once per walk: the source, its
  // reuse facts and its attributes (the last two when first wanted). Items of the document name
  // their elements with interned names, so a name's address stands for the alias; slots are
  // forgotten when a walk starts or ends and when the source objects change, so an address
  // never outlives the names it stood for.
  struct TBuildSource {
    const UnicodeString* Key = nullptr;
    TfrxComponent* Source = nullptr;
    TReuse* Reuse = nullptr;
    const TfrxAttributeValues* Attributes = nullptr;
  };
  static constexpr int kBuildSourceBits = 7;
  TBuildSource& BuildSourceOf(const UnicodeString& Alias);
  void ForgetBuildSources();
  // The attribute part of a source object's full property text, read once and kept until the
  // source objects go.
  const TfrxAttributeValues& SourceAttributes(TfrxComponent* Source, TfrxXMLSerializer& Serializer);
  // A source page's own properties in the template form (its children left out), written once
  // and kept until the source pages go or one of them changes: every rebuilt page starts as a
  // copy of its source page.
  struct TSourcePageText {
    // The template form; kept as values when it is one element without children.
    std::unique_ptr<TfrxXMLDocument> Doc;
    TfrxAttributeValues Values;
  };
  const TSourcePageText& SourcePageText(TfrxReportPage* Source);
  // Forgets what was read from the source objects (after they changed or went).
  void ForgetSourceTexts();
  // The source object of an alias for BuildObjects, and a source picture, looked up under
  // FApartLock while objects are built on other threads.
  TfrxComponent* SourceObjectForBuild(UnicodeStringView Alias);
  void CachedPictureForBuild(TfrxPictureView* Picture);
  // Source page n of a page element named "page<n>"; none when n is not a registered page.
  TfrxReportPage* SourcePageOf(const TfrxXMLItem* Item) const;
  void ProgressStart();
  void Progress(int32_t Value);
  void ProgressStop();
  // The text a source object is rebuilt from: its class name alone for objects compared with
  // their defaults (csDefaultDiff), else its class name and every published property. Pages
  // registered for a run and pages read from a file use it alike, so an opened file rebuilds the
  // objects it was saved from.
  static UnicodeString SourceObjectText(TfrxComponent* Obj, TfrxComponent* Page);
  // The file sections, written before a save and read after a load.
  void WriteDocumentSections();
  void ReadDocumentSections();
  // Reads the document from Stream into this (fresh) store.
  void ReadFrom(TStream& Stream);
  // Takes the content of a freshly loaded store.
  void TakeContentOf(TfrxPreviewPages& Other);

  bool FAllowPartialLoading = false;
  int32_t FCopyNo = 0;
  std::unique_ptr<TfrxDictionary> FDictionary;
  int32_t FFirstObjectIndex = 0;
  int32_t FFirstPageIndex = -1;
  int32_t FFirstOutlineIndex = 0;
  int32_t FLogicalPageN = 0;
  // Rebuilt pages, most recently used first: (page index, page).
  std::vector<std::pair<int32_t, std::unique_ptr<TfrxReportPage>>> FPageCache;
  TfrxXMLItem* FPagesItem = nullptr;
  std::unique_ptr<TfrxPictureCache> FPictureCache;
  double FPrintScale = 0;
  std::vector<std::unique_ptr<TfrxReportPage>> FSourcePages;
  std::unordered_map<const TfrxComponent*, TfrxAttributeValues> FSourceAttributes;
  std::unordered_map<const TfrxComponent*, TSourcePageText> FSourcePageTexts;
  bool FObjectsApart = false;
  // On while an export walks the pages: rebuilt memos may be kept and built into again.
  bool FRecycling = false;
  std::unordered_map<const TfrxComponent*, TReuse> FReuse;
  std::array<TBuildSource, size_t{1} << kBuildSourceBits> FBuildSources;
  // The memos of each page built while recycling that may go to the spares, with their sources.
  std::vector<std::pair<TfrxComponent*, TReuse*>> FBuildRecord;
  std::unordered_map<const TfrxReportPage*, std::vector<std::pair<TfrxComponent*, TReuse*>>> FRecyclable;
  // Guards the source lookups and the picture cache while pages are built on other threads.
  std::mutex FApartLock;
  TStream* FTempStream = nullptr;
  std::unique_ptr<TfrxXMLDocument> FXMLDoc;
  int32_t FXMLSize = 0;
  double FLastY = 0;
  TfrxView* FLastObjectOver = nullptr;
  // Opens a URL or file, jumps to an anchor or a page, or opens a detail report or page in a tab.
  void FollowHyperlink(TfrxView* C);
  // Attribute text of the "report" section of the last file read, applied to the report once
  // the whole file was taken.
  UnicodeString FLoadedReportText;
  bool FHasLoadedReportText = false;
};

// Installs the store and the outline as the ones every new report creates for itself.
void frxRegisterPreviewPages();

}  // namespace vemora
