#pragma once
// Qt key events to the virtual key codes and shift state that key handlers receive.

#include <QKeyEvent>

#include "platform/forms/Controls.h"

namespace vemora {

uint16_t VirtualKeyOf(const QKeyEvent& e);
TShiftState ShiftStateOf(Qt::KeyboardModifiers m, Qt::MouseButtons buttons = Qt::NoButton);

}  // namespace vemora
