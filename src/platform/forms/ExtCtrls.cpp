/*
 * Puts Qt widgets behind a picture control, a pair of arrow buttons and a timer. The picture keeps
 * its encoded bytes, and Refresh decodes them again whenever the bytes or the transparency change.
 * The arrows read their number from the associated edit when its text is a plain number and
 * otherwise from their own field, and they write to both. The timer's two settings meet in Update,
 * which restarts the Qt timer from them.
 */
#include "platform/forms/ExtCtrls.h"

#include <QBitmap>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/forms/QtText_p.h"

namespace vemora {

// ---- TImage

namespace {

class ImageWidget : public QLabel {
 public:
  TImage* image = nullptr;

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && image->OnClick) image->OnClick(image);
    QLabel::mouseReleaseEvent(e);
  }
};

}  // namespace

TImage::TImage(TWinControl* AParent) : TControl(AParent) {
  auto* w = new ImageWidget;
  w->image = this;
  w->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  SetWidget(w);
}

// Decodes into a throwaway image first, so bytes that are no picture leave FBytes and the shown
// picture as they were.
bool TImage::LoadFromBytes(const uint8_t* data, size_t size) {
  QImage probe;
  if (!probe.loadFromData(data, static_cast<int>(size))) return false;
  FBytes.assign(data, data + size);
  Refresh();
  return true;
}

void TImage::AssignPicture(const TImage& source) {
  FBytes = source.FBytes;
  Refresh();
}

void TImage::SetTransparent(bool v) {
  FTransparent = v;
  Refresh();
}

void TImage::SetCenter(bool v) {
  FCenter = v;
  if (auto* w = static_cast<QLabel*>(Widget()))
    w->setAlignment(v ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignTop));
}

void TImage::SetColor(uint32_t v) {
  auto* w = static_cast<QLabel*>(Widget());
  if (w == nullptr) return;
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, ToQColor(v));
  w->setPalette(pal);
  w->setAutoFillBackground(true);
}

void TImage::Refresh() {
  auto* w = static_cast<QLabel*>(Widget());
  if (w == nullptr) return;
  if (FBytes.empty()) {
    w->clear();
    return;
  }
  QImage img;
  img.loadFromData(FBytes.data(), static_cast<int>(FBytes.size()));
  QPixmap pm = QPixmap::fromImage(img);
  // A picture that failed to decode has no pixels to read, hence the null check. In a 16 by 16
  // picture the key is the pixel at (0, 15).
  if (FTransparent && !img.isNull()) {
    // The bottom-left pixel names the colour left out.
    const QColor key = img.pixelColor(0, img.height() - 1);
    pm.setMask(pm.createMaskFromColor(key, Qt::MaskInColor));
  }
  w->setPixmap(pm);
}

// ---- TUpDown

TUpDown::TUpDown(TWinControl* AParent) : TControl(AParent) {
  auto* w = new QWidget;
  auto* layout = new QVBoxLayout(w);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* up = new QToolButton(w);
  auto* down = new QToolButton(w);
  up->setArrowType(Qt::UpArrow);
  down->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {up, down}) {
    b->setAutoRepeat(true);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Clicking an arrow leaves the keyboard focus where it was, for instance in the edit.
    b->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(b);
  }
  QObject::connect(up, &QToolButton::clicked, w, [this] { Step(true); });
  QObject::connect(down, &QToolButton::clicked, w, [this] { Step(false); });
  SetWidget(w);
  SetBounds(0, 0, 16, 21);
}

// With the range 0 to 100, the text "042" gives 42 and "250" gives 100. An empty text or one with
// a sign, such as "-5", falls back to FPosition.
int TUpDown::Position() const {
  if (FAssociate != nullptr) {
    int32_t v = 0;
    const UnicodeString text = FAssociate->Text();
    bool ok = !text.empty();
    for (char16_t c : text) ok = ok && c >= u'0' && c <= u'9';
    // Nine digits reach at most 999999999, which fits an int32_t; a longer text would overflow the
    // sum and is not converted.
    if (ok && text.size() <= 9) {
      for (char16_t c : text) v = v * 10 + (c - u'0');
      return std::clamp(v, FMin, FMax);
    }
  }
  return FPosition;
}

void TUpDown::SetPosition(int v) {
  FPosition = std::clamp(v, FMin, FMax);
  if (FAssociate != nullptr) {
    const std::string s = std::to_string(FPosition);
    FAssociate->SetText(UnicodeString(s.begin(), s.end()));
  }
}

// Attaching overwrites the edit's text with the current position.
void TUpDown::SetAssociate(TEdit* edit) {
  FAssociate = edit;
  if (edit == nullptr) return;
  SetBounds(edit->Left() + edit->Width(), edit->Top(), Width() > 0 ? Width() : 16, edit->Height());
  SetPosition(FPosition);
}

// Starts from Position, so a typed number counts: 41 in the edit becomes 42. At a limit the number
// stays, but OnClick still runs.
void TUpDown::Step(bool up) {
  SetPosition(Position() + (up ? 1 : -1));
  if (OnClick) OnClick(this);
}

// ---- TTimer

struct TTimer::Impl {
  QTimer timer;
};

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), FImpl(std::make_unique<Impl>()) {
  QObject::connect(&FImpl->timer, &QTimer::timeout, &FImpl->timer, [this] {
    if (OnTimer) OnTimer(this);
  });
  Update();
}

TTimer::~TTimer() = default;

void TTimer::SetInterval(int v) {
  FInterval = v;
  Update();
}

void TTimer::SetEnabled(bool v) {
  FEnabled = v;
  Update();
}

void TTimer::Update() {
  FImpl->timer.stop();
  // An interval of 0 would make a QTimer fire on every pass of the message loop, so it leaves the
  // timer stopped, as a negative one does.
  if (FEnabled && FInterval > 0) FImpl->timer.start(FInterval);
}

}  // namespace vemora
