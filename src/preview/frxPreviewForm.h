#pragma once
// The standalone preview window: a top-level window around a preview control, with a tool bar
// (print, open, save and export menu, quick exports, find, zoom box, full screen, outline and
// thumbnails, page settings, page editing, page navigation, close), a status bar and context
// menus. A report opens it for itself when no preview control is attached to it; the hosted
// preview calls back into it to keep the tool states, the zoom box and the close button in step.

#include <cstdint>

#include "platform/forms/ComCtrls.h"
#include "platform/forms/Form.h"
#include "platform/forms/StdCtrls.h"
#include "preview/ToolBarControls.h"

namespace vemora {

class TfrxPreview;
class TfrxReport;
class TfrxCustomExportFilter;

class TfrxPreviewForm : public TForm {
 public:
  // Builds the window and its preview (FormCreate); the report is linked later, then Init.
  explicit TfrxPreviewForm(TComponent* AOwner);
  ~TfrxPreviewForm() override;

  // Configures the window from the report's preview options: the preview's Init, window state,
  // zoom, tool visibility, the export menu from the registered export filters, the caption and
  // the context menu.
  void Init();
  // A hint goes to panel 2 (unless it and panel 2 are both empty), anything else to panel 1;
  // pending messages are then processed.
  void SetMessageText(const UnicodeString& Value, bool IsHint = false);
  // Enters or leaves full-screen mode.
  void SwitchToFullScreen();
  // Enables the tools by the preview's running state and page count.
  void RefreshToolState();
  // The zoom box shows the preview's zoom in whole percent (halves to even) with "%".
  void ShowZoomInBox();

  bool FreeOnClose() const { return FFreeOnClose; }
  void SetFreeOnClose(bool v) { FFreeOnClose = v; }
  TfrxPreview* Preview() const { return FPreview; }
  // The hosted preview's report.
  TfrxReport* Report() const;
  bool FullScreen() const { return FFullScreen; }
  // The registered PDF and mail exports Init found (none when absent).
  TfrxCustomExportFilter* PDFExport() const { return FPDFExport; }
  TfrxCustomExportFilter* EmailExport() const { return FEmailExport; }

  // ---- controls ----
  TToolBar* ToolBar;
  TToolButton* PrintB;
  TToolButton* OpenB;
  TToolButton* SaveB;
  TToolButton* PdfB;
  TToolButton* EmailB;
  TToolButton* FindB;
  TToolButton* Sep1;
  TToolButton* ZoomPlusB;
  TfrxTBPanel* Sep3;
  TfrxComboBox* ZoomCB;
  TToolButton* ZoomMinusB;
  TToolButton* FullScreenBtn;
  TToolButton* Sep2;
  TToolButton* OutlineB;
  TToolButton* ThumbB;
  TToolButton* PageSettingsB;
  TToolButton* DesignerB;
  TToolButton* Sep5;
  TToolButton* FirstB;
  TToolButton* PriorB;
  TfrxTBPanel* Sep4;
  TEdit* PageE;
  TLabel* OfNL;
  TToolButton* NextB;
  TToolButton* LastB;
  TfrxTBPanel* frTBPanel1;
  TButton* CancelB;
  TStatusBar* StatusBar;
  TPopupMenu* ExportPopup;
  TPopupMenu* HiddenMenu;
  TMenuItem* Showtemplate1;
  TPopupMenu* RightMenu;
  TMenuItem* CollapseMI;
  TMenuItem* ExpandMI;
  TMenuItem* N1;

  // ---- handlers (public so that they can be run as the user runs them) ----
  // The zoom box's choice (also Enter in the box).
  void ZoomCBClick();
  void ZoomPlusBClick();
  void ZoomMinusBClick();
  // Enter in the page-number box; a text that is no 32-bit number raises EConvertError.
  void PageEClick();
  // Cancels a running preparation, else closes the window.
  void CancelBClick();
  void PrintBClick();
  void OpenBClick();
  void SaveBClick();
  void PdfBClick();
  void EmailBClick();
  void FindBClick();
  void OutlineBClick();
  void ThumbBClick();
  void PageSettingsBClick();
  void DesignerBClick();
  void FirstBClick();
  void PriorBClick();
  void NextBClick();
  void LastBClick();
  // Exports with the filter at the item's registry position (its tag).
  void ExportMenuItemClick(TComponent* Sender);
  void CollapseMIClick();
  void ExpandMIClick();
  void PageChangedInPreview(int PageNo);
  void PreviewDoubleClick();
  void FormKeyDown(uint16_t& Key, TShiftState Shift);
  void FormResize();
  // Whether a group header of the report has DrillDown set.
  bool ReportHasDrillDown() const;

 private:
  void FormCreate();
  void FormClose(TCloseAction& Action);
  void SetControlsEnabled(TToolButton* Button, bool Enabled);
  // The zoom box handling after the zoom changed: the page kept, the box updated.
  void ApplyZoom(const std::function<void()>& Change);
  void SetDrillDown(bool Expand);
  void BuildRightMenu();

  bool FFreeOnClose = false;
  TfrxPreview* FPreview = nullptr;
  TFormBorderStyle FOldBS = bsSizeable;
  TWindowState FOldState = wsNormal;
  bool FFullScreen = false;
  TfrxCustomExportFilter* FPDFExport = nullptr;
  TfrxCustomExportFilter* FEmailExport = nullptr;
};

// Installs the window as the one reports open when no preview is attached to them
// (frxPreviewFormHooks). Idempotent.
void frxRegisterPreviewForm();

}  // namespace vemora
