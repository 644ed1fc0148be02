/*
 * Turns a prepared report into a PDF file or stream, one page at a time. ShowModal copies the
 * settings to a dialog and back. Start opens the output and writes the header, then for each page
 * StartPage, ExportObject and FinishPage run in that order, and Finish writes the fonts, page
 * tree, catalog and trailer. Page content is collected as PDF operators in OutStream, while pdf is
 * a plain pointer to the output that FOwnedPdf owns and is null outside a running export. Page
 * sizes arrive in report pixels and margins in millimetres; what is drawn is in points, measured
 * from the bottom left corner of the page.
 */
#include "export/pdf/frxExportPDF.h"

#include "export/common/frxFileUtils.h"
#include "export/common/frxPageRangeDialog.h"
#include "export/common/frxrcExports.h"
#include "export/pdf/PdfText.h"
#include "export/pdf/frxPDFExportDialog.h"
#include "export/pdf/frxPDFFont.h"
#include "export/pdf/frxPDFOutput_p.h"
#include "platform/forms/Shell.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/SysUtils.h"
#include "report/Resources.h"
#include "report/Utils.h"
#include "report/frxPages.h"
#include "report/frxReport.h"
#include "report/frxView.h"

namespace vemora {

namespace {

// Points per millimetre, and report pixels per millimetre.
constexpr double kPointsPerMM = 2.8346456692913384;
// This is 96 pixels per inch divided by 25.4. Multiplied by 0.75 points per pixel it gives
// 2.83465, so it agrees with kPointsPerMM to the digits shown.
constexpr double kPixelsPerMM = 3.77953;

}  // namespace

// A name belongs to its flag by position, so the order here has to follow the enumeration.
const TEnumNames frxPDFEncBitNames = {u"ePrint", u"eModify", u"eCopy", u"eAnnot"};

// The quoted names are the published ones and need not match the accessors: "UserPassword" goes
// through UserPasswordText, which converts from and to the ANSI text the class stores.
const TClassInfo& TfrxPDFExport::StaticClassInfo() {
  using T = TfrxPDFExport;
  // Built on the first call and kept for the life of the program, so later calls only return it.
  static const TClassInfo* info =
      TClassBuilder<T>("TfrxPDFExport", &TfrxCustomExportFilter::StaticClassInfo())
          .Bool<&T::Compressed, &T::SetCompressed>("Compressed", true)
          .Bool<&T::EmbeddedFonts, &T::SetEmbeddedFonts>("EmbeddedFonts", false)
          .Bool<&T::EmbedFontsIfProtected, &T::SetEmbedFontsIfProtected>("EmbedFontsIfProtected", true)
          .Bool<&T::OpenAfterExport, &T::SetOpenAfterExport>("OpenAfterExport", false)
          .Bool<&T::PrintOptimized, &T::SetPrintOptimized>("PrintOptimized", false)
          .Bool<&T::Outline, &T::SetOutline>("Outline", false)
          .Bool<&T::Background, &T::SetBackground>("Background", false)
          .Bool<&T::HTMLTags, &T::SetHTMLTags>("HTMLTags", true)
          .Int<&T::Quality, &T::SetQuality>("Quality", 95)
          .Bool<&T::Transparency, &T::SetTransparency>("Transparency", false)
          .String<&T::Title, &T::SetTitle>("Title")
          .String<&T::Author, &T::SetAuthor>("Author")
          .String<&T::Subject, &T::SetSubject>("Subject")
          .String<&T::Keywords, &T::SetKeywords>("Keywords")
          .String<&T::Creator, &T::SetCreator>("Creator")
          .String<&T::Producer, &T::SetProducer>("Producer")
          .String<&T::UserPasswordText, &T::SetUserPasswordText>("UserPassword")
          .String<&T::OwnerPasswordText, &T::SetOwnerPasswordText>("OwnerPassword")
          .Set<&T::ProtectionFlags, &T::SetProtectionFlags>("ProtectionFlags", frxPDFEncBitNames, frxPDFAllEncBits)
          .Bool<&T::HideToolbar, &T::SetHideToolbar>("HideToolbar", false)
          .Bool<&T::HideMenubar, &T::SetHideMenubar>("HideMenubar", false)
          .Bool<&T::HideWindowUI, &T::SetHideWindowUI>("HideWindowUI", false)
          .Bool<&T::FitWindow, &T::SetFitWindow>("FitWindow", false)
          .Bool<&T::CenterWindow, &T::SetCenterWindow>("CenterWindow", false)
          .Bool<&T::PrintScaling, &T::SetPrintScaling>("PrintScaling", false)
          .Bool<&T::PdfA, &T::SetPdfA>("PdfA", false)
          .Build();
  return *info;
}

TfrxPDFExport::TfrxPDFExport(TComponent* AOwner) : TfrxCustomExportFilter(AOwner) { Init(); }

TfrxPDFExport::TfrxPDFExport(TfrxNoRegister n) : TfrxCustomExportFilter(n) { Init(); }

// Shared by both constructors, so a new default belongs here and not in one of them.
void TfrxPDFExport::Init() {
  // Has to come first, because the description and the extension are read from the resources just
  // below.
  frxRegisterExportResources();
  SetFilterDesc(frxGet(8707));
  SetDefaultExt(frxGet(8708));
  // The platform's application object has no component name; the library's own name stands
  // in for it.
  FCreator = u"Vemora";
  FAuthor = u"DazeZizedi";
  FSubject = u"DazeZizedi PDF export";
  // Goes through the setter so that FEncBits is filled too: with the four rights granted it
  // becomes -64 + 60 = -4.
  SetProtectionFlags(frxPDFAllEncBits);
  // The colour and its text are set as a matching pair: 0 is black, written "0 0 0". Changing one
  // without the other would pair a colour with the wrong text.
  FLastColor = 0;
  FLastColorResult = "0 0 0";
}

TfrxPDFExport::~TfrxPDFExport() {
  ClearData();
  FOwnedPdf.reset();
}

UnicodeString TfrxPDFExport::GetDescriptionText() { return frxResources().Get(u"PDFexport"); }

UnicodeString TfrxPDFExport::UserPasswordText() const { return AnsiToUnicode(FUserPassword); }
// Passwords are held in the ANSI code page, so a character outside it does not survive being set
// and read back. Start looks at these stored strings to decide whether the file is protected.
void TfrxPDFExport::SetUserPasswordText(const UnicodeString& v) { FUserPassword = UnicodeToAnsi(v); }
UnicodeString TfrxPDFExport::OwnerPasswordText() const { return AnsiToUnicode(FOwnerPassword); }
void TfrxPDFExport::SetOwnerPasswordText(const UnicodeString& v) { FOwnerPassword = UnicodeToAnsi(v); }

// Keeps the flags and the permission number derived from them in step, so FProtectionFlags should
// not be assigned directly. Printing and copying alone, for example, give -64 + 4 + 16 = -44.
void TfrxPDFExport::SetProtectionFlags(TfrxPDFEncBits Value) {
  // Bits outside the known set are dropped, so FProtectionFlags holds nothing the dialog cannot
  // show.
  FProtectionFlags = Value & frxPDFAllEncBits;
  // Bits 7 to 32 set and bits 1, 2 clear, as the standard handler's revision 3 wants; bits 3 to
  // 6 grant printing, modifying, copying and annotating.
  int32_t bits = -64;
  if (FProtectionFlags & frxPDFEncBit(ePrint)) bits += 4;
  if (FProtectionFlags & frxPDFEncBit(eModify)) bits += 8;
  if (FProtectionFlags & frxPDFEncBit(eCopy)) bits += 16;
  if (FProtectionFlags & frxPDFEncBit(eAnnot)) bits += 32;
  FEncBits = bits;
}

// Drops what one export has gathered. It runs at the start of an export, at its end and in the
// destructor, so it must work on data that is already empty. Settings and the output itself are
// left alone.
void TfrxPDFExport::ClearData() {
  // The text cache refers to the fonts: it goes first.
  FTextCache.reset();
  FFonts.clear();
  FPageFonts.clear();
  FPages.clear();
  FAnnots.clear();
  FXRef.clear();
  FPageAnnots.Clear();
  FPagesRef.clear();
  FSpareContent.reset();
  // Swapping with an empty string gives the memory back; clear() would normally keep the capacity
  // of the largest content.
  std::string().swap(FDeflated);
}

// Records the height in points: a page 1000 pixels high is stored as 750.
void TfrxPDFExport::AddPage(TfrxReportPage* Page) { FPages.push_back(TfrxPDFPage{Page->Height() * 0.75}); }

// ---- the export protocol ---------------------------------------------------------------------

TModalResult TfrxPDFExport::ShowModal() {
  // Cancelling the dialog leaves the settings as they were, except for those assigned before it
  // opens: an empty title filled from the report, the outline choice, and FOpenAfterExport in a
  // slave export.
  TfrxReport* report = Report();
  if (FTitle.empty() && report) FTitle = report->ReportOptions()->FName;
  // An export to a stream needs neither a file name nor a dialog, but still gets the title above.
  if (Stream()) return mrOk;
  // The outline choice follows the preview, or the preview options when no preview is open, and
  // replaces whatever FOutline held before.
  if (!report)
    FOutline = true;
  else if (report->Preview())
    FOutline = report->Preview()->OutlineVisible();
  else
    FOutline = report->PreviewOptions()->FOutlineVisible;

  TfrxPDFExportDialog dlg(nullptr);
  dlg.OpenCB->SetVisible(!SlaveExport());
  // A slave export hides the check box, so the setting is cleared here as well; the hidden box
  // then carries false back after the dialog.
  if (SlaveExport()) FOpenAfterExport = false;
  if (OverwritePrompt()) dlg.SaveDialog1->Options |= ofOverwritePrompt;
  if (!FileName().empty() || SlaveExport()) {
    dlg.SaveDialog1->FileName = FileName();
  } else {
    dlg.SaveDialog1->FileName = frxProposedExportFileName(report, DefaultExt());
  }

  dlg.OpenCB->SetChecked(FOpenAfterExport);
  dlg.PDFACB->SetChecked(FPdfA);
  dlg.EmbeddedCB->SetChecked(FEmbeddedFonts);
  dlg.PrintOptCB->SetChecked(FPrintOpt);
  dlg.OutlineCB->SetChecked(FOutline);
  // The box can only be used to switch the outline off; if the outline was not visible it stays
  // off.
  dlg.OutlineCB->SetEnabled(FOutline);
  dlg.BackgrCB->SetChecked(FBackground);
  dlg.Quality->SetText(IntToStr(FQuality));
  dlg.TransparentCB->SetChecked(FTransparency);
  // After an export of the current page its number is in PageNumbers: the choice stays "current".
  if (CurPage()) {
    dlg.CurPageRB->SetChecked(true);
  } else if (!PageNumbers().empty()) {
    dlg.PageNumbersE->SetText(PageNumbers());
    dlg.PageNumbersRB->SetChecked(true);
  }
  dlg.TitleE->SetText(FTitle);
  dlg.AuthorE->SetText(FAuthor);
  dlg.SubjectE->SetText(FSubject);
  dlg.KeywordsE->SetText(FKeywords);
  dlg.CreatorE->SetText(FCreator);
  dlg.ProducerE->SetText(FProducer);
  dlg.OwnPassE->SetText(OwnerPasswordText());
  dlg.UserPassE->SetText(UserPasswordText());
  dlg.PrintCB->SetChecked(FProtectionFlags & frxPDFEncBit(ePrint));
  dlg.ModCB->SetChecked(FProtectionFlags & frxPDFEncBit(eModify));
  dlg.CopyCB->SetChecked(FProtectionFlags & frxPDFEncBit(eCopy));
  dlg.AnnotCB->SetChecked(FProtectionFlags & frxPDFEncBit(eAnnot));
  dlg.HideToolbarCB->SetChecked(FHideToolbar);
  dlg.HideMenubarCB->SetChecked(FHideMenubar);
  dlg.HideWindowUICB->SetChecked(FHideWindowUI);
  dlg.FitWindowCB->SetChecked(FFitWindow);
  dlg.CenterWindowCB->SetChecked(FCenterWindow);
  dlg.PrintScalingCB->SetChecked(FPrintScaling);

  TModalResult result = static_cast<TModalResult>(dlg.ShowModal());
  if (result != mrOk) return result;

  SetOwnerPasswordText(dlg.OwnPassE->Text());
  SetUserPasswordText(dlg.UserPassE->Text());
  TfrxPDFEncBits flags = 0;
  if (dlg.PrintCB->Checked()) flags |= frxPDFEncBit(ePrint);
  if (dlg.ModCB->Checked()) flags |= frxPDFEncBit(eModify);
  if (dlg.CopyCB->Checked()) flags |= frxPDFEncBit(eCopy);
  if (dlg.AnnotCB->Checked()) flags |= frxPDFEncBit(eAnnot);
  SetProtectionFlags(flags);
  // Both page choices are cleared first, so that at most one of them is set afterwards and "all
  // pages" is simply neither.
  SetPageNumbers(UnicodeString());
  SetCurPage(false);
  if (dlg.CurPageRB->Checked())
    SetCurPage(true);
  else if (dlg.PageNumbersRB->Checked())
    SetPageNumbers(dlg.PageNumbersE->Text());
  FOpenAfterExport = dlg.OpenCB->Checked();
  FPdfA = dlg.PDFACB->Checked();
  FEmbeddedFonts = dlg.EmbeddedCB->Checked();
  FPrintOpt = dlg.PrintOptCB->Checked();
  FOutline = dlg.OutlineCB->Checked();
  FBackground = dlg.BackgrCB->Checked();
  FQuality = StrToInt(dlg.Quality->Text());
  FTitle = dlg.TitleE->Text();
  FAuthor = dlg.AuthorE->Text();
  FSubject = dlg.SubjectE->Text();
  FKeywords = dlg.KeywordsE->Text();
  FCreator = dlg.CreatorE->Text();
  FProducer = dlg.ProducerE->Text();
  FPrintScaling = dlg.PrintScalingCB->Checked();
  FFitWindow = dlg.FitWindowCB->Checked();
  FHideMenubar = dlg.HideMenubarCB->Checked();
  FCenterWindow = dlg.CenterWindowCB->Checked();
  FHideWindowUI = dlg.HideWindowUICB->Checked();
  FHideToolbar = dlg.HideToolbarCB->Checked();
  FTransparency = dlg.TransparentCB->Checked();

  // The settings have already been taken over here, so cancelling the file dialog cancels the
  // export but keeps them. A slave export skips the question and keeps its FileName.
  if (!SlaveExport()) {
    if (!DefaultPath().empty()) dlg.SaveDialog1->InitialDir = DefaultPath();
    if (dlg.SaveDialog1->Execute())
      SetFileName(dlg.SaveDialog1->FileName);
    else
      result = mrCancel;
  }
  return result;
}

// Returns false when no export can begin. In the failed-open case pdf is already null, which makes
// a following Finish do nothing.
bool TfrxPDFExport::Start() {
  TfrxReport* report = Report();
  if (!frxSettleExportFileName(*this, frxGet(8708))) return false;

  FProtection = !FOwnerPassword.empty() || !FUserPassword.empty();
  // PDF/A forbids encryption and requires embedded fonts, so it overrides both settings. Passwords
  // stay stored but have no effect on this file.
  if (FPdfA) {
    FProtection = false;
    FEmbeddedFonts = true;
  }

  // The old output is let go before the new one is opened, which matters when both name the same
  // file.
  FOwnedPdf.reset();
  pdf = nullptr;
  if (Stream()) {
    FOwnedPdf = std::make_unique<TfrxPDFOutput>(*Stream());
  } else {
    try {
      FOwnedPdf = std::make_unique<TfrxPDFOutput>(FileName());
    } catch (const EFOpenError& E) {
      // Nothing is written; the message names the file and the reason, in the report's list
      // as well when the report is silent.
      if (!report) throw;
      frxReportExportError(report, E.Message());
      return false;
    }
  }
  pdf = FOwnedPdf.get();

  ClearData();
  FPdfAFailed = false;
  FOpenTypeEmbedded = false;
  FRevision6 = false;
  // The ID has to exist before PrepareSecurity: up to revision 4 the standard security handler
  // mixes the file ID into the encryption key.
  NewFileID();
  FCreationTime = UtcNow();
  if (FProtection) {
    PrepareSecurity();
    // In a protected file either setting is enough to embed the fonts; without protection
    // FEmbeddedFonts alone decides.
    FEmbeddedFonts = FEmbedProt || FEmbeddedFonts;
  }
  FPreviewOutline = nullptr;
  if (FOutline && report && report->PreviewPages()) FPreviewOutline = report->PreviewPages()->Outline();
  FOutlineRoot = 0;
  FMetaFileId = FStructId = FColorProfileId = 0;

  WriteAnsiLn(*pdf, "%PDF-1.5");
  // Four bytes above 127 in a comment line mark the file as binary for programs that would
  // otherwise treat it as text.
  WriteAnsiLn(*pdf, "%\xE2\xE3\xCF\xD3");
  // The page tree gets its number before the first page because a page object has to name its
  // parent.
  FPagesNumber = NewObject();
  return true;
}

// Later operators paint over earlier ones, so the background goes first, then the frame, and the
// page's objects after both.
void TfrxPDFExport::StartPage(TfrxReportPage* Page, int32_t Index) {
  BeginPageContent(Page);
  if (Page->Color() != clNone) WritePageBackground(Page);
  TfrxFrame* frame = Page->Frame();
  if (frame->Typ() != 0 && frame->Color() != clNone) WritePageFrame(Page, Index);
}

void TfrxPDFExport::BeginPageContent(TfrxReportPage* Page) {
  FUsedXObjects.clear();
  AddPage(Page);
  FWidth = Page->Width() * 0.75;
  FHeight = Page->Height() * 0.75;
  FMarginLeft = Page->LeftMargin() * 0.05;
  FMarginTop = Page->TopMargin() * 0.05;
  // A spare buffer is reused with the memory it has already grown to. Nothing here empties it, so
  // it must have been put back empty. The move leaves FSpareContent null until another buffer is
  // stored.
  if (FSpareContent) {
    OutStream = std::move(FSpareContent);
  } else {
    OutStream = std::make_unique<TMemoryStream>();
    OutStream->DataString().reserve(256 * 1024);
  }
}

// Fills the area inside the margins, not the whole sheet. A margin of 10 mm becomes 28.35 points,
// and y1 is the lower edge because PDF counts upwards.
void TfrxPDFExport::WritePageBackground(TfrxReportPage* Page) {
  const double x1 = Page->LeftMargin() * kPointsPerMM;
  const double y1 = Page->BottomMargin() * kPointsPerMM;
  const double x2 = FWidth - Page->RightMargin() * kPointsPerMM;
  const double y2 = FHeight - Page->TopMargin() * kPointsPerMM;
  const std::string color = ColorText(Page->Color());
  std::string s;
  // Width 0 asks for the thinnest line the device can draw, so the outline adds next to nothing to
  // the filled area.
  s += FloatText(0) + " w\r\n";
  s += color + " RG\r\n";
  s += color + " rg\r\n";
  s += FloatText(x1) + " " + FloatText(y1) + " m\r\n";
  s += FloatText(x2) + " " + FloatText(y1) + " l\r\n";
  s += FloatText(x2) + " " + FloatText(y2) + " l\r\n";
  s += FloatText(x1) + " " + FloatText(y2) + " l\r\n";
  s += "B\r\n";
  WriteAnsi(*OutStream, s);
}

void TfrxPDFExport::WritePageFrame(TfrxReportPage* Page, int32_t Index) {
  TfrxFrame* f = Page->Frame();
  double left = Page->LeftMargin(), right = Page->RightMargin();
  // With mirrored margins the left and right ones change places on pages with an odd Index.
  if (Page->MirrorMargins() && Index % 2 == 1) std::swap(left, right);
  const double p = kPixelsPerMM;
  const double xL = left * p * 0.75;
  const double xR = (Page->Width() - right * p) * 0.75;
  const double yT = (Page->Height() - Page->TopMargin() * p) * 0.75;
  const double yB = Page->BottomMargin() * p * 0.75;
  // Line widths are in pixels, so 0.75 times a width is one stroke in points. The corner offsets
  // below are built from that and from 0.375, half a stroke.
  const double l = f->LeftLine()->Width(), t = f->TopLine()->Width();
  const double r = f->RightLine()->Width(), b = f->BottomLine()->Width();
  auto line = [&](TfrxFrameLine* fl, double x1, double y1, double x2, double y2) {
    DrawFrameLine(fl->Color(), fl->Style(), fl->Width(), x1, y1, x2, y2);
  };
  const TfrxFrameTypes typ = f->Typ();
  if (typ & frxFrameTypeBit(ftLeft)) {
    TfrxFrameLine* fl = f->LeftLine();
    if (fl->Style() != fsDouble) {
      line(fl, xL, yT, xL, yB);
    } else {
      // A double line is two strokes, each centred one stroke width from the nominal edge, which
      // leaves a gap of one stroke between them. The outer one is lengthened to reach the outer
      // top and bottom lines, the inner one shortened to meet the inner lines. With a width of 4
      // pixels the strokes are 3 points wide, at xL - 3 and xL + 3.
      line(fl, xL - 0.75 * l, yT + 0.75 * t, xL - 0.75 * l, yB - 0.75 * b);
      line(fl, xL + 0.75 * l, yT - 0.75 * t, xL + 0.75 * l, yB + 0.75 * b);
    }
  }
  if (typ & frxFrameTypeBit(ftRight)) {
    TfrxFrameLine* fl = f->RightLine();
    if (fl->Style() != fsDouble) {
      line(fl, xR, yT, xR, yB);
    } else {
      line(fl, xR - 0.75 * r, yT - 0.75 * t, xR - 0.75 * r, yB + 0.75 * b);
      line(fl, xR + 0.75 * r, yT + 0.75 * t, xR + 0.75 * r, yB - 0.75 * b);
    }
  }
  if (typ & frxFrameTypeBit(ftTop)) {
    TfrxFrameLine* fl = f->TopLine();
    if (fl->Style() != fsDouble) {
      line(fl, xL, yT, xR, yT);
    } else {
      // The horizontal strokes run on to the far side of the vertical ones so that the corners are
      // filled: 1.125 is 0.75 to the centre of the outer stroke plus 0.375 for its half width. The
      // inner stroke starts at 0.75 - 0.375 = 0.375. For a left line of 4 pixels that is xL - 4.5
      // and xL + 1.5.
      line(fl, xL - 1.125 * l, yT + 0.75 * t, xR + 1.125 * r, yT + 0.75 * t);
      line(fl, xL + 0.375 * l, yT - 0.75 * t, xR - 0.375 * r, yT - 0.75 * t);
    }
  }
  if (typ & frxFrameTypeBit(ftBottom)) {
    TfrxFrameLine* fl = f->BottomLine();
    if (fl->Style() != fsDouble) {
      line(fl, xL, yB, xR, yB);
    } else {
      line(fl, xL - 1.125 * l, yB - 0.75 * b, xR + 1.125 * r, yB - 0.75 * b);
      line(fl, xL + 0.375 * l, yB + 0.75 * b, xR - 0.375 * r, yB + 0.75 * b);
    }
  }
}

// Takes the coordinates in points but Width in pixels. Colour, dash pattern and width are written
// for each line, so the result does not depend on what was drawn before it.
void TfrxPDFExport::DrawFrameLine(int32_t Color, TfrxFrameStyle Style, double Width, double X1, double Y1,
                                  double X2, double Y2) {
  std::string s = ColorText(Color);
  s += " RG\r\n";
  s += DashPattern(Style, Width);
  s += "\r\n";
  s += FloatText(Width * 0.75);
  s += " w\r\n";
  s += FloatText(X1) + " " + FloatText(Y1) + " m\r\n";
  s += FloatText(X2) + " " + FloatText(Y2) + " l\r\nS\r\n";
  WriteAnsi(*OutStream, s);
}

void TfrxPDFExport::ExportObject(TfrxComponent* Obj) {
  // The cast below is valid only after this check; components that are not views are ignored.
  if (KindOf(Obj) == TViewKind::NotView) return;
  auto* view = static_cast<TfrxView*>(Obj);
  if ((view->Visibility() & (1 << vsExport)) != 0) WriteViewContent(view);
}

void TfrxPDFExport::FinishPage(TfrxReportPage* Page, int32_t Index) {
  // Without a content stream no page was begun, so there is nothing to write. Page and Index are
  // not used, which lets Finish pass a null page.
  if (!OutStream) return;
  WritePageObject();
  ResetXObjects();
}

// Writes what can only be known after the last page, then closes the output. The order matters:
// objects first, the catalog after the parts it refers to, and the cross-reference table last
// because it lists where the objects lie.
void TfrxPDFExport::Finish() {
  if (!pdf) return;
  // Must come before the fonts and the page tree, so that the blank page is counted like any
  // other.
  if (FPagesRef.empty()) {
    // A page tree without pages is no document a reader opens: a report without pages gives
    // one blank page of its paper.
    TfrxReportPage defaultPage(nullptr);
    BeginPageContent(&frxPaperOfEmptyReport(Report(), defaultPage));
    FinishPage(nullptr, 0);
  }
  for (auto& font : FFonts) WriteFont(font.get());

  // The page tree, numbered first but written now that every page is known.
  SetXRefOffset(FPagesNumber);
  std::string tree = ObjHeader(FPagesNumber) + "\r\n<<\r\n/Type /Pages\r\n/Kids [";
  for (int32_t ref : FPagesRef) tree += std::to_string(ref) + " 0 R ";
  tree += "]\r\n/Count " + std::to_string(FPagesRef.size()) + "\r\n>>\r\nendobj";
  WriteAnsiLn(*pdf, tree);

  if (FPdfA && !FPdfAFailed) WritePdfAObjects();
  // Each number is filled in by the call that writes the object. encrypt stays 0 in a file without
  // protection.
  int32_t info = 0, encrypt = 0, catalog = 0;
  WriteInfo(info);
  if (FProtection) WriteEncryptDictionary(encrypt);
  WriteOutline();
  WriteAnnotations();
  WriteCatalog(catalog);
  WriteXRefAndTrailer(catalog, info, encrypt);

  ClearData();
  auto* out = static_cast<TfrxPDFOutput*>(FOwnedPdf.get());
  const bool ownFile = !Stream();
  // Cleared before closing, so that a second Finish returns at once whether or not the close
  // succeeds.
  pdf = nullptr;
  try {
    // Closed explicitly so that a failure while finishing the file arrives as an exception that
    // can be reported; the output is then released and the file is not opened.
    out->Close();
  } catch (const Exception& E) {
    FOwnedPdf.reset();
    frxReportExportError(Report(), E.Message());
    return;
  }
  FOwnedPdf.reset();
  // Only a file this export created is opened; with a caller's stream there is no file to show.
  if (FOpenAfterExport && ownFile) ShellOpen(FileName());
}

}  // namespace vemora
