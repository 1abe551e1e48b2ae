/*
 * Routes questions about a database to the installed answerer or, without one, to a built-in one
 * that keeps no state and casts the database it is handed on each call.
 */
#include "KVDbGeneralObj/AddressDbSettings.h"

#include "KVDbGeneralObj/TAddressDb.h"
#include "KVDbGeneralObj/TCoreConfigManager.h"

namespace KVDbGeneralObj {

namespace {

// The answers of a TAddressDb: its own properties, and its first stored configuration manager.
class TAddressDbAnswers : public TAddressDbSettings {
 public:
  bool IsAddressDatabase(Sharevault::TKVMultiUserDBObjectFile* Db) override {
    // A null Db casts to nullptr as well, so it counts as no address database.
    return dynamic_cast<TAddressDb*>(Db) != nullptr;
  }
  TCoreConfigManager* ConfigurationObj(Sharevault::TKVMultiUserDBObjectFile* Db) override {
    auto* AddressDb = dynamic_cast<TAddressDb*>(Db);
    if (AddressDb == nullptr) return nullptr;
    if (TCoreConfigManager* Cached = AddressDb->CachedConfigurationObj()) return Cached;
    // GetConfigurationObj would store a new manager where none is found; this lookup only reads,
    // and leaves the cache unfilled, so the next call searches again.
    return dynamic_cast<TCoreConfigManager*>(
        Db->FirstStoredOnFile(TCoreConfigManager::ClassRef(), true));
  }
  Bytewell::AnsiString DefaultAdminUserName(Sharevault::TKVMultiUserDBObjectFile* Db) override {
    auto* AddressDb = dynamic_cast<TAddressDb*>(Db);
    return AddressDb != nullptr ? AddressDb->DefaultAdminUserName : Bytewell::AnsiString();
  }
  Bytewell::AnsiString DefaultAdminInitialPassword(
      Sharevault::TKVMultiUserDBObjectFile* Db) override {
    auto* AddressDb = dynamic_cast<TAddressDb*>(Db);
    return AddressDb != nullptr ? AddressDb->DefaultAdminInitialPassword : Bytewell::AnsiString();
  }
  bool SupressMandatoryCheck(Sharevault::TKVMultiUserDBObjectFile* Db) override {
    auto* AddressDb = dynamic_cast<TAddressDb*>(Db);
    return AddressDb != nullptr && AddressDb->SupressMandatoryCheck;
  }
};

TAddressDbSettings* GInstalled = nullptr;

}  // namespace

// A second install replaces the first; nothing is stacked or restored.
void InstallAddressDbSettings(TAddressDbSettings* Settings) { GInstalled = Settings; }

TAddressDbSettings& AddressDbSettings() {
  static TAddressDbAnswers Default;
  // Chosen anew at each call: a reference kept across an install still reaches the earlier
  // answerer.
  return GInstalled != nullptr ? *GInstalled : Default;
}

}  // namespace KVDbGeneralObj
