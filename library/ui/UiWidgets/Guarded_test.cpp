/*
 * Throws from slots connected through ConnectGuarded, once from a plain click and once from a
 * timer inside a running event loop, and expects each exception to arrive as one message in the
 * headless fakes while later slots still run.
 */
#include "UiWidgets/Guarded.h"

#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "Platform/Exception.h"

namespace UiWidgets {
namespace {

TEST(ConnectGuarded, AnExceptionInASlotArrivesAsOneMessageAndTheApplicationRunsOn) {
  UiSeam::THeadlessUi Fakes = UiSeam::InstallHeadlessUi();
  QPushButton Failing;
  QPushButton Working;
  bool Checked = false;
  ConnectGuarded(&Failing, &QPushButton::clicked, &Failing,
                 [] { throw Platform::Exception("Slot failed"); });
  ConnectGuarded(&Working, &QPushButton::clicked, &Working,
                 [&Checked](bool State) { Checked = State; });

  Failing.click();
  EXPECT_EQ(Fakes.Messages->Texts(), (std::vector<Platform::UnicodeString>{u"Slot failed"}));

  // A timer's handler inside a running event loop: the loop carries on to its end.
  QEventLoop Loop;
  QTimer Timer;
  Timer.setSingleShot(true);
  // The loop is told to quit before the throw, since nothing after the throw runs and Loop.exec()
  // would then not return.
  ConnectGuarded(&Timer, &QTimer::timeout, &Timer, [&Loop] {
    Loop.quit();
    throw std::runtime_error("Timer failed");
  });
  Timer.start(0);
  EXPECT_EQ(Loop.exec(), 0);
  EXPECT_EQ(Fakes.Messages->Texts(),
            (std::vector<Platform::UnicodeString>{u"Slot failed", u"Timer failed"}));

  // A button that is not checkable would send clicked(false), and Checked would stay false.
  Working.setCheckable(true);
  Working.click();
  EXPECT_TRUE(Checked);
  EXPECT_EQ(Fakes.Messages->Asked().size(), 2u);
}

}  // namespace
}  // namespace UiWidgets
