#pragma once
// Start-up of the business object base. The application calls it once, after the engine's
// start-up and the registration of its stored classes, before any file or persistent object
// of the business layer is made:
//
//   Keepsake::KeepsakeStartUp();
//   Sharevault::SharevaultStartUp();
//   KvDbGeneralBaseObjs::KvDbGeneralBaseObjsStartUp();  // data version 21900, lowest 18000
//
// It sets the process-wide data version (which can be set only once per process); a second
// call does nothing. The unit's shut-down has nothing to do.
// Threads: at start-up, on one thread. Throws what Keepsake::SetCurrentVersion throws when
// another unit set the version first.

#include <cstdint>

namespace KvDbGeneralBaseObjs {

inline constexpr std::uint16_t BusinessCurrentVersion = 21900;
inline constexpr std::uint16_t BusinessLowestVersion = 18000;

void KvDbGeneralBaseObjsStartUp();

}  // namespace KvDbGeneralBaseObjs
