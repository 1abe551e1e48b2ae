#pragma once
// What the edit dialog asks of the application about the database it works on: whether it is
// an address database (only those restrict editing), and the logged-on user's privilege bits.
// The address database installs its own answers; until one is installed no database is an
// address database and every privilege is held, so dialogs edit freely.
//
// Not owned: the installer keeps its object alive while installed. Threads: GUI thread only.

#include <cstdint>

namespace Sharevault {
class TKVMultiUserDBObjectFile;
}

namespace KVGeneralBaseForm {

// Privilege bit 2: the user may enter data.
inline constexpr std::uint32_t DataEntryPrivilege = 4;

class TDataEntryRights {
 public:
  virtual ~TDataEntryRights() = default;
  virtual bool IsAddressDatabase(Sharevault::TKVMultiUserDBObjectFile* Db) = 0;
  // The current user's privileges on Db (0 without a validated user).
  virtual std::uint32_t CurrentPrivilages(Sharevault::TKVMultiUserDBObjectFile* Db) = 0;
};

// Installs Rights (nullptr: back to the default answers).
void InstallDataEntryRights(TDataEntryRights* Rights);
TDataEntryRights& DataEntryRights();

}  // namespace KVGeneralBaseForm
