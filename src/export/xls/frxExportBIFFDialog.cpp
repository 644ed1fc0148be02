/*
 * Builds the workbook export's options dialog in code and carries the settings between it and a
 * TfrxBIFFExport. The constructor creates the controls at fixed positions and then calls
 * FormCreate for the captions, so that call has to come after them. frxShowBIFFExportDialog drives
 * one run: export to controls, modal display, password checks, controls back to export, then the
 * choice of file. Up to the end of the password checks the export is left alone, except that a
 * slave export has opening the result switched off.
 */
#include "export/xls/frxExportBIFFDialog.h"

#include <stdlib.h>
#include <unistd.h>

#include "export/common/frxrcExports.h"
#include "export/xls/frxExportBIFF.h"
#include "platform/forms/WindowTools.h"
#include "platform/rtl/SysUtils.h"
#include "report/Resources.h"
#include "report/Utils.h"
#include "report/frxReport.h"

namespace vemora {

namespace {


// A new empty file "fr....<ext>" in the temporary folder, made by mkstemps so no other user can
// have placed anything under that name.
UnicodeString NewTempFileWithExt(const UnicodeString& ext) {
  const std::string e = UnicodeToUtf8(ext);
  // mkstemps wants the six X directly before the suffix and the suffix length in bytes, so the
  // length is taken from the UTF-8 form: ".xls" gives 4. The folder is joined without a separator
  // and has to end in one.
  std::string tmpl = UnicodeToUtf8(frxTempFolderPath()) + "frXXXXXX" + e;
  const int fd = ::mkstemps(tmpl.data(), static_cast<int>(e.size()));
  if (fd < 0) return UnicodeString();
  ::close(fd);
  // mkstemps has written the real name over the X characters. The descriptor served only to create
  // the file, which stays on disk, empty, under this name.
  return Utf8ToUnicode(tmpl);
}

}  // namespace

TfrxBIFFExportDialog::TfrxBIFFExportDialog(TComponent* AOwner) : TfrxPageRangeDialog(AOwner) {
  SetName(u"frxBIFFExportDialog");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(366);
  SetClientHeight(398);
  SetFont(u"Tahoma", 8);
  SetKeyPreview(true);

  pc1 = Place(new TPageControl(this), 4, 4, 358, 356);
  tsGeneral = new TTabSheet(pc1);
  tsInfo = new TTabSheet(pc1);
  tsProt = new TTabSheet(pc1);
  TabSheet1 = new TTabSheet(pc1);

  MakePageRange(tsGeneral, {Rect(4, 4, 346, 121), Rect(12, 20, 165, 37), Rect(12, 40, 165, 57), Rect(12, 60, 102, 77),
                          Rect(104, 58, 330, 79), Rect(12, 82, 330, 111)});

  gbGroup = Place(new TGroupBox(tsGeneral), 4, 126, 342, 90);
  rbOriginal = Place(new TRadioButton(gbGroup), 12, 18, 318, 17);
  rbSingle = Place(new TRadioButton(gbGroup), 12, 40, 318, 17);
  rbChunks = Place(new TRadioButton(gbGroup), 12, 62, 230, 17);
  edChunk = Place(new TEdit(gbGroup), 250, 60, 80, 21);
  // The three radio buttons share gbGroup as parent, so checking one clears the others.
  rbOriginal->SetChecked(true);

  OpenCB = Place(new TCheckBox(tsGeneral), 12, 226, 330, 17);
  cbAutoCreateFile = Place(new TCheckBox(tsGeneral), 12, 248, 330, 17);

  // Each row holds the addresses of two member pointers, so the loop can create the controls and
  // store them in the members.
  struct InfoRow {
    TLabel** label;
    TEdit** edit;
  };
  const InfoRow rows[] = {{&lbTitle, &edTitle},       {&lbAuthor, &edAuthor},     {&lbKeywords, &edKeywords},
                          {&lbRevision, &edRevision}, {&lbAppName, &edAppName},   {&lbSubject, &edSubject},
                          {&lbCategory, &edCategory}, {&lbCompany, &edCompany},   {&lbManager, &edManager}};
  int top = 8;
  for (const InfoRow& r : rows) {
    *r.label = Place(new TLabel(tsInfo), 8, top + 3, 110, 16);
    *r.edit = Place(new TEdit(tsInfo), 122, top, 224, 21);
    top += 26;
  }
  // Nine rows of 26 from 8 leave top at 242, so the memo gets 318 - 242 = 76 in height; another
  // row would shrink it by 26.
  lbComment = Place(new TLabel(tsInfo), 8, top + 3, 110, 16);
  edComment = Place(new TMemo(tsInfo), 122, top, 224, 318 - top);

  lbPass = Place(new TLabel(tsProt), 8, 11, 110, 16);
  edPass1 = Place(new TEdit(tsProt), 122, 8, 224, 21);
  lbPassConf = Place(new TLabel(tsProt), 8, 39, 110, 16);
  edPass2 = Place(new TEdit(tsProt), 122, 36, 224, 21);
  lbPassInfo = Place(new TLabel(tsProt), 8, 68, 338, 64);
  lbPassInfo->SetAutoSize(false);
  lbPassInfo->SetWordWrap(true);
  // What is typed stays masked: the password never shows on screen.
  edPass1->SetPasswordChar(u'*');
  edPass2->SetPasswordChar(u'*');

  cbPreciseQuality = Place(new TCheckBox(TabSheet1), 12, 12, 330, 17);
  cbPictures = Place(new TCheckBox(TabSheet1), 12, 34, 330, 17);
  cbGridLines = Place(new TCheckBox(TabSheet1), 12, 56, 330, 17);
  cbFit = Place(new TCheckBox(TabSheet1), 12, 78, 330, 17);
  cbDelEmptyRows = Place(new TCheckBox(TabSheet1), 12, 100, 330, 17);
  cbFormulas = Place(new TCheckBox(TabSheet1), 12, 122, 330, 17);
  // Starting values only: frxShowBIFFExportDialog sets all four again from the export.
  for (TCheckBox* cb : {cbPreciseQuality, cbPictures, cbGridLines, cbFit}) cb->SetChecked(true);

  OkB = Place(new TButton(this), 202, 366, 75, 25);
  OkB->SetDefault(true);
  OkB->SetModalResult(mrOk);
  CancelB = Place(new TButton(this), 284, 366, 75, 25);
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);

  sd = new TSaveDialog(this);
  sd->Options = ofHideReadOnly | ofNoChangeDir;
  sd->DefaultExt = u"xls";
  sd->Filter = u"Microsoft Excel 97/2000/XP (*.xls)|*.xls|All files|*.*";

  pc1->SetActivePage(tsGeneral);
  OnKeyDown = [](TComponent*, uint16_t& Key, TShiftState) {
    if (Key == VK_F1) frxResources().Help(u"TfrxBIFFExportDialog");
  };
  FormCreate();
}

TfrxBIFFExportDialog::~TfrxBIFFExportDialog() = default;

void TfrxBIFFExportDialog::FormCreate() {
  // The export texts are registered before the first frxGet below asks for one.
  frxRegisterExportResources();
  SetCaption(frxGet(9182));
  OkB->SetCaption(frxGet(1));
  CancelB->SetCaption(frxGet(2));
  tsGeneral->SetCaption(frxGet(9173));
  PageRangeCaptions();
  gbGroup->SetCaption(frxGet(9157));
  rbOriginal->SetCaption(frxGet(9158));
  rbSingle->SetCaption(frxGet(9156));
  rbChunks->SetCaption(frxGet(9159));
  OpenCB->SetCaption(frxGet(8008));
  cbAutoCreateFile->SetCaption(frxGet(9152));
  tsInfo->SetCaption(frxGet(9174));
  lbTitle->SetCaption(frxGet(9171));
  lbAuthor->SetCaption(frxGet(9162));
  lbKeywords->SetCaption(frxGet(9164));
  lbRevision->SetCaption(frxGet(9165));
  lbAppName->SetCaption(frxGet(9167));
  lbSubject->SetCaption(frxGet(9168));
  lbCategory->SetCaption(frxGet(9169));
  lbCompany->SetCaption(frxGet(9170));
  lbManager->SetCaption(frxGet(9172));
  lbComment->SetCaption(frxGet(9163));
  tsProt->SetCaption(frxGet(9175));
  lbPass->SetCaption(frxGet(9176));
  lbPassInfo->SetCaption(frxGet(9177));
  lbPassConf->SetCaption(frxGet(9178));
  TabSheet1->SetCaption(frxGet(9153));
  cbPreciseQuality->SetCaption(frxGet(8502));
  cbPictures->SetCaption(frxGet(8002));
  cbGridLines->SetCaption(frxGet(9155));
  cbFit->SetCaption(frxGet(9181));
  cbDelEmptyRows->SetCaption(frxGet(9183));
  cbFormulas->SetCaption(frxGet(9184));
  if (UseRightToLeftAlignment(*this)) FlipChildren(*this, true);
}

TModalResult frxShowBIFFExportDialog(TfrxBIFFExport& Export) {
  // The dialog lives on the stack and is gone on return, so whatever is needed from its controls
  // has to be read before that.
  TfrxBIFFExportDialog dialog(nullptr);
  // A slave export neither opens its result nor asks for a file: the check box is disabled here,
  // and the function returns below before the save dialog.
  if (Export.SlaveExport()) {
    dialog.OpenCB->SetEnabled(false);
    Export.SetOpenAfterExport(false);
  }
  if (Export.OverwritePrompt()) dialog.sd->Options |= ofOverwritePrompt;
  // A slave export keeps its name even if that is empty; otherwise an empty name is replaced by
  // one proposed from the report.
  if (!Export.FileName().empty() || Export.SlaveExport()) {
    dialog.sd->FileName = Export.FileName();
  } else {
    dialog.sd->FileName = frxProposedExportFileName(Export.Report(), u"." + dialog.sd->DefaultExt);
  }
  if (!Export.SlaveExport()) dialog.OpenCB->SetChecked(Export.OpenAfterExport());
  dialog.cbGridLines->SetChecked(Export.GridLines());
  dialog.cbPictures->SetChecked(Export.Pictures());
  dialog.cbFit->SetChecked(Export.FitPages());
  dialog.cbDelEmptyRows->SetChecked(Export.DeleteEmptyRows());
  dialog.cbFormulas->SetChecked(Export.ExportFormulas());
  // The number is reduced to yes or no at the limit 2.0, and storing writes 2.0 or 10.0. An export
  // set to 5.0 shows an unchecked box and comes back as 10.0; one set to 1.0 comes back as 2.0.
  dialog.cbPreciseQuality->SetChecked(Export.Inaccuracy() <= 2.0);
  // The original layout means neither a single sheet nor chunks. Chunks are tested last and so win
  // if both are set: SingleSheet true with ChunkSize 100 ends with rbChunks checked.
  dialog.rbOriginal->SetChecked(!Export.SingleSheet() && Export.ChunkSize() == 0);
  if (Export.SingleSheet()) dialog.rbSingle->SetChecked(true);
  if (Export.ChunkSize() > 0) dialog.rbChunks->SetChecked(true);
  // Without a chunk size, 50 is only a suggestion: the field is read back only if rbChunks is
  // checked.
  dialog.edChunk->SetText(Export.ChunkSize() > 0 ? IntToStr(Export.ChunkSize()) : UnicodeString(u"50"));
  dialog.LoadPageRange(Export);
  dialog.edTitle->SetText(Export.Title());
  dialog.edAuthor->SetText(Export.Author());
  dialog.edKeywords->SetText(Export.Keywords());
  dialog.edRevision->SetText(Export.Revision());
  dialog.edAppName->SetText(Export.AppName());
  dialog.edSubject->SetText(Export.Subject());
  dialog.edCategory->SetText(Export.Category());
  dialog.edCompany->SetText(Export.Company());
  dialog.edManager->SetText(Export.Manager());
  dialog.edComment->SetText(Export.Comment());

  const TModalResult shown = static_cast<TModalResult>(dialog.ShowModal());
  if (shown != mrOk) return shown;
  const UnicodeString password = dialog.edPass1->Text();
  // Two empty fields also match, and an empty password is then stored. A mismatch ends the run
  // with mrCancel; the dialog is not shown again.
  if (password != dialog.edPass2->Text()) {
    MessageBox(frxGet(9179), frxGet(9182), MB_OK | MB_ICONERROR);
    return mrCancel;
  }
  // The workbook encryption takes 255 characters at most: a longer password is refused in
  // words rather than cut short, which would lock the file with a password nobody typed.
  if (static_cast<int>(password.size()) > TfrxBIFFExport::kMaxPasswordLength) {
    MessageBox(Format(frxGet(9180), {Variant(static_cast<int32_t>(password.size())),
                                     Variant(TfrxBIFFExport::kMaxPasswordLength)}),
               frxGet(9182), MB_OK | MB_ICONERROR);
    return mrCancel;
  }

  dialog.StorePageRange(Export);
  Export.SetOpenAfterExport(!Export.SlaveExport() && dialog.OpenCB->Checked());
  Export.SetGridLines(dialog.cbGridLines->Checked());
  Export.SetPictures(dialog.cbPictures->Checked());
  Export.SetFitPages(dialog.cbFit->Checked());
  Export.SetDeleteEmptyRows(dialog.cbDelEmptyRows->Checked());
  Export.SetExportFormulas(dialog.cbFormulas->Checked());
  // Only the single sheet has a flag of its own; the original layout is stored as false here and a
  // chunk size of 0 below.
  Export.SetSingleSheet(dialog.rbSingle->Checked());
  Export.SetTitle(dialog.edTitle->Text());
  Export.SetAuthor(dialog.edAuthor->Text());
  Export.SetKeywords(dialog.edKeywords->Text());
  Export.SetRevision(dialog.edRevision->Text());
  Export.SetAppName(dialog.edAppName->Text());
  Export.SetSubject(dialog.edSubject->Text());
  Export.SetCategory(dialog.edCategory->Text());
  Export.SetCompany(dialog.edCompany->Text());
  Export.SetManager(dialog.edManager->Text());
  Export.SetComment(dialog.edComment->Text());
  Export.SetPassword(password);
  // The chunk size stays 0 unless rbChunks is checked. Text that is no number becomes 0 and a
  // negative one is raised to 0, so "abc" or "-5" gives the layout of rbOriginal.
  int64_t chunk = 0;
  if (dialog.rbChunks->Checked()) chunk = StrToIntDef(dialog.edChunk->Text(), 0);
  Export.SetChunkSize(chunk < 0 ? 0 : chunk);
  Export.SetInaccuracy(dialog.cbPreciseQuality->Checked() ? 2.0 : 10.0);

  if (Export.SlaveExport()) return mrOk;
  if (!Export.DefaultPath().empty()) dialog.sd->InitialDir = Export.DefaultPath();
  if (dialog.cbAutoCreateFile->Checked()) {
    Export.SetFileName(NewTempFileWithExt(Export.DefaultExt()));
    return mrOk;
  }
  // Cancelling here drops the export but keeps the options stored above; only the file name stays
  // as it was.
  if (!dialog.sd->Execute()) return mrCancel;
  Export.SetFileName(dialog.sd->FileName);
  return mrOk;
}

}  // namespace vemora
