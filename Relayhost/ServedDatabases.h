#pragma once
// The databases the server serves, and the sessions it keeps on them.
//
// A client names its database by a path of its own; only the bare name counts (NAME, in
// capitals, a key of the access rights' [DATABASES]), and it stands for exactly one file
// <NAME>.VDB in the served folders, its name matched without regard to case. A name found in
// no folder, or more than once, serves nothing: the client's path is never opened.
//
// TServedDatabase: one open database (a TRemoteDb opened in mode 16) with the mutex under
// which every handler and timer call on it runs, and its pool of session objects. Sessions
// that end give their object back, so the pool, not the database, grows with the number of
// clients, and never past MaxSessions.
//
// TDatabaseRegistry: the open databases by name, counted: a database opens with its first
// session and closes when its last one ends (or at CloseAll).
//
// Threads: the registry is thread-safe. A TServedDatabase's Db and Pool are touched only by
// the holder of its Mutex. Open raises the engine's exceptions when the database cannot be
// opened.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Sharevault/EngineClasses.h"
#include "Wirepact/RemoteDb.h"

namespace Relayhost {

enum class TLookup { Found, Missing, Ambiguous };

// Looks for the one data file of BareName in Folders; Path is set when Found.
TLookup FindServedDatabase(const std::vector<std::string>& Folders, const std::string& BareName,
                           std::string& Path);

inline constexpr int MaxSessions = 64;

class TSessionPool {
 public:
  TSessionPool() = default;
  TSessionPool(const TSessionPool&) = delete;
  TSessionPool& operator=(const TSessionPool&) = delete;

  // A session object for a new session (nullptr when MaxSessions are in use).
  Sharevault::TKVSessionObj* Take();
  void Give(Sharevault::TKVSessionObj* Session);
  int InUse() const;

 private:
  std::vector<std::unique_ptr<Sharevault::TKVSessionObj>> FObjects;
  std::vector<bool> FInUse;
};

class TServedDatabase {
 public:
  TServedDatabase(std::string Name, std::string Path)
      : FName(std::move(Name)), FPath(std::move(Path)) {}
  ~TServedDatabase();
  TServedDatabase(const TServedDatabase&) = delete;
  TServedDatabase& operator=(const TServedDatabase&) = delete;

  // Opens the database and gives up every lock its session objects kept from an earlier run
  // of a server.
  void Open();

  const std::string& Name() const { return FName; }
  const std::string& Path() const { return FPath; }

  std::mutex Mutex;
  Wirepact::TRemoteDb Db;
  TSessionPool Pool;
  // The day (whole date) the log was last looked at for rolling; under Mutex.
  double LogCheckedOn = 0;

 private:
  std::string FName;
  std::string FPath;
};

class TDatabaseRegistry {
 public:
  // Called with each database once it is open, before its first session uses it.
  using TOpened = std::function<void(TServedDatabase&)>;
  explicit TDatabaseRegistry(TOpened OnOpened = {}) : FOnOpened(std::move(OnOpened)) {}

  // The open database Name (opened from Path when it is not open yet), counted once more.
  std::shared_ptr<TServedDatabase> Acquire(const std::string& Name, const std::string& Path);
  // Counts a use of Database down; the last one closes it. Returns true when it was closed.
  bool Release(const std::shared_ptr<TServedDatabase>& Database);
  // The databases open now.
  std::vector<std::shared_ptr<TServedDatabase>> OpenDatabases() const;
  // Closes every database still open, whatever its count.
  std::vector<std::string> CloseAll();

 private:
  struct TEntry {
    std::shared_ptr<TServedDatabase> Database;
    int Uses = 0;
  };
  mutable std::mutex FMutex;
  std::map<std::string, TEntry> FOpen;
  TOpened FOnOpened;
};

}  // namespace Relayhost
