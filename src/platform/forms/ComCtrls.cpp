/*
 * Implements alignment, a custom control, a splitter, a tree, menus, a tool bar, a status bar and
 * hints on top of Qt widgets. The wrapper objects create their Qt counterparts, and Qt signals or
 * event overrides call back into the wrapper, which runs the handler assigned to it. Qt objects
 * are often held as untyped pointers and cast back here, so a cast is right only for the kind of
 * object the constructor made. Menu items and tool buttons can be bound to an action, which then
 * takes precedence over their own click handler.
 */
#include "platform/forms/ComCtrls.h"

#include <algorithm>
#include <functional>

#include <QApplication>
#include <QCoreApplication>
#include <QMetaObject>
#include <QCursor>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>

#include "platform/forms/KeyCodes_p.h"
#include "platform/forms/QtText_p.h"
#include "platform/graphics/GraphicsPrivate_p.h"
#include "platform/graphics/ImageList.h"

namespace vemora {

// ---- alignment -------------------------------------------------------------------------------

namespace {

// Dynamic property in which a widget carries its TAlign as an int. Realign skips children that do
// not have it.
const char* const kAlignProperty = "vemoraAlign";

// Lays out the aligned children of one parent widget. It is a child object of that parent, so it
// dies with it, and it is installed on the parent and on each aligned child to notice changes of
// size and visibility.
class AlignFilter : public QObject {
 public:
  explicit AlignFilter(QWidget* parent) : QObject(parent), FParent(parent) { setObjectName(kFilterName); }
  // The filter is found by its name: it has no meta-object of its own to be cast by.
  static constexpr const char* kFilterName = "vemoraAlignFilter";
  void Realign() {
    // The setGeometry calls below send resize events that come back through eventFilter. Without
    // this guard each of them would start another layout inside the running one.
    if (FBusy) return;
    FBusy = true;
    // The space still free. Each placed control cuts its strip off, so later ones share what
    // remains.
    QRect r = FParent->contentsRect();
    const auto children = FParent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    // The order of passes decides who gets the corners: top and bottom take the full width, left
    // and right fit between them, and client gets the rest. In a 200 by 100 parent, a top control
    // 20 high and a left one 50 wide leave the client at (50, 20), sized 150 by 80.
    for (int pass : {alTop, alBottom, alLeft, alRight, alClient}) {
      for (QWidget* w : children) {
        const QVariant v = w->property(kAlignProperty);
        if (!v.isValid() || v.toInt() != pass || w->isHidden()) continue;
        switch (pass) {
          case alTop:
            w->setGeometry(r.x(), r.y(), r.width(), w->height());
            r.setTop(r.top() + w->height());
            break;
          case alBottom:
            // QRect::bottom() is the last row inside, hence the + 1: with 100 rows bottom is 99,
            // and a control 20 high lands at y = 80, leaving 79 as the new bottom.
            w->setGeometry(r.x(), r.bottom() + 1 - w->height(), r.width(), w->height());
            r.setBottom(r.bottom() - w->height());
            break;
          case alLeft:
            w->setGeometry(r.x(), r.y(), w->width(), std::max(0, r.height()));
            r.setLeft(r.left() + w->width());
            break;
          case alRight:
            w->setGeometry(r.right() + 1 - w->width(), r.y(), w->width(), std::max(0, r.height()));
            r.setRight(r.right() - w->width());
            break;
          case alClient:
            w->setGeometry(r.x(), r.y(), std::max(0, r.width()), std::max(0, r.height()));
            break;
        }
      }
    }
    FBusy = false;
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    switch (e->type()) {
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::ShowToParent:
      case QEvent::HideToParent:
        // The parent test drops events of a child that has moved to another parent but still
        // carries this filter.
        if (o == FParent || static_cast<QWidget*>(o)->parentWidget() == FParent) Realign();
        break;
      default: break;
    }
    // The filter just watches; the widget still handles the event.
    return false;
  }

 private:
  QWidget* FParent;
  bool FBusy = false;
};

// Finds the parent's filter or makes it on first use. The search covers direct children alone, so
// a filter belonging to a nested parent is not taken by mistake.
AlignFilter* FilterOf(QWidget* parent) {
  if (auto* f = parent->findChild<QObject*>(AlignFilter::kFilterName, Qt::FindDirectChildrenOnly))
    return static_cast<AlignFilter*>(f);
  auto* f = new AlignFilter(parent);
  parent->installEventFilter(f);
  return f;
}

}  // namespace

// The control must already have a parent widget; otherwise the call does nothing and the alignment
// is not remembered.
void SetControlAlign(TControl& Control, TAlign Align) {
  QWidget* w = Control.Widget();
  if (w == nullptr || w->parentWidget() == nullptr) return;
  w->setProperty(kAlignProperty, static_cast<int>(Align));
  AlignFilter* f = FilterOf(w->parentWidget());
  // Removing first is what serves alNone: the child is then no longer watched, and its property
  // matches none of the passes. The final Realign hands the space it gave up to the others.
  w->removeEventFilter(f);
  if (Align != alNone) w->installEventFilter(f);
  f->Realign();
}

// Lays out at once, for changes that raise none of the watched events.
void RealignControls(TWinControl& Parent) {
  if (QWidget* w = Parent.ClientWidget()) FilterOf(w)->Realign();
}

// ---- custom control --------------------------------------------------------------------------

namespace {

// The Qt side of TCustomControl: paints the background and forwards resizes and keys to the owner.
class CustomWidget : public QFrame {
 public:
  // Key events go to the focused widget, so a click has to give this one the focus; Tab does not
  // reach it.
  explicit CustomWidget(TCustomControl* owner) : FOwner(owner) { setFocusPolicy(Qt::ClickFocus); }
  QColor Background = QColor(240, 240, 240);

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    // The background goes first, since the frame is painted over it.
    p.fillRect(rect(), Background);
    QFrame::paintEvent(e);
  }
  void resizeEvent(QResizeEvent* e) override {
    QFrame::resizeEvent(e);
    FOwner->DoResize();
  }
  void keyPressEvent(QKeyEvent* e) override {
    uint16_t key = VirtualKeyOf(*e);
    if (key != 0 && FOwner->OnKeyDown) {
      // The handler may set key to 0 to mark it as used up. Otherwise the event goes on to Qt's
      // default handling.
      FOwner->OnKeyDown(FOwner, key, ShiftStateOf(e->modifiers()));
      if (key == 0) return;
    }
    QFrame::keyPressEvent(e);
  }

 private:
  TCustomControl* FOwner;
};

}  // namespace

TCustomControl::TCustomControl(TWinControl* AParent) : TWinControl(AParent) { SetWidget(new CustomWidget(this)); }

// The cast relies on the constructor having installed a CustomWidget; a derived class that sets
// another widget must not call this.
void TCustomControl::SetColor(TColor v) {
  if (auto* w = static_cast<CustomWidget*>(Widget())) {
    w->Background = ToQColor(static_cast<uint32_t>(ColorToRGB(v)));
    w->update();
  }
}

void TCustomControl::SetBorder(bool v) {
  if (auto* w = static_cast<CustomWidget*>(Widget()))
    w->setFrameStyle(v ? (QFrame::StyledPanel | QFrame::Sunken) : QFrame::NoFrame);
}

// The contents rectangle leaves out the frame, so turning the border on makes the client area
// smaller.
int TCustomControl::ClientWidth() const { return Widget() ? Widget()->contentsRect().width() : 0; }
int TCustomControl::ClientHeight() const { return Widget() ? Widget()->contentsRect().height() : 0; }

// ---- splitter --------------------------------------------------------------------------------

namespace {

// Nothing moves during the drag. The distance is measured between press and release and reported
// once: pressing at x = 100 and releasing at 130 gives a delta of 30. Global positions keep the
// result independent of where the splitter itself lies.
class SplitterWidget : public QWidget {
 public:
  SplitterWidget(TSplitter* owner, bool vertical) : FOwner(owner), FVertical(vertical) {
    // A vertical bar is dragged sideways, so it gets the horizontal split cursor and reports the x
    // distance.
    setCursor(vertical ? Qt::SplitHCursor : Qt::SplitVCursor);
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override { FStart = e->globalPosition().toPoint(); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    const QPoint d = e->globalPosition().toPoint() - FStart;
    const int delta = FVertical ? d.x() : d.y();
    if (delta != 0 && FOwner->OnMoved) FOwner->OnMoved(FOwner, delta);
  }

 private:
  TSplitter* FOwner;
  bool FVertical;
  QPoint FStart;
};

}  // namespace

TSplitter::TSplitter(TWinControl* AParent, bool AVertical) : TControl(AParent) {
  auto* w = new SplitterWidget(this, AVertical);
  // The bar is 4 pixels thick; the 100 is just a starting length, which top, bottom, left or right
  // alignment replaces.
  w->resize(AVertical ? 4 : 100, AVertical ? 100 : 4);
  SetWidget(w);
}

// ---- tree view -------------------------------------------------------------------------------

namespace {
QTreeWidgetItem* ItemOf(void* p) { return static_cast<QTreeWidgetItem*>(p); }
QTreeWidget* TreeOf(const TControl* c) { return static_cast<QTreeWidget*>(c->Widget()); }
}  // namespace

UnicodeString TTreeNode::Text() const { return FromQString(ItemOf(FItem)->text(0)); }
void TTreeNode::SetText(const UnicodeString& v) { ItemOf(FItem)->setText(0, ToQString(v)); }
void TTreeNode::Expand(bool Recurse) {
  ItemOf(FItem)->setExpanded(true);
  if (Recurse)
    for (TTreeNode* c : FChildren) c->Expand(true);
}

TTreeView::TTreeView(TWinControl* AParent) : TControl(AParent) {
  auto* w = new QTreeWidget;
  w->setHeaderHidden(true);
  w->setColumnCount(1);
  w->setFrameStyle(QFrame::NoFrame);
  w->setSelectionMode(QAbstractItemView::SingleSelection);
  QObject::connect(w, &QTreeWidget::itemClicked, w, [this](QTreeWidgetItem*, int) {
    if (OnClick) OnClick(this);
  });
  QObject::connect(w, &QTreeWidget::currentItemChanged, w, [this](QTreeWidgetItem*, QTreeWidgetItem*) {
    // FSelecting is set during Clear alone, so a selection made from code through SetSelected does
    // raise OnChange when the current item changes.
    if (!FSelecting && OnChange) OnChange(this);
  });
  SetWidget(w);
}

TTreeView::~TTreeView() = default;

// Builds a node and its Qt item as a pair that point at each other. A null Parent makes a root.
// FNodes owns the nodes, while FRoots and the child lists hold plain pointers, and the Qt item
// belongs to the tree widget.
TTreeNode* TTreeView::AddChild(TTreeNode* Parent, const UnicodeString& Caption) {
  auto node = std::make_unique<TTreeNode>();
  auto* item = Parent ? new QTreeWidgetItem(ItemOf(Parent->FItem)) : new QTreeWidgetItem(TreeOf(this));
  item->setText(0, ToQString(Caption));
  node->FTree = this;
  node->FParent = Parent;
  node->FItem = item;
  TTreeNode* n = node.get();
  // The way back from a Qt item to its node, read by NodeOf.
  item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(n)));
  if (Parent) Parent->FChildren.push_back(n);
  else FRoots.push_back(n);
  FNodes.push_back(std::move(node));
  return n;
}

// The Qt items go first, while their nodes still exist, and the flag keeps OnChange quiet as the
// current item disappears. Node pointers kept by callers are invalid afterwards.
void TTreeView::Clear() {
  FSelecting = true;
  if (QTreeWidget* w = TreeOf(this)) w->clear();
  FSelecting = false;
  FRoots.clear();
  FNodes.clear();
}

// Depth first, each parent before its children: roots A and C, with B under A, give A, B, C.
std::vector<TTreeNode*> TTreeView::AllNodes() const {
  std::vector<TTreeNode*> out;
  std::function<void(TTreeNode*)> walk = [&](TTreeNode* n) {
    out.push_back(n);
    for (TTreeNode* c : n->FChildren) walk(c);
  };
  for (TTreeNode* r : FRoots) walk(r);
  return out;
}

void TTreeView::FullExpand() {
  if (QTreeWidget* w = TreeOf(this)) w->expandAll();
}
void TTreeView::FullCollapse() {
  if (QTreeWidget* w = TreeOf(this)) w->collapseAll();
}

// Null is expected here: it is what the widget returns when no item is current.
TTreeNode* TTreeView::NodeOf(void* Item) const {
  if (Item == nullptr) return nullptr;
  return static_cast<TTreeNode*>(ItemOf(Item)->data(0, Qt::UserRole).value<void*>());
}

TTreeNode* TTreeView::Selected() const {
  QTreeWidget* w = TreeOf(this);
  return w ? NodeOf(w->currentItem()) : nullptr;
}

// A null Node leaves the tree without a current item.
void TTreeView::SetSelected(TTreeNode* Node) {
  if (QTreeWidget* w = TreeOf(this)) w->setCurrentItem(Node ? ItemOf(Node->FItem) : nullptr);
}

// Repeats from code what a mouse click does. Changing the current item does not emit itemClicked,
// so OnClick has to be called by hand, after any OnChange.
void TTreeView::ClickNode(TTreeNode* Node) {
  SetSelected(Node);
  if (OnClick) OnClick(this);
}

// This is a switch, not a counter: with nested pairs the first EndUpdate already turns repainting
// on again.
void TTreeView::BeginUpdate() {
  if (QTreeWidget* w = TreeOf(this)) w->setUpdatesEnabled(false);
}
void TTreeView::EndUpdate() {
  if (QTreeWidget* w = TreeOf(this)) w->setUpdatesEnabled(true);
}

void TTreeView::MakeTop(TTreeNode* Node) {
  if (QTreeWidget* w = TreeOf(this); w && Node) w->scrollToItem(ItemOf(Node->FItem), QAbstractItemView::PositionAtTop);
}

void TTreeView::SetColor(TColor v) {
  if (QTreeWidget* w = TreeOf(this)) {
    // Base is the palette role that item views fill their background with.
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, ToQColor(static_cast<uint32_t>(ColorToRGB(v))));
    w->setPalette(pal);
  }
}

void TTreeView::SetPopupMenu(TPopupMenu* Menu) {
  QTreeWidget* w = TreeOf(this);
  if (w == nullptr) return;
  w->setContextMenuPolicy(Menu ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
  // Drops the connection to a previous menu, which would otherwise pop up as well. The lambda
  // keeps a bare pointer, so the menu must live until another menu or null is set here.
  QObject::disconnect(w, &QWidget::customContextMenuRequested, nullptr, nullptr);
  if (Menu)
    QObject::connect(w, &QWidget::customContextMenuRequested, w, [w, Menu](const QPoint& p) {
      // Scrolling views report the position relative to their viewport, not to the outer widget.
      const QPoint g = w->viewport()->mapToGlobal(p);
      Menu->Popup(g.x(), g.y());
    });
}

// ---- menus -----------------------------------------------------------------------------------

namespace {

// Turns a list image into an icon, with pixels of the list's mask colour made transparent. A
// missing list, bitmap or raster gives an empty icon.
QIcon IconOf(const TImageList* list, int index) {
  if (list == nullptr) return {};
  const TBitmap* bmp = list->GetBitmap(index);
  if (bmp == nullptr || bmp->Raster() == nullptr) return {};
  // ARGB32 guarantees one QRgb per pixel, which the scan line access below depends on. Writing to
  // this copy leaves the list's bitmap untouched.
  QImage img = bmp->Raster()->Image.convertToFormat(QImage::Format_ARGB32);
  const TColor mask = list->MaskColor(index);
  if (mask != clNone) {
    // Alpha is left out of the comparison, so a pixel 0xFFFF00FF matches a mask of 0xFF00FF; it
    // becomes 0, which is fully transparent.
    const QRgb m = ToQRgb(mask) & 0xFFFFFF;
    for (int y = 0; y < img.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < img.width(); ++x)
        if ((line[x] & 0xFFFFFF) == m) line[x] = 0;
    }
  }
  return QIcon(QPixmap::fromImage(img));
}

}  // namespace

// Owned by the item, so the Qt submenu goes away together with it.
struct TMenuItem::TSubMenu {
  QMenu Menu;
};

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}
TMenuItem::~TMenuItem() = default;

// FQAction is null until Attach. The setters therefore always store the value, and Attach applies
// what was stored.
void TMenuItem::SetCaption(const UnicodeString& v) {
  FCaption = v;
  if (FQAction) static_cast<QAction*>(FQAction)->setText(ToQString(v));
}

// Caption and visibility are copied once, so later changes to the action need another call. A null
// action unbinds but leaves the caption and visibility as they are.
void TMenuItem::SetAction(TAction* a) {
  FAction = a;
  if (a) {
    SetCaption(a->Caption);
    SetVisible(a->Visible);
  }
}

void TMenuItem::SetVisible(bool v) {
  FVisible = v;
  if (FQAction) static_cast<QAction*>(FQAction)->setVisible(v);
}

void TMenuItem::SetEnabled(bool v) {
  FEnabled = v;
  if (FQAction) static_cast<QAction*>(FQAction)->setEnabled(v);
}

// With an action bound, OnClick is not run, even if the action is disabled or has no handler.
void TMenuItem::Click() {
  if (!FEnabled) return;
  if (FAction) FAction->Execute();
  else if (OnClick) OnClick(this);
}

// Creates the Qt action inside the given menu, which owns it, and carries over the state set so
// far. A separator line gets no click connection.
void TMenuItem::Attach(void* menu, TImageList* Images) {
  auto* m = static_cast<QMenu*>(menu);
  QAction* qa = IsLine() ? m->addSeparator() : m->addAction(ToQString(FCaption));
  FQAction = qa;
  qa->setVisible(FVisible);
  qa->setEnabled(FEnabled);
  if (Images && ImageIndex >= 0) qa->setIcon(IconOf(Images, ImageIndex));
  if (!IsLine()) QObject::connect(qa, &QAction::triggered, qa, [this] { Click(); });
}

// Sets the icons again for this item and everything below it. Submenu items depend on this, as
// they are attached without an image list.
void TMenuItem::RefreshIcons(TImageList* Images) {
  if (Images && ImageIndex >= 0 && FQAction) static_cast<QAction*>(FQAction)->setIcon(IconOf(Images, ImageIndex));
  for (TMenuItem* item : FItems) item->RefreshIcons(Images);
}

TMenuItem* TMenuItem::Add(const UnicodeString& Caption) {
  // The submenu is made with the first child; until then the item is an ordinary clickable entry.
  if (!FSubMenu) {
    FSubMenu = std::make_unique<TSubMenu>();
    if (FQAction) static_cast<QAction*>(FQAction)->setMenu(&FSubMenu->Menu);
  }
  auto* item = new TMenuItem(this);
  item->FCaption = Caption;
  item->Attach(&FSubMenu->Menu, nullptr);
  FItems.push_back(item);
  return item;
}

struct TPopupMenu::Impl {
  std::unique_ptr<QMenu> Menu = std::make_unique<QMenu>();
};

TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner), FImpl(std::make_unique<Impl>()) {}
TPopupMenu::~TPopupMenu() = default;

TMenuItem* TPopupMenu::Add(const UnicodeString& Caption) {
  auto* item = new TMenuItem(this);
  item->FCaption = Caption;
  item->Attach(FImpl->Menu.get(), Images);
  FItems.push_back(item);
  return item;
}

// Icons are refreshed before each showing, so a list assigned after the items were added still
// takes effect. The call returns at once, without waiting for a choice.
void TPopupMenu::Popup(int X, int Y) {
  for (TMenuItem* item : FItems) item->RefreshIcons(Images);
  FImpl->Menu->popup(QPoint(X, Y));
}

void* TPopupMenu::Menu() const { return FImpl->Menu.get(); }

// ---- tool bar --------------------------------------------------------------------------------

namespace {

class ToolBarWidget : public QFrame {
 public:
  ToolBarWidget() {
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 2, 0, 2);
    l->setSpacing(0);
    // The trailing stretch keeps the items packed to the left. AddItem inserts just before it:
    // with the stretch alone the count is 1 and the first item goes to index 0, the next to index
    // 1.
    l->addStretch(1);
  }
  void AddItem(QWidget* w) {
    auto* l = static_cast<QHBoxLayout*>(layout());
    l->insertWidget(l->count() - 1, w);
  }
};

// A tool button that reports right-button releases.
class ToolButtonWidget : public QToolButton {
 public:
  std::function<void(int, int)> OnRightUp;

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // With a handler assigned, the right-button release stops here. The position passed on is
    // relative to the button.
    if (e->button() == Qt::RightButton && OnRightUp) {
      const QPoint p = e->position().toPoint();
      OnRightUp(p.x(), p.y());
      return;
    }
    QToolButton::mouseReleaseEvent(e);
  }
};

}  // namespace

TToolButton::TToolButton(TToolBar* AToolBar, TToolButtonStyle AStyle)
    : TComponent(AToolBar), FToolBar(AToolBar), FStyle(AStyle) {
  auto* bar = static_cast<ToolBarWidget*>(AToolBar->Widget());
  // Separators and dividers get a plain QWidget. That is why the methods that cast FWidget to
  // QToolButton must check the style first.
  if (AStyle == tbsSeparator || AStyle == tbsDivider) {
    auto* sep = new QWidget;
    sep->setFixedSize(8, AToolBar->ButtonHeight());
    FWidget = sep;
    bar->AddItem(sep);
    return;
  }
  auto* b = new ToolButtonWidget;
  b->setAutoRaise(true);
  const TImageList* images = AToolBar->Images();
  // The size is read from the image list the bar has at this moment, so assign the list before
  // adding buttons.
  b->setIconSize(images ? QSize(images->Width(), images->Height()) : QSize(32, 32));
  if (AStyle == tbsDropDown) b->setPopupMode(QToolButton::MenuButtonPopup);
  if (AStyle == tbsCheck) b->setCheckable(true);
  QObject::connect(b, &QToolButton::clicked, b, [this] { Click(); });
  b->OnRightUp = [this](int x, int y) {
    if (OnRightMouseUp) OnRightMouseUp(this, x, y);
  };
  FWidget = b;
  ApplyLook();
  bar->AddItem(b);
}

void TToolButton::ApplyLook() {
  if (FStyle == tbsSeparator || FStyle == tbsDivider) return;
  auto* b = static_cast<QToolButton*>(FWidget);
  // A drop-down button is 12 pixels wider than the bar's setting: 24 becomes 36.
  const int extra = FStyle == tbsDropDown ? 12 : 0;
  const int height = FToolBar->ButtonHeight();
  // With captions the bar's width is a minimum and the button may grow with its text; a width
  // given through SetWidth applies only to the icon look.
  if (FToolBar->ShowCaptions()) {
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setMinimumSize(FToolBar->ButtonWidth() + extra, height);
    // Lifts the upper limit that an earlier setFixedSize in the icon look has left behind.
    b->setMaximumSize(QWIDGETSIZE_MAX, height);
  } else {
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setFixedSize((FFixedWidth > 0 ? FFixedWidth : FToolBar->ButtonWidth()) + extra, height);
  }
}

// Passing null unbinds the action, but the icon and texts shown stay until they are set again.
void TToolButton::SetAction(TAction* a) {
  FAction = a;
  Refresh();
}

// The menu is remembered for every style but attached for tbsDropDown alone.
void TToolButton::SetDropdownMenu(TPopupMenu* m) {
  FDropdownMenu = m;
  if (FStyle == tbsDropDown && m) static_cast<QToolButton*>(FWidget)->setMenu(static_cast<QMenu*>(m->Menu()));
}

void TToolButton::ShowMenu() {
  if (FStyle == tbsDropDown && FDropdownMenu) static_cast<QToolButton*>(FWidget)->showMenu();
}

TPoint TToolButton::ScreenOrigin() const {
  const QPoint p = static_cast<QWidget*>(FWidget)->mapToGlobal(QPoint(0, 0));
  return TPoint{p.x(), p.y()};
}

// A bound action's texts win over the button's own, which stay stored and count again once the
// action is unbound.
UnicodeString TToolButton::Hint() const { return FAction ? FAction->Hint : FHint; }
UnicodeString TToolButton::Caption() const { return FAction ? FAction->Caption : FCaption; }

void TToolButton::SetHint(const UnicodeString& v) {
  FHint = v;
  if (FStyle != tbsSeparator && FStyle != tbsDivider)
    static_cast<QWidget*>(FWidget)->setToolTip(ShowHint ? ToQString(Hint()) : QString());
}

void TToolButton::SetCaption(const UnicodeString& v) {
  FCaption = v;
  if (FStyle != tbsSeparator && FStyle != tbsDivider) static_cast<QToolButton*>(FWidget)->setText(ToQString(Caption()));
}

void TToolButton::SetImageIndex(int v) {
  FImageIndex = v;
  if (FStyle != tbsSeparator && FStyle != tbsDivider)
    static_cast<QToolButton*>(FWidget)->setIcon(IconOf(FToolBar->Images(), v));
}

// Asks whether the button itself is hidden; isVisible would also be false while the window around
// it is not yet shown.
bool TToolButton::Visible() const { return !static_cast<QWidget*>(FWidget)->isHidden(); }
void TToolButton::SetVisible(bool v) { static_cast<QWidget*>(FWidget)->setVisible(v); }
bool TToolButton::Enabled() const { return static_cast<QWidget*>(FWidget)->isEnabled(); }
void TToolButton::SetEnabled(bool v) { static_cast<QWidget*>(FWidget)->setEnabled(v); }

bool TToolButton::Down() const {
  if (FStyle == tbsSeparator || FStyle == tbsDivider) return false;
  return static_cast<QToolButton*>(FWidget)->isChecked();
}

void TToolButton::SetDown(bool v) {
  if (FStyle == tbsCheck) static_cast<QToolButton*>(FWidget)->setChecked(v);
}

int TToolButton::Width() const { return static_cast<QWidget*>(FWidget)->width(); }
// The width is remembered so that ApplyLook can restore it when captions are switched off again.
void TToolButton::SetWidth(int v) {
  auto* w = static_cast<QWidget*>(FWidget);
  FFixedWidth = v;
  w->setFixedWidth(v);
}

// Copies the action's present state to the button. TAction has plain fields and sends no notice of
// changes, so this has to be called after altering one.
void TToolButton::Refresh() {
  if (FStyle == tbsSeparator || FStyle == tbsDivider || FAction == nullptr) return;
  auto* b = static_cast<QToolButton*>(FWidget);
  FImageIndex = FAction->ImageIndex;
  b->setIcon(IconOf(FToolBar->Images(), FImageIndex));
  b->setToolTip(ShowHint ? ToQString(FAction->Hint) : QString());
  b->setText(ToQString(FAction->Caption));
  b->setVisible(FAction->Visible);
  b->setEnabled(FAction->Enabled);
}

void TToolButton::Click() {
  if (FAction) FAction->Execute();
  else if (OnClick) OnClick(this);
}

TToolBar::TToolBar(TWinControl* AParent) : TControl(AParent) {
  auto* w = new ToolBarWidget;
  SetWidget(w);
}

void TToolBar::SetButtonSize(int AWidth, int AHeight) {
  FButtonWidth = AWidth;
  FButtonHeight = AHeight;
  // The extra 4 pixels are the layout's margins, 2 above and 2 below: buttons 32 high make a bar
  // of 36.
  SetHeight(AHeight + 4);
}

TToolButton* TToolBar::AddButton(const UnicodeString& Name, TToolButtonStyle Style) {
  auto* b = new TToolButton(this, Style);
  b->SetName(Name);
  FButtons.push_back(b);
  return b;
}

// The control is frozen at its present size so that the layout does not stretch it; give it its
// size beforehand.
void TToolBar::AddControl(TControl& Control) {
  QWidget* w = Control.Widget();
  if (w == nullptr) return;
  w->setProperty("vemoraBarItem", true);
  w->setFixedSize(w->size());
  static_cast<ToolBarWidget*>(Widget())->AddItem(w);
}

void TToolBar::SetShowCaptions(bool v) {
  FShowCaptions = v;
  for (TToolButton* b : FButtons) b->ApplyLook();
}

// ---- status bar ------------------------------------------------------------------------------

TStatusBar::TStatusBar(TWinControl* AParent) : TControl(AParent) {
  auto* w = new QFrame;
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(2, 0, 2, 0);
  l->setSpacing(2);
  SetWidget(w);
}

void TStatusBar::AddPanel(int Width) {
  auto* w = Widget();
  auto* label = new QLabel(w);
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  label->setMinimumWidth(Width);
  // The first panel gets no stretch and keeps to its own width, while later ones share the spare
  // room. The test must run before the push below.
  static_cast<QHBoxLayout*>(w->layout())->addWidget(label, FWidths.empty() ? 0 : 1);
  // Widths, texts and labels are parallel lists; one index addresses the same panel in all three.
  FWidths.push_back(Width);
  FTexts.emplace_back();
  FLabels.push_back(label);
}

void TStatusBar::SetPanelWidth(int Index, int Width) {
  // An index out of range throws before anything has changed. The fixed width replaces the minimum
  // set in AddPanel, and a negative one makes the label 0 wide.
  FWidths.at(static_cast<size_t>(Index)) = Width;
  static_cast<QLabel*>(FLabels.at(static_cast<size_t>(Index)))->setFixedWidth(std::max(0, Width));
}

void TStatusBar::SetPanelText(int Index, const UnicodeString& Text) {
  FTexts.at(static_cast<size_t>(Index)) = Text;
  static_cast<QLabel*>(FLabels.at(static_cast<size_t>(Index)))->setText(ToQString(Text));
}

void SetContextMenu(TControl& Control, TPopupMenu* Menu) {
  QWidget* w = Control.Widget();
  if (w == nullptr) return;
  // Clears an earlier menu's connection so that only the latest one pops up. The menu must outlive
  // its use here.
  QObject::disconnect(w, &QWidget::customContextMenuRequested, nullptr, nullptr);
  w->setContextMenuPolicy(Menu ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
  if (Menu)
    QObject::connect(w, &QWidget::customContextMenuRequested, w, [w, Menu](const QPoint& p) {
      const QPoint g = w->mapToGlobal(p);
      Menu->Popup(g.x(), g.y());
    });
}

// ---- release -------------------------------------------------------------------------------

void PostRelease(TComponent* Component) {
  if (Component == nullptr) return;
  // The deletion runs later from the event loop, so a component can be released from within its
  // own handler. Nobody else may delete it in the meantime.
  QMetaObject::invokeMethod(QCoreApplication::instance(), [Component] { delete Component; }, Qt::QueuedConnection);
}

// ---- hints -----------------------------------------------------------------------------------

void ActivateHint(int ScreenX, int ScreenY, const UnicodeString& Text) {
  // Qt hides the current hint when the text is empty.
  QToolTip::showText(QPoint(ScreenX, ScreenY), ToQString(Text));
}

// Without a widget the coordinates come back unchanged.
TPoint ClientToScreen(const TControl& Control, int X, int Y) {
  if (QWidget* w = Control.Widget()) {
    const QPoint p = w->mapToGlobal(QPoint(X, Y));
    return TPoint{p.x(), p.y()};
  }
  return TPoint{X, Y};
}

}  // namespace vemora
