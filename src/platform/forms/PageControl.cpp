/*
 * Maps a page control onto a QTabWidget, which holds the captions, the page order and the current
 * page. The sheets keep no copy of these: they find their tab by its widget each time. A sheet
 * adds itself as the last tab while it is constructed.
 */
#include "platform/forms/PageControl.h"

#include <QTabWidget>

#include "platform/forms/QtText_p.h"

namespace vemora {

TTabSheet::TTabSheet(TPageControl* APageControl) : TWinControl(APageControl), FPageControl(APageControl) {
  // The widget has to exist before AddSheet, which hands it to the tab widget.
  SetWidget(new QWidget);
  APageControl->AddSheet(this);
}

UnicodeString TTabSheet::Caption() const {
  auto* tabs = static_cast<QTabWidget*>(FPageControl->Widget());
  const int i = tabs ? tabs->indexOf(Widget()) : -1;
  return i >= 0 ? FromQString(tabs->tabText(i)) : UnicodeString();
}

void TTabSheet::SetCaption(const UnicodeString& v) {
  auto* tabs = static_cast<QTabWidget*>(FPageControl->Widget());
  const int i = tabs ? tabs->indexOf(Widget()) : -1;
  if (i >= 0) tabs->setTabText(i, ToQString(v));
}

TPageControl::TPageControl(TWinControl* AParent) : TWinControl(AParent) { SetWidget(new QTabWidget); }

void TPageControl::AddSheet(TTabSheet* Sheet) {
  if (auto* tabs = static_cast<QTabWidget*>(Widget())) tabs->addTab(Sheet->Widget(), QString());
}

int TPageControl::PageCount() const {
  auto* tabs = static_cast<QTabWidget*>(Widget());
  return tabs ? tabs->count() : 0;
}

TTabSheet* TPageControl::ActivePage() const {
  auto* tabs = static_cast<QTabWidget*>(Widget());
  if (!tabs || tabs->currentIndex() < 0) return nullptr;
  QWidget* current = tabs->currentWidget();
  // Qt knows only the page's widget, so the sheet is found by comparing widgets; components of
  // other kinds are passed over.
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* sheet = dynamic_cast<TTabSheet*>(Components(i)); sheet && sheet->Widget() == current) return sheet;
  return nullptr;
}

void TPageControl::SetActivePage(TTabSheet* Page) {
  auto* tabs = static_cast<QTabWidget*>(Widget());
  // A null Page leaves the current page as it is.
  if (tabs && Page) tabs->setCurrentWidget(Page->Widget());
}

}  // namespace vemora
