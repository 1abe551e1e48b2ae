/*
 * Tests the timed message window through real widgets: its sizes and padding, its count-down, the
 * Ok button and the installed entry. Ticks are made by calling ReloadTimerTick directly, so no
 * test waits for real seconds. Since the window deletes itself, most tests hold it in a QPointer,
 * which turns null once the object is gone, and run the deferred deletes before looking.
 */
#include "BusinessWidgets/TTKVShowMessageDlg.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include "BusinessWidgets/BusinessWidgetsTestSupport.h"
#include "KVDlgMessageDlg/ShowTimedMessage.h"
#include "Platform/Exception.h"

namespace BusinessWidgets {
namespace {

using Testing::RunDeferredDeletes;
using Testing::SaveScreenshot;

TTKVShowMessageDlg* Make(const char* Message, int Seconds) {
  return TTKVShowMessageDlg::CreateMessage("Address Database", Message, Seconds);
}

TEST(TimedMessage, OnlyCreateMessageMakesOne) {
  try {
    TTKVShowMessageDlg Plain;
    FAIL() << "the plain constructor made a window";
  } catch (const Platform::Exception& E) {
    EXPECT_STREQ(E.what(), "Illegal :: TTKVShowMessageDlg.Create");
  }
}

TEST(TimedMessage, AShortMessageIsPaddedToFourLinesWithTheTextLast) {
  const char* Text = "The index is being rebuilt, so wait";  // 35 bytes
  ASSERT_EQ(std::string(Text).size(), 35u);
  QPointer<TTKVShowMessageDlg> Window = Make(Text, 5);
  EXPECT_EQ(Window->width(), 200);
  // The text fits on one line at this width, so three blank lines come before it to make four.
  EXPECT_EQ(Window->MemoLines(), (QStringList{"", "", "", Text}));
  EXPECT_EQ(Window->windowTitle(), "Address Database");
  EXPECT_TRUE(Window->isVisible());
  EXPECT_FALSE(Window->isModal());
  EXPECT_TRUE(Window->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(Window->ReloadTimer()->interval(), 1000);
  EXPECT_TRUE(Window->ReloadTimer()->isActive());
  // The memo keeps its designed height; the button sits 10 below it, centred.
  EXPECT_EQ(Window->Memo()->height(), 58);
  EXPECT_EQ(Window->OkButton()->text(), "Ok");
  EXPECT_EQ(Window->OkButton()->y(), 68);
  EXPECT_EQ(Window->OkButton()->x(), (200 - Window->OkButton()->width()) / 2);
  // The 20 is the gap of 10 above the button and 10 below it: 58 + 25 + 20 = 103 with a button 25
  // high.
  EXPECT_EQ(Window->height(), 58 + Window->OkButton()->height() + 20);
  EXPECT_TRUE(SaveScreenshot(Window, "timed_message"));
  // The window is still open here; deleting it keeps it from being found among the top-level
  // widgets by a later test.
  delete Window.data();
}

TEST(TimedMessage, ALongMessageGetsFourteenPixelsALine) {
  QPointer<TTKVShowMessageDlg> Window = Make("one\ntwo\nthree\nfour\nfive\nsix", 0);
  EXPECT_EQ(Window->MemoLines().size(), 6);
  // Six lines of 14 pixels make 84, and the button's gap of 10 puts it at 94.
  EXPECT_EQ(Window->Memo()->height(), 84);
  EXPECT_EQ(Window->OkButton()->y(), 94);
  EXPECT_EQ(Window->height(), 84 + Window->OkButton()->height() + 20);
  delete Window.data();
}

TEST(TimedMessage, WidthFollowsTheByteLength) {
  const std::string Fifty(50, 'x');
  QPointer<TTKVShowMessageDlg> Window = Make(Fifty.c_str(), 0);
  EXPECT_EQ(Window->width(), 400);
  delete Window.data();
}

TEST(TimedMessage, ThreeSecondsCloseAndFreeTheWindowOnTheThirdTick) {
  QPointer<TTKVShowMessageDlg> Window = Make("Saved", 3);
  Window->ReloadTimerTick();
  Window->ReloadTimerTick();
  // Had the window closed too early, this would free it and the next check would fail.
  RunDeferredDeletes();
  ASSERT_TRUE(Window);
  EXPECT_TRUE(Window->isVisible());
  Window->ReloadTimerTick();
  RunDeferredDeletes();
  EXPECT_FALSE(Window);
}

TEST(TimedMessage, ZeroSecondsWaitForOk) {
  QPointer<TTKVShowMessageDlg> Window = Make("Saved", 0);
  // Ten ticks would have ended a short count-down; with 0 seconds none of them may close the
  // window.
  for (int I = 0; I < 10; ++I) Window->ReloadTimerTick();
  RunDeferredDeletes();
  ASSERT_TRUE(Window);
  EXPECT_TRUE(Window->isVisible());
  Window->OkButton()->click();
  RunDeferredDeletes();
  EXPECT_FALSE(Window);
}

TEST(TimedMessage, TheMessageProcedureOpensAWindowOnceInstalled) {
  InstallTimedMessageWindows();
  KVDlgMessageDlg::ShowTimedMessage(u"Server", u"Connection restored", 2);
  // The entry is shared by the whole process, so it is taken out again at once; the window already
  // opened stays.
  KVDlgMessageDlg::SetTimedMessageEntry(nullptr);
  TTKVShowMessageDlg* Shown = nullptr;
  // The message procedure hands back no window, so it is looked up by type among the top-level
  // ones.
  for (QWidget* Widget : QApplication::topLevelWidgets()) {
    if (auto* Window = qobject_cast<TTKVShowMessageDlg*>(Widget)) Shown = Window;
  }
  ASSERT_NE(Shown, nullptr);
  EXPECT_EQ(Shown->windowTitle(), "Server");
  // The blank padding comes first, which leaves the message on the last line.
  EXPECT_EQ(Shown->MemoLines().last(), "Connection restored");
  EXPECT_EQ(Shown->SecondsLeft(), 2);
  // An empty record shows that the message went to the window and was not merely noted down.
  EXPECT_TRUE(KVDlgMessageDlg::RecordedTimedMessages().empty());
  delete Shown;
}

}  // namespace
}  // namespace BusinessWidgets
