#pragma once
// One store under engine_growth: the operations whose cost may grow with the size of a
// database, on the engine, SQLite and LMDB alike. Object i (1 .. N) of a built store carries
// payload bytes and, when it is one of the first Keyed objects, the key KeyText(i) in a
// secondary index. Failures throw std::runtime_error naming the store and what failed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace EngineGrowth {

// The key of object i: 16 bytes that sort apart from the order of the numbers.
std::string KeyText(std::int64_t I);

class TGrowthStore {
 public:
  virtual ~TGrowthStore() = default;
  virtual std::string Name() const = 0;
  // Makes a new store in the empty Folder with Objects objects of Size bytes, the first Keyed
  // of them with keys, as fast as the store allows (untimed), and closes it.
  virtual void Build(const std::string& Folder, std::int64_t Objects, std::int64_t Keyed,
                     std::size_t Size) = 0;
  virtual void Open(const std::string& Folder) = 0;
  virtual void Close() = 0;
  // Saves a new object; Key empty: it has no key.
  virtual void New(const std::string& Payload, const std::string& Key) = 0;
  // Visits every object and reads its payload; how many there were.
  virtual std::int64_t Walk() = 0;
  // The same in the order the store keeps its objects in its files, where it has one of its
  // own (the engine's walk of a class in file order); else Walk.
  virtual std::int64_t WalkInFileOrder() { return Walk(); }
  // Finds the object of Key through the secondary index and reads its payload; false when
  // there is none.
  virtual bool Lookup(const std::string& Key) = 0;
  // Makes ready to change the keys of these objects (the engine reads the objects it will
  // save, as an application holds the objects it changes; untimed).
  virtual void Prepare(const std::vector<std::string>& /*Keys*/) {}
  // Gives the object found by OldKey the key NewKey and saves it.
  virtual void ChangeKey(const std::string& OldKey, const std::string& NewKey) = 0;
  // The file a keyed save writes whole (the engine's index file), empty when there is none.
  virtual std::string KeyListFile(const std::string& /*Folder*/) const { return std::string(); }
};

std::unique_ptr<TGrowthStore> MakeEngineGrowth();
std::unique_ptr<TGrowthStore> MakeSqliteGrowth();
std::unique_ptr<TGrowthStore> MakeLmdbGrowth();

}  // namespace EngineGrowth
