/*
 * Answers the rights object in use: the installed one or, with none installed, a default that
 * knows no address database and reports every privilege bit set.
 */
#include "KVGeneralBaseForm/DataEntryRights.h"

namespace KVGeneralBaseForm {

namespace {

class TNoAddressDatabases : public TDataEntryRights {
 public:
  bool IsAddressDatabase(Sharevault::TKVMultiUserDBObjectFile*) override { return false; }
  std::uint32_t CurrentPrivilages(Sharevault::TKVMultiUserDBObjectFile*) override {
    return 0xFFFFFFFF;
  }
};

TDataEntryRights* GInstalled = nullptr;

}  // namespace

// The pointer is not owned, so the object must outlive its use here; nullptr brings the default
// back.
void InstallDataEntryRights(TDataEntryRights* Rights) { GInstalled = Rights; }

TDataEntryRights& DataEntryRights() {
  static TNoAddressDatabases Default;
  return GInstalled != nullptr ? *GInstalled : Default;
}

}  // namespace KVGeneralBaseForm
