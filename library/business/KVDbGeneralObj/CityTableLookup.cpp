// The installed finder of a database's city table.

#include "KVDbGeneralObj/CityTableLookup.h"

#include <utility>

namespace KVDbGeneralObj {

namespace {

TCityTableFinder& Finder() {
  static TCityTableFinder Installed;
  return Installed;
}

}  // namespace

void SetCityTableFinder(TCityTableFinder NewFinder) { Finder() = std::move(NewFinder); }

TCityTableLookup* FindCityTable(Sharevault::TKVMultiUserDBObjectFile* Db) {
  if (Db == nullptr || !Finder()) return nullptr;
  return Finder()(Db);
}

}  // namespace KVDbGeneralObj
