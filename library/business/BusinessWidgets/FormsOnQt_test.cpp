/*
 * Checks the form utilities and the wait form on real Qt windows. The QtForms fixture shows five
 * windows and installs the Qt host, through which the utilities reach them; a tiled or cascaded
 * window's frame is then compared with the rectangle the pure layout functions compute for the
 * same area. The stay-on-top tests change one window's state and look at the others. The wait form
 * tests hold the form through the reference ShowWaitForm returns, whose release lets it go. Host
 * and wait form entry are process-wide, so tests take them out again.
 */
#include <QApplication>
#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

#include "BusinessWidgets/BusinessWidgetsTestSupport.h"
#include "BusinessWidgets/TQtFormsHost.h"
#include "BusinessWidgets/TStayOnTopBase.h"
#include "BusinessWidgets/TWaitForm.h"
#include "KVFormsUtil/FormArrangement.h"
#include "KVFormsUtil/ShowWaitForm.h"
#include "KVFormsUtil/TApplicationFormUtil.h"
#include "UiSeam/UiServices.h"

namespace BusinessWidgets {
namespace {

using KVFormsUtil::ApplicationFormUtil;
using KVFormsUtil::TFormRect;
using Testing::RunDeferredDeletes;
using Testing::SaveScreenshot;

// Uses the frame, title bar and borders included, since a form's cell has to hold all of it. Width
// and height are passed because QRect's right() and bottom() lie one less than left plus width and
// top plus height.
TFormRect FrameOf(const QWidget& Form) {
  const QRect Frame = Form.frameGeometry();
  return {Frame.left(), Frame.top(), Frame.width(), Frame.height()};
}

// A main form and four forms shown in order, the main form designated to the host.
struct QtForms : testing::Test {
  std::vector<std::unique_ptr<QWidget>> Forms;
  QtForms() {
    for (int I = 0; I < 5; ++I) {
      Forms.push_back(std::make_unique<QWidget>());
      Forms.back()->resize(120, 90);
      Forms.back()->show();
    }
    InstallQtFormsHost().SetMainForm(Forms[0].get());
    // A fixed area makes the expected rectangles independent of the screen the tests run on.
    ApplicationFormUtil().LimitTileArea(0, 0, 1000, 800);
  }
  // The host goes before the windows do: members are destroyed after this body, so no installed
  // host is left pointing at a deleted main form.
  ~QtForms() override {
    KVFormsUtil::KVFormsUtilShutDown();
    KVFormsUtil::InstallFormsHost(nullptr);
  }
};

TEST_F(QtForms, TilingRealFormsMatchesTheCells) {
  ApplicationFormUtil().TileForms();
  const std::vector<TFormRect> Cells = KVFormsUtil::TileCells({0, 0, 1000, 800}, 5);
  for (int I = 0; I < 5; ++I) EXPECT_EQ(FrameOf(*Forms[I]), Cells[I]) << I;
}

TEST_F(QtForms, CascadingRealFormsMatchesThePlan) {
  ApplicationFormUtil().CascadeForms(false, false);
  // The count 4 leaves out the main form, yet the plan is compared with all five windows, the main
  // form at index 0.
  const std::vector<TFormRect> Plan =
      KVFormsUtil::CascadePlan({0, 0, 1000, 800}, 4, true, false, false);
  for (int I = 0; I < 5; ++I) EXPECT_EQ(FrameOf(*Forms[I]), Plan[I]) << I;
}

TEST_F(QtForms, FixedSizeFormsAndHiddenOnesKeepTheirSize) {
  Forms[1]->setFixedSize(120, 90);
  Forms[4]->hide();
  const TFormRect Fixed = FrameOf(*Forms[1]);
  ApplicationFormUtil().TileForms();
  // Four visible forms: 2 × 2 cells of 500 × 400.
  EXPECT_EQ(FrameOf(*Forms[1]), (TFormRect{500, 0, Fixed.Width, Fixed.Height}));
  // Cells fill row by row: index 3 is the second column of the second row, so left 500 and top
  // 400. The fixed form at index 1 moves to its cell but keeps its size.
  EXPECT_EQ(FrameOf(*Forms[3]), (TFormRect{500, 400, 500, 400}));
  EXPECT_FALSE(Forms[4]->isVisible());
}

TEST_F(QtForms, MinimizeAllTwiceMinimisesThenRestores) {
  ApplicationFormUtil().MinimizeAll(true);
  for (const auto& Form : Forms) EXPECT_TRUE(Form->isMinimized());
  ApplicationFormUtil().MinimizeAll(true);
  // The forms come back normal; the application is then minimised again, as asked.
  EXPECT_TRUE(Forms[0]->isMinimized());
  ApplicationFormUtil().RestoreAll();
  for (const auto& Form : Forms) EXPECT_FALSE(Form->isMinimized());
}

TEST_F(QtForms, AUserMinimiseWhileAStayOnTopFormLivesMinimisesEverything) {
  auto OnTop = std::make_unique<TStayOnTopBase>();
  OnTop->show();
  EXPECT_TRUE(OnTop->windowFlags() & Qt::WindowStaysOnTopHint);
  Forms[2]->setWindowState(Qt::WindowMinimized);  // as the window manager reports a user's click
  // Nothing here calls MinimizeAll: the living stay-on-top form notices the change of Forms[2] and
  // takes the rest along.
  for (const auto& Form : Forms) EXPECT_TRUE(Form->isMinimized());
  EXPECT_TRUE(OnTop->isMinimized());
}

TEST_F(QtForms, ADestroyedStayOnTopFormLeavesNoFilter) {
  EXPECT_EQ(TStayOnTopBase::AppMessageFilterCount(), 0);
  auto First = std::make_unique<TStayOnTopBase>();
  auto Second = std::make_unique<TStayOnTopNoTitleBase>();
  // Two forms share one filter, so the count says whether it is installed and not how many forms
  // there are.
  EXPECT_EQ(TStayOnTopBase::AppMessageFilterCount(), 1);
  First.reset();  // the second takes the filter over
  EXPECT_EQ(TStayOnTopBase::AppMessageFilterCount(), 1);
  Second.reset();
  EXPECT_EQ(TStayOnTopBase::AppMessageFilterCount(), 0);
  // Nothing follows a user's minimise any more.
  Forms[2]->setWindowState(Qt::WindowMinimized);
  EXPECT_FALSE(Forms[0]->isMinimized());
  EXPECT_FALSE(Forms[1]->isMinimized());
}

TEST(WaitForm, IsAFramelessStayOnTopToolWindowWithItsText) {
  InstallWaitForms();
  // The record of captions shown without windows is the process's: earlier tests may have
  // added to it, and a form shown on Qt must add nothing.
  const std::size_t Recorded = KVFormsUtil::RecordedWaitForms().size();
  std::unique_ptr<KVFormsUtil::TWaitFormRef> Hold =
      KVFormsUtil::ShowWaitForm(u"Loading address indexes, please wait");
  // The form already shown does not need the entry any more; removing it now keeps later tests
  // from opening windows, even if an assertion ends this one early.
  KVFormsUtil::SetWaitFormEntry(nullptr);
  EXPECT_EQ(Hold->Caption(), u"Loading address indexes, please wait");
  EXPECT_EQ(KVFormsUtil::RecordedWaitForms().size(), Recorded);

  // A QPointer, so that the end of the test can see the form's deletion.
  QPointer<TWaitForm> Form;
  for (QWidget* Widget : QApplication::topLevelWidgets()) {
    if (auto* Wait = qobject_cast<TWaitForm*>(Widget)) Form = Wait;
  }
  ASSERT_TRUE(Form);
  EXPECT_EQ(Form->objectName(), "WaitForm");
  EXPECT_TRUE(Form->isVisible());
  EXPECT_EQ(Form->size(), QSize(254, 79));
  EXPECT_TRUE(Form->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(Form->windowFlags() & Qt::WindowStaysOnTopHint);
  // The whole type is compared because Qt::Tool (0x0b) contains all the bits of Qt::Popup (0x09);
  // testing the flag with & would take a tool window for a popup.
  EXPECT_EQ(Form->windowType(), Qt::Tool);
  EXPECT_NE(Form->windowType(), Qt::Popup);
  EXPECT_EQ(Form->PnlWaitMsg()->objectName(), "PnlWaitMsg");
  EXPECT_EQ(Form->PnlWaitMsg()->geometry(), QRect(0, 0, 254, 79));
  EXPECT_TRUE(SaveScreenshot(Form, "wait_form"));
  // The log-on's count and place.
  Hold->SetCaption(u"Please Wait :: 35");
  Hold->SetPosition(5, 5);
  EXPECT_EQ(Form->PnlWaitMsg()->text(), "Please Wait :: 35");
  EXPECT_EQ(Hold->Caption(), u"Please Wait :: 35");
  EXPECT_EQ(Form->pos(), QPoint(5, 5));

  Hold.reset();
  // Releasing the hold just queues the deletion, so without this the form would still exist at the
  // check below.
  RunDeferredDeletes();
  EXPECT_FALSE(Form);
}

TEST(WaitForm, PumpsThroughTheSeamAndAnOwnerThatFreesItFirstLeavesTheHoldHarmless) {
  const UiSeam::THeadlessUi Ui = UiSeam::InstallHeadlessUi();
  InstallWaitForms();
  TQtFormsHost& Host = InstallQtFormsHost();
  auto Owner = std::make_unique<QWidget>();
  std::unique_ptr<KVFormsUtil::TWaitFormRef> Hold =
      KVFormsUtil::ShowWaitForm(u"Please wait", Host.RefFor(Owner.get()));
  KVFormsUtil::SetWaitFormEntry(nullptr);
  // Showing the form pumps events once, through the installed service and not through Qt directly.
  EXPECT_EQ(Ui.Pump->Pumps(), 1);
  EXPECT_EQ(Hold->Caption(), u"Please wait");
  // The form is a child of Owner and is deleted with it. Hold survives, answers with an empty
  // caption, and ignores later calls.
  Owner.reset();
  EXPECT_EQ(Hold->Caption(), u"");
  // A form its owner took away is left alone.
  Hold->SetCaption(u"Please Wait :: 1");
  Hold->SetPosition(5, 5);
  EXPECT_EQ(Hold->Caption(), u"");
  Hold.reset();
  KVFormsUtil::InstallFormsHost(nullptr);
}

}  // namespace
}  // namespace BusinessWidgets
