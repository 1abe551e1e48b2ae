/*
 * Checks the panel height rule on one geometry, with gaps between the labels as well.
 */
#include "UiSeam/TextViewLabels.h"

#include <gtest/gtest.h>

namespace UiSeam {
namespace {

TEST(TextViewPanelHeight, FitsTheLowestLabelInUseOrHidesThePanel) {
  // These numbers give 21 - 3 = 18, 38 - 3 = 35, 55 - 3 = 52 and 55 + 2 * 15 = 85.
  const TTextViewLabelGeometry Geometry{21, 38, 55, 15};
  struct TCase {
    std::array<UnicodeString, 6> Labels;
    std::optional<int> Height;
  } Cases[] = {
      {{}, std::nullopt},  // only a title and the text
      {{u"one"}, 18},
      {{u"", u"two"}, 35},
      {{u"one", u"two", u"three"}, 52},
      {{u"", u"", u"", u"", u"five"}, 52},
      {{u"", u"", u"", u"four"}, 85},
      {{u"", u"", u"", u"", u"", u"six"}, 85},
      {{u"one", u"", u"", u"", u"", u""}, 18},
  };
  for (const TCase& Case : Cases)
    EXPECT_EQ(TextViewPanelHeight(Case.Labels, Geometry), Case.Height);
}

}  // namespace
}  // namespace UiSeam
