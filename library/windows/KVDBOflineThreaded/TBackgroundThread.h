#pragma once
// TBackgroundThread: the one background thread of a remote database's offline support. It
// opens its own connection to the same server database (TThrdAltDb) and works a queue of
// requests, oldest first: index lists to fetch (each answer applied to the main database's
// index and stored in the cache), and simple actions (server file copies into local files,
// other "Smp" commands).
//
// The queue is guarded by a re-entrant lock (LockObj), which also guards the cache database;
// the thread sleeps on a condition variable and checks the queue under the lock, so that no
// request added meanwhile is missed. Requests are shared (TBGTransactionData): a request
// dropped from the queue (ReplaceQueue, the thread's end) is abandoned, which wakes its
// waiting caller; a request worked is retired (answered or abandoned) and kept for a minute in
// the list of old requests.
//
// Failures on the thread never reach the caller: each one raised while a request is worked is
// logged through the thread's connection as "Thread Error::" + text and counted; the request
// is retired. The eleventh ends the thread for good, and nothing is queued afterwards. A
// request whose exchange merely fails (an error reply) only ends that request and is not
// counted.
//
// Ownership: owned by its TOffLineSupport; the thread owns its connection and alone frees it.
// The main database and the owner are not owned and outlive the thread (the owner's
// destructor joins it). Threads: the queue operations, StopAltDb and the destructor run on the
// caller's thread; everything else on the background thread.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Bytewell/AnsiString.h"
#include "Farvault/TKVMultiUserDBRemote.h"
#include "KVDBOflineThreaded/TBGTransactionData.h"
#include "KVDBOflineThreaded/TThrdAltDb.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVSupIndexRef.h"

namespace KVDBOflineThreaded {

class TOffLineSupport;

class TBackgroundThread {
 public:
  // The errors after which the thread ends.
  static constexpr int MaxErrors = 11;
  // How long a queue operation waits for the thread's connection.
  static constexpr int ConnectionWaitMs = 10000;

  // Starts the thread at once; it connects with ASettings on its own. Raises
  // Platform::Exception "TBackgroundThread.Create:: No Db" when ADb is nullptr.
  TBackgroundThread(Farvault::TKVMultiUserDBRemote* ADb, TOffLineSupport* AOwner,
                    TAltDbSettings ASettings);
  // StopAltDb, then every request still held is abandoned.
  ~TBackgroundThread();
  TBackgroundThread(const TBackgroundThread&) = delete;
  TBackgroundThread& operator=(const TBackgroundThread&) = delete;

  // ---- Queue operations (caller's thread) ---------------------------------------------------
  // Each gives the queued request, or nullptr when nothing was queued.
  //
  // An "Rst" read of AIndex's list (index number AIndexNo); nullptr when the thread's connection
  // is still missing after the connection wait.
  std::shared_ptr<TBGTransactionData> QueueRefreshSupIndexList(Sharevault::TKVSupIndexRef* AIndex,
                                                               int AIndexNo);
  // A copy of the server file into ALocalFile; nullptr when the local file's folder does not
  // exist (an existing local file is deleted first).
  std::shared_ptr<TBGTransactionData> QueueCopyFileFromServer(const AnsiString& AServerFile,
                                                              const AnsiString& ALocalFile);
  // The local folder made when missing, the same copy, then a request deleting the server file;
  // the copy request.
  std::shared_ptr<TBGTransactionData> QueueCopyFileFromServerAndDelete(
      const AnsiString& AServerFile, const AnsiString& ALocalFile);

  // Appends ARequest to the queue and wakes the thread; False (the request abandoned) when the
  // thread has ended or has no connection.
  bool AddTransaction(std::shared_ptr<TBGTransactionData> ARequest);
  // The first queued request, removed; nullptr when none.
  std::shared_ptr<TBGTransactionData> PopTransaction();
  // Without a connection nothing; otherwise every queued request is abandoned (last to
  // first) and ARequest becomes the whole queue.
  void ReplaceQueue(std::shared_ptr<TBGTransactionData> ARequest);
  // Hands the thread the stop request, tells it to end and joins it. The thread frees its
  // connection itself; stopping waits as long as its current exchange may take.
  void StopAltDb();
  // Waits up to ConnectionWaitMs for the connection attempt; True when there is no connection
  // then.
  bool AltDbMissing();

  std::recursive_mutex& LockObj() { return FLockObj; }
  // The main database's message procedure, as the caller last saw it (the thread never reads
  // it from the main database).
  void SetShowMessageProc(Sharevault::TShowMessageProc AProc);

  // ---- State, for the owner and for tests ----------------------------------------------------
  bool Connected() const { return FConnected.load(); }
  bool Terminated() const { return FTerminated.load(); }
  int ErrorCount() const { return FErrorCount.load(); }
  // Requests queued since the start.
  int RequestsQueued() const { return FRequestsQueued.load(); }
  // Waits up to AMs for the thread's loop to end (a stop, or the eleventh error); whether it
  // has.
  bool WaitEnded(int AMs);
  // Why the connection failed; empty when it did not.
  std::string ConnectFailure();

 private:
  void Execute();
  void Connect();
  void Work();
  void Process(TBGTransactionData& ARequest);
  void ProcessSimpleActionTransaction(TBGTransactionData& ARequest);
  void ApplyIndexListReply(TBGTransactionData& ARequest);
  void FileReceived(TBGTransactionData& ARequest);
  void ReportAction(TBGTransactionData& ARequest, const AnsiString& AErrorText);
  void ShowMessageDlg(const AnsiString& ACaption, const AnsiString& AText);
  void Retire(const std::shared_ptr<TBGTransactionData>& ARequest);
  void FreeFinishedOldRequests();
  void LogThreadError(const std::string& AText);
  // The request text of a simple action.
  static AnsiString SimpleActionText(const AnsiString& ACommand);

  Farvault::TKVMultiUserDBRemote* FMainDb;
  TOffLineSupport* FOwner;
  TAltDbSettings FSettings;
  AnsiString FCacheKey;
  // The empty simple action that asks the thread to free its connection.
  std::shared_ptr<TBGTransactionData> FStopRequest;
  // Made and freed on the thread only.
  std::unique_ptr<TThrdAltDb> FAltThrdDb;

  std::recursive_mutex FLockObj;
  std::condition_variable_any FChanged;
  std::deque<std::shared_ptr<TBGTransactionData>> FListOfTransactions;     // under FLockObj
  std::deque<std::shared_ptr<TBGTransactionData>> FListOfOldTransactions;  // the thread's
  Sharevault::TShowMessageProc FShowMessageProc;                           // under FLockObj
  std::string FConnectFailure;                                             // under FLockObj
  bool FConnectDone = false;                                               // under FLockObj
  bool FEnded = false;                                                     // under FLockObj

  std::atomic<bool> FConnected{false};
  std::atomic<bool> FTerminated{false};
  std::atomic<int> FErrorCount{0};
  std::atomic<int> FRequestsQueued{0};
  std::thread FThread;
};

}  // namespace KVDBOflineThreaded
