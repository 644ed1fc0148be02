#pragma once
// The export grid shared by the spreadsheet and document exports (CSV, XLSX, DOCX, ODS, XLS).
//
// How a filter uses it:
//   TfrxIEMatrix grid(UseFileCache, TempDir);   // then set the switches (Inaccuracy, Images ...)
//   per page:  grid.AddObject(view) for every exported view, in page order (a later view covers
//              an earlier one), then grid.AddPage(...) (filters with one grid per page may skip it)
//   grid.Prepare();                              // boundaries -> rows/columns, cells, pieces
//   walk rows 0 .. Height() - 2 and columns 0 .. Width() - 2:
//     int k = grid.GetCell(x, y);               // placement index or -1
//     TfrxIEMObject* o = grid.GetObjectById(k); // or GetObject(x, y)
//     grid.GetObjectPos(k, x, y, dx, dy);       // first cell and spans of the placement
//     o->Style(), o->Memo(), o->Image() / o->Metafile(), grid.GetCellXPos(x) ...
//   A writer marks an object done with its Counter.
//
// Coordinates are pixels at 96 per inch. Pages are stacked below each other: AddPage moves the
// next page's objects below the lowest object so far. Pictures are rendered when a view is added
// and kept out of memory at once (bitmaps in the picture cache, metafiles in the grid's metafile
// list); only the object last returned by GetObject/GetObjectById has its picture loaded.

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/frxPictureCache.h"
#include "export/common/PictureBitmap.h"
#include "platform/components/Font.h"
#include "platform/graphics/Graphic.h"
#include "platform/printers/PrinterDevice.h"
#include "report/DrawText.h"
#include "report/Utils.h"
#include "report/WideStrings.h"
#include "report/frxFrame.h"
#include "report/frxHighlight.h"

namespace vemora {

class TfrxComponent;
class TfrxView;
class TfrxCustomMemoView;
class TfrxCustomLineView;
class TfrxShapeView;
class TfrxBand;
class TfrxReport;
class TfrxReportComponent;
class TfrxProgress;

// A cell style; equal styles are shared through the grid's style list.
class TfrxIEMStyle {
 public:
  // A default font, a display format of kind fkText with empty separator and format string,
  // four default frame lines, every other field zero.
  TfrxIEMStyle();
  ~TfrxIEMStyle();
  TfrxIEMStyle(const TfrxIEMStyle&) = delete;
  TfrxIEMStyle& operator=(const TfrxIEMStyle&) = delete;
  // Copies every field, the font, the display format and the four lines.
  void Assign(const TfrxIEMStyle* Style);
  // Whether the style search takes the two as the same (the font's character set and the
  // format's thousand separator are not compared).
  bool Equals(const TfrxIEMStyle& Other) const;

  TfrxFormat* DisplayFormat() const { return FDisplayFormat.get(); }
  void SetDisplayFormat(const TfrxFormat* Value) { FDisplayFormat->Assign(Value); }

  std::unique_ptr<TFont> Font;
  double LineSpacing = 0;
  TfrxVAlign VAlign = vaTop;
  TfrxHAlign HAlign = haLeft;
  TfrxFrameTypes FrameTyp = 0;
  std::unique_ptr<TfrxFrameLine> LeftLine, TopLine, RightLine, BottomLine;
  int32_t Color = 0;
  int32_t Rotation = 0;
  TBrushStyle BrushStyle = bsSolid;
  double ParagraphGap = 0, GapX = 0, GapY = 0, CharSpacing = 0;
  bool WordBreak = false;
  int32_t Charset = 0;
  bool WordWrap = false;

 private:
  std::unique_ptr<TfrxFormat> FDisplayFormat;
};

// Where the grid keeps rendered pictures between uses: in the picture cache (a file when the
// file cache is on), so that a grid holding a whole report keeps only the picture in use in
// memory. A metafile (a recording of the view's drawing, which has no file form) is stored as
// its drawing at its own size over the exports' transparent key colour, and comes back as a
// recording of that bitmap: drawn over the key colour again it gives the same pixels. Numbers
// start at 1; 0 means none.
class TfrxIEMPictureStore {
 public:
  TfrxIEMPictureStore(bool UseFileCache, const UnicodeString& TempDir);
  // Empty bitmaps are not stored (0).
  int32_t AddBitmap(const TBitmap& Bitmap);
  int32_t AddMetafile(std::unique_ptr<TMetafile> Metafile);
  // A new copy of stored picture Index; an empty graphic for an unknown number.
  std::unique_ptr<TBitmap> GetBitmap(int32_t Index);
  std::unique_ptr<TMetafile> GetMetafile(int32_t Index);
  // The pixels of stored metafile Index as frxRenderGraphic draws it (what it did not paint
  // transparent), straight from the store; empty for an unknown number.
  TPlainBitmap MetafilePixels(int32_t Index);
  // The size of stored metafile Index without loading it (0 x 0 for an unknown number).
  TSize MetafileSize(int32_t Index) const;
  void Clear();
  TfrxPictureCache& Cache() { return FCache; }

 private:
  TfrxPictureCache FCache;
  std::unordered_map<int32_t, TSize> FMetafileSizes;
};

// One exported rectangle.
class TfrxIEMObject {
 public:
  explicit TfrxIEMObject(TfrxIEMPictureStore* aPictureCache);
  ~TfrxIEMObject();
  TfrxIEMObject(const TfrxIEMObject&) = delete;
  TfrxIEMObject& operator=(const TfrxIEMObject&) = delete;

  TfrxWideStrings* Memo() { return &FMemo; }
  void SetMemo(const TStrings& Value) { FMemo.Assign(Value); }
  const UnicodeString& URL() const { return FURL; }
  void SetURL(const UnicodeString& v) { FURL = v; }
  int32_t StyleIndex() const { return FStyleIndex; }
  void SetStyleIndex(int32_t v) { FStyleIndex = v; }
  TfrxIEMStyle* Style() const { return FStyle; }
  void SetStyle(TfrxIEMStyle* v) { FStyle = v; }
  bool IsText() const { return FIsText; }
  void SetIsText(bool v) { FIsText = v; }
  bool IsRichText() const { return FIsRichText; }
  void SetIsRichText(bool v) { FIsRichText = v; }
  bool IsDialogObject() const { return FIsDialogObject; }
  void SetIsDialogObject(bool v) { FIsDialogObject = v; }
  double Left() const { return FLeft; }
  void SetLeft(double v) { FLeft = v; }
  double Top() const { return FTop; }
  void SetTop(double v) { FTop = v; }
  double Width() const { return FWidth; }
  void SetWidth(double v) { FWidth = v; }
  double Height() const { return FHeight; }
  void SetHeight(double v) { FHeight = v; }
  // The bitmap of a picture object, loaded from the store on first use; none for a metafile
  // object (and for an object without a picture: an empty bitmap).
  TBitmap* Image();
  // Replaces the loaded bitmap (the object becomes a bitmap object).
  void SetImage(std::unique_ptr<TBitmap> Value);
  // The metafile, loaded from the store on first use; empty for an object without a picture,
  // which writers take as no picture.
  TMetafile* Metafile();
  void SetMetafile(std::unique_ptr<TMetafile> Value);
  // Hands the loaded picture to the store (once) and frees it.
  void UnloadImage();
  // True while the object's picture is a metafile (or it has none).
  bool IsMetafile() const { return FIsMetaFile; }
  // Whether a picture was stored for the object.
  // The size of the object's metafile picture, loaded or not (0 x 0 without one).
  TSize MetafileSize() const;
  // The pixels of the picture drawn at its own size as frxRenderGraphic draws them; a stored
  // metafile comes straight from the store without being loaded.
  TPlainBitmap PicturePixels();
  bool HasPicture() const { return FImageIndex > 0 || (FImage && !FImage->Empty()) || (FMetafile && !FMetafile->Empty()); }
  TfrxIEMObject* Parent() const { return FParent; }
  void SetParent(TfrxIEMObject* v) { FParent = v; }
  int32_t Counter() const { return FCounter; }
  void SetCounter(int32_t v) { FCounter = v; }
  TfrxReportComponent* Link() const { return FLink; }
  void SetLink(TfrxReportComponent* v) { FLink = v; }
  bool RTL() const { return FRTL; }
  void SetRTL(bool v) { FRTL = v; }
  const UnicodeString& Anchor() const { return FAnchor; }
  void SetAnchor(const UnicodeString& v) { FAnchor = v; }
  bool Cached() const { return FCached; }
  void SetCached(bool v) { FCached = v; }
  bool Footer() const { return FFooter; }
  void SetFooter(bool v) { FFooter = v; }
  bool Header() const { return FHeader; }
  void SetHeader(bool v) { FHeader = v; }
  const UnicodeString& Name() const { return FName; }
  void SetName(const UnicodeString& v) { FName = v; }
  bool HTMLTags() const { return FHTMLTags; }
  void SetHTMLTags(bool v) { FHTMLTags = v; }
  double LineSpacing() const { return FLineSpacing; }
  void SetLineSpacing(double v) { FLineSpacing = v; }

 private:
  friend class TfrxIEMatrix;
  // Back to a new object's state (the grid reuses the objects of a cleared page).
  void Reset();

  TfrxWideStrings FMemo;
  UnicodeString FURL;
  int32_t FStyleIndex = -1;
  TfrxIEMStyle* FStyle = nullptr;
  bool FIsText = true;
  bool FIsRichText = false;
  bool FIsDialogObject = false;
  double FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  std::unique_ptr<TBitmap> FImage;
  TfrxIEMObject* FParent = nullptr;
  int32_t FCounter = 0;
  TfrxReportComponent* FLink = nullptr;
  bool FRTL = false;
  UnicodeString FAnchor;
  bool FCached = false;
  bool FFooter = false;
  bool FHeader = false;
  UnicodeString FName;
  bool FHTMLTags = false;
  std::unique_ptr<TMetafile> FMetafile;
  bool FIsMetaFile = true;
  int32_t FImageIndex = -1;
  TfrxIEMPictureStore* FPictureCache;
  double FLineSpacing = 0;
};

// What an exported component is, by its class: the casts a view needs are made once per class
// of a grid rather than once per object.
struct TfrxIEMClass {
  const std::type_info* Type = nullptr;
  bool View = false;
  bool Memo = false;
  bool Line = false;
  bool Shape = false;
  bool Rich = false;
  bool Gradient = false;
};

// The hash of the grid's cache keys (the bytes of what a result is made from).
struct TfrxIEMKeyHash {
  size_t operator()(const std::string& Key) const noexcept;
};

// The placement of one object on the cells.
struct TfrxIEMObjectList {
  std::unique_ptr<TfrxIEMObject> Obj;
  int32_t x = 0, y = 0, dx = 0, dy = 0;
  bool Exist = false;
};

struct TfrxIEMPos {
  double Value = 0;
};

struct TfrxIEMPage {
  double Value = 0;  // the page's lower break in grid coordinates
  TPrinterOrientation Orientation = poPortrait;
  double Width = 0, Height = 0;
  double LeftMargin = 0, TopMargin = 0, BottomMargin = 0, RightMargin = 0;
  bool MirrorMargin = false;
  bool PrintOnPreviousPage = false;
  UnicodeString PageName;
};

class TfrxIEMatrix {
 public:
  TfrxIEMatrix(bool UseFileCache, const UnicodeString& TempDir);
  ~TfrxIEMatrix();
  TfrxIEMatrix(const TfrxIEMatrix&) = delete;
  TfrxIEMatrix& operator=(const TfrxIEMatrix&) = delete;

  // ---- collecting ----
  void AddObject(TfrxView* Obj);
  // The class facts of a component (a filter may ask before it adds one).
  TfrxIEMClass ClassOf(const TfrxComponent* Obj);
  // For a dialog control only; no filter of this system calls it.
  void AddDialogObject(TfrxReportComponent* Obj);
  void AddPage(TPrinterOrientation Orientation, double Width, double Height, double LeftMargin, double TopMargin,
               double RightMargin, double BottomMargin, bool MirrorMargins, int32_t Index);
  void SetPageHeader(TfrxBand* Band) { FHeader = Band; }
  void SetPageFooter(TfrxBand* Band) { FFooter = Band; }
  // Frees objects, styles, boundaries, pages, the font cache, the matrix and the pictures;
  // MinLeft, MinTop, Left, Top and the switches stay.
  void Clear();
  // The character set the font really has on this system.
  int32_t GetFontCharset(TFont* Font);

  // ---- rows, columns and cells ----
  void Prepare();
  int32_t GetCell(int32_t x, int32_t y) const;
  TfrxIEMObject* GetObject(int32_t x, int32_t y);
  TfrxIEMObject* GetObjectById(int32_t ObjIndex);
  void GetObjectPos(int32_t ObjIndex, int32_t& x, int32_t& y, int32_t& dx, int32_t& dy) const;
  TfrxRect GetObjectBounds(const TfrxIEMObject* Obj) const;
  int32_t GetObjectsCount() const;
  int32_t ObjectsCount() const { return GetObjectsCount(); }
  TfrxIEMStyle* GetStyle(int32_t x, int32_t y);
  TfrxIEMStyle* GetStyleById(int32_t StyleIndex) const;
  int32_t GetStylesCount() const { return static_cast<int32_t>(FIEMStyleList.size()); }
  int32_t StylesCount() const { return GetStylesCount(); }
  // Index errors raise EListError.
  double GetCellXPos(int32_t x) const;
  double GetCellYPos(int32_t y) const;
  double GetXPosById(int32_t PosIndex) const { return GetCellXPos(PosIndex); }
  double GetYPosById(int32_t PosIndex) const { return GetCellYPos(PosIndex); }
  int32_t GetPagesCount() const { return static_cast<int32_t>(FPages.size()); }
  int32_t PagesCount() const { return GetPagesCount(); }
  double GetPageBreak(int32_t Page) const;
  double GetPageWidth(int32_t Page) const;
  double GetPageHeight(int32_t Page) const;
  double GetPageLMargin(int32_t Page) const;
  double GetPageTMargin(int32_t Page) const;
  double GetPageRMargin(int32_t Page) const;
  double GetPageBMargin(int32_t Page) const;
  TPrinterOrientation GetPageOrientation(int32_t Page) const;
  bool GetPageMirrorMargin(int32_t Page) const;
  TfrxIEMPage* GetIEPages(int32_t Index) const;
  void DeleteMatrixLine(int32_t y);

  // ---- properties ----
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  double MaxWidth() const { return FMaxWidth; }
  double MaxHeight() const { return FMaxHeight; }
  double MinLeft() const { return FMinLeft; }
  double MinTop() const { return FMinTop; }
  double Left() const { return FLeft; }
  double Top() const { return FTop; }
  bool ShowProgress() const { return FShowProgress; }
  void SetShowProgress(bool v) { FShowProgress = v; }
  double MaxCellHeight() const { return FMaxCellHeight; }
  void SetMaxCellHeight(double v) { FMaxCellHeight = v; }
  double MaxCellWidth() const { return FMaxCellWidth; }
  void SetMaxCellWidth(double v) { FMaxCellWidth = v; }
  double Inaccuracy() const { return FInaccuracy; }
  void SetInaccuracy(double v) { FInaccuracy = v; }
  bool RotatedAsImage() const { return FRotatedImage; }
  void SetRotatedAsImage(bool v) { FRotatedImage = v; }
  bool PlainRich() const { return FPlainRich; }
  void SetPlainRich(bool v) { FPlainRich = v; }
  bool RichText() const { return FRichText; }
  void SetRichText(bool v) { FRichText = v; }
  bool CropAreaFill() const { return FCropFillArea; }
  void SetCropAreaFill(bool v) { FCropFillArea = v; }
  bool AreaFill() const { return FFillArea; }
  void SetAreaFill(bool v) { FFillArea = v; }
  bool FramesOptimization() const { return FOptFrames; }
  void SetFramesOptimization(bool v) { FOptFrames = v; }
  bool DeleteHTMLTags() const { return FDeleteHTMLTags; }
  void SetDeleteHTMLTags(bool v) { FDeleteHTMLTags = v; }
  bool BackgroundImage() const { return FBackImage; }
  void SetBackgroundImage(bool v) { FBackImage = v; }
  bool Background() const { return FBackground; }
  void SetBackground(bool v) { FBackground = v; }
  TfrxReport* Report() const { return FReport; }
  void SetReport(TfrxReport* v) { FReport = v; }
  bool Printable() const { return FPrintable; }
  void SetPrintable(bool v) { FPrintable = v; }
  bool Images() const { return FImages; }
  void SetImages(bool v) { FImages = v; }
  bool WrapText() const { return FWrap; }
  void SetWrapText(bool v) { FWrap = v; }
  bool EmptyLines() const { return FEmptyLines; }
  void SetEmptyLines(bool v) { FEmptyLines = v; }
  bool BrushAsBitmap() const { return FBrushAsBitmap; }
  void SetBrushAsBitmap(bool v) { FBrushAsBitmap = v; }
  bool EMFPictures() const { return FEMFPictures; }
  void SetEMFPictures(bool v) { FEMFPictures = v; }
  bool DotMatrix() const { return FDotMatrix; }
  void SetDotMatrix(bool v) { FDotMatrix = v; }
  TfrxPictureCache& PictureCache() { return FPictureCache.Cache(); }

  // ---- one sheet of a whole report ----
  // Asked before the first object: the objects go to a temporary file in TempDir as they are
  // added, and after Prepare the rows are laid out a window at a time, so the grid holds about
  // a page rather than the report. The writer walks the rows in order and calls LoadRow(y)
  // before it reads row y; GetCell, GetObjectById and GetObjectPos then answer for the rows
  // from y on, and the objects that ended above y are gone. The cells, pieces and styles are
  // those the whole grid gives, empty rows deleted or not. A grid with an area fill or with frame
  // optimization holds everything as before (Streaming() tells after the first object).
  void SetStreaming(bool v) { FStreamAsked = v; }
  bool Streaming() const { return FStream != nullptr; }
  // Makes row y readable and frees what lies above it; nothing to do for a whole grid.
  void LoadRow(int32_t y) {
    if (FStream) StreamLoadRow(y);
  }
  // Objects with a picture as the layout places them, by index (known after Prepare when
  // streaming; those objects stay readable to the end).
  struct TfrxIEMPicturePlace {
    int32_t Index = 0, y = 0;
    bool IsText = true;
    TSize MetafileSize{0, 0};
  };
  const std::vector<TfrxIEMPicturePlace>& PicturePlaces() const { return FPicturePlaces; }
  // Whether placement Index is a piece cut out of an object (pieces come after every object).
  bool IsPiece(int32_t Index) const;
  // The lowest placement index, of the objects (Pieces false) or of the pieces, that a later
  // row can still show: every one below it is done with. 0 for a whole grid.
  int32_t FirstLiveObject(bool Pieces) const;
  // Streaming: object or piece Index stays readable to the end of the writer's pass, for a
  // writer that comes back to it after its rows (nothing to do for a whole grid).
  void KeepObject(int32_t Index);
  // Whether no object has a cell on row y (any row, also one not loaded yet).
  bool RowEmpty(int32_t y) const;
  // Test hook: objects read from the temporary file at a time (0: a page or 4096).
  void SetStreamChunk(int32_t Objects) { FStreamChunk = Objects; }

 private:
  struct TfrxIEMStream;
  void StreamAdd(std::unique_ptr<TfrxIEMObject> o);
  void StreamPrepare();
  void StreamLoadRow(int32_t y);
  // Starts a pass over the temporary file.
  void StreamBegin();
  void StreamLoadChunk();
  void StreamRelease(int32_t y);
  // Keeps the rows of a placed object open until its last row is done with.
  void StreamHold(const TfrxIEMObjectList& p, int32_t k);
  void StreamPageEnd();
  void StreamDrop();
  // Near, when given, is where the last search ended (and is set to where this one ends).
  static void PlaceAlong(const std::vector<TfrxIEMPos>& List, double Start, double Size, int32_t& First, int32_t& Span,
                         size_t* Near = nullptr);
  size_t FYNear = 0;
  // Streaming: the layout before the writer's pass places and cuts in one go, where the whole
  // grid places every object before it cuts any; the styles that pass adds are noted by what
  // made them first (a colour in object order, the frame sides in cut order) and then put in
  // the whole grid's order (StreamStyleOrder).
  struct TfrxIEMStyleOrder {
    int32_t Before = 0;
    std::vector<uint8_t> MadeBy;  // per style from Before: 0, kByColor or kBySides
    std::vector<int32_t> ByColor, BySides;
  };
  static constexpr uint8_t kByColor = 1, kBySides = 2;
  std::unique_ptr<TfrxIEMStyleOrder> FStyleOrder;
  void NoteStyle(int32_t Index, uint8_t By);
  void StreamStyleOrder();
  void StreamCutRow(int32_t y);
  TfrxIEMObjectList* StreamSlot(int32_t k) const;
  int32_t* StreamCell(int32_t x, int32_t y) const;
  // The window's cell at a row as placed, before empty rows go.
  int32_t* StreamPlacedCell(int32_t x, int32_t y) const;
  // Decides the next placed row: deleted when empty, else kept with its boundary moved up.
  void StreamJudgeRow();
  // The boundaries the objects are placed on.
  const std::vector<TfrxIEMPos>& PlacedRows() const;
  // Where an object being placed reads and writes its cells (rows as placed).
  int32_t* PlacedCellAt(int32_t x, int32_t y) const;
  int32_t StreamAddPiece(TfrxIEMObjectList Piece);
  // The placement and the matrix cell, whole grid or window alike (null outside).
  TfrxIEMObjectList& Slot(int32_t k) const;
  int32_t* CellAt(int32_t x, int32_t y) const;
  int32_t AddPiece(TfrxIEMObjectList Piece);
  // Places object k on its cells (over what is there) and cuts row y into pieces.
  void PlaceObject(TfrxIEMObjectList& p, int32_t k);
  void CutRow(int32_t y);
  std::unique_ptr<TfrxIEMStream> FStream;
  bool FStreamAsked = false;
  int32_t FStreamChunk = 0;
  std::vector<TfrxIEMPicturePlace> FPicturePlaces;
  // Streaming: the rows with a cell, noted by the layout before the writer's pass.
  std::vector<bool> FRowUsed;

  // The admitted view, by kind.
  // Memo is Obj as a memo or null: the kind casts are done once per view.
  void AddViewObject(TfrxView* Obj, const TfrxIEMClass& Class);
  void AddDropShadow(TfrxView* Obj);
  void AddReplacedShape(TfrxView* Obj);
  void RenderPicture(TfrxView* Obj, TfrxIEMObject* IEObj);
  // Bounds bookkeeping and the placement record of a finished object.
  void AddPlacement(std::unique_ptr<TfrxIEMObject> IEObj, TfrxView* Obj);
  // Style of a view not exported as text: AsLine for a line exported as a line, IsLine for any
  // line view.
  int32_t AddStyle(TfrxView* Obj, bool AsLine, bool IsLine);
  // The style of a memo exported as text, through the memo style cache.
  int32_t AddTextStyle(TfrxCustomMemoView* Memo, TBrushStyle Brush);
  // Builds the style of a memo exported as text into the scratch style.
  void BuildTextStyle(TfrxCustomMemoView* Memo, TBrushStyle Brush);
  // The index of the first style in the list equal to Style, or -1.
  int32_t FindStyle(const TfrxIEMStyle& Style) const;
  void AppendStyle(std::unique_ptr<TfrxIEMStyle> Style);
  // The index of an equal style in the list (New is freed) or of New, appended.
  int32_t AddStyleInternal(std::unique_ptr<TfrxIEMStyle> New);
  // The same for a style that is copied only when it is new.
  int32_t AddStyleCopy(const TfrxIEMStyle& Style);
  // The style equal to style Index with Color / FrameTyp changed (cached per grid: the list
  // only grows, so the answer for a pair never changes).
  int32_t StyleWithColor(int32_t Index, int32_t Color);
  int32_t StyleWithSides(int32_t Index, TfrxFrameTypes Sides);
  static void AddPos(std::vector<TfrxIEMPos>& List, double Value);
  void SortPos(std::vector<TfrxIEMPos>& List, double Limit);
  void ProgressTick();
  void CutObject(int32_t ObjIndex, int32_t x, int32_t y, int32_t dx, int32_t dy);
  void CloneFrames(TfrxIEMObject* Parent, TfrxIEMObject* Piece);
  void OptimizeFrames();
  void SetPrevObject(TfrxIEMObject* Obj);

  std::vector<TfrxIEMObjectList> FIEMObjectList;
  std::vector<std::unique_ptr<TfrxIEMStyle>> FIEMStyleList;
  std::vector<TfrxIEMPos> FXPos;
  std::vector<TfrxIEMPos> FYPos;
  std::vector<std::unique_ptr<TfrxIEMPage>> FPages;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  double FMaxWidth = 0;
  double FMaxHeight = 0;
  double FMinLeft = 99999;
  double FMinTop = 99999;
  std::vector<int32_t> FMatrix;
  double FDeltaY = 0;
  bool FShowProgress = true;
  double FMaxCellHeight = 0;
  double FMaxCellWidth = 0;
  double FInaccuracy = 0;
  std::unique_ptr<TfrxProgress> FProgress;
  bool FRotatedImage = false;
  bool FPlainRich = true;
  bool FRichText = false;
  bool FCropFillArea = false;
  bool FFillArea = false;
  bool FOptFrames = false;
  double FLeft = 0;
  double FTop = 0;
  bool FDeleteHTMLTags = false;
  bool FBackImage = false;
  bool FBackground = false;
  TfrxReport* FReport = nullptr;
  bool FPrintable = true;
  bool FImages = true;
  bool FWrap = false;
  bool FEmptyLines = true;
  TfrxBand* FHeader = nullptr;
  TfrxBand* FFooter = nullptr;
  bool FBrushAsBitmap = true;
  std::unordered_map<std::u16string, int32_t> FFontList;
  bool FEMFPictures = false;
  bool FDotMatrix = false;
  TfrxIEMObject* FPrevObject = nullptr;
  TfrxIEMPictureStore FPictureCache;
  // The style being built for a view; copied into the list only when no equal one is there.
  std::unique_ptr<TfrxIEMStyle> FScratchStyle;
  std::unordered_map<uint64_t, int32_t> FDerivedStyles;
  // StyleWithSides for the sides of a frame: slot Index * 16 + Sides, -1 while not asked.
  std::vector<int32_t> FSidesStyles;
  // The style list by a hash of what TfrxIEMStyle::Equals compares (the font's size aside).
  std::unordered_multimap<size_t, int32_t> FStyleHashes;
  // Style indices by everything a memo's text style is built from: a page repeats a few styles
  // over hundreds of memos. Equal sources give equal styles, so the first equal style in the
  // list, which never changes once found, is remembered.
  std::unordered_map<std::string, int32_t, TfrxIEMKeyHash> FTextStyles;
  std::string FTextStyleKey;
  std::vector<TfrxIEMClass> FClasses;
  // Objects of cleared pages, reset, for the next pages (at most kSpareObjects).
  std::unique_ptr<TfrxIEMObject> NewObject();
  static constexpr size_t kSpareObjects = 4096;
  std::vector<std::unique_ptr<TfrxIEMObject>> FSpareObjects;
  // Word-wrapped memo texts by everything their layout reads (settings, font, the text box's
  // length along the lines, text): a report repeats the same values in the same columns page
  // after page. The cache is emptied when full, so it holds at most a fixed number of texts
  // whatever the number of pages. The reference returned holds until the next call.
  const UnicodeString& WrappedText(TfrxCustomMemoView* Memo);
  std::unordered_map<std::string, UnicodeString, TfrxIEMKeyHash> FWrapCache, FWrapCacheOld;
  std::string FWrapKey;
  // A memo's text as it stands, or an auto-width memo's wrapped text.
  UnicodeString FWrapped;
};

}  // namespace vemora
