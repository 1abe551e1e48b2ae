// SQLite as user_day runs it: one table contacts (id INTEGER PRIMARY KEY, name TEXT, email TEXT,
// data BLOB) with an index on name and one on email, WAL mode, synchronous NORMAL or OFF,
// prepared statements. The load is one transaction of inserts; every other statement is its
// own transaction (autocommit): a lookup is a select by name or by email, an e-mail change
// `UPDATE contacts SET email = new WHERE email = old` with the row read first by the same
// select as a lookup (as the engine's change finds its contact), a new contact an insert.

#include <stdexcept>

#include <sqlite3.h>

#include "DayStore.h"

namespace UserDay {
namespace {

class TSqliteDay : public TDayStore {
 public:
  explicit TSqliteDay(bool SynchronousNormal) : FNormal(SynchronousNormal) {}
  ~TSqliteDay() override { Close(); }
  std::string Name() const override { return FNormal ? "sqlite-normal" : "sqlite-off"; }

  void Create(const std::string& Folder) override {
    Connect(Folder, SQLITE_OPEN_CREATE);
    Exec("CREATE TABLE contacts (id INTEGER PRIMARY KEY, name TEXT, email TEXT, data BLOB)");
    Exec("CREATE INDEX contacts_name ON contacts (name)");
    Exec("CREATE INDEX contacts_email ON contacts (email)");
    Prepare();
  }

  void Open(const std::string& Folder) override {
    Connect(Folder, 0);
    Prepare();
  }

  void Close() override {
    for (sqlite3_stmt** Statement : {&FInsert, &FByName, &FByEmail, &FChange}) {
      sqlite3_finalize(*Statement);
      *Statement = nullptr;
    }
    if (FDb != nullptr) sqlite3_close(FDb);
    FDb = nullptr;
  }

  void Load(std::int64_t Count) override {
    Exec("BEGIN");
    for (std::int64_t I = 0; I < Count; ++I) New(I);
    Exec("COMMIT");
  }

  bool Lookup(const std::string& Key, bool ByEmail, TContact& Found) override {
    sqlite3_stmt* Select = ByEmail ? FByEmail : FByName;
    Bind(Select, 1, Key);
    const int Rc = sqlite3_step(Select);
    if (Rc == SQLITE_ROW) {
      Found.Name = Column(Select, 0);
      Found.Email = Column(Select, 1);
      Found.Data = Column(Select, 2);
    }
    sqlite3_reset(Select);
    if (Rc != SQLITE_ROW && Rc != SQLITE_DONE) Fail("select");
    return Rc == SQLITE_ROW;
  }

  void ChangeEmail(const std::string& OldEmail, const std::string& NewEmail,
                   TContact& Found) override {
    Found = TContact();
    if (!Lookup(OldEmail, true, Found)) return;
    Bind(FChange, 1, OldEmail);
    Bind(FChange, 2, NewEmail);
    Step(FChange, "update");
    if (sqlite3_changes(FDb) != 1) Fail("update changed " + std::to_string(sqlite3_changes(FDb)));
  }

  void New(std::int64_t I) override {
    const std::string Name = ContactName(I);
    const std::string Email = ContactEmail(I, 0);
    const std::string Data = ContactData(I);
    Bind(FInsert, 1, Name);
    Bind(FInsert, 2, Email);
    sqlite3_bind_blob(FInsert, 3, Data.data(), static_cast<int>(Data.size()), SQLITE_STATIC);
    Step(FInsert, "insert");
  }

 private:
  void Connect(const std::string& Folder, int Create) {
    const std::string File = Folder + "/day.sqlite";
    if (sqlite3_open_v2(File.c_str(), &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | Create,
                        nullptr) != SQLITE_OK)
      Fail("open");
    Exec("PRAGMA journal_mode=WAL");
    Exec(FNormal ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=OFF");
  }
  void Prepare() {
    FInsert = Compile("INSERT INTO contacts (name, email, data) VALUES (?1, ?2, ?3)");
    FByName = Compile("SELECT name, email, data FROM contacts WHERE name = ?1");
    FByEmail = Compile("SELECT name, email, data FROM contacts WHERE email = ?1");
    FChange = Compile("UPDATE contacts SET email = ?2 WHERE email = ?1");
  }
  [[noreturn]] void Fail(const std::string& What) const {
    throw std::runtime_error(Name() + ": " + What + ": " +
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
  static void Bind(sqlite3_stmt* Statement, int At, const std::string& Text) {
    sqlite3_bind_text(Statement, At, Text.data(), static_cast<int>(Text.size()), SQLITE_TRANSIENT);
  }
  static std::string Column(sqlite3_stmt* Statement, int At) {
    const auto* Bytes = static_cast<const char*>(sqlite3_column_blob(Statement, At));
    return Bytes == nullptr
               ? std::string()
               : std::string(Bytes, static_cast<std::size_t>(sqlite3_column_bytes(Statement, At)));
  }
  void Step(sqlite3_stmt* Statement, const char* What) {
    const int Rc = sqlite3_step(Statement);
    sqlite3_reset(Statement);
    if (Rc != SQLITE_DONE) Fail(What);
  }

  bool FNormal;
  sqlite3* FDb = nullptr;
  sqlite3_stmt* FInsert = nullptr;
  sqlite3_stmt* FByName = nullptr;
  sqlite3_stmt* FByEmail = nullptr;
  sqlite3_stmt* FChange = nullptr;
};

}  // namespace

std::unique_ptr<TDayStore> MakeSqliteDay(bool SynchronousNormal) {
  return std::make_unique<TSqliteDay>(SynchronousNormal);
}

std::unique_ptr<TDayStore> MakeDayStore(const std::string& Name) {
  if (Name == "engine") return MakeEngineDay();
  if (Name == "sqlite-normal") return MakeSqliteDay(true);
  if (Name == "sqlite-off") return MakeSqliteDay(false);
  throw std::invalid_argument("unknown store " + Name);
}

}  // namespace UserDay
