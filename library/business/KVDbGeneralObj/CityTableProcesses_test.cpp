// The city table shared by processes: a process holding an older copy of the table that adds a
// suburb gets a code of its own, saved, never one another process has given out; and when the
// table cannot be saved at all, no code is handed out and the copy in memory holds no entry
// that is not on file.

#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "KVDbGeneralObj/KVDbGeneralObjTestSupport.h"
#include "KVDbGeneralObj/TCoreAddressObj.h"
#include "Platform/Delay.h"

namespace {

using namespace KVDbGeneralObjTesting;
using KVDbGeneralObj::TCoreAddressObj;

class CityTableProcesses : public BusinessRecordsTest {
 protected:
  void SetUp() override {
    BusinessRecordsTest::SetUp();
    auto* Table = new TCoreAddressObj(nullptr, nullptr);
    ASSERT_TRUE(Db->WriteIndexedObject(Table));
    TableNo = Table->index();
    ASSERT_EQ(Table->InsertEntry("SMALLTOWN", "4000", "QLD", "AUSTRALIA", 0), 1u);
  }
  // The table as this process holds it.
  TCoreAddressObj* Table() {
    return dynamic_cast<TCoreAddressObj*>(Db->ReadFileObjectByIndex(TableNo));
  }
  // The table as it is on file, read by a database of its own.
  std::string OnFile(std::uint32_t Code) {
    std::unique_ptr<Sharevault::TKVMultiUserDBObjectFile> Fresh =
        OpenDb(Sharevault::DbOpenReadWrite);
    auto* Stored = dynamic_cast<TCoreAddressObj*>(Fresh->ReadFileObjectByIndex(TableNo));
    return Stored == nullptr ? "no table" : S(Stored->CityAddress(Code));
  }

  std::int32_t TableNo = 0;
};

TEST_F(CityTableProcesses, AnOlderCopyAddingASuburbGetsACodeNoOtherProcessGaveOut) {
  auto Other = OlderCopyInAnotherProcess<TCoreAddressObj>(
      TableNo, [](TCoreAddressObj& Older, Sharevault::TKVMultiUserDBObjectFile&) {
        const std::uint32_t Code = Older.InsertEntry("BETA", "4200", "QLD", "AUSTRALIA", 0);
        // The code reads BETA in that process too, and the same text gives the same code.
        if (S(Older.CityAddress(Code)) != "BETA, 4200") return 201;
        if (Older.InsertEntry("BETA", "4200", "QLD", "AUSTRALIA", 0) != Code) return 202;
        return static_cast<int>(Code);
      });
  NextMillisecond();
  const std::uint32_t Alpha = Table()->InsertEntry("ALPHA", "4100", "QLD", "AUSTRALIA", 0);
  EXPECT_EQ(Alpha, 3u);
  Other->Release();
  const int Beta = Other->Wait();
  ASSERT_GT(Beta, 0);
  ASSERT_LT(Beta, 200);
  EXPECT_NE(static_cast<std::uint32_t>(Beta), Alpha);
  EXPECT_EQ(OnFile(Alpha), "ALPHA, 4100");
  EXPECT_EQ(OnFile(static_cast<std::uint32_t>(Beta)), "BETA, 4200");
  EXPECT_EQ(OnFile(1), "SMALLTOWN, 4000");

  // This process's older copy in turn: the next suburb's code is new again.
  NextMillisecond();
  const std::uint32_t Gamma = Table()->InsertEntry("GAMMA", "4300", "QLD", "AUSTRALIA", 0);
  EXPECT_GT(Gamma, static_cast<std::uint32_t>(Beta));
  EXPECT_EQ(OnFile(Gamma), "GAMMA, 4300");
  EXPECT_EQ(OnFile(static_cast<std::uint32_t>(Beta)), "BETA, 4200");
  EXPECT_EQ(Table()->CityList()->Count(), 4);
}

TEST_F(CityTableProcesses, ATableThatCannotBeSavedHandsOutNoCode) {
  // The other process holds the table's record lock, as an open city dialog does, until told.
  auto Holder = LockedByAnotherProcess(TableNo);
  int Pauses = 0;
  Platform::SetDelay([&Pauses](std::int64_t) { ++Pauses; });
  EXPECT_EQ(Table()->InsertEntry("ALPHA", "4100", "QLD", "AUSTRALIA", 0), 0u);
  Platform::SetDelay(nullptr);
  EXPECT_GT(Pauses, 0);
  // Nothing of the refused entry is left in memory to be found or saved later.
  EXPECT_EQ(Table()->CityIndex("ALPHA, 4100"), 0u);
  EXPECT_EQ(Table()->CityList()->Count(), 1);
  Holder->Release();
  ASSERT_EQ(Holder->Wait(), 0);

  // Once the lock is gone the same entry is added and saved.
  const std::uint32_t Alpha = Table()->InsertEntry("ALPHA", "4100", "QLD", "AUSTRALIA", 0);
  EXPECT_EQ(Alpha, 3u);
  EXPECT_EQ(OnFile(Alpha), "ALPHA, 4100");
}

// A street added while another process holds the table is reported as not saved, and is not
// kept in memory to be saved later by chance.
TEST_F(CityTableProcesses, AStreetTheTableCannotSaveIsReportedAndNotKept) {
  auto* Address = TKVDbAddressOnly::CreateWithFormattedData("12", "Main", "ST", 1).release();
  ASSERT_TRUE(Db->WriteIndexedObject(Address));
  ASSERT_NE(Table()->StreetList(), nullptr);
  auto Holder = LockedByAnotherProcess(TableNo);
  Platform::SetDelay([](std::int64_t) {});
  EXPECT_FALSE(Address->InsertStreetToConfig());
  Platform::SetDelay(nullptr);
  Holder->Release();
  ASSERT_EQ(Holder->Wait(), 0);
  // The table in memory is as on file again: no street (and so no list) kept.
  const Platform::TStringList* Kept = Table()->StreetList();
  EXPECT_TRUE(Kept == nullptr || Kept->Count() == 0);

  // Once the lock is gone (and the table keeps streets again), the street is saved.
  const Platform::TStringList None;
  Table()->AddStreetStringsRef(&None);
  EXPECT_TRUE(Address->InsertStreetToConfig());
  std::unique_ptr<Sharevault::TKVMultiUserDBObjectFile> Fresh = OpenDb(Sharevault::DbOpenReadWrite);
  auto* Stored = dynamic_cast<TCoreAddressObj*>(Fresh->ReadFileObjectByIndex(TableNo));
  ASSERT_NE(Stored, nullptr);
  ASSERT_NE(Stored->StreetList(), nullptr);
  ASSERT_EQ(Stored->StreetList()->Count(), 1);
  EXPECT_EQ(S(AnsiString(Stored->StreetList()->Get(0))), "MAIN ST,SMALLTOWN,4000");
}

}  // namespace
