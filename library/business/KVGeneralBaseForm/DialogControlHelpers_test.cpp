/*
 * Runs the three control helpers on fake controls, without a window or database. The fakes' fields
 * are set directly to arrange a case, which bypasses the change handler, while the helpers go
 * through SetText and so fire it. The marker is shared by the whole process, so the test that sets
 * it also resets it.
 */
#include "KVGeneralBaseForm/DialogControlHelpers.h"

#include <gtest/gtest.h>

#include "KVGeneralBaseForm/FormsLog.h"
#include "KVGeneralBaseForm/KVGeneralBaseFormTestSupport.h"
#include "Sharevault/SharevaultTestSupport.h"

namespace KVGeneralBaseFormTesting {
namespace {

TEST(CheckComboEntry, MatchesTheEntryAgainstTheItems) {
  const struct {
    const char16_t* Text;
    int ItemIndex;
    const char16_t* ShownText;
    TComboColor Color;
  } Cases[] = {
      {u"beta", -1, u"Beta", TComboColor::White},     // found by text, any case
      {u"typed", 0, u"Alpha", TComboColor::White},    // the selected item wins
      {u"Gamma", -1, u"Error", TComboColor::Yellow},  // not an item
      {u"No Details Loaded", -1, u"No Details Loaded", TComboColor::Normal},
      {u"  ", -1, u"  ", TComboColor::Normal},  // blank: left alone
      {u"", -1, u"", TComboColor::Normal},
  };
  for (const auto& Case : Cases) {
    // A new combo for each case, so the colour starts at Normal and an untouched box can be told
    // from a whitened one.
    TFakeControl Combo(TControlKind::ComboBox, "Cmb");
    Combo.AddItem(u"Alpha", 0);
    Combo.AddItem(u"Beta", 1);
    Combo.FText = Case.Text;
    // Index 0 with the text "typed" has the selection and the text disagree; -1 forces the search
    // by text.
    Combo.FItemIndex = Case.ItemIndex;
    CheckComboEntry(&Combo);
    EXPECT_EQ(Combo.Text(), Case.ShownText) << Platform::UnicodeToUtf8(Case.Text);
    EXPECT_EQ(Combo.Color, Case.Color) << Platform::UnicodeToUtf8(Case.Text);
  }
  // Passes when it returns without a crash; there is nothing to compare.
  CheckComboEntry(nullptr);
  TFakeControl Edit(TControlKind::Edit, "Edt");  // only combo boxes are checked
  Edit.FText = u"Gamma";
  CheckComboEntry(&Edit);
  EXPECT_EQ(Edit.Text(), u"Gamma");
}

TEST(LoadComboFromArray, FillsActiveEntriesWithTheirPositions) {
  TFakeControl Combo(TControlKind::ComboBox, "Cmb");
  Combo.Rect = {100, 50, 120, 21};
  // Must be gone afterwards: the three items expected below leave no room for it.
  Combo.AddItem(u"old", 9);
  TFakeControl Label(TControlKind::Label, "Lbl");
  Label.FText = u"Kind";
  // Top 60 is not above the combo's top of 50, so the label gets moved.
  Label.Rect = {0, 60, 40, 13};
  EXPECT_TRUE(LoadComboFromArray(&Combo, Rowmill::TArrayOfAnsiStrings{"/x", "[y", "A", "BB"},
                                 &Label, u"BB"));
  ASSERT_EQ(Combo.ItemCount(), 3);
  // "A" is inactive and skipped, yet "BB" keeps object 3, its position in the array, although it
  // is the combo's third item.
  EXPECT_EQ(Combo.Items,
            (std::vector<std::pair<UnicodeString, int>>{{u"/x", 0}, {u"[y", 1}, {u"BB", 3}}));
  EXPECT_EQ(Combo.Text(), u"BB");
  EXPECT_TRUE(Combo.Visible());
  EXPECT_TRUE(Label.Visible());
  // The label sits left of the combo, centred on it: right edge at 95, centre at 60.
  EXPECT_EQ(Label.Rect.Left, 55);
  // Centre 60 less half the label's height, 13 / 2 = 6, gives 54; likewise 95 less the width of 40
  // gives 55.
  EXPECT_EQ(Label.Rect.Top, 54);
}

TEST(LoadComboFromArray, HidesBothWithoutDataOrWithAnEmptyLabel) {
  const struct {
    Rowmill::TArrayOfAnsiStrings Array;
    const char16_t* LabelText;
  } Cases[] = {
      {Rowmill::TArrayOfAnsiStrings{"#No Data#"}, u"Kind"},
      {Rowmill::TArrayOfAnsiStrings{}, u"Kind"},
      {Rowmill::TArrayOfAnsiStrings{"AA", "BB"}, u""},
  };
  for (const auto& Case : Cases) {
    TFakeControl Combo(TControlKind::ComboBox, "Cmb");
    Combo.Rect = {100, 50, 120, 21};
    Combo.AddItem(u"kept", 0);
    TFakeControl Label(TControlKind::Label, "Lbl");
    Label.FText = Case.LabelText;
    Label.Rect = {7, 2, 40, 13};  // above the combo: stays where it is
    EXPECT_FALSE(LoadComboFromArray(&Combo, Case.Array, &Label, u"AA"));
    EXPECT_FALSE(Combo.Visible());
    EXPECT_FALSE(Label.Visible());
    // A hidden combo is not cleared, so the item from before is still there.
    EXPECT_EQ(Combo.ItemCount(), 1);
    EXPECT_EQ(Label.Rect.Left, 7);
  }
  // Without a combo the answer is False, whatever the list holds.
  EXPECT_FALSE(LoadComboFromArray(nullptr, Rowmill::TArrayOfAnsiStrings{"AA"}, nullptr, u""));
  // Without a label the list decides alone.
  TFakeControl Combo(TControlKind::ComboBox, "Cmb");
  EXPECT_TRUE(LoadComboFromArray(&Combo, Rowmill::TArrayOfAnsiStrings{"AA"}, nullptr, u"AA"));
}

TEST(TestEditAChange, AppendsOrCutsTheMarkerSoEveryCallChangesTheText) {
  TFakeControl Edit(TControlKind::Edit, "Edt");
  int Changes = 0;
  Edit.SetChangeHandler([&] { ++Changes; });
  // The marker is still empty here. The exception comes before any SetText, so this call adds
  // nothing to Changes.
  EXPECT_EQ(SharevaultTesting::MessageOf([&] { TestEditAChange(&Edit); }),
            "TestEditAChange not initialized");
  TestEditMarker() = "#T";
  const struct {
    const char16_t* Before;
    const char16_t* After;
  } Cases[] = {{u"Smith", u"Smith#T"}, {u"Smith#T", u"Smith"}, {u"Sm#Tith", u"Sm"}, {u"", u"#T"}};
  for (const auto& Case : Cases) {
    // Written to the field, not through SetText, so only the helper's own change is counted: four
    // cases, four changes.
    Edit.FText = Case.Before;
    TestEditAChange(&Edit);
    EXPECT_EQ(Edit.Text(), Case.After);
  }
  EXPECT_EQ(Changes, 4);
  // Empties the marker again, so that a later test finds it uninitialized.
  ResetFormsLog();
}

}  // namespace
}  // namespace KVGeneralBaseFormTesting
