// A database object in a process forked from the one that opened it: its open files and the
// locks in them are the parent's, so every operation there is refused, and the copy's close
// there lets go of nothing of the parent's.

#include <map>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "PlatformTesting/ChildProcess.h"
#include "Sharevault/StoredObjectTestSupport.h"

namespace SharevaultTesting {
namespace {

using Sharevault::DbOpenReadWrite;
using Sharevault::RObjRef;

class ForkedProcessTest : public DbFilesTest {};

// Three children go on with the parent's database object, saving, deleting and making objects
// through it, while the parent does the same: every child's operation is refused with the same
// text (none goes through), and each child's close of the object (destroyed there) leaves the
// parent's record lock in place. Nothing the parent confirmed is lost, and no two records name
// one block.
TEST_F(ForkedProcessTest, AChildGoingOnWithItsParentsDatabaseIsRefusedEveryOperation) {
  auto Db = OpenDb(DbOpenReadWrite);
  std::map<std::int32_t, std::string> Confirmed;
  for (int I = 0; I < 12; ++I) {
    const std::string Name = "first " + std::to_string(I);
    Confirmed[AddRecord(*Db, Name.c_str(), I)] = Name;
  }
  const std::int32_t Held = Confirmed.begin()->first;
  ASSERT_TRUE(Db->LockUnlockIndex(Db->IndexObjByRefNo(Held), true, 0));
  const std::uint32_t OwnId = Db->ProcessLockID();
  const std::string Refusal = "Database opened by the process this one was forked from :: ";
  constexpr int Rounds = 40;
  std::vector<std::unique_ptr<PlatformTesting::TChildProcess>> Children;
  for (int C = 0; C < 3; ++C) {
    Children.push_back(
        std::make_unique<PlatformTesting::TChildProcess>([&, C](PlatformTesting::TChildProcess&) {
          int Refused = 0;
          int Done = 0;
          const auto Try = [&](const std::function<bool()>& Operation) {
            const std::string Raised = MessageOf([&] {
              if (Operation()) ++Done;
            });
            if (Raised.find(Refusal) != std::string::npos) ++Refused;
          };
          for (int R = 0; R < Rounds; ++R) {
            const std::int32_t N = 2 + (R + C) % 12;
            Try([&] {
              TTestRecord* Record = ReadRecord(*Db, N);
              if (Record == nullptr) return false;
              Record->Name = ("child " + std::to_string(C)).c_str();
              return Record->SaveToDb();
            });
            Try([&] { return Db->DeleteObject(N + 1); });
            Try([&] {
              auto* Made = new TTestRecord(nullptr, nullptr);
              Made->Name = "made by a child";
              return Db->WriteIndexedObject(Made);
            });
          }
          // The child's close of its copy.
          Db.reset();
          return Done == 0 && Refused == 3 * Rounds ? 0 : 1;
        }));
  }
  // The parent meanwhile.
  for (int R = 0; R < Rounds; ++R) {
    const std::int32_t N = 2 + (R * 5) % 12;
    if (N == Held) continue;
    if (Confirmed.count(N) == 0) continue;
    TTestRecord* Record = ReadRecord(*Db, N);
    EXPECT_NE(Record, nullptr) << N;
    if (Record == nullptr) continue;
    const std::string Name = "parent " + std::to_string(R);
    Record->Name = Name.c_str();
    if (Record->SaveToDb()) Confirmed[N] = Name;
    if (R % 7 == 3) {
      const std::int32_t Gone = 2 + (R * 3 + 1) % 12;
      if (Gone != Held && Confirmed.count(Gone) != 0 && Db->DeleteObject(Gone)) {
        Confirmed.erase(Gone);
      }
    }
    const std::string Made = "made " + std::to_string(R);
    Confirmed[AddRecord(*Db, Made.c_str(), R)] = Made;
  }
  for (auto& Child : Children) EXPECT_EQ(Child->Wait(), 0);
  EXPECT_EQ(OnDisk(Held).LockID, OwnId);
  ASSERT_TRUE(Db->LockUnlockIndex(Db->IndexObjByRefNo(Held), false, 0));
  Db.reset();

  auto Again = OpenDb(DbOpenReadWrite);
  for (const auto& [N, Name] : Confirmed) EXPECT_EQ(ReadName(*Again, N), Name) << N;
  std::set<std::int64_t> Blocks;
  const std::string Vix = FileBytes(".VIX");
  for (std::int32_t N = 1; N < static_cast<std::int32_t>(Vix.size() / 24); ++N) {
    const RObjRef Record = OnDisk(N);
    if (Record.FileOffset > 0) EXPECT_TRUE(Blocks.insert(Record.FileOffset).second) << N;
  }
}

}  // namespace
}  // namespace SharevaultTesting
