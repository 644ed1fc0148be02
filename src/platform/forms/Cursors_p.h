#pragma once
// The cursor numbers controls and views carry, as Qt cursors.

#include <QCursor>

namespace vemora {

// The standard shapes are negative numbers; 150, 151 and 152 are the report's own hand, zoom and
// format cursors; 0 and unknown numbers give the arrow.
QCursor QtCursorOf(int Cursor);

}  // namespace vemora
