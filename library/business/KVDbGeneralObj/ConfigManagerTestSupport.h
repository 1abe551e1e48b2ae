#pragma once
// Test support of users and the configuration manager: the address database's answers set by
// the test, a fast password hash, and stored-form builders.

#include <string>
#include <vector>

#include "KVDbGeneralObj/AddressDbSettings.h"
#include "KVDbGeneralObj/KVDbGeneralObjTestSupport.h"
#include "KVDbGeneralObj/TCoreConfigManager.h"
#include "KVDbGeneralObj/TKVConfigBaseObj.h"
#include "Platform/Clock.h"
#include "Sharevault/EngineConfig.h"
#include "UiSeam/UiServices.h"

namespace KVDbGeneralObjTesting {

using KVDbGeneralObj::TCoreConfigManager;
using KVDbGeneralObj::TKVConfigBaseObj;

// The address database's answers, as a test sets them.
class TTestAddressDbSettings : public KVDbGeneralObj::TAddressDbSettings {
 public:
  bool IsAddressDatabase(Sharevault::TKVMultiUserDBObjectFile*) override { return AddressDb; }
  TCoreConfigManager* ConfigurationObj(Sharevault::TKVMultiUserDBObjectFile*) override {
    return Manager;
  }
  AnsiString DefaultAdminUserName(Sharevault::TKVMultiUserDBObjectFile*) override {
    return AdminName;
  }
  AnsiString DefaultAdminInitialPassword(Sharevault::TKVMultiUserDBObjectFile*) override {
    return AdminPassword;
  }
  bool SupressMandatoryCheck(Sharevault::TKVMultiUserDBObjectFile*) override { return Suppress; }

  bool AddressDb = false;
  TCoreConfigManager* Manager = nullptr;
  AnsiString AdminName;
  AnsiString AdminPassword;
  bool Suppress = false;
};

// A string-list record of (text, Int32 value) items: Word 11123, Word count, items, Word 11114.
inline std::string StrIntList(const std::vector<std::pair<std::string, std::int32_t>>& Items) {
  std::string Out = Word(11123) + Word(static_cast<int>(Items.size()));
  for (const auto& [Text, Value] : Items) Out += Str(Text) + Int32(Value);
  return Out + Word(11114);
}
// A byte-string array record, short form: Word 11122, Word n, n x (Word length, bytes), 11112.
inline std::string StrArray(const std::vector<std::string>& Items) {
  std::string Out = Word(11122) + Word(static_cast<int>(Items.size()));
  for (const std::string& Item : Items) Out += Word(static_cast<int>(Item.size())) + Item;
  return Out + Word(11112);
}

// Users and the manager with a database, the headless UI and one hash round per password.
class ConfigManagerTest : public BusinessRecordsTest {
 protected:
  void SetUp() override {
    BusinessRecordsTest::SetUp();
    Sharevault::EngineConfig().PasswordIterations = 1;
    KVDbGeneralObj::InstallAddressDbSettings(&Settings);
    Ui = UiSeam::InstallHeadlessUi();
    Platform::SetClock([this] { return FNow; });
  }
  void TearDown() override {
    Platform::SetClock(nullptr);
    KVDbGeneralObj::InstallAddressDbSettings(nullptr);
    BusinessRecordsTest::TearDown();
  }

  // A stored manager (owned by the database).
  TCoreConfigManager* StoreManager() {
    auto* Manager = new TCoreConfigManager(nullptr, nullptr);
    EXPECT_TRUE(Db->WriteIndexedObject(Manager));
    return Manager;
  }
  void ConfigureAdministrator() {
    Settings.AdminName = "admin";
    Settings.AdminPassword = "Initial-1";
  }

  TTestAddressDbSettings Settings;
  UiSeam::THeadlessUi Ui{};
  Platform::TDateTime FNow = Platform::EncodeDate(2026, 12, 16) + 0.5;
};

}  // namespace KVDbGeneralObjTesting
