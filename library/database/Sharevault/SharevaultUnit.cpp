/*
 * Passes the engine's four stored classes to Keepsake in one call and holds the process-wide
 * counter.
 */
#include "Sharevault/SharevaultUnit.h"

#include "Keepsake/ClassRegister.h"
#include "Sharevault/EngineClasses.h"

namespace Sharevault {

void SharevaultStartUp() {
  Keepsake::RegPersistentClasses({&TRemDbControlObj::StaticClass(),
                                  &TDbEmailDetailObj::StaticClass(),
                                  &TDbEmailCoreObj::StaticClass(), &TKVSessionObj::StaticClass()});
}

std::atomic<int>& GlobalDBCounter() {
  // Built on the first call, so static initialisers in other units can already use it.
  static std::atomic<int> Counter{0};
  return Counter;
}

}  // namespace Sharevault
