// The address dialog's menu as applications add their items to it.

#include "DlgAddressEdt/TDialogMenu.h"

#include <gtest/gtest.h>

namespace {

using namespace DlgAddressEdt;

TEST(DialogMenu, ASecondItemOfTheSameNameIsKeptApartWithPlus) {
  TDialogMenu Menu;
  int Clicks = 0;
  Menu.AddMenuItem("Tools", "Go", [&] { ++Clicks; });
  Menu.AddMenuItem("Tools", "Go", [&] { Clicks += 10; });
  Menu.AddMenuItem("Tools", "Go", [&] { Clicks += 100; });
  Menu.AddMenuItem("Reports", "Go", [] {});
  ASSERT_EQ(Menu.Headers().size(), 2u);
  const TDialogMenuHeader* Tools = Menu.Header("Tools");
  ASSERT_NE(Tools, nullptr);
  ASSERT_EQ(Tools->Items.size(), 3u);
  // Each new item goes first.
  EXPECT_EQ(Tools->Items[0].Caption, "GoPlusPlus");
  EXPECT_EQ(Tools->Items[1].Caption, "GoPlus");
  EXPECT_EQ(Tools->Items[2].Caption, "Go");
  Tools->Items[1].OnClick();
  EXPECT_EQ(Clicks, 10);
  EXPECT_EQ(Menu.Header("Reports")->Items.size(), 1u);

  // An item there without a handler is left alone.
  Menu.AddMenuItem("Help", "About", nullptr);
  Menu.AddMenuItem("Help", "About", [] {});
  ASSERT_EQ(Menu.Header("Help")->Items.size(), 1u);
  EXPECT_FALSE(Menu.Header("Help")->Items[0].OnClick);
}

}  // namespace
