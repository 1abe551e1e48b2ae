#pragma once
// The main window's tests: a window on the headless UI services (scripted dialogs and messages,
// settings in memory) and databases made by the engine, with supplementary index files beside
// them and a record lock held by another database object.

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QTabWidget>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformTesting/TempDir.h"
#include "Sharevault/SharevaultTestSupport.h"
#include "Stowbench/Fixture/StowbenchFixture.h"
#include "Stowbench/StowbenchTestSupport.h"
#include "Stowbench/Window/TFormStowbench.h"
#include "UiSeam/UiServices.h"
#include "UiWidgets/QtText.h"
#include "UiWidgets/UiWidgetsTestSupport.h"

namespace StowbenchTesting {

class FormStowbenchTest : public SharevaultTesting::SharevaultTest {
 protected:
  void SetUp() override {
    SharevaultTesting::SharevaultTest::SetUp();
    StowbenchFixture::RegisterFixtureClasses();
    Ui = UiSeam::InstallHeadlessUi();
    Form = std::make_unique<StowbenchWindow::TFormStowbench>();
    Form->show();
  }
  void TearDown() override {
    Form.reset();
    // The text views and analysers a test opened belong to nobody and free themselves when
    // closed: closed here, so that none outlives its test into the next one in the process or
    // into the program's end.
    for (QWidget* Window : QApplication::topLevelWidgets()) Window->close();
    UiWidgets::Testing::RunPostedDeletes();
    SharevaultTesting::SharevaultTest::TearDown();
  }

  // A database of objects in three block sizes, two of them deleted, with two supplementary
  // index files: Keys keys in .VX0 (more than a 16-bit count holds takes 40000), and keys
  // holding ":" and zero bytes in .VX1.
  void MakeDatabaseWithIndexes(int KeyCount = 40) {
    StowbenchFixture::MakeDatabase(Base(), {10, 50, 200, 20, 80, 250}, {1, 4});
    StowbenchFixture::TIndexKeys Keys;
    for (int I = 0; I < KeyCount; ++I)
      Keys.emplace_back("k" + std::to_string(100000 + I), 1 + I % 6);
    StowbenchFixture::WriteIndexFile(Base(), ".VX0", Keys);
    StowbenchFixture::WriteIndexFile(Base(), ".VX1", {{"a:b", 1}, {std::string("Z\0Y\0", 4), 4}});
  }
  // Another database object holding object N's record lock while it lives.
  std::unique_ptr<Sharevault::TKVMultiUserDBObjectFile> HoldRecordLock(std::int32_t N) {
    auto Db = OpenDb(Sharevault::DbOpenReadWrite);
    if (!Db->LockUnlockIndex(Db->RecoverIndexObject(N), true, 0)) ADD_FAILURE() << "lock refused";
    return Db;
  }
  // Object N's data offset as its prime-index record holds it.
  std::int64_t OffsetOf(std::int32_t N) const {
    const std::string Index = PlatformTesting::ReadFileBytes(Base() + ".VIX");
    return Sharevault::DecodeRObjRef(reinterpret_cast<const std::uint8_t*>(Index.data()) + 24 * N)
        .FileOffset;
  }
  // Puts 7 in the zero flag of object N's block.
  void DamageZeroFlag(std::int32_t N) const {
    std::string Data = PlatformTesting::ReadFileBytes(Base() + ".VDB");
    Data.replace(static_cast<std::size_t>(OffsetOf(N) - 12), 4, LE(7, 4));
    PlatformTesting::WriteFileBytes(Base() + ".VDB", Data);
  }
  // Presses "Open New Db" and chooses the database at Base().
  void OpenThroughDialog() {
    Ui.Files->Answer(Platform::Utf8ToUnicode(Base() + ".VDB"));
    Form->BtnOpenDb->click();
  }

  std::vector<QString> TabCaptions() const {
    std::vector<QString> Captions;
    for (int I = 0; I < Form->PgCntOtherIndexs->count(); ++I)
      Captions.push_back(Form->PgCntOtherIndexs->tabText(I));
    return Captions;
  }
  QString TabText(int I) const {
    auto* Memo = qobject_cast<QPlainTextEdit*>(Form->PgCntOtherIndexs->widget(I));
    return Memo ? Memo->toPlainText() : QString();
  }
  static QString Joined(const Stowbench::TLines& Lines) {
    QStringList Parts;
    for (const auto& Line : Lines) Parts << UiWidgets::ToQString(Line);
    return Parts.join('\n');
  }
  std::vector<std::string> Messages() const { return U8(Ui.Messages->Texts()); }

  UiSeam::THeadlessUi Ui{};
  std::unique_ptr<StowbenchWindow::TFormStowbench> Form;
};

}  // namespace StowbenchTesting
