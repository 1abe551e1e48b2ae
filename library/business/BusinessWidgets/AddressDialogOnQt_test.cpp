// The address dialog's Qt window: typed into with QTest it searches, completes, selects and
// flashes as the dialog's logic does; a stored address shows its residents and spells its
// notes; a second process opening an address being edited gets it read-only.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <functional>

#include <gtest/gtest.h>

#include "BusinessWidgets/BusinessWidgetsTestSupport.h"
#include "BusinessWidgets/TQtAddressEditView.h"
#include "DlgAddressEdt/DlgAddressEdtTestSupport.h"
#include "KVSpelling/SpellingTestSupport.h"
#include "PlatformTesting/ChildProcess.h"
#include "UiWidgets/QtText.h"
#include "UiWidgets/UiWidgetsTestSupport.h"

namespace BusinessWidgets {
namespace {

using BusinessWidgets::Testing::Child;
using DlgAddressEdtTesting::TFakeAddressView;
using KVDbGeneralObj::TKVDbAddressOnly;
using KVDbGeneralObj::TKVDbName;
using KVGeneralBaseForm::mrCancel;

class AddressDialogOnQt : public DlgAddressEdtTesting::AddressDialogTest {
 protected:
  void SetUp() override {
    AddressDialogTest::SetUp();
    RegisterQtAddressEditDialog();
  }

  // Runs Act on the modal address dialog once its loop runs. A window Act left open (a failed
  // expectation on the way) is hidden, which ends its loop.
  static void WhenRunning(std::function<void(QWidget&)> Act) {
    QTimer::singleShot(0, qApp, [Act = std::move(Act)] {
      QPointer<QWidget> Window = QApplication::activeModalWidget();
      ASSERT_NE(Window, nullptr);
      // Focus moves only inside the active window: leaving a control is one of its events.
      Window->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(Window));
      Act(*Window);
      if (Window && Window->isVisible()) Window->hide();
    });
  }
  // The grid's rows as "NAME TYPE NUMBER", read from what the view shows.
  static QStringList GridRows(QWidget& Window) {
    auto* Grid = Child<QTableView>(Window, "AdvGrdSimilarAddress");
    QStringList Rows;
    QAbstractItemModel* Model = Grid->model();
    for (int Row = 0; Row < Model->rowCount(); ++Row) {
      Rows << Model->index(Row, 0).data().toString() + " " +
                  Model->index(Row, 1).data().toString() + " " +
                  Model->index(Row, 3).data().toString();
    }
    return Rows;
  }
  // The captions of the grid's shown columns, each as wide as its caption asks at least, then
  // "fills the grid" when the shown columns together take the grid's width but its margin.
  static QStringList SimilarGridLayout(QWidget& Window) {
    auto* Grid = Child<QTableView>(Window, "AdvGrdSimilarAddress");
    QStringList Layout;
    if (!Grid->horizontalHeader()->isVisible()) return Layout;
    const QFontMetrics Metrics(Grid->horizontalHeader()->font());
    int Width = 0;
    for (int Col = 0; Col < Grid->model()->columnCount(); ++Col) {
      if (Grid->isColumnHidden(Col)) continue;
      const QString Caption = Grid->model()->headerData(Col, Qt::Horizontal).toString();
      Layout << (Grid->columnWidth(Col) >= Metrics.horizontalAdvance(Caption) ? Caption
                                                                              : Caption + " cut");
      Width += Grid->columnWidth(Col);
    }
    const int View = Grid->viewport()->width();
    if (Width <= View && Width >= View - 12) Layout << "fills the grid";
    return Layout;
  }
  static QList<int> SelectedRows(QWidget& Window) {
    QList<int> Rows;
    auto* Grid = Child<QTableView>(Window, "AdvGrdSimilarAddress");
    for (const QModelIndex& Index : Grid->selectionModel()->selectedRows()) Rows << Index.row();
    return Rows;
  }
  static void Retype(QLineEdit* Edit, const QString& Text) {
    Edit->setFocus();
    Edit->selectAll();
    QTest::keyClick(Edit, Qt::Key_Delete);
    QTest::keyClicks(Edit, Text);
  }
};

TEST_F(AddressDialogOnQt, TypingANewAddressGivesTheGridSelectionCompletionAndFlash) {
  auto Address = std::make_unique<TKVDbAddressOnly>(nullptr, nullptr);
  WhenRunning([&](QWidget& Window) {
    EXPECT_EQ(Window.windowTitle(), QStringLiteral("New Address Data"));
    auto* Suburb = Child<QComboBox>(Window, "CmbxSuburbPostCode");
    auto* Number = Child<QLineEdit>(Window, "EdtUnitStreetNo");
    auto* Street = Child<QLineEdit>(Window, "EdtStreetName");
    auto* Type = Child<QComboBox>(Window, "CmbxStreetAve");
    auto* Flash = Child<QFrame>(Window, "PnlAddressFlash");
    auto* ThisAddress = Child<QPushButton>(Window, "BtnThisAddress");
    EXPECT_EQ(Type->count(), 49);
    EXPECT_EQ(Child<QComboBox>(Window, "CmbxAveStMod")->count(), 7);
    EXPECT_TRUE(Child<QPushButton>(Window, "BtnNoFixedAddressCancel")->isVisible());
    EXPECT_FALSE(Child<QPushButton>(Window, "BtnEraseAddress")->isVisible());

    Suburb->setCurrentIndex(Suburb->findText(QStringLiteral("SMALLTOWN, 4000")));
    Retype(Number, QStringLiteral("12"));
    Retype(Street, QStringLiteral("MAI"));
    EXPECT_EQ(Street->text(), QStringLiteral("MAIN"));
    EXPECT_EQ(Street->selectedText(), QStringLiteral("N"));
    QTest::keyClicks(Street, QStringLiteral("N"));
    EXPECT_EQ(Street->text(), QStringLiteral("MAIN"));
    EXPECT_FALSE(Street->hasSelectedText());

    Type->lineEdit()->setFocus();
    QTest::keyClicks(Type->lineEdit(), QStringLiteral("Street"));
    Number->setFocus();  // leaving the type runs the search
    EXPECT_EQ(Type->currentText(), QStringLiteral("ST"));
    EXPECT_EQ(GridRows(Window),
              (QStringList{QStringLiteral("MAIN ST 10"), QStringLiteral("MAIN ST 12"),
                           QStringLiteral("MAIN ST 14")}));
    EXPECT_EQ(SelectedRows(Window), QList<int>{1});
    EXPECT_TRUE(Flash->isVisible());
    EXPECT_TRUE(Flash->styleSheet().contains(QStringLiteral("lime")));
    auto* Timer = Window.findChild<QTimer*>(QStringLiteral("MatchingAddressTimer"));
    ASSERT_NE(Timer, nullptr);
    EXPECT_TRUE(Timer->isActive());
    EXPECT_EQ(Timer->interval(), 1000);
    EXPECT_TRUE(ThisAddress->isVisible());
    EXPECT_EQ(ThisAddress->text(), QStringLiteral("This &Address"));
    EXPECT_FALSE(Child<QPushButton>(Window, "BtnThisStreet")->isVisible());
    EXPECT_EQ(Child<QPushButton>(Window, "BtnShowAddressLists")->text(),
              QStringLiteral("Hide Search"));
    // The grid: captions over the columns it shows, none of them empty, and together they
    // fill it; every caption of the window in full, at its first size and at a larger one.
    for (const char* Picture : {"AddressDialog_new_similar", "AddressDialog_new_similar-large"}) {
      SCOPED_TRACE(Picture);
      QApplication::processEvents();
      EXPECT_EQ(SimilarGridLayout(Window),
                (QStringList{"Street", "Type", "Suburb", "Number", "Residents", "fills the grid"}));
      EXPECT_EQ(UiWidgets::Testing::ClippedCaptions(Window), QStringList());
      EXPECT_TRUE(Testing::SaveScreenshot(&Window, QString::fromLatin1(Picture)));
      Window.resize(Window.width() * 3 / 2, Window.height() * 5 / 4);
    }

    // OK on an address that exists: asked twice; OK then No keeps it.
    Ui.Messages->Answer(UiSeam::idOK);
    Ui.Messages->Answer(UiSeam::idNo);
    Child<QPushButton>(Window, "OKBtn")->click();
  });
  ASSERT_TRUE(Address->EditObject(false, Book.get(), nullptr, 4));
  TKVDbAddressOnly* Saved = Address.release();  // stored: the database's now
  EXPECT_GT(Saved->index(), 0);
  EXPECT_EQ(Ui.Messages->Texts(), (std::vector<Platform::UnicodeString>{
                                      u"Do you REALLY want to Duplicate this address",
                                      u"Do you want to reconsider Duplicating this address"}));
}

// The stretches of Block underlined as misspelt.
QStringList UnderlinedWords(const QTextBlock& Block) {
  QStringList Words;
  for (const QTextLayout::FormatRange& Range : Block.layout()->formats()) {
    if (Range.format.underlineStyle() == QTextCharFormat::WaveUnderline) {
      Words << Block.text().mid(Range.start, Range.length);
    }
  }
  return Words;
}

TEST_F(AddressDialogOnQt, AStoredAddressShowsItsResidentsAndSpellsItsNotes) {
  KVSpelling::Testing::TScratchProfile Profile;
  TKVDbAddressOnly* Home = Stored["14 MAIN ST"];
  Home->SetNotes("Leave parcels at the frnt door\r\nSide gate is locked after dark");
  TKVDbName* Ann = AddPerson("JONES", "ANN");
  Ann->SetFamiliarName("ANNIE");
  TKVDbName* Bob = AddPerson("SMITH", "ROBERT");
  Bob->SetFamiliarName("BOB");
  Ann->SetAddressObj(Home);
  Bob->SetAddressObj(Home);
  ASSERT_TRUE(Home->SaveToDb());
  WhenRunning([&](QWidget& Window) {
    EXPECT_TRUE(Window.windowTitle().startsWith(QStringLiteral("PCID::")));
    auto* Residents = Child<QListWidget>(Window, "LbxResidents");
    EXPECT_TRUE(Residents->isVisible());
    EXPECT_EQ(Residents->count(), 2);
    EXPECT_EQ(Child<QLineEdit>(Window, "EdtStreetName")->text(), QStringLiteral("MAIN"));
    EXPECT_EQ(Child<QComboBox>(Window, "CmbxStreetAve")->currentText(), QStringLiteral("Street"));
    EXPECT_EQ(Child<QComboBox>(Window, "CmbxSuburbPostCode")->currentText(),
              QStringLiteral("SMALLTOWN, 4000"));
    EXPECT_FALSE(Child<QTableView>(Window, "AdvGrdSimilarAddress")->isVisible());
    EXPECT_EQ(Child<QPushButton>(Window, "BtnShowAddressLists")->text(),
              QStringLiteral("Similar Addresses"));
    auto* Notes = Child<QPlainTextEdit>(Window, "MMoNotes");
    EXPECT_EQ(UnderlinedWords(Notes->document()->firstBlock()), QStringList{"frnt"});
    EXPECT_EQ(UnderlinedWords(Notes->document()->lastBlock()), QStringList{});
    EXPECT_EQ(Notes->height(), 104);
    QApplication::processEvents();
    EXPECT_EQ(UiWidgets::Testing::ClippedCaptions(Window), QStringList());
    EXPECT_TRUE(Testing::SaveScreenshot(&Window, QStringLiteral("AddressDialog_stored_residents")));
    Child<QPushButton>(Window, "CancelBtn")->click();
  });
  EXPECT_FALSE(Home->EditObject(false, nullptr, nullptr, 4));
}

// The empty location edit is collapsed; after the form is filled again (a new prime resident
// from the menu) a click on its label still opens it to a width one can type into.
TEST_F(AddressDialogOnQt, TheLocationEditOpensAfterANewPrimeResident) {
  TKVDbAddressOnly* Home = Stored["10 MAIN ST"];
  TKVDbName* Ann = AddPerson("JONES", "ANN");
  TKVDbName* Bob = AddPerson("SMITH", "BOB");
  Ann->SetAddressObj(Home);
  Bob->SetAddressObj(Home);
  ASSERT_TRUE(Home->SaveToDb());
  WhenRunning([&](QWidget& Window) {
    auto* Location = Child<QLineEdit>(Window, "EdtAddressLocationName");
    // Collapsed, it is still a small edit that says a click opens it.
    const auto Collapsed = [Location] {
      return Location->isVisible() && Location->placeholderText() == "Click to add" &&
             Location->width() >= Location->fontMetrics().horizontalAdvance("Click to add");
    };
    EXPECT_TRUE(Collapsed());
    // Its "Click to add" and every caption of the window in full, at its first size and at a
    // larger one.
    for (const char* Picture :
         {"AddressDialog_location_collapsed", "AddressDialog_location_collapsed-large"}) {
      SCOPED_TRACE(Picture);
      QApplication::processEvents();
      EXPECT_EQ(UiWidgets::Testing::ClippedCaptions(Window), QStringList());
      EXPECT_TRUE(Testing::SaveScreenshot(&Window, QString::fromLatin1(Picture)));
      Window.resize(Window.width() * 3 / 2, Window.height() * 5 / 4);
    }
    auto* Residents = Child<QListWidget>(Window, "LbxResidents");
    Residents->setCurrentRow(1);
    Ui.Messages->Answer(UiSeam::idYes);
    Window.findChild<QAction*>(QStringLiteral("Make Selected Prime Resident"))->trigger();
    EXPECT_EQ(Home->PrimeResidentNameIdx(), Bob->index());
    EXPECT_TRUE(Collapsed());
    QTest::mouseClick(Child<QLabel>(Window, "LblLocation"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(Collapsed());
    EXPECT_TRUE(Location->placeholderText().isEmpty());
    EXPECT_GE(Location->width(), 50);
    EXPECT_TRUE(Location->hasFocus());
    Child<QPushButton>(Window, "CancelBtn")->click();
  });
  Ui.Messages->Answer(UiSeam::idYes);  // leave without saving
  EXPECT_FALSE(Home->EditObject(false, nullptr, nullptr, 4));
}

TEST_F(AddressDialogOnQt, ASecondProcessOpeningAnAddressBeingEditedGetsItReadOnly) {
  TKVDbAddressOnly* Home = Stored["12 MAIN ST"];
  const std::int32_t HomeNo = Home->index();
  const std::string BookName = Base("Book");
  // The editor: another process with the address open for editing in a window without a
  // screen, until this one is done.
  PlatformTesting::TChildProcess Editor([&](PlatformTesting::TChildProcess& Me) {
    DlgAddressEdtTesting::RegisterFakeAddressDialog();
    bool Editable = false;
    DlgAddressEdtTesting::AddressScripts() = {
        [&](TFakeAddressView& W, DlgAddressEdt::TDlgEditAddress& D) {
          Editable = !D.FormReadOnly();
          Me.Signal();
          Me.WaitForParent();
          W.UserCloses(mrCancel);
        }};
    auto Other = std::make_unique<KVDbGeneralObj::TAddressDb>();
    Other->Create(Bytewell::AnsiString(BookName.c_str()), Sharevault::DbOpenReadWrite, "", "", 0,
                  false);
    if (!Other->Logon("clerk", "pw-1")) return 3;
    auto* Mine = dynamic_cast<TKVDbAddressOnly*>(Other->ReadFileObjectByIndex(HomeNo));
    if (Mine == nullptr) return 2;
    Mine->EditObject(false, nullptr, nullptr, 4);
    return Editable ? 0 : 1;
  });
  Editor.WaitForSignal();
  WhenRunning([&](QWidget& Window) {
    EXPECT_FALSE(Child<QFrame>(Window, "PnlEdit")->isVisible());
    EXPECT_TRUE(Child<QPlainTextEdit>(Window, "MMoNotes")->isReadOnly());
    EXPECT_FALSE(Child<QFrame>(Window, "PnlAddressFlash")->isVisible());
    EXPECT_FALSE(Child<QPushButton>(Window, "CancelBtn")->isVisible());
    Child<QPushButton>(Window, "OKBtn")->click();  // read-only: closes as Cancel
  });
  EXPECT_FALSE(Home->EditObject(false, nullptr, nullptr, 4));
  EXPECT_EQ(Ui.Messages->Texts(),
            (std::vector<Platform::UnicodeString>{u"This record is already being edited"}));
  Editor.Release();
  EXPECT_EQ(Editor.Wait(), 0);
}

}  // namespace
}  // namespace BusinessWidgets
