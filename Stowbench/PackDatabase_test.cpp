// The pack on databases the engine made: the bytes of the new data file and prime index, the
// backup folder, the refusals (a real second process with the database open), a failure half
// way that puts the database back as it was, and processes that open the database while the
// pack runs (forked ones, and the address book program).

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Clock.h"
#include "Platform/FileServices.h"
#include "PlatformTesting/ChildProcess.h"
#include "PlatformTesting/OpenFilesOf.h"
#include "PlatformTesting/ProgramUnderTest.h"
#include "Sharevault/DataBlocks.h"
#include "Stowbench/StowbenchControllerTestSupport.h"
#include "Stowbench/TPackDatabase.h"

namespace StowbenchTesting {
namespace {

using Bytewell::AnsiString;
using PlatformTesting::ReadFileBytes;
using PlatformTesting::TChildProcess;
using PlatformTesting::WriteFileBytes;

std::uint32_t PackWord(const std::string& Bytes, std::size_t At) {
  std::uint32_t Value = 0;
  for (int I = 3; I >= 0; --I)
    Value = Value << 8 | static_cast<std::uint8_t>(Bytes[At + static_cast<std::size_t>(I)]);
  return Value;
}

struct TPackedBlock {
  std::size_t Start;  // the marker
  std::uint32_t Length;
  std::int32_t ObjectNo;
};

// The blocks of a sound data file image, in file order.
std::vector<TPackedBlock> PackBlocks(const std::string& Data) {
  std::vector<TPackedBlock> Found;
  for (std::size_t At = 8; At + 16 <= Data.size();) {
    const std::uint32_t Length = PackWord(Data, At + 8);
    if (!Sharevault::IsAValidAllocationBlk(Length)) break;
    Found.push_back({At, Length, static_cast<std::int32_t>(PackWord(Data, At + 12))});
    At += Length;
  }
  return Found;
}

// The Nth used block (from 0) of a sound data file image.
TPackedBlock PackUsedBlock(const std::string& Data, int Nth) {
  for (const TPackedBlock& Block : PackBlocks(Data))
    if (Block.ObjectNo > 0 && Nth-- == 0) return Block;
  ADD_FAILURE() << "no such block";
  return {};
}

void PutPackOffset(std::string& Index, std::int32_t ObjectNo, std::int64_t Offset) {
  Index.replace(static_cast<std::size_t>(ObjectNo) * 24, 8,
                LE(static_cast<std::uint64_t>(Offset), 8));
}

std::int64_t PackOffsetIn(const std::string& Index, std::int32_t ObjectNo) {
  return Sharevault::DecodeRObjRef(reinterpret_cast<const std::uint8_t*>(Index.data()) +
                                   24 * ObjectNo)
      .FileOffset;
}

bool PackFileExists(const std::string& File) {
  return Platform::FileExists(Platform::Utf8ToUnicode(File));
}

class PackTest : public StowbenchControllerTest {
 protected:
  void SetUp() override {
    StowbenchControllerTest::SetUp();
    Platform::SetClock([] { return SampleDate(); });
  }
  void TearDown() override {
    Platform::SetClock(nullptr);
    StowbenchControllerTest::TearDown();
  }
  std::string Folder(const std::string& Suffix = "") const {
    return Dir.Path() + "/PackBackUp_202403051403" + Suffix;
  }
  std::string Live(const std::string& Extension) const { return ReadFileBytes(Base() + Extension); }
  std::unique_ptr<Stowbench::TPackDatabase> NewPack() {
    auto Pack = std::make_unique<Stowbench::TPackDatabase>(AnsiString(Base().c_str()), PackReader);
    Pack->SetProgress([this](std::int64_t Position, std::int64_t Total) {
      Progress.emplace_back(Position, Total);
    });
    return Pack;
  }
  // Every stored object's payload as the engine reads it, by object number.
  std::map<std::int32_t, std::string> EngineObjects(
      const std::vector<StowbenchFixture::TFixtureObject>& Objects) const {
    std::map<std::int32_t, std::string> Read;
    auto Db = OpenDb(Sharevault::DbOpenReadWrite);
    for (const auto& Object : Objects) {
      if (Object.Deleted) continue;
      Platform::TMemoryStream S;
      if (!Db->ReadRecordAndStream(Db->RecoverIndexObject(Object.ObjectNo), S, true)) continue;
      Read[Object.ObjectNo] = std::string(reinterpret_cast<const char*>(S.Memory()),
                                          static_cast<std::size_t>(S.Size()));
    }
    return Read;
  }
  // The data file and prime index a pack of OldData should leave: the used blocks of OldData
  // in order (those Kept answers True for), and OldIndex with the offsets of the first block
  // copied of each object.
  void Expected(const std::string& OldData, const std::string& OldIndex, std::string& Data,
                std::string& Index,
                const std::function<bool(const TPackedBlock&)>& Kept = nullptr) const {
    Data = OldData.substr(0, 8);
    Index = OldIndex;
    std::map<std::int32_t, bool> Seen;
    for (const TPackedBlock& Block : PackBlocks(OldData)) {
      if (Block.ObjectNo <= 0 || (Kept && !Kept(Block))) continue;
      if (!Seen[Block.ObjectNo]) PutPackOffset(Index, Block.ObjectNo, Data.size() + 16);
      Seen[Block.ObjectNo] = true;
      Data += OldData.substr(Block.Start, Block.Length);
    }
  }

  Stowbench::TStowbenchReader PackReader{AnsiString()};
  std::vector<std::pair<std::int64_t, std::int64_t>> Progress;
};

TEST_F(PackTest, KeepsOnlyTheUsedBlocksInOrderAndPointsEveryRecordAtItsPayload) {
  const auto Objects = MakeDatabase();
  const auto Stored = EngineObjects(Objects);
  ASSERT_EQ(Stored.size(), 4u);
  const std::string OldData = Live(".VDB"), OldIndex = Live(".VIX"), OldLock = Live(".VIL");
  WriteFileBytes(Base() + ".VX0", SecIndex({{"key", 3}}));

  auto Pack = NewPack();
  EXPECT_EQ(U8(Pack->LblDbToAction()), "DataBase <" + Base() + ".VDB>");
  EXPECT_EQ(U8(Pack->LblBackDirectory()), "The Existing Db will be place in " + Folder());
  EXPECT_EQ(U8(Pack->LblConfirm()),
            "Press Confirm to back up and then pack the database \"" + Base() + ".VDB\"");
  ASSERT_TRUE(Pack->BtnConfirmClick()) << U8(Pack->LblError());
  EXPECT_TRUE(Pack->Packed());
  EXPECT_EQ(U8(Pack->LblError()), "");

  // The old database whole in the backup folder.
  EXPECT_EQ(ReadFileBytes(Folder() + "/db.VDB"), OldData);
  EXPECT_EQ(ReadFileBytes(Folder() + "/db.VIL"), OldLock);
  EXPECT_EQ(ReadFileBytes(Folder() + "/db.VIX"), OldIndex);
  EXPECT_EQ(ReadFileBytes(Folder() + "/db.VX0"), Live(".VX0"));

  std::string Data, Index;
  Expected(OldData, OldIndex, Data, Index);
  EXPECT_EQ(Live(".VDB"), Data);
  EXPECT_EQ(Live(".VIX"), Index);
  EXPECT_EQ(Live(".VIL"), OldLock);
  EXPECT_LT(Data.size(), OldData.size());
  for (const TPackedBlock& Block : PackBlocks(Live(".VDB"))) {
    EXPECT_GT(Block.ObjectNo, 0);
    EXPECT_EQ(PackOffsetIn(Live(".VIX"), Block.ObjectNo),
              static_cast<std::int64_t>(Block.Start) + 16);
  }
  EXPECT_FALSE(PackFileExists(Base() + ".VDB.partial"));
  // The engine reads every object as before.
  EXPECT_EQ(EngineObjects(Objects), Stored);

  // Progress: the four file steps, then through the data file to its end.
  ASSERT_GE(Progress.size(), 5u);
  for (int I = 0; I < 4; ++I)
    EXPECT_EQ(Progress[I], (std::pair<std::int64_t, std::int64_t>(I + 1, 4)));
  EXPECT_EQ(Progress.back().first, Progress.back().second);
  EXPECT_EQ(Progress.back().second, static_cast<std::int64_t>(OldData.size()));
}

// Leftovers of a killed save or delete: a second block carrying an object's number (here
// another object's block, relabelled, appended at the end). The block the record points at stays
// wherever it lies and the other is dropped like a free block; a deleted object keeps neither.
// Only a record that names no block of its own takes the first block met, and the second is then
// copied too and reported.
struct TDuplicateCase {
  const char* Name;
  enum { AtOriginal, AtCopy, Deleted, Damaged } Record;
};

void PrintTo(const TDuplicateCase& Case, std::ostream* Out) { *Out << Case.Name; }

class DuplicateBlockTest : public PackTest, public ::testing::WithParamInterface<TDuplicateCase> {};

TEST_P(DuplicateBlockTest, TheBlockTheRecordPointsAtIsKept) {
  const TDuplicateCase Case = GetParam();
  MakeDatabase();
  std::string OldData = Live(".VDB"), OldIndex = Live(".VIX");
  const TPackedBlock Original = PackUsedBlock(OldData, 1);
  const TPackedBlock Other = PackUsedBlock(OldData, 2);
  ASSERT_NE(Original.ObjectNo, Other.ObjectNo);
  const std::int32_t No = Original.ObjectNo;
  std::string Copy = OldData.substr(Other.Start, Other.Length);
  Copy.replace(12, 4, LE(static_cast<std::uint32_t>(No), 4));
  const std::size_t CopyStart = OldData.size();
  OldData += Copy;
  if (Case.Record == TDuplicateCase::AtCopy) PutPackOffset(OldIndex, No, CopyStart + 16);
  if (Case.Record == TDuplicateCase::Damaged) PutPackOffset(OldIndex, No, Original.Start + 20);
  if (Case.Record == TDuplicateCase::Deleted) {
    PutPackOffset(OldIndex, No, 0);
    OldIndex.replace(static_cast<std::size_t>(No) * 24 + 16, 2, "\xFF\xFF");
  }
  WriteFileBytes(Base() + ".VDB", OldData);
  WriteFileBytes(Base() + ".VIX", OldIndex);

  auto Pack = NewPack();
  const bool Clean = Pack->BtnConfirmClick();
  EXPECT_TRUE(Pack->Packed()) << U8(Pack->LblError());
  const auto Kept = [&](const TPackedBlock& Block) {
    if (Block.ObjectNo != No) return true;
    switch (Case.Record) {
      case TDuplicateCase::AtOriginal:
        return Block.Start == Original.Start;
      case TDuplicateCase::AtCopy:
        return Block.Start == CopyStart;
      case TDuplicateCase::Deleted:
        return false;
      case TDuplicateCase::Damaged:
        return true;
    }
    return true;
  };
  std::string Data, Index;
  Expected(OldData, OldIndex, Data, Index, Kept);
  EXPECT_EQ(Live(".VDB"), Data);
  EXPECT_EQ(Live(".VIX"), Index);
  if (Case.Record == TDuplicateCase::Damaged) {
    const std::string Report = "\r\nObject " + std::to_string(No) + " Already updated :Location:" +
                               std::to_string(Data.size() - Copy.size() + 16);
    EXPECT_FALSE(Clean);
    EXPECT_EQ(Pack->Errors(), Report);
    EXPECT_EQ(U8(Pack->LblError()), "ERROR  :" + Report);
    // A pack that completed is not run again.
    EXPECT_FALSE(Pack->BtnConfirmClick());
    EXPECT_FALSE(Platform::DirectoryExists(Platform::Utf8ToUnicode(Folder("_a"))));
  } else {
    EXPECT_TRUE(Clean) << U8(Pack->LblError());
    EXPECT_EQ(Pack->Errors(), "");
  }
  // The object reads as the block its record pointed at before the pack.
  const std::int64_t At = PackOffsetIn(Live(".VIX"), No);
  if (Case.Record == TDuplicateCase::Deleted) {
    EXPECT_EQ(At, 0);
  } else {
    const std::string Payload = Case.Record == TDuplicateCase::AtCopy
                                    ? Copy.substr(16)
                                    : OldData.substr(Original.Start + 16, Original.Length - 16);
    EXPECT_EQ(Live(".VDB").substr(static_cast<std::size_t>(At), Payload.size()), Payload);
  }
}

INSTANTIATE_TEST_SUITE_P(Records, DuplicateBlockTest,
                         ::testing::Values(TDuplicateCase{"AtOriginal", TDuplicateCase::AtOriginal},
                                           TDuplicateCase{"AtCopy", TDuplicateCase::AtCopy},
                                           TDuplicateCase{"Deleted", TDuplicateCase::Deleted},
                                           TDuplicateCase{"Damaged", TDuplicateCase::Damaged}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(PackTest, AFailureHalfWayPutsTheDatabaseBackAsItWas) {
  const auto Objects = MakeDatabase();
  // A zero flag that is not 0 in the fourth block: three blocks are written before it.
  std::string Data = Live(".VDB");
  const std::size_t ZeroFlag = PackBlocks(Data)[3].Start + 4;
  Data.replace(ZeroFlag, 4, LE(7, 4));
  WriteFileBytes(Base() + ".VDB", Data);
  const std::string OldIndex = Live(".VIX"), OldLock = Live(".VIL");
  WriteFileBytes(Base() + ".vbx", OldIndex);

  auto Pack = NewPack();
  EXPECT_EQ(SharevaultTesting::MessageOf([&] { Pack->BtnConfirmClick(); }),
            "Bad ZeroFlag at " + std::to_string(ZeroFlag));
  EXPECT_EQ(U8(Pack->LblError()), "Process Error::Bad ZeroFlag at " + std::to_string(ZeroFlag) +
                                      "\r\nThe database was put back as it was (copies of its "
                                      "files stay in " +
                                      Folder() + ")");
  EXPECT_FALSE(Pack->Packed());
  EXPECT_EQ(Live(".VDB"), Data);
  EXPECT_EQ(Live(".VIX"), OldIndex);
  EXPECT_EQ(Live(".VIL"), OldLock);
  EXPECT_EQ(Live(".vbx"), OldIndex);
  EXPECT_FALSE(PackFileExists(Base() + ".VDB.partial"));
  // The old data file never left its place; the backup folder keeps its copy.
  EXPECT_EQ(ReadFileBytes(Folder() + "/db.VDB"), Data);
  EXPECT_FALSE(PackFileExists(Folder() + "/db.vbx"));
}

// A prime index set aside for a rebuild (.vbx) or put back from a snapshot (.vip) names blocks
// of the data file the pack moves: it goes with that file, and no rebuild of the packed
// database takes its offsets for the new file's.
TEST_F(PackTest, ThePrimeIndexesSetAsideGoWithTheMovedDataFile) {
  MakeDatabase();
  const std::string OldIndex = Live(".VIX");
  WriteFileBytes(Base() + ".vbx", OldIndex);
  WriteFileBytes(Base() + ".VIP", OldIndex);
  auto Pack = NewPack();
  ASSERT_TRUE(Pack->BtnConfirmClick()) << U8(Pack->LblError());
  for (const char* Ext : {".vbx", ".VIP"}) {
    SCOPED_TRACE(Ext);
    EXPECT_FALSE(PackFileExists(Base() + Ext));
    EXPECT_EQ(ReadFileBytes(Folder() + "/db" + Ext), OldIndex);
  }
}

TEST_F(PackTest, ASetAsidePrimeIndexIsPackedInPlace) {
  const auto Objects = MakeDatabase();
  ASSERT_TRUE(Platform::RenameFile(Platform::Utf8ToUnicode(Base() + ".VIX"),
                                   Platform::Utf8ToUnicode(Base() + ".VIB")));
  const std::string OldData = Live(".VDB"), OldIndex = Live(".VIB");
  auto Pack = NewPack();
  ASSERT_TRUE(Pack->BtnConfirmClick()) << U8(Pack->LblError());
  std::string Data, Index;
  Expected(OldData, OldIndex, Data, Index);
  EXPECT_EQ(Live(".VDB"), Data);
  EXPECT_EQ(Live(".VIB"), Index);
  EXPECT_FALSE(PackFileExists(Base() + ".VIX"));
  EXPECT_EQ(ReadFileBytes(Folder() + "/db.VIB"), OldIndex);
  EXPECT_FALSE(PackFileExists(Folder() + "/db.VIX"));
}

TEST_F(PackTest, TwoPacksInOneMinuteGetTwoFolders) {
  MakeDatabase();
  auto First = NewPack();
  EXPECT_EQ(U8(First->BackupDirName()), Folder());
  ASSERT_TRUE(First->BtnConfirmClick());
  const std::string Packed = Live(".VDB");
  auto Second = NewPack();
  EXPECT_EQ(U8(Second->BackupDirName()), Folder("_a"));
  ASSERT_TRUE(Second->BtnConfirmClick());
  EXPECT_EQ(ReadFileBytes(Folder("_a") + "/db.VDB"), Packed);
  EXPECT_EQ(Live(".VDB"), Packed);
  EXPECT_TRUE(PackFileExists(Folder() + "/db.VDB"));
}

TEST_F(PackTest, ADatabaseOpenInAnotherProcessIsNotTouched) {
  MakeDatabase();
  const std::string OldData = Live(".VDB"), OldIndex = Live(".VIX"), OldLock = Live(".VIL");
  TChildProcess Other([this](TChildProcess& Self) {
    auto Db = OpenDb(Sharevault::DbOpenReadWrite);
    Self.Signal();
    Self.WaitForParent();
    return 0;
  });
  Other.WaitForSignal();
  auto Pack = NewPack();
  EXPECT_FALSE(Pack->BtnConfirmClick());
  EXPECT_EQ(U8(Pack->LblError()), "Failed to Copy Db: another process has the database open");
  EXPECT_FALSE(Platform::DirectoryExists(Platform::Utf8ToUnicode(Folder())));
  EXPECT_EQ(Live(".VDB"), OldData);
  EXPECT_EQ(Live(".VIX"), OldIndex);
  EXPECT_EQ(Live(".VIL"), OldLock);
  Other.Release();
  ASSERT_EQ(Other.Wait(), 0);

  EXPECT_TRUE(Pack->BtnConfirmClick()) << U8(Pack->LblError());
}

TEST_F(PackTest, ADataFileTooShortForABlockIsRefusedBeforeAnythingMoves) {
  WriteFileBytes(Base() + ".VDB", "0123456789");
  WriteFileBytes(Base() + ".VIL", RegisterList({"TAlpha"}));
  WriteFileBytes(Base() + ".VIX", std::string(24, '\0'));
  auto Pack = NewPack();
  EXPECT_FALSE(Pack->BtnConfirmClick());
  EXPECT_EQ(U8(Pack->LblError()), "Failed to Pack Db");
  EXPECT_EQ(Live(".VDB"), "0123456789");
  EXPECT_FALSE(Platform::DirectoryExists(Platform::Utf8ToUnicode(Folder())));
}

TEST_F(PackTest, AMissingDataFileIsReported) {
  EXPECT_EQ(SharevaultTesting::MessageOf([&] { NewPack(); }),
            "File \"" + Base() + ".vdb\" does not exist");
}

// A block length that is not one of the block lengths (here one that would ask for 2 GiB) is
// not read on: the pack goes on at the next block the prime index beside the moved file
// knows, or, with no such index (a set-aside prime index), at the next block the byte search
// finds, whose report joins the main window's data lines.
class DamagedLengthTest : public PackTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DamagedLengthTest, ADamagedBlockLengthIsPassedOver) {
  const std::string IndexExtension = GetParam();
  MakeDatabase();
  if (IndexExtension == ".VIB") {
    ASSERT_TRUE(Platform::RenameFile(Platform::Utf8ToUnicode(Base() + ".VIX"),
                                     Platform::Utf8ToUnicode(Base() + ".VIB")));
  }
  std::string OldData = Live(".VDB");
  const std::vector<TPackedBlock> Old = PackBlocks(OldData);
  const TPackedBlock Damaged = PackUsedBlock(OldData, 2);
  ASSERT_GT(Damaged.ObjectNo, 0);
  OldData.replace(Damaged.Start + 8, 4, LE(0x7FFFFFF0, 4));
  WriteFileBytes(Base() + ".VDB", OldData);

  auto Pack = NewPack();
  ASSERT_TRUE(Pack->BtnConfirmClick()) << U8(Pack->LblError());
  std::string Expect = OldData.substr(0, 8);
  for (const TPackedBlock& Block : Old)
    if (Block.ObjectNo > 0 && Block.Start != Damaged.Start)
      Expect += OldData.substr(Block.Start, Block.Length);
  EXPECT_EQ(Live(".VDB"), Expect);
  if (IndexExtension == ".VIB") {
    ASSERT_EQ(PackReader.DataLines().size(), 1u);
    EXPECT_EQ(U8(PackReader.DataLines()[0])
                  .rfind("Allocation Report Loc ::" + std::to_string(Damaged.Start + 4), 0),
              0u);
  } else {
    EXPECT_TRUE(PackReader.DataLines().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(IndexBesideOrNot, DamagedLengthTest, ::testing::Values(".VIX", ".VIB"));

TEST_F(PackTest, AClickPumpedDuringThePackStartsNoSecondPack) {
  MakeDatabase();
  auto Pack = NewPack();
  int Nested = 0;
  Ui.Pump->SetHook([&] {
    EXPECT_TRUE(Pack->Running());
    EXPECT_FALSE(Pack->BtnConfirmClick());
    ++Nested;
  });
  EXPECT_TRUE(Pack->BtnConfirmClick());
  EXPECT_EQ(Nested, 4);
  EXPECT_FALSE(Pack->Running());
  EXPECT_FALSE(Platform::DirectoryExists(Platform::Utf8ToUnicode(Folder("_a"))));
}

TEST_F(PackTest, TheMainWindowReadsTheDatabaseAgainAfterAPack) {
  MakeDatabase();
  OpenThroughDialog();
  View.Steps.clear();
  View.OnPack = [](Stowbench::TPackDatabase& Pack) {
    return Pack.BtnConfirmClick() || Pack.Packed();
  };
  Ui.Files->Answer(Platform::Utf8ToUnicode(Base() + ".VDB"));
  Controller.BtnPackDbClick();
  EXPECT_EQ(View.Steps, (std::vector<std::string>{"pack dialog", "panel hidden", "reader shown",
                                                  "panel shown"}));
  EXPECT_EQ(Ui.Files->Requests().size(), 2u);
  EXPECT_EQ(View.Label, "PrimeIndex (8) Used (5) Released (3)");
  EXPECT_EQ(std::count_if(View.DataLines.begin(), View.DataLines.end(),
                          [](const std::string& Line) {
                            return Line.find(" Deleted ") != std::string::npos;
                          }),
            0);

  // A cancelled dialog reads nothing again.
  View.Steps.clear();
  View.OnPack = nullptr;
  Controller.BtnPackDbClick();
  EXPECT_EQ(View.Steps, std::vector<std::string>{"pack dialog"});
}

}  // namespace
}  // namespace StowbenchTesting

namespace StowbenchTesting {
namespace {

// At every step of the pack (each file step, each piece of the new data file written) the data
// file is there, and a process that opens the database, or makes it when its data file is
// missing as the address book does, is refused as the database being packed and makes
// nothing; after the pack the database opens packed.
TEST_F(PackTest, AProcessThatOpensTheDatabaseWhileThePackRunsIsRefusedAsBeingPacked) {
  const auto Objects = MakeDatabase();
  const std::map<std::int32_t, std::string> Before = EngineObjects(Objects);
  const std::string OldData = Live(".VDB");
  auto Pack = NewPack();
  int Steps = 0;
  std::vector<int> Outcomes;
  const auto OpenBeside = [&] {
    ++Steps;
    TChildProcess Other([this](TChildProcess&) {
      if (!PackFileExists(Base() + ".VDB")) return 1;
      // Made when missing, as a program that keeps its data in a database of its own does.
      const std::uint16_t Mode =
          PackFileExists(Base() + ".VDB") ? Sharevault::DbOpenReadWrite : Sharevault::DbCreate;
      const std::string Said = SharevaultTesting::MessageOf([&] { OpenDb(Mode); });
      return Said == "Database " + Base() +
                         ".VDB is being packed: open it again when the pack "
                         "has ended"
                 ? 0
                 : 2;
    });
    Outcomes.push_back(Other.Wait());
  };
  Ui.Pump->SetHook(OpenBeside);
  Pack->SetProgress([&](std::int64_t, std::int64_t) { OpenBeside(); });
  ASSERT_TRUE(Pack->BtnConfirmClick()) << U8(Pack->LblError());
  EXPECT_GE(Steps, 4);
  EXPECT_EQ(Outcomes, std::vector<int>(Outcomes.size(), 0));
  EXPECT_EQ(ReadFileBytes(Folder() + "/db.VDB"), OldData);
  EXPECT_LT(Live(".VDB").size(), OldData.size());
  EXPECT_EQ(EngineObjects(Objects), Before);
}

// The address book, a program that makes its database when the data file is missing, started
// at the pack's second file step (the old data file in the backup folder, the new one not yet
// written): it finds the database there and waits for the pack, the data file open, and once
// the pack has ended adds its person to the packed database, beside the one added before.
TEST_F(PackTest, AnAddressBookStartedDuringThePackWaitsForItAndAddsToThePackedDatabase) {
  const std::vector<std::pair<std::string, std::string>> Password{
      {"ADDRESS_BOOK_PASSWORD", "Initial-1"}};
  const auto Book = [this](std::vector<std::string> Command) {
    std::vector<std::string> Argv{KV_ADDRESS_BOOK, "--db", Base(), "--admin", "admin"};
    Argv.insert(Argv.end(), Command.begin(), Command.end());
    return Argv;
  };
  // Log-on hashes the password with the full count of rounds: generous under a sanitizer.
  constexpr int BookWaitMs = 180000;
  {
    PlatformTesting::TProgramUnderTest First(
        Book({"add", "Lee", "Ann", "5 New Street", "Smalltown", "4000", "QLD"}), Password);
    ASSERT_EQ(First.Wait(BookWaitMs), 0);
  }
  auto Pack = NewPack();
  std::unique_ptr<PlatformTesting::TProgramUnderTest> Add;
  bool Waited = false;
  int Step = 0;
  Ui.Pump->SetHook([&] {
    if (++Step != 2) return;
    Add = std::make_unique<PlatformTesting::TProgramUnderTest>(
        Book({"add", "Kim", "Bo", "7 Main Street", "Smalltown", "4000", "QLD"}), Password);
    // Until it holds the data file open, waiting for the pack, or has ended without.
    while (!Waited && Add->Wait(10) == -1)
      Waited = PlatformTesting::ProcessHasOpen(Add->Pid(), Base() + ".VDB");
  });
  ASSERT_TRUE(Pack->BtnConfirmClick()) << U8(Pack->LblError());
  ASSERT_NE(Add, nullptr);
  EXPECT_TRUE(Waited);
  EXPECT_EQ(Add->ReadAllOutput(BookWaitMs).rfind("added:\n  Bo Kim, 7 MAIN ST", 0), 0u);
  EXPECT_EQ(Add->ReadAllErrors(BookWaitMs), "");
  EXPECT_EQ(Add->Wait(BookWaitMs), 0);
  PlatformTesting::TProgramUnderTest People(Book({"people"}), Password);
  EXPECT_EQ(People.ReadAllOutput(BookWaitMs).rfind("2 people\n", 0), 0u);
  EXPECT_EQ(People.Wait(BookWaitMs), 0);
}

TEST_F(PackTest, FilesNamedInLowerCaseAreFoundAndTheNewOnesGetTheEnginesExtensions) {
  MakeDatabase();
  for (const char* Extension : {".VDB", ".VIX", ".VIL"}) {
    std::string Lower = Extension;
    for (char& C : Lower) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    ASSERT_TRUE(Platform::RenameFile(Platform::Utf8ToUnicode(Base() + Extension),
                                     Platform::Utf8ToUnicode(Base() + Lower)));
  }
  const std::string OldData = ReadFileBytes(Base() + ".vdb"),
                    OldIndex = ReadFileBytes(Base() + ".vix");
  auto Pack = NewPack();
  EXPECT_EQ(U8(Pack->DataFileName()), Base() + ".vdb");
  ASSERT_TRUE(Pack->BtnConfirmClick()) << U8(Pack->LblError());
  std::string Data, Index;
  Expected(OldData, OldIndex, Data, Index);
  EXPECT_EQ(Live(".VDB"), Data);
  EXPECT_FALSE(PackFileExists(Base() + ".vdb"));
  EXPECT_EQ(ReadFileBytes(Base() + ".vix"), Index);
  for (const char* Copy : {"/db.VDB", "/db.VIX", "/db.VIL"})
    EXPECT_TRUE(PackFileExists(Folder() + Copy)) << Copy;
}

}  // namespace
}  // namespace StowbenchTesting
