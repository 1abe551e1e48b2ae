// SQLite as engine_compare runs it: one table (id INTEGER PRIMARY KEY, data BLOB) in WAL
// mode, synchronous OFF or NORMAL, prepared statements, each statement its own transaction
// (autocommit), and a busy time-out of 60 s so that writers of several processes queue for
// the one write lock instead of failing.

#include <stdexcept>

#include <sqlite3.h>

#include "BenchStore.h"

namespace EngineCompare {
namespace {

constexpr int BusyTimeoutMs = 60000;

class TSqliteStore : public TBenchStore {
 public:
  explicit TSqliteStore(bool SynchronousNormal) : FNormal(SynchronousNormal) {}
  ~TSqliteStore() override { Close(); }

  std::string Name() const override { return FNormal ? "sqlite-normal" : "sqlite-off"; }

  void Open(const TStorePlace& Place, bool Create) override {
    const std::string File = Place.Folder + "/bench.sqlite";
    // NOMUTEX drops SQLite's lock on the connection, so this handle and its statements may be used
    // by one thread at a time.
    int Flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (Create) Flags |= SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(File.c_str(), &FDb, Flags, nullptr) != SQLITE_OK) Fail("open");
    sqlite3_busy_timeout(FDb, BusyTimeoutMs);
    Exec("PRAGMA journal_mode=WAL");
    // WAL mode stays with the database file, but the synchronous setting belongs to the connection
    // and has to be given at every open.
    Exec(FNormal ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=OFF");
    if (Create) Exec("CREATE TABLE IF NOT EXISTS objects (id INTEGER PRIMARY KEY, data BLOB)");
    // Preparing a statement looks up its table, so this must follow the CREATE; an open without
    // Create relies on the table being there already.
    FInsert = Compile("INSERT INTO objects (data) VALUES (?1)");
    FSelect = Compile("SELECT data FROM objects WHERE id = ?1");
    FUpdate = Compile("UPDATE objects SET data = ?2 WHERE id = ?1");
  }

  void Close() override {
    for (sqlite3_stmt** Statement : {&FInsert, &FSelect, &FUpdate}) {
      // Statements go before the connection, since sqlite3_close refuses while one is still open.
      // Finalizing null does nothing, so Close may run again from the destructor.
      sqlite3_finalize(*Statement);
      *Statement = nullptr;
    }
    if (FDb != nullptr) sqlite3_close(FDb);
    FDb = nullptr;
  }

  std::int64_t New(const std::string& Payload) override {
    Bind(FInsert, 1, Payload);
    Step(FInsert, "insert");
    // The insert names no id, so SQLite picks it. The last rowid is kept per connection, so
    // inserts by other processes cannot change the answer.
    return sqlite3_last_insert_rowid(FDb);
  }

  void Update(std::int64_t Number, const std::string& Payload) override {
    sqlite3_bind_int64(FUpdate, 1, Number);
    Bind(FUpdate, 2, Payload);
    Step(FUpdate, "update");
    // An UPDATE that matches no row still ends in SQLITE_DONE; only the change count shows that
    // the number was unknown.
    if (sqlite3_changes(FDb) != 1) throw std::runtime_error(Name() + ": update found no row");
  }

  void Read(std::int64_t Number, std::string& Out) override {
    sqlite3_bind_int64(FSelect, 1, Number);
    const int Rc = sqlite3_step(FSelect);
    Out.clear();
    if (Rc == SQLITE_ROW) {
      const auto* Bytes = static_cast<const char*>(sqlite3_column_blob(FSelect, 0));
      // The blob belongs to the statement and is valid only until the next step or reset, hence
      // the copy before the reset below.
      Out.assign(Bytes, static_cast<std::size_t>(sqlite3_column_bytes(FSelect, 0)));
    } else if (Rc != SQLITE_DONE) {
      sqlite3_reset(FSelect);
      Fail("select");
    }
    // Resetting ends the read transaction; a statement left on its row would keep an old WAL
    // snapshot open.
    sqlite3_reset(FSelect);
  }

 private:
  [[noreturn]] void Fail(const std::string& What) {
    // SQLite usually returns a handle even when the open fails, so its message can be read here
    // and Close still has to release it.
    throw std::runtime_error(Name() + ": " + What + ": " +
                             (FDb != nullptr ? sqlite3_errmsg(FDb) : "no database"));
  }
  void Exec(const char* Sql) {
    if (sqlite3_exec(FDb, Sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(Sql);
  }
  sqlite3_stmt* Compile(const char* Sql) {
    sqlite3_stmt* Statement = nullptr;
    if (sqlite3_prepare_v2(FDb, Sql, -1, &Statement, nullptr) != SQLITE_OK) Fail(Sql);
    return Statement;
  }
  void Bind(sqlite3_stmt* Statement, int Slot, const std::string& Payload) {
    // SQLITE_STATIC makes SQLite use the caller's bytes without a copy, so Payload must live until
    // Step has run.
    sqlite3_bind_blob(Statement, Slot, Payload.data(), static_cast<int>(Payload.size()),
                      SQLITE_STATIC);
  }
  void Step(sqlite3_stmt* Statement, const char* What) {
    const int Rc = sqlite3_step(Statement);
    // Reset and clearing come before the result is checked, so the statement is reusable after a
    // failure too and keeps no pointer to the caller's payload.
    sqlite3_reset(Statement);
    sqlite3_clear_bindings(Statement);
    if (Rc != SQLITE_DONE) Fail(What);
  }

  bool FNormal;
  sqlite3* FDb = nullptr;
  sqlite3_stmt* FInsert = nullptr;
  sqlite3_stmt* FSelect = nullptr;
  sqlite3_stmt* FUpdate = nullptr;
};

}  // namespace

std::unique_ptr<TBenchStore> MakeSqliteStore(bool SynchronousNormal) {
  return std::make_unique<TSqliteStore>(SynchronousNormal);
}

std::string SqliteVersion() { return sqlite3_libversion(); }

}  // namespace EngineCompare
