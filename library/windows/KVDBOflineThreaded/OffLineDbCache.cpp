/*
 * Keeps the last index lists of remote databases in a local database file. Each remote database
 * has one cache object, found by a key made of database name and server name, with a text and an
 * encryption flag per index number. Storing a list finds or makes that object, binds it to the
 * database object in use, fills the slot and saves. The binding lives only in memory, so an object
 * loaded from the file is unbound until the next store.
 */
#include "KVDBOflineThreaded/OffLineDbCache.h"

#include <algorithm>
#include <mutex>

#include "Farvault/TKVMultiUserDBRemote.h"
#include "Keepsake/StrmArrayTypes.h"
#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/PrivateFile.h"
#include "Platform/PrivateFolder.h"
#include "Platform/UserFolders.h"

namespace KVDBOflineThreaded {

namespace {

std::mutex& KeyMutex() {
  static std::mutex Mutex;
  return Mutex;
}

AnsiString& DefaultKey() {
  static AnsiString Key("OfflineCacheKey-v1");
  return Key;
}

}  // namespace

AnsiString DefaultOfflineCacheKey() {
  // The key is returned as a value taken under the lock, so no caller holds a reference into the
  // shared setting.
  const std::lock_guard<std::mutex> Hold(KeyMutex());
  return DefaultKey();
}

void SetDefaultOfflineCacheKey(const AnsiString& AKey) {
  const std::lock_guard<std::mutex> Hold(KeyMutex());
  DefaultKey() = AKey;
}

// ---- TOffLineDbCache ----------------------------------------------------------------------

TOffLineDbCache::TOffLineDbCache(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
    : TKVMultiUserDbBaseObj(IntOwnerList, IntOwner) {}

void TOffLineDbCache::Store(Platform::TStream& S) {
  TKVMultiUserDbBaseObj::Store(S);
  WriteStrmStringArray(S, std::span<const AnsiString>(FArrayOfIndexes));
  const Keepsake::TStrmArrayOfBoolean Flags(FArrayOfEncrpt.begin(), FArrayOfEncrpt.end());
  WriteStrmBooleanArray(S, Flags);
}

void TOffLineDbCache::Load(Platform::TStream& S) {
  TKVMultiUserDbBaseObj::Load(S);
  Keepsake::TStrmArrayOfStrings Texts;
  ReadStrmStringArray(S, Texts);
  Keepsake::TStrmArrayOfBoolean Flags;
  ReadStrmBooleanArray(S, Flags);
  // Both arrays are brought to exactly 36 entries, or copy_n would read past the end of a short
  // one. Two stored texts gain 34 empty ones; of forty, the last four are dropped.
  Texts.resize(CachedIndexCount);
  Flags.resize(CachedIndexCount, false);
  std::copy_n(Texts.begin(), CachedIndexCount, FArrayOfIndexes.begin());
  std::copy_n(Flags.begin(), CachedIndexCount, FArrayOfEncrpt.begin());
}

AnsiString TOffLineDbCache::CacheKeyFor(Sharevault::TKVMultiUserDBObjectFile* ADb) {
  if (ADb == nullptr) return AnsiString();
  // A database that is not remote has no server name, so its key ends in "::".
  const auto* Remote = dynamic_cast<Farvault::TKVMultiUserDBRemote*>(ADb);
  const AnsiString Server = Remote ? Remote->ServerName() : AnsiString();
  return ADb->ServerDbName() + "::" + Server;
}

void TOffLineDbCache::Bind(Sharevault::TKVMultiUserDBObjectFile* ADb, const AnsiString& AKey) {
  FCurrentDb = ADb;
  FBoundKey = AKey;
}

// Gives an empty key while unbound, which is why an object has to be bound before it is written or
// saved.
AnsiString TOffLineDbCache::CacheKey() const { return FCurrentDb ? FBoundKey : AnsiString(); }

AnsiString TOffLineDbCache::CacheIndexKey(Sharevault::TKVMultiUserDbBaseObj* Obj) {
  const auto* Cache = dynamic_cast<TOffLineDbCache*>(Obj);
  return Cache ? Cache->CacheKey() : AnsiString();
}

// ---- TOfflineDb ---------------------------------------------------------------------------

void TOfflineDb::Create(const AnsiString& ADbFileName, std::uint16_t AOpenMode,
                        const AnsiString& AEncryptionKey) {
  SetEncryptionKey(AEncryptionKey);
  Open(ADbFileName, AOpenMode);
}

void TOfflineDb::LoadIndexs() {
  TKVMultiUserDBObjectFile::LoadIndexs();
  AddIndex(&TOffLineDbCache::CacheIndexKey, Sharevault::idx1, false);
}

TOffLineDbCache* TOfflineDb::FindCache(const AnsiString& AKey) {
  // An empty key stands for no database, so it is never looked up.
  if (AKey.IsEmpty()) return nullptr;
  return dynamic_cast<TOffLineDbCache*>(ReadFileObjectBySecondaryIndex(
      AKey, Sharevault::idx1, true, true, TOffLineDbCache::ClassRef()));
}

void TOfflineDb::CachedIndexList(const AnsiString& AKey, int AIndexNo, AnsiString& AText,
                                 bool& AEncrypted) {
  // The results are cleared first, so every early return below reports an empty text and False.
  AText = AnsiString();
  AEncrypted = false;
  if (AIndexNo < 0 || AIndexNo >= CachedIndexCount) return;
  const TOffLineDbCache* Cache = FindCache(AKey);
  if (!Cache) return;
  AText = Cache->FArrayOfIndexes[static_cast<std::size_t>(AIndexNo)];
  AEncrypted = Cache->FArrayOfEncrpt[static_cast<std::size_t>(AIndexNo)];
}

void TOfflineDb::StoreIndexList(Sharevault::TKVMultiUserDBObjectFile* ADb, const AnsiString& AKey,
                                int AIndexNo, const AnsiString& AText, bool AEncrypted) {
  if (AIndexNo < 0 || AIndexNo >= CachedIndexCount || AKey.IsEmpty()) return;
  TOffLineDbCache* Cache = FindCache(AKey);
  if (Cache) {
    // An object read from the file has no FCurrentDb yet; binding it here makes the index function
    // return AKey again when it is saved.
    if (!Cache->FCurrentDb) {
      Cache->Bind(ADb, AKey);
    } else if (Cache->FCurrentDb != ADb) {
      // Raised before any slot is changed, so the refused call leaves the cached lists as they
      // were.
      throw Platform::Exception("Cache.FCurrentDb<>Adb::" + AKey.ToStdString());
    }
  } else {
    auto Fresh = std::make_unique<TOffLineDbCache>(nullptr, nullptr);
    // Bound before it is written, because the key function of index 1 reads the bound key.
    Fresh->Bind(ADb, AKey);
    // The plain pointer is taken now because release() below empties Fresh, while the slots are
    // filled only after the write.
    Cache = Fresh.get();
    // The database's index object owns the object from here on.
    if (!WriteIndexedObject(Fresh.release())) return;
  }
  Cache->FArrayOfIndexes[static_cast<std::size_t>(AIndexNo)] = AText;
  Cache->FArrayOfEncrpt[static_cast<std::size_t>(AIndexNo)] = AEncrypted;
  Cache->SaveToDb();
  // Runs after the save, since storing can create further files, such as the one of index 1.
  MakeFilesPrivate();
}

void TOfflineDb::MakeFilesPrivate() {
  Keepsake::TStrmArrayOfStrings Names;
  AllFileNamesGeneral(Names);
  for (const AnsiString& Name : Names) {
    const Platform::UnicodeString File = Platform::Utf8ToUnicode(Name.View());
    // Names of files that do not exist yet are skipped.
    if (Platform::FileExists(File)) Platform::MakeFilePrivate(File);
  }
  // The log's name is asked for separately and may be empty.
  const Platform::UnicodeString Log = Platform::Utf8ToUnicode(LogFileName().View());
  if (!Log.empty() && Platform::FileExists(Log)) Platform::MakeFilePrivate(Log);
}

// ---- The file -----------------------------------------------------------------------------

Platform::UnicodeString OffLineCacheFileName() {
  const Platform::UnicodeString Folder = Platform::UserDataFolder() + u"/Velmor Solutions/DbCach";
  // The folder has to exist before the database can be created in it.
  Platform::ForcePrivateDirectories(Folder);
  const Platform::UnicodeString Name = Folder + u"/OffLineCache.VDB";
  if (!Platform::FileExists(Name)) {
    try {
      // Db lives only inside the try block, so it is gone before the caller opens the file by the
      // returned name.
      TOfflineDb Db;
      Db.Create(AnsiString(Platform::UnicodeToUtf8(Name)), Sharevault::DbCreate, AnsiString());
      Db.MakeFilesPrivate();
    } catch (const std::exception&) {
      // Another process may have made it meanwhile; the open that follows tells.
    }
  }
  return Name;
}

}  // namespace KVDBOflineThreaded
