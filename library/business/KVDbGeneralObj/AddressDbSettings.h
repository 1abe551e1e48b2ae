#pragma once
// What the users and the configuration manager ask of the address database that holds them:
// whether a database is one (users are renamed through its configuration manager), that
// manager, the default administrator's name and initial password, and whether the mandatory
// software question is suppressed. By default a TAddressDb answers from its properties (its
// manager: the one it has cached, else the first one stored, never made here); any other
// database is no address database, has no default administrator (so none is ever created)
// and is asked the question. Tests and applications may install other answers.
//
// The default administrator's credentials are the application's settings: no name or password
// is built into the library.
//
// Not owned: the installer keeps its object alive while installed. Threads: GUI thread only.

#include "Bytewell/AnsiString.h"

namespace Sharevault {
class TKVMultiUserDBObjectFile;
}

namespace KVDbGeneralObj {

class TCoreConfigManager;

class TAddressDbSettings {
 public:
  virtual ~TAddressDbSettings() = default;
  virtual bool IsAddressDatabase(Sharevault::TKVMultiUserDBObjectFile* Db) = 0;
  // The database's configuration manager (not owned); nullptr when it has none.
  virtual TCoreConfigManager* ConfigurationObj(Sharevault::TKVMultiUserDBObjectFile* Db) = 0;
  // Empty: no default administrator is configured.
  virtual Bytewell::AnsiString DefaultAdminUserName(Sharevault::TKVMultiUserDBObjectFile* Db) = 0;
  virtual Bytewell::AnsiString DefaultAdminInitialPassword(
      Sharevault::TKVMultiUserDBObjectFile* Db) = 0;
  virtual bool SupressMandatoryCheck(Sharevault::TKVMultiUserDBObjectFile* Db) = 0;
};

// Installs Settings (nullptr: back to the defaults).
void InstallAddressDbSettings(TAddressDbSettings* Settings);
TAddressDbSettings& AddressDbSettings();

}  // namespace KVDbGeneralObj
