/*
 * Looks for the family by name first, because Qt would quietly substitute another font for one not
 * installed.
 */
#include "UiWidgets/FixedFont.h"

#include <QFontDatabase>
#include <QStringList>

namespace UiWidgets {

QFont FixedFont() {
  if (QFontDatabase::families().contains(QStringLiteral("Courier New"))) {
    QFont Courier(QStringLiteral("Courier New"));
    Courier.setPixelSize(13);
    return Courier;
  }
  return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

}  // namespace UiWidgets
