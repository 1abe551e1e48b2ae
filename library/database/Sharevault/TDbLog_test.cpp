// The log of a database object, with the clock fixed at Wednesday 16 December 2026, 10:07:05.042.

#include "Sharevault/TDbLog.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Clock.h"
#include "Platform/FileServices.h"
#include "Platform/ProgramPath.h"
#include "PlatformTesting/ChildProcess.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/SharevaultTestSupport.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Sharevault {
namespace {

using PlatformTesting::ReadFileBytes;
using PlatformTesting::TChildProcess;
using PlatformTesting::WriteFileBytes;
using SharevaultTesting::MessageOf;
using SharevaultTesting::S;

// Every stamp the tests expect comes from this one moment. A line's stamp is minutes, seconds and
// milliseconds, so 10:07:05.042 gives 07:05.042 and the hour shows only in the header.
const Platform::TDateTime FixedNow =
    Platform::EncodeDate(2026, 12, 16) + Platform::EncodeTime(10, 7, 5, 42);

// Compared byte for byte: the first break is \r\n, the later ones \n\r. The path between the angle
// brackets is the one SetUp gives as program path, so the two must change together.
const std::string Header =
    "  :\r\n Appended on Wed 16-12-2026 10:07:05\n\r Software ::</opt/kv/app> File "
    "Version::1.0.0\n\r";

class TDbLogTest : public SharevaultTesting::SharevaultTest {
 protected:
  // The clock and program path are set before a test makes its first log, since the header and a
  // rolled name are built from them.
  void SetUp() override {
    SharevaultTest::SetUp();
    Platform::SetClock([] { return FixedNow; });
    Platform::SetProgramPath(u"/opt/kv/app");
  }
  // Takes the fixed clock and path away again, so that they do not reach later tests run in the
  // same process.
  void TearDown() override {
    Platform::SetClock(nullptr);
    Platform::SetProgramPath(u"");
    SharevaultTest::TearDown();
  }
  // Each call gives a fresh object, which matters because the header and the size check at first
  // opening belong to the object, not to the file.
  std::unique_ptr<TDbLog> Logger(const std::string& Name) const {
    auto Log = std::make_unique<TDbLog>();
    Log->SetFileName(AnsiString(Name.c_str()));
    return Log;
  }
  // Sets the file's own date, which the purge goes by. ASSERT_TRUE leaves only this helper when it
  // fails; the calling test goes on, marked as failed.
  void SetAge(const std::string& Name, Platform::TDateTime When) const {
    ASSERT_TRUE(
        Platform::FileSetDate(Platform::Utf8ToUnicode(Name), Platform::DateTimeToFileDate(When)));
  }
  bool Exists(const std::string& Name) const {
    return Platform::FileExists(Platform::Utf8ToUnicode(Name));
  }
  const std::string LogName = Dir.File("db.log");
  // The name a roll at FixedNow gives: month, day, seconds, milliseconds.
  const std::string RolledName = Dir.File("db121605042.log");
};

TEST_F(TDbLogTest, EachLogObjectWritesOneHeaderThenTimedLines) {
  auto Log = Logger(LogName);
  Log->Append("");
  EXPECT_EQ(ReadFileBytes(LogName), Header);  // an empty message still starts the log
  Log->Append("text");
  // With the header already written, an empty message adds nothing, not even a stamp.
  Log->Append("");
  Log->Append("second");
  EXPECT_EQ(ReadFileBytes(LogName), Header + "07:05.042::text\n\r07:05.042::second\n\r");
  // The first object is still alive here: the file is closed between lines, so a second object can
  // append to it, and it starts with a header of its own.
  auto Next = Logger(LogName);
  Next->Append("third");
  EXPECT_EQ(ReadFileBytes(LogName),
            Header + "07:05.042::text\n\r07:05.042::second\n\r" + Header + "07:05.042::third\n\r");
}

TEST_F(TDbLogTest, ALogPastTwoHundredThousandBytesIsRolledAtTheFirstOpening) {
  // The two sides of the limit: 200000 bytes are still appended to, 200001 are rolled away first.
  for (int Size : {200000, 200001}) {
    WriteFileBytes(LogName, std::string(static_cast<std::size_t>(Size), 'x'));
    Logger(LogName)->Append("new");
    const bool Rolled = Size > 200000;
    EXPECT_EQ(Exists(RolledName), Rolled) << Size;
    if (Rolled) {
      EXPECT_EQ(ReadFileBytes(RolledName), std::string(200001, 'x'));
      EXPECT_EQ(ReadFileBytes(LogName), Header + "07:05.042::new\n\r");
    } else {
      // The 16 bytes are the line itself: 9 of stamp, 2 colons, 3 of "new" and the 2 of \n\r.
      EXPECT_EQ(ReadFileBytes(LogName).size(), 200000 + Header.size() + 16);
    }
  }
  // A roll onto a rolled name already taken is left out: both files keep what they hold.
  WriteFileBytes(LogName, std::string(200001, 'y'));
  // The clock has not moved, so this roll would take the same name as the one in the loop.
  Logger(LogName)->Append("kept");
  EXPECT_EQ(ReadFileBytes(RolledName), std::string(200001, 'x'));
  EXPECT_EQ(ReadFileBytes(LogName), std::string(200001, 'y') + Header + "07:05.042::kept\n\r");
}

// A rolled log is known by the database's name followed by exactly nine digits, and its age by the
// file date: the first two names carry nearly the same stamp, yet only the one dated 91 days back
// goes.
TEST_F(TDbLogTest, ARollPurgesOnlyThisDatabasesOldRolledLogs) {
  const std::string AddrLog = Dir.File("Addr.log");
  const struct {
    const char* Name;
    double DaysOld;
    bool Survives;
  } Files[] = {
      {"Addr010101001.log", 91, false},     // this database's, older than 90 days
      {"Addr010101002.log", 89, true},      // this database's, recent
      {"AddrBook010101001.log", 91, true},  // another database's rolled log
      {"AddrBook.log", 91, true},           // another database's log
      {"Addr01010100X.log", 91, true},      // not a stamp
      {"Addr0101010011.log", 91, true},     // ten digits
  };
  for (const auto& F : Files) {
    WriteFileBytes(Dir.File(F.Name), "old");
    SetAge(Dir.File(F.Name), FixedNow - F.DaysOld);
  }
  WriteFileBytes(AddrLog, std::string(200001, 'x'));
  auto Log = Logger(AddrLog);
  // No purge date is set yet, so the roll below has to supply the 90 days itself.
  EXPECT_LT(Log->PurgeOlderThan(), 99);
  Log->Append("rolled");
  for (const auto& F : Files) EXPECT_EQ(Exists(Dir.File(F.Name)), F.Survives) << F.Name;
  EXPECT_TRUE(Exists(Dir.File("Addr121605042.log")));
  EXPECT_DOUBLE_EQ(Log->PurgeOlderThan(), FixedNow - 90);
}

// The message names the first folder that fails, not the whole path: for plain/sub/db.log that is
// plain, which exists as a file.
TEST_F(TDbLogTest, ALogInAFolderThatCannotBeMadeIsRefusedWithTheReason) {
  WriteFileBytes(Dir.File("plain"), "a file, not a folder");
  const std::string Long(300, 'n');
  for (const auto& [Bad, Why] : std::vector<std::pair<std::string, std::string>>{
           {Dir.File("plain/sub/db.log"), Dir.File("plain") + ": Not a directory"},
           {Dir.File(Long + "/db.log"), Dir.File(Long) + ": File name too long"},
       }) {
    TDbLog Log;
    const AnsiString Name(Bad.c_str());
    EXPECT_EQ(MessageOf([&] { Log.SetFileName(Name); }),
              "Invalid LogfileName::" + Bad + ": its folder cannot be made: " + Why);
  }
  // Both missing levels, new and new/folder, are made when the name is set, before anything is
  // written.
  auto Made = Logger(Dir.File("new/folder/db.log"));
  Made->Append("x");
  EXPECT_TRUE(Exists(Dir.File("new/folder/db.log")));
}

TEST_F(TDbLogTest, LinesOfSeveralProcessesInterleaveWhole) {
  constexpr int Processes = 4;
  constexpr int Lines = 500;
  std::vector<std::unique_ptr<TChildProcess>> Children;
  for (int P = 0; P < Processes; ++P) {
    // P is captured by value, so each child keeps its own number after the loop has moved on.
    Children.push_back(std::make_unique<TChildProcess>([this, P](TChildProcess& Self) {
      auto Log = Logger(LogName);
      // Each child stops here until released, so that the appends overlap instead of running one
      // child after another.
      Self.Signal();
      Self.WaitForParent();
      for (int L = 0; L < Lines; ++L) {
        Log->Append(AnsiString(("P" + std::to_string(P) + " line " + std::to_string(L) + " " +
                                std::string(60, static_cast<char>('a' + P)))
                                   .c_str()));
      }
      return 0;
    }));
  }
  for (auto& Child : Children) Child->WaitForSignal();
  for (auto& Child : Children) Child->Release();
  for (auto& Child : Children) ASSERT_EQ(Child->Wait(), 0);

  std::string Log = ReadFileBytes(LogName);
  int Headers = 0;
  // Headers may stand between any two lines, so they are counted and cut out first; what remains
  // must be message lines only.
  for (std::size_t At = Log.find(Header); At != std::string::npos; At = Log.find(Header)) {
    Log.erase(At, Header.size());
    ++Headers;
  }
  EXPECT_EQ(Headers, Processes);
  // The next line number due from each process: the processes may mix in any order, but each one's
  // own lines must stay in sequence.
  std::vector<int> Next(Processes, 0);
  std::size_t At = 0;
  int Count = 0;
  while (At < Log.size()) {
    const std::size_t End = Log.find("\n\r", At);
    ASSERT_NE(End, std::string::npos);
    const std::string Line = Log.substr(At, End - At);
    At = End + 2;
    // The prefix is 12 characters long, so the process digit stands at index 12; this holds for up
    // to ten processes.
    ASSERT_EQ(Line.substr(0, 12), "07:05.042::P") << Line;
    const int P = Line[12] - '0';
    ASSERT_TRUE(P >= 0 && P < Processes) << Line;
    const std::string Expected = "07:05.042::P" + std::to_string(P) + " line " +
                                 std::to_string(Next[static_cast<std::size_t>(P)]++) + " " +
                                 std::string(60, static_cast<char>('a' + P));
    ASSERT_EQ(Line, Expected);
    ++Count;
  }
  // A lost line in the middle breaks the sequence above, but lines missing at a process's end show
  // only in this total of 2000.
  EXPECT_EQ(Count, Processes * Lines);
}

// The database reports its errors through its log.
TEST_F(TDbLogTest, LogDbErrorRaisesUnlessSuppressedAndEndsTheVersionCheckSwitch) {
  auto Db = std::make_unique<TKVMultiUserDBObjectFile>();
  Db->SetLogFileName(AnsiString(LogName.c_str()));
  Db->IgnorVersionCheck();
  // The raised text carries a prefix that neither the last error nor the log line has.
  EXPECT_EQ(MessageOf([&] { Db->LogDbError("Bad thing"); }), " Logged Error Re Raised:Bad thing");
  EXPECT_EQ(S(Db->LastDbError()), "Bad thing");
  EXPECT_FALSE(Db->VersionCheckIgnored());
  Db->SetSuppressDbErrors(true);
  EXPECT_EQ(MessageOf([&] { Db->LogDbError("Quiet"); }), "(nothing raised)");
  EXPECT_EQ(S(Db->LastDbError()), "Suppressed Error::Quiet");
  // The version check line follows "Bad thing" although the switch was set before that error, and
  // the suppressed error is logged with its prefix.
  EXPECT_EQ(ReadFileBytes(LogName), Header +
                                        "07:05.042::Bad thing\n\r07:05.042::Version Check "
                                        "Suppressed\n\r07:05.042::Suppressed Error::Quiet\n\r");
}

}  // namespace
}  // namespace Sharevault
