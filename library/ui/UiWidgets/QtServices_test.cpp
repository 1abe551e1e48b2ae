/*
 * Runs the Qt adapters against real Qt objects: an ini file in a temporary folder, the
 * application's clipboard and cursor, and message and progress dialogs that are really built.
 * Blocking dialogs are answered by a timer queued beforehand, which fires inside the dialog's own
 * event loop. Settings paths and the installed services belong to the whole process, so each test
 * sets up what it needs before using it. The progress tests also depend on the order of calls,
 * because the first StopAsked changes the dialog.
 */
#include "UiWidgets/QtServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "PlatformTesting/TempDir.h"
#include "UiSeam/UiServices.h"
#include "UiWidgets/QtProgress.h"
#include "UiWidgets/UiWidgetsTestSupport.h"

namespace UiWidgets {
namespace {

TEST(QtSettings, KeepsValuesInAnIniFileInTheRedirectedFolder) {
  PlatformTesting::TTempDir Dir;
  // The path must be set before a store is built, since a QSettings object that already exists
  // keeps its old one. It stays in force for the process after this test.
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                     QString::fromStdString(Dir.Path()));
  {
    QtSettings Store(QStringLiteral("VELMOR Solutions"), QStringLiteral("Stowbench"));
    EXPECT_TRUE(Store.FileName().startsWith(QString::fromStdString(Dir.Path())));
    Store.WriteString(u"Main", u"DbaseDir", u"/data/dbs");
    // QtSettings does not declare the integer and boolean calls; they come from its base class and
    // are read back below from the same store.
    Store.WriteInteger(u"Main", u"Top", 120);
    Store.WriteBool(u"Window", u"Max", true);
    // Sync puts the values on disk before the file's bytes are read below.
    Store.Sync();
  }
  // The file lies at folder/organization/application.ini. Reading its bytes proves that the values
  // reached the disk, which a second store alone would not, as QSettings objects of one process
  // see each other's changes.
  const std::string Ini =
      PlatformTesting::ReadFileBytes(Dir.Path() + "/VELMOR Solutions/Stowbench.ini");
  EXPECT_NE(Ini.find("[Main]"), std::string::npos) << Ini;
  EXPECT_NE(Ini.find("DbaseDir=/data/dbs"), std::string::npos) << Ini;

  QtSettings Store(QStringLiteral("VELMOR Solutions"), QStringLiteral("Stowbench"));
  EXPECT_EQ(Store.ReadString(u"Main", u"DbaseDir", u""), u"/data/dbs");
  EXPECT_EQ(Store.ReadInteger(u"Main", u"Top", 0), 120);
  EXPECT_TRUE(Store.ReadBool(u"Window", u"Max", false));
  EXPECT_EQ(Store.ReadString(u"Main", u"Missing", u"dflt"), u"dflt");
  Store.DeleteKey(u"Main", u"Top");
  EXPECT_FALSE(Store.ValueExists(u"Main", u"Top"));
  // Window/Max must outlive this call, which shows that only the named group is erased.
  Store.EraseSection(u"Main");
  EXPECT_FALSE(Store.ValueExists(u"Main", u"DbaseDir"));
  EXPECT_TRUE(Store.ValueExists(u"Window", u"Max"));
}

// The last two inputs split into a single part, one short of a pair, so the filter comes out
// empty.
TEST(QtFileFilter, WritesEachDescriptionWithItsPatterns) {
  struct TCase {
    const char16_t* Ours;
    const char* Qt;
  } Cases[] = {
      {u"Database|*.vdb;*.VDB|All files|*.*", "Database (*.vdb *.VDB);;All files (*.*)"},
      {u"Logs|*.log", "Logs (*.log)"},
      {u"", ""},
      {u"Dangling", ""},
  };
  for (const TCase& Case : Cases) EXPECT_EQ(QtFileFilter(Case.Ours), QString::fromUtf8(Case.Qt));
}

TEST(InstallQtUi, MakesTheQtAdaptersAndTheSystemEditorTheCurrentServices) {
  // This replaces the current services for the whole process. The progress tests below call
  // InstallHeadlessUi to go back to the fakes.
  InstallQtUi();
  UiSeam::UiServices& Ui = UiSeam::Ui();
  EXPECT_NE(dynamic_cast<QtMessageBox*>(Ui.Messages.get()), nullptr);
  EXPECT_NE(dynamic_cast<QtSettings*>(Ui.Store.get()), nullptr);
  EXPECT_NE(dynamic_cast<UiSeam::SystemEditorLauncher*>(Ui.Editor.get()), nullptr);
  Ui.Clip->SetText(u"copied");
  // The text is checked on Qt's clipboard as well as through the adapter, so that two matching
  // mistakes in SetText and Text could not hide each other.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("copied"));
  EXPECT_EQ(Ui.Clip->Text(), u"copied");
  {
    // The scope's end has to take the wait cursor away again, which the check for a null override
    // cursor after the block proves.
    UiSeam::TBusyScope Busy;
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  }
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(Ui.Pump->ProcessMessages());
}

// Each case offers a set of buttons, ends the box in one way and compares the id that Show
// returns. The last case presses no button and still expects idCancel, because Cancel is among
// those offered.
TEST(QtMessageBox, AnswersTheCodeOfTheButtonPressed) {
  struct TCase {
    UiSeam::TMsgDlgButtons Offered;
    QMessageBox::StandardButton Pressed;  // NoButton: the box is closed with Escape
    int Answer;
  } Cases[] = {
      {{UiSeam::mbOK}, QMessageBox::Ok, UiSeam::idOK},
      {{UiSeam::mbOK, UiSeam::mbCancel}, QMessageBox::Cancel, UiSeam::idCancel},
      {{UiSeam::mbYes, UiSeam::mbNo}, QMessageBox::Yes, UiSeam::idYes},
      {{UiSeam::mbYes, UiSeam::mbNo}, QMessageBox::No, UiSeam::idNo},
      {{UiSeam::mbYes, UiSeam::mbNo, UiSeam::mbCancel}, QMessageBox::NoButton, UiSeam::idCancel},
  };
  for (const TCase& Case : Cases) {
    QString Seen;
    // The timer has to be queued before Show, which blocks until the box is closed. It fires once
    // the box's own event loop runs, and by then the box is the active modal widget.
    QTimer::singleShot(0, [&Seen, Pressed = Case.Pressed] {
      auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(Box, nullptr);
      // Title and text are copied here because the box no longer exists once Show has returned.
      Seen = Box->windowTitle() + QLatin1Char('|') + Box->text();
      if (Pressed == QMessageBox::NoButton)
        Box->reject();
      else
        Box->button(Pressed)->click();
    });
    QtMessageBox Messages;
    EXPECT_EQ(Messages.Show(u"Stowbench", u"Really?", UiSeam::mtConfirmation, Case.Offered),
              Case.Answer);
    EXPECT_EQ(Seen, QStringLiteral("Stowbench|Really?"));
  }
}

TEST(QtProgress, ScalesPositionsAndAnswersStopOnceCancelled) {
  UiSeam::InstallHeadlessUi();
  QtProgress Progress(nullptr);
  // The total does not fit in 32 bits, so a narrowed position would show. Halfway, 2,500,000,000 *
  // 1000 / 5,000,000,000 gives the 500 expected below.
  Progress.Start(u"Scanning", 5'000'000'000);
  ASSERT_NE(Progress.Dialog(), nullptr);
  EXPECT_EQ(Progress.Dialog()->labelText(), QStringLiteral("Scanning"));
  EXPECT_EQ(Progress.Dialog()->windowModality(), Qt::ApplicationModal);
  Progress.Position(2'500'000'000);
  EXPECT_EQ(Progress.Dialog()->value(), 500);
  // This first call answers false but also creates the Cancel button, so it must come before the
  // line that looks for the button and clicks it.
  EXPECT_FALSE(Progress.StopAsked());
  Progress.Dialog()->findChild<QPushButton*>()->click();
  EXPECT_TRUE(Progress.StopAsked());
  Progress.Finish();
  EXPECT_EQ(Progress.Dialog(), nullptr);
  // The cancelled state goes with the dialog: after Finish the answer is false again.
  EXPECT_FALSE(Progress.StopAsked());
}

TEST(QtProgress, OffersCancelOnlyToWorkThatAsksWhetherToStop) {
  UiSeam::InstallHeadlessUi();
  QtProgress Progress(nullptr);
  Progress.Start(u"Reading", 10);
  // The dialog is shown by hand and events are processed, so that closing and Escape are tried on
  // a visible window.
  Progress.Dialog()->show();
  QApplication::processEvents();
  // Work that never asks: no Cancel, and neither closing nor Escape takes the dialog away.
  EXPECT_EQ(Progress.Dialog()->findChild<QPushButton*>(), nullptr);
  // close() returns false because closeEvent ignores the event while no Cancel is offered.
  EXPECT_FALSE(Progress.Dialog()->close());
  QTest::keyClick(Progress.Dialog(), Qt::Key_Escape);
  EXPECT_TRUE(Progress.Dialog()->isVisible());
  EXPECT_FALSE(Progress.Dialog()->wasCanceled());
  EXPECT_EQ(Testing::ClippedCaptions(*Progress.Dialog()), QStringList());
  EXPECT_FALSE(Testing::SaveScreenshot(*Progress.Dialog(), "progress-no-cancel").isEmpty());

  // Work that asks gets its Cancel at once, and Escape is the same answer.
  EXPECT_FALSE(Progress.StopAsked());
  // Events are processed once more so that the button just added is shown before its visibility is
  // checked.
  QApplication::processEvents();
  auto* Cancel = Progress.Dialog()->findChild<QPushButton*>();
  ASSERT_NE(Cancel, nullptr);
  EXPECT_TRUE(Cancel->isVisible());
  EXPECT_EQ(Cancel->text(), QStringLiteral("Cancel"));
  EXPECT_FALSE(Testing::SaveScreenshot(*Progress.Dialog(), "progress-cancel").isEmpty());
  // The same key that did nothing above must now count as Cancel, since StopAsked has made the
  // dialog stoppable.
  QTest::keyClick(Progress.Dialog(), Qt::Key_Escape);
  EXPECT_TRUE(Progress.StopAsked());
  Progress.Finish();
}

}  // namespace
}  // namespace UiWidgets
