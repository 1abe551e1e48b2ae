#pragma once
// The fixed-pitch font of memos and byte dumps: "Courier New" at 13 pixels when it is
// installed, else the system's fixed font. GUI thread only.

#include <QFont>

namespace UiWidgets {

QFont FixedFont();

}  // namespace UiWidgets
