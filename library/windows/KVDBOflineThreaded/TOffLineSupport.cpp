/*
 * Serves index lists and file copies for a remote database through a background thread, with a
 * local cache database to fall back on. Both are made at first use. A refresh queues a request,
 * waits for the thread to apply the server's answer, and applies the cached list when none comes
 * in time. The thread stores new lists in the same cache, so cache access goes under the thread's
 * LockObj.
 */
#include "KVDBOflineThreaded/TOffLineSupport.h"

#include <exception>
#include <mutex>

#include "KVDBOflineThreaded/EngineRoads.h"
#include "Platform/Delay.h"

namespace KVDBOflineThreaded {

namespace {

// The further reply waits while the cache database is not open yet.
constexpr int WaitsWithoutCache = 10;
// The pause after each wait for the answer when the cache holds nothing.
constexpr int EmptyCachePauseMs = 100;

}  // namespace

TOffLineSupport::TOffLineSupport(Farvault::TKVMultiUserDBRemote* ADb)
    : TOffLineSupportBase(ADb), FRemoteDb(ADb), FOfflineCacheKey(DefaultOfflineCacheKey()) {}

TOffLineSupport::~TOffLineSupport() {
  try {
    // Joined while the pointer still stands: the thread reaches its owner until it ends.
    if (FBackgroundThread) FBackgroundThread->StopAltDb();
    FBackgroundThread.reset();
  } catch (...) {
  }
  try {
    // Closed after the thread is gone, because the thread writes to it through StoreIndexList.
    FOffLineDb.reset();
  } catch (...) {
  }
}

TBackgroundThread* TOffLineSupport::BackgroundThread() {
  if (!FBackgroundThread) {
    // Read once, on the caller's thread; later changes to the settings do not reach a thread
    // already made.
    TAltDbSettings Settings = TAltDbSettings::Of(*FRemoteDb);
    Settings.Tcp = FThreadTcpSettings;
    FBackgroundThread = std::make_unique<TBackgroundThread>(FRemoteDb, this, std::move(Settings));
  }
  return FBackgroundThread.get();
}

// Callers hold LockObj, as both sides share the pointer. The new database stays in a local until
// it is fully set up, so a failure leaves FOffLineDb empty and the next call tries again.
TOfflineDb* TOffLineSupport::OffLineDb() {
  if (FOffLineDb && FOffLineDb->Opened()) return FOffLineDb.get();
  FOffLineDb.reset();
  const Platform::UnicodeString Name = OffLineCacheFileName();
  auto Db = std::make_unique<TOfflineDb>();
  Db->Create(AnsiString(Platform::UnicodeToUtf8(Name)), Sharevault::DbOpenReadWrite,
             FOfflineCacheKey);
  Db->SetShowMessageProc(FRemoteDb->ShowMessageProc());
  Db->MakeFilesPrivate();
  FOffLineDb = std::move(Db);
  return FOffLineDb.get();
}

void TOffLineSupport::StoreIndexList(const TBGTransactionData& ARequest) {
  // Runs on the background thread, so the key, the encryption flag and the index number all come
  // from the request and not from the main database.
  const int IndexNo = Sharevault::TKVMultiUserDBObjectFile::SupIndxFrmExt(ARequest.FMiscTxt);
  OffLineDb()->StoreIndexList(ARequest.FDbMain, ARequest.FCacheKey, IndexNo, ARequest.ResponseData,
                              ARequest.FEncrypted);
}

void TOffLineSupport::CachedIndexList(int AIndexNo, AnsiString& AText, bool& AEncrypted) {
  AText = AnsiString();
  AEncrypted = false;
  const std::lock_guard<std::recursive_mutex> Hold(BackgroundThread()->LockObj());
  try {
    OffLineDb()->CachedIndexList(TOffLineDbCache::CacheKeyFor(FRemoteDb), AIndexNo, AText,
                                 AEncrypted);
  } catch (const std::exception&) {
    // A cache that cannot be read holds nothing.
    AText = AnsiString();
    AEncrypted = false;
  }
}

void TOffLineSupport::PumpMessages() {
  if (FMessagePump) FMessagePump();
}

void TOffLineSupport::OLRefreshSupIndexList(Platform::TObject* Index, const AnsiString& Ext) {
  auto* SupIndex = dynamic_cast<Sharevault::TKVSupIndexRef*>(Index);
  if (!SupIndex) return;
  const int IndexNo = Sharevault::TKVMultiUserDBObjectFile::SupIndxFrmExt(Ext);
  TBackgroundThread* Thread = BackgroundThread();
  Thread->SetShowMessageProc(FRemoteDb->ShowMessageProc());
  const std::shared_ptr<TBGTransactionData> Request =
      Thread->QueueRefreshSupIndexList(SupIndex, IndexNo);
  if (!Request) return;

  PumpMessages();
  // This first wait is followed by up to ten more while the cache is not open, so eleven periods
  // can pass before the cache is tried. An abandoned request cuts them short.
  bool Answered = Request->WaitForReply();
  bool CacheOpen = false;
  {
    const std::lock_guard<std::recursive_mutex> Hold(Thread->LockObj());
    CacheOpen = OffLineDbOpen();
  }
  for (int Wait = 0; !Answered && !CacheOpen && !Request->Abandoned() && Wait < WaitsWithoutCache;
       ++Wait) {
    PumpMessages();
    Answered = Request->WaitForReply();
  }
  // The thread applies the answer itself.
  if (Answered) return;

  AnsiString Cached;
  bool CachedEncrypted = false;
  CachedIndexList(IndexNo, Cached, CachedEncrypted);
  // A list stored under another encryption state holds keys in another stored form.
  if (CachedEncrypted != FRemoteDb->Encrypted() || Request->WaitForReply()) return;
  if (!Cached.IsEmpty()) {
    // The request is not withdrawn, so the thread can still apply the server's list over this one
    // later.
    ApplyIndexListAnswer(*FRemoteDb, *SupIndex, LocalCopyAnswer(Cached), Ext, true);
    return;
  }
  // Nothing cached: the answer is the only list to come.
  for (int Wait = 0; Wait < Request->ActionCount() && !Request->Abandoned(); ++Wait) {
    // ActionCount bounds these waits, and the pause after each adds 100 ms.
    if (Request->WaitForReply()) return;
    Platform::Delay(EmptyCachePauseMs);
  }
}

bool TOffLineSupport::OLStreamACopyOfFileFromServer(const AnsiString& ServerName,
                                                    const AnsiString& LocalName) {
  TBackgroundThread* Thread = BackgroundThread();
  Thread->SetShowMessageProc(FRemoteDb->ShowMessageProc());
  // True means that the copy was queued, not that the file has arrived; the thread reports the
  // outcome by message.
  return Thread->QueueCopyFileFromServer(ServerName, LocalName) != nullptr;
}

bool TOffLineSupport::OLStreamACopyOfFileFromServerAndDelete(const AnsiString& ServerName,
                                                             const AnsiString& LocalName) {
  TBackgroundThread* Thread = BackgroundThread();
  Thread->SetShowMessageProc(FRemoteDb->ShowMessageProc());
  // True speaks for the copy request alone; the deletion may have failed to queue.
  return Thread->QueueCopyFileFromServerAndDelete(ServerName, LocalName) != nullptr;
}

}  // namespace KVDBOflineThreaded
