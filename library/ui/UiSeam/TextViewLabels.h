#pragma once
// The label panel of the text view: six label lines above the memo, Label1 to Label4 one
// under the other on the left and Label5, Label6 on the right beside Label3 and Label4. The
// panel is made just high enough for the lowest label in use, or hidden when none is.
// Pure function; any thread.

#include <array>
#include <optional>

#include "Platform/PlatformText.h"

namespace UiSeam {

using Platform::UnicodeString;

// Where the labels the rule measures from sit in the panel, in pixels.
struct TTextViewLabelGeometry {
  int Label2Top = 0;
  int Label3Top = 0;
  int Label6Top = 0;
  int Label6Height = 0;
};

// The panel's height for these label texts (Labels[0] is Label1); nullopt: hide the panel.
// Label4 or Label6 in use: Label6's top + twice its height; else Label3 or Label5: Label6's
// top - 3; else Label2: Label3's top - 3; else Label1: Label2's top - 3.
std::optional<int> TextViewPanelHeight(const std::array<UnicodeString, 6>& Labels,
                                       const TTextViewLabelGeometry& Geometry);

}  // namespace UiSeam
