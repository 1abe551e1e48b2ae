// Two processes editing one record: the "being edited" mark as other processes see it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "KVGeneralBaseForm/FormsLog.h"
#include "KVGeneralBaseForm/KVGeneralBaseFormTestSupport.h"
#include "PlatformTesting/ChildProcess.h"

namespace KVGeneralBaseFormTesting {
namespace {

using PlatformTesting::TChildProcess;
using ::testing::ElementsAre;

class EditDialogProcesses : public EditDialogTest {
 protected:
  // Process A: reads the record, opens its dialog for editing, signals, waits for the parent,
  // then closes it with Cancel. Exits 0 when its dialog was editable and released the mark.
  std::unique_ptr<TChildProcess> StartEditor(std::int32_t N) {
    return std::make_unique<TChildProcess>([this, N](TChildProcess& Me) {
      auto Db = OpenDb(Sharevault::DbOpenReadWrite);
      TTestEditedRecord* Record = ReadRecord(*Db, N);
      bool Editable = false;
      DialogScripts().User = [&](TFakeView& Window) {
        Editable = !Window.Dialog->FormReadOnly();
        Me.Signal();
        Me.WaitForParent();
        Window.UserCloses(mrCancel);
      };
      Record->EditObject(false, nullptr, nullptr, 4);
      return Editable && StatusOnFile(N) == 0 ? 0 : 1;
    });
  }

  // Process B (this one) opens the record's dialog: it must be read-only with the warning,
  // and closing it with OK must leave A's mark.
  void ExpectReadOnlyBesideTheEditor(TTestEditedRecord& Record, std::int32_t N) {
    DialogScripts().User = [&](TFakeView& Window) {
      EXPECT_TRUE(Window.Dialog->FormReadOnly());
      EXPECT_FALSE(Window.Control("EdtName").Enabled());
      EXPECT_TRUE(Window.UserCloses(mrOk));
      EXPECT_EQ(Window.Result, mrCancel);
    };
    EXPECT_FALSE(Record.EditObject(false, nullptr, nullptr, 4));
    EXPECT_THAT(Asked(), ElementsAre(u"This record is already being edited"));
    EXPECT_EQ(Ui.Messages->Asked()[0].Type, UiSeam::mtWarning);
    EXPECT_EQ(StatusOnFile(N), 1);
  }
};

TEST_F(EditDialogProcesses, AReaderThatReadFirstOpensReadOnlyAndKeepsTheEditorsMark) {
  auto Db = OpenDb(Sharevault::DbCreate);
  const std::int32_t N = StoreRecord(*Db, "Smith");
  auto Mine = OpenDb(Sharevault::DbOpenReadWrite);
  TTestEditedRecord* Record = ReadRecord(*Mine, N);  // read before A marks it
  auto Editor = StartEditor(N);
  Editor->WaitForSignal();
  EXPECT_EQ(StatusOnFile(N), 1);
  ExpectReadOnlyBesideTheEditor(*Record, N);
  Editor->Release();
  EXPECT_EQ(Editor->Wait(), 0);
  EXPECT_EQ(StatusOnFile(N), 0);
}

TEST_F(EditDialogProcesses, AReaderThatReadAfterTheMarkOpensReadOnlyToo) {
  auto Db = OpenDb(Sharevault::DbCreate);
  const std::int32_t N = StoreRecord(*Db, "Smith");
  auto Editor = StartEditor(N);
  Editor->WaitForSignal();
  // This copy already shows status 1: the engine alone would let it set 1 again.
  auto Mine = OpenDb(Sharevault::DbOpenReadWrite);
  TTestEditedRecord* Record = ReadRecord(*Mine, N);
  ASSERT_EQ(Record->GetStatus(), 1);
  ExpectReadOnlyBesideTheEditor(*Record, N);
  Editor->Release();
  EXPECT_EQ(Editor->Wait(), 0);
  // Once released the record can be edited here.
  Ui.Messages->Answer(UiSeam::idYes);
  DialogScripts().User = [&](TFakeView& Window) {
    EXPECT_FALSE(Window.Dialog->FormReadOnly());
    EXPECT_EQ(StatusOnFile(N), 1);
    EXPECT_TRUE(Window.UserCloses(mrOk));
  };
  EXPECT_TRUE(Record->EditObject(false, nullptr, nullptr, 4));
  EXPECT_EQ(StatusOnFile(N), 0);
}

TEST_F(EditDialogProcesses, AnObjectChangedElsewhereAfterItsDialogWasMadeIsReadAgainWhenShown) {
  auto Db = OpenDb(Sharevault::DbCreate);
  const std::int32_t N = StoreRecord(*Db, "Smith");
  TTestEditedRecord* Record = ReadRecord(*Db, N);
  auto* Dialog = static_cast<TTestRecordDialog*>(Record->PreloadModalDialog(nullptr));
  TChildProcess Writer([&](TChildProcess&) {
    auto Other = OpenDb(Sharevault::DbOpenReadWrite);
    FNow += 1.0 / 86400;
    TTestEditedRecord* Copy = ReadRecord(*Other, N);
    Copy->Name = "Jones";
    return Copy->SaveToDb() ? 0 : 1;
  });
  ASSERT_EQ(Writer.Wait(), 0);
  EXPECT_EQ(Record->Name, "Smith");
  const std::string Log = Dir.File("forms.log");
  KVGeneralBaseForm::SetFormsLogFile(AnsiString(Log.c_str()), "");
  Dialog->Window().Script = [&](TFakeView& Window) {
    EXPECT_EQ(Window.Control("EdtName").Text(), u"Jones");
    Window.Control("EdtName").UserTypes(u"Brown");
    EXPECT_TRUE(Window.UserCloses(mrOk));
  };
  // Without the second read the save would be refused as stale, or the form would show Smith.
  EXPECT_TRUE(Record->EditObject(false, nullptr, nullptr, 4));
  auto Reader = OpenDb(Sharevault::DbOpenReadWrite);
  EXPECT_EQ(ReadRecord(*Reader, N)->Name, "Brown");
  EXPECT_THAT(PlatformTesting::ReadFileBytes(Log),
              ::testing::EndsWith("TTestRecordDialog:Object" + std::to_string(N) +
                                  ":: Required updated data::TTestEditedRecord\r\n"));
}

}  // namespace
}  // namespace KVGeneralBaseFormTesting
