// The register-list repair on databases the engine made, with real second processes: the
// dialog's lock is the engine's register lock, both ways.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformTesting/ChildProcess.h"
#include "Sharevault/RegisterLockFile.h"
#include "Stowbench/StowbenchControllerTestSupport.h"
#include "Stowbench/TRegisterListRepair.h"
#include "Tallyrack/TKVStringPtrList.h"

namespace StowbenchTesting {
namespace {

using Bytewell::AnsiString;
using PlatformTesting::ReadFileBytes;
using PlatformTesting::TChildProcess;
using PlatformTesting::WriteFileBytes;
using Stowbench::TRegisterListRepair;

Stowbench::TLines RepairLines(std::initializer_list<const char*> Texts) {
  Stowbench::TLines Result;
  for (const char* Text : Texts) Result.push_back(Platform::Utf8ToUnicode(Text));
  return Result;
}

// Allocates a new object in Db: what needs the register lock.
std::string NewObjectIn(Sharevault::TKVMultiUserDBObjectFile& Db) {
  // Gives the text of what was raised, or "(nothing raised)" when the allocation went through; the
  // child process below tells the two apart by it.
  return SharevaultTesting::MessageOf([&] {
    Sharevault::TKVMultiUserDbBaseObj Holder(nullptr, nullptr);
    Db.AllocateNewIndex(&Holder);
  });
}

// Runs the repair on Main, a copy of the list the reader holds after a database was opened. What a
// save changes therefore shows in MainNames, not in the controller's reader; the test of the main
// window's own list goes through the controller instead.
class RegisterRepairTest : public StowbenchControllerTest {
 protected:
  void SetUp() override {
    StowbenchControllerTest::SetUp();
    MakeDatabase();
    OpenThroughDialog();
    Main = Controller.Reader().RegisterList();
    // A fatal failure in SetUp keeps the test body from running, so the tests and MainNames may
    // use *Main without checking it again.
    ASSERT_TRUE(Main.has_value());
    Repair.SetData(&Main, AnsiString((Base() + ".vil").c_str()));
  }
  std::vector<std::string> MainNames() const {
    std::vector<std::string> Names;
    for (const AnsiString& Name : *Main) Names.push_back(Name.ToStdString());
    return Names;
  }

  // Declared before Repair, which is given its address: members are destroyed in reverse order, so
  // the list outlasts the dialog that works on it.
  TRegisterListRepair::TRegisterList Main;
  TRegisterListRepair Repair;
};

TEST_F(RegisterRepairTest, WhileTheDialogHoldsTheLockNoDatabaseProcessCanTakeIt) {
  // The child opens the database before the dialog takes the lock, then tries to allocate twice:
  // once while the dialog holds the lock and once after it let go. Its exit code tells which
  // attempt went wrong, 1 for the first and 2 for the second.
  TChildProcess Other([this](TChildProcess& Self) {
    auto Db = OpenDb(Sharevault::DbOpenReadWrite);
    Self.Signal();
    Self.WaitForParent();
    const std::string Locked = NewObjectIn(*Db);
    Self.Signal();
    Self.WaitForParent();
    const std::string Unlocked = NewObjectIn(*Db);
    if (Locked != "Could not Lock Database " + Base() + ".VDB") return 1;
    return Unlocked == "(nothing raised)" ? 0 : 2;
  });
  Other.WaitForSignal();
  // Activating only shows the list. The text to edit and the two buttons come with the lock.
  ASSERT_TRUE(Repair.FormActivate());
  EXPECT_EQ(U8(Repair.RegisterData()), MainNames());
  EXPECT_TRUE(Repair.EditData().empty());
  EXPECT_FALSE(Repair.UnlockVisible());

  Repair.BtnLockFileClick();
  EXPECT_TRUE(Repair.Locked());
  EXPECT_TRUE(Repair.UnlockVisible());
  EXPECT_TRUE(Repair.SaveVisible());
  EXPECT_EQ(U8(Repair.EditData()), MainNames());
  Other.Release();
  // Waits until the child has made its first attempt; unlocking sooner could let that attempt
  // succeed.
  Other.WaitForSignal();

  Repair.BtnUnlockFileClick();
  EXPECT_FALSE(Repair.Locked());
  EXPECT_FALSE(Repair.UnlockVisible());
  EXPECT_FALSE(Repair.SaveVisible());
  EXPECT_TRUE(Repair.EditData().empty());
  Other.Release();
  EXPECT_EQ(Other.Wait(), 0);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(RegisterRepairTest, ALockHeldByADatabaseProcessIsReportedAndTheListKept) {
  TChildProcess Other([this](TChildProcess& Self) {
    auto Db = OpenDb(Sharevault::DbOpenReadWrite);
    // A bulk update keeps the register lock until it ends.
    if (!Db->StartBulkUpDate()) return 1;
    // Signals only once the lock is held, so the dialog's attempt below is sure to meet it.
    Self.Signal();
    Self.WaitForParent();
    Db->EndBulkUpDate();
    return 0;
  });
  Other.WaitForSignal();
  const std::vector<std::string> Before = MainNames();
  ASSERT_TRUE(Repair.FormActivate());
  Repair.BtnLockFileClick();
  EXPECT_EQ(Messages(), std::vector<std::string>{"Unable to Lock File " + Base() + ".vil"});
  EXPECT_EQ(Ui.Messages->Asked()[0].Type, UiSeam::mtError);
  EXPECT_EQ(MainNames(), Before);
  EXPECT_FALSE(Repair.Locked());
  EXPECT_FALSE(Repair.UnlockVisible());
  EXPECT_FALSE(Repair.SaveVisible());
  Other.Release();
  EXPECT_EQ(Other.Wait(), 0);

  // The child has ended by now, and the same dialog gets the lock on a second click without being
  // activated again.
  Repair.BtnLockFileClick();
  EXPECT_TRUE(Repair.Locked());
}

TEST_F(RegisterRepairTest, AShortenedListKeepsTheOldTailAndTheEngineReadsTheNewList) {
  const std::string Old = ReadFileBytes(Base() + ".VIL");
  const std::vector<std::string> Before = MainNames();
  ASSERT_GE(Before.size(), 3u);
  Repair.FormActivate();
  Repair.BtnLockFileClick();
  // The last class renamed and one dropped: the list is shorter by a name.
  Stowbench::TLines Edited = Repair.EditData();
  // With the names A, B and C this leaves A and TRenamed, which is why at least three names are
  // asked for above.
  Edited.pop_back();
  Edited.back() = u"TRenamed";
  // The answer is laid ready before the click, since the question is asked and answered inside it.
  Ui.Messages->Answer(UiSeam::idYes);
  Repair.BtnSaveFileClick(Edited);

  const std::string Name = Base() + ".vil";
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "Do you really!!!! want to rebuild the regsister for  " + Name,
                            "File " + Name + " is saved"}));
  EXPECT_EQ(Ui.Messages->Asked()[0].Buttons, (UiSeam::TMsgDlgButtons{UiSeam::mbYes, UiSeam::mbNo}));
  EXPECT_EQ(Ui.Messages->Asked()[1].Type, UiSeam::mtConfirmation);
  // A completed save gives up the lock by itself and hides both buttons, with no click on Unlock.
  EXPECT_FALSE(Repair.Locked());
  EXPECT_FALSE(Repair.SaveVisible());
  EXPECT_FALSE(Repair.UnlockVisible());
  EXPECT_EQ(U8(Edited), MainNames());

  // The new list from offset 0, the old list's last bytes behind its end marker.
  std::string Image = LE(11113, 2) + LE(Edited.size(), 4);
  for (const std::string& N : MainNames()) Image += LE(N.size(), 4) + N;
  Image += LE(11114, 2);
  // The new image has to be shorter, or there would be no old tail to check. Its size is 8 bytes
  // for markers and count plus 4 and the length for each name: names of 2 and 8 bytes make 26.
  ASSERT_LT(Image.size(), Old.size());
  EXPECT_EQ(ReadFileBytes(Base() + ".VIL"), Image + Old.substr(Image.size()));

  // Opens the database anew, so the names come from the rewritten file and the old bytes behind
  // the end marker must not show up among them.
  auto Db = OpenDb(Sharevault::DbOpenReadWrite);
  Tallyrack::TKVStringPtrList* List = Db->RegisterList();
  std::vector<std::string> Read;
  for (int I = 0; I < List->GetCount(); ++I) Read.push_back(U8(List->Get(I)));
  EXPECT_EQ(Read, MainNames());
}

// Answering No leaves both the file and the list in memory alone. The dialog stays locked, but
// with Save hidden the only button left is Unlock.
TEST_F(RegisterRepairTest, NoKeepsTheLockWithUnlockButNoSave) {
  const std::string Old = ReadFileBytes(Base() + ".VIL");
  Repair.FormActivate();
  Repair.BtnLockFileClick();
  Ui.Messages->Answer(UiSeam::idNo);
  Repair.BtnSaveFileClick(RepairLines({"TOnly"}));
  // The one message is the question itself; a save would have added a second.
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_TRUE(Repair.Locked());
  EXPECT_TRUE(Repair.UnlockVisible());
  EXPECT_FALSE(Repair.SaveVisible());
  EXPECT_EQ(ReadFileBytes(Base() + ".VIL"), Old);
  EXPECT_NE(MainNames(), std::vector<std::string>{"TOnly"});
  // The lock is held: a second taker is refused until Unlock.
  EXPECT_THROW(Sharevault::TakeRegisterLock(AnsiString((Base() + ".VIL").c_str())),
               Platform::Exception);
  Repair.BtnUnlockFileClick();
  EXPECT_NO_THROW(Sharevault::TakeRegisterLock(AnsiString((Base() + ".VIL").c_str())));
}

// The lock button is never clicked here, so even a Yes must end in an error instead of a write.
TEST_F(RegisterRepairTest, ASaveWithoutTheLockIsReported) {
  Repair.FormActivate();
  Ui.Messages->Answer(UiSeam::idYes);
  Repair.BtnSaveFileClick(RepairLines({"TOnly"}));
  EXPECT_EQ(Messages().back(), "Unable to save File " + Base() + ".vil");
  EXPECT_EQ(Ui.Messages->Asked().back().Type, UiSeam::mtError);
}

TEST_F(RegisterRepairTest, AMalformedListIsReportedAndTheListKept) {
  const std::vector<std::string> Before = MainNames();
  // A list of one name, TA, with 7 where the end marker 11114 belongs. ReadRegisterList has
  // already appended TA when it throws, so the unchanged MainNames shows that a half-read list
  // doesn't replace the one in use. The lock isn't kept either.
  WriteFileBytes(Base() + ".VIL", LE(11113, 2) + LE(1, 4) + LE(2, 4) + "TA" + LE(7, 2));
  Repair.FormActivate();
  Repair.BtnLockFileClick();
  EXPECT_EQ(Messages(), std::vector<std::string>{"Mis Constructed Ansistring End Reg No= 7"});
  EXPECT_EQ(MainNames(), Before);
  EXPECT_FALSE(Repair.Locked());
}

TEST_F(StowbenchControllerTest, TheRepairDialogWithoutAListClosesAtOnce) {
  // No database open: the reader has no register list.
  bool Activated = true;
  // Runs in place of the dialog, inside the click below. Activated starts as true, so the test
  // also fails if this is never called. Clicking Lock without a list must stay silent.
  View.OnRepair = [&](TRegisterListRepair& Repair) {
    Activated = Repair.FormActivate();
    Repair.BtnLockFileClick();
    return false;
  };
  Controller.BtnRegisterRepairClick();
  EXPECT_FALSE(Activated);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(StowbenchControllerTest, TheRepairDialogEditsTheMainWindowsOwnList) {
  MakeDatabase();
  OpenThroughDialog();
  // The controller hands over a repair already set up with its file name and list, so SetData
  // isn't called here.
  View.OnRepair = [&](TRegisterListRepair& Repair) {
    EXPECT_EQ(U8(Repair.FileName()), Base() + ".vil");
    Repair.FormActivate();
    Repair.BtnLockFileClick();
    Ui.Messages->Answer(UiSeam::idYes);
    Stowbench::TLines Edited = Repair.EditData();
    Edited.push_back(u"");
    Edited.push_back(u"TAdded");
    Repair.BtnSaveFileClick(Edited);
    return true;
  };
  Controller.BtnRegisterRepairClick();
  // Looked up after the dialog has closed: the added names are in the reader's own list, so the
  // save reached it and not a copy.
  const auto& List = Controller.Reader().RegisterList();
  ASSERT_TRUE(List.has_value());
  ASSERT_GE(List->size(), 2u);
  // Names are taken as typed: the blank line keeps its place.
  EXPECT_EQ(List->at(List->size() - 2).ToStdString(), "");
  EXPECT_EQ(List->back().ToStdString(), "TAdded");
}

// CR, LF and CR LF each end a line. An ending at the very end of the text closes the last line
// without opening another, so "A\n" is one line, while the second LF of "A\rB\n\n" closes an empty
// third one. Empty text has no lines at all.
TEST(RegisterRepairLines, AMemosTextSplitsAsAStringListTakesIt) {
  struct TCase {
    const char16_t* Text;
    std::vector<std::string> Lines;
  };
  for (const TCase& Case :
       {TCase{u"", {}}, TCase{u"A", {"A"}}, TCase{u"A\n", {"A"}}, TCase{u"A\r\nB", {"A", "B"}},
        TCase{u"A\n\nB\n", {"A", "", "B"}}, TCase{u"A\rB\n\n", {"A", "B", ""}}}) {
    EXPECT_EQ(U8(TRegisterListRepair::LinesOf(Case.Text)), Case.Lines) << U8(Case.Text);
  }
}

}  // namespace
}  // namespace StowbenchTesting
