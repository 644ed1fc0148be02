/*
 * Shows message boxes and file dialogs with Qt, translating flags, button ids and filter strings
 * between the callers' form and Qt's. An installed hook answers in place of a dialog, and on a
 * platform without a screen an answer is returned at once instead of waiting for a user. Execute
 * wraps ExecuteDialog to supply a starting folder and to remember the folder of the chosen file.
 * The hooks and that folder are shared by the whole process.
 */
#include "platform/forms/Dialogs.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMessageBox>

#include "platform/forms/Application.h"
#include "platform/forms/Desktop.h"
#include "platform/forms/DialogHost_p.h"
#include "platform/forms/QtText_p.h"

namespace vemora {

namespace {

// The hook is created on first use, so it can be set during start-up regardless of the order in
// which other static objects are built.
TMessageBoxHook& MessageBoxHook() {
  static TMessageBoxHook hook;
  return hook;
}

TFileDialogHook& FileDialogHook() {
  static TFileDialogHook hook;
  return hook;
}

// The folder of the file last chosen in a file dialog of this session.
UnicodeString& LastDialogFolder() {
  static UnicodeString folder;
  return folder;
}

// "Text files|*.txt;*.csv|All|*.*" -> "Text files (*.txt *.csv);;All (*.*)".
QString QtFilter(const UnicodeString& filter, int filterIndex, QString* selected) {
  const QStringList parts = ToQString(filter).split(u'|');
  QStringList out;
  // Parts are read in pairs of name and patterns; a last name without patterns is dropped, as
  // "All" is in "Text|*.txt|All".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(u';', u' ');
    QString item = parts[i];
    // Qt takes the patterns from the brackets, so a name that already has some is cut at the first
    // one: "Text (*.txt)" with "*.txt;*.csv" becomes "Text (*.txt *.csv)".
    if (!item.contains(u'(')) item += QStringLiteral(" (") + patterns + u')';
    else item = item.section(u'(', 0, 0).trimmed() + QStringLiteral(" (") + patterns + u')';
    out << item;
    // filterIndex counts from 1: the second pair starts at i = 2, and 2 / 2 + 1 = 2.
    if (selected != nullptr && (i / 2) + 1 == filterIndex) *selected = item;
  }
  return out.join(QStringLiteral(";;"));
}

// The file dialog's list with its sizes and dates written the Russian way: Qt writes them in the
// desktop's locale, which the library does not follow.
class TRussianDatesModel : public QIdentityProxyModel {
 public:
  // "512 байт", "3,8 КБ", "12,0 МБ" (Qt's own units stay English whatever the locale).
  static QString SizeText(const QLocale& Russian, qint64 Size) {
    if (Size < 1024) return Russian.toString(Size) + QString::fromUtf16(u" байт");
    static const char16_t* const kUnits[] = {u" КБ", u" МБ", u" ГБ", u" ТБ"};
    double value = static_cast<double>(Size) / 1024;
    int unit = 0;
    // Stops at the last unit, so larger sizes just give larger numbers of it. 1536 bytes become
    // 1.5 and stay in the first unit; 1048576 bytes become 1024, then 1 in the second.
    for (; value >= 1024 && unit < 3; ++unit) value /= 1024;
    return Russian.toString(value, 'f', 1) + QString::fromUtf16(kUnits[unit]);
  }
  using QIdentityProxyModel::QIdentityProxyModel;
  // Rewrites only the displayed text of column 1, the size, and column 3, the date; folders keep
  // Qt's own size cell, and other roles pass through unchanged.
  QVariant data(const QModelIndex& index, int role) const override {
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || files == nullptr) return QIdentityProxyModel::data(index, role);
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    // The file system model understands only its own indexes, so the proxy's index is mapped back
    // before asking for size or date.
    const QModelIndex source = mapToSource(index);
    if (index.column() == 1 && !files->isDir(source)) return SizeText(russian, files->size(source));
    if (index.column() == 3) return russian.toString(files->lastModified(source), QStringLiteral("dd.MM.yyyy HH:mm"));
    return QIdentityProxyModel::data(index, role);
  }
};

}  // namespace

// Setting an empty hook brings the real dialogs back.
void SetMessageBoxHook(TMessageBoxHook hook) { MessageBoxHook() = std::move(hook); }
void SetFileDialogHook(TFileDialogHook hook) { FileDialogHook() = std::move(hook); }

int MessageBox(const UnicodeString& text, const UnicodeString& caption, uint32_t flags) {
  if (MessageBoxHook()) return MessageBoxHook()(text, caption, flags);
  Application();
  QMessageBox box(DialogParentWindow());
  box.setWindowTitle(ToQString(caption));
  box.setText(ToQString(text));
  // The second hexadecimal digit of flags picks the icon and the lowest one the set of buttons, so
  // the two are masked and switched on separately.
  switch (flags & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  struct Choice { QMessageBox::StandardButton button; int id; };
  std::vector<Choice> choices;
  switch (flags & 0x0F) {
    case MB_OKCANCEL: choices = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE:
      choices = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
      break;
    case MB_YESNOCANCEL:
      choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
      break;
    case MB_YESNO: choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: choices = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: choices = {{QMessageBox::Ok, IDOK}}; break;
  }
  // Without a screen nobody could press a button: the first one, the default, answers.
  if (DialogNoScreen()) return choices.front().id;
  QMessageBox::StandardButtons buttons;
  for (const Choice& c : choices) buttons |= c.button;
  box.setStandardButtons(buttons);
  const int pressed = box.exec();
  // exec() returns Qt's number of the pressed button, which the list of choices turns back into
  // the caller's id.
  for (const Choice& c : choices)
    if (c.button == pressed) return c.id;
  // Reached when the result is none of the offered buttons: a plain OK box answers IDOK, other
  // sets IDCANCEL, even where no Cancel button was shown.
  return (flags & 0x0F) == MB_OK ? IDOK : IDCANCEL;
}

void ShowMessage(const UnicodeString& text) {
  MessageBox(text, ApplicationTitle(), MB_OK);
}

TOpenDialog::TOpenDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}

bool TOpenDialog::Execute() {
  // A dialog without a folder of its own starts where the user last saved or opened a file.
  if (InitialDir.empty()) InitialDir = LastDialogFolder();
  const bool chosen = ExecuteDialog();
  // A cancelled dialog leaves the remembered folder alone. Files chosen by a hook count too, since
  // the hook is called inside ExecuteDialog.
  if (chosen && !FileName.empty()) {
    const QString folder = QFileInfo(ToQString(FileName)).absolutePath();
    if (!folder.isEmpty()) LastDialogFolder() = FromQString(folder);
  }
  return chosen;
}

bool TOpenDialog::ExecuteDialog() {
  if (FileDialogHook()) return FileDialogHook()(*this);
  Application();
  // Nobody could choose a file: cancelled, as the other dialogs are without a screen.
  if (DialogNoScreen()) return false;
  QFileDialog dlg(DialogParentWindow(), ToQString(Title), ToQString(InitialDir));
  // The proxy model below works only in Qt's own dialog, not in the desktop's native one. The
  // dialog is the model's parent and deletes it.
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  dlg.setProxyModel(new TRussianDatesModel(&dlg));
  QString selected;
  const QString filter = QtFilter(Filter, FilterIndex, &selected);
  if (!filter.isEmpty()) dlg.setNameFilter(filter);
  if (!selected.isEmpty()) dlg.selectNameFilter(selected);
  if (!DefaultExt.empty()) dlg.setDefaultSuffix(ToQString(DefaultExt));
  if (IsSave()) {
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    // Qt asks before overwriting by default, so the option is turned on exactly when
    // ofOverwritePrompt is missing.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, (Options & ofOverwritePrompt) == 0);
  } else {
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode((Options & ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  }
  if (!FileName.empty()) dlg.selectFile(ToQString(FileName));
  // Returns before anything is written back, so FileName and FilterIndex keep their values when
  // the user cancels.
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
  FileName = FromQString(dlg.selectedFiles().first());
  const QStringList filters = dlg.nameFilters();
  const qsizetype idx = filters.indexOf(dlg.selectedNameFilter());
  // Turns Qt's position, counted from 0, into the caller's index counted from 1; when the filter
  // is not found, FilterIndex stays as it was.
  if (idx >= 0) FilterIndex = static_cast<int>(idx) + 1;
  return true;
}

}  // namespace vemora
