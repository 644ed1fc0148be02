/*
 * Keeps the content widget of a scroll area large enough for the controls in it. ScrollContent
 * watches its children and measures again through Fit when one changes its place, size or
 * visibility, and the scroll area does the same when the box is resized.
 */
#include "platform/forms/ScrollBox.h"

#include <algorithm>

#include <QChildEvent>
#include <QEvent>
#include <QScrollArea>

namespace vemora {

namespace {

// The area inside the scroll box: as large as the box or as the controls in it reach.
class ScrollContent : public QWidget {
 public:
  explicit ScrollContent(QScrollArea* area) : FArea(area) {}
  void Fit() {
    // Starting from the viewport keeps the content from being smaller than the visible part.
    int w = FArea->viewport()->width(), h = FArea->viewport()->height();
    for (QObject* o : children())
      if (auto* c = qobject_cast<QWidget*>(o); c != nullptr && !c->isHidden()) {
        // right() is the last column inside the control, hence the + 1: at x 90 with width 50 it
        // is 139, so w becomes 140.
        w = std::max(w, c->geometry().right() + 1);
        h = std::max(h, c->geometry().bottom() + 1);
      }
    if (size() != QSize(w, h)) resize(w, h);
  }

 protected:
  bool event(QEvent* e) override {
    // The filter is what reports the child's later moves and size changes to eventFilter.
    if (e->type() == QEvent::ChildAdded) static_cast<QChildEvent*>(e)->child()->installEventFilter(this);
    if (e->type() == QEvent::ChildAdded || e->type() == QEvent::ChildRemoved || e->type() == QEvent::LayoutRequest)
      Fit();
    return QWidget::event(e);
  }
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Move || e->type() == QEvent::Resize || e->type() == QEvent::Show ||
        e->type() == QEvent::Hide)
      Fit();
    return QWidget::eventFilter(watched, e);
  }

 private:
  QScrollArea* FArea;
};

class ScrollAreaWidget : public QScrollArea {
 public:
  ScrollAreaWidget() {
    FContent = new ScrollContent(this);
    setWidget(FContent);
    // Otherwise the scroll area would size the content itself and work against Fit.
    setWidgetResizable(false);
  }
  ScrollContent* Content() const { return FContent; }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QScrollArea::resizeEvent(e);
    FContent->Fit();
  }

 private:
  ScrollContent* FContent;
};

}  // namespace

TScrollBox::TScrollBox(TWinControl* AParent) : TWinControl(AParent) { SetWidget(new ScrollAreaWidget); }

QWidget* TScrollBox::ClientWidget() const {
  auto* w = static_cast<ScrollAreaWidget*>(Widget());
  return w != nullptr ? w->Content() : nullptr;
}

}  // namespace vemora
