// SQLite as engine_growth runs it: one table (id INTEGER PRIMARY KEY, key TEXT, data BLOB)
// with an index on key, WAL mode, synchronous OFF, prepared statements, each statement its own
// transaction. Open is the connection's opening and its first statements prepared (which
// reads the schema); a store is built in one transaction.

#include <stdexcept>

#include <sqlite3.h>

#include "GrowthStore.h"

namespace EngineGrowth {
namespace {

class TSqliteGrowth : public TGrowthStore {
 public:
  ~TSqliteGrowth() override { Close(); }
  std::string Name() const override { return "sqlite-off"; }

  // The explicit transaction takes in the inserts that New would otherwise commit one by one. In a
  // new table the ids come out as 1 to Objects.
  void Build(const std::string& Folder, std::int64_t Objects, std::int64_t Keyed,
             std::size_t Size) override {
    Open(Folder);
    Exec("BEGIN");
    const std::string Payload(Size, 'p');
    for (std::int64_t I = 1; I <= Objects; ++I) {
      New(Payload, I <= Keyed ? KeyText(I) : std::string());
    }
    Exec("COMMIT");
    Close();
  }

  void Open(const std::string& Folder) override {
    const std::string File = Folder + "/growth.sqlite";
    // SQLITE_OPEN_NOMUTEX leaves out the connection's lock, so only one thread at a time may use
    // it.
    const int Flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(File.c_str(), &FDb, Flags, nullptr) != SQLITE_OK) Fail("open");
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=OFF");
    // The table must exist before the statements below are compiled, as SQLite checks names
    // against the schema then. IF NOT EXISTS lets the same path serve a new store and a built one.
    Exec("CREATE TABLE IF NOT EXISTS objects (id INTEGER PRIMARY KEY, key TEXT, data BLOB)");
    Exec("CREATE INDEX IF NOT EXISTS objects_key ON objects (key)");
    FInsert = Compile("INSERT INTO objects (key, data) VALUES (?1, ?2)");
    FLookup = Compile("SELECT data FROM objects WHERE key = ?1");
    FChange = Compile("UPDATE objects SET key = ?2 WHERE key = ?1");
    FWalk = Compile("SELECT id, data FROM objects ORDER BY id");
  }

  void Close() override {
    // Statements go first: sqlite3_close refuses to close a connection that still has some.
    // Finalizing a null pointer does nothing, so closing again, as the destructor does after
    // Build, is allowed.
    for (sqlite3_stmt** Statement : {&FInsert, &FLookup, &FChange, &FWalk}) {
      sqlite3_finalize(*Statement);
      *Statement = nullptr;
    }
    if (FDb != nullptr) sqlite3_close(FDb);
    FDb = nullptr;
  }

  void New(const std::string& Payload, const std::string& Key) override {
    // Bound values survive a reset, so the key is set on each call; otherwise an object without
    // one would take the previous key. NULL equals nothing in SQL, so no lookup finds such a row.
    if (Key.empty()) {
      sqlite3_bind_null(FInsert, 1);
    } else {
      Bind(FInsert, 1, Key);
    }
    sqlite3_bind_blob(FInsert, 2, Payload.data(), static_cast<int>(Payload.size()),
                      SQLITE_TRANSIENT);
    Step(FInsert, "insert");
  }

  std::int64_t Walk() override {
    std::int64_t Count = 0;
    for (;;) {
      const int Rc = sqlite3_step(FWalk);
      if (Rc == SQLITE_DONE) break;
      if (Rc != SQLITE_ROW || sqlite3_column_bytes(FWalk, 1) <= 0) Fail("walk");
      ++Count;
    }
    // Without the reset the statement would keep its read open after a walk.
    sqlite3_reset(FWalk);
    return Count;
  }

  bool Lookup(const std::string& Key) override {
    Bind(FLookup, 1, Key);
    const int Rc = sqlite3_step(FLookup);
    // Read before the reset, which makes the column values invalid. One row is enough, so the
    // statement is usually left before its end and must be reset before the next Bind.
    const bool Found = Rc == SQLITE_ROW && sqlite3_column_bytes(FLookup, 0) > 0;
    sqlite3_reset(FLookup);
    return Found;
  }

  void ChangeKey(const std::string& OldKey, const std::string& NewKey) override {
    Bind(FChange, 1, OldKey);
    Bind(FChange, 2, NewKey);
    Step(FChange, "update");
    // An UPDATE that matches no row still ends in SQLITE_DONE, so only the count shows a missing
    // key. Two rows under one key fail as well.
    if (sqlite3_changes(FDb) != 1) Fail("update found no row");
  }

 private:
  [[noreturn]] void Fail(const std::string& What) const {
    throw std::runtime_error("sqlite: " + What + ": " +
                             (FDb != nullptr ? sqlite3_errmsg(FDb) : "no connection"));
  }
  void Exec(const char* Sql) {
    if (sqlite3_exec(FDb, Sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(Sql);
  }
  sqlite3_stmt* Compile(const char* Sql) {
    sqlite3_stmt* Statement = nullptr;
    if (sqlite3_prepare_v2(FDb, Sql, -1, &Statement, nullptr) != SQLITE_OK) Fail(Sql);
    return Statement;
  }
  // Parameters count from 1. SQLITE_TRANSIENT has SQLite copy the text, so the caller's string may
  // go away before the step.
  static void Bind(sqlite3_stmt* Statement, int At, const std::string& Text) {
    sqlite3_bind_text(Statement, At, Text.data(), static_cast<int>(Text.size()), SQLITE_TRANSIENT);
  }
  // For statements that return no rows. The reset comes before the check, so the statement is
  // ready for its next use even when this one throws.
  void Step(sqlite3_stmt* Statement, const char* What) {
    const int Rc = sqlite3_step(Statement);
    sqlite3_reset(Statement);
    if (Rc != SQLITE_DONE) Fail(What);
  }

  // The statements belong to this connection and are valid only between Open and Close.
  sqlite3* FDb = nullptr;
  sqlite3_stmt* FInsert = nullptr;
  sqlite3_stmt* FLookup = nullptr;
  sqlite3_stmt* FChange = nullptr;
  sqlite3_stmt* FWalk = nullptr;
};

}  // namespace

std::unique_ptr<TGrowthStore> MakeSqliteGrowth() { return std::make_unique<TSqliteGrowth>(); }

}  // namespace EngineGrowth
