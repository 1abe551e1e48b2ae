#pragma once
// One database under test, as engine_compare drives it: the same per-object operations on
// the engine, SQLite, LMDB and the floor. Each operation is its own save or transaction.
//
// A store object belongs to one process: it is made and opened in the process that uses it
// (the multi-process workloads make one in each child, after the fork) and closed there.
// Failures throw std::runtime_error naming the store and what failed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace EngineCompare {

// Where a store lives and which share of new numbers a process may take (the floor hands
// out numbers from fixed ranges, as it has no allocator of its own).
struct TStorePlace {
  std::string Folder;  // the store's own folder, made by the caller
  int Process = 0;     // 0 .. Processes - 1
  int Processes = 1;
  std::int64_t NewPerProcess = 0;  // the most new objects one process makes in this opening
  std::size_t SmallPayload = 0;    // the size of a new object's payload
  std::size_t MaxPayload = 0;      // the largest payload any workload saves
};

class TBenchStore {
 public:
  virtual ~TBenchStore() = default;
  // Its name as the tables print it.
  virtual std::string Name() const = 0;
  // Opens the store, creating it when Create is set (then the folder is empty).
  virtual void Open(const TStorePlace& Place, bool Create) = 0;
  virtual void Close() = 0;
  // Saves a new object; its number.
  virtual std::int64_t New(const std::string& Payload) = 0;
  // Makes ready to save these existing objects: the engine saves objects it holds, so it
  // reads them here (untimed), as an application holds the objects it changes.
  virtual void Prepare(const std::vector<std::int64_t>& /*Numbers*/) {}
  // Saves an existing object with new content (of its size or larger).
  virtual void Update(std::int64_t Number, const std::string& Payload) = 0;
  // Reads an object's content from the files into Out (an empty Out: no such object).
  virtual void Read(std::int64_t Number, std::string& Out) = 0;
  // A read that may be served from what this process already holds (the engine's held
  // objects); false when the store keeps nothing of its own beyond Read.
  virtual bool HasCachedRead() const { return false; }
  virtual void ReadCached(std::int64_t Number, std::string& Out) { Read(Number, Out); }
  // Whether the platform's system-call counter sees this store's calls (the engine's only).
  virtual bool CountsSystemCalls() const { return false; }
};

// The stores by name: "engine", "sqlite-off", "sqlite-normal", "lmdb", "floor".
std::vector<std::string> StoreNames();
std::unique_ptr<TBenchStore> MakeStore(const std::string& Name);

std::unique_ptr<TBenchStore> MakeEngineStore();
std::unique_ptr<TBenchStore> MakeSqliteStore(bool SynchronousNormal);
std::unique_ptr<TBenchStore> MakeLmdbStore();
std::unique_ptr<TBenchStore> MakeFloorStore();

// Version texts for the report.
std::string SqliteVersion();
std::string LmdbVersion();

}  // namespace EngineCompare
