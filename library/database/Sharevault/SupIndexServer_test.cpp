// The supplementary indexes of a remote database, server side: "Rst" answers byte for byte, the
// date that tells lists apart, the refusal of an update based on an older list, the hold of a
// locking read and who may end it, and keys arriving while a hold stands.

#include <string>

#include <gtest/gtest.h>

#include "Platform/Clock.h"
#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/MonotonicClock.h"
#include "Platform/PlatformText.h"
#include "Platform/SystemCallCounter.h"
#include "Platform/TFileStream.h"
#include "PlatformTesting/ChildProcess.h"
#include "Sharevault/SupIndexRemoteTestSupport.h"
#include "Sharevault/SupIndexWire.h"

namespace Sharevault {
namespace {

using PlatformTesting::TChildProcess;
using PlatformTesting::WriteFileBytes;
using SharevaultTesting::B;
using SharevaultTesting::Entries;
using SharevaultTesting::IndexImage;
using SharevaultTesting::MessageOf;
using SharevaultTesting::RstBody;
using SharevaultTesting::RstDateOf;
using SharevaultTesting::S;

using TEntries = std::vector<std::pair<std::string, std::int32_t>>;

class SupIndexServer : public SharevaultTesting::SupIndexClockTest {
 protected:
  void SetUp() override {
    SupIndexClockTest::SetUp();
    OpenDb(DbCreate);
    Server = OpenDb(DbOpenReadWrite);
  }
  void TearDown() override {
    Server.reset();
    SupIndexClockTest::TearDown();
  }
  std::string Ask(const std::string& Body, Platform::TObject* Session = nullptr,
                  bool Force = false) {
    return S(
        Server->RemoteUpdateSupplementaryIndex(AnsiString(std::string_view(Body)), Session, Force));
  }
  // Writes the index file of slot 3 from another process, as a local writer would.
  void WriteElsewhere(const std::string& Image) {
    TChildProcess Writer([&](TChildProcess&) {
      PlatformTesting::WriteFileBytes(IndexFile('3'), Image);
      return 0;
    });
    ASSERT_EQ(Writer.Wait(), 0);
  }
  // Whether another open of slot 3's file could have it alone now.
  bool FileFree() const {
    try {
      Platform::TFileStream Probe(Platform::Utf8ToUnicode(IndexFile('3')),
                                  Platform::fmOpenReadWrite | Platform::fmShareExclusive);
      return true;
    } catch (const Platform::Exception&) {
      return false;
    }
  }

  std::unique_ptr<TKVMultiUserDBObjectFile> Server;
  Platform::TObject SessionA, SessionB;
};

TEST_F(SupIndexServer, AReadAnswersTheListOrANineByteBodyWhenTheClientsIsCurrent) {
  WriteElsewhere(IndexImage({{"Ann", 5}, {"Bob", 9}}));
  const std::string Full = Ask(RstBody(".VX3", 'N', 0));
  const std::int32_t Date = RstDateOf(Full);
  EXPECT_GT(Date, 0);
  EXPECT_EQ(Full, RstBody(".VX3", 'Y', Date, IndexImage({{"Ann", 5}, {"Bob", 9}})));
  EXPECT_EQ(Ask(RstBody(".VX3", 'N', Date)), RstBody(".VX3", 'N', Date));
  EXPECT_EQ(Ask(RstBody(".VX3", 'L', Date)), RstBody(".VX3", 'L', Date));
  Ask(RstBody(".VX3", 'N', Date));  // ends the hold
  // During a bulk update a locking read is answered "N".
  ASSERT_TRUE(Server->StartBulkUpDate());
  EXPECT_EQ(Ask(RstBody(".VX3", 'L', Date)), RstBody(".VX3", 'N', Date));
  Ask(RstBody(".VX3", 'N', Date));
  Server->EndBulkUpDate();
}

TEST_F(SupIndexServer, EveryChangeOfTheFileGetsALaterDateWithinOneSecond) {
  WriteElsewhere(IndexImage({{"Ann", 5}}));
  const std::int32_t First = RstDateOf(Ask(RstBody(".VX3", 'N', 0)));
  // Two rewrites of the same size right after one another: one DOS date (2 s) covers both.
  WriteElsewhere(IndexImage({{"Ann", 6}}));
  const std::string Second = Ask(RstBody(".VX3", 'N', First));
  EXPECT_GT(RstDateOf(Second), First);
  EXPECT_EQ(Second.substr(9), IndexImage({{"Ann", 6}}));
  WriteElsewhere(IndexImage({{"Ann", 7}}));
  const std::string Third = Ask(RstBody(".VX3", 'N', RstDateOf(Second)));
  EXPECT_GT(RstDateOf(Third), RstDateOf(Second));
  EXPECT_EQ(Third.substr(9), IndexImage({{"Ann", 7}}));
}

TEST_F(SupIndexServer, WithoutAFileTheServerHasNoListUntilAnUpdateCreatesIt) {
  EXPECT_EQ(Ask(RstBody(".VX3", 'N', 0)), RstBody(".VX3", 'N', -1));
  EXPECT_NE(Log().find("TKVSupIndexRef Create idx3 Now=16 Dec 06:00"), std::string::npos);
  EXPECT_EQ(Ask(RstBody(".VX3", 'L', -1)), RstBody(".VX3", 'L', -1));
  EXPECT_FALSE(Platform::FileExists(Platform::Utf8ToUnicode(IndexFile('3'))));
  EXPECT_EQ(Ask(RstBody(".VX3", 'Y', -1, IndexImage({{"New", 4}}))), RstBody(".VX3", 'N', -1));
  EXPECT_EQ(PlatformTesting::ReadFileBytes(IndexFile('3')), IndexImage({{"New", 4}}));
  EXPECT_EQ(Ask(RstBody(".VX3", 'N', -1)).substr(9), IndexImage({{"New", 4}}));
}

TEST_F(SupIndexServer, AnUpdateBasedOnAnOlderListIsRefusedAndLoggedUnlessForced) {
  WriteElsewhere(IndexImage({{"Ann", 5}}));
  const std::int32_t Date = RstDateOf(Ask(RstBody(".VX3", 'N', 0)));
  WriteElsewhere(IndexImage({{"Ann", 5}, {"Bob", 6}}));
  const std::string Mine = IndexImage({{"A\r\nforged", 7}, {"Ann", 5}});

  const std::string Refused = Ask(RstBody(".VX3", 'Y', Date, Mine));
  const std::int32_t Now = RstDateOf(Refused);
  EXPECT_EQ(Refused, RstBody(".VX3", 'N', Now));
  EXPECT_GT(Now, Date);
  EXPECT_EQ(PlatformTesting::ReadFileBytes(IndexFile('3')), IndexImage({{"Ann", 5}, {"Bob", 6}}));
  // Both dates as text when they read as dates, else as numbers; the client's first key
  // made fit for one log line.
  Platform::TDateTime Dummy = 0;
  const bool Readable = DosDateToDateTime(Now, Dummy) && DosDateToDateTime(Date, Dummy);
  Platform::TDateTime ServerWhen = 0, ClientWhen = 0;
  DosDateToDateTime(Now, ServerWhen);
  DosDateToDateTime(Date, ClientWhen);
  const std::string Dates =
      Readable
          ? S(MonthDayTimeText(ServerWhen)) + "<LastFile<>Client>" + S(MonthDayTimeText(ClientWhen))
          : std::to_string(Now) + "<Lfdate<>Cdate>" + std::to_string(Date);
  EXPECT_NE(Log().find("Index File Out of date .VX3::" + Dates + "Count::2No One::A[0D][0A]forged"),
            std::string::npos)
      << Log();

  // With the whole-database lock the client's list is taken whatever its date.
  Server->SetLockIdObject(&SessionA);
  EXPECT_EQ(S(Server->RemoteUpdateSupplementaryIndex(
                AnsiString(std::string_view(RstBody(".VX3", 'Y', Date, Mine))))),
            RstBody(".VX3", 'N', Now));
  EXPECT_EQ(PlatformTesting::ReadFileBytes(IndexFile('3')), Mine);
  Server->SetLockIdObject(nullptr);
}

TEST_F(SupIndexServer, TheOutOfDateLineNamesTheDatesAsText) {
  EXPECT_EQ(
      S(MonthDayTimeText(Platform::EncodeDate(2026, 3, 4) + Platform::EncodeTime(5, 6, 7, 89))),
      "Mar 04 05:06:07.089");
  EXPECT_EQ(
      S(DayMonthTimeText(Platform::EncodeDate(2026, 3, 4) + Platform::EncodeTime(5, 6, 7, 89))),
      "04 Mar 05:06");
  Platform::TDateTime When = 0;
  // 2026-12-16 06:00:02: years 46, month 12, day 16, hour 6, minute 0, 2 s.
  ASSERT_TRUE(DosDateToDateTime(
      static_cast<std::int32_t>((46u << 25) | (12u << 21) | (16u << 16) | (6u << 11) | 1u), When));
  EXPECT_EQ(When, Platform::EncodeDate(2026, 12, 16) + Platform::EncodeTime(6, 0, 2, 0));
  EXPECT_FALSE(
      DosDateToDateTime(static_cast<std::int32_t>((46u << 25) | (12u << 21) | (16u << 16) | 30u),
                        When));  // 60 seconds
  EXPECT_EQ(S(PeerLogText(AnsiString(std::string_view("a\r\nb\x7f" + std::string(2000, 'x'))))),
            "a[0D][0A]b[7F]" + std::string(1000 - 14, 'x'));
}

TEST_F(SupIndexServer, MalformedRequestsAreRefusedWithTheOperationsName) {
  EXPECT_EQ(MessageOf([&] { Ask("Rst"); }), "RemoteUpdateIndex::RefreshSupIndexList::<>::Rst");
  EXPECT_EQ(MessageOf([&] { Ask(RstBody(".VX3", 'Y', 0, "zz")); }),
            "RemoteUpdateIndex::RefreshSupIndexList::<Bad Index File <.VX3> Start Reg No= 31354>"
            "::.VX3Y[00][00][00][00]zz");
}

TEST_F(SupIndexServer, ALockingReadHoldsTheFileForItsSessionOnly) {
  WriteElsewhere(IndexImage({{"Ann", 5}}));
  const std::int32_t Date = RstDateOf(Ask(RstBody(".VX3", 'L', 0), &SessionA));
  EXPECT_FALSE(FileFree());
  EXPECT_EQ(Server->SupIndex(idx3)->RemoteHolder(), &SessionA);

  // Another session reads through the hold and leaves it.
  EXPECT_EQ(Ask(RstBody(".VX3", 'N', 0), &SessionB).substr(9), IndexImage({{"Ann", 5}}));
  EXPECT_FALSE(FileFree());
  // Its own plain read ends it.
  Ask(RstBody(".VX3", 'N', Date), &SessionA);
  EXPECT_TRUE(FileFree());

  // Its update ends it.
  Ask(RstBody(".VX3", 'L', Date), &SessionA);
  EXPECT_FALSE(FileFree());
  Ask(RstBody(".VX3", 'Y', Date, IndexImage({{"Ann", 5}, {"Bob", 6}})), &SessionA);
  EXPECT_TRUE(FileFree());
  EXPECT_EQ(PlatformTesting::ReadFileBytes(IndexFile('3')), IndexImage({{"Ann", 5}, {"Bob", 6}}));

  // Its end ends it, and nobody else's does.
  Ask(RstBody(".VX3", 'L', 0), &SessionA);
  Server->ReleaseSupIndexHolds(&SessionB);
  EXPECT_FALSE(FileFree());
  Server->ReleaseSupIndexHolds(&SessionA);
  EXPECT_TRUE(FileFree());
}

TEST_F(SupIndexServer, AHoldUnusedForTenSecondsIsReleasedByTheTimer) {
  WriteElsewhere(IndexImage({{"Ann", 5}}));
  Ask(RstBody(".VX3", 'L', 0), &SessionA);
  Clock += 9.0 / 86400.0;
  Server->ReleaseIdleSupIndexHolds();
  EXPECT_FALSE(FileFree());
  Clock += 2.0 / 86400.0;
  Server->ReleaseIdleSupIndexHolds();
  EXPECT_TRUE(FileFree());
  EXPECT_NE(Log().find("Index hold released after 10 s unused::.VX3"), std::string::npos);
}

TEST_F(SupIndexServer, AKeyArrivingDuringAnotherSessionsHoldOutdatesTheHoldersUpdate) {
  WriteElsewhere(IndexImage({{"Ann", 5}}));
  const std::int32_t Date = RstDateOf(Ask(RstBody(".VX3", 'L', 0), &SessionA));
  // Another client's save files its key while A holds the file.
  Server->RemoteUpdateIdxEntry(3, 8, AnsiString("Hal"));
  EXPECT_EQ(Entries(*Server->SupIndex(idx3)->CurrentList()), (TEntries{{"Ann", 5}, {"Hal", 8}}));
  const std::string Refused = Ask(RstBody(".VX3", 'Y', Date, IndexImage({{"Ann", 5}})), &SessionA);
  EXPECT_GT(RstDateOf(Refused), Date);
  EXPECT_NE(Log().find("Index File Out of date .VX3::"), std::string::npos);
  EXPECT_TRUE(FileFree());
  EXPECT_EQ(PlatformTesting::ReadFileBytes(IndexFile('3')), IndexImage({{"Ann", 5}, {"Hal", 8}}));
}

TEST_F(SupIndexServer, ADeleteDuringASessionsHoldRemovesTheEntriesThroughIt) {
  // Two stored objects, filed in slots 3 and 4 as their "Put"s would file them.
  const std::int32_t Gone = No(SaveKeyed(*Server, "gone"));
  const std::int32_t Kept = No(SaveKeyed(*Server, "kept"));
  Server->RemoteUpdateIdxEntry(3, Gone, AnsiString("Ann"));
  Server->RemoteUpdateIdxEntry(3, Kept, AnsiString("Bob"));
  Server->RemoteUpdateIdxEntry(4, Gone, AnsiString("Cat"));
  const std::int32_t Date = RstDateOf(Ask(RstBody(".VX3", 'L', 0), &SessionA));
  ASSERT_FALSE(FileFree());

  // Another client's "Dot": the object goes, and so do its entries, the held file's too.
  EXPECT_EQ(MessageOf([&] { EXPECT_TRUE(Server->DeleteObject(Gone)); }), "(nothing raised)");
  // Written through the hold, which never shortens the file: the new image stands first.
  const std::string Written = IndexImage({{"Bob", Kept}});
  EXPECT_EQ(PlatformTesting::ReadFileBytes(IndexFile('3')).substr(0, Written.size()), Written);
  EXPECT_EQ(OnDisk('4'), TEntries{});
  // The holder's update, based on the list from before the delete, is refused.
  EXPECT_GT(RstDateOf(Ask(RstBody(".VX3", 'Y', Date, IndexImage({{"Ann", Gone}, {"Bob", Kept}})),
                          &SessionA)),
            Date);
  EXPECT_TRUE(FileFree());
  EXPECT_EQ(OnDisk('3'), (TEntries{{"Bob", Kept}}));
}

TEST_F(SupIndexServer, TheEndOfABulkUpdateWritesItsChangesThroughASessionsHold) {
  const std::int32_t Gone = No(SaveKeyed(*Server, "gone"));
  const std::int32_t Kept = No(SaveKeyed(*Server, "kept"));
  Server->RemoteUpdateIdxEntry(3, Gone, AnsiString("Ann"));
  Server->RemoteUpdateIdxEntry(3, Kept, AnsiString("Bob"));
  ASSERT_TRUE(Server->StartBulkUpDate());
  EXPECT_TRUE(Server->DeleteObject(Gone));
  // Another session's locking read stands when the bulk update ends.
  Ask(RstBody(".VX3", 'L', 0), &SessionA);
  ASSERT_FALSE(FileFree());
  Server->EndBulkUpDate();
  const std::string Written = IndexImage({{"Bob", Kept}});
  EXPECT_EQ(PlatformTesting::ReadFileBytes(IndexFile('3')).substr(0, Written.size()), Written);
  EXPECT_EQ(Log().find("Cannot Lock Index File"), std::string::npos) << Log();
}

TEST_F(SupIndexServer, AClientsListThatCannotBeWrittenLeavesTheServersAsItsFileHasIt) {
  WriteElsewhere(IndexImage({{"Ann", 5}}));
  const std::int32_t Date = RstDateOf(Ask(RstBody(".VX3", 'L', 0), &SessionA));
  // More entries than an index file takes.
  TEntries TooMany;
  for (int I = 0; I <= MaxSupIndexEntries; ++I)
    TooMany.emplace_back("k" + std::to_string(I), I + 1);
  EXPECT_NE(MessageOf([&] {
              Ask(RstBody(".VX3", 'Y', Date, IndexImage(TooMany)), &SessionA);
            }).find("Index Exceeds 60000"),
            std::string::npos);
  EXPECT_TRUE(FileFree());
  // Neither a read nor the next key of a "Put" takes the refused list for the file's.
  EXPECT_EQ(Ask(RstBody(".VX3", 'N', 0)).substr(9), IndexImage({{"Ann", 5}}));
  Server->RemoteUpdateIdxEntry(3, 8, AnsiString("Hal"));
  EXPECT_EQ(OnDisk('3'), (TEntries{{"Ann", 5}, {"Hal", 8}}));
}

TEST_F(SupIndexServer, AnUpdateThatCannotHoldTheFileIsRefusedNotWrittenOverALocalWrite) {
  WriteElsewhere(IndexImage({{"Ann", 5}}));
  const std::int32_t Date = RstDateOf(Ask(RstBody(".VX3", 'N', 0)));
  // A local process reads the file, shared, so the server cannot have it alone; once the
  // server waits for the file to write, that process writes a key of its own.
  TChildProcess Local([&](TChildProcess& Me) {
    {
      Platform::TFileStream Reader(Platform::Utf8ToUnicode(IndexFile('3')),
                                   Platform::fmOpenRead | Platform::fmShareDenyWrite);
      Me.Signal();
      Me.WaitForParent();
    }
    PlatformTesting::WriteFileBytes(IndexFile('3'), IndexImage({{"Ann", 5}, {"Loc", 9}}));
    Me.Signal();
    return 0;
  });
  Local.WaitForSignal();
  bool Released = false;
  const auto LetGo = [&] {
    if (Released) return;
    Released = true;
    Local.Release();
    Local.WaitForSignal();
  };
  // The five tries of 500 ms to hold the file for the update have failed once more than
  // 2500 ms have been paused; time passes only in the pauses.
  std::int64_t Paused = 0;
  Platform::SetMonotonicClock([&] { return Paused; });
  Platform::SetDelay([&](std::int64_t Ms) {
    if ((Paused += Ms) > 2500) LetGo();
  });
  const std::string Message = MessageOf([&] {
    Ask(RstBody(".VX3", 'Y', Date, IndexImage({{"Ann", 5}, {"Cli", 7}})));
  });
  Platform::SetDelay([](std::int64_t) {});
  Platform::SetMonotonicClock(nullptr);
  LetGo();
  ASSERT_EQ(Local.Wait(), 0);
  EXPECT_EQ(Message, "RemoteUpdateIndex::Cannot Lock Index File " + IndexFile('3'));
  EXPECT_EQ(OnDisk('3'), (TEntries{{"Ann", 5}, {"Loc", 9}}));
}

TEST_F(SupIndexServer, KeysOfAPutDeclareTheirIndexAndMoveTheObjectsEntry) {
  Server->RemoteUpdateIdxEntry(4, 8, AnsiString());
  EXPECT_EQ(Server->SupIndex(idx4), nullptr);  // no key, no file: nothing to do
  Server->RemoteUpdateIdxEntry(4, 8, AnsiString("One"));
  Server->RemoteUpdateIdxEntry(4, 9, AnsiString("Two"));
  ASSERT_NE(Server->SupIndex(idx4), nullptr);
  EXPECT_EQ(PlatformTesting::ReadFileBytes(IndexFile('4')), IndexImage({{"One", 8}, {"Two", 9}}));
  Server->RemoteUpdateIdxEntry(4, 8, AnsiString("Zed"));
  EXPECT_EQ(PlatformTesting::ReadFileBytes(IndexFile('4')), IndexImage({{"Two", 9}, {"Zed", 8}}));
  Server->RemoteUpdateIdxEntry(4, 9, AnsiString());
  EXPECT_EQ(PlatformTesting::ReadFileBytes(IndexFile('4')).substr(0, 4), B({0x69, 0x2B, 1, 0}));

  // A server opened afresh declares the slot for a removal because its file exists.
  Server = OpenDb(DbOpenReadWrite);
  Server->RemoteUpdateIdxEntry(4, 8, AnsiString());
  ASSERT_NE(Server->SupIndex(idx4), nullptr);
  EXPECT_EQ(PlatformTesting::ReadFileBytes(IndexFile('4')).substr(0, 4), B({0x69, 0x2B, 0, 0}));
}

// A client's save settles all 36 slots; those without an index here are told apart by one look
// at the folder, which serves for a second: no look per slot at every save. A file another
// process makes for such a slot is seen once that second has passed.
TEST_F(SupIndexServer, SlotsWithoutAnIndexAreSettledFromOneLookAtTheFolderASecond) {
  std::int64_t Millis = 1000;
  Platform::SetMonotonicClock([&Millis] { return Millis; });
  const auto SettleEverySlot = [&](std::int32_t ObjectNo) {
    for (int Slot = 0; Slot < IndexRefCount; ++Slot) {
      Server->RemoteUpdateIdxEntry(Slot, ObjectNo, AnsiString());
    }
  };
  SettleEverySlot(8);
  const Platform::TSystemCallCounts Before = Platform::SystemCallCounts();
  SettleEverySlot(8);
  EXPECT_EQ((Platform::SystemCallCounts() - Before)[Platform::TSystemCall::Stat], 0u);
  for (int Slot = 0; Slot < IndexRefCount; ++Slot) {
    EXPECT_EQ(Server->SupIndex(static_cast<TIndexRef>(Slot)), nullptr) << Slot;
  }

  // A file for slot 7 appears meanwhile, holding object 8, as another process would make it.
  WriteFileBytes(IndexFile('7'), IndexImage({{"Eight", 8}, {"Nine", 9}}));
  SettleEverySlot(8);
  EXPECT_EQ(Server->SupIndex(idx7), nullptr);
  Millis += 1000;
  SettleEverySlot(8);
  ASSERT_NE(Server->SupIndex(idx7), nullptr);
  EXPECT_EQ(PlatformTesting::ReadFileBytes(IndexFile('7')), IndexImage({{"Nine", 9}}));
  Platform::SetMonotonicClock(nullptr);
}

}  // namespace
}  // namespace Sharevault
