/*
 * Hands out one process-wide settings object.
 */
#include "Sharevault/EngineConfig.h"

namespace Sharevault {

TEngineConfig& EngineConfig() {
  // Built on first call, so static initialisers elsewhere can use it.
  static TEngineConfig Config;
  return Config;
}

}  // namespace Sharevault
