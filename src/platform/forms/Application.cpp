#include "platform/forms/Application.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstdlib>

#include "platform/forms/QtText_p.h"

namespace vemora {

namespace {

// QApplication keeps references to argc and argv for its whole life.
int gArgc = 1;
char gArgv0[] = "vemora";
char* gArgv[] = {gArgv0, nullptr};

bool HasDisplay() {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
  };
  return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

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
  static QApplication* app = new QApplication(gArgc, gArgv);
  (void)app;
  FOwnsQApplication = true;
}

void TApplication::ProcessMessages() {
  if (QCoreApplication::instance() == nullptr) return;
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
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

TApplication& Application() {
  static TApplication app;
  app.Initialize();
  return app;
}

void ProcessMessages() { Application().ProcessMessages(); }

}  // namespace vemora
