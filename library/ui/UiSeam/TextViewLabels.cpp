/*
 * Tests the labels from the lowest line upwards, so the first one found in use settles the height
 * and empty labels above it do not matter.
 */
#include "UiSeam/TextViewLabels.h"

namespace UiSeam {

std::optional<int> TextViewPanelHeight(const std::array<UnicodeString, 6>& Labels,
                                       const TTextViewLabelGeometry& Geometry) {
  auto Used = [&Labels](int Number) {
    return !Labels[static_cast<std::size_t>(Number - 1)].empty();
  };
  if (Used(4) || Used(6)) return Geometry.Label6Top + 2 * Geometry.Label6Height;
  if (Used(5) || Used(3)) return Geometry.Label6Top - 3;
  if (Used(2)) return Geometry.Label3Top - 3;
  if (Used(1)) return Geometry.Label2Top - 3;
  return std::nullopt;
}

}  // namespace UiSeam
