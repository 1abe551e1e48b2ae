#pragma once
// The databases the server serves, and the sessions it keeps on them.
//
// A client names its database by a path of its own; only the bare name counts (NAME, in
// capitals, a key of the access rights' [DATABASES]), and it stands for exactly one file
// <NAME>.VDB in the served folders, its name matched without regard to case. A name found in
// no folder, or more than once, serves nothing: the client's path is never opened.
//
// TServedDatabase: one served database. Its requests run on database objects of its own, all
// opened in mode 16 on the same files (engines), each used by one thread at a time: requests of
// different sessions run at once on different engines, which exclude each other through the
// files (the register lock, record locks, byte-range locks) exactly as processes do, so that a
// session waiting for another holder's lock holds up no one else. Engines are opened as
// requests find every open one busy, up to MaxEngines. What the engines know of the sessions
// is one TRemoteSessions they share.
//
// An engine that keeps something for a session between its requests (the register lock, a
// bulk update, the hold of an index file) serves that session alone until it gives it up. The
// requests of other sessions that meet what it keeps come to it too meanwhile, so that they
// meet the holder as on one database object instead of waiting on its file: the register-list
// requests ("Lrt", "Rot", "Blt", "Sit") when it keeps the register lock, and those that read
// or write keys ("Rst", "Put", "Dot") when it holds index files but not the register lock.
//
// Its pool of session objects: sessions that end give their object back, so the pool, not the
// database, grows with the number of clients, and never past MaxSessions.
//
// TDatabaseRegistry: the open databases by name, counted: a database opens with its first
// session and closes when its last one ends (or at CloseAll).
//
// Threads: the registry and a TServedDatabase are thread-safe; an engine's database object is
// touched only by the thread that has it (Perform, the timer's tick). Open raises the engine's
// exceptions when the database cannot be opened.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Sharevault/EngineClasses.h"
#include "Wirepact/RemoteDb.h"
#include "Wirepact/RemoteSessions.h"
#include "Wirepact/TransactionData.h"

namespace Relayhost {

enum class TLookup { Found, Missing, Ambiguous };

// Looks for the one data file of BareName in Folders; Path is set when Found.
TLookup FindServedDatabase(const std::vector<std::string>& Folders, const std::string& BareName,
                           std::string& Path);

inline constexpr int MaxSessions = 64;
// 8: as many requests of one database at once as a small server has cores to run them. Each
// engine keeps its own index list of the prime index in memory.
inline constexpr int MaxEngines = 8;

// The session objects of one database. Each is a TKVSessionObj stored in the database, so
// that its object number names the session where the control object records the holder of
// the whole-database lock. The pool keeps its own instances (not the database's cached ones,
// which a reset of the index list frees), each with a handle on its number.
//
// A new number can only be had under the register lock. When no stored object is free and the
// lock cannot be had now (another session keeps it between its requests, or a local process
// holds it), the session gets an object that is not stored: its number is 0, so a lock it takes
// is recorded without a holder, and the lock file alone keeps others out meanwhile. It is not
// kept for later sessions.
class TSessionPool {
 public:
  TSessionPool() = default;
  TSessionPool(const TSessionPool&) = delete;
  TSessionPool& operator=(const TSessionPool&) = delete;

  // Takes the session objects stored by earlier runs (their numbers) into the pool, up to
  // MaxSessions of them, so that the database does not grow with every run. Db is the
  // database the pool's handles belong to; it outlives the pool.
  void Adopt(Wirepact::TRemoteDb& Db, const std::vector<std::int32_t>& Numbers);
  // A session object for a new session: a free one, else (when MayStore) one newly stored
  // through Db, else one not stored; nullptr when MaxSessions are in use. Why a new one could
  // not be stored goes into Note.
  Sharevault::TKVSessionObj* Take(Wirepact::TRemoteDb& Db, bool MayStore, std::string& Note);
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
  void AddSlot(std::unique_ptr<Sharevault::TKVSessionObj> Object, std::int32_t Number);
  Sharevault::TKVSessionObj* Store(Wirepact::TRemoteDb& Db);

  Wirepact::TRemoteDb* FHandleDb = nullptr;
  std::vector<TSlot> FSlots;
  std::vector<std::unique_ptr<Sharevault::TKVSessionObj>> FUnstored;
};

class TServedDatabase {
 public:
  // Called with each engine once it is open, before it serves a request.
  using TConfigure = std::function<void(Wirepact::TRemoteDb&)>;

  TServedDatabase(std::string Name, std::string Path, TConfigure Configure = {});
  ~TServedDatabase();
  TServedDatabase(const TServedDatabase&) = delete;
  TServedDatabase& operator=(const TServedDatabase&) = delete;

  // Opens the first engine and gives up every lock its session objects kept from an earlier
  // run of a server.
  void Open();

  const std::string& Name() const { return FName; }
  const std::string& Path() const { return FPath; }

  // A session begins: its object (nullptr when MaxSessions are in use), the database's
  // encryption ('E' or 'D') and index state ('S' or 'F') for the handshake reply, and why the
  // session's object could not be stored, if so. Raises the engine's failures.
  struct TStart {
    Sharevault::TKVSessionObj* Object = nullptr;
    char Granted = 'D';
    char IndexState = 'S';
    std::string Note;
  };
  TStart StartSession();
  // A session ends: everything it holds is given up (Wirepact::TRemoteDb::EndSession) and its
  // object goes back to the pool. Never raises.
  void EndSession(Sharevault::TKVSessionObj* Session);

  // The handler of AKind (empty when the database does not perform it).
  Wirepact::TRemoteDb::THandler HandlerFor(Wirepact::TTransactionTypes AKind) const;
  // Runs AHandler on ATxnObj, a request of ASession, on an engine: the one that keeps something
  // for ASession, else a free one (opened when none is free and fewer than MaxEngines are
  // open), waiting for one otherwise. Answers and raises what AHandler does.
  bool Perform(Platform::TObject* ASession, Wirepact::TTransactionTypes AKind,
               const Wirepact::TRemoteDb::THandler& AHandler, Wirepact::TTransactionData& ATxnObj);
  // The timer's work: the lock watch of every engine not busy now (a busy one waits for the
  // next tick), and, once for each new Today, the log rolled when large. True when it rolled.
  bool TimerTick(double Today);
  // The engines open now.
  int EngineCount() const;

 private:
  struct TEngine {
    Wirepact::TRemoteDb Db;
    bool Busy = false;
    // The session it keeps something for between requests; nullptr when none.
    Platform::TObject* KeptFor = nullptr;
    // What it keeps is the register lock (its file, or a bulk update).
    bool KeepsRegisterLock = false;
    // It holds supplementary index files for a session.
    bool HoldsIndexFiles = false;
  };
  class TLease;

  std::unique_ptr<TEngine> OpenEngine();
  TEngine* Acquire(Platform::TObject* ASession, bool ARegisterList, bool AIndexFiles);
  // A forced index rebuild: performed on the first engine with every other one closed.
  bool PerformAlone(Platform::TObject* ASession, const Wirepact::TRemoteDb::THandler& AHandler,
                    Wirepact::TTransactionData& ATxnObj);
  void Release(TEngine* AEngine, Platform::TObject* ASession);

  std::string FName;
  std::string FPath;
  TConfigure FConfigure;
  std::shared_ptr<Wirepact::TRemoteSessions> FSessions;
  mutable std::mutex FMutex;  // the engines' list and their Busy, KeptFor and KeepsRegisterLock
  std::condition_variable FEngineFree;
  int FOpening = 0;
  // Declared before the pool, so destroyed after it: the pool's handles belong to the first.
  std::vector<std::unique_ptr<TEngine>> FEngines;
  std::mutex FNewNumberMutex;  // held by the request whose new object is being numbered
  std::mutex FPoolMutex;
  TSessionPool FPool;
  // The day (whole date) the log was last looked at for rolling.
  double FLogCheckedOn = 0;
};

class TDatabaseRegistry {
 public:
  // Called with each database once it is open, before its first session uses it.
  using TOpened = std::function<void(TServedDatabase&)>;
  explicit TDatabaseRegistry(TOpened OnOpened = {}, TServedDatabase::TConfigure Configure = {})
      : FOnOpened(std::move(OnOpened)), FConfigure(std::move(Configure)) {}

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
  TServedDatabase::TConfigure FConfigure;
};

}  // namespace Relayhost
