#include "platform/forms/Cursors_p.h"

#include <QPainter>
#include <QPixmap>

namespace vemora {

namespace {

// A 32 x 32 cursor drawn in black with a white outline, so it shows on any page colour.
QCursor DrawnCursor(void (*Draw)(QPainter&), int HotX, int HotY) {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::white, 4));
  Draw(p);
  p.setPen(QPen(Qt::black, 2));
  Draw(p);
  p.end();
  return QCursor(pixmap, HotX, HotY);
}

// A magnifying glass: its lens centre is the point zoomed at.
void Magnifier(QPainter& p) {
  p.drawEllipse(QPoint(12, 12), 8, 8);
  p.drawLine(18, 18, 27, 27);
}

// A brush over a pointer: the look of one object is carried to another.
void FormatBrush(QPainter& p) {
  p.drawLine(3, 3, 3, 17);
  p.drawLine(3, 3, 13, 13);
  p.drawRect(16, 4, 10, 8);
  p.drawLine(21, 12, 21, 26);
}

}  // namespace

QCursor QtCursorOf(int Cursor) {
  switch (Cursor) {
    case -1: return QCursor(Qt::BlankCursor);          // crNone
    case -3: return QCursor(Qt::CrossCursor);          // crCross
    case -4: return QCursor(Qt::IBeamCursor);          // crIBeam
    case -6: return QCursor(Qt::SizeBDiagCursor);      // crSizeNESW
    case -7: return QCursor(Qt::SizeVerCursor);        // crSizeNS
    case -8: return QCursor(Qt::SizeFDiagCursor);      // crSizeNWSE
    case -9: return QCursor(Qt::SizeHorCursor);        // crSizeWE
    case -10: return QCursor(Qt::UpArrowCursor);       // crUpArrow
    case -11: return QCursor(Qt::WaitCursor);          // crHourGlass
    case -12: return QCursor(Qt::DragMoveCursor);      // crDrag
    case -13: return QCursor(Qt::ForbiddenCursor);     // crNoDrop
    case -14: return QCursor(Qt::SplitHCursor);        // crHSplit
    case -15: return QCursor(Qt::SplitVCursor);        // crVSplit
    case -16: return QCursor(Qt::DragCopyCursor);      // crMultiDrag
    case -17: return QCursor(Qt::WaitCursor);          // crSQLWait
    case -18: return QCursor(Qt::ForbiddenCursor);     // crNo
    case -19: return QCursor(Qt::BusyCursor);          // crAppStart
    case -20: return QCursor(Qt::WhatsThisCursor);     // crHelp
    case -21: return QCursor(Qt::PointingHandCursor);  // crHandPoint
    case -22: return QCursor(Qt::SizeAllCursor);       // crSizeAll
    case 150: return QCursor(Qt::OpenHandCursor);      // crHand
    case 151: return DrawnCursor(Magnifier, 12, 12);   // crZoom
    case 152: return DrawnCursor(FormatBrush, 3, 3);   // crFormat
    default: return QCursor(Qt::ArrowCursor);
  }
}

}  // namespace vemora
