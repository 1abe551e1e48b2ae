#pragma once
// TOffLineSupport: the offline support of a remote database (its OfflineObj). The engine hands
// it the slow remote work: an index list to refresh, a server file to copy into a local file.
// It runs that work on one background thread with a connection of its own
// (TBackgroundThread), made on first use, and keeps every index list that arrives in a local
// cache database (TOfflineDb, opened on first use), so that a refresh the server does not
// answer in time can use the cached list as a local copy.
//
// Waits: every wait of the caller is bounded. A refresh waits one reply period (WaitPeriodMs),
// ten more while the cache database is not open yet, and, when the cache holds nothing for the
// index, at most as many periods (each followed by 100 ms) as the request allows; a request
// abandoned by the thread ends every wait at once.
//
// Settings: the cache database's key is a property (OfflineCacheKey), taken from the process
// default (DefaultOfflineCacheKey, "OfflineCacheKey-v1") when the support is made. The cache
// file lies in the user's data folder (OffLineCacheFileName), for that user alone.
//
// Ownership: owned by its remote database, which it does not own; it owns its thread and its
// cache database. Its destructor stops and joins the thread, then closes the cache.
// Threads: its operations run on the database's thread; the cache database is used under the
// thread's lock. Failures of the background work never reach the caller.

#include <functional>
#include <memory>

#include "Bytewell/AnsiString.h"
#include "Farvault/TKVMultiUserDBRemote.h"
#include "Farvault/TTCPRemoteConnection.h"
#include "KVDBOflineThreaded/OffLineDbCache.h"
#include "KVDBOflineThreaded/TBGTransactionData.h"
#include "KVDBOflineThreaded/TBackgroundThread.h"
#include "Sharevault/TOffLineSupportBase.h"

namespace KVDBOflineThreaded {

using Bytewell::AnsiString;

class TOffLineSupport : public Sharevault::TOffLineSupportBase {
  KV_CLASS(TOffLineSupport, Sharevault::TOffLineSupportBase)

 public:
  explicit TOffLineSupport(Farvault::TKVMultiUserDBRemote* ADb);
  ~TOffLineSupport() override;

  // Refreshes the list of Index (a Sharevault::TKVSupIndexRef of this database) through the
  // thread; without an answer in time, applies the cached list when it was stored under the
  // database's present encryption state.
  void OLRefreshSupIndexList(Platform::TObject* Index, const AnsiString& Ext) override;
  // Queue a copy of a server file into a local file; True when it was queued.
  bool OLStreamACopyOfFileFromServer(const AnsiString& ServerName,
                                     const AnsiString& LocalName) override;
  bool OLStreamACopyOfFileFromServerAndDelete(const AnsiString& ServerName,
                                              const AnsiString& LocalName) override;

  // The background thread, made and started when missing.
  TBackgroundThread* BackgroundThread();
  TBackgroundThread* ExistingThread() const { return FBackgroundThread.get(); }
  // The cache database, opened when not open; only under the thread's lock. Raises what the
  // open raises.
  TOfflineDb* OffLineDb();
  bool OffLineDbOpen() const { return FOffLineDb && FOffLineDb->Opened(); }
  // Stores the answer of an index request in the cache: the background thread's call, made
  // holding its lock. Raises "Cache.FCurrentDb<>Adb::" + key, and what the cache raises.
  void StoreIndexList(const TBGTransactionData& ARequest);
  // The cached list of index AIndexNo of this database and its encryption flag, under the
  // thread's lock; an empty text and False when nothing is cached or the cache cannot be
  // opened.
  void CachedIndexList(int AIndexNo, AnsiString& AText, bool& AEncrypted);

  // ---- Settings ------------------------------------------------------------------------------
  const AnsiString& OfflineCacheKey() const { return FOfflineCacheKey; }
  void SetOfflineCacheKey(const AnsiString& AKey) { FOfflineCacheKey = AKey; }
  // The length of one reply wait; set before first use.
  int WaitPeriodMs() const { return FWaitPeriodMs; }
  void SetWaitPeriodMs(int AMs) { FWaitPeriodMs = AMs; }
  // The TCP settings of the thread's connection; set before first use.
  void SetThreadConnectionSettings(Farvault::TTCPConnectionSettings ASettings) {
    FThreadTcpSettings = std::move(ASettings);
  }
  // Processes the program's pending window messages while a refresh waits; none by default.
  void SetMessagePump(std::function<void()> APump) { FMessagePump = std::move(APump); }

 private:
  void PumpMessages();

  Farvault::TKVMultiUserDBRemote* FRemoteDb;
  std::unique_ptr<TBackgroundThread> FBackgroundThread;
  std::unique_ptr<TOfflineDb> FOffLineDb;
  AnsiString FOfflineCacheKey;
  int FWaitPeriodMs = Wirepact::TTransactionData::DefaultWaitTimeMs;
  Farvault::TTCPConnectionSettings FThreadTcpSettings;
  std::function<void()> FMessagePump;
};

}  // namespace KVDBOflineThreaded
