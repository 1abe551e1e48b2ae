/*
 * Ties the stores' names to their factories: StoreNames lists them and MakeStore builds the one
 * named or throws, so a new store needs an entry in both.
 */
#include <stdexcept>

#include "BenchStore.h"

namespace EngineCompare {

std::vector<std::string> StoreNames() {
  return {"engine", "sqlite-off", "sqlite-normal", "lmdb", "floor"};
}

std::unique_ptr<TBenchStore> MakeStore(const std::string& Name) {
  if (Name == "engine") return MakeEngineStore();
  if (Name == "sqlite-off") return MakeSqliteStore(false);
  if (Name == "sqlite-normal") return MakeSqliteStore(true);
  if (Name == "lmdb") return MakeLmdbStore();
  if (Name == "floor") return MakeFloorStore();
  throw std::invalid_argument("unknown store " + Name);
}

}  // namespace EngineCompare
