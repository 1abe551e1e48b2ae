/*
 * Checks where a message goes, the start value of the mandatory level, the filter for configured
 * entries and the unit's start-up. The dialog tests install a headless UI, whose message box gives
 * a preset answer and records what it was asked.
 */
#include "KvDbGeneralBaseObjs/DbMessageDlg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Keepsake/ClassRegister.h"
#include "KvDbGeneralBaseObjs/ConfigEntryIsActive.h"
#include "KvDbGeneralBaseObjs/KvDbGeneralBaseObjsUnit.h"
#include "UiSeam/UiServices.h"

namespace KvDbGeneralBaseObjs {
namespace {

using ::testing::ElementsAre;

TEST(DbMessageDlg, AsksThroughTheMessageBoxAndAnswersTheButton) {
  UiSeam::THeadlessUi Ui = UiSeam::InstallHeadlessUi();
  // The answer is set beforehand because DbMessageDlg returns the button's code from the same call
  // that asks.
  Ui.Messages->Answer(UiSeam::idYes);
  EXPECT_EQ(DbMessageDlg(u"Do You wish to Continue?", UiSeam::mtWarning,
                         {UiSeam::mbYes, UiSeam::mbNo}, 0),
            UiSeam::idYes);
  ASSERT_EQ(Ui.Messages->Asked().size(), 1u);
  EXPECT_EQ(Ui.Messages->Asked()[0].Text, u"Do You wish to Continue?");
  EXPECT_EQ(Ui.Messages->Asked()[0].Type, UiSeam::mtWarning);
  EXPECT_EQ(Ui.Messages->Asked()[0].Buttons, (UiSeam::TMsgDlgButtons{UiSeam::mbYes, UiSeam::mbNo}));
}

TEST(DbMessageDlg, TheRedirectTakesTheTextAndAnswersOkToAnyQuestion) {
  UiSeam::THeadlessUi Ui = UiSeam::InstallHeadlessUi();
  std::vector<std::string> Received;
  DbMessageDlgRedirect() = [&](const Bytewell::AnsiString& Text) {
    Received.push_back(Text.ToStdString());
  };
  // A Yes/No question reads as neither Yes nor No.
  EXPECT_EQ(
      DbMessageDlg(u"Change your mind?", UiSeam::mtConfirmation, {UiSeam::mbYes, UiSeam::mbNo}, 0),
      UiSeam::idOK);
  EXPECT_THAT(Received, ElementsAre("Change your mind?"));
  // No recorded question shows that the redirect replaces the message box instead of adding to it.
  EXPECT_TRUE(Ui.Messages->Asked().empty());
  // The redirect is process-wide and captures the local Received by reference, so it is cleared
  // before that vector goes out of scope.
  DbMessageDlgRedirect() = nullptr;
}

TEST(DbMessageDlg, TheMandatoryLevelStartsAt21509) { EXPECT_EQ(MandatorySoftwareLevel(), 21509); }

TEST(ConfigEntryIsActive, EntriesSwitchedOffByTheirFirstTwoCharactersOrTooShort) {
  // The first four rows cover each mix of the two marks. "/x" and "[y" stay active because only
  // their first character is a mark; "x//" and "A/[" because their first character is none.
  const struct {
    const char* Entry;
    bool Active;
  } Cases[] = {{"//x", false}, {"[[y", false}, {"/[z", false}, {"[/z", false},
               {"x", false},   {"/", false},   {"", false},    {"/x", true},
               {"[y", true},   {"BB", true},   {"x//", true},  {"A/[", true}};
  for (const auto& Case : Cases) {
    EXPECT_EQ(ConfigEntryIsActive(Case.Entry), Case.Active) << Case.Entry;
  }
}

TEST(KvDbGeneralBaseObjsStartUp, SetsTheDataVersionOnceAndOnlyOnce) {
  KvDbGeneralBaseObjsStartUp();
  EXPECT_EQ(Keepsake::CurrentVersion(), 21900);
  EXPECT_EQ(Keepsake::LowestVersion(), 18000);
  KvDbGeneralBaseObjsStartUp();  // a second unit start-up does not set it again (which raises)
  EXPECT_EQ(Keepsake::CurrentVersion(), 21900);
}

}  // namespace
}  // namespace KvDbGeneralBaseObjs
