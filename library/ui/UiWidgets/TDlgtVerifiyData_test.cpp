/*
 * Drives the data-entry dialog through its real buttons and keys, with headless services recording
 * the messages. The tests cover a refused and then corrected entry, the ways of closing that empty
 * the data, and modal runs with length limits. The same dialog is shown several times within a
 * test, so results left from one close are the starting state of the next.
 */
#include "UiWidgets/TDlgtVerifiyData.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "UiSeam/UiServices.h"
#include "UiWidgets/UiWidgetsTestSupport.h"

namespace UiWidgets {
namespace {

using Messages = std::vector<Platform::UnicodeString>;

TEST(TDlgtVerifiyData, AnInvalidEntryIsShownAndKeepsTheDialogOpenAValidOneCloses) {
  UiSeam::THeadlessUi Fakes = UiSeam::InstallHeadlessUi();
  TDlgtVerifiyData Dialog;
  Dialog.SetData(UiSeam::dtInteger, u"4x", u"", u"");
  EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("Data Entry"));
  EXPECT_EQ(Dialog.LblDataEntryField->text(), QStringLiteral("Data"));
  EXPECT_EQ(Dialog.BtnOK->text(), QStringLiteral("O&K"));
  EXPECT_TRUE(Dialog.BtnOK->isDefault());
  EXPECT_EQ(Dialog.BtnCancel->text(), QStringLiteral("Cancel"));
  EXPECT_TRUE(Dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

  Dialog.show();
  QTest::mouseClick(Dialog.BtnOK, Qt::LeftButton);
  // The exception thrown by the close query ends up as one recorded message instead of leaving the
  // click.
  EXPECT_EQ(Fakes.Messages->Texts(), (Messages{u"Entry must be an Integer"}));
  EXPECT_TRUE(Dialog.isVisible());
  EXPECT_EQ(Dialog.DataTxt(), u"");

  Dialog.EdtData->setText(QStringLiteral(" 42 "));
  QTest::keyClick(Dialog.EdtData, Qt::Key_Return);  // the default button
  EXPECT_FALSE(Dialog.isVisible());
  EXPECT_EQ(Dialog.result(), QDialog::Accepted);
  EXPECT_EQ(Dialog.DataTxt(), u"42");
  EXPECT_EQ(Dialog.EdtData->text(), QStringLiteral("42"));
  // The count is still the one message from "4x": the accepted entry added none.
  EXPECT_EQ(Fakes.Messages->Asked().size(), 1u);
}

TEST(TDlgtVerifiyData, CancelAndTheWindowsCloseButtonEmptyTheData) {
  UiSeam::THeadlessUi Fakes = UiSeam::InstallHeadlessUi();
  TDlgtVerifiyData Dialog;
  Dialog.SetData(UiSeam::dtText, u" kept ", u"Object by Id", u"Object Index");
  EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("Object by Id"));
  EXPECT_EQ(Dialog.LblDataEntryField->text(), QStringLiteral("Object Index"));
  Dialog.show();
  EXPECT_FALSE(Testing::SaveScreenshot(Dialog, QStringLiteral("data_entry")).isEmpty());
  Dialog.BtnOK->click();
  // OK stores the trimmed text. It also gives the cancel below something to empty.
  ASSERT_EQ(Dialog.DataTxt(), u"kept");

  Dialog.show();
  Dialog.BtnCancel->click();
  EXPECT_FALSE(Dialog.isVisible());
  EXPECT_EQ(Dialog.DataTxt(), u"");

  Dialog.show();
  // OK fills the data with "kept" again, so the empty result after close() proves that the
  // window's close button clears it too.
  Dialog.BtnOK->click();
  Dialog.show();
  // QDialog turns the close of a visible dialog into reject, which arrives in done like a click on
  // Cancel.
  Dialog.close();
  EXPECT_EQ(Dialog.DataTxt(), u"");
  EXPECT_TRUE(Fakes.Messages->Asked().empty());
}

TEST(TDlgtVerifiyData, ExecuteRunsUntilAValidOKAndHoldsTheLengthLimits) {
  UiSeam::THeadlessUi Fakes = UiSeam::InstallHeadlessUi();
  TDlgtVerifiyData Dialog;
  Dialog.SetData(UiSeam::dtUppercase, u"ab", u"", u"");
  Dialog.SetMinLength(3);
  Dialog.SetMaxLength(4);
  // The zero timer fires only once an event loop runs, here the one inside Execute, so the clicks
  // reach the dialog while it is modal.
  QTimer::singleShot(0, &Dialog, [&Dialog] {
    Dialog.BtnOK->click();  // too short: stays open
    Dialog.EdtData->setText(QStringLiteral("abcde"));
    Dialog.BtnOK->click();  // too long: stays open
    Dialog.EdtData->setText(QStringLiteral("abc"));
    Dialog.BtnOK->click();
  });
  EXPECT_TRUE(Dialog.Execute());
  // Three characters meet the minimum of 3 exactly, so the limit is inclusive, and the uppercase
  // type turns "abc" into "ABC".
  EXPECT_EQ(Dialog.DataTxt(), u"ABC");
  EXPECT_EQ(Fakes.Messages->Texts(),
            (Messages{u"Entry must be at least 3 long", u"Entry must be no more than 4 long"}));

  // The data still holds "ABC" from the first run; cancelling must replace it with nothing.
  QTimer::singleShot(0, &Dialog, [&Dialog] { Dialog.BtnCancel->click(); });
  EXPECT_FALSE(Dialog.Execute());
  EXPECT_EQ(Dialog.DataTxt(), u"");
}

}  // namespace
}  // namespace UiWidgets
