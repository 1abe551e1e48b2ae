/*
 * Checks how a multi-user database creates, opens, refuses and names its files, mostly by
 * comparing bytes on disk and exception texts with exact expectations. The usual course is to
 * create a database, let its object go out of scope, read or alter the files directly, and then
 * open them again. GlobalDBCounter serves as the count of databases open in this process, so a
 * test can see whether a failed open left something behind. Child processes stand for other users
 * of the same files: one holding the data file, one without write permission, and many opening at
 * once. The last two tests need no files and check the extension mapping and the offline base
 * class.
 */
#include "Sharevault/TKVMultiUserDBObjectFile.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Delay.h"
#include "Platform/FileServices.h"
#include "Platform/TFileStream.h"
#include "PlatformTesting/ChildProcess.h"
#include "PlatformTesting/TempDir.h"
#include "PlatformTesting/Unprivileged.h"
#include "Sharevault/DbFileSet.h"
#include "Sharevault/EngineClasses.h"
#include "Sharevault/SharevaultTestSupport.h"
#include "Sharevault/TOffLineSupportBase.h"

namespace Sharevault {
namespace {

using PlatformTesting::ReadFileBytes;
using PlatformTesting::TChildProcess;
using PlatformTesting::WriteFileBytes;
using SharevaultTesting::B;
using SharevaultTesting::LockFileImage;
using SharevaultTesting::MessageOf;
using SharevaultTesting::S;

// Names are Base() plus an extension taken exactly as given, dot and letter case included, because
// several tests tell ".VIX" from ".vix".
class DatabaseFileSet : public SharevaultTesting::SharevaultTest {
 protected:
  std::string File(const char* Ext) const { return Base() + Ext; }
  bool Exists(const std::string& Name) const {
    return Platform::FileExists(Platform::Utf8ToUnicode(Name));
  }
};

// The first eight bytes expected in a newly created data file; the first block follows at offset
// 8.
const std::string EmptyDataFile = B({0x34, 0x7D, 0x26, 0x01, 0, 0, 0, 0});

TEST_F(DatabaseFileSet, ACreatedDatabaseHasItsFilesAndReopensInEveryMode) {
  {
    // The inner scope destroys the database object before the files are read below, so the bytes
    // compared are those left after closing.
    auto Db = OpenDb(DbCreate);
    EXPECT_EQ(S(Db->FileName()), File(".VDB"));
    EXPECT_EQ(S(Db->IndexFileName()), File(".VIX"));
    EXPECT_EQ(S(Db->FileObjectLockName()), File(".VIL"));
    EXPECT_EQ(S(Db->LogFileName()), File(".log"));
    EXPECT_NE(Db->ProcessLockID(), 0u);
    EXPECT_EQ(Db->TotalObjectsInDb(), 1);  // the control object
    EXPECT_FALSE(Db->IsLocked());
  }
  // Kept until the end of the test, where the same comparison shows that neither the read-write
  // nor the read-only open changed the file.
  const std::string Data = ReadFileBytes(File(".VDB"));
  EXPECT_EQ(Data.substr(0, 8), EmptyDataFile);  // no register list in the data file
  // The control object, object 1, in a block of 300 at 8; its stream at 24 begins with its
  // class register index 0 and the data version, then the control flag and its form.
  ASSERT_EQ(Data.size(), 8u + 316);
  // The 16 bytes from 8 to 24 come before the stream, so the size asserted above is 8 + 16 + 300 =
  // 324.
  EXPECT_EQ(Data.substr(8, 16), B({0xAA, 0xAA, 0xAA, 0xAA, 0, 0, 0, 0, 0x3C, 1, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(Data.substr(24, 12), B({0, 0, 0x8C, 0x55, 0x45, 0x13, 0xCD, 0xAB, 1, 0, 0, 0}));
  EXPECT_NE(Data.find(File(".VDB")), std::string::npos);  // the data-file name it was made for
  const std::string Index = ReadFileBytes(File(".VIX"));
  // Two records of 24 bytes: record 0 is all zero and record 1 starts at 24. Its lock word lies 20
  // bytes into the record, hence 24 + 20 below.
  ASSERT_EQ(Index.size(), 48u);
  EXPECT_EQ(Index.substr(0, 24), std::string(24, '\0'));
  EXPECT_EQ(SharevaultTesting::WordIn(Index, 24), 24u);      // record 1 points at the stream
  EXPECT_EQ(SharevaultTesting::WordIn(Index, 24 + 20), 0u);  // and is not locked
  // The empty register list, extended by the two classes that are never encrypted.
  EXPECT_EQ(ReadFileBytes(File(".VIL")), LockFileImage({"TRemDbControlObj", "TDbEmailCoreObj"}));
  EXPECT_NE(
      ReadFileBytes(File(".log")).find("::New File::New FDBRemControlObj for " + File(".VDB")),
      std::string::npos);

  // Each pass destroys its Db before the next one opens, so the modes are tried one after the
  // other and never together.
  for (std::uint16_t Mode : {DbOpenReadWrite, DbOpenReadOnly}) {
    auto Db = OpenDb(Mode);
    ASSERT_NE(Db->RegisterList(), nullptr);
    EXPECT_EQ(Db->RegisterList()->Count(), 2) << Mode;
    EXPECT_EQ(Db->TotalObjectsInDb(), 1);
    // Found again, and not stored anew.
    ASSERT_NE(Db->DBRemControlObj(), nullptr);
    EXPECT_EQ(Db->DBRemControlObj()->index(), 1);
    EXPECT_TRUE(Db->DBRemControlObj()->FCameFromDb);
    EXPECT_EQ(S(Db->DBRemControlObj()->FDbFilename), File(".VDB"));
  }
  EXPECT_EQ(ReadFileBytes(File(".VDB")), Data);
  EXPECT_EQ(ReadFileBytes(File(".VIX")), Index);
  // The returned object is a temporary that is gone at the end of the statement; only the files it
  // made remain to be checked.
  OpenDb(DbCreateAlt, "other");
  EXPECT_TRUE(Exists(Base("other") + ".VIL"));
}

TEST_F(DatabaseFileSet, AControlObjectWithAWrongFlagIsStoredAfreshInItsPlace) {
  OpenDb(DbCreate);
  const std::string Good = ReadFileBytes(File(".VDB"));
  std::string Damaged = Good;
  // The stream starts at file offset 24, so its byte 4 is at 28. The create test expects 0x45
  // there; 0x46 makes the flag differ while the size and the rest of the stream stay as they were.
  Damaged[28] = 0x46;  // stream byte 4: the control flag
  WriteFileBytes(File(".VDB"), Damaged);
  {
    // The open itself does the repair. Number 1 and a total of 1 show that the object was replaced
    // under its own number and not added beside the damaged one.
    auto Db = OpenDb(DbOpenReadWrite);
    ASSERT_NE(Db->DBRemControlObj(), nullptr);
    EXPECT_EQ(Db->DBRemControlObj()->index(), 1);
    EXPECT_EQ(Db->TotalObjectsInDb(), 1);
  }
  EXPECT_NE(ReadFileBytes(File(".log"))
                .find("::Corrupt Object::New FDBRemControlObj for " + File(".VDB")),
            std::string::npos);
  const std::string Mended = ReadFileBytes(File(".VDB"));
  ASSERT_EQ(Mended.size(), Good.size());  // written again in its own block
  EXPECT_EQ(Mended.substr(24, 12), Good.substr(24, 12));
}

// The files are looked for in the order data, index, lock, and the message names the first one
// found. With only .VIX and .VIL present, for example, it names .VIX.
TEST_F(DatabaseFileSet, RecreatingRefusesOnTheFirstExistingFileAndWritesNothing) {
  const struct {
    std::vector<const char*> Present;
    const char* Named;
  } Cases[] = {
      {{".VDB", ".VIX", ".VIL"}, ".VDB"},
      {{".VIX", ".VIL"}, ".VIX"},
      {{".VIL"}, ".VIL"},
      {{".vix"}, ".vix"},  // found whatever the letter case
  };
  for (const auto& Case : Cases) {
    // A new directory for each case, so that files from an earlier case cannot be the ones the
    // open finds.
    PlatformTesting::TTempDir Fresh;
    for (const char* Ext : Case.Present) WriteFileBytes(Fresh.File("db") + Ext, "old");
    auto Db = std::make_unique<TKVMultiUserDBObjectFile>();
    EXPECT_EQ(MessageOf([&] { Db->Open(AnsiString(Fresh.File("db").c_str()), DbCreate); }),
              "Attempt to Recreate Existing Database File " + Fresh.File("db") + Case.Named);
    // A file that was present must still hold "old", and one that was not must read as empty,
    // which shows the refused create made no file. The ".vix" case expects ".VIX" to be absent, so
    // it needs a file system that distinguishes letter case.
    for (const char* Ext : {".VDB", ".VIX", ".VIL", ".vix"}) {
      const bool WasThere = std::find_if(Case.Present.begin(), Case.Present.end(), [&](auto P) {
                              return std::string(P) == Ext;
                            }) != Case.Present.end();
      EXPECT_EQ(ReadFileBytes(Fresh.File("db") + Ext), WasThere ? "old" : "") << Ext;
    }
  }
}

TEST_F(DatabaseFileSet, OpenFailuresNameTheirCauseAndLeaveNothingOpen) {
  EXPECT_EQ(MessageOf([&] { OpenDb(DbOpenReadWrite); }),
            "Cannot open database No File :: " + File(".VDB"));
  EXPECT_EQ(MessageOf([&] { OpenDb(DbOpenReadOnly); }),
            "Cannot open database No File :: " + File(".VDB"));
  // 2 is not an accepted mode. The text differs from the missing-file one although the files are
  // missing here too, so the mode is refused without reporting them.
  EXPECT_EQ(MessageOf([&] { OpenDb(2); }), "Unknown Open Mode for Database");
  EXPECT_FALSE(Exists(File(".VDB")));
  EXPECT_EQ(Sharevault::GlobalDBCounter().load(), 0);

  // Without a control object there is no saved register list to rebuild the lock file from.
  ASSERT_TRUE(OpenDb(DbCreate)->DeleteObject(1));
  ASSERT_TRUE(Platform::DeleteFile(Platform::Utf8ToUnicode(File(".VIL"))));
  // Opened directly and not through OpenDb, so that the object outlives the exception. The counter
  // and the deletions below then test the clean-up done by the failed open, not by a destructor.
  auto Db = std::make_unique<TKVMultiUserDBObjectFile>();
  EXPECT_EQ(MessageOf([&] { Db->Open(AnsiString(Base().c_str()), DbOpenReadWrite); }),
            "Database LockFile " + File(".VIL") + " is missing");
  EXPECT_NE(
      ReadFileBytes(File(".log")).find("::Opening database without Lock File " + File(".VIL")),
      std::string::npos);
  // The failed open closed its files: nothing holds them while the object still exists.
  EXPECT_EQ(Sharevault::GlobalDBCounter().load(), 0);
  EXPECT_TRUE(Platform::DeleteFile(Platform::Utf8ToUnicode(File(".VIX"))));
  EXPECT_TRUE(Platform::DeleteFile(Platform::Utf8ToUnicode(File(".VDB"))));
}

// A pack keeps the data file to itself while it runs (Stowbench's TPackDatabase). An open waits
// for it: one whose wait sees the pack end opens the database; one whose wait runs out is
// refused as the database being packed, having made and changed nothing.
TEST_F(DatabaseFileSet, AnOpenWaitsForAPackAndIsRefusedAsBeingPackedWhenItDoesNotEnd) {
  OpenDb(DbCreate).reset();
  const std::string Data = ReadFileBytes(File(".VDB")), Index = ReadFileBytes(File(".VIX"));
  for (const bool PackEnds : {false, true}) {
    SCOPED_TRACE(PackEnds ? "the pack ends during the wait" : "the pack goes on");
    // The child holds the data file exclusively until the parent releases it, and the file stream
    // closes when the function returns.
    TChildProcess Pack([this](TChildProcess& Self) {
      Platform::TFileStream Held(Platform::Utf8ToUnicode(File(".VDB")),
                                 Platform::fmOpenRead | Platform::fmShareExclusive);
      Self.Signal();
      Self.WaitForParent();
      return 0;
    });
    // Without this wait the parent could open the database before the child holds the file, and
    // the refusal would depend on timing.
    Pack.WaitForSignal();
    // The open's first pause is where the pack ends, or (the fixture's pauses pass at once) the
    // whole wait passes without it.
    bool Released = false;
    if (PackEnds) {
      // The first pause releases the child and waits for its exit, so the next attempt finds the
      // file free. Released makes later pauses do nothing, since the child can be released and
      // waited for only once.
      Platform::SetDelay([&](std::int64_t) {
        if (Released) return;
        Released = true;
        Pack.Release();
        EXPECT_EQ(Pack.Wait(), 0);
      });
    }
    // When the pack ends, it does so during the read-write open; the read-only open that follows
    // finds the file already free.
    for (const std::uint16_t Mode : {DbOpenReadWrite, DbOpenReadOnly}) {
      const std::string Said = MessageOf([&] { OpenDb(Mode); });
      EXPECT_EQ(Said, PackEnds ? "(nothing raised)"
                               : "Database " + File(".VDB") +
                                     " is being packed: open it again when the pack has ended");
    }
    // The hook refers to Released and Pack, which are locals of this pass, so it has to be
    // replaced before they go out of scope.
    Platform::SetDelay([](std::int64_t) {});
    if (!PackEnds) {
      Pack.Release();
      EXPECT_EQ(Pack.Wait(), 0);
      EXPECT_EQ(ReadFileBytes(File(".VDB")), Data);
      EXPECT_EQ(ReadFileBytes(File(".VIX")), Index);
    }
    // For the pass in which the pack ends, this proves that the open really paused and did not
    // simply succeed at once.
    EXPECT_EQ(Released, PackEnds);
  }
}

// A database on files this user may not write (a process that is no superuser meets the
// permissions): opened read only, it is read, its register list with it, with no record lock
// taken and nothing written; the engine's own answer says which file stands in the way.
TEST_F(DatabaseFileSet, ADatabaseThisUserMayNotWriteIsReadReadOnlyWithNoLockAndNoWrite) {
  std::int32_t No = 0;
  {
    auto Db = OpenDb(DbCreate);
    TKVIndexObject* Index = SharevaultTesting::NewIndex(*Db);
    SharevaultTesting::Save(*Db, Index, "stored bytes");
    No = Index->index();
  }
  // The stream as a database that may write reads it.
  const auto StreamOf = [No](TKVMultiUserDBObjectFile& Db) {
    Platform::TMemoryStream Read;
    if (!Db.ReadRecordAndStream(Db.RecoverIndexObject(No), Read, true)) return std::string();
    return std::string(reinterpret_cast<const char*>(Read.Memory()),
                       static_cast<std::size_t>(Read.Size()));
  };
  const std::string Stored = StreamOf(*OpenDb(DbOpenReadWrite));
  ASSERT_NE(Stored.find("stored bytes"), std::string::npos);
  const std::vector<std::string> Files{File(".VDB"), File(".VIX"), File(".VIL")};
  std::vector<std::string> Before;
  for (const std::string& Name : Files) {
    Before.push_back(ReadFileBytes(Name));
    // The files become read-only here and the directory just after, so the reader can neither
    // write to them nor create a file beside them.
    ASSERT_EQ(::chmod(Name.c_str(), 0444), 0);
  }
  ASSERT_EQ(::chmod(Dir.Path().c_str(), 0555), 0);
  // Dropping privileges happens in a child, so this process keeps the rights it needs to restore
  // the permissions. The exit code tells the outcome: 9 privileges not dropped, 3 wrong file
  // named, 1 exception, 2 different stream, 0 success.
  TChildProcess Reader([&](TChildProcess&) {
    if (!PlatformTesting::DropToUnprivilegedUser()) return 9;
    // rfind with position 0 matches only at the start, so this requires the answer to begin with
    // the data file's name.
    if (WhyDbNotWritable(Platform::Utf8ToUnicode(Base())).rfind(File(".VDB") + ": ", 0) != 0)
      return 3;
    try {
      auto Db = OpenDb(DbOpenReadOnly);
      Db->ReLoadRegisterList();
      return StreamOf(*Db) == Stored ? 0 : 2;
    } catch (const Platform::Exception&) {
      return 1;
    }
  });
  // An EXPECT, not an ASSERT: a failing reader must not end the test before the permissions are
  // restored.
  EXPECT_EQ(Reader.Wait(), 0);
  ASSERT_EQ(::chmod(Dir.Path().c_str(), 0700), 0);
  for (std::size_t I = 0; I < Files.size(); ++I) {
    EXPECT_EQ(ReadFileBytes(Files[I]), Before[I]) << Files[I];
    ::chmod(Files[I].c_str(), 0644);
  }
  EXPECT_EQ(WhyDbNotWritable(Platform::Utf8ToUnicode(Base())), "");
}

TEST_F(DatabaseFileSet, TheDataFileNameIsExpandedAndTheLogNameIsNot) {
  ASSERT_TRUE(Platform::ForceDirectories(Platform::Utf8ToUnicode(Dir.File("sub"))));
  // The extension .dat is replaced. The data, index and lock names lose "sub/..", while the log
  // name keeps it and so still passes through sub, which is why that directory is created first.
  const std::string Given = Dir.File("sub/../Rel.dat");
  auto Db = std::make_unique<TKVMultiUserDBObjectFile>();
  Db->Open(AnsiString(Given.c_str()), DbCreate);
  EXPECT_EQ(S(Db->FileName()), Dir.File("Rel.VDB"));
  EXPECT_EQ(S(Db->IndexFileName()), Dir.File("Rel.VIX"));
  EXPECT_EQ(S(Db->FileObjectLockName()), Dir.File("Rel.VIL"));
  EXPECT_EQ(S(Db->LogFileName()), Dir.File("sub/../Rel.log"));
  EXPECT_EQ(Sharevault::GlobalDBCounter().load(), 1);
}

TEST_F(DatabaseFileSet, ExistingFilesAreFoundWhateverTheirLetterCase) {
  OpenDb(DbCreate);
  ASSERT_TRUE(Platform::RenameFile(Platform::Utf8ToUnicode(File(".VIX")),
                                   Platform::Utf8ToUnicode(File(".vix"))));
  ASSERT_TRUE(Platform::RenameFile(Platform::Utf8ToUnicode(File(".VIL")),
                                   Platform::Utf8ToUnicode(File(".vil"))));
  auto Db = OpenDb(DbOpenReadWrite);
  EXPECT_EQ(S(Db->IndexFileName()), File(".vix"));
  EXPECT_EQ(S(Db->FileObjectLockName()), File(".vil"));
  EXPECT_EQ(Db->RegisterList()->Count(), 2);
  // The open used the renamed file and did not create a second index under the usual letter case.
  EXPECT_FALSE(Exists(File(".VIX")));
}

TEST_F(DatabaseFileSet, LockIdsDifferBetweenObjectsAndForkedProcessesAndAreNeverZero) {
  OpenDb(DbCreate);
  auto First = OpenDb(DbOpenReadWrite);
  auto Second = OpenDb(DbOpenReadWrite);
  EXPECT_NE(First->ProcessLockID(), Second->ProcessLockID());
  EXPECT_EQ(Sharevault::GlobalDBCounter().load(), 2);

  std::vector<std::unique_ptr<TChildProcess>> Children;
  for (int I = 0; I < 16; ++I) {
    // Each child reports through a file of its own, since nothing it changes in memory reaches the
    // parent. All 16 are started before the first is waited for, so they may overlap.
    Children.push_back(std::make_unique<TChildProcess>([this, I](TChildProcess&) {
      auto Db = OpenDb(DbOpenReadWrite);
      WriteFileBytes(Dir.File("id" + std::to_string(I)), std::to_string(Db->ProcessLockID()));
      return 0;
    }));
  }
  std::set<std::string> Ids{std::to_string(First->ProcessLockID()),
                            std::to_string(Second->ProcessLockID())};
  for (int I = 0; I < 16; ++I) {
    ASSERT_EQ(Children[static_cast<std::size_t>(I)]->Wait(), 0);
    const std::string Id = ReadFileBytes(Dir.File("id" + std::to_string(I)));
    EXPECT_NE(Id, "0");
    Ids.insert(Id);
  }
  // 2 ids from this process and 16 from the children; a single repeated id would leave the set
  // smaller than 18.
  EXPECT_EQ(Ids.size(), 18u);
}

TEST_F(DatabaseFileSet, AllFileNamesListsWhatIsOnDisk) {
  auto Db = OpenDb(DbCreate);
  Db->LogAMessage("x");
  Keepsake::TStrmArrayOfStrings Names;
  Db->AllFileNames(Names);
  std::vector<std::string> Got;
  for (const AnsiString& N : Names) Got.push_back(S(N));
  // With no supplementary index on disk, one empty entry stands between the index and the log.
  // Once such files exist, their names take that place.
  EXPECT_EQ(Got,
            (std::vector<std::string>{File(".VDB"), File(".VIL"), File(".VIX"), "", File(".log")}));

  // Made in the order A, 1 but listed as .VX1, .VXA, so the listing does not follow the order of
  // creation.
  WriteFileBytes(File(".VXA"), "");
  WriteFileBytes(File(".VX1"), "");
  Db->SetLogFileName(AnsiString(Dir.File("other.log").c_str()));
  // Names still holds the earlier list, so the exact comparison below also shows that the call
  // replaces the contents and does not append. The log under the database's own name stays listed
  // beside the newly set one.
  Db->AllFileNames(Names);
  Got.clear();
  for (const AnsiString& N : Names) Got.push_back(S(N));
  EXPECT_EQ(Got, (std::vector<std::string>{File(".VDB"), File(".VIL"), File(".VIX"), File(".VX1"),
                                           File(".VXA"), File(".log"), Dir.File("other.log")}));

  // An object whose data file is missing has no files to name.
  auto Missing = std::make_unique<TKVMultiUserDBObjectFile>();
  EXPECT_THROW(Missing->Open(AnsiString(Base("none").c_str()), DbOpenReadOnly),
               Keepsake::EInvalidPersistentFileAction);
  Missing->AllFileNames(Names);
  EXPECT_TRUE(Names.empty());
}

// The leading dot is optional and letter case is ignored. An unknown last character ("VX#") or
// four characters without a leading dot ("XVXA", "VX10") give idx0 and no error, so idx0 alone
// does not prove that the extension was .VX0.
TEST(SupplementaryIndexExtensions, ExtensionsMapToSlotsAndBack) {
  const struct {
    const char* Ext;
    TIndexRef Slot;
  } Cases[] = {{"VXA", idxA},  {".VXa", idxA}, {"VXa", idxA}, {"VX#", idx0}, {"XVXA", idx0},
               {"VX10", idx0}, {".VX7", idx7}, {"VXz", idxZ}, {".VX0", idx0}};
  for (const auto& Case : Cases) {
    EXPECT_EQ(TKVMultiUserDBObjectFile::SupIndxFrmExt(AnsiString(Case.Ext)), Case.Slot) << Case.Ext;
  }
  // These lengths, 6, 2 and 0, are refused, and the message repeats the text as it was passed.
  for (const char* Bad : {"VX1234", "VX", ""}) {
    EXPECT_EQ(MessageOf([&] { TKVMultiUserDBObjectFile::SupIndxFrmExt(AnsiString(Bad)); }),
              std::string("SupIndxFrmExt::") + Bad);
  }
  EXPECT_EQ(S(TKVMultiUserDBObjectFile::IndexExtentionClass(idxZ)), ".VXZ");
  EXPECT_EQ(S(TKVMultiUserDBObjectFile::IndexExtentionClass(idx9)), ".VX9");
  EXPECT_EQ(S(TKVMultiUserDBObjectFile::IndexExtentionClass(idxA)), ".VXA");
}

TEST(OffLineSupportBase, EveryOperationIsIllegalHere) {
  // Built on nullptr, and the first call passes nullptr as well: each operation raises its own
  // text, naming the method called.
  TOffLineSupportBase Base(nullptr);
  EXPECT_EQ(MessageOf([&] { Base.OLRefreshSupIndexList(nullptr, AnsiString(".VX1")); }),
            "TOffLineSupportBase.OLRefreshSupIndexList is Illegal");
  EXPECT_EQ(MessageOf([&] { Base.OLStreamACopyOfFileFromServer("a", "b"); }),
            "TOffLineSupportBase.OLStreamACopyOfFileFromServer is Illegal");
  EXPECT_EQ(MessageOf([&] { Base.OLStreamACopyOfFileFromServerAndDelete("a", "b"); }),
            "TOffLineSupportBase.OLStreamACopyOfFileFromServerAndDelete is Illegal");
}

}  // namespace
}  // namespace Sharevault
