#pragma once
// The collaborators a report talks to only through abstract classes: the report builder, the
// outline of prepared pages, the prepared-pages store, the preview control, and the template
// compressor and crypter. Each has one implementation elsewhere (engine, preview); the object
// model compiles and works without any of them.
//
// The report script is reached the same way (TfrxReportScript): the script engine wires its
// implementation in through frxReportScriptFactory.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/components/Component.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Variant.h"

// Device points come from the graphics layer; until it is part of the build a stand-in with the
// same members serves.
#if __has_include("platform/graphics/Types.h")
#include "platform/graphics/Types.h"
#include "platform/printers/PrinterDevice.h"
#else
namespace vemora {
struct TPoint {
  int32_t X = 0, Y = 0;
};
}  // namespace vemora
#endif

namespace vemora {

class TCanvas;
class TfrxReport;
class TfrxPage;
class TfrxReportPage;
class TfrxBand;
class TfrxComponent;
class TfrxPictureView;
class TfrxXMLItem;
class TfrxCustomExportFilter;
class TfrxCustomPreviewPages;

enum TfrxAddPageAction { apWriteOver, apAdd };
enum TfrxMouseIntEvents { meClick, meDbClick, meMouseMove, meMouseUp, meMouseDown };
enum TfrxProgressType { ptRunning, ptExporting, ptPrinting };

// ---- report builder --------------------------------------------------------------------------

class TfrxCustomEngine : public TPersistent {
 public:
  VEMORA_CLASS_INFO(TfrxCustomEngine)
  // Stores the report; creates the notification list.
  explicit TfrxCustomEngine(TfrxReport* AReport);
  ~TfrxCustomEngine() override;

  virtual double GetPageHeight() const { return FPageHeight; }
  virtual void EndPage() = 0;
  // Ends any kept-together group; the base does nothing.
  virtual void BreakAllKeep() {}
  virtual void NewColumn() = 0;
  virtual void NewPage() = 0;
  virtual void ShowBand(TfrxBand* Band) = 0;
  // The band of that class of the current page.
  virtual void ShowBand(const TClassInfo& BandClass) = 0;
  virtual double HeaderHeight() = 0;
  virtual double FooterHeight() = 0;
  virtual double FreeSpace() = 0;
  // Name: "SUM", "AVG", "MIN", "MAX" or "COUNT"; Band none: the expression's own band.
  virtual Variant GetAggregateValue(const UnicodeString& Name, const UnicodeString& Expression, TfrxBand* Band,
                                    int32_t Flags) = 0;
  // Builds prepared pages after those in the store; true when the run completed.
  virtual bool Run(bool ARunDialogs, bool AClearLast = false, TfrxPage* APage = nullptr) = 0;
  // Shows the report object of that name (when it is a band).
  void ShowBandByName(const UnicodeString& BandName);
  // Sets the report's Terminated (which stops the script too).
  void StopReport();

  int32_t CurColumn() const { return FCurColumn; }
  void SetCurColumn(int32_t v) { FCurColumn = v; }
  int32_t CurVColumn() const { return FCurVColumn; }
  void SetCurVColumn(int32_t v) { FCurVColumn = v; }
  int32_t CurLine() const { return FCurLine; }
  void SetCurLine(int32_t v) { FCurLine = v; }
  int32_t CurLineThrough() const { return FCurLineThrough; }
  void SetCurLineThrough(int32_t v) { FCurLineThrough = v; }
  double CurX() const { return FCurX; }
  void SetCurX(double v) { FCurX = v; }
  double CurY() const { return FCurY; }
  void SetCurY(double v) { FCurY = v; }
  // The report's engine option, not stored here.
  bool DoublePass() const;
  bool FinalPass() const { return FFinalPass; }
  void SetFinalPass(bool v) { FFinalPass = v; }
  std::vector<TfrxComponent*>& NotifyList() { return FNotifyList; }
  double PageHeight() const { return GetPageHeight(); }
  void SetPageHeight(double v) { FPageHeight = v; }
  double PageWidth() const { return FPageWidth; }
  void SetPageWidth(double v) { FPageWidth = v; }
  TfrxCustomPreviewPages* PreviewPages() const { return FPreviewPages; }
  void SetPreviewPages(TfrxCustomPreviewPages* v) { FPreviewPages = v; }
  TfrxReport* Report() const { return FReport; }
  bool Running() const { return FRunning; }
  void SetRunning(bool v) { FRunning = v; }
  double StartDate() const { return FStartDate; }
  void SetStartDate(double v) { FStartDate = v; }
  double StartTime() const { return FStartTime; }
  void SetStartTime(double v) { FStartTime = v; }
  int32_t TotalPages() const { return FTotalPages; }
  void SetTotalPages(int32_t v) { FTotalPages = v; }
  bool SecondScriptCall() const { return FSecondScriptCall; }
  void SetSecondScriptCall(bool v) { FSecondScriptCall = v; }
  // Replaces the default way dialog pages are shown.
  std::function<void(TfrxPage* Page, bool& Result)> OnRunDialog;

 protected:
  int32_t FCurColumn = 0;
  int32_t FCurVColumn = 0;
  int32_t FCurLine = 0;
  int32_t FCurLineThrough = 0;
  bool FFinalPass = false;
  std::vector<TfrxComponent*> FNotifyList;
  double FPageHeight = 0;
  double FPageWidth = 0;
  TfrxCustomPreviewPages* FPreviewPages = nullptr;
  TfrxReport* FReport;
  bool FRunning = false;
  double FStartDate = 0;
  double FStartTime = 0;
  int32_t FTotalPages = 0;
  bool FSecondScriptCall = false;
  double FCurX = 0;
  double FCurY = 0;
};

// ---- outline ---------------------------------------------------------------------------------

class TfrxCustomOutline : public TPersistent {
 public:
  VEMORA_CLASS_INFO(TfrxCustomOutline)
  explicit TfrxCustomOutline(TfrxCustomPreviewPages* APreviewPages) : FPreviewPages(APreviewPages) {}

  // Children of the current node.
  virtual int32_t Count() const = 0;
  // A child with Text, the store's current page and Top; it becomes current.
  virtual void AddItem(const UnicodeString& Text, int32_t Top) = 0;
  virtual void LevelDown(int32_t Index) = 0;
  virtual void LevelRoot() = 0;
  // Nothing at the root.
  virtual void LevelUp() = 0;
  virtual void GetItem(int32_t Index, UnicodeString& Text, int32_t& Page, int32_t& Top) = 0;
  // Moves the nodes after From to the next page; the first of them gets NewTop.
  virtual void ShiftItems(TfrxXMLItem* From, int32_t NewTop) = 0;
  // The last child of the current node; none when it has none.
  virtual TfrxXMLItem* GetCurPosition() = 0;
  // The store's builder.
  TfrxCustomEngine* Engine() const;

  TfrxXMLItem* CurItem() const { return FCurItem; }
  void SetCurItem(TfrxXMLItem* v) { FCurItem = v; }
  TfrxCustomPreviewPages* PreviewPages() const { return FPreviewPages; }

 protected:
  TfrxXMLItem* FCurItem = nullptr;
  TfrxCustomPreviewPages* FPreviewPages;
};

// Creates the outline of a store (the engine installs its outline class; none: no outline).
using TfrxOutlineFactory = std::function<std::unique_ptr<TfrxCustomOutline>(TfrxCustomPreviewPages*)>;
TfrxOutlineFactory& frxOutlineFactory();

// ---- prepared-pages store --------------------------------------------------------------------

class TfrxCustomPreviewPages {
 public:
  // Stores the report and creates the outline.
  explicit TfrxCustomPreviewPages(TfrxReport* AReport);
  virtual ~TfrxCustomPreviewPages();
  TfrxCustomPreviewPages(const TfrxCustomPreviewPages&) = delete;
  TfrxCustomPreviewPages& operator=(const TfrxCustomPreviewPages&) = delete;

  // Number of prepared pages.
  virtual int32_t Count() const = 0;
  // Page Index rebuilt with its objects (the store owns it); none for an invalid index.
  virtual TfrxReportPage* GetPage(int32_t Index) = 0;
  // Width and height in pixels.
  virtual TPoint GetPageSize(int32_t Index) = 0;
  virtual void Clear() = 0;
  virtual void Initialize() = 0;
  virtual void AddObject(TfrxComponent* Obj) = 0;
  virtual void AddPage(TfrxReportPage* Page) = 0;
  virtual void AddSourcePage(TfrxReportPage* Page) = 0;
  virtual void AddToSourcePage(TfrxComponent* Obj) = 0;
  virtual void BeginPass() = 0;
  virtual void ClearFirstPassPages() = 0;
  virtual void CutObjects(int32_t APosition) = 0;
  virtual void Finish() = 0;
  virtual void IncLogicalPageNumber() = 0;
  virtual void ResetLogicalPageNumber() = 0;
  virtual void PasteObjects(double X, double Y) = 0;
  virtual void ShiftAnchors(int32_t From, int32_t NewTop) = 0;
  virtual void AddPicture(TfrxPictureView* Picture) = 0;
  virtual bool BandExists(TfrxBand* Band) = 0;
  virtual int32_t GetCurPosition() = 0;
  virtual int32_t GetAnchorCurPosition() = 0;
  // An anchor named Text at the builder's current position; the page (from 1) of the last anchor
  // of that name, 1 when there is none. A store that keeps no anchors ignores them.
  virtual void AddAnchor(const UnicodeString& Text) {}
  virtual int32_t GetAnchorPage(const UnicodeString& Text) { return 1; }
  // Lowest bottom of the bands on the current page; only the column at ColumnPosition unless 0.
  virtual double GetLastY(double ColumnPosition = 0) = 0;
  virtual int32_t GetLogicalPageNo() = 0;
  virtual int32_t GetLogicalTotalPages() = 0;
  virtual void AddEmptyPage(int32_t Index) = 0;
  virtual void DeletePage(int32_t Index) = 0;
  virtual void ModifyPage(int32_t Index, TfrxReportPage* Page) = 0;
  virtual void DrawPage(int32_t Index, TCanvas* Canvas, double ScaleX, double ScaleY, double OffsetX,
                        double OffsetY) = 0;
  // Button: the mouse button (0 left, 1 right, 2 middle); Shift: the shift-state bits.
  virtual void ObjectOver(int32_t Index, int32_t X, int32_t Y, int32_t Button, uint32_t Shift, double Scale,
                          double OffsetX, double OffsetY, int16_t& Cursor, TfrxMouseIntEvents MouseEvent) = 0;
  virtual void AddFrom(TfrxReport* Report) = 0;
  virtual void LoadFromStream(TStream& Stream, bool AllowPartialLoading = false) = 0;
  virtual void SaveToStream(TStream& Stream) = 0;
  virtual bool LoadFromFile(const UnicodeString& FileName, bool ExceptionIfNotFound = false) = 0;
  virtual void SaveToFile(const UnicodeString& FileName) = 0;
  virtual bool Print() = 0;
  virtual bool Export(TfrxCustomExportFilter* Filter) = 0;

  TfrxAddPageAction AddPageAction() const { return FAddPageAction; }
  void SetAddPageAction(TfrxAddPageAction v) { FAddPageAction = v; }
  int32_t CurPage() const { return FCurPage; }
  void SetCurPage(int32_t v) { FCurPage = v; }
  int32_t CurPreviewPage() const { return FCurPreviewPage; }
  void SetCurPreviewPage(int32_t v) { FCurPreviewPage = v; }
  int32_t FirstPage() const { return FFirstPage; }
  void SetFirstPage(int32_t v) { FFirstPage = v; }
  TfrxCustomOutline* Outline() const { return FOutline.get(); }
  TfrxReport* Report() const { return FReport; }
  TfrxCustomEngine* Engine() const { return FEngine; }
  void SetEngine(TfrxCustomEngine* v) { FEngine = v; }

 protected:
  TfrxAddPageAction FAddPageAction = apWriteOver;
  int32_t FCurPage = -1;
  int32_t FCurPreviewPage = 0;
  int32_t FFirstPage = 0;
  std::unique_ptr<TfrxCustomOutline> FOutline;
  TfrxReport* FReport;
  TfrxCustomEngine* FEngine = nullptr;
};

// ---- preview control -------------------------------------------------------------------------

class TfrxCustomPreview {
 public:
  TfrxCustomPreview() = default;
  virtual ~TfrxCustomPreview() = default;
  TfrxCustomPreview(const TfrxCustomPreview&) = delete;
  TfrxCustomPreview& operator=(const TfrxCustomPreview&) = delete;

  // Binds to a report and store and shows the store's pages.
  virtual bool Init(TfrxReport* aReport, TfrxCustomPreviewPages* aPrevPages) = 0;
  // Lets go of a store.
  virtual void UnInit(TfrxCustomPreviewPages* aPreviewPages) = 0;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  virtual void RefreshReport() = 0;
  virtual void InternalOnProgressStart(TfrxReport* Sender, TfrxProgressType ProgressType, int32_t Progress) = 0;
  virtual void InternalOnProgress(TfrxReport* Sender, TfrxProgressType ProgressType, int32_t Progress) = 0;
  virtual void InternalOnProgressStop(TfrxReport* Sender, TfrxProgressType ProgressType, int32_t Progress) = 0;
  // Whether the mouse moved between press and release of the last click (a drag is no click).
  virtual bool WorkspaceMouseMoved() const { return false; }
  // Whether the preview shows its outline panel.
  virtual bool OutlineVisible() const { return false; }

  // ---- what the prepared pages' mouse handling asks of the preview (ObjectOver) ----
  // The preview's own hint goes off.
  virtual void HideReportHint() {}
  // The preview's hint becomes Hint, shown at the client point (X, Y) of the page surface.
  virtual void ShowReportHint(const UnicodeString& Hint, int X, int Y) {}
  // The page surface is painted again.
  virtual void RepaintPages() {}
  // Scrolls to the top of page PageN (1-based) plus Top pixels.
  virtual void SetPosition(int PageN, int Top) {}
  virtual int PageNo() const { return 0; }
  virtual void SetPageNo(int Value) {}
  // The tabs of the preview, by tab name.
  virtual bool HasTab(const UnicodeString& TabName) const { return false; }
  virtual void SwitchToTab(const UnicodeString& TabName) {}
  // A new tab showing AReport (owned by the tab when Owns), for a detail page when DetailPage is
  // not empty. Without tabs the report is freed when owned.
  virtual void AddPreviewTab(TfrxReport* AReport, const UnicodeString& TabName, const UnicodeString& TabCaption,
                             bool Owns, const UnicodeString& DetailPage);
  // Detaches AReport from this preview without the preview letting go of what it shows (the
  // report goes on in a new tab).
  virtual void DetachReport(TfrxReport* AReport);

  TfrxCustomPreviewPages* PreviewPages() const { return FPreviewPages; }
  void SetPreviewPages(TfrxCustomPreviewPages* v) { FPreviewPages = v; }
  TfrxReport* Report() const { return FReport; }
  void SetReport(TfrxReport* v) { FReport = v; }
  bool UseReportHints() const { return FUseReportHints; }
  void SetUseReportHints(bool v) { FUseReportHints = v; }
  // The form that holds the preview (opaque to the object model).
  void* PreviewForm() const { return FPreviewForm; }
  void SetPreviewForm(void* v) { FPreviewForm = v; }

 protected:
  TfrxCustomPreviewPages* FPreviewPages = nullptr;
  TfrxReport* FReport = nullptr;
  bool FUseReportHints = false;
  void* FPreviewForm = nullptr;
};

// ---- template compressor and crypter ---------------------------------------------------------

class TfrxCustomCompressor;
class TfrxCustomCrypter;
// Creates a compressor / crypter of the registered class (with no owner).
using TfrxCompressorClass = std::function<TfrxCustomCompressor*()>;
using TfrxCrypterClass = std::function<TfrxCustomCrypter*()>;
// The registered classes; empty until an object of a descendant is created.
TfrxCompressorClass& frxCompressorClass();
TfrxCrypterClass& frxCrypterClass();

class TfrxCustomCompressor : public TComponent {
 public:
  VEMORA_CLASS_INFO(TfrxCustomCompressor)
  // Remembers the registered class and registers Self (a factory of the descendant's class).
  TfrxCustomCompressor(TComponent* AOwner, TfrxCompressorClass Self);
  // Restores the class registered before, frees the working stream and its temporary file.
  ~TfrxCustomCompressor() override;

  // When Source holds compressed data: decompresses it into the working stream, true.
  virtual bool Decompress(TStream& Source) = 0;
  virtual void Compress(TStream& Dest) = 0;
  // Memory when IsRI3File is on or the report's UseFileCache is off; else a temporary file "fr..."
  // in the report's TempDir.
  void CreateStream();

  bool IsRI3File() const { return FIsRI3File; }
  void SetIsRI3File(bool v) { FIsRI3File = v; }
  TfrxReport* Report() const { return FReport; }
  void SetReport(TfrxReport* v) { FReport = v; }
  TStream* Stream() const { return FStream.get(); }

 protected:
  bool FIsRI3File = false;
  TfrxCompressorClass FOldCompressor;
  TfrxReport* FReport = nullptr;
  std::unique_ptr<TStream> FStream;
  UnicodeString FTempFile;
};

class TfrxCustomCrypter : public TComponent {
 public:
  VEMORA_CLASS_INFO(TfrxCustomCrypter)
  // Registers Self; nothing is restored on destruction.
  TfrxCustomCrypter(TComponent* AOwner, TfrxCrypterClass Self);

  virtual bool Decrypt(TStream& Source, const std::string& Key) = 0;
  virtual void Crypt(TStream& Dest, const std::string& Key) = 0;
  // A memory stream.
  void CreateStream();
  TStream* Stream() const { return FStream.get(); }

 protected:
  std::unique_ptr<TStream> FStream;
};

// ---- report script ---------------------------------------------------------------------------

// What the report needs of its script object; the script engine supplies the implementation.
// Without one the report works with a script that holds only its parent link.
class TfrxReportScript {
 public:
  virtual ~TfrxReportScript() = default;
  // Stops a running script at its next statement.
  virtual void Terminate() {}
  TfrxReportScript* Parent() const { return FParent; }
  virtual void SetParent(TfrxReportScript* Value) { FParent = Value; }

 private:
  TfrxReportScript* FParent = nullptr;
};

using TfrxReportScriptFactory = std::function<std::unique_ptr<TfrxReportScript>(TfrxReport* Report)>;
// The report's script creator; by default the script engine's script (frxReportScript.h).
TfrxReportScriptFactory& frxReportScriptFactory();

// Creators of the builder and the prepared-pages store a report makes for itself (the engine
// installs them). Without them a report has no builder and no store.
using TfrxEngineFactory = std::function<std::unique_ptr<TfrxCustomEngine>(TfrxReport* Report)>;
using TfrxPreviewPagesFactory = std::function<std::unique_ptr<TfrxCustomPreviewPages>(TfrxReport* Report)>;
TfrxEngineFactory& frxEngineFactory();
TfrxPreviewPagesFactory& frxPreviewPagesFactory();

// The current printer's default paper as report pages take it (SetDefaults).
struct TfrxDefaultPaper {
  int32_t Paper = 9;  // A4
  double Width = 210, Height = 297;
  TPrinterOrientation Orientation = poPortrait;
};
// What the report asks of the printer layer, which installs the answers (frxRegisterEngine).
// Without them there is no printer: the default paper is A4 portrait and no printer is selected.
struct TfrxPrinterServices {
  std::function<TfrxDefaultPaper()> DefaultPaper;
  // Makes the printer of that name current when the printers list has it.
  std::function<void(const UnicodeString& Name)> SelectPrinter;
};
TfrxPrinterServices& frxPrinterServices();

}  // namespace vemora
