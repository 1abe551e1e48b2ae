#include "Relayhost/ServedDatabases.h"

#include <filesystem>

#include "Bytewell/AnsiString.h"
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

Sharevault::TKVSessionObj* TSessionPool::Take() {
  for (std::size_t I = 0; I < FObjects.size(); ++I) {
    if (!FInUse[I]) {
      FInUse[I] = true;
      return FObjects[I].get();
    }
  }
  if (static_cast<int>(FObjects.size()) >= MaxSessions) return nullptr;
  // The pool's objects live in memory while the engine cannot store objects yet; once it can,
  // a new one is saved here so that its object number names the session in the database.
  FObjects.push_back(std::make_unique<Sharevault::TKVSessionObj>(nullptr, nullptr));
  FInUse.push_back(true);
  return FObjects.back().get();
}

void TSessionPool::Give(Sharevault::TKVSessionObj* Session) {
  for (std::size_t I = 0; I < FObjects.size(); ++I)
    if (FObjects[I].get() == Session) FInUse[I] = false;
}

int TSessionPool::InUse() const {
  int Count = 0;
  for (const bool Used : FInUse) Count += Used ? 1 : 0;
  return Count;
}

TServedDatabase::~TServedDatabase() {
  // The pool's objects go before the database (members die in reverse order), and the database
  // must not keep one of them as its lock-id object meanwhile.
  Db.NewSessionNoLocks(nullptr);
}

void TServedDatabase::Open() {
  Db.Open(Bytewell::AnsiString(FPath.c_str()), Sharevault::DbOpenReadWrite);
  Db.ClearStaleSessions();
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
