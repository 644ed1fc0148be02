/*
 * Wraps Qt widgets as a memo, a date edit and a bevel. The text and the date live in the Qt widget
 * and are converted on each read and write, and the getters that ask it give a neutral value when
 * there is no widget. The memo's line list stores nothing either: it splits the memo's text to
 * read and sets the whole text to write. The bevel keeps its shape and style in the control and
 * copies them to the widget that draws them.
 */
#include "platform/forms/MoreControls.h"

#include <string>
#include <vector>

#include <QDateEdit>
#include <QFrame>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextOption>

#include "platform/forms/QtText_p.h"
#include "platform/rtl/Exception.h"

namespace vemora {

// ---- TMemo

TMemo::TMemo(TWinControl* AParent) : TControl(AParent) {
  auto* w = new QPlainTextEdit;
  w->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  w->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  w->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // setPlainText emits this signal too, so OnChange also runs when code sets the text or edits the
  // line list.
  QObject::connect(w, &QPlainTextEdit::textChanged, [this] {
    if (OnChange) OnChange(this);
  });
  SetWidget(w);
}

namespace {

// The memo's text as a list of lines: a line break ends each line, and a text that ends with
// one has no empty line after it.
class TMemoLines : public TStrings {
 public:
  explicit TMemoLines(TMemo* memo) : FMemo(memo) {}
  // The whole text is split again on each call, as it is in Get, so a loop over a long memo is
  // better run on a copy of the text.
  int Count() const override { return static_cast<int>(Read().size()); }
  UnicodeString Get(int index) const override {
    const std::vector<UnicodeString> lines = Read();
    Check(index, static_cast<int>(lines.size()) - 1);
    return lines[static_cast<size_t>(index)];
  }
  void Put(int index, const UnicodeString& s) override {
    std::vector<UnicodeString> lines = Read();
    Check(index, static_cast<int>(lines.size()) - 1);
    // If s itself holds a CR LF, the next Read splits it into several entries and the later
    // indexes shift.
    lines[static_cast<size_t>(index)] = s;
    Write(lines);
  }
  void Insert(int index, const UnicodeString& s) override {
    std::vector<UnicodeString> lines = Read();
    // An index equal to the count is allowed here and appends.
    Check(index, static_cast<int>(lines.size()));
    lines.insert(lines.begin() + index, s);
    Write(lines);
  }
  void Delete(int index) override {
    std::vector<UnicodeString> lines = Read();
    Check(index, static_cast<int>(lines.size()) - 1);
    lines.erase(lines.begin() + index);
    Write(lines);
  }
  void Clear() override { FMemo->SetText(UnicodeString()); }

 private:
  // For an empty list the callers other than Insert pass -1 as last, so each index throws.
  static void Check(int index, int last) {
    if (index < 0 || index > last) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  }
  std::vector<UnicodeString> Read() const {
    std::vector<UnicodeString> lines;
    const UnicodeString text = FMemo->Text();
    size_t start = 0;
    // For "a", CR LF, "b" (size 4) start goes 0, 3, 6 and gives two lines. For "a", CR LF (size 3)
    // start goes 0, 3 and the loop ends with one line. Two breaks in a row give an empty line
    // between them.
    while (start < text.size()) {
      size_t end = text.find(u"\r\n", start);
      if (end == UnicodeString::npos) end = text.size();
      lines.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }
  void Write(const std::vector<UnicodeString>& lines) {
    UnicodeString text;
    for (size_t i = 0; i < lines.size(); ++i) {
      // The break goes between entries, so the last one gets none.
      if (i > 0) text += u"\r\n";
      text += lines[i];
    }
    FMemo->SetText(text);
  }
  TMemo* FMemo;
};

}  // namespace

TMemo::~TMemo() = default;

TStrings& TMemo::Lines() {
  // Made on first use. The list keeps a plain pointer to this memo, which owns it, so references
  // to it end with the memo.
  if (!FLines) FLines = std::make_unique<TMemoLines>(this);
  return *FLines;
}

UnicodeString TMemo::Text() const {
  auto* w = static_cast<QPlainTextEdit*>(Widget());
  if (w == nullptr) return UnicodeString();
  QString s = w->toPlainText();
  // Qt separates lines with a single LF; Read depends on finding CR LF instead. SetText turns it
  // back.
  s.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  return FromQString(s);
}

void TMemo::SetText(const UnicodeString& v) {
  auto* w = static_cast<QPlainTextEdit*>(Widget());
  if (w == nullptr) return;
  QString s = ToQString(v);
  s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  w->setPlainText(s);
}

bool TMemo::ReadOnly() const {
  auto* w = static_cast<QPlainTextEdit*>(Widget());
  return w != nullptr && w->isReadOnly();
}

void TMemo::SetReadOnly(bool v) {
  if (auto* w = static_cast<QPlainTextEdit*>(Widget())) w->setReadOnly(v);
}

bool TMemo::WordWrap() const {
  auto* w = static_cast<QPlainTextEdit*>(Widget());
  return w != nullptr && w->lineWrapMode() != QPlainTextEdit::NoWrap;
}

void TMemo::SetWordWrap(bool v) {
  if (auto* w = static_cast<QPlainTextEdit*>(Widget()))
    w->setLineWrapMode(v ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

int TMemo::Alignment() const {
  auto* w = static_cast<QPlainTextEdit*>(Widget());
  if (w == nullptr) return 0;
  const Qt::Alignment a = w->document()->defaultTextOption().alignment();
  // An alignment that is neither centred nor right, justified included, reads as 0.
  return (a & Qt::AlignHCenter) ? 2 : (a & Qt::AlignRight) ? 1 : 0;
}

void TMemo::SetAlignment(int v) {
  auto* w = static_cast<QPlainTextEdit*>(Widget());
  if (w == nullptr) return;
  // The document's default option also holds the wrapping: only its alignment changes.
  QTextOption option = w->document()->defaultTextOption();
  option.setAlignment(v == 2 ? Qt::AlignHCenter : v == 1 ? Qt::AlignRight : Qt::AlignLeft);
  w->document()->setDefaultTextOption(option);
}

void TMemo::SetScrollBars(TScrollStyle v) {
  // Kept apart from the widget, because ScrollBars() answers from this field.
  FScrollBars = v;
  auto* w = static_cast<QPlainTextEdit*>(Widget());
  if (w == nullptr) return;
  // A bar that v names is shown even when the text fits, and the other stays hidden even when it
  // does not.
  w->setHorizontalScrollBarPolicy(v == ssHorizontal || v == ssBoth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  w->setVerticalScrollBarPolicy(v == ssVertical || v == ssBoth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

// ---- TDateEdit

namespace {
// Day 0 of the count: 31.12.1899 is 1 and 01.01.1900 is 2. Earlier dates are negative.
const QDate kDayZero(1899, 12, 30);
}

TDateEdit::TDateEdit(TWinControl* AParent) : TControl(AParent) {
  auto* w = new QDateEdit;
  w->setCalendarPopup(true);
  w->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  // Qt's own minimum lies in the 18th century; the lower one lets older dates be set without being
  // moved up to it.
  w->setMinimumDate(QDate(100, 1, 1));
  w->setDate(QDate::currentDate());
  QObject::connect(w, &QDateEdit::dateChanged, [this](QDate) {
    if (OnChange) OnChange(this);
  });
  SetWidget(w);
}

double TDateEdit::Date() const {
  auto* w = static_cast<QDateEdit*>(Widget());
  return w != nullptr ? static_cast<double>(kDayZero.daysTo(w->date())) : 0.0;
}

void TDateEdit::SetDate(double v) {
  // The cast cuts towards zero: 2.75 becomes 2, which is 01.01.1900, and -1.5 becomes -1, which is
  // 29.12.1899. A changed date runs OnChange.
  if (auto* w = static_cast<QDateEdit*>(Widget())) w->setDate(kDayZero.addDays(static_cast<qint64>(v)));
}

UnicodeString TDateEdit::Text() const {
  auto* w = static_cast<QDateEdit*>(Widget());
  return w != nullptr ? FromQString(w->text()) : UnicodeString();
}

// ---- TBevel

namespace {

// Draws the bevel's box or line in the shadow and highlight colours of the classic desktop.
class BevelWidget : public QWidget {
 public:
  TBevelShape shape = bsBox;
  TBevelStyle style = bsLowered;

 protected:
  void paintEvent(QPaintEvent*) override {
    if (shape == bsSpacer) return;
    QPainter p(this);
    const QColor shadow(0xA0, 0xA0, 0xA0), light(0xFF, 0xFF, 0xFF);
    // Lowered puts the shadow colour at the top and left, or on the first of two lines; raised
    // swaps the two colours.
    const QColor first = style == bsLowered ? shadow : light;
    const QColor second = style == bsLowered ? light : shadow;
    // The last column and row: a width of 10 gives r = 9.
    const int r = width() - 1, b = height() - 1;
    auto hline = [&](int y, const QColor& c) { p.setPen(c); p.drawLine(0, y, r, y); };
    auto vline = [&](int x, const QColor& c) { p.setPen(c); p.drawLine(x, 0, x, b); };
    switch (shape) {
      case bsBox:
        p.setPen(first); p.drawLine(0, 0, r, 0); p.drawLine(0, 0, 0, b);
        // Drawn second, so the top right and bottom left corners take this colour.
        p.setPen(second); p.drawLine(r, 0, r, b); p.drawLine(0, b, r, b);
        break;
      case bsFrame:
        // drawRect with a one-pixel pen reaches one pixel past its width. With r = 9 the first box
        // covers columns 0 to 8 and the second 1 to 9, which makes a groove or ridge that stays
        // inside the widget.
        p.setPen(first); p.drawRect(0, 0, r - 1, b - 1);
        p.setPen(second); p.drawRect(1, 1, r - 1, b - 1);
        break;
      case bsTopLine: hline(0, first); hline(1, second); break;
      case bsBottomLine: hline(b - 1, first); hline(b, second); break;
      case bsLeftLine: vline(0, first); vline(1, second); break;
      case bsRightLine: vline(r - 1, first); vline(r, second); break;
      default: break;
    }
  }
};

}  // namespace

TBevel::TBevel(TWinControl* AParent) : TControl(AParent) {
  auto* w = new BevelWidget;
  w->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  SetWidget(w);
}

void TBevel::SetShape(TBevelShape v) {
  FShape = v;
  // The cast relies on the constructor having set a BevelWidget; update() only queues the repaint.
  if (auto* w = static_cast<BevelWidget*>(Widget())) {
    w->shape = v;
    w->update();
  }
}

void TBevel::SetStyle(TBevelStyle v) {
  FStyle = v;
  if (auto* w = static_cast<BevelWidget*>(Widget())) {
    w->style = v;
    w->update();
  }
}

}  // namespace vemora
