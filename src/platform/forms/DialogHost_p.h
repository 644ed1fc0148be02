#pragma once
// Where the platform's own dialogs are shown from, for the platform layer only.

#include <QGuiApplication>
#include <QString>
#include <QWidget>

#include "platform/forms/Application.h"
#include "platform/forms/Form.h"

namespace vemora {

// Nobody could answer a dialog shown on these platforms: it would wait for ever.
inline bool DialogNoScreen() {
  const QString name = QGuiApplication::platformName();
  return name == QLatin1String("offscreen") || name == QLatin1String("minimal");
}

// The widget of the active form, the owner a dialog opens over; null without one.
inline QWidget* DialogParentWindow() {
  TForm* form = Application().ActiveForm();
  return form != nullptr ? form->Widget() : nullptr;
}

}  // namespace vemora
