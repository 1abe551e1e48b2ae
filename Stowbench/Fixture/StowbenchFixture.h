#pragma once
// Databases made by the engine for the maintenance program to read: a stock database of
// objects of three stored classes in three block sizes, some of them deleted, with
// supplementary index files beside it. The program stowbench_fixture makes one for a person
// to open (scripts/stowbench); tests and benchmarks make theirs through the same calls.
//
// Process-wide start-up first (RegisterFixtureClasses, then the data version), as every
// program that stores objects starts. One thread. Throws what the engine throws.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace StowbenchFixture {

// Registers the fixture's stored classes: "TStockItem", "TSupplier", "TStockNote".
void RegisterFixtureClasses();
// A program's whole start-up: the object file's and the engine's units, the fixture's classes,
// and the data version 21900 (lowest 18000) unless one is set.
void StartFixtureUnits();

struct TFixtureObject {
  std::int32_t ObjectNo = 0;
  std::string ClassName;
  std::size_t StreamSize = 0;
  bool Deleted = false;
};

// Makes a new database at Base (no extension) with one object per entry of Sizes (the stream
// size in bytes, at least 4), the classes taken in turn; the objects at the positions listed
// in Deleted are deleted afterwards (block freed, record emptied). The objects in creation
// order.
std::vector<TFixtureObject> MakeDatabase(const std::string& Base,
                                         const std::vector<std::size_t>& Sizes,
                                         const std::vector<std::size_t>& Deleted);

// The object numbers of a database made by MakeIndexedDatabase.
struct TIndexedDatabase {
  std::vector<std::int32_t> Items;
  std::vector<std::int32_t> Suppliers;
  std::vector<std::int32_t> Notes;
  std::int32_t DeletedItem = 0;  // the last item, deleted after the others were saved
};

// Makes a new database at Base as an application would: stored business objects saved
// through the engine (in one bulk update), and two supplementary indexes the engine keeps.
// .VX0 holds each stock item's code ("STK-" and 6 digits from 100000); .VX1 each supplier's
// name ("Supplier:North", "Supplier:South:Depot", "Plain Supplier") and each note's key, which
// holds zero bytes ("W\0i\0d\0e\0", "N\0o\0t\0e\0"). Items' streams fall in three block
// sizes; the last item is deleted at the end, which takes it out of its index.
TIndexedDatabase MakeIndexedDatabase(const std::string& Base, int ItemCount);

// Keys of a supplementary index and the object numbers they lead to.
using TIndexKeys = std::vector<std::pair<std::string, std::int32_t>>;

// Writes Base + Extension (".VX0" ... ".VXZ") as a supplementary index file holding Keys in
// the order given (at most 65535 keys of at most 255 bytes).
void WriteIndexFile(const std::string& Base, const std::string& Extension, const TIndexKeys& Keys);

}  // namespace StowbenchFixture
