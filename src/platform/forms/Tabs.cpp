/*
 * Backs the tab strip with a QTabBar. The bar itself holds the captions and the selection, while
 * Impl keeps the tabs' objects and the images, both matched to tabs by index, so adding or
 * deleting a tab changes the bar and the object list together and then sets the icons again. A
 * selection change reaches OnChange through the bar's currentChanged signal, and code that must
 * not fire it raises Silent around its call. Mouse releases go from the bar subclass to DoMouseUp.
 */
#include "platform/forms/Tabs.h"

#include <QBitmap>
#include <QIcon>
#include <QMouseEvent>
#include <QPixmap>
#include <QTabBar>

#include <vector>

#include "platform/forms/KeyCodes_p.h"
#include "platform/forms/QtText_p.h"
#include "platform/graphics/GraphicsPrivate_p.h"

namespace vemora {

namespace {

class TabBarWidget : public QTabBar {
 public:
  explicit TabBarWidget(TTabControl* owner) : FOwner(owner) {
    setIconSize(QSize(16, 16));
    setExpanding(false);
    setDrawBase(true);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // The bar finishes its own handling first, so OnMouseUp runs after it. A button other than
    // right or middle is reported as the left one.
    QTabBar::mouseReleaseEvent(e);
    TMouseButton b = mbLeft;
    if (e->button() == Qt::RightButton) b = mbRight;
    else if (e->button() == Qt::MiddleButton) b = mbMiddle;
    FOwner->DoMouseUp(b, ShiftStateOf(e->modifiers(), e->buttons()), e->position().toPoint().x(),
                      e->position().toPoint().y());
  }

 private:
  TTabControl* FOwner;
};

}  // namespace

struct TTabControl::Impl {
  TabBarWidget* Bar = nullptr;
  std::vector<void*> Objects;
  std::vector<QIcon> Images;
  bool Silent = false;  // changes made by code fire no OnChange
};

TTabControl::TTabControl(TWinControl* AParent) : TWinControl(AParent), FImpl(std::make_unique<Impl>()) {
  auto* bar = new TabBarWidget(this);
  FImpl->Bar = bar;
  QObject::connect(bar, &QTabBar::currentChanged, bar, [this](int) {
    if (!FImpl->Silent) DoChange();
  });
  SetWidget(bar);
}

TTabControl::~TTabControl() = default;

int TTabControl::TabCount() const { return FImpl->Bar->count(); }

int TTabControl::AddTab(const UnicodeString& Caption, void* Object) {
  // The first tab added to an empty QTabBar becomes current and emits currentChanged, which must
  // not pass for a user's choice.
  FImpl->Silent = true;
  const int i = FImpl->Bar->addTab(ToQString(Caption));
  FImpl->Silent = false;
  FImpl->Objects.push_back(Object);
  RefreshIcons();
  return i;
}

void TTabControl::DeleteTab(int Index) {
  if (Index < 0 || Index >= TabCount()) return;
  FImpl->Silent = true;
  FImpl->Bar->removeTab(Index);
  FImpl->Silent = false;
  FImpl->Objects.erase(FImpl->Objects.begin() + Index);
  // Images belong to positions, not to tabs: after tab 0 is deleted, the former tab 1 shows image
  // 0.
  RefreshIcons();
}

UnicodeString TTabControl::TabCaption(int Index) const { return FromQString(FImpl->Bar->tabText(Index)); }

void* TTabControl::TabObject(int Index) const {
  return Index >= 0 && Index < static_cast<int>(FImpl->Objects.size()) ? FImpl->Objects[static_cast<size_t>(Index)]
                                                                        : nullptr;
}

int TTabControl::TabIndex() const { return FImpl->Bar->currentIndex(); }

void TTabControl::SetTabIndex(int Index) {
  FImpl->Silent = true;
  FImpl->Bar->setCurrentIndex(Index);
  FImpl->Silent = false;
}

TRect TTabControl::TabRect(int Index) const {
  const QRect r = FImpl->Bar->tabRect(Index);
  // QRect::right() is the last pixel inside, while TRect ends one past it: left 10 and width 50
  // give Right 60, not 59.
  return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

int TTabControl::ImageCount() const { return static_cast<int>(FImpl->Images.size()); }

void TTabControl::AddImage(TBitmapCanvas& Picture, TColor TransparentColor) {
  QPixmap pixmap = QPixmap::fromImage(Picture.Impl().Image);
  pixmap.setMask(QBitmap::fromImage(Picture.Impl().Image.createMaskFromColor(ToQRgb(TransparentColor), Qt::MaskInColor)));
  FImpl->Images.emplace_back(pixmap);
  RefreshIcons();
}

void TTabControl::ClickTab(int Index) {
  // Silent stays false on this path, so the selection below fires OnChange, unlike in SetTabIndex.
  if (Index < 0 || Index >= TabCount() || Index == TabIndex()) return;
  FImpl->Bar->setCurrentIndex(Index);
}

void TTabControl::RefreshIcons() {
  for (int i = 0; i < TabCount(); ++i)
    FImpl->Bar->setTabIcon(i, i < ImageCount() ? FImpl->Images[static_cast<size_t>(i)] : QIcon());
}

}  // namespace vemora
