#pragma once
// Text and colour conversions between the system's types and Qt's, for the platform layer only.

#include <QColor>
#include <QString>

#include "platform/rtl/UnicodeString.h"

namespace vemora {

inline QString ToQString(UnicodeStringView s) {
  return QString(reinterpret_cast<const QChar*>(s.data()), static_cast<qsizetype>(s.size()));
}

inline UnicodeString FromQString(const QString& s) {
  return UnicodeString(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}

// 0x00BBGGRR, the platform's colour value.
inline QColor ToQColor(uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

// The installed face that stands in for a Windows font family name.
QString MapFontFamily(const QString& family);

}  // namespace vemora
