// What a Russian user meets of the desktop's own parts: Qt's dialogs in Russian, and the names
// the printer layer gives to the input trays a CUPS queue reports.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <filesystem>

#include "platform/forms/Application.h"
#include "platform/printers/CupsOptions_p.h"

namespace vemora {
namespace {

// The pictures go to the directory named by VEMORA_SCREENSHOT_DIR, or to the system's temporary
// directory when that is not set.
std::filesystem::path ScreenshotPath(const char* name) {
  if (const char* dir = std::getenv("VEMORA_SCREENSHOT_DIR")) return std::filesystem::path(dir) / name;
  return std::filesystem::temp_directory_path() / name;
}

TEST(QtDialogs, TheFileDialogSpeaksRussian) {
  Application();
  if (!Application().QtTranslationsLoaded()) GTEST_SKIP() << "Qt's translations (qt6-translations-l10n) are not installed";
  QStringList buttons;
  QString lookIn;
  bool grabbed = false;
  // Looks at the dialog once it is shown, takes its picture, then cancels it.
  QTimer::singleShot(300, [&] {
    auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dlg == nullptr) return;
    for (QAbstractButton* b : dlg->findChildren<QDialogButtonBox*>().value(0)->buttons()) buttons << b->text();
    // The label texts are joined into one string, so the check below can look for a word without
    // knowing which label holds it.
    for (QLabel* l : dlg->findChildren<QLabel*>()) lookIn += l->text() + u'|';
    grabbed = dlg->grab().save(QString::fromStdString(ScreenshotPath("file-dialog-ru.png").string()));
    dlg->reject();
  });
  // The dialog as the open dialog builds it: TOpenDialog itself cancels at once off screen.
  QFileDialog open(nullptr, QString(), QString::fromStdString(std::filesystem::temp_directory_path().string()));
  // Qt's own dialog is asked for because its buttons and labels are child widgets that
  // findChildren can reach.
  open.setOption(QFileDialog::DontUseNativeDialog, true);
  open.setNameFilter(QStringLiteral("Готовый отчет (*.za3)"));
  open.setAcceptMode(QFileDialog::AcceptOpen);
  EXPECT_EQ(open.exec(), QDialog::Rejected);
  EXPECT_TRUE(grabbed);
  // The ampersand marks the shortcut letter of a button, and the text is accepted with or without
  // it.
  EXPECT_TRUE(buttons.contains(QStringLiteral("&Открыть")) || buttons.contains(QStringLiteral("Открыть")))
      << buttons.join(u',').toStdString();
  EXPECT_TRUE(buttons.contains(QStringLiteral("&Отмена")) || buttons.contains(QStringLiteral("Отмена")))
      << buttons.join(u',').toStdString();
  EXPECT_TRUE(lookIn.contains(QStringLiteral("Имя файла")) || lookIn.contains(QStringLiteral("Файл")))
      << lookIn.toStdString();
}

TEST(QtDialogs, StandardButtonsSpeakRussian) {
  Application();
  if (!Application().QtTranslationsLoaded()) GTEST_SKIP() << "Qt's translations (qt6-translations-l10n) are not installed";
  QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes | QDialogButtonBox::No);
  // The shortcut mark is removed from the returned copy of the text, so the comparison does not
  // depend on whether a translation has one.
  EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove(u'&'), QStringLiteral("Отмена"));
  EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text().remove(u'&'), QStringLiteral("Да"));
  EXPECT_EQ(box.button(QDialogButtonBox::No)->text().remove(u'&'), QStringLiteral("Нет"));
}

TEST(CupsTrays, NamesAndCodesOfTheRegisteredKeywords) {
  struct Case {
    const char* Keyword;
    const char* Name;
    int Code;  // 0: the next code of the queue's own
  };
  const Case cases[] = {
      {"auto", "Автоматический выбор", 7}, {"manual", "Ручная подача", 4},  {"top", "Верхний лоток", 1},
      {"bottom", "Нижний лоток", 2},       {"large-capacity", "Лоток большой ёмкости", 11},
      {"tray-1", "Лоток 1", 0},            {"tray-12", "Лоток 12", 0},      {"main", "Основной лоток", 0},
      {"by-pass-tray", "Обходной лоток", 0}, {"roll-2", "Рулон 2", 0},      {"tray-", "", 0},
      {"vendor-special", "", 0},
  };
  // The first code to give to trays without a fixed one. CupsTrayCode takes it by reference and
  // moves it on when it uses it: "tray-1" gets 257, "tray-12" gets 258, and so on.
  int16_t next = 257;
  for (const Case& c : cases) {
    // A keyword ending in a number carries that number into the name. "tray-" without a number and
    // an unknown keyword give an empty name, yet they still receive a code below.
    EXPECT_EQ(UnicodeToUtf8(CupsTrayName(c.Keyword)), c.Name) << c.Keyword;
    // Worked out before the call, because CupsTrayCode changes next and a later reading would be
    // one too high.
    const int16_t expected = c.Code != 0 ? static_cast<int16_t>(c.Code) : next;
    EXPECT_EQ(CupsTrayCode(c.Keyword, next), expected) << c.Keyword;
  }
  // Seven rows have code 0, so the counter ends at 264; the five trays with fixed codes leave it
  // alone.
  EXPECT_EQ(next, 257 + 7) << "each tray without a code of its own got the next one";
}

TEST(CupsTrays, AnUnknownQueueOffersNothing) {
  TPrinterOptions o;
  // A leftover tray is put in first, so the empty list below shows that a failed query clears old
  // entries and does not merely add none.
  o.Trays.push_back({});
  EXPECT_FALSE(ReadCupsPrinterOptions("vemora-no-such-queue-23", o));
  EXPECT_TRUE(o.Trays.empty());
  EXPECT_TRUE(o.Media.empty());
}

}  // namespace
}  // namespace vemora
