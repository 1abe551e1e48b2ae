#pragma once
// How a remote database comes by its offline support (the background thread and the local
// cache of index lists) without this unit linking the unit that holds it: that unit registers
// its maker at start-up (KVDBOflineThreaded::KVDBOflineThreadedStartUp), and
// TKVMultiUserDBRemote::OfflineObj asks for it here on first use. A program that never
// registers one has no offline support: every index list and file copy then takes the direct
// road on the caller's thread.
//
// The maker is set once at start-up, before any database is opened, and only read afterwards.

#include <functional>
#include <memory>

#include "Sharevault/TOffLineSupportBase.h"

namespace Farvault {

class TKVMultiUserDBRemote;

using TOfflineSupportMaker =
    std::function<std::unique_ptr<Sharevault::TOffLineSupportBase>(TKVMultiUserDBRemote* ADb)>;

// Registers (or, with an empty maker, forgets) the offline support.
void SetOfflineSupportMaker(TOfflineSupportMaker AMaker);
bool OfflineSupportAvailable();
// The offline support for ADb; nullptr when no maker was registered.
std::unique_ptr<Sharevault::TOffLineSupportBase> MakeOfflineSupport(TKVMultiUserDBRemote* ADb);

}  // namespace Farvault
