// LMDB as engine_growth runs it: a database of objects keyed by number (native 64-bit integer
// keys) and a second one from key to number, MDB_NOSYNC, a 4 GiB map, one write transaction
// per save, one read transaction per lookup or walk. A new object's number is the last one
// plus one. Open is the environment's opening and both databases opened in a transaction.

#include <stdexcept>

#include <lmdb.h>

#include "GrowthStore.h"

namespace EngineGrowth {
namespace {

// The shift is done in std::size_t because 4 << 30 is 4,294,967,296, too large for a 32-bit int.
// The map size is also the limit of the database: a write that needs more fails.
constexpr std::size_t MapSize = std::size_t{4} << 30;

// Only for calls where anything but success is a failure. Reads that may properly find nothing,
// such as the lookup of an absent key, compare the code themselves.
void Check(int Rc, const char* What) {
  if (Rc != MDB_SUCCESS)
    throw std::runtime_error(std::string("lmdb: ") + What + ": " + mdb_strerror(Rc));
}

// Borrows the bytes of Text without copying, so Text must outlive the use of the result. The cast
// is needed because MDB_val has a non-const pointer.
MDB_val Val(const std::string& Text) {
  return MDB_val{Text.size(), const_cast<char*>(Text.data())};
}

class TLmdbGrowth : public TGrowthStore {
 public:
  ~TLmdbGrowth() override { Close(); }
  std::string Name() const override { return "lmdb"; }

  // Numbers the objects itself and puts them all in one transaction, which saves the search for
  // the last number and the commit that New makes per object. With Objects 5 and Keyed 2, objects
  // 1 and 2 get keys.
  void Build(const std::string& Folder, std::int64_t Objects, std::int64_t Keyed,
             std::size_t Size) override {
    Open(Folder);
    MDB_txn* Txn = nullptr;
    Check(mdb_txn_begin(FEnv, nullptr, 0, &Txn), "begin");
    const std::string Payload(Size, 'p');
    for (std::int64_t I = 1; I <= Objects; ++I) {
      Put(Txn, static_cast<std::uint64_t>(I), Payload, I <= Keyed ? KeyText(I) : std::string());
    }
    Check(mdb_txn_commit(Txn), "commit");
    Close();
  }

  void Open(const std::string& Folder) override {
    const std::string File = Folder + "/growth.lmdb";
    Check(mdb_env_create(&FEnv), "env create");
    Check(mdb_env_set_mapsize(FEnv, MapSize), "map size");
    // Named databases need this limit set before the environment is opened; the two are objects
    // and keys.
    Check(mdb_env_set_maxdbs(FEnv, 2), "max dbs");
    // MDB_NOSUBDIR makes the path the data file itself instead of a folder. With MDB_NOSYNC a
    // commit does not wait for the disk, so a system crash can undo or damage what was saved.
    Check(mdb_env_open(FEnv, File.c_str(), MDB_NOSUBDIR | MDB_NOSYNC, 0644), "env open");
    MDB_txn* Txn = nullptr;
    Check(mdb_txn_begin(FEnv, nullptr, 0, &Txn), "begin");
    // Integer keys sort by value, which lets New find the highest number at the end. Once this
    // transaction commits, both handles serve the later ones.
    Check(mdb_dbi_open(Txn, "objects", MDB_INTEGERKEY | MDB_CREATE, &FObjects), "objects");
    Check(mdb_dbi_open(Txn, "keys", MDB_CREATE, &FKeys), "keys");
    Check(mdb_txn_commit(Txn), "commit");
  }

  void Close() override {
    if (FEnv != nullptr) mdb_env_close(FEnv);
    FEnv = nullptr;
  }

  void New(const std::string& Payload, const std::string& Key) override {
    MDB_txn* Txn = nullptr;
    Check(mdb_txn_begin(FEnv, nullptr, 0, &Txn), "begin");
    MDB_cursor* Cursor = nullptr;
    Check(mdb_cursor_open(Txn, FObjects, &Cursor), "cursor");
    MDB_val K{};
    MDB_val V{};
    // Stays 1 when the database is empty; after a last object 7 it becomes 8. The number is copied
    // out because K points into LMDB's own pages, which Put may change.
    std::uint64_t Number = 1;
    if (mdb_cursor_get(Cursor, &K, &V, MDB_LAST) == MDB_SUCCESS) {
      Number = *static_cast<const std::uint64_t*>(K.mv_data) + 1;
    }
    mdb_cursor_close(Cursor);
    Put(Txn, Number, Payload, Key);
    Check(mdb_txn_commit(Txn), "commit");
  }

  std::int64_t Walk() override {
    MDB_txn* Txn = nullptr;
    Check(mdb_txn_begin(FEnv, nullptr, MDB_RDONLY, &Txn), "read begin");
    MDB_cursor* Cursor = nullptr;
    Check(mdb_cursor_open(Txn, FObjects, &Cursor), "cursor");
    std::int64_t Count = 0;
    MDB_val K{};
    MDB_val V{};
    for (int Rc = mdb_cursor_get(Cursor, &K, &V, MDB_FIRST); Rc == MDB_SUCCESS;
         Rc = mdb_cursor_get(Cursor, &K, &V, MDB_NEXT)) {
      if (V.mv_size == 0) throw std::runtime_error("lmdb: walk read no payload");
      ++Count;
    }
    mdb_cursor_close(Cursor);
    // A read transaction has nothing to commit; aborting it releases its snapshot.
    mdb_txn_abort(Txn);
    return Count;
  }

  bool Lookup(const std::string& Key) override {
    MDB_txn* Txn = nullptr;
    Check(mdb_txn_begin(FEnv, nullptr, MDB_RDONLY, &Txn), "read begin");
    MDB_val K = Val(Key);
    MDB_val V{};
    bool Found = false;
    if (mdb_get(Txn, FKeys, &K, &V) == MDB_SUCCESS) {
      MDB_val Data{};
      // The value stored under a key is the object's number in the form objects uses for its keys,
      // so V serves directly as the key of the second read.
      Found = mdb_get(Txn, FObjects, &V, &Data) == MDB_SUCCESS && Data.mv_size > 0;
    }
    mdb_txn_abort(Txn);
    return Found;
  }

  void ChangeKey(const std::string& OldKey, const std::string& NewKey) override {
    MDB_txn* Txn = nullptr;
    Check(mdb_txn_begin(FEnv, nullptr, 0, &Txn), "begin");
    MDB_val Old = Val(OldKey);
    MDB_val Number{};
    Check(mdb_get(Txn, FKeys, &Old, &Number), "get key");
    // Copied before the delete, since the pointer is not valid after a write.
    const std::uint64_t At = *static_cast<const std::uint64_t*>(Number.mv_data);
    // The entry under the old key is removed and a new one put in the same transaction, so readers
    // see either the old key or the new one. The payload is not rewritten.
    Check(mdb_del(Txn, FKeys, &Old, nullptr), "del key");
    MDB_val New = Val(NewKey);
    MDB_val Value{sizeof At, const_cast<std::uint64_t*>(&At)};
    Check(mdb_put(Txn, FKeys, &New, &Value, 0), "put key");
    Check(mdb_txn_commit(Txn), "commit");
  }

 private:
  // Writes within the caller's transaction and leaves the commit to it. The index entry's value is
  // K, the bytes of Number. An object without a key stops before the index, as LMDB takes no empty
  // keys.
  void Put(MDB_txn* Txn, std::uint64_t Number, const std::string& Payload, const std::string& Key) {
    MDB_val K{sizeof Number, &Number};
    MDB_val V = Val(Payload);
    Check(mdb_put(Txn, FObjects, &K, &V, 0), "put");
    if (Key.empty()) return;
    MDB_val IndexKey = Val(Key);
    Check(mdb_put(Txn, FKeys, &IndexKey, &K, 0), "put key");
  }

  MDB_env* FEnv = nullptr;
  MDB_dbi FObjects = 0;
  MDB_dbi FKeys = 0;
};

}  // namespace

std::unique_ptr<TGrowthStore> MakeLmdbGrowth() { return std::make_unique<TLmdbGrowth>(); }

}  // namespace EngineGrowth
