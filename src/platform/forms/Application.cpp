#include "platform/forms/Application.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <cstdlib>
#include <exception>

#include "platform/forms/Desktop.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/QtText_p.h"
#include "platform/rtl/Exception.h"

namespace vemora {

namespace {

// QApplication keeps references to argc and argv for its whole life.
int gArgc = 1;
char gArgv0[] = "vemora";
char* gArgv[] = {gArgv0, nullptr};

// The file dialogs' type column: Qt 6 asks these under a context its Russian catalogue lacks.
class TFileTypeTranslator : public QTranslator {
 public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* sourceText, const char* = nullptr, int = -1) const override {
    if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return {};
    static const struct {
      const char* source;
      const char16_t* text;
    } kTexts[] = {{"Folder", u"Папка"},   {"File Folder", u"Папка"}, {"File", u"Файл"}, {"%1 File", u"Файл %1"},
                  {"Drive", u"Диск"},     {"Shortcut", u"Ярлык"},    {"Alias", u"Ярлык"}, {"Unknown", u"Неизвестно"}};
    for (const auto& t : kTexts)
      if (qstrcmp(sourceText, t.source) == 0) return QString::fromUtf16(t.text);
    return {};
  }
};

bool HasDisplay() {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
  };
  return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

// The Qt application the library makes when the host has none. Its notify is the one place
// where every Qt event reaches a handler of ours (event overrides, event filters, the slots of
// signals a widget emits while handling an event, timers, posted calls).
class TQtApplication : public QApplication {
 public:
  TQtApplication(int& argc, char** argv) : QApplication(argc, argv) {}

  bool notify(QObject* receiver, QEvent* event) override {
    UnicodeString message;
    try {
      return QApplication::notify(receiver, event);
    } catch (const Exception& e) {
      message = e.Message();
    } catch (const std::exception& e) {
      message = Utf8ToUnicode(e.what());
    }
    // Shown outside the catch block: the box runs an event loop of its own.
    Application().HandleException(message);
    return true;
  }
};

}  // namespace

QString MapFontFamily(const QString& family) {
  const QString f = family.trimmed();
  if (f.compare(u"Arial", Qt::CaseInsensitive) == 0) return QStringLiteral("Liberation Sans");
  if (f.compare(u"Times New Roman", Qt::CaseInsensitive) == 0) return QStringLiteral("Liberation Serif");
  if (f.compare(u"Courier New", Qt::CaseInsensitive) == 0) return QStringLiteral("Liberation Mono");
  if (f.compare(u"Tahoma", Qt::CaseInsensitive) == 0 || f.compare(u"MS Sans Serif", Qt::CaseInsensitive) == 0)
    return QStringLiteral("DejaVu Sans");
  return f;
}

void TApplication::Initialize() {
  if (QCoreApplication::instance() != nullptr) return;
  if (!HasDisplay()) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Deliberately never deleted: windows of the host may outlive any point where the library
  // could tear Qt down, and the pointer stays reachable for leak checkers.
  static QApplication* app = new TQtApplication(gArgc, gArgv);
  (void)app;
  FOwnsQApplication = true;
  LoadQtTranslations();
}

void TApplication::LoadQtTranslations() {
  // Like every text of the library, Qt's own texts are Russian whatever the desktop's locale.
  const QLocale russian(QLocale::Russian, QLocale::Russia);
  QLocale::setDefault(russian);
  const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // Never deleted: installed translators must live as long as the application.
  auto* base = new QTranslator(qApp);
  if (base->load(russian, QStringLiteral("qtbase"), QStringLiteral("_"), dir)) {
    QCoreApplication::installTranslator(base);
    FQtTranslations = true;
  } else {
    delete base;
  }
  QCoreApplication::installTranslator(new TFileTypeTranslator(qApp));
}

void TApplication::ShowException(const UnicodeString& Message) {
  MessageBox(Message, ApplicationTitle(), MB_OK | MB_ICONERROR);
}

void TApplication::HandleException(const UnicodeString& Message) {
  try {
    if (OnException) OnException(Message);
    else ShowException(Message);
  } catch (...) {
    // A failing display must not take the event loop down with it.
  }
}

void TApplication::ProcessMessages() {
  if (QCoreApplication::instance() == nullptr) return;
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::Minimize() {
  if (qApp == nullptr) return;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->isWindow()) w->setWindowState(w->windowState() | Qt::WindowMinimized);
}

void TApplication::Restore() {
  if (qApp == nullptr) return;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->isWindow()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
}

UnicodeString TApplication::ExeName() const {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? UnicodeString() : Utf8ToUnicode(p.string());
}

int TApplication::ScreenPixelsPerInch() {
  Initialize();
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return 96;
  const int dpi = static_cast<int>(screen->logicalDotsPerInch() + 0.5);
  return dpi > 0 ? dpi : 96;
}

void TApplication::PopModalForm(TForm* form) {
  auto it = std::find(FModalForms.rbegin(), FModalForms.rend(), form);
  if (it != FModalForms.rend()) FModalForms.erase(std::next(it).base());
}

const TClassInfo& TApplication::StaticClassInfo() {
  static const TClassInfo* info =
      TClassBuilder<TApplication>("TApplication", &TComponent::StaticClassInfo()).Factory(nullptr).Build();
  return *info;
}

TApplication& ApplicationObject() {
  // Never destroyed: the windows it owns may outlive the Qt application at exit.
  static TApplication* app = new TApplication();
  return *app;
}

TApplication& Application() {
  TApplication& app = ApplicationObject();
  app.Initialize();
  return app;
}

void ProcessMessages() { Application().ProcessMessages(); }

}  // namespace vemora
