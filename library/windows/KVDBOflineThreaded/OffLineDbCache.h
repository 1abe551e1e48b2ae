#pragma once
// The local cache of the index lists of remote databases: one database file per user
// (OffLineCacheFileName) holding one TOffLineDbCache object per remote database, found by its
// cache key through supplementary index 1 of TOfflineDb.
//
// Stored form of TOffLineDbCache (little-endian, Word = unsigned 16 bits), after the stored
// object's base part (Word data version):
//   Word 11122 (or 11124 when a text is longer than 6400 bytes), Word 36,
//     36 texts (short form: Word length + bytes; long form: string records), Word 11112
//       text i: the last "Rst" answer of supplementary index i, as the server sent it
//   Word 11122, Word 36, 36 bytes (0 or 1), Word 11112
//       flag i: whether the remote database was encrypted when text i was stored
// Loading reads both arrays and takes up to 36 entries of each; missing entries stay empty
// and False.
//
// Ownership: a cache object is held by its database as every stored object; FCurrentDb is not
// owned. Threads: the cache database is used under the background thread's lock (see
// TOffLineSupport). Throws what the engine throws.

#include <array>

#include "Bytewell/AnsiString.h"
#include "Platform/PlatformText.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"

namespace KVDBOflineThreaded {

using Bytewell::AnsiString;

inline constexpr int CachedIndexCount = 36;

class TOffLineDbCache : public Sharevault::TKVMultiUserDbBaseObj {
  KV_PERSISTENT_CLASS(TOffLineDbCache, Sharevault::TKVMultiUserDbBaseObj)

 public:
  TOffLineDbCache(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner);

  void Load(Platform::TStream& S) override;
  void Store(Platform::TStream& S) override;

  // The cache key of a remote database: its ServerDbName + "::" + its ServerName; empty for
  // none.
  static AnsiString CacheKeyFor(Sharevault::TKVMultiUserDBObjectFile* ADb);
  // Binds the object to ADb, whose cache key is AKey.
  void Bind(Sharevault::TKVMultiUserDBObjectFile* ADb, const AnsiString& AKey);
  // The key of FCurrentDb; empty while the object serves no database.
  AnsiString CacheKey() const;
  // The key function of the cache database's index 1: CacheKey of a TOffLineDbCache, empty
  // for any other object.
  static AnsiString CacheIndexKey(Sharevault::TKVMultiUserDbBaseObj* Obj);

  // The remote database this object caches for in this process (not stored).
  Sharevault::TKVMultiUserDBObjectFile* FCurrentDb = nullptr;
  // The key FCurrentDb had when it was bound: the index key, read without touching the remote
  // database from the background thread.
  AnsiString FBoundKey;
  std::array<AnsiString, CachedIndexCount> FArrayOfIndexes;
  std::array<bool, CachedIndexCount> FArrayOfEncrpt{};
};

// The cache database: an ordinary multi-user database whose index 1 finds cache objects by
// their key. Two-phase as every database: construct, then Create.
class TOfflineDb : public Sharevault::TKVMultiUserDBObjectFile {
  KV_CLASS(TOfflineDb, Sharevault::TKVMultiUserDBObjectFile)

 public:
  TOfflineDb() = default;
  // Sets the key (empty: none), then opens ADbFileName in AOpenMode.
  void Create(const AnsiString& ADbFileName, std::uint16_t AOpenMode,
              const AnsiString& AEncryptionKey);
  void LoadIndexs() override;

  // The cache object bound to key AKey (read through index 1); nullptr when none.
  TOffLineDbCache* FindCache(const AnsiString& AKey);
  // The cached text of index AIndexNo for AKey and its stored encryption flag; an empty text
  // and False when nothing is cached.
  void CachedIndexList(const AnsiString& AKey, int AIndexNo, AnsiString& AText, bool& AEncrypted);
  // Stores AText as the list of index AIndexNo of the database ADb (key AKey, encryption flag
  // AEncrypted): into its cache object, bound to ADb when unbound, written new when missing.
  // Raises Platform::Exception "Cache.FCurrentDb<>Adb::" + AKey when the object is bound to
  // another database object.
  void StoreIndexList(Sharevault::TKVMultiUserDBObjectFile* ADb, const AnsiString& AKey,
                      int AIndexNo, const AnsiString& AText, bool AEncrypted);
  // Gives every file of this database (data, indexes, lock file, log) the permissions
  // rw-------.
  void MakeFilesPrivate();
};

// The cache database's file: app-data + "/Velmor Solutions/DbCach/OffLineCache.VDB". The
// folder is created when missing, for its user alone (rwx------), and, when the file is
// missing, an empty database is created there (failures ignored: the open that follows
// reports them).
Platform::UnicodeString OffLineCacheFileName();

// The key the cache database is opened with unless an offline support is given another: a
// process-wide setting (18 characters), whose default is "OfflineCacheKey-v1". Thread-safe.
AnsiString DefaultOfflineCacheKey();
void SetDefaultOfflineCacheKey(const AnsiString& AKey);

}  // namespace KVDBOflineThreaded
