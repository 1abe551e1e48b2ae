#pragma once
// Conversions between our UTF-16 text and Qt's. Both are UTF-16, so nothing is lost.

#include <QString>

#include "Platform/PlatformText.h"

namespace UiWidgets {

inline QString ToQString(const Platform::UnicodeString& Text) {
  return QString::fromStdU16String(Text);
}

inline Platform::UnicodeString FromQString(const QString& Text) { return Text.toStdU16String(); }

}  // namespace UiWidgets
