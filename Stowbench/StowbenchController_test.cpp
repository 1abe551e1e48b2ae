// The main window's handlers without a display, on databases the engine made, with real
// second processes holding the database open or its register lock.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Clock.h"
#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "PlatformTesting/ChildProcess.h"
#include "PlatformTesting/SpawnTesting.h"
#include "Stowbench/StowbenchControllerTestSupport.h"

namespace StowbenchTesting {
namespace {

using PlatformTesting::ReadFileBytes;
using PlatformTesting::TChildProcess;
using PlatformTesting::WriteFileBytes;

bool Exists(const std::string& File) { return Platform::FileExists(Platform::Utf8ToUnicode(File)); }

// FormClose is what stores the size, so the first half runs before any close and the second half
// after one.
TEST_F(StowbenchControllerTest, OnlyAFirstStartAsksTheWindowForItsFirstStartSize) {
  // No size stored: the window takes its first start's size from its screen.
  Controller.FormShow();
  EXPECT_EQ(View.Steps, std::vector<std::string>{"first start size"});
  EXPECT_EQ(View.Place(), (Stowbench::TFormPlace{5, 5, 500, 300}));
  // Once a size is stored, it is the size the window takes.
  View.SetPlace(Stowbench::TFormPlace{20, 30, 900, 600});
  Controller.FormClose();
  View.Steps.clear();
  // The view is put back to the default place so that 900 by 600 can only come from the store. The
  // size passes through the swapped "Width" and "Height" both ways and must come back unchanged.
  View.SetPlace(Stowbench::TFormPlace{});
  Controller.FormShow();
  EXPECT_TRUE(View.Steps.empty());
  EXPECT_EQ(View.Place(), (Stowbench::TFormPlace{20, 30, 900, 600}));
}

TEST_F(StowbenchControllerTest, OpeningADatabaseFillsTheViewsBehindAHiddenPanel) {
  MakeDatabase();
  // This folder differs from the database's own, which shows both steps: the dialog starts in the
  // configured folder, and after the open DbaseDir holds the folder of the file picked.
  Controller.Config().DbaseDir = Platform::Utf8ToUnicode(Dir.Path() + "/start");
  OpenThroughDialog();

  ASSERT_EQ(Ui.Files->Requests().size(), 1u);
  EXPECT_EQ(U8(Ui.Files->Requests()[0].InitialDir), Dir.Path() + "/start");
  EXPECT_EQ(U8(Ui.Files->Requests()[0].Filter), "DbaseFiles *.vbd|*.vdb;*.VDB");
  // The reader is shown between the two panel steps, so the user never sees half-filled views.
  EXPECT_EQ(View.Steps, (std::vector<std::string>{"panel hidden", "reader shown", "panel shown"}));
  EXPECT_EQ(std::string(Controller.Reader().BaseName().View()), Base());
  // The 5 used entries are the control object and the four fixture objects that were not deleted.
  EXPECT_EQ(View.Label, "PrimeIndex (8) Used (5) Released (3)");
  // A result of 0 from rfind with start position 0 means that the line begins with this text; the
  // location after it is left open.
  EXPECT_EQ(View.DataLines.back().rfind("All Done Last Loc=", 0), 0u);
  EXPECT_EQ(U8(Controller.Config().DbaseDir), Dir.Path() + "/");
  // The scan and the prime-index listing each showed their progress, and it was closed.
  EXPECT_EQ(View.ProgressStarted, 2);
  EXPECT_EQ(View.ProgressFinished, 2);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(StowbenchControllerTest, OpensADatabaseThatAnotherProcessHasOpenAndShowsItsLock) {
  const std::vector<StowbenchFixture::TFixtureObject> Objects = MakeDatabase();
  // The other process takes the lock and writes down its lock id before it signals, so the parent
  // finds both once WaitForSignal returns. It then stays alive with the database open until it is
  // released. A return of 1 shows up in the parent as a failed Wait check.
  TChildProcess Other([this](TChildProcess& Self) {
    auto Db = OpenDb(Sharevault::DbOpenReadWrite);
    if (!Db->LockUnlockIndex(Db->RecoverIndexObject(3), true, 0)) return 1;
    const std::uint32_t Id = Db->ProcessLockID();
    // The lock id is known only to the other process, so it travels through a file, and the parent
    // builds the expected tab caption from it.
    PlatformTesting::WriteFileBytes(Base() + ".holder", std::to_string(Id));
    Self.Signal();
    Self.WaitForParent();
    return 0;
  });
  Other.WaitForSignal();
  OpenThroughDialog();
  EXPECT_TRUE(Messages().empty());
  int Listed = 0;
  // Counts the listed objects by the " Idx " in their lines, which leaves out closing lines such
  // as "All Done".
  for (const std::string& Line : View.DataLines) Listed += Line.find(" Idx ") != std::string::npos;
  EXPECT_EQ(Listed, 5);  // the control object and four of the six
  const auto& Locks = Controller.Reader().LockTabs();
  ASSERT_EQ(Locks.size(), 1u);
  EXPECT_EQ(U8(Locks[0].Caption), "Lock " + ReadFileBytes(Base() + ".holder"));
  ASSERT_EQ(Locks[0].Lines.size(), 1u);
  EXPECT_EQ(U8(Locks[0].Lines[0]).rfind("Index:3 OffSet = ", 0), 0u);
  // The child waits for this release, so Wait must come after it or both processes would wait for
  // each other.
  Other.Release();
  EXPECT_EQ(Other.Wait(), 0);
}

// A cancelled dialog must return before the panel is hidden. The steps are therefore compared with
// a copy taken after the first open, and the reader must still name that database.
TEST_F(StowbenchControllerTest, ACancelledOpenChangesNothing) {
  MakeDatabase();
  OpenThroughDialog();
  const std::vector<std::string> Before = View.Steps;
  Ui.Files->Answer(std::nullopt);
  Controller.BtnOpenDbClick();
  EXPECT_EQ(View.Steps, Before);
  EXPECT_EQ(std::string(Controller.Reader().BaseName().View()), Base());
}

TEST_F(StowbenchControllerTest, AStepThatRaisesStillShowsThePanelAndItsMessage) {
  // The index parser expects 11113 at the start of the file and raises with the number it found,
  // here 4711. The data file and the prime index are sound, so the failure comes from the
  // supplementary index alone.
  MakeDatabase();
  // A supplementary index file that does not start with its marker.
  WriteFileBytes(Base() + ".VX3", LE(4711, 2) + "rest");
  Controller.Config().DbaseDir = u"/before";
  Ui.Files->Answer(Platform::Utf8ToUnicode(Base() + ".VDB"));
  // runGuarded stands in for the handler's caller: it turns the exception into a message and
  // returns false.
  EXPECT_FALSE(UiSeam::runGuarded([&] { Controller.BtnOpenDbClick(); }));
  EXPECT_EQ(Messages(), std::vector<std::string>{"Mis Constructed Ansistring Start Reg No= 4711"});
  // These are the same steps as in a successful open, so the views show what was read before the
  // failure and the panel comes back.
  EXPECT_EQ(View.Steps, (std::vector<std::string>{"panel hidden", "reader shown", "panel shown"}));
  EXPECT_TRUE(View.PanelVisible);
  EXPECT_EQ(View.ProgressStarted, View.ProgressFinished);
  // The folder is remembered only after an open that succeeds.
  EXPECT_EQ(U8(Controller.Config().DbaseDir), "/before");
  // The data file and prime index were read and closed: nothing holds them now.
  EXPECT_FALSE(View.DataLines.empty());
  EXPECT_TRUE(Platform::RenameFile(Platform::Utf8ToUnicode(Base() + ".VDB"),
                                   Platform::Utf8ToUnicode(Base() + ".moved")));
}

TEST_F(StowbenchControllerTest, AClickArrivingWhileWorkRunsDoesNothing) {
  MakeDatabase();
  int Nested = 0;
  View.ProgressHook = [&] {
    // The hook runs at each progress position, but only the first one plays the clicks. The
    // counter is raised before them, so a click that did start work could not play them again
    // without end.
    if (Nested++ > 0) return;
    EXPECT_TRUE(Controller.Busy());
    // This answer is there so that a nested open would go all the way through and be seen, instead
    // of ending as a cancelled dialog.
    Ui.Files->Answer(Platform::Utf8ToUnicode(Base() + ".VDB"));
    Controller.BtnOpenDbClick();
    Controller.BtnViewAllocTableClick();
    Controller.BtnPrimeIndexReBuildClick();
  };
  OpenThroughDialog();
  EXPECT_GT(Nested, 0);
  // Only the first open asked for a file; the nested clicks showed nothing.
  EXPECT_EQ(Ui.Files->Requests().size(), 1u);
  EXPECT_TRUE(View.Tables.empty());
  // A reset asks for confirmation first, so an empty list shows that the nested reset click got no
  // further than the busy check.
  EXPECT_TRUE(Ui.Messages->Asked().empty());
  EXPECT_FALSE(Controller.Busy());
}

// ---- Prime-index reset -------------------------------------------------------------------

TEST_F(StowbenchControllerTest, ResetIsRefusedWhileAnotherProcessHasTheDatabaseOpen) {
  MakeDatabase();
  OpenThroughDialog();
  // These bytes serve three checks: a refused reset leaves them in ".VIX", a successful one has
  // them in ".VIB", and they are written back later to play a new index.
  const std::string Index = ReadFileBytes(Base() + ".VIX");
  // This process takes no lock. Having the database open is enough for the reset to be refused.
  TChildProcess Other([this](TChildProcess& Self) {
    auto Db = OpenDb(Sharevault::DbOpenReadWrite);
    Self.Signal();
    Self.WaitForParent();
    return 0;
  });
  Other.WaitForSignal();

  View.Steps.clear();
  // The one scripted answer goes to the confirmation. The refusal after it is only shown, so two
  // messages come from one answer.
  Ui.Messages->Answer(UiSeam::idYes);
  Controller.BtnPrimeIndexReBuildClick();
  const std::string Confirm = "Do You really Want to Clear and Rebuild indexs for " + Base();
  const std::string Refused = "Unable to Clear Index File for " + Base() + " Check for other Users";
  EXPECT_EQ(Messages(), (std::vector<std::string>{Confirm, Refused}));
  EXPECT_EQ(Ui.Messages->Asked()[0].Type, UiSeam::mtWarning);
  EXPECT_EQ(Ui.Messages->Asked()[0].Buttons,
            (UiSeam::TMsgDlgButtons{UiSeam::mbYes, UiSeam::mbNo, UiSeam::mbCancel}));
  EXPECT_EQ(Ui.Messages->Asked()[1].Type, UiSeam::mtError);
  EXPECT_EQ(ReadFileBytes(Base() + ".VIX"), Index);
  EXPECT_FALSE(Exists(Base() + ".VIB"));
  // Rescanned all the same.
  EXPECT_EQ(View.Steps, (std::vector<std::string>{"data hidden", "reader shown", "data shown"}));
  EXPECT_EQ(View.Label, "PrimeIndex (8) Used (5) Released (3)");

  Other.Release();
  // The second reset can work only once the other process has closed the database, so the test
  // stops here if that process failed.
  ASSERT_EQ(Other.Wait(), 0);
  Ui.Messages->Answer(UiSeam::idYes);
  Controller.BtnPrimeIndexReBuildClick();
  // Two messages came from the refused reset, and the third is the new confirmation; no refusal
  // follows it.
  EXPECT_EQ(Messages().size(), 3u);
  EXPECT_FALSE(Exists(Base() + ".VIX"));
  EXPECT_EQ(ReadFileBytes(Base() + ".VIB"), Index);
  // The rescan finds no ".VIX" any more, so all three numbers are 0.
  EXPECT_EQ(View.Label, "PrimeIndex (0) Used (0) Released (0)");

  // The engine would make a new prime index; a second reset finds the first one still aside.
  WriteFileBytes(Base() + ".VIX", Index);
  View.Steps.clear();
  Ui.Messages->Answer(UiSeam::idYes);
  Controller.BtnPrimeIndexReBuildClick();
  // No other process is left, yet the answer is the same refusal: the earlier ".VIB" is still
  // there and is not overwritten, so the new ".VIX" must stay where it is.
  EXPECT_EQ(Messages().back(), Refused);
  EXPECT_EQ(ReadFileBytes(Base() + ".VIX"), Index);
  EXPECT_EQ(View.Steps, (std::vector<std::string>{"data hidden", "reader shown", "data shown"}));
}

TEST_F(StowbenchControllerTest, ResetAnsweredNoOrCancelDoesNothing) {
  MakeDatabase();
  OpenThroughDialog();
  for (int Answer : {UiSeam::idNo, UiSeam::idCancel}) {
    View.Steps.clear();
    Ui.Messages->Answer(Answer);
    Controller.BtnPrimeIndexReBuildClick();
    // No step at all: the data is not even hidden, as the rescan belongs to an answer of Yes
    // alone.
    EXPECT_TRUE(View.Steps.empty());
    EXPECT_TRUE(Exists(Base() + ".VIX"));
  }
  // One confirmation for each of the two answers, and no refusal.
  EXPECT_EQ(Messages().size(), 2u);
}

TEST_F(StowbenchControllerTest, ResetFindsAnIndexSetAsideInAnyLetterCase) {
  MakeDatabase();
  OpenThroughDialog();
  // A reset puts the index under ".VIB". Where file names are case-sensitive, a check for that
  // exact name would miss this file, so the refusal shows that the search ignores letter case.
  WriteFileBytes(Base() + ".vib", "earlier");
  Ui.Messages->Answer(UiSeam::idYes);
  Controller.BtnPrimeIndexReBuildClick();
  EXPECT_EQ(Messages().back(),
            "Unable to Clear Index File for " + Base() + " Check for other Users");
  EXPECT_TRUE(Exists(Base() + ".VIX"));
  EXPECT_EQ(ReadFileBytes(Base() + ".vib"), "earlier");
}

// ---- Backup ----------------------------------------------------------------------------

class BackupTest : public StowbenchControllerTest {
 protected:
  // The clock is fixed before any backup so that the time stamp in the suggested file name matches
  // the one in Target. The backup folder is only named here, not made, because the first test
  // checks that the backup makes it.
  void SetUp() override {
    StowbenchControllerTest::SetUp();
    Platform::SetClock([] { return SampleDate(); });
    MakeDatabase();
    OpenThroughDialog();
    Controller.Config().DBBackupDir = Platform::Utf8ToUnicode(Dir.Path() + "/backups/");
  }
  void TearDown() override {
    // The clock is shared by the whole process, so the real one is put back for the tests that
    // follow.
    Platform::SetClock(nullptr);
    StowbenchControllerTest::TearDown();
  }
  // A folder the backup dialog last used, which a failed backup must not change.
  Platform::UnicodeString Kept() const { return Platform::Utf8ToUnicode(Dir.Path() + "/kept/"); }
  std::string Target(const std::string& Extension) const {
    return Dir.Path() + "/backups/db-Backup-202403051403" + Extension;
  }
  // Runs a backup to Target(".vdb") as a handler runs; False when it raised.
  bool Backup() {
    // The user picks a name in ".vdb", while the copies are expected in ".VDB" and ".VIL": only
    // the name before the extension is taken from the dialog.
    Ui.Files->Answer(Platform::Utf8ToUnicode(Target(".vdb")));
    return UiSeam::runGuarded([&] { Controller.BtnBackUpClick(); });
  }
  // What the backup folder holds.
  std::vector<std::string> BackupFolder() const {
    // The listing covers everything in the folder that is a file, so a leftover of any name shows
    // up in the tests that expect nothing.
    std::vector<std::string> Names;
    for (const auto& Entry :
         Platform::FindFiles(Platform::Utf8ToUnicode(Dir.Path() + "/backups/*")))
      Names.push_back(U8(Entry.Name));
    return Names;
  }
};

TEST_F(BackupTest, CopiesTheDataAndLockFilesByteForByte) {
  ASSERT_TRUE(Backup());
  // The open in SetUp made the first request, so the backup's own is at index 1.
  ASSERT_EQ(Ui.Files->Requests().size(), 2u);
  const UiSeam::TFileDialogRequest& Request = Ui.Files->Requests()[1];
  EXPECT_EQ(U8(Request.FileName), "db-Backup-202403051403.vdb");
  EXPECT_EQ(U8(Request.InitialDir), Dir.Path() + "/backups/");
  EXPECT_EQ(U8(Request.Filter), "DbaseFiles *.vdb|*.vdb;*.VDB");
  // The dialog's folder was made for it.
  EXPECT_TRUE(Platform::DirectoryExists(Platform::Utf8ToUnicode(Dir.Path() + "/backups")));

  EXPECT_EQ(BackupFolder(),
            (std::vector<std::string>{"db-Backup-202403051403.VDB", "db-Backup-202403051403.VIL"}));
  // Equal bytes on both files are the point of a backup; the names alone would also match for an
  // empty or cut copy.
  EXPECT_EQ(ReadFileBytes(Target(".VDB")), ReadFileBytes(Base() + ".VDB"));
  EXPECT_EQ(ReadFileBytes(Target(".VIL")), ReadFileBytes(Base() + ".VIL"));
  EXPECT_EQ(U8(Controller.Config().DBBackupDir), Dir.Path() + "/backups/");
  EXPECT_EQ(View.ProgressStarted, View.ProgressFinished);
  // The user is told where the copies are.
  EXPECT_EQ(Messages(), std::vector<std::string>{"The backup is made:\n" + Target(".VDB") + "\n" +
                                                 Target(".VIL")});
}

TEST_F(BackupTest, AnExistingTargetInAnyLetterCaseIsRefused) {
  Controller.Config().DBBackupDir = Kept();
  // The folder is made by hand because the older files must lie in it before the backup runs.
  Platform::ForceDirectories(Platform::Utf8ToUnicode(Dir.Path() + "/backups"));
  for (const char* Existing : {".vdb", ".VDB", ".vil"}) {
    SCOPED_TRACE(Existing);
    WriteFileBytes(Target(Existing), "older");
    // Messages pile up over the three cases, so each looks at the first one added after this
    // count.
    const std::size_t Shown = Messages().size();
    EXPECT_FALSE(Backup());
    // The message names the lower-case file whatever is on disk: an existing ".VDB" is reported as
    // ".vdb".
    const std::string Named = std::string(Existing) == ".vil" ? ".vil" : ".vdb";
    EXPECT_EQ(Messages().at(Shown), "Backup File " + Target(Named) + " Already Exists");
    // The older file must be the only one left. With ".vil" in the way this also shows that no
    // data file copy stays behind.
    EXPECT_EQ(BackupFolder(),
              std::vector<std::string>{"db-Backup-202403051403" + std::string(Existing)});
    EXPECT_EQ(ReadFileBytes(Target(Existing)), "older");
    EXPECT_EQ(Controller.Config().DBBackupDir, Kept());
    // Removed so that the next case meets only its own file and not this one too.
    Platform::DeleteFile(Platform::Utf8ToUnicode(Target(Existing)));
  }
}

TEST_F(BackupTest, AMissingSourceIsReported) {
  // Only the lock file is moved away. The data file is still there, but no copy of it may remain
  // when its partner is missing.
  Platform::RenameFile(Platform::Utf8ToUnicode(Base() + ".VIL"),
                       Platform::Utf8ToUnicode(Base() + ".old"));
  EXPECT_FALSE(Backup());
  EXPECT_EQ(Messages(), std::vector<std::string>{"Db File " + Base() + ".vil Not Found"});
  EXPECT_TRUE(BackupFolder().empty());
}

TEST_F(BackupTest, TheRegisterLockHeldElsewhereIsReportedAndNothingIsLeft) {
  Controller.Config().DBBackupDir = Kept();
  TChildProcess Other([this](TChildProcess& Self) {
    auto Db = OpenDb(Sharevault::DbOpenReadWrite);
    // A bulk update keeps the register lock until it ends.
    if (!Db->StartBulkUpDate()) return 1;
    Self.Signal();
    Self.WaitForParent();
    Db->EndBulkUpDate();
    return 0;
  });
  Other.WaitForSignal();
  Ui.Files->Answer(Platform::Utf8ToUnicode(Target(".vdb")));
  EXPECT_FALSE(UiSeam::runGuarded([&] { Controller.BtnBackUpClick(); }));
  EXPECT_EQ(Messages(), std::vector<std::string>{"Unable to Lock File " + Base() + ".VIL"});
  EXPECT_TRUE(BackupFolder().empty());
  EXPECT_EQ(Controller.Config().DBBackupDir, Kept());
  Other.Release();
  EXPECT_EQ(Other.Wait(), 0);

  // The same backup is tried again after the holder has ended. Its success shows that the refusal
  // came from the lock and left nothing behind that blocks a second try.
  Controller.Config().DBBackupDir = Platform::Utf8ToUnicode(Dir.Path() + "/backups/");
  EXPECT_TRUE(Backup());
  EXPECT_EQ(BackupFolder().size(), 2u);
}

TEST_F(BackupTest, AFailedCopyIsReportedAndLeavesNoHalfBackup) {
  Controller.Config().DBBackupDir = Kept();
  // The data file's copy cannot be made: its folder does not exist.
  const std::string Missing = Dir.Path() + "/missing/db-copy";
  Ui.Files->Answer(Platform::Utf8ToUnicode(Missing + ".vdb"));
  EXPECT_FALSE(UiSeam::runGuarded([&] { Controller.BtnBackUpClick(); }));
  EXPECT_EQ(Messages().back(), "Unable to Copy " + Base() + ".VDB to " + Missing + ".VDB");
  EXPECT_EQ(Controller.Config().DBBackupDir, Kept());

  // The lock file's copy cannot be made (a folder stands where it is written first): the data
  // file's copy, already complete, goes again.
  Platform::ForceDirectories(Platform::Utf8ToUnicode(Target(".VIL.partial")));
  // The folder is named as the target here, so the data file can be copied and the failure moves
  // on to the second file, as the message with ".VIL" shows.
  EXPECT_FALSE(Backup());
  EXPECT_EQ(Messages().back(), "Unable to Copy " + Base() + ".VIL to " + Target(".VIL"));
  EXPECT_TRUE(BackupFolder().empty());  // files only: the folder in the way is not listed
  EXPECT_EQ(Controller.Config().DBBackupDir, Kept());
}

TEST_F(BackupTest, AStoppedBackupLeavesNothingAndKeepsTheFolder) {
  // A progress display whose user asks to stop once the data file is copied.
  struct TStoppingView : TRecordingView {
    std::unique_ptr<UiSeam::Progress> NewProgress() override {
      auto Progress = std::make_unique<UiSeam::RecordingProgress>();
      Progress->StopAt(0);
      return Progress;
    }
  } Stopping;
  // The fixture's controller is tied to its own view, so the stopping view needs a controller of
  // its own, which must open the database before it can back it up.
  Stowbench::TStowbenchController Stopped(Stopping);
  Platform::ForceDirectories(Platform::Utf8ToUnicode(Dir.Path() + "/backups"));
  Ui.Files->Answer(Platform::Utf8ToUnicode(Base() + ".VDB"));
  Stopped.BtnOpenDbClick();
  Stopped.Config().DBBackupDir = Kept();
  Ui.Files->Answer(Platform::Utf8ToUnicode(Target(".vdb")));
  // True, because a stop the user asked for is not an error and raises nothing. It still counts as
  // no backup: the files are gone and the folder is not remembered.
  EXPECT_TRUE(UiSeam::runGuarded([&] { Stopped.BtnBackUpClick(); }));
  EXPECT_TRUE(BackupFolder().empty());
  EXPECT_EQ(Stopped.Config().DBBackupDir, Kept());
}

// ---- Allocation table, log -------------------------------------------------------------

TEST_F(StowbenchControllerTest, TheAllocationTableGetsItsTotalsRowOncePerScan) {
  MakeDatabase();
  OpenThroughDialog();
  // Two clicks on one scan: if the totals row were added at each click, the second table would
  // have a fifth row.
  Controller.BtnViewAllocTableClick();
  Controller.BtnViewAllocTableClick();
  using Row = Stowbench::TSizeGroupRow;
  // The control object fills a third block of 300 at the start of the file.
  const std::vector<Row> Expected = {{316, 3, 3, 0}, {46, 2, 2, 0}, {116, 2, 0, 2}, {0, 7, 5, 2}};
  ASSERT_EQ(View.Tables.size(), 2u);
  for (const Stowbench::TAllocTableView& Table : View.Tables) {
    // Each allocation is the payload plus 16: 30 gives 46, 100 gives 116 and 300 gives 316. The
    // objects of 10 and 20 bytes fill the 46 group, and the deleted ones of 50 and 80 bytes are
    // the two empty blocks of 116. The control object and those of 200 and 250 bytes make up 316.
    // The totals are 3 + 2 + 2 = 7 blocks, 5 used and 2 empty.
    EXPECT_EQ(Table.Rows, Expected);
    EXPECT_EQ(U8(Table.Caption), Base());
    EXPECT_EQ(U8(Table.Header), "Allocation:Total Blks:Used Blks:Empty Blks");
    EXPECT_EQ(U8(Table.TotalsLabel), "Totals");
  }
  // A new scan counts afresh.
  OpenThroughDialog();
  Controller.BtnViewAllocTableClick();
  EXPECT_EQ(View.Tables.back().Rows, Expected);
}

TEST_F(StowbenchControllerTest, ViewLogStartsTheEditorOnTheLogAlone) {
  MakeDatabase();
  OpenThroughDialog();
  const std::string ArgumentLog = Dir.File("editor-arguments");
  // The editor runs as a separate process. Reading from a named pipe waits until that process has
  // opened it and written, so the test needs no delay or polling.
  PlatformTesting::MakeFifo(ArgumentLog);
  // The environment is set before the click because the started program inherits it: this variable
  // names the pipe and VISUAL names the program to start.
  setenv("KV_TEST_CHILD_EDITOR", ArgumentLog.c_str(), 1);
  setenv("VISUAL", PlatformTesting::TestChildProgram().c_str(), 1);
  UiSeam::Ui().Editor = std::make_unique<UiSeam::SystemEditorLauncher>();
  ASSERT_TRUE(Exists(Base() + ".log"));
  Controller.BtnViewLogClick();
  // One zero byte ends the one argument, so a second argument or a split path would change the
  // text.
  EXPECT_EQ(ReadFileBytes(ArgumentLog), Base() + ".log" + std::string(1, '\0'));
}

TEST_F(StowbenchControllerTest, ViewLogShowsTheLogItselfWhenNoEditorStarts) {
  MakeDatabase();
  OpenThroughDialog();
  const std::string Log = Base() + ".log";
  ASSERT_TRUE(Exists(Log));
  struct TCase {
    const char* Editor;
    UiSeam::TShowFileFunction Show;
    bool TextShown;
  };
  const TCase Cases[] = {
      {"started", [](const Platform::UnicodeString&) { return true; }, false},
      {"not started", [](const Platform::UnicodeString&) { return false; }, true},
      {"failing to start",
       [](const Platform::UnicodeString&) -> bool {
         throw Platform::Exception("Failed to execute program. :: xdg-open");
       },
       true},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Editor);
    std::vector<std::string> Shown;
    // The launcher notes the file it was given and then plays the outcome of the case, so the test
    // sees both what was to be started and what the controller does with the answer.
    UiSeam::Ui().Editor = std::make_unique<UiSeam::FunctionEditorLauncher>(
        [&Shown, &Case](const Platform::UnicodeString& File) {
          Shown.push_back(U8(File));
          return Case.Show(File);
        });
    View.TextViews.clear();
    Controller.BtnViewLogClick();
    EXPECT_EQ(Shown, std::vector<std::string>{Log});
    // A launcher that returns false and one that raises lead to the same fallback, the log in the
    // text view.
    ASSERT_EQ(View.TextViews.size(), Case.TextShown ? 1u : 0u);
    if (Case.TextShown) {
      EXPECT_EQ(U8(View.TextViews[0].Title), "Log " + Log);
      std::string Text = ReadFileBytes(Log);
      // The view holds the text without carriage returns, so they are taken out of the file's
      // bytes before the two are compared.
      std::erase(Text, '\r');
      EXPECT_EQ(U8(View.TextViews[0].Text), Text);
    }
  }
  // The exception of the third case must not reach the user as a message, since the log was shown
  // instead.
  EXPECT_TRUE(Messages().empty());

  // Without a log there is nothing to start or show: the user is told.
  ASSERT_TRUE(Platform::DeleteFile(Platform::Utf8ToUnicode(Log)));
  View.TextViews.clear();
  Controller.BtnViewLogClick();
  EXPECT_TRUE(View.TextViews.empty());
  EXPECT_EQ(Messages(), std::vector<std::string>{"The database has no log yet: " + Log});
}

// ---- Object views ------------------------------------------------------------------------

TEST_F(StowbenchControllerTest, ObjectByIdShowsTheTextViewAndTheRecord) {
  const std::vector<StowbenchFixture::TFixtureObject> Objects = MakeDatabase();
  OpenThroughDialog();
  // Cancel, 0 and -3 each end after the prompt without a word. Only 4 is looked up, so four
  // prompts lead to one text view and one object.
  View.Numbers = {std::nullopt, std::string("0"), std::string("-3"), std::string("4")};
  for (int I = 0; I < 4; ++I) Controller.ObjectbyId1Click();
  EXPECT_EQ(View.Prompts,
            std::vector<std::string>(4, "Retrieve By PCID / PCID of Required Object"));
  ASSERT_EQ(View.TextViews.size(), 1u);
  EXPECT_EQ(U8(View.TextViews[0].Title), "Object Data Object From PCID::4");
  EXPECT_EQ(U8(View.TextViews[0].Labels[4]), "Index::4");
  ASSERT_EQ(View.Objects.size(), 1u);
  EXPECT_EQ(View.Objects[0].ObjectIndex, 4);
  // The payload is of the 300-byte size, and 16 more bytes make 316.
  EXPECT_EQ(View.Objects[0].Allocation, 316u);
  EXPECT_TRUE(View.Objects[0].Record);

  // The index has 8 entries, so 99 is a valid number without an object. Unlike 0 or -3 it is
  // looked up, and it raises.
  View.Numbers = {std::string("99")};
  EXPECT_FALSE(UiSeam::runGuarded([&] { Controller.ObjectbyId1Click(); }));
  EXPECT_EQ(Messages(), std::vector<std::string>{"Index 99 Not Found in INDEX list"});
}

TEST_F(StowbenchControllerTest, ObjectByLocationShowsTheRecordAtThatOffset) {
  MakeDatabase();
  OpenThroughDialog();
  // A reader of the test's own finds the offset of object 1, so no file position is written into
  // the test. The register list is loaded first because the lookup by number works on it.
  auto Reader = Stowbench::TStowbenchReader(Bytewell::AnsiString(Base().c_str()));
  Reader.LoadRegisterList();
  const Stowbench::TObjectAtLocation First = *Reader.ShowObjectById(1);
  View.Numbers = {std::nullopt, std::string("0"), std::to_string(First.Location)};
  for (int I = 0; I < 3; ++I) Controller.ObjectbyLocation1Click();
  EXPECT_EQ(View.Prompts.size(), 3u);
  // A lookup by location shows the object's data alone, whereas one by number fills the text view
  // too.
  EXPECT_TRUE(View.TextViews.empty());
  ASSERT_EQ(View.Objects.size(), 1u);
  EXPECT_EQ(View.Objects[0].ObjectIndex, 1);
  EXPECT_FALSE(View.Objects[0].Record);

  // An offset of 10 is above 0, so it passes the check that ends the entry 0 quietly, but it lies
  // before the place where objects can start.
  View.Numbers = {std::string("10")};
  EXPECT_FALSE(UiSeam::runGuarded([&] { Controller.ObjectbyLocation1Click(); }));
  EXPECT_EQ(Messages(), std::vector<std::string>{"Location 10 is too early in file"});
}

TEST_F(StowbenchControllerTest, ADoubleClickedIndexLineShowsItsObjectWhereverTheClickFell) {
  MakeDatabase();
  // The file must exist before the open, since that is when the tabs are loaded.
  WriteFileBytes(Base() + ".VX2", SecIndex({{"a:b", 1}, {"plain", 4}, {"c", -1}}));
  OpenThroughDialog();
  ASSERT_EQ(Controller.Reader().SecIndexTabs().size(), 1u);
  // The lines in key order: "a:b" (1), "c" (-1), "plain" (4).
  Controller.MemoSecIndexDblClick(0, 2);
  // The key "a:b" holds the separator itself, so this click shows that the whole key reaches the
  // title and that the number after it is still found.
  Controller.MemoSecIndexDblClick(0, 0);
  Controller.MemoSecIndexDblClick(0, 1);  // object number not above 0: nothing
  Controller.MemoSecIndexDblClick(0, 7);  // no such line
  Controller.MemoSecIndexDblClick(4, 0);  // no such tab
  // Five clicks, two views: the line with -1, the missing line and the missing tab are passed over
  // without an error.
  ASSERT_EQ(View.TextViews.size(), 2u);
  EXPECT_EQ(U8(View.TextViews[0].Title), "Object Data plain");
  EXPECT_EQ(U8(View.TextViews[0].Labels[4]), "Index::4");
  EXPECT_EQ(U8(View.TextViews[1].Title), "Object Data a:b");
  EXPECT_EQ(U8(View.TextViews[1].Labels[4]), "Index::1");
}

}  // namespace
}  // namespace StowbenchTesting
