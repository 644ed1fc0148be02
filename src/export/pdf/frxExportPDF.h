#pragma once
// The PDF export filter: prepared pages to one PDF 1.5 file with a classic cross-reference
// table, written page by page (only the current page's content stream is held in memory).
//
// How the pieces of the export fit together (all of them are members of TfrxPDFExport):
//  - frxExportPDF.cpp: settings, Start / StartPage / ExportObject / FinishPage / Finish, the page
//    background and frame.
//  - frxPDFWriter.cpp: the file layer. Output primitives (WriteText, WriteAnsi ...), object
//    numbering (NewObject, ObjHeader, ObjRef), stream objects (WriteStreamObject: zlib, then
//    encryption), strings (TextString, QuotePdfString, HexText ...), ColorText, the picture
//    registry (FindXObject, AddXObject) and the objects written at Finish in their fixed order.
//  - frxPDFContent.cpp: WriteViewContent, the per-object dispatch, frames, dash patterns and the
//    recording of links (FAnnots, FPageAnnots).
//  - frxPDFShapes.cpp: lines with arrows, the seven shapes, check boxes.
//  - frxPDFSecurity.cpp: the standard security handler (file identifier, keys, CryptLiteral,
//    CryptStream).
// Where text, fonts, pictures, outline, link objects and PDF/A plug in:
//  - Memo text: WriteViewContent hands a memo that is drawn as text to WriteMemoText
//    (frxPDFText.cpp). It writes operators into OutStream with the edge texts of FView, draws the
//    memo's frame with WriteFrame, and registers the fonts it uses in FFonts and FPageFonts (the
//    page object names every font of FPageFonts in its /Font resources).
//  - Fonts: Finish calls WriteFont (frxPDFFont.cpp) for every font of FFonts, in list order,
//    before the page tree; a font whose Reference was taken fixes its FXRef entry with
//    SetXRefOffset.
//  - Pictures: every other view with a size goes to WritePicture (frxPDFPicture.cpp). It writes
//    image objects straight into pdf (NewObject, CryptStream with the picture's number), shares
//    them within the page through FindXObject / AddXObject, appends each index drawn on the page
//    once to FUsedXObjects (the page's /XObject resources) and draws them with "Do" in OutStream.
//  - Outline, link annotations and PDF/A (frxPDFOutline.cpp): Finish calls WritePdfAObjects after
//    the page tree (it sets FStructId, FMetaFileId, FColorProfileId), then, after the
//    information and encryption dictionaries, WriteOutline (sets FOutlineRoot when it wrote a
//    root) and WriteAnnotations (writes the objects of FAnnots, whose numbers the content writer
//    took). The catalog then refers to what these set.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "export/pdf/PdfText.h"
#include "platform/graphics/Colors.h"
#include "platform/rtl/Streams.h"
#include "report/frxExportFilter.h"
#include "report/frxFrame.h"

namespace vemora {

class TfrxView;
class TfrxCustomMemoView;
class TfrxCustomLineView;
class TfrxShapeView;
class TfrxCheckBoxView;
class TfrxHyperlink;
class TfrxCustomOutline;
class TfrxPDFFont;
class TfrxPDFTextCache;
class TfrxPDFTextTarget;
}  // namespace vemora

struct libdeflate_compressor;

namespace vemora {

// Permissions of a protected document; TfrxPDFEncBits is the set as bits 1 << value.
enum TfrxPDFEncBit : uint8_t { ePrint, eModify, eCopy, eAnnot };
using TfrxPDFEncBits = uint8_t;
extern const TEnumNames frxPDFEncBitNames;
constexpr TfrxPDFEncBits frxPDFEncBit(TfrxPDFEncBit b) { return static_cast<TfrxPDFEncBits>(1u << b); }
constexpr TfrxPDFEncBits frxPDFAllEncBits = 0x0F;

// One written page.
struct TfrxPDFPage {
  double Height = 0;  // points
};

// One link annotation, recorded while its page is drawn and written at Finish.
struct TfrxPDFAnnot {
  int32_t Number = 0;      // object number, taken when the link was drawn
  std::string Rect;        // "left bottom right top" in points
  std::string Hyperlink;   // quoted URI target ("" for a link into the document)
  int32_t DestPage = 0;    // target page index among the prepared pages
  int32_t DestY = 0;       // target y in points
};

// One picture drawn into the document: its object number and the MD5 digest of its data.
struct TfrxPDFXObject {
  int32_t ObjId = 0;
  std::array<uint8_t, 16> Hash{};
};

class TfrxPDFExport : public TfrxCustomExportFilter {
 public:
  VEMORA_CLASS_INFO(TfrxPDFExport)
  // Registers the filter; the defaults of every setting.
  explicit TfrxPDFExport(TComponent* AOwner);
  // A filter for one export, kept out of the registry.
  explicit TfrxPDFExport(TfrxNoRegister);
  ~TfrxPDFExport() override;

  // "Документ PDF" (the "PDFexport" text).
  static UnicodeString GetDescriptionText();
  UnicodeString GetDescription() override { return GetDescriptionText(); }
  // The options dialog and the file choice; mrOk lets the export run. A caller's Stream skips
  // both (mrOk).
  TModalResult ShowModal() override;
  // Opens the output and writes the header; false (nothing opened) without FileName and Stream.
  // A file that cannot be created raises EFOpenError naming the path and the system's reason.
  bool Start() override;
  void StartPage(TfrxReportPage* Page, int32_t Index) override;
  void ExportObject(TfrxComponent* Obj) override;
  void FinishPage(TfrxReportPage* Page, int32_t Index) override;
  void Finish() override;

  // ---- settings ----
  bool Compressed() const { return FCompressed; }
  void SetCompressed(bool v) { FCompressed = v; }
  bool EmbeddedFonts() const { return FEmbeddedFonts; }
  void SetEmbeddedFonts(bool v) { FEmbeddedFonts = v; }
  bool EmbedFontsIfProtected() const { return FEmbedProt; }
  void SetEmbedFontsIfProtected(bool v) { FEmbedProt = v; }
  bool PrintOptimized() const { return FPrintOpt; }
  void SetPrintOptimized(bool v) { FPrintOpt = v; }
  bool Outline() const { return FOutline; }
  void SetOutline(bool v) { FOutline = v; }
  bool Background() const { return FBackground; }
  void SetBackground(bool v) { FBackground = v; }
  bool HTMLTags() const { return FTags; }
  void SetHTMLTags(bool v) { FTags = v; }
  int32_t Quality() const { return FQuality; }
  void SetQuality(int32_t v) { FQuality = v; }
  bool Transparency() const { return FTransparency; }
  void SetTransparency(bool v) { FTransparency = v; }
  const UnicodeString& Title() const { return FTitle; }
  void SetTitle(const UnicodeString& v) { FTitle = v; }
  const UnicodeString& Author() const { return FAuthor; }
  void SetAuthor(const UnicodeString& v) { FAuthor = v; }
  const UnicodeString& Subject() const { return FSubject; }
  void SetSubject(const UnicodeString& v) { FSubject = v; }
  const UnicodeString& Keywords() const { return FKeywords; }
  void SetKeywords(const UnicodeString& v) { FKeywords = v; }
  const UnicodeString& Creator() const { return FCreator; }
  void SetCreator(const UnicodeString& v) { FCreator = v; }
  const UnicodeString& Producer() const { return FProducer; }
  void SetProducer(const UnicodeString& v) { FProducer = v; }
  // Passwords are 8-bit strings in the ANSI code page. They are never logged or shown in clear.
  const std::string& UserPassword() const { return FUserPassword; }
  void SetUserPassword(const std::string& v) { FUserPassword = v; }
  const std::string& OwnerPassword() const { return FOwnerPassword; }
  void SetOwnerPassword(const std::string& v) { FOwnerPassword = v; }
  // The same as Unicode text (the published form).
  UnicodeString UserPasswordText() const;
  void SetUserPasswordText(const UnicodeString& v);
  UnicodeString OwnerPasswordText() const;
  void SetOwnerPasswordText(const UnicodeString& v);
  TfrxPDFEncBits ProtectionFlags() const { return FProtectionFlags; }
  // Also recomputes the permission value FEncBits.
  void SetProtectionFlags(TfrxPDFEncBits Value);
  bool HideToolbar() const { return FHideToolbar; }
  void SetHideToolbar(bool v) { FHideToolbar = v; }
  bool HideMenubar() const { return FHideMenubar; }
  void SetHideMenubar(bool v) { FHideMenubar = v; }
  bool HideWindowUI() const { return FHideWindowUI; }
  void SetHideWindowUI(bool v) { FHideWindowUI = v; }
  bool FitWindow() const { return FFitWindow; }
  void SetFitWindow(bool v) { FFitWindow = v; }
  bool CenterWindow() const { return FCenterWindow; }
  void SetCenterWindow(bool v) { FCenterWindow = v; }
  bool PrintScaling() const { return FPrintScaling; }
  void SetPrintScaling(bool v) { FPrintScaling = v; }
  bool PdfA() const { return FPdfA; }
  void SetPdfA(bool v) { FPdfA = v; }
  // Pictures keep their own JPEG data where they have it (not published).
  bool SaveOriginalImages() const { return FSaveOriginalImages; }

  // ---- document state that the export's parts share ----
  // The permission value P of the current flags.
  int32_t EncBits() const { return FEncBits; }
  // The document being written is encrypted.
  bool Protection() const { return FProtection; }
  // 32 lower-case hexadecimal digits, new at every Start.
  const std::string& FileID() const { return FFileID; }
  int32_t PagesCount() const { return static_cast<int32_t>(FPages.size()); }
  int32_t ObjectsCount() const { return static_cast<int32_t>(FXRef.size()); }

  // Frees fonts, pages and annotations and empties every document list.
  void ClearData();
  // A page record of Page's height in points.
  void AddPage(TfrxReportPage* Page);
  // One stroked line of the page frame, points given as numbers in points.
  void DrawFrameLine(int32_t Color, TfrxFrameStyle Style, double Width, double X1, double Y1, double X2,
                     double Y2);

  // ---- file layer (frxPDFWriter.cpp) ----
  // Text in the ANSI code page, no line end / then CR LF.
  void WriteText(TStream& Stream, UnicodeStringView Text);
  void WriteTextLn(TStream& Stream, UnicodeStringView Text);
  // Bytes unchanged, no line end / then CR LF.
  void WriteAnsi(TStream& Stream, std::string_view Bytes);
  void WriteAnsiLn(TStream& Stream, std::string_view Bytes);
  // A new object number; its cross-reference entry is the current position of pdf.
  int32_t NewObject();
  // Points the entry of object Number at the current position of pdf (objects numbered ahead).
  void SetXRefOffset(int32_t Number);
  static std::string ObjHeader(int32_t N);
  static std::string ObjRef(int32_t N);
  // N as ten digits with leading zeros (longer numbers unchanged).
  static std::string XRefOffset(int64_t N);
  // Writes a stream object's dictionary end, data and "endobj" after its header line (see the
  // file layer); deflates (zlib format, level kDeflateLevel) when Compress, encrypts with object
  // Number's key when Encrypt. Data is consumed.
  void WriteStreamObject(TStream& Target, std::unique_ptr<TMemoryStream> Data, int32_t Number, bool Compress,
                         bool Encrypt, bool OpenDict, bool CloseDict);
  void WriteStreamObject(TStream& Target, std::string_view Data, int32_t Number, bool Compress, bool Encrypt,
                         bool OpenDict, bool CloseDict);
  // The deflate level of every compressed stream. Page content is operators and numbers that
  // repeat a lot: the fastest level already packs it about 9 to 1 (the 3,220-page sample: 34 MB;
  // level 4 gives 27 MB for as much work again as all the rest of the deflating).
  static constexpr int kDeflateLevel = 1;
  // A text string with delimiters: <FEFF...> when not protected, else an encrypted literal
  // of the UTF-16BE bytes with object Number's key.
  std::string TextString(UnicodeStringView Text, bool Protected, int32_t Number) const;
  static std::string TextStringBytes(UnicodeStringView Text);
  static std::string HexTextString(UnicodeStringView Text);
  static std::string HexText(UnicodeStringView Text);
  static void AppendHexText(std::string& Out, UnicodeStringView Text);
  // Justified content string: see the text writer; Adjust is the spacing number per space.
  static std::string HexTextSpaced(UnicodeStringView Source, UnicodeStringView Glyphs, double Adjust);
  static std::string EscapeLiteral(std::string_view Bytes);
  // "(text)" for balanced printable ASCII, else "<hex>" of the UTF-16 code units.
  static std::string QuotePdfString(UnicodeStringView Text);
  // "r g b" with two decimals, through a one-entry cache.
  std::string ColorText(int32_t Color);
  // Fixed-point text with two decimals and ".".
  static std::string FloatText(double v);
  static void AppendFloatText(std::string& Out, double v);
  // The current clock's local time as UTC, in days since 1899-12-30 (the local zone's offset at
  // that moment taken off).
  static double UtcNow();
  // "D:yyyymmddhhnnss+00'00'" of a UTC time in days since 1899-12-30.
  static std::string DateText(double UtcDays);
  // The moment of the export (taken at Start, UTC): the information dictionary and the XMP
  // metadata state the same time.
  double CreationTime() const { return FCreationTime; }
  // Picture registry of the current page.
  int32_t FindXObject(const std::array<uint8_t, 16>& Digest) const;
  int32_t AddXObject(int32_t Number, const std::array<uint8_t, 16>& Digest);
  void ResetXObjects();

  // ---- security (frxPDFSecurity.cpp) ----
  void PrepareSecurity();
  static std::string PadPassword(std::string_view Password);
  // RC4 with object Number's key (when Protected), then EscapeLiteral.
  std::string CryptLiteral(std::string_view Bytes, bool Protected, int32_t Number) const;
  // Encrypts Data with object Number's key into Target (same length).
  void CryptStream(TStream& Data, TStream& Target, int32_t Number);
  // The RC4 key of object Number.
  std::array<uint8_t, 16> ObjectKey(int32_t Number) const;
  // The length of Size bytes once encrypted (AES adds its vector and padding).
  size_t CryptedSize(size_t Size) const;
  // Revision 6 (AES-256, passwords as UTF-8) serves passwords that the 8-bit form of revision 3
  // cannot carry: any character outside ASCII.
  bool UnicodePasswords() const { return FRevision6; }
  const std::array<uint8_t, 16>& EncKey() const { return FEncKey; }
  const std::array<uint8_t, 32>& OPass() const { return FOPass; }
  const std::array<uint8_t, 32>& UPass() const { return FUPass; }

  // ---- page content (frxPDFContent.cpp, frxPDFShapes.cpp) ----
  // The content of one exported view; the only entry point of the content writer.
  void WriteViewContent(TfrxView* Obj);
  // Makes Obj the current view and computes its edge texts (the first step of WriteViewContent).
  void BeginView(TfrxView* Obj);
  // The dash operator of a frame style; Width in pixels.
  static std::string DashPattern(TfrxFrameStyle Style, double Width);
  // Strokes the current view's frame sides (memo text and pictures call it).
  void WriteFrame();
  // The same operators appended to Out.
  void AppendFrame(std::string& Out);
  void WriteFrameLine(int32_t Color, TfrxFrameStyle Style, double Width, std::string_view x1, std::string_view y1,
                      std::string_view x2, std::string_view y2);
  // The same operators appended to s.
  void AppendFrameLine(std::string& s, int32_t Color, TfrxFrameStyle Style, double Width, std::string_view x1,
                       std::string_view y1, std::string_view x2, std::string_view y2);
  // Page coordinates of report pixels, as text.
  std::string XText(double x) const;
  std::string YText(double y) const;
  std::string PointText(double x, double y) const;
  void WriteOp(std::string_view Operands, std::string_view Operator);
  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
  void AddHyperlink(TfrxHyperlink* Hyperlink);
  void AddUrlLink(const UnicodeString& URL);
  void AddUriLink(const UnicodeString& Target);
  void AddGoToLink(int32_t PageIndex, double Top);
  // The memo's text holds inline tags that the text writer does not draw as text.
  bool HasHtmlTags(TfrxCustomMemoView* Memo) const;
  void WriteLine(TfrxCustomLineView* Line);
  void WriteArrow(double x1, double y1, double x2, double y2);
  void WriteShape(TfrxShapeView* Shape);
  void WriteRoundRect(TfrxShapeView* Shape);
  void WriteCheckBox(TfrxCheckBoxView* View);

  // ---- parts written by the text, font, picture and outline writers ----
  void WriteMemoText(TfrxCustomMemoView* Memo);  // frxPDFText.cpp
  void WritePicture(TfrxView* View);             // frxPDFPicture.cpp
  void WriteFont(TfrxPDFFont* Font);             // frxPDFFont.cpp
  void WritePdfAObjects();                       // frxPDFOutline.cpp
  void FontNotEmbedded(TfrxPDFFont* Font);       // frxPDFFont.cpp
  void WriteOutline();                           // frxPDFOutline.cpp
  void WriteAnnotations();                       // frxPDFOutline.cpp

  // Edge texts of the view being written (valid during one WriteViewContent).
  TfrxView* FView = nullptr;
  std::string xL, xR, yT, yB, wS, hS;

  // ---- document state ----
  TStream* pdf = nullptr;                      // the output (owned when FOwnsPdf)
  std::unique_ptr<TMemoryStream> OutStream;    // the current page's content
  std::vector<TfrxPDFPage> FPages;
  std::vector<std::unique_ptr<TfrxPDFFont>> FFonts;
  std::vector<TfrxPDFFont*> FPageFonts;        // fonts named by page resources (not owned)
  // Memo texts laid out and shaped in the fonts of FFonts; made on first use, freed with them.
  std::unique_ptr<TfrxPDFTextCache> FTextCache;
  // The text writer's view of this export, made on first use.
  std::unique_ptr<TfrxPDFTextTarget> FTextTarget;
  std::vector<std::string> FXRef;              // ten-digit offsets, item i for object i + 1
  std::vector<int32_t> FPagesRef;              // page object numbers in writing order
  TMemoryStream FPageAnnots;                   // "n 0 R" lines of the current page's links
  std::vector<TfrxPDFAnnot> FAnnots;
  std::vector<TfrxPDFXObject> FXObjects;
  std::vector<int32_t> FUsedXObjects;
  TfrxCustomOutline* FPreviewOutline = nullptr;
  double FWidth = 0, FHeight = 0, FMarginLeft = 0, FMarginTop = 0;
  int32_t FPagesNumber = 0;
  int64_t FStartXRef = 0;
  int32_t FOutlineRoot = 0;  // the outline root's object number, 0 when none was written
  int32_t FMetaFileId = 0, FStructId = 0, FColorProfileId = 0;
  double FCreationTime = 0;  // UTC, days since 1899-12-30

 private:
  // How a class of component is written, found by casts once per class.
  enum class TViewKind : uint8_t { NotView, Memo, Line, Shape, CheckBox, Other };
  TViewKind KindOf(const TfrxComponent* Obj);
  // BeginView in two steps: the edge texts xL, xR, yT, yB, then the sizes wS, hS.
  void BeginEdges(TfrxView* Obj);
  void SetSizes();
  void Init();
  void WritePageObject();
  void WriteInfo(int32_t& Number);
  void WriteEncryptDictionary(int32_t& Number);
  void WriteCatalog(int32_t& Number);
  void WriteXRefAndTrailer(int32_t Root, int32_t Info, int32_t Encrypt);
  // The page record, its geometry and an empty content stream: what every page starts with.
  void BeginPageContent(TfrxReportPage* Page);
  void WritePageBackground(TfrxReportPage* Page);
  void WritePageFrame(TfrxReportPage* Page, int32_t Index);
  void NewFileID();

  bool FCompressed = true;
  bool FEmbeddedFonts = false;
  bool FEmbedProt = true;
  bool FPrintOpt = false;
  bool FOutline = false;
  bool FBackground = false;
  bool FTags = true;
  int32_t FQuality = 95;
  bool FTransparency = false;
  UnicodeString FTitle, FAuthor, FSubject, FKeywords, FCreator, FProducer;
  std::string FUserPassword, FOwnerPassword;
  TfrxPDFEncBits FProtectionFlags = frxPDFAllEncBits;
  bool FHideToolbar = false, FHideMenubar = false, FHideWindowUI = false;
  bool FFitWindow = false, FCenterWindow = false, FPrintScaling = false;
  bool FPdfA = false;
  bool FPdfAFailed = false;  // a font could not be embedded: the file makes no PDF/A claim
  bool FOpenTypeEmbedded = false;
  bool FSaveOriginalImages = true;

  std::unique_ptr<TStream> FOwnedPdf;
  // The compressor and its output buffer, kept for the whole document: a page's stream is
  // deflated in one call into the buffer, which grows to the largest stream.
  struct TCompressorFree {
    void operator()(libdeflate_compressor* c) const;
  };
  std::unique_ptr<libdeflate_compressor, TCompressorFree> FCompressor;
  std::string FDeflated;
  // The content buffer of the page written last, cleared, for the next page to fill.
  std::unique_ptr<TMemoryStream> FSpareContent;
  int32_t FLastColor = 0;
  std::string FLastColorResult = "0 0 0";
  std::string FLineBuffer;
  std::vector<std::pair<const std::type_info*, TViewKind>> FViewKinds;
  TfrxPDFNumberCache FEdgeNumbers;  // of the edge texts
  // The colour, dash and width lines of the last frame line and what they were made of.
  std::string FFramePrefix;
  int32_t FFramePrefixColor = 0;
  TfrxFrameStyle FFramePrefixStyle = fsSolid;
  double FFramePrefixWidth = 0;
  bool FFramePrefixValid = false;
  bool FProtection = false;
  int32_t FEncBits = 0;
  std::string FFileID;
  std::array<uint8_t, 16> FEncKey{};
  std::array<uint8_t, 32> FOPass{};
  std::array<uint8_t, 32> FUPass{};
  bool FRevision6 = false;
  std::array<uint8_t, 32> FFileKey{};  // revision 6: the file's AES-256 key
  std::string FO6, FU6, FOE, FUE, FPerms;
  void PrepareSecurity6();
  std::string Aes256Encrypt(std::string_view Bytes) const;
};

}  // namespace vemora
