#pragma once
// The viewer window: connects to the project's database, reads the stored report template into
// its report, has it prepared and shows the prepared pages in the embedded preview; prints, and
// offers the exports on its tool bar and export menu (the XLS export sits behind an action that
// nothing in the window offers).

#include <memory>

#include "export/pdf/frxExportPDF.h"
#include "platform/db/SqlExpr.h"
#include "platform/forms/ActnList.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Form.h"
#include "platform/graphics/ImageList.h"
#include "export/csv/frxExportCSV.h"
#include "export/office/frxExportDOCX.h"
#include "export/office/frxExportODF.h"
#include "export/office/frxExportXLSX.h"
#include "export/xls/frxExportBIFF.h"
#include "preview/frxPreview.h"
#include "report/frxReport.h"

namespace vemora {

class TFormReportViewer : public TForm {
 public:
  // Builds the window and its components, then runs FormCreate (builds the database path and
  // connects; a failure is shown and creation goes on).
  explicit TFormReportViewer(TComponent* AOwner = nullptr);
  // FormDestroy: disconnects; then frees everything the window owns.
  ~TFormReportViewer() override;

  // Clears the report and loads the template stored in the database into it.
  void LoadReportFromDB();

  // ---- components ----
  TToolBar* tbarReport = nullptr;
  TToolButton* tbPrint = nullptr;
  TToolButton* tbExport = nullptr;
  TToolButton* tbExportDPF = nullptr;
  TToolButton* tbSep1 = nullptr;
  TToolButton* tbByWidth = nullptr;
  TToolButton* tbWholePage = nullptr;
  TStatusBar* stbarReport = nullptr;
  TfrxPreview* Preview = nullptr;
  std::unique_ptr<TfrxReport> frxReport;
  std::unique_ptr<TComponent> frxDBXComponents;
  std::unique_ptr<TSQLConnection> SQLConnection;
  // The PDF export with the settings it is created with (owned by the window).
  TfrxPDFExport* frxPDFExport = nullptr;
  std::unique_ptr<TImageList> ilImages32;
  TActionList* acListReport = nullptr;
  TPopupMenu* pupmExport = nullptr;
  TAction* acrPrint = nullptr;
  TAction* acExportXLS = nullptr;
  TAction* acrExporExcelXML = nullptr;
  TAction* acrExportWord = nullptr;
  TAction* acrExportODS = nullptr;
  TAction* acrExportCSV = nullptr;
  TAction* acrExportPDF = nullptr;
  TAction* acFit2Page = nullptr;
  TAction* acWidthPage = nullptr;
  // The export components (owned by the window, in the export-filter registry while it lives).
  TfrxXLSXExport* frxXLSXExport = nullptr;
  TfrxCSVExport* frxCSVExport = nullptr;
  TfrxDOCXExport* frxDOCXExport = nullptr;
  TfrxODSExport* frxODSExport = nullptr;
  TfrxBIFFExport* frxBIFFExport = nullptr;

  // ---- event handlers ----
  void FormActivate(TComponent* Sender);
  void FormCreate(TComponent* Sender);
  void FormDestroy(TComponent* Sender);
  void FormShow(TComponent* Sender);
  void FormKeyDown(TComponent* Sender, uint16_t& Key, TShiftState Shift);
  void FormMouseWheel(TComponent* Sender, TShiftState Shift, int WheelDelta, int MouseX, int MouseY, bool& Handled);
  void PreviewPageChanged(TComponent* Sender, int PageNo);
  void frxReportProgressStop(TfrxReport* Sender, TfrxProgressType ProgressType, int32_t Progress);
  void acrPrintExecute(TComponent* Sender);
  void acExportXLSExecute(TComponent* Sender);
  void acrExporExcelXMLExecute(TComponent* Sender);
  void acrExportWordExecute(TComponent* Sender);
  void acrExportODSExecute(TComponent* Sender);
  void acrExportCSVExecute(TComponent* Sender);
  void acrExportPDFExecute(TComponent* Sender);
  void acFit2PageExecute(TComponent* Sender);
  void acWidthPageExecute(TComponent* Sender);

  // The database file the window connects to.
  UnicodeString DatabasePath() const;

 private:
  // ALLUSERSPROFILE (/var/lib when unset or empty) + "/" + "Torvel/Vemora".
  UnicodeString GetDataFolder() const;
  // The ID of the template row; -1 when there is none or it is null.
  int GetReportId();
  // An export through Filter: prepared again first unless Prepare is false (a failed
  // preparation ends it); errors that escape the export are shown with the export message.
  // Without a filter the export reports that the format is not available.
  void RunExport(TfrxCustomExportFilter* Filter, bool Prepare);
  // The page on screen becomes the one the print and export dialogs offer as the current page.
  void MarkCurrentPage();
  // The status names the page on screen again.
  void ShowCurrentPage();
};

// The platform's standard display of an exception: a message box with its message.
void ShowExceptionMessage(const UnicodeString& Message);

}  // namespace vemora
