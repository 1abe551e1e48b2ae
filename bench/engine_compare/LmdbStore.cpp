// LMDB as engine_compare runs it: one unnamed database keyed by the object number (a native
// 64-bit integer key), MDB_NOSYNC, a 4 GiB map, one write transaction per save, and one read
// transaction reset after each read and renewed before the next. A new object's number is
// the last key plus one, found inside its own write transaction, so that processes adding
// objects at once never take the same number.

#include <stdexcept>

#include <lmdb.h>

#include "BenchStore.h"

namespace EngineCompare {
namespace {

constexpr std::size_t MapSize = std::size_t{4} << 30;

class TLmdbStore : public TBenchStore {
 public:
  ~TLmdbStore() override { Close(); }

  std::string Name() const override { return "lmdb"; }

  void Open(const TStorePlace& Place, bool /*Create*/) override {
    const std::string File = Place.Folder + "/bench.lmdb";
    Check(mdb_env_create(&FEnv), "env create");
    Check(mdb_env_set_mapsize(FEnv, MapSize), "map size");
    Check(mdb_env_open(FEnv, File.c_str(), MDB_NOSUBDIR | MDB_NOSYNC, 0644), "env open");
    MDB_txn* Txn = nullptr;
    Check(mdb_txn_begin(FEnv, nullptr, 0, &Txn), "begin");
    Check(mdb_dbi_open(Txn, nullptr, MDB_INTEGERKEY | MDB_CREATE, &FDbi), "dbi open");
    Check(mdb_txn_commit(Txn), "commit");
    Check(mdb_txn_begin(FEnv, nullptr, MDB_RDONLY, &FRead), "read begin");
    mdb_txn_reset(FRead);
  }

  void Close() override {
    if (FRead != nullptr) mdb_txn_abort(FRead);
    FRead = nullptr;
    if (FEnv != nullptr) mdb_env_close(FEnv);
    FEnv = nullptr;
  }

  std::int64_t New(const std::string& Payload) override {
    MDB_txn* Txn = nullptr;
    Check(mdb_txn_begin(FEnv, nullptr, 0, &Txn), "begin");
    std::uint64_t Key = 1;
    MDB_cursor* Cursor = nullptr;
    Check(mdb_cursor_open(Txn, FDbi, &Cursor), "cursor");
    MDB_val K;
    MDB_val V;
    if (mdb_cursor_get(Cursor, &K, &V, MDB_LAST) == 0) {
      Key = *static_cast<const std::uint64_t*>(K.mv_data) + 1;
    }
    mdb_cursor_close(Cursor);
    Put(Txn, Key, Payload, MDB_NOOVERWRITE);
    return static_cast<std::int64_t>(Key);
  }

  void Update(std::int64_t Number, const std::string& Payload) override {
    MDB_txn* Txn = nullptr;
    Check(mdb_txn_begin(FEnv, nullptr, 0, &Txn), "begin");
    Put(Txn, static_cast<std::uint64_t>(Number), Payload, 0);
  }

  void Read(std::int64_t Number, std::string& Out) override {
    Check(mdb_txn_renew(FRead), "renew");
    std::uint64_t Key = static_cast<std::uint64_t>(Number);
    MDB_val K{sizeof Key, &Key};
    MDB_val V;
    const int Rc = mdb_get(FRead, FDbi, &K, &V);
    if (Rc == 0) {
      Out.assign(static_cast<const char*>(V.mv_data), V.mv_size);
    } else {
      Out.clear();
    }
    mdb_txn_reset(FRead);
    if (Rc != 0 && Rc != MDB_NOTFOUND) Check(Rc, "get");
  }

 private:
  void Put(MDB_txn* Txn, std::uint64_t Key, const std::string& Payload, unsigned Flags) {
    MDB_val K{sizeof Key, &Key};
    MDB_val V{Payload.size(), const_cast<char*>(Payload.data())};
    const int Rc = mdb_put(Txn, FDbi, &K, &V, Flags);
    if (Rc != 0) {
      mdb_txn_abort(Txn);
      Check(Rc, "put");
    }
    Check(mdb_txn_commit(Txn), "commit");
  }
  void Check(int Rc, const char* What) {
    if (Rc != 0) throw std::runtime_error(std::string("lmdb: ") + What + ": " + mdb_strerror(Rc));
  }

  MDB_env* FEnv = nullptr;
  MDB_dbi FDbi = 0;
  MDB_txn* FRead = nullptr;
};

}  // namespace

std::unique_ptr<TBenchStore> MakeLmdbStore() { return std::make_unique<TLmdbStore>(); }

std::string LmdbVersion() { return mdb_version(nullptr, nullptr, nullptr); }

}  // namespace EngineCompare
