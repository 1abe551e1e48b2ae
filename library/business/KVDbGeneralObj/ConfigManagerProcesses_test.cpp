// Users made by processes that hold older copies of the configuration manager: a new user is
// listed in the user list as the other process saved it, so every user made logs on; a name
// made by both at once is made once; and a user whose list cannot be saved is not made.

#include <memory>

#include <gtest/gtest.h>

#include "KVDbGeneralObj/ConfigManagerTestSupport.h"
#include "Platform/Delay.h"

namespace {

using namespace KVDbGeneralObjTesting;

// The user records stored in Db, deleted ones not counted.
int StoredUsers(Sharevault::TKVMultiUserDBObjectFile& Db) {
  int Count = 0;
  for (auto* Object = Db.NextPrevObjectByClass(TKVConfigBaseObj::ClassRef(), false, true, true);
       Object != nullptr;
       Object = Db.NextPrevObjectByClass(TKVConfigBaseObj::ClassRef(), false, true, false)) {
    ++Count;
  }
  return Count;
}

class ConfigManagerProcesses : public ConfigManagerTest {
 protected:
  void SetUp() override {
    ConfigManagerTest::SetUp();
    // The real clock: the engine tells another process's save by the record's write time.
    Platform::SetClock(nullptr);
    Manager = StoreManager();
    ASSERT_NE(Manager->CreateNewUser("boss", "b"), nullptr);
    ManagerNo = Manager->index();
  }
  // The manager as another process reads it (a database of its own).
  TCoreConfigManager* Read(Sharevault::TKVMultiUserDBObjectFile& Other) {
    return dynamic_cast<TCoreConfigManager*>(Other.ReadFileObjectByIndex(ManagerNo));
  }

  TCoreConfigManager* Manager = nullptr;
  std::int32_t ManagerNo = 0;
};

TEST_F(ConfigManagerProcesses, AUserMadeOnAnOlderCopyOfTheListIsListedAndLogsOn) {
  auto Other = OlderCopyInAnotherProcess<TCoreConfigManager>(
      ManagerNo, [](TCoreConfigManager& Older, Sharevault::TKVMultiUserDBObjectFile&) {
        if (Older.CreateNewUser("south", "s-1") == nullptr) return 2;
        return Older.Logon("south", "s-1") ? 0 : 3;
      });
  NextMillisecond();
  ASSERT_NE(Manager->CreateNewUser("north", "n-1"), nullptr);
  Other->Release();
  ASSERT_EQ(Other->Wait(), 0);

  std::unique_ptr<Sharevault::TKVMultiUserDBObjectFile> Fresh = OpenDb(Sharevault::DbOpenReadWrite);
  TCoreConfigManager* Saved = Read(*Fresh);
  ASSERT_NE(Saved, nullptr);
  EXPECT_EQ(Saved->StoredUserList().Count(), 3);
  EXPECT_TRUE(Saved->Logon("boss", "b"));
  EXPECT_TRUE(Saved->Logon("north", "n-1"));
  EXPECT_TRUE(Saved->Logon("south", "s-1"));
  // Only the database's first user holds every privilege.
  EXPECT_EQ(Saved->CurrentPrivilages(), 0u);
}

TEST_F(ConfigManagerProcesses, ANameMadeByBothAtOnceIsMadeOnce) {
  auto Other = OlderCopyInAnotherProcess<TCoreConfigManager>(
      ManagerNo, [](TCoreConfigManager& Older, Sharevault::TKVMultiUserDBObjectFile&) {
        return MessageOf([&] { Older.CreateNewUser("south", "other"); }) ==
                       "User SOUTH Already Exists"
                   ? 0
                   : 2;
      });
  NextMillisecond();
  ASSERT_NE(Manager->CreateNewUser("south", "s-1"), nullptr);
  Other->Release();
  ASSERT_EQ(Other->Wait(), 0);

  std::unique_ptr<Sharevault::TKVMultiUserDBObjectFile> Fresh = OpenDb(Sharevault::DbOpenReadWrite);
  TCoreConfigManager* Saved = Read(*Fresh);
  ASSERT_NE(Saved, nullptr);
  EXPECT_EQ(Saved->StoredUserList().Count(), 2);
  // The record the other process made for the name went again.
  EXPECT_EQ(StoredUsers(*Fresh), 2);
  EXPECT_TRUE(Saved->Logon("south", "s-1"));
  EXPECT_FALSE(Saved->Logon("south", "other"));
}

TEST_F(ConfigManagerProcesses, AUserWhoseListCannotBeSavedIsNotMade) {
  // The other process holds the manager's record lock until told.
  auto Holder = LockedByAnotherProcess(ManagerNo);
  const int Users = StoredUsers(*Db);
  Platform::SetDelay([](std::int64_t) {});
  EXPECT_EQ(Manager->CreateNewUser("south", "s-1"), nullptr);
  Platform::SetDelay(nullptr);
  EXPECT_EQ(StoredUsers(*Db), Users);
  EXPECT_FALSE(Manager->Logon("south", "s-1"));
  Holder->Release();
  ASSERT_EQ(Holder->Wait(), 0);
  EXPECT_NE(Manager->CreateNewUser("south", "s-1"), nullptr);
  EXPECT_TRUE(Manager->Logon("south", "s-1"));
}

// A raised mandatory level that cannot be saved stops the log-on: older software would
// otherwise go on writing to the database.
TEST_F(ConfigManagerProcesses, ARaisedMandatoryLevelThatCannotBeSavedStopsTheLogOn) {
  Manager->SetLastMandatorySoftware(21000);
  ASSERT_TRUE(Manager->SaveToDb());
  NextMillisecond();
  auto Holder = LockedByAnotherProcess(ManagerNo);
  Ui.Messages->Answer(UiSeam::idYes);
  Ui.Messages->Answer(UiSeam::idNo);
  Platform::SetDelay([](std::int64_t) {});
  EXPECT_EQ(MessageOf([&] { Manager->Logon("boss", "b"); }),
            "Unable to Save the Mandatory Update Status - Record may be locked by other user");
  Platform::SetDelay(nullptr);
  Holder->Release();
  ASSERT_EQ(Holder->Wait(), 0);
  EXPECT_EQ(Manager->LastMandatorySoftware(), 21000);
  // Asked again once the manager is free, the level is saved and the log-on goes on.
  Ui.Messages->Answer(UiSeam::idYes);
  Ui.Messages->Answer(UiSeam::idNo);
  EXPECT_TRUE(Manager->Logon("boss", "b"));
  std::unique_ptr<Sharevault::TKVMultiUserDBObjectFile> Fresh = OpenDb(Sharevault::DbOpenReadWrite);
  TCoreConfigManager* Saved = Read(*Fresh);
  ASSERT_NE(Saved, nullptr);
  EXPECT_EQ(Saved->LastMandatorySoftware(), 21509);
}

}  // namespace
