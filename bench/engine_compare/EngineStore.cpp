// The engine as engine_compare runs it (not built yet: saving and reading objects by number).

#include <stdexcept>

#include "BenchStore.h"

namespace EngineCompare {

std::unique_ptr<TBenchStore> MakeEngineStore() {
  throw std::runtime_error("engine: object saves and reads by number are not built yet");
}

}  // namespace EngineCompare
