/*
 * Builds the report viewer window and runs its actions. The constructor creates the actions, the
 * controls, the database connection, the report and the export filters, joins them by plain
 * pointers, and ends by opening the database. Showing the window asks the report to show itself in
 * the embedded preview; from then on keys, wheel and buttons act on the preview, while printing
 * and exporting go through the report. The pointers between these objects fix the order of
 * creation and, in the destructor, the order of release.
 */
#include "viewer/uVMReportViewer.h"

#include <cstdlib>

#include "engine/frxDBXComponents.h"
#include "engine/frxEngine.h"
#include "platform/db/DB.h"
#include "platform/forms/Application.h"
#include "platform/forms/Desktop.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "preview/LwDialogs.h"
#include "report/Utils.h"
#include "bindings/fs_bindings.h"
#include "viewer/ViewerIcons.h"


namespace vemora {

namespace {

// RunExport adds a line break and the text of the exception after the colon.
const char16_t kExportFailed[] = u"При экспорте возникла ошибка:";

}  // namespace

// Hands the text to the application's own exception display. FormCreate uses it so that a failed
// connection is reported without ending the construction of the window.
void ShowExceptionMessage(const UnicodeString& Message) { Application().ShowException(Message); }

// The order matters: the engine and its classes are registered before the report exists, the
// images come before the controls that use them, and the preview comes before the report that is
// attached to it. FormCreate is called last, when the connection it opens has been set up.
TFormReportViewer::TFormReportViewer(TComponent* AOwner) : TForm(AOwner) {
  // What every report of the window is made with: its builder with its store of prepared pages,
  // and the SQL classes its templates name.
  frxRegisterEngine();
  frxRegisterDBXClasses();
  // Report scripts reach the report's and the platform's classes through the binding modules.
  fsInstallBindingModules();
  // The report machinery's error box is a message box of this application.
  frxSetErrorBoxHandler([](const UnicodeString& Caption, const UnicodeString& Message) {
    // The two texts change places: the handler receives the caption first, the message box takes
    // the message first.
    MessageBox(Message, Caption, MB_OK | MB_ICONERROR);
  });
  SetCaption(u"Спецификация лотков и систем крепления");
  // Message boxes of the window are captioned with its name rather than the program's.
  SetApplicationTitle(Caption());
  SetFont(u"Tahoma", 8);
  SetClientWidth(839);
  SetClientHeight(628);
  SetPosition(poDesktopCenter);
  SetBorderStyle(bsSizeable);
  SetKeyPreview(false);

  // The action list and the tool bar receive plain pointers to this list, so it has to exist
  // before them and outlive them. The destructor destroys the components in its body, and members
  // go after that.
  ilImages32 = std::make_unique<TImageList>(32, 32);
  FillViewerImages(*ilImages32);

  // Actions, all in the category "Report".
  acListReport = new TActionList(this);
  acListReport->SetName(u"acListReport");
  acListReport->Images = ilImages32.get();
  // Creates one action and ties it to a method of this window. The stored function captures the
  // window and the method pointer, so the action must not outlive the window.
  auto action = [this](const char16_t* name, const UnicodeString& caption, const UnicodeString& hint, int image,
                       bool visible, void (TFormReportViewer::*handler)(TComponent*)) {
    TAction* a = acListReport->Add(name);
    a->Caption = caption;
    a->Hint = hint;
    a->ImageIndex = image;
    a->Visible = visible;
    a->Category = u"Report";
    a->OnExecute = [this, handler](TComponent* Sender) { (this->*handler)(Sender); };
    return a;
  };
  acrPrint = action(u"acrPrint", u"acrPrint", u"Печать (Ctrl+P)", viPrint, true, &TFormReportViewer::acrPrintExecute);
  acExportXLS = action(u"acExportXLS", u"Экспортировать в формат Excel (xls)",
                       u"Экспортировать в формат xls  (Excel 97/2000/XP)", viSpreadsheet, false,
                       &TFormReportViewer::acExportXLSExecute);
  acrExporExcelXML = action(u"acrExporExcelXML", u"Экспортировать в формат xlsx  (Excel  2007 XML)",
                            u"Экспортировать в формат xlsx  (Excel  2007 XML)", viSpreadsheet, true,
                            &TFormReportViewer::acrExporExcelXMLExecute);
  acrExportWord = action(u"acrExportWord", u"Экспортировать в формат doc (Word)",
                         u"Экспортировать в формат doc (Word табличный)", viWordProcessing, true,
                         &TFormReportViewer::acrExportWordExecute);
  // An image index of -1 names none of the 24 pictures. The ODS and CSV actions appear in the
  // export menu, which shows captions alone, so they need none.
  acrExportODS = action(u"acrExportODS", u"Экспортировать в формат ods (Open Office)",
                        u"Экспортировать в формат ods (Open Office)", -1, true,
                        &TFormReportViewer::acrExportODSExecute);
  acrExportCSV = action(u"acrExportCSV", u"Экспорт в формат с разделитялами (CSV)",
                        u"Экспорт в формат с разделитялами (CSV)", -1, true, &TFormReportViewer::acrExportCSVExecute);
  acrExportPDF = action(u"acrExportPDF", u"Экспортировать в формат pdf", u"Экспортировать в формат pdf", viPdf, true,
                        &TFormReportViewer::acrExportPDFExecute);
  acFit2Page = action(u"acFit2Page", u"Страница целиком", u"Страница целиком", viWholePage, true,
                      &TFormReportViewer::acFit2PageExecute);
  acWidthPage = action(u"acWidthPage", u"По ширине", u"По ширине", viPageWidth, true,
                       &TFormReportViewer::acWidthPageExecute);

  // The export menu: captions only (it has no image list).
  pupmExport = new TPopupMenu(this);
  pupmExport->SetName(u"pupmExport");
  // This list, not the order of creation above, decides the order of the menu. Each item is bound
  // to its action, so choosing it runs the same handler as a button with that action.
  for (TAction* a : {acrExporExcelXML, acrExportODS, acrExportCSV, acrExportWord, acrExportPDF})
    pupmExport->Add(a->Caption)->SetAction(a);

  tbarReport = new TToolBar(this);
  tbarReport->SetName(u"tbarReport");
  tbarReport->SetImages(ilImages32.get());
  tbarReport->SetButtonSize(39, 38);
  SetControlAlign(*tbarReport, alTop);
  tbPrint = tbarReport->AddButton(u"tbPrint", tbsButton);
  tbPrint->SetAction(acrPrint);
  tbExport = tbarReport->AddButton(u"tbExport", tbsDropDown);
  // Clicking the button itself exports to xlsx; its drop-down part opens the menu with the other
  // formats.
  tbExport->SetAction(acrExporExcelXML);
  tbExport->SetDropdownMenu(pupmExport);
  tbExportDPF = tbarReport->AddButton(u"tbExportDPF", tbsButton);
  tbExportDPF->SetAction(acrExportPDF);
  tbSep1 = tbarReport->AddButton(u"tbSep1", tbsSeparator);
  tbSep1->SetWidth(8);
  tbByWidth = tbarReport->AddButton(u"tbByWidth", tbsButton);
  tbByWidth->SetAction(acWidthPage);
  tbWholePage = tbarReport->AddButton(u"tbWholePage", tbsButton);
  tbWholePage->SetAction(acFit2Page);

  stbarReport = new TStatusBar(this);
  stbarReport->SetName(u"stbarReport");
  stbarReport->SetHeight(19);
  // Panel 0 holds the page texts, written by PreviewPageChanged and frxReportProgressStop.
  stbarReport->AddPanel(300);
  stbarReport->AddPanel(50);
  SetControlAlign(*stbarReport, alBottom);
  // The preview's keys have no buttons: the status bar names them.
  stbarReport->SetHint(u"Ctrl+F — поиск текста, F3 — найти далее, Ctrl+S — сохранить отчет, "
                       u"Ctrl+O — открыть отчет, Ctrl+P — печать");
  stbarReport->SetShowHint(true);

  Preview = new TfrxPreview(this);
  Preview->SetName(u"Preview");
  // Takes the area left between the tool bar at the top and the status bar at the bottom.
  SetControlAlign(*Preview, alClient);
  Preview->SetOutlineVisible(false);
  Preview->SetOutlineWidth(120);
  Preview->SetThumbnailVisible(false);
  Preview->SetFindFmVisible(false);
  Preview->SetUseReportHints(true);
  Preview->OnPageChanged = [this](TComponent* Sender, int PageNo) { PreviewPageChanged(Sender, PageNo); };

  SQLConnection = std::make_unique<TSQLConnection>();
  SQLConnection->SetName(u"SQLConnection");
  SQLConnection->SetConnectionName(u"SQLITECONNECTION");
  SQLConnection->SetDriverName(u"Sqlite");
  SQLConnection->SetLoginPrompt(false);
  SQLConnection->Params().Add(u"DriverName=Sqlite");
  // The path is left empty here; FormCreate puts it in before it connects.
  SQLConnection->Params().Add(u"Database=");

  auto dbx = std::make_unique<TfrxDBXComponents>(nullptr);
  // The components keep a pointer to the connection, so the connection is created first and the
  // destructor releases it after them.
  dbx->SetDefaultDatabase(SQLConnection.get());
  frxDBXComponents = std::move(dbx);

  // Created without an owner, unlike the controls, so that the smart pointer alone decides when
  // the report goes. The destructor needs this to release it before the preview.
  frxReport = std::make_unique<TfrxReport>(nullptr);
  TfrxPreviewOptions* po = frxReport->PreviewOptions();
  // One bit per button: the value of each button constant is the position of its bit in the mask.
  po->FButtons = (1u << pbPrint) | (1u << pbLoad) | (1u << pbSave) | (1u << pbExport) | (1u << pbZoom) |
                 (1u << pbFind) | (1u << pbOutline) | (1u << pbPageSetup) | (1u << pbTools) | (1u << pbEdit) |
                 (1u << pbNavigator) | (1u << pbExportQuick);
  po->FZoom = 1;
  // The same mode that the whole-page action sets, so the window opens as if that button had been
  // pressed.
  po->FZoomMode = zmWholePage;
  po->FOutlineExpand = false;
  frxReport->SetIniFile(u"\\Software\\Ruzu Vezazaz");
  frxReport->SetDotMatrixReport(false);
  frxReport->OnProgressStop = [this](TfrxReport* Sender, TfrxProgressType Type, int32_t Progress) {
    frxReportProgressStop(Sender, Type, Progress);
  };
  // From here on the report shows its pages in this window's preview, which must already exist.
  frxReport->SetPreview(Preview);

  // Export components: each shows its options dialog first (ShowDialog keeps its default).
  frxXLSXExport = new TfrxXLSXExport(this);
  frxXLSXExport->SetName(u"frxXLSXExport");
  frxXLSXExport->SetUseFileCache(true);
  frxXLSXExport->SetShowProgress(true);
  frxXLSXExport->SetDataOnly(false);
  frxXLSXExport->SetOverwritePrompt(true);
  frxXLSXExport->SetChunkSize(0);
  frxXLSXExport->SetPictureType(gpPNG);
  frxCSVExport = new TfrxCSVExport(this);
  frxCSVExport->SetName(u"frxCSVExport");
  frxCSVExport->SetUseFileCache(true);
  frxCSVExport->SetShowProgress(true);
  frxCSVExport->SetDataOnly(false);
  // The CSV and ODS filters have the overwrite prompt turned off; the XLSX, DOCX, BIFF and PDF
  // filters have it on.
  frxCSVExport->SetOverwritePrompt(false);
  frxCSVExport->SetSeparator(u";");
  frxCSVExport->SetOEMCodepage(false);
  frxCSVExport->SetUTF8(false);
  frxCSVExport->SetNoSysSymbols(true);
  frxCSVExport->SetForcedQuotes(false);
  frxDOCXExport = new TfrxDOCXExport(this);
  frxDOCXExport->SetName(u"frxDOCXExport");
  frxDOCXExport->SetUseFileCache(true);
  frxDOCXExport->SetShowProgress(true);
  frxDOCXExport->SetDataOnly(false);
  frxDOCXExport->SetOverwritePrompt(true);
  frxDOCXExport->SetOpenAfterExport(false);
  frxDOCXExport->SetPictureType(gpPNG);
  frxODSExport = new TfrxODSExport(this);
  frxODSExport->SetName(u"frxODSExport");
  frxODSExport->SetUseFileCache(true);
  frxODSExport->SetShowProgress(true);
  frxODSExport->SetDataOnly(false);
  frxODSExport->SetOverwritePrompt(false);
  frxODSExport->SetCreationTime(0);
  frxODSExport->SetPictureType(gpPNG);
  frxODSExport->SetBackground(true);
  frxODSExport->SetCreator(u"DazeZizedi");
  frxODSExport->SetSingleSheet(false);
  frxODSExport->SetLanguage(u"en");
  frxODSExport->SetSuppressPageHeadersFooters(false);
  frxBIFFExport = new TfrxBIFFExport(this);
  frxBIFFExport->SetName(u"frxBIFFExport");
  frxBIFFExport->SetUseFileCache(true);
  frxBIFFExport->SetShowProgress(true);
  frxBIFFExport->SetOverwritePrompt(true);
  frxBIFFExport->SetDataOnly(false);
  frxBIFFExport->SetRowHeightScale(1);
  frxBIFFExport->SetChunkSize(0);
  frxBIFFExport->SetInaccuracy(10);
  frxBIFFExport->SetFitPages(false);
  frxBIFFExport->SetPictures(true);
  frxBIFFExport->SetParallelPages(0);

  // The window's events are connected after the preview, the status bar and the report have been
  // created, since the handlers use them without testing for null.
  OnActivate = [this](TComponent* Sender) { FormActivate(Sender); };
  OnShow = [this](TComponent* Sender) { FormShow(Sender); };
  OnKeyDown = [this](TComponent* Sender, uint16_t& Key, TShiftState Shift) { FormKeyDown(Sender, Key, Shift); };
  OnMouseWheel = [this](TComponent* Sender, TShiftState Shift, int Delta, int X, int Y, bool& Handled) {
    FormMouseWheel(Sender, Shift, Delta, X, Y, Handled);
  };

  // The PDF export component, owned by the window, with the settings the window gives it.
  frxPDFExport = new TfrxPDFExport(this);
  frxPDFExport->SetName(u"frxPDFExport");
  frxPDFExport->SetUseFileCache(true);
  frxPDFExport->SetShowProgress(true);
  frxPDFExport->SetOverwritePrompt(true);
  frxPDFExport->SetDataOnly(false);
  frxPDFExport->SetPrintOptimized(false);
  frxPDFExport->SetOutline(false);
  frxPDFExport->SetBackground(false);
  frxPDFExport->SetHTMLTags(true);
  frxPDFExport->SetQuality(95);
  frxPDFExport->SetTransparency(false);
  frxPDFExport->SetAuthor(u"DazeZizedi");
  frxPDFExport->SetSubject(u"DazeZizedi PDF export");
  frxPDFExport->SetProtectionFlags(frxPDFAllEncBits);
  frxPDFExport->SetHideToolbar(false);
  frxPDFExport->SetHideMenubar(false);
  frxPDFExport->SetHideWindowUI(false);
  frxPDFExport->SetFitWindow(false);
  frxPDFExport->SetCenterWindow(false);
  frxPDFExport->SetPrintScaling(false);
  frxPDFExport->SetPdfA(false);

  // Called directly as the last step, because it needs the connection and its parameters from
  // above.
  FormCreate(this);
}

// Releases the parts against the direction of their pointers: first the database is disconnected,
// then the report goes while its preview still exists, then the database components, then the
// connection they point to, and at last the controls and filters owned by the window.
TFormReportViewer::~TFormReportViewer() {
  FormDestroy(this);
  // The report lets go of the preview before the preview goes with the window's controls.
  frxReport.reset();
  frxDBXComponents.reset();
  SQLConnection.reset();
  DestroyComponents();
}

// ---- creation and the database ---------------------------------------------------------------

UnicodeString TFormReportViewer::GetDataFolder() const {
  // Without the variable the data shared by all users are where Linux keeps them.
  const char* env = std::getenv("ALLUSERSPROFILE");
  // A variable that is set but empty counts as not set.
  UnicodeString path = env != nullptr && *env != '\0' ? Utf8ToUnicode(env) : UnicodeString(u"/var/lib");
  // Adds the slash just when it is absent, so /srv/data and /srv/data/ lead to the same folder.
  // The result itself ends without a slash, and FormCreate adds one before the file name.
  if (path.empty() || path.back() != u'/') path += u'/';
  return path + u"Torvel/Vemora";
}

// Reads the path back from the connection's parameters, so it gives the value in use rather than
// working it out again.
UnicodeString TFormReportViewer::DatabasePath() const { return SQLConnection->Params().Values(u"Database"); }

void TFormReportViewer::FormCreate(TComponent*) {
  UnicodeString path = GetDataFolder();
  if (path.back() != u'/') path += u'/';
  path += u"vemora.db";
  SQLConnection->Params().SetValues(u"Database", path);
  // A database that cannot be opened leaves the window usable: the message is shown and
  // construction goes on, with the connection closed.
  try {
    SQLConnection->SetConnected(true);
  } catch (const Exception& e) {
    ShowExceptionMessage(e.Message());
  }
}

void TFormReportViewer::FormDestroy(TComponent*) {
  // The test allows a call when there is no connection object. The destructor calls this before it
  // resets the pointer.
  if (SQLConnection) SQLConnection->SetConnected(false);
}

// Returns the ID of the first row the query delivers, or -1 when the table is empty or that ID is
// NULL. The query sets no order, so with several rows the choice is left to the database.
int TFormReportViewer::GetReportId() {
  TSQLDataSet ds;
  ds.SetSQLConnection(SQLConnection.get());
  ds.SetGetMetadata(false);
  ds.SetCommandText(u"SELECT ID FROM TbReportForms");
  ds.Open();
  int id = -1;
  TField* field = ds.FieldByName(u"ID");
  if (!ds.Eof() && !field->IsNull()) id = field->AsInteger();
  ds.Close();
  return id;
}

void TFormReportViewer::LoadReportFromDB() {
  // Clearing comes first, so when no report is found the previous one is gone as well and the
  // report stays empty.
  frxReport->Clear();
  const int id = GetReportId();
  if (id == -1) {
    LwMessageDlg(u"В базе данных нет доступного отчета", mtError, MsgDlgButtons({mbOK}), 0);
    return;
  }
  TSQLDataSet ds;
  ds.SetSQLConnection(SQLConnection.get());
  ds.SetGetMetadata(false);
  ds.SetCommandText(u"SELECT REPORTDATA FROM TbReportForms WHERE ID = " + IntToStr(id));
  ds.Open();
  TField* field = ds.FieldByName(u"REPORTDATA");
  // A missing row or a NULL field is passed over without a message, and the report remains
  // cleared.
  if (!ds.Eof() && !field->IsNull()) {
    TMemoryStream stream;
    // A blob field is copied byte for byte. A field of another type is read as text and turned
    // into UTF-8 bytes, so that both ways end in the same kind of stream.
    if (auto* blob = dynamic_cast<TBlobField*>(field)) {
      blob->SaveToStream(stream);
    } else {
      const std::string bytes = UnicodeToUtf8(field->AsString());
      stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    }
    // Writing leaves the position at the end of the stream; without going back to the start the
    // report would find nothing to read.
    stream.SetPosition(0);
    frxReport->LoadFromStream(stream);
  }
  ds.Close();
}

// ---- showing and preparing -------------------------------------------------------------------

void TFormReportViewer::FormShow(TComponent*) { frxReport->ShowReport(true); }

// The report was asked to show itself when the window was shown; taking the focus back (after a
// dialog, a message box or another window) must not read and prepare it again, which would
// also lose the page and zoom the user chose.
void TFormReportViewer::FormActivate(TComponent*) {}

// Ignores its arguments and asks the preview for the current page and the total, which is why
// ShowCurrentPage can call it outside the event.
void TFormReportViewer::PreviewPageChanged(TComponent*, int) {
  stbarReport->SetPanelText(0, u"Страница " + IntToStr(Preview->PageNo()) + u" из " + IntToStr(Preview->PageCount()));
}

void TFormReportViewer::frxReportProgressStop(TfrxReport*, TfrxProgressType, int32_t) {
  // There may be no prepared pages when an operation stops, and the total is then given as 0.
  TfrxCustomPreviewPages* pages = frxReport->PreviewPages();
  stbarReport->SetPanelText(0, u"Всего страниц: " + IntToStr(pages != nullptr ? pages->Count() : 0));
}

// ---- keys and wheel --------------------------------------------------------------------------

void TFormReportViewer::FormKeyDown(TComponent*, uint16_t& Key, TShiftState) {
  switch (Key) {
    case VK_ESCAPE: Close(); break;
    case VK_END: Preview->Last(); break;
    case VK_HOME: Preview->First(); break;
    case VK_PRIOR: Preview->Prior(); break;
    case VK_NEXT: Preview->Next(); break;
    default: break;
  }
}

void TFormReportViewer::FormMouseWheel(TComponent*, TShiftState Shift, int WheelDelta, int, int, bool& Handled) {
  // The Ctrl state goes to the preview as a flag of its own. Handled is set to false, so the
  // sender is told that the event was not used up here.
  Preview->MouseWheelScroll(WheelDelta, false, (Shift & ssCtrl) != 0);
  Handled = false;
}

// ---- actions ---------------------------------------------------------------------------------

void TFormReportViewer::acFit2PageExecute(TComponent*) { Preview->SetZoomMode(zmWholePage); }
void TFormReportViewer::acWidthPageExecute(TComponent*) { Preview->SetZoomMode(zmPageWidth); }

// Tells the prepared pages which page is on screen, and does nothing when there are none. It has
// to run just before printing or exporting, as the user may have moved to another page since the
// last time.
void TFormReportViewer::MarkCurrentPage() {
  if (TfrxCustomPreviewPages* pages = frxReport->PreviewPages()) pages->SetCurPreviewPage(Preview->PageNo());
}

void TFormReportViewer::acrPrintExecute(TComponent*) {
  MarkCurrentPage();
  // The status bar is put right on both paths, and an error is then passed on unchanged. RunExport
  // differs here: it reports the errors of the export itself.
  try {
    frxReport->Print();
  } catch (...) {
    ShowCurrentPage();
    throw;
  }
  ShowCurrentPage();
}

// The end of a print or an export shows the total of pages; the page on screen is named again
// then, as after a preparation.
void TFormReportViewer::ShowCurrentPage() {
  // With no pages there is no current page to name, so the text in the panel stays.
  if (Preview->PageCount() > 0) PreviewPageChanged(Preview, Preview->PageNo());
}

// Shared path of the export actions. With Prepare the report is built afresh, so the file reflects
// the data as they are now; without it the pages already in the preview are written.
void TFormReportViewer::RunExport(TfrxCustomExportFilter* Filter, bool Prepare) {
  if (Prepare) {
    // The pages are built again; the user stays on the page they were reading.
    const int page = Preview->PageNo();
    // When the preparation does not succeed, nothing is exported. This call stands outside the try
    // block, so an exception from it goes to the caller instead of the export message.
    if (!frxReport->PrepareReport(true)) return;
    // The new report may be shorter: after reading page 12 of a report that now has 9 pages, no
    // jump is made. The page is also left alone when the preview already shows it.
    if (page >= 1 && page <= Preview->PageCount() && page != Preview->PageNo()) Preview->SetPageNo(page);
  }
  MarkCurrentPage();
  try {
    frxReport->Export(Filter);
  } catch (const Exception& e) {
    // An exception with an empty message ends the export without a message box. In either case the
    // status bar is still updated below.
    if (!e.Message().empty()) ::vemora::ShowMessage(UnicodeString(kExportFailed) + u"\r\n" + e.Message());
  }
  ShowCurrentPage();
}

// The five handlers from here on rebuild the report before they export and differ just in the
// filter they pass.
void TFormReportViewer::acrExporExcelXMLExecute(TComponent*) { RunExport(frxXLSXExport, true); }
void TFormReportViewer::acrExportODSExecute(TComponent*) { RunExport(frxODSExport, true); }
void TFormReportViewer::acrExportWordExecute(TComponent*) { RunExport(frxDOCXExport, true); }
void TFormReportViewer::acrExportPDFExecute(TComponent*) { RunExport(frxPDFExport, true); }
void TFormReportViewer::acExportXLSExecute(TComponent*) { RunExport(frxBIFFExport, true); }
// CSV writes the pages on screen as they are.
void TFormReportViewer::acrExportCSVExecute(TComponent*) { RunExport(frxCSVExport, false); }

}  // namespace vemora
