/*
 * Checks the form utilities against a fake host whose log records state changes, shows and event
 * pumps in order, so the tests can assert sequence as well as final bounds. The fixture builds a
 * small ownership tree and installs the host for one test; taking it down also frees the
 * singleton, so the tile area, the non-tile list and the toggle do not reach the next test. The
 * wait form tests share the fixture to see the pump in the same log.
 */
#include "KVFormsUtil/TApplicationFormUtil.h"

#include <gtest/gtest.h>

#include "KVFormsUtil/FormsUtilTestSupport.h"
#include "KVFormsUtil/ShowWaitForm.h"
#include "Platform/Exception.h"

namespace KVFormsUtil {
namespace {

using Testing::TFakeForm;
using Testing::TFakeHost;
using Testing::TInstalledHost;
using Strings = std::vector<std::string>;

// Main form "Main" owning A (which owns A1) and B; C is a second top-level form.
struct FormTree : testing::Test {
  // The forms keep a reference to the host, so it is declared before them.
  TFakeHost Host;
  TFakeForm Main{Host, "Main", u"TMainForm"};
  TFakeForm A{Host, "A", u"TEditForm"};
  TFakeForm A1{Host, "A1", u"TEditForm"};
  TFakeForm B{Host, "B", u"TEditForm"};
  TFakeForm C{Host, "C", u"TListForm"};
  // Declared last and so destroyed first: the host is removed and the singleton freed while the
  // forms still exist.
  TInstalledHost Installed{Host};

  FormTree() {
    // TopLevel answers the form it was given and Own answers the child, so this chain puts A under
    // Main and A1 under A.
    Host.TopLevel(Main).Own(A).Own(A1);
    Main.Own(B);
    Host.TopLevel(C);
    Host.FMain = &Main;
    // An explicit area, 800 high, so the expected numbers do not come from the fake's 1000 × 700
    // screen.
    ApplicationFormUtil().LimitTileArea(0, 0, 1000, 800);
  }
};

TEST(ApplicationFormUtil, IsASingletonMadeOnFirstUseAndFreedAtShutDown) {
  TApplicationFormUtil& First = ApplicationFormUtil();
  EXPECT_EQ(&ApplicationFormUtil(), &First);
  try {
    // Reaching the next line means the constructor did not throw.
    TApplicationFormUtil Second;
    FAIL() << "a second instance was made";
  } catch (const Platform::Exception& E) {
    EXPECT_STREQ(E.what(), "TApplicationFormUtil is a Singleton");
  }
  KVFormsUtilShutDown();
  // A directly built instance registers itself, and the accessor then answers it instead of making
  // one of its own.
  TApplicationFormUtil Own;  // the place is free again
  EXPECT_EQ(&ApplicationFormUtil(), &Own);
}

TEST(ApplicationFormUtil, WithoutAHostNothingHappens) {
  ApplicationFormUtil().TileForms();
  ApplicationFormUtil().CascadeForms(false, false);
  ApplicationFormUtil().MinimizeAll(true);
  ApplicationFormUtil().RestoreAll();
  ApplicationFormUtil().ShowMain(true);
  // The command is recognised and reported as handled even though there is no host to act on.
  EXPECT_TRUE(ApplicationFormUtil().AppMessage(0xF020, nullptr));
  KVFormsUtilShutDown();
}

TEST_F(FormTree, TilingPutsTheMainFormFirstThenTheFormsDepthFirst) {
  // Only A1 starts out of the normal state, so only its log entries show the extra show, normal
  // and pump before the final show.
  A1.FState = TWindowState::wsMinimized;
  ApplicationFormUtil().TileForms();
  // Five forms: 3 × 2 cells of 333 × 400.
  EXPECT_EQ(Main.Bounds(), (TFormRect{0, 0, 333, 400}));
  EXPECT_EQ(A.Bounds(), (TFormRect{333, 0, 333, 400}));
  EXPECT_EQ(A1.Bounds(), (TFormRect{666, 0, 333, 400}));
  EXPECT_EQ(B.Bounds(), (TFormRect{0, 400, 333, 400}));
  EXPECT_EQ(C.Bounds(), (TFormRect{333, 400, 333, 400}));
  // A minimised form is shown and made normal, and the events run, before it moves.
  EXPECT_EQ(Strings(Host.Log.begin() + 1, Host.Log.begin() + 6),
            (Strings{"A:show", "A1:show", "A1:normal", "pump", "A1:show"}));
}

TEST_F(FormTree, NonTileClassesAndFixedSizeFormsKeepWhatTheyMayKeep) {
  ApplicationFormUtil().AddNonTileClass(u"TEditForm");
  // Adding a name a second time changes nothing.
  ApplicationFormUtil().AddNonTileClass(u"TEditForm");
  TFakeForm Fixed{Host, "Fixed", u"TFixed", false};
  Host.TopLevel(Fixed);
  ApplicationFormUtil().TileForms();
  // Main, C and Fixed: 2 × 2 cells of 500 × 400; A, A1 and B stay where they were.
  EXPECT_EQ(Main.Bounds(), (TFormRect{0, 0, 500, 400}));
  EXPECT_EQ(C.Bounds(), (TFormRect{500, 0, 500, 400}));
  // The form that is not sizeable moves to the third cell but keeps its 50 × 40.
  EXPECT_EQ(Fixed.Bounds(), (TFormRect{0, 400, 50, 40}));
  for (const TFakeForm* Form : {&A, &A1, &B}) {
    EXPECT_EQ(Form->Bounds(), (TFormRect{5, 5, 50, 40})) << Form->Name();
  }
  ApplicationFormUtil().CascadeForms(false, false);
  EXPECT_EQ(A.Bounds(), (TFormRect{5, 5, 50, 40}));
}

// A non-tile main form is skipped, yet the forms it owns are still collected.
TEST_F(FormTree, ANonTileMainFormIsLeftAloneAndTheRestCascadeFromTheCorner) {
  ApplicationFormUtil().AddNonTileClass(u"TMainForm");
  ApplicationFormUtil().CascadeForms(false, false);
  // Four collected forms, three steps of 1000 / 2 / 3 / 10 = 16.67, rounded to 17.
  EXPECT_EQ(Main.Bounds(), (TFormRect{5, 5, 50, 40}));
  // Three steps of 17 across and 30 down come off the size: 1000 - 51 = 949 and 800 - 90 = 710. C,
  // the last form, sits at exactly that offset.
  EXPECT_EQ(A.Bounds(), (TFormRect{0, 0, 949, 710}));
  EXPECT_EQ(C.Bounds(), (TFormRect{51, 90, 949, 710}));
}

TEST_F(FormTree, MinimizeAllTwiceMinimisesThenRestoresAndMinimisesTheApplicationBothTimes) {
  ApplicationFormUtil().MinimizeAll(true);
  EXPECT_EQ(Host.Log, (Strings{"C:minimise", "B:minimise", "A1:minimise", "A:minimise",
                               "Main:minimise", "application:minimise"}));
  Host.Log.clear();
  // The toggle left by the first call turns this one into a restore, which runs in the opposite
  // order, main form first.
  ApplicationFormUtil().MinimizeAll(true);
  EXPECT_EQ(Host.Log, (Strings{"Main:normal", "A:normal", "A1:normal", "B:normal", "C:normal",
                               "application:minimise"}));
  // The toggle is spent: the third call minimises again.
  Host.Log.clear();
  ApplicationFormUtil().MinimizeAll(true);
  EXPECT_EQ(Host.Log.front(), "C:minimise");
}

TEST_F(FormTree, TheToggleIsOnlyConsideredWhenAskedAndAnyArrangingSpendsIt) {
  ApplicationFormUtil().MinimizeAll(true);
  Host.Log.clear();
  // The toggle is on here, but false means it is not looked at, so everything is minimised again.
  ApplicationFormUtil().MinimizeAll(false);
  EXPECT_EQ(Host.Log.front(), "C:minimise");

  // Tiling collects the forms, which clears the toggle the last call set.
  ApplicationFormUtil().TileForms();
  Host.Log.clear();
  ApplicationFormUtil().MinimizeAll(true);
  EXPECT_EQ(Host.Log.front(), "C:minimise");
}

TEST_F(FormTree, MinimizeAllIgnoresACallWhileItRuns) {
  int Nested = 0;
  Host.OnMinimizeApplication = [&] {
    // Runs from inside MinimizeApplication, while the outer call still holds its flag. Were the
    // nested call let through, it would reach this hook again and Nested would become 2; the test
    // on Nested keeps that from recursing further.
    if (Nested++ == 0) ApplicationFormUtil().MinimizeAll(false);
  };
  ApplicationFormUtil().MinimizeAll(false);
  EXPECT_EQ(Nested, 1);
  EXPECT_EQ(std::count(Host.Log.begin(), Host.Log.end(), "C:minimise"), 1);
}

TEST_F(FormTree, ShowMainMaximisesOnlyWhenAskedAndNotAlreadyMaximised) {
  ApplicationFormUtil().ShowMain(false);
  EXPECT_EQ(Host.Log, (Strings{"Main:show", "Main:front"}));
  Host.Log.clear();
  ApplicationFormUtil().ShowMain(true);
  EXPECT_EQ(Host.Log, (Strings{"Main:show", "Main:front", "pump", "Main:maximise", "pump"}));
  Host.Log.clear();
  // The fake kept the maximised state from the call before, so there is nothing left to maximise
  // and no pump.
  ApplicationFormUtil().ShowMain(true);
  EXPECT_EQ(Host.Log, (Strings{"Main:show", "Main:front"}));
}

// The first command, 0xF022, also shows that the low four bits are masked off before comparing.
TEST_F(FormTree, AppMessageMinimisesAndRestoresAroundTheMainForm) {
  // Minimise from another form: the main form first, then everything, then the application.
  EXPECT_TRUE(ApplicationFormUtil().AppMessage(0xF022, &C));
  EXPECT_EQ(Host.Log.front(), "Main:minimise");
  EXPECT_EQ(Host.Log.back(), "application:minimise");
  // Restore while the application is minimised: handled, nothing done.
  Host.Log.clear();
  // The minimise above set the fake's minimised flag, and that alone makes the restore do nothing.
  EXPECT_TRUE(ApplicationFormUtil().AppMessage(0xF120, &C));
  EXPECT_TRUE(Host.Log.empty());
  // Restore otherwise: the main form, then every form.
  Host.FAppMinimised = false;
  // Main is restored twice, once by AppMessage because C sent the command and once by RestoreAll.
  EXPECT_TRUE(ApplicationFormUtil().AppMessage(0xF120, &C));
  EXPECT_EQ(Host.Log, (Strings{"Main:normal", "Main:normal", "A:normal", "A1:normal", "B:normal",
                               "C:normal"}));
  // From the main form itself, it is not minimised twice.
  Host.Log.clear();
  // The restore above spent the toggle, so this minimises rather than restores. Main is the
  // sender, so only MinimizeAll minimises it.
  EXPECT_TRUE(ApplicationFormUtil().AppMessage(0xF020, &Main));
  EXPECT_EQ(std::count(Host.Log.begin(), Host.Log.end(), "Main:minimise"), 1);
  // Other commands are not handled.
  Host.Log.clear();
  // 0xF030 is unchanged by the mask and matches neither command.
  EXPECT_FALSE(ApplicationFormUtil().AppMessage(0xF030, &C));
  EXPECT_TRUE(Host.Log.empty());
}

TEST_F(FormTree, WaitFormWithoutWindowsIsRecordedAndTheEventsRun) {
  std::unique_ptr<TWaitFormRef> Form = ShowWaitForm(u"Loading indexes");
  EXPECT_EQ(Form->Caption(), u"Loading indexes");
  // The record is process-wide and only grows, so the newest caption is compared, not the whole
  // list.
  EXPECT_EQ(RecordedWaitForms().back(), u"Loading indexes");
  EXPECT_EQ(Host.Log, Strings{"pump"});
}

TEST_F(FormTree, WaitFormGoesThroughTheInstalledEntry) {
  std::vector<std::string> Made;
  SetWaitFormEntry([&](const UnicodeString& Caption, TFormRef* Owner) {
    // The cast holds because this test passes a fake form as owner.
    Made.push_back(static_cast<TFakeForm*>(Owner)->Name() + " " + Platform::UnicodeToUtf8(Caption));
    Host.Log.push_back("made");
    struct TForm : TWaitFormRef {
      UnicodeString Caption() const override { return u"x"; }
    };
    return std::make_unique<TForm>();
  });
  const std::size_t Recorded = RecordedWaitForms().size();
  std::unique_ptr<TWaitFormRef> Form = ShowWaitForm(u"Please wait", &Main);
  // The entry captures this test's locals by reference, so it has to be removed before they go out
  // of scope.
  SetWaitFormEntry(nullptr);
  EXPECT_EQ(Made, std::vector<std::string>{"Main Please wait"});
  EXPECT_EQ(Host.Log, (Strings{"made", "pump"}));
  // With an entry installed, nothing is added to the record.
  EXPECT_EQ(RecordedWaitForms().size(), Recorded);
}

}  // namespace
}  // namespace KVFormsUtil
