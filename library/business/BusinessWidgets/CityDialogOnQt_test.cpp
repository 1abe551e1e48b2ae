// The city dialog's Qt window: the suburb asked for, a replace through the buttons, and a
// refused insert shown to the user.

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include <gtest/gtest.h>

#include "BusinessWidgets/BusinessWidgetsTestSupport.h"
#include "BusinessWidgets/TQtCityEntryView.h"
#include "KVDbGeneralObj/KVDbGeneralObjTestSupport.h"
#include "KVDbGeneralObj/TCoreAddressObj.h"
#include "KVGeneralBaseForm/KVGeneralBaseFormUnit.h"
#include "UiSeam/UiServices.h"
#include "UiWidgets/QtText.h"
#include "UiWidgets/UiWidgetsTestSupport.h"

namespace BusinessWidgets {
namespace {

using BusinessWidgets::Testing::Child;
using KVDbGeneralObj::TCoreAddressObj;

// Runs the city dialog against the base fixture's database, with the headless UI services
// installed, so a message meant for the user lands in Ui.Messages, where a test can read it,
// instead of opening a box that waits for a click.
class CityDialogOnQt : public KVDbGeneralObjTesting::BusinessRecordsTest {
 protected:
  void SetUp() override {
    BusinessRecordsTest::SetUp();
    Ui = UiSeam::InstallHeadlessUi();
    RegisterQtCityEntryDialog();
  }
  void TearDown() override {
    // The registration is static and would outlive this fixture, so it is taken back here, before
    // the layers below shut down.
    DlgCity::RegisterCityEntryDialog(nullptr);
    KVGeneralBaseForm::KVGeneralBaseFormShutDown();
    BusinessRecordsTest::TearDown();
  }
  // Runs Act on the modal city dialog once its loop runs. A window Act left open (a failed
  // expectation on the way) is hidden, which ends its loop.
  static void WhenRunning(std::function<void(QWidget&)> Act) {
    // The zero timer queues Act, and the modal loop opened afterwards runs it. Call this just
    // before the call that opens the dialog: if events are processed in between, Act runs with no
    // modal window.
    QTimer::singleShot(0, qApp, [Act = std::move(Act)] {
      // Act may close and destroy the window; the QPointer then turns null, and the check after
      // Act does not touch a dead widget.
      QPointer<QWidget> Window = QApplication::activeModalWidget();
      // A failed ASSERT returns from this lambda alone, so Act is skipped and the test goes on.
      ASSERT_NE(Window, nullptr);
      Act(*Window);
      if (Window && Window->isVisible()) Window->hide();
    });
  }
  static QStringList Rows(QListWidget* List) {
    QStringList Out;
    for (int I = 0; I < List->count(); ++I) Out << List->item(I)->text();
    return Out;
  }

  UiSeam::THeadlessUi Ui{};
};

TEST_F(CityDialogOnQt, AsksForASuburbReplacesAnEntryAndShowsARefusal) {
  auto* Table = new TCoreAddressObj(nullptr, nullptr);
  ASSERT_TRUE(Db->WriteIndexedObject(Table));
  // The two entries become rows 0 and 1 of the dialog's list, in this order.
  Table->InsertEntry("BIGTOWN", "4100", "QLD", "AUSTRALIA", 0);
  Table->InsertEntry("MIDTOWN", "4200", "NSW", "AUSTRALIA", 0);

  // Capturing by reference works because RequestNewSuburb below runs the dialog's loop to its end
  // before it returns, while these locals still live.
  WhenRunning([&](QWidget& Window) {
    EXPECT_EQ(Window.windowTitle(), QStringLiteral("Unknown Suburb"));
    EXPECT_EQ(Child<QLineEdit>(Window, "EdtCity")->text(), QStringLiteral("SMALLTOWN"));
    EXPECT_EQ(Child<QLineEdit>(Window, "EdtZipCode")->text(), QStringLiteral("4000"));
    EXPECT_EQ(Child<QLineEdit>(Window, "EdtState")->text(), QStringLiteral("QLD"));
    EXPECT_EQ(Child<QLineEdit>(Window, "EdtCountry")->text(), QStringLiteral("AUSTRALIA"));
    auto* List = Child<QListWidget>(Window, "LbxCurrentNames");
    EXPECT_EQ(List->currentRow(), 0);
    auto* Instructions = Child<QLabel>(Window, "LblInstructions");
    EXPECT_TRUE(Instructions->isVisible());
    EXPECT_EQ(Instructions->text(), QStringLiteral("Type the suburb and press Insert"));
    auto* Extract = Child<QPushButton>(Window, "BtnExtract");
    auto* Insert = Child<QPushButton>(Window, "BtnInsert");
    auto* Delete = Child<QPushButton>(Window, "BtnDelete");
    EXPECT_FALSE(Delete->isVisible());

    // Extract by double click, change the postcode, Replace.
    const QRect Row = List->visualItemRect(List->item(1));
    // Item views take their mouse events on the viewport, and visualItemRect gives its
    // coordinates, so both clicks go there.
    QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, Row.center());
    QTest::mouseDClick(List->viewport(), Qt::LeftButton, {}, Row.center());
    EXPECT_EQ(Extract->text(), QStringLiteral("Replace"));
    EXPECT_FALSE(Insert->isEnabled());
    EXPECT_FALSE(List->isEnabled());
    EXPECT_TRUE(Delete->isVisible());
    // Insert cannot be pressed now: the instructions say what can.
    EXPECT_EQ(Instructions->text(),
              QStringLiteral("Change the entry and press Replace, or New to leave it as it is"));
    EXPECT_EQ(Child<QLineEdit>(Window, "EdtCity")->text(), QStringLiteral("MIDTOWN"));
    auto* Zip = Child<QLineEdit>(Window, "EdtZipCode");
    // With the old postcode selected, typing replaces 4200; without it the keys would be added to
    // the old text.
    Zip->selectAll();
    QTest::keyClicks(Zip, QStringLiteral("4210"));
    for (const char* Picture : {"CityEntryDialog_replace", "CityEntryDialog_replace-large"}) {
      SCOPED_TRACE(Picture);
      // Lets pending layout and paint events run, so that captions are measured and the picture
      // taken at the window's current size. The resize below takes effect for the second picture:
      // 400 × 300 would become 600 × 375.
      QApplication::processEvents();
      EXPECT_EQ(UiWidgets::Testing::ClippedCaptions(Window), QStringList());
      EXPECT_TRUE(Testing::SaveScreenshot(&Window, QString::fromLatin1(Picture)));
      Window.resize(Window.width() * 3 / 2, Window.height() * 5 / 4);
    }
    // The same button now stores the change and goes back to its Extract state.
    Extract->click();
    EXPECT_EQ(Extract->text(), QStringLiteral("Extract"));
    EXPECT_EQ(Instructions->text(), QStringLiteral("Type the suburb and press Insert"));
    EXPECT_EQ(Rows(List), (QStringList{QStringLiteral("BIGTOWN,4100,QLD,AUSTRALIA"),
                                       QStringLiteral("MIDTOWN,4210,NSW,AUSTRALIA")}));
    EXPECT_EQ(List->currentRow(), 1);

    // An insert without a state is refused and shown; the window stays.
    Child<QLineEdit>(Window, "EdtCity")->setText(QStringLiteral("SMALLTOWN"));
    Child<QLineEdit>(Window, "EdtZipCode")->setText(QStringLiteral("4000"));
    Child<QLineEdit>(Window, "EdtState")->clear();
    Insert->click();
    // If this fails, the lambda returns with the dialog still open; WhenRunning then hides it, so
    // RequestNewSuburb can return instead of hanging.
    ASSERT_EQ(Ui.Messages->Texts().size(), 1u);
    EXPECT_EQ(Ui.Messages->Texts()[0], u"Requires Suburb Postcode State and Country");
    EXPECT_TRUE(Window.isVisible());
    // Just the state is filled in again, so the second insert works with what the refused one left
    // in the other fields.
    Child<QLineEdit>(Window, "EdtState")->setText(QStringLiteral("QLD"));
    Insert->click();
    EXPECT_EQ(List->count(), 3);
    Child<QDialogButtonBox>(Window, "")->button(QDialogButtonBox::Ok)->click();
  });
  EXPECT_EQ(Table->RequestNewSuburb("SMALLTOWN", "4000", "QLD", "AUSTRALIA", 0, "Unknown Suburb",
                                    "Type the suburb and press Insert"),
            5u);
  // The index is not the list row: MIDTOWN sits in row 1 yet has index 3.
  EXPECT_EQ(Table->CityIndex("Midtown, 4210"), 3u);
}

}  // namespace
}  // namespace BusinessWidgets
