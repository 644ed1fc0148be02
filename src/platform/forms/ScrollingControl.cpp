/*
 * Builds a scrolling control from a frame with a paint area, two scroll bars and a corner, and
 * passes Qt's events on to the owning control. Painting goes through a bitmap kept between paints,
 * and just the exposed region is drawn again. Impl::Pos holds the scroll positions: a bar reports
 * the user's action through ScrollEvent and is then set to the stored position, which
 * SetScrollInfo and SetScrollPos change.
 */
#include "platform/forms/ScrollingControl.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include "platform/forms/KeyCodes_p.h"
#include "platform/forms/Cursors_p.h"
#include "platform/graphics/GraphicsPrivate_p.h"

namespace vemora {

namespace {

TShiftState MouseShift(const QMouseEvent& e) { return ShiftStateOf(e.modifiers(), e.buttons()); }

// For other buttons out is left unset, so it may be read only after true.
bool MouseButtonOf(Qt::MouseButton b, TMouseButton& out) {
  switch (b) {
    case Qt::LeftButton: out = mbLeft; return true;
    case Qt::RightButton: out = mbRight; return true;
    case Qt::MiddleButton: out = mbMiddle; return true;
    default: return false;
  }
}

class PaintAreaWidget : public QWidget {
 public:
  explicit PaintAreaWidget(TCustomScrollingControl* owner) : FOwner(owner) {
    // Without tracking, moves would arrive only while a button is held.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Tells Qt not to clear the background first; paintEvent covers the exposed region with the
    // bitmap.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  std::unique_ptr<TBitmapCanvas> Canvas;

  TBitmapCanvas& CanvasOfSize(int w, int h) {
    // Sides are raised to at least 1, so an area of 0 by 0 still has a canvas.
    if (!Canvas) Canvas = std::make_unique<TBitmapCanvas>(std::max(1, w), std::max(1, h));
    else if (Canvas->DeviceSize() != TSize{std::max(1, w), std::max(1, h)}) Canvas->Resize(std::max(1, w), std::max(1, h));
    return *Canvas;
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    TBitmapCanvas& canvas = CanvasOfSize(width(), height());
    TRegion clip;
    // Qt clips the painter below to this same region, so old pixels elsewhere in the bitmap do not
    // reach the screen. This matters after ScrollContents, which shifts the shown pixels but not
    // the bitmap.
    clip.Impl().Region = e->region();
    canvas.SetClipRegion(clip);
    FOwner->DoPaint(canvas);
    canvas.SetClipRegion(std::nullopt);
    QPainter p(this);
    p.drawImage(0, 0, canvas.Impl().Image);
  }
  void mousePressEvent(QMouseEvent* e) override {
    TMouseButton b;
    if (MouseButtonOf(e->button(), b))
      FOwner->DoMouseDown(b, MouseShift(*e), e->position().toPoint().x(), e->position().toPoint().y());
  }
  // Qt sends this event in place of the second press, so the press is reported here too, marked
  // with ssDouble. DoDblClick follows it for the left button only.
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    TMouseButton b;
    if (MouseButtonOf(e->button(), b))
      FOwner->DoMouseDown(b, MouseShift(*e) | ssDouble, e->position().toPoint().x(), e->position().toPoint().y());
    if (e->button() == Qt::LeftButton) FOwner->DoDblClick();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    FOwner->DoMouseMove(MouseShift(*e), e->position().toPoint().x(), e->position().toPoint().y());
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    TMouseButton b;
    if (MouseButtonOf(e->button(), b))
      FOwner->DoMouseUp(b, MouseShift(*e), e->position().toPoint().x(), e->position().toPoint().y());
  }
  void wheelEvent(QWheelEvent* e) override {
    const QPoint d = e->angleDelta();
    // Sideways movement counts only when there is no vertical one: (0, -120) gives -120 and (120,
    // 0) gives 120.
    const int delta = d.y() != 0 ? d.y() : d.x();
    const TShiftState shift = ShiftStateOf(e->modifiers(), e->buttons());
    // An ignored wheel event goes on to the parent widget, so an outer area can scroll instead.
    if (delta != 0 && FOwner->DoMouseWheel(shift, delta, e->position().toPoint().x(), e->position().toPoint().y()))
      e->accept();
    else
      e->ignore();
  }
  void keyPressEvent(QKeyEvent* e) override {
    uint16_t key = VirtualKeyOf(*e);
    // A key without a virtual code gets Qt's default handling, which passes it on to the parent.
    if (key == 0) {
      QWidget::keyPressEvent(e);
      return;
    }
    FOwner->DoKeyDown(key, ShiftStateOf(e->modifiers()));
    // Esc stays a dialog key: after the control has seen it, the window gets it too.
    if (key == VK_ESCAPE) e->ignore();
  }
  // Arrow keys and Tab stay with the control instead of moving the focus.
  bool focusNextPrevChild(bool) override { return false; }

 private:
  TCustomScrollingControl* FOwner;
};

class FrameWidget : public QFrame {
 public:
  explicit FrameWidget(TCustomScrollingControl* owner) : FOwner(owner) {}

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QFrame::resizeEvent(e);
    FOwner->DoResize();
  }

 private:
  TCustomScrollingControl* FOwner;
};

}  // namespace

// The widgets belong to Qt's parent tree under Frame, so these pointers free nothing. Bars and Pos
// are indexed by TScrollBarKind.
struct TCustomScrollingControl::Impl {
  FrameWidget* Frame = nullptr;
  PaintAreaWidget* Client = nullptr;
  QScrollBar* Bars[2] = {nullptr, nullptr};
  int Pos[2] = {0, 0};
};

TCustomScrollingControl::TCustomScrollingControl(TWinControl* AParent)
    : TWinControl(AParent), FImpl(std::make_unique<Impl>()) {
  auto* frame = new FrameWidget(this);
  frame->setFrameStyle(QFrame::NoFrame);
  auto* grid = new QGridLayout(frame);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  auto* client = new PaintAreaWidget(this);
  auto* h = new QScrollBar(Qt::Horizontal, frame);
  auto* v = new QScrollBar(Qt::Vertical, frame);
  auto* corner = new QWidget(frame);
  corner->setAutoFillBackground(true);
  corner->setFixedSize(v->sizeHint().width(), h->sizeHint().height());
  // The client was made without a parent; adding it to the layout makes it a child of the frame.
  grid->addWidget(client, 0, 0);
  grid->addWidget(v, 0, 1);
  grid->addWidget(h, 1, 0);
  grid->addWidget(corner, 1, 1);
  FImpl->Frame = frame;
  FImpl->Client = client;
  FImpl->Bars[sbHorizontal] = h;
  FImpl->Bars[sbVertical] = v;
  for (TScrollBarKind kind : {sbHorizontal, sbVertical}) {
    QScrollBar* bar = FImpl->Bars[kind];
    bar->setRange(0, 0);
    // The bars stay disabled until SetScrollInfo gives them something to scroll.
    bar->setEnabled(false);
    QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [this, kind, bar](int action) {
      TScrollCode code;
      switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: code = scLineDown; break;
        case QAbstractSlider::SliderSingleStepSub: code = scLineUp; break;
        case QAbstractSlider::SliderPageStepAdd: code = scPageDown; break;
        case QAbstractSlider::SliderPageStepSub: code = scPageUp; break;
        case QAbstractSlider::SliderToMinimum: code = scTop; break;
        case QAbstractSlider::SliderToMaximum: code = scBottom; break;
        case QAbstractSlider::SliderMove: code = scTrack; break;
        default: return;
      }
      // At this point Qt has moved the slider position but not yet the value, so track is where
      // the action would lead. From 10 with a page step of 20, a page down gives 30; if
      // ScrollEvent leaves Pos at 15, the bar ends at 15.
      const int track = bar->sliderPosition();
      ScrollEvent(kind, code, track);
      // The derived class decided the position; the bar shows that, not its own arithmetic.
      bar->setSliderPosition(FImpl->Pos[kind]);
    });
    QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [this, kind, bar] {
      // Ends a drag: after the scTrack events come the final position and then scEndScroll, which
      // carries 0.
      ScrollEvent(kind, scPosition, bar->sliderPosition());
      ScrollEvent(kind, scEndScroll, 0);
      bar->setSliderPosition(FImpl->Pos[kind]);
    });
  }
  // Resizing the frame calls DoResize, so FImpl is filled before the frame is handed over.
  SetWidget(frame);
}

// Defined here because unique_ptr needs the complete Impl to delete it.
TCustomScrollingControl::~TCustomScrollingControl() = default;

int TCustomScrollingControl::ClientWidth() const { return FImpl->Client->width(); }
int TCustomScrollingControl::ClientHeight() const { return FImpl->Client->height(); }

int TCustomScrollingControl::VerticalScrollBarWidth() {
  // Without an application there is no style to ask, so a fixed width is given.
  if (QApplication::instance() == nullptr) return 16;
  return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

void TCustomScrollingControl::SetBorder(bool ABorder) {
  FImpl->Frame->setFrameStyle(ABorder ? (QFrame::StyledPanel | QFrame::Sunken) : QFrame::NoFrame);
}

void TCustomScrollingControl::SetScrollInfo(TScrollBarKind Kind, int Max, int Page, int Position) {
  QScrollBar* bar = FImpl->Bars[Kind];
  // Signals stay blocked until the function returns, so changes made by code are not announced as
  // changes of the bar.
  const QSignalBlocker block(bar);
  // The thumb travels over Max - Page + 1 positions; with nothing to travel over the bar is
  // shown disabled.
  const int top = std::max(0, Max - std::max(0, Page));
  // Max 99 with Page 20 gives the range 0 to 79, which is 80 positions. It is set before the
  // value, which would otherwise be bounded by the old range.
  bar->setRange(0, top);
  bar->setPageStep(std::max(1, Page));
  bar->setSingleStep(1);
  // Max is the last index, not a count: with Max 99 a Page of 100 shows everything and disables
  // the bar.
  bar->setEnabled(Max > 0 && Max + 1 > Page);
  // Stored as given, while the bar bounds its value to the range, so callers should pass a
  // position within it for ScrollPos and the bar to agree.
  FImpl->Pos[Kind] = Position;
  bar->setValue(Position);
}

void TCustomScrollingControl::SetScrollPos(TScrollBarKind Kind, int Position) {
  QScrollBar* bar = FImpl->Bars[Kind];
  const QSignalBlocker block(bar);
  FImpl->Pos[Kind] = Position;
  bar->setValue(Position);
}

int TCustomScrollingControl::ScrollPos(TScrollBarKind Kind) const { return FImpl->Pos[Kind]; }

bool TCustomScrollingControl::ScrollBarEnabled(TScrollBarKind Kind) const { return FImpl->Bars[Kind]->isEnabled(); }

void TCustomScrollingControl::ScrollContents(int dx, int dy) {
  if (dx == 0 && dy == 0) return;
  // Shifts the shown pixels, right and down for positive values, and queues a paint for just the
  // strip this uncovers.
  FImpl->Client->scroll(dx, dy);
}

void TCustomScrollingControl::InvalidateClient() { FImpl->Client->update(); }

// Paints before returning, unlike InvalidateClient, which queues a paint that may be merged with
// others.
void TCustomScrollingControl::Repaint() { FImpl->Client->repaint(); }

void TCustomScrollingControl::SetCursor(TCursor ACursor) {
  if (ACursor == FCursor) return;
  FCursor = ACursor;
  FImpl->Client->setCursor(QtCursorOf(ACursor));
}

void TCustomScrollingControl::Paint(TCanvas& Canvas) {
  Canvas.Brush().SetColor(FColor);
  Canvas.Brush().SetStyle(bsSolid);
  // The size is taken from the canvas, not the control, so the fill also fits a canvas of another
  // size.
  const TSize s = Canvas.DeviceSize();
  Canvas.FillRect(TRect{0, 0, s.cx, s.cy});
}

}  // namespace vemora
