#include "Relayhost/ServedDatabases.h"

#include <filesystem>

#include "Bytewell/AnsiString.h"
#include "Platform/Exception.h"
#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Relayhost {

namespace {

bool SameLetters(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (std::size_t I = 0; I < A.size(); ++I) {
    const auto Fold = [](char C) { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 32) : C; };
    if (Fold(A[I]) != Fold(B[I])) return false;
  }
  return true;
}

}  // namespace

TLookup FindServedDatabase(const std::vector<std::string>& Folders, const std::string& BareName,
                           std::string& Path) {
  const std::string Wanted = BareName + ".VDB";
  int Found = 0;
  for (const std::string& Folder : Folders) {
    std::error_code Error;
    for (const auto& Entry : std::filesystem::directory_iterator(Folder, Error)) {
      if (!SameLetters(Entry.path().filename().string(), Wanted)) continue;
      std::error_code TypeError;
      if (!Entry.is_regular_file(TypeError)) continue;
      if (++Found == 1) Path = Entry.path().string();
    }
  }
  if (Found == 0) return TLookup::Missing;
  return Found == 1 ? TLookup::Found : TLookup::Ambiguous;
}

void TSessionPool::AddSlot(Wirepact::TRemoteDb& Db,
                           std::unique_ptr<Sharevault::TKVSessionObj> Object, std::int32_t Number) {
  TSlot Slot;
  Slot.Handle = std::make_unique<Sharevault::TKVIndexObject>(Number, &Db);
  Object->SetIndexObj(Slot.Handle.get());
  Slot.Object = std::move(Object);
  FSlots.push_back(std::move(Slot));
}

void TSessionPool::Adopt(Wirepact::TRemoteDb& Db, const std::vector<std::int32_t>& Numbers) {
  for (const std::int32_t Number : Numbers) {
    if (Size() >= MaxSessions) break;
    AddSlot(Db, std::make_unique<Sharevault::TKVSessionObj>(nullptr, nullptr), Number);
  }
}

Sharevault::TKVSessionObj* TSessionPool::Take(Wirepact::TRemoteDb& Db) {
  for (TSlot& Slot : FSlots) {
    if (!Slot.InUse) {
      Slot.InUse = true;
      return Slot.Object.get();
    }
  }
  if (Size() >= MaxSessions) return nullptr;

  // Stored once, then taken back from its index object: the database's cached instance would
  // be freed by the next reset of its index list, while the session goes on.
  auto* Made = new Sharevault::TKVSessionObj(nullptr, nullptr);
  const auto HeldByDb = [Made] {
    return Made->IndexObj() != nullptr && Made->IndexObj()->GetObject() == Made;
  };
  try {
    Db.WriteIndexedObject(Made);
  } catch (...) {
    if (!HeldByDb()) delete Made;
    throw;
  }
  const std::int32_t Number = Made->index();
  Made->DisconnectFromDb();
  std::unique_ptr<Sharevault::TKVSessionObj> Owned(Made);
  if (Number <= 0) throw Platform::Exception("Session object not stored");
  AddSlot(Db, std::move(Owned), Number);
  FSlots.back().InUse = true;
  return FSlots.back().Object.get();
}

void TSessionPool::Give(Sharevault::TKVSessionObj* Session) {
  for (TSlot& Slot : FSlots)
    if (Slot.Object.get() == Session) Slot.InUse = false;
}

int TSessionPool::InUse() const {
  int Count = 0;
  for (const TSlot& Slot : FSlots) Count += Slot.InUse ? 1 : 0;
  return Count;
}

TServedDatabase::~TServedDatabase() {
  // The pool's objects go before the database (members die in reverse order), and the database
  // must not keep one of them as its lock-id object meanwhile.
  Db.NewSessionNoLocks(nullptr);
}

void TServedDatabase::Open() {
  Db.Open(Bytewell::AnsiString(FPath.c_str()), Sharevault::DbOpenReadWrite);
  Pool.Adopt(Db, Db.ClearStaleSessions());
}

std::shared_ptr<TServedDatabase> TDatabaseRegistry::Acquire(const std::string& Name,
                                                            const std::string& Path) {
  const std::lock_guard<std::mutex> Hold(FMutex);
  TEntry& Entry = FOpen[Name];
  if (!Entry.Database) {
    auto Database = std::make_shared<TServedDatabase>(Name, Path);
    try {
      Database->Open();
      if (FOnOpened) FOnOpened(*Database);
    } catch (...) {
      FOpen.erase(Name);
      throw;
    }
    Entry.Database = std::move(Database);
  }
  ++Entry.Uses;
  return Entry.Database;
}

bool TDatabaseRegistry::Release(const std::shared_ptr<TServedDatabase>& Database) {
  std::shared_ptr<TServedDatabase> Closing;
  {
    const std::lock_guard<std::mutex> Hold(FMutex);
    const auto It = FOpen.find(Database->Name());
    if (It == FOpen.end() || It->second.Database != Database) return false;
    if (--It->second.Uses > 0) return false;
    Closing = std::move(It->second.Database);
    FOpen.erase(It);
  }
  // Closed outside the registry's mutex: closing files takes time, and a timer call still
  // holding the database finishes first (the last pointer closes it).
  return true;
}

std::vector<std::shared_ptr<TServedDatabase>> TDatabaseRegistry::OpenDatabases() const {
  const std::lock_guard<std::mutex> Hold(FMutex);
  std::vector<std::shared_ptr<TServedDatabase>> Result;
  for (const auto& [Name, Entry] : FOpen) Result.push_back(Entry.Database);
  return Result;
}

std::vector<std::string> TDatabaseRegistry::CloseAll() {
  std::map<std::string, TEntry> Closing;
  {
    const std::lock_guard<std::mutex> Hold(FMutex);
    Closing.swap(FOpen);
  }
  std::vector<std::string> Names;
  for (const auto& [Name, Entry] : Closing) Names.push_back(Name);
  return Names;
}

}  // namespace Relayhost
