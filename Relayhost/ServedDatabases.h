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

// The session objects of one database. Each is a TKVSessionObj stored in the database, so
// that its object number names the session where the control object records the holder of
// the whole-database lock. The pool keeps its own instances (not the database's cached ones,
// which a reset of the index list frees), each with a handle on its number.
class TSessionPool {
 public:
  TSessionPool() = default;
  TSessionPool(const TSessionPool&) = delete;
  TSessionPool& operator=(const TSessionPool&) = delete;

  // Takes the session objects stored by earlier runs (their numbers) into the pool, up to
  // MaxSessions of them, so that the database does not grow with every run.
  void Adopt(Wirepact::TRemoteDb& Db, const std::vector<std::int32_t>& Numbers);
  // A session object for a new session: a free one, else one newly stored in Db; nullptr when
  // MaxSessions are in use. Raises the engine's failures to store one.
  Sharevault::TKVSessionObj* Take(Wirepact::TRemoteDb& Db);
  void Give(Sharevault::TKVSessionObj* Session);
  int InUse() const;
  int Size() const { return static_cast<int>(FSlots.size()); }

 private:
  struct TSlot {
    // Declared first, so destroyed last: the object detaches itself from it when it goes.
    std::unique_ptr<Sharevault::TKVIndexObject> Handle;
    std::unique_ptr<Sharevault::TKVSessionObj> Object;
    bool InUse = false;
  };
  void AddSlot(Wirepact::TRemoteDb& Db, std::unique_ptr<Sharevault::TKVSessionObj> Object,
               std::int32_t Number);

  std::vector<TSlot> FSlots;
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
