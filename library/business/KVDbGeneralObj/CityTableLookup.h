#pragma once
// What an address needs of its database's city table: the city-and-postcode text of a suburb
// code, the code of such a text, and the list of known streets. An address finds its table
// through the finder installed here; until one is installed every address answers as one
// without a city table ("<>" in its key, empty suburb texts).
//
// Ownership: the finder answers a table the database holds; an address keeps the pointer but
// never frees it. Threads: the user-interface thread; install the finder at start-up.

#include <cstdint>
#include <functional>

#include "Bytewell/AnsiString.h"

namespace Sharevault {
class TKVMultiUserDBObjectFile;
}

namespace KVDbGeneralObj {

class TKVDbAddressOnly;

class TCityTableLookup {
 public:
  virtual ~TCityTableLookup() = default;
  // City, ", ", postcode of a code; empty for an unknown code.
  virtual Bytewell::AnsiString CityAddress(std::uint32_t ACode) = 0;
  // The code of a city-and-postcode text; 0 when the table does not hold it.
  virtual std::uint32_t CityIndex(const Bytewell::AnsiString& AText) = 0;
  // Adds the address's street to the list of known streets (when the table keeps one); False
  // when the list holding it could not be saved.
  virtual bool AddStreet(TKVDbAddressOnly* AAddress) = 0;
};

using TCityTableFinder = std::function<TCityTableLookup*(Sharevault::TKVMultiUserDBObjectFile* Db)>;

// Installs the finder (nullptr: none, every address is without a city table).
void SetCityTableFinder(TCityTableFinder Finder);
// The city table of Db; nullptr for no database, no finder or no table.
TCityTableLookup* FindCityTable(Sharevault::TKVMultiUserDBObjectFile* Db);

}  // namespace KVDbGeneralObj
