#include "Relayhost/ServedDatabases.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "Bytewell/AnsiString.h"
#include "Platform/Clock.h"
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

void TSessionPool::AddSlot(std::unique_ptr<Sharevault::TKVSessionObj> Object, std::int32_t Number) {
  TSlot Slot;
  Slot.Handle = std::make_unique<Sharevault::TKVIndexObject>(Number, FHandleDb);
  Object->SetIndexObj(Slot.Handle.get());
  Slot.Object = std::move(Object);
  FSlots.push_back(std::move(Slot));
}

void TSessionPool::Adopt(Wirepact::TRemoteDb& Db, const std::vector<std::int32_t>& Numbers) {
  FHandleDb = &Db;
  for (const std::int32_t Number : Numbers) {
    if (Size() >= MaxSessions) break;
    AddSlot(std::make_unique<Sharevault::TKVSessionObj>(nullptr, nullptr), Number);
  }
}

Sharevault::TKVSessionObj* TSessionPool::Store(Wirepact::TRemoteDb& Db) {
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
  AddSlot(std::move(Owned), Number);
  FSlots.back().InUse = true;
  return FSlots.back().Object.get();
}

Sharevault::TKVSessionObj* TSessionPool::Take(Wirepact::TRemoteDb& Db, bool MayStore,
                                              std::string& Note) {
  for (TSlot& Slot : FSlots) {
    if (!Slot.InUse) {
      Slot.InUse = true;
      return Slot.Object.get();
    }
  }
  if (InUse() >= MaxSessions) return nullptr;
  if (MayStore && Size() < MaxSessions) {
    try {
      return Store(Db);
    } catch (const std::exception& E) {
      Note = E.what();
    }
  } else if (!MayStore) {
    Note = "another session keeps the register lock";
  }
  FUnstored.push_back(std::make_unique<Sharevault::TKVSessionObj>(nullptr, nullptr));
  return FUnstored.back().get();
}

void TSessionPool::Give(Sharevault::TKVSessionObj* Session) {
  for (TSlot& Slot : FSlots)
    if (Slot.Object.get() == Session) Slot.InUse = false;
  std::erase_if(FUnstored, [Session](const auto& Object) { return Object.get() == Session; });
}

int TSessionPool::InUse() const {
  int Count = static_cast<int>(FUnstored.size());
  for (const TSlot& Slot : FSlots) Count += Slot.InUse ? 1 : 0;
  return Count;
}

// An engine had for one request (or one tick of the timer), given back when it goes.
class TServedDatabase::TLease {
 public:
  TLease(TServedDatabase& Database, Platform::TObject* Session, bool RegisterList = false,
         bool IndexFiles = false)
      : FDatabase(Database),
        FSession(Session),
        FEngine(Database.Acquire(Session, RegisterList, IndexFiles)) {}
  ~TLease() { FDatabase.Release(FEngine, FSession); }
  TLease(const TLease&) = delete;
  TLease& operator=(const TLease&) = delete;
  TEngine& operator*() const { return *FEngine; }
  TEngine* operator->() const { return FEngine; }

 private:
  TServedDatabase& FDatabase;
  Platform::TObject* FSession;
  TEngine* FEngine;
};

TServedDatabase::TServedDatabase(std::string Name, std::string Path, TConfigure Configure)
    : FName(std::move(Name)),
      FPath(std::move(Path)),
      FConfigure(std::move(Configure)),
      FSessions(std::make_shared<Wirepact::TRemoteSessions>()) {}

TServedDatabase::~TServedDatabase() {
  // The pool's objects go before the engines (members die in reverse order), and no engine may
  // keep one of them as its lock-id object meanwhile.
  for (const std::unique_ptr<TEngine>& Engine : FEngines) Engine->Db.SetLockIdObject(nullptr);
}

std::unique_ptr<TServedDatabase::TEngine> TServedDatabase::OpenEngine() {
  auto Engine = std::make_unique<TEngine>();
  Engine->Db.ShareSessions(FSessions);
  Engine->Db.Open(Bytewell::AnsiString(FPath.c_str()), Sharevault::DbOpenReadWrite);
  if (FConfigure) FConfigure(Engine->Db);
  return Engine;
}

void TServedDatabase::Open() {
  std::unique_ptr<TEngine> First = OpenEngine();
  FPool.Adopt(First->Db, First->Db.ClearStaleSessions());
  FLogCheckedOn = std::floor(Platform::Now());
  // A second engine at once: an engine cannot open while another keeps the register lock for
  // a session (the lock file is held), and the other sessions must still be served then.
  std::unique_ptr<TEngine> Second = OpenEngine();
  const std::lock_guard<std::mutex> Hold(FMutex);
  FEngines.push_back(std::move(First));
  FEngines.push_back(std::move(Second));
}

int TServedDatabase::EngineCount() const {
  const std::lock_guard<std::mutex> Hold(FMutex);
  return static_cast<int>(FEngines.size());
}

TServedDatabase::TEngine* TServedDatabase::Acquire(Platform::TObject* ASession, bool ARegisterList,
                                                   bool AIndexFiles) {
  std::unique_lock<std::mutex> Hold(FMutex);
  for (;;) {
    // An engine that keeps something for the session serves it alone. One that keeps the
    // register lock also answers the register-list requests of the others, and one that holds
    // index files (but not the register lock) their requests that read or write keys.
    TEngine* Target = nullptr;
    for (const std::unique_ptr<TEngine>& Engine : FEngines) {
      if (ASession != nullptr && Engine->KeptFor == ASession) Target = Engine.get();
    }
    for (const std::unique_ptr<TEngine>& Engine : FEngines) {
      if (Target != nullptr || Engine->KeptFor == nullptr) continue;
      if (ARegisterList && Engine->KeepsRegisterLock) Target = Engine.get();
      if (AIndexFiles && Engine->HoldsIndexFiles && !Engine->KeepsRegisterLock)
        Target = Engine.get();
    }
    if (Target == nullptr) {
      for (const std::unique_ptr<TEngine>& Engine : FEngines) {
        if (!Engine->Busy && Engine->KeptFor == nullptr) {
          Engine->Busy = true;
          return Engine.get();
        }
      }
      // An open while an engine keeps the register lock would wait for it, and fail.
      const bool LockKept = std::any_of(FEngines.begin(), FEngines.end(), [](const auto& Engine) {
        return Engine->KeepsRegisterLock;
      });
      if (!LockKept && static_cast<int>(FEngines.size()) + FOpening < MaxEngines) {
        ++FOpening;
        Hold.unlock();
        std::unique_ptr<TEngine> Opened;
        try {
          Opened = OpenEngine();
        } catch (const std::exception&) {
          // The files could not be opened once more now (a local process holding the register
          // lock through an open, for instance): the request waits for an engine that is open.
        }
        Hold.lock();
        --FOpening;
        if (Opened) {
          Opened->Busy = true;
          FEngines.push_back(std::move(Opened));
          return FEngines.back().get();
        }
      }
    } else if (!Target->Busy) {
      Target->Busy = true;
      return Target;
    }
    FEngineFree.wait(Hold);
  }
}

void TServedDatabase::Release(TEngine* AEngine, Platform::TObject* ASession) {
  // Read while the engine is still this thread's alone.
  Platform::TObject* Holder = AEngine->Db.LockHolder();
  Platform::TObject* KeptFor = Holder;
  if (KeptFor == nullptr && ASession != nullptr && AEngine->Db.HoldsFor(ASession))
    KeptFor = ASession;
  if (KeptFor == nullptr && AEngine->KeptFor != nullptr && AEngine->Db.HoldsFor(AEngine->KeptFor))
    KeptFor = AEngine->KeptFor;
  const bool IndexFiles = KeptFor != nullptr && AEngine->Db.HoldsIndexFiles();
  // A free engine keeps no lock-id object between requests: a request of another session on
  // it starts as on a database of its own. One that keeps something keeps its holder's.
  if (KeptFor == nullptr) AEngine->Db.SetLockIdObject(nullptr);
  {
    const std::lock_guard<std::mutex> Hold(FMutex);
    AEngine->KeptFor = KeptFor;
    AEngine->KeepsRegisterLock = Holder != nullptr;
    AEngine->HoldsIndexFiles = IndexFiles;
    AEngine->Busy = false;
  }
  FEngineFree.notify_all();
}

Wirepact::TRemoteDb::THandler TServedDatabase::HandlerFor(Wirepact::TTransactionTypes AKind) const {
  const std::lock_guard<std::mutex> Hold(FMutex);
  // Every engine has the same table, set before it serves.
  return FEngines.empty() ? Wirepact::TRemoteDb::THandler()
                          : FEngines.front()->Db.HandlerFor(AKind);
}

bool TServedDatabase::Perform(Platform::TObject* ASession, Wirepact::TTransactionTypes AKind,
                              const Wirepact::TRemoteDb::THandler& AHandler,
                              Wirepact::TTransactionData& ATxnObj) {
  using TKind = Wirepact::TTransactionTypes;
  if (AKind == TKind::SmpAct && ATxnObj.TrnData.View().starts_with("ForceIndexRebuild"))
    return PerformAlone(ASession, AHandler, ATxnObj);
  const bool RegisterList = AKind == TKind::GetRegObj || AKind == TKind::RegObj ||
                            AKind == TKind::GetLkFl || AKind == TKind::PutInxFl;
  const bool IndexFiles =
      AKind == TKind::RfshSupInx || AKind == TKind::PutObj || AKind == TKind::DelObj;
  // A new object's number is given out under the register lock, which engines on the same
  // files would otherwise take from each other only by trying the lock file again and again:
  // the sessions' new objects take their turns here instead. Taken before an engine is, so
  // that no engine waits idle meanwhile.
  std::unique_lock<std::mutex> NewNumber(FNewNumberMutex, std::defer_lock);
  if (AKind == TKind::PutObj && ATxnObj.TrnData.Length() >= 4 &&
      Sharevault::TKVIndexObject::IndexFromSerial(ATxnObj.TrnData) == 0)
    NewNumber.lock();
  TLease Engine(*this, ASession, RegisterList, IndexFiles);
  return AHandler(Engine->Db, ATxnObj);
}

bool TServedDatabase::PerformAlone(Platform::TObject* ASession,
                                   const Wirepact::TRemoteDb::THandler& AHandler,
                                   Wirepact::TTransactionData& ATxnObj) {
  // On the first engine, whose database the session pool's handles belong to; the others are
  // closed while idle (with no other session open, they are), so that they do not keep the
  // files open. One still in use makes the engine refuse the rebuild.
  std::vector<std::unique_ptr<TEngine>> Closing;
  TEngine* First = nullptr;
  {
    std::unique_lock<std::mutex> Hold(FMutex);
    FEngineFree.wait(Hold, [&] { return !FEngines.front()->Busy; });
    First = FEngines.front().get();
    if (First->KeptFor != nullptr && First->KeptFor != ASession)
      throw Platform::Exception("ForceIndexRebuild::Other sessions are open");
    First->Busy = true;
    for (auto It = FEngines.begin() + 1; It != FEngines.end();) {
      if (!(*It)->Busy && (*It)->KeptFor == nullptr) {
        Closing.push_back(std::move(*It));
        It = FEngines.erase(It);
      } else {
        ++It;
      }
    }
  }
  Closing.clear();
  bool Result = false;
  try {
    Result = AHandler(First->Db, ATxnObj);
  } catch (...) {
    Release(First, ASession);
    throw;
  }
  Release(First, ASession);
  // A second engine again, for the reason Open has one.
  std::unique_ptr<TEngine> Second;
  try {
    Second = OpenEngine();
  } catch (const std::exception&) {
    // Opened later, when a request finds every engine busy.
  }
  if (Second) {
    const std::lock_guard<std::mutex> Hold(FMutex);
    FEngines.push_back(std::move(Second));
  }
  return Result;
}

TServedDatabase::TStart TServedDatabase::StartSession() {
  TLease Engine(*this, nullptr);
  bool MayStore = true;
  {
    const std::lock_guard<std::mutex> Hold(FMutex);
    for (const std::unique_ptr<TEngine>& Other : FEngines)
      if (Other->KeepsRegisterLock) MayStore = false;
  }
  TStart Start;
  const std::lock_guard<std::mutex> Hold(FPoolMutex);
  Start.Object = FPool.Take(Engine->Db, MayStore, Start.Note);
  if (Start.Object == nullptr) return Start;
  try {
    Engine->Db.NewSessionNoLocks(Start.Object);
    Start.Granted = Engine->Db.Encrypted() ? 'E' : 'D';
    Start.IndexState = Engine->Db.IndexStateChar();
  } catch (...) {
    Engine->Db.Sessions().End(Start.Object);
    FPool.Give(Start.Object);
    throw;
  }
  return Start;
}

void TServedDatabase::EndSession(Sharevault::TKVSessionObj* Session) {
  if (Session == nullptr) return;
  {
    TLease Engine(*this, Session);
    Engine->Db.EndSession(Session);
  }
  const std::lock_guard<std::mutex> Hold(FPoolMutex);
  FPool.Give(Session);
}

bool TServedDatabase::TimerTick(double Today) {
  // The idle engines one after another, each claimed only for its own check: a check that
  // waits (for a lock file another holds, say) keeps no other engine from the sessions.
  bool Rolled = false;
  std::vector<const TEngine*> Checked;
  for (;;) {
    TEngine* Engine = nullptr;
    bool First = false;
    {
      const std::lock_guard<std::mutex> Hold(FMutex);
      for (const std::unique_ptr<TEngine>& Each : FEngines) {
        if (Each->Busy || std::find(Checked.begin(), Checked.end(), Each.get()) != Checked.end())
          continue;
        Engine = Each.get();
        Engine->Busy = true;
        First = Engine == FEngines.front().get();
        break;
      }
    }
    if (Engine == nullptr) return Rolled;
    Checked.push_back(Engine);
    Engine->Db.TimerEventCheckReleaseLocks(false);
    Engine->Db.ReleaseIdleSupIndexHolds();
    // One engine is enough for the log: they all append to the same file.
    if (First && FLogCheckedOn != Today) {
      FLogCheckedOn = Today;
      Rolled = Engine->Db.RollLogIfLarge();
    }
    Release(Engine, nullptr);
  }
}

std::shared_ptr<TServedDatabase> TDatabaseRegistry::Acquire(const std::string& Name,
                                                            const std::string& Path) {
  const std::lock_guard<std::mutex> Hold(FMutex);
  TEntry& Entry = FOpen[Name];
  if (!Entry.Database) {
    auto Database = std::make_shared<TServedDatabase>(Name, Path, FConfigure);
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
