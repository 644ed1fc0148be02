/*
 * Runs the colour, font, print and page setup dialogs modally with Qt widgets. Each Execute first
 * asks Answered, which lets an installed hook reply in the dialog's place, or reports a cancel
 * when there is no screen. Otherwise the colour, font and print dialogs are filled from the
 * object's fields, and the fields are written back only after the user accepts, so a cancel leaves
 * them as they were. The hook is shared by the whole process.
 */
#include "platform/forms/CommonDialogs.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QGuiApplication>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

#include "platform/forms/Application.h"
#include "platform/forms/DialogHost_p.h"
#include "platform/forms/Form.h"
#include "platform/forms/QtText_p.h"

namespace vemora {

namespace {

// The static is built on first call, so a hook can be set even while other globals are still being
// initialised.
TCommonDialogHook& Hook() {
  static TCommonDialogHook hook;
  return hook;
}

// Runs the hook, or says the dialog cannot be shown (no screen); otherwise the dialog is shown.
bool Answered(TCommonDialog& dialog, bool& result) {
  if (Hook()) {
    // The return value only says the matter is settled; acceptance or refusal travels in result.
    result = Hook()(dialog);
    return true;
  }
  Application();
  if (DialogNoScreen()) {
    result = false;
    return true;
  }
  return false;
}

}  // namespace

// Passing an empty hook brings the real dialogs back.
void SetCommonDialogHook(TCommonDialogHook hook) { Hook() = std::move(hook); }

bool TColorDialog::Execute() {
  bool result = false;
  if (Answered(*this, result)) return result;
  // Red sits in the lowest byte: 0x00FF8000 opens as red 0, green 128, blue 255. Bits above the
  // low 24 are ignored.
  QColorDialog dlg(QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF), DialogParentWindow());
  dlg.setOption(QColorDialog::DontUseNativeDialog, true);
  if (dlg.exec() != QDialog::Accepted) return false;
  const QColor c = dlg.selectedColor();
  Color = static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
          (static_cast<uint32_t>(c.blue()) << 16);
  return true;
}

bool TFontDialog::Execute() {
  bool result = false;
  if (Answered(*this, result)) return result;
  QFont initial(ToQString(FFont.Name()));
  // Qt needs a point size above zero, so an unset size opens as 10.
  initial.setPointSize(FFont.Size() > 0 ? FFont.Size() : 10);
  // The fs values are bit positions, hence the shift before testing.
  initial.setBold(FFont.Style() & (1u << fsBold));
  initial.setItalic(FFont.Style() & (1u << fsItalic));
  initial.setUnderline(FFont.Style() & (1u << fsUnderline));
  initial.setStrikeOut(FFont.Style() & (1u << fsStrikeOut));
  QFontDialog dlg(initial, DialogParentWindow());
  QFontDialog::FontDialogOptions options = QFontDialog::DontUseNativeDialog;
  if (Options & fdFixedPitchOnly) options |= QFontDialog::MonospacedFonts;
  if (Options & fdScalableOnly) options |= QFontDialog::ScalableFonts;
  dlg.setOptions(options);
  if (dlg.exec() != QDialog::Accepted) return false;
  const QFont f = dlg.selectedFont();
  int size = f.pointSize();
  // Limits apply after the choice, and a bound of zero is no bound. With 8 and 72, a chosen 96
  // becomes 72.
  if ((Options & fdLimitSize) && MinFontSize > 0 && size < MinFontSize) size = MinFontSize;
  if ((Options & fdLimitSize) && MaxFontSize > 0 && size > MaxFontSize) size = MaxFontSize;
  FFont.SetName(FromQString(f.family()));
  FFont.SetSize(size);
  TFontStyles style = 0;
  if (f.bold()) style |= 1u << fsBold;
  if (f.italic()) style |= 1u << fsItalic;
  if (f.underline()) style |= 1u << fsUnderline;
  if (f.strikeOut()) style |= 1u << fsStrikeOut;
  FFont.SetStyle(style);
  return true;
}

bool TPrintDialog::Execute() {
  bool result = false;
  if (Answered(*this, result)) return result;
  QPrinter printer;
  printer.setCopyCount(Copies > 0 ? Copies : 1);
  printer.setCollateCopies(Collate);
  QPrintDialog dlg(&printer, DialogParentWindow());
  QAbstractPrintDialog::PrintDialogOptions options;
  if (Options & poPrintToFile) options |= QAbstractPrintDialog::PrintToFile;
  if (Options & poPageNums) options |= QAbstractPrintDialog::PrintPageRange;
  if (Options & poSelection) options |= QAbstractPrintDialog::PrintSelection;
  options |= QAbstractPrintDialog::PrintCollateCopies;
  dlg.setOptions(options);
  if (MinPage > 0 || MaxPage > 0) dlg.setMinMax(MinPage, MaxPage);
  // A page range without a positive first page is not preset.
  if (PrintRange == prPageNums && FromPage > 0) {
    dlg.setPrintRange(QAbstractPrintDialog::PageRange);
    dlg.setFromTo(FromPage, ToPage);
  } else if (PrintRange == prSelection) {
    dlg.setPrintRange(QAbstractPrintDialog::Selection);
  }
  if (dlg.exec() != QDialog::Accepted) return false;
  Copies = printer.copyCount();
  Collate = printer.collateCopies();
  PrintToFile = !printer.outputFileName().isEmpty();
  // The page numbers change only when a range was chosen; any choice other than range or selection
  // counts as all pages.
  switch (dlg.printRange()) {
    case QAbstractPrintDialog::PageRange:
      PrintRange = prPageNums;
      FromPage = dlg.fromPage();
      ToPage = dlg.toPage();
      break;
    case QAbstractPrintDialog::Selection: PrintRange = prSelection; break;
    default: PrintRange = prAllPages; break;
  }
  return true;
}

bool TPrinterSetupDialog::Execute() {
  bool result = false;
  if (Answered(*this, result)) return result;
  QPrinter printer;
  QPageSetupDialog dlg(&printer, DialogParentWindow());
  return dlg.exec() == QDialog::Accepted;
}

}  // namespace vemora
