/*
 * Runs one worker thread for a remote database and the queue that feeds it. The constructor starts
 * Execute, which connects, works requests until told to end, and then abandons what is left.
 * Callers build requests and append them; Work pops each one, Process sends it by its type, and
 * Retire settles it. FLockObj guards the queue and the connection state, and FChanged tells of a
 * finished connection attempt, a new request or the end. StopAltDb has to join the thread before
 * the object's fields go.
 */
#include "KVDBOflineThreaded/TBackgroundThread.h"

#include <chrono>
#include <exception>

#include "KVDBOflineThreaded/EngineRoads.h"
#include "KVDBOflineThreaded/MainThreadDispatch.h"
#include "KVDBOflineThreaded/OffLineDbCache.h"
#include "KVDBOflineThreaded/TOffLineSupport.h"
#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Sharevault/TransactionCodes.h"

namespace KVDBOflineThreaded {

namespace {

using Wirepact::TTransactionTypes;

// The caret ends the command name and the server file name follows it.
// ProcessSimpleActionTransaction matches this same constant, so building and parsing stay in step.
const std::string RecoverCommand = "RecoverRemoteFile^";
const std::string DeleteCommand = "DeleteFileSnapShot^";

Platform::UnicodeString PathOf(const AnsiString& AName) {
  return Platform::Utf8ToUnicode(AName.View());
}

}  // namespace

TBackgroundThread::TBackgroundThread(Farvault::TKVMultiUserDBRemote* ADb, TOffLineSupport* AOwner,
                                     TAltDbSettings ASettings)
    : FMainDb(ADb), FOwner(AOwner), FSettings(std::move(ASettings)) {
  // Checked before ADb is first dereferenced, and before a thread exists that would have to be
  // joined.
  if (!ADb) throw Platform::Exception("TBackgroundThread.Create:: No Db");
  FCacheKey = TOffLineDbCache::CacheKeyFor(ADb);
  FShowMessageProc = ADb->ShowMessageProc();
  // Made now, so that a stop never has to allocate.
  FStopRequest = TBGTransactionData::Create(AnsiString(), AnsiString(), TTransactionTypes::SmpAct,
                                            Sharevault::cSimpleRemoteAction(), nullptr, ADb);
  // Started last: Execute may run before the constructor returns, and it uses the settings, lock
  // and flags set up by then.
  FThread = std::thread([this] { Execute(); });
}

TBackgroundThread::~TBackgroundThread() {
  // Once the thread is joined nobody else touches the two lists, so they are emptied without the
  // lock.
  StopAltDb();
  for (const auto& Request : FListOfTransactions) Request->Abandon();
  FListOfTransactions.clear();
  FListOfOldTransactions.clear();
}

// ---- Queue operations ------------------------------------------------------------------------

AnsiString TBackgroundThread::SimpleActionText(const AnsiString& ACommand) {
  return Sharevault::cSimpleRemoteAction() + ACommand;
}

std::shared_ptr<TBGTransactionData> TBackgroundThread::QueueRefreshSupIndexList(
    Sharevault::TKVSupIndexRef* AIndex, int AIndexNo) {
  // AltDbMissing may block for the whole connection wait, so a call made just after the start can
  // take ten seconds to give nullptr.
  if (!AIndex || AltDbMissing()) return nullptr;
  try {
    const AnsiString Ext = Sharevault::TKVMultiUserDBObjectFile::IndexExtentionClass(
        static_cast<Sharevault::TIndexRef>(AIndexNo));
    // The index travels as the request's caller and its extension as FMiscTxt. ApplyIndexListReply
    // casts the caller back to the index, and the owner turns the extension back into the index
    // number for the cache.
    auto Request = TBGTransactionData::Create(
        PackIndexRequest(*FMainDb, *AIndex), Ext, TTransactionTypes::RfshSupInx,
        Sharevault::cRefreshSupIndexList(), AIndex, FMainDb, FOwner->WaitPeriodMs());
    Request->FCacheKey = FCacheKey;
    Request->FEncrypted = FMainDb->Encrypted();
    return AddTransaction(Request) ? Request : nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::shared_ptr<TBGTransactionData> TBackgroundThread::QueueCopyFileFromServer(
    const AnsiString& AServerFile, const AnsiString& ALocalFile) {
  const Platform::UnicodeString Local = PathOf(ALocalFile);
  if (!Platform::DirectoryExists(Platform::ExtractFileDir(Local))) return nullptr;
  try {
    // FileReceived judges success by the file being there, so a leftover from an earlier copy
    // would pass for a new one.
    if (Platform::FileExists(Local)) Platform::DeleteFile(Local);
    if (AltDbMissing()) return nullptr;
    auto Request = TBGTransactionData::Create(
        SimpleActionText(AnsiString(RecoverCommand) + AServerFile), ALocalFile,
        TTransactionTypes::SmpAct, Sharevault::cSimpleRemoteAction(), nullptr, FMainDb,
        FOwner->WaitPeriodMs());
    return AddTransaction(Request) ? Request : nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::shared_ptr<TBGTransactionData> TBackgroundThread::QueueCopyFileFromServerAndDelete(
    const AnsiString& AServerFile, const AnsiString& ALocalFile) {
  const Platform::UnicodeString Folder = Platform::ExtractFileDir(PathOf(ALocalFile));
  // QueueCopyFileFromServer refuses a missing folder, so it is made first. A bare file name has no
  // folder to make.
  if (!Folder.empty() && !Platform::DirectoryExists(Folder)) Platform::ForceDirectories(Folder);
  std::shared_ptr<TBGTransactionData> Copy = QueueCopyFileFromServer(AServerFile, ALocalFile);
  if (!Copy) return nullptr;
  try {
    // Requests are worked oldest first, so the deletion is asked for after the copy has been
    // tried. Its own outcome does not change what the caller gets.
    AddTransaction(TBGTransactionData::Create(
        SimpleActionText(AnsiString(DeleteCommand) + AServerFile), AnsiString(),
        TTransactionTypes::SmpAct, Sharevault::cSimpleRemoteAction(), nullptr, FMainDb,
        FOwner->WaitPeriodMs()));
  } catch (const std::exception&) {
    // The copy stands; the server file stays.
  }
  return Copy;
}

bool TBackgroundThread::AddTransaction(std::shared_ptr<TBGTransactionData> ARequest) {
  if (!ARequest) return false;
  const std::lock_guard<std::recursive_mutex> Hold(FLockObj);
  // Tested under the lock that Execute holds while it sets these flags and empties the queue. A
  // request is therefore either refused here or still in the queue to be abandoned there; none is
  // left with a caller waiting on it.
  if (FTerminated || !FConnected) {
    ARequest->Abandon();
    return false;
  }
  FListOfTransactions.push_back(std::move(ARequest));
  ++FRequestsQueued;
  FChanged.notify_all();
  return true;
}

std::shared_ptr<TBGTransactionData> TBackgroundThread::PopTransaction() {
  const std::lock_guard<std::recursive_mutex> Hold(FLockObj);
  if (FListOfTransactions.empty()) return nullptr;
  std::shared_ptr<TBGTransactionData> First = std::move(FListOfTransactions.front());
  FListOfTransactions.pop_front();
  return First;
}

void TBackgroundThread::ReplaceQueue(std::shared_ptr<TBGTransactionData> ARequest) {
  if (!ARequest) return;
  const std::lock_guard<std::recursive_mutex> Hold(FLockObj);
  if (!FConnected) {
    ARequest->Abandon();
    return;
  }
  // The request being worked has already been popped, so it is not touched and may still be
  // answered.
  for (auto Request = FListOfTransactions.rbegin(); Request != FListOfTransactions.rend();
       ++Request)
    (*Request)->Abandon();
  FListOfTransactions.clear();
  FListOfTransactions.push_back(std::move(ARequest));
  ++FRequestsQueued;
  FChanged.notify_all();
}

void TBackgroundThread::StopAltDb() {
  // The move leaves FStopRequest empty, which makes a second call harmless: the owner stops the
  // thread and the destructor then stops it again, finding no stop request and nothing to join.
  if (FConnected && FStopRequest) ReplaceQueue(std::move(FStopRequest));
  {
    const std::lock_guard<std::recursive_mutex> Hold(FLockObj);
    // Set under the lock, so that the thread cannot test its wait condition, miss this change and
    // then sleep through the notification. If the thread sees the flag before it works the stop
    // request, Execute frees the connection instead.
    FTerminated = true;
    FChanged.notify_all();
  }
  // Joined without the lock, because Execute needs it to finish; holding it here would block both
  // threads.
  if (FThread.joinable()) FThread.join();
}

bool TBackgroundThread::AltDbMissing() {
  std::unique_lock<std::recursive_mutex> Hold(FLockObj);
  // The wait gives up one level of the re-entrant lock. A caller that already holds LockObj would
  // keep Connect from publishing its result, so call this without it.
  FChanged.wait_for(Hold, std::chrono::milliseconds(ConnectionWaitMs),
                    [this] { return FConnectDone || FTerminated.load(); });
  return !FConnected;
}

void TBackgroundThread::SetShowMessageProc(Sharevault::TShowMessageProc AProc) {
  const std::lock_guard<std::recursive_mutex> Hold(FLockObj);
  FShowMessageProc = std::move(AProc);
}

bool TBackgroundThread::WaitEnded(int AMs) {
  std::unique_lock<std::recursive_mutex> Hold(FLockObj);
  return FChanged.wait_for(Hold, std::chrono::milliseconds(AMs), [this] { return FEnded; });
}

std::string TBackgroundThread::ConnectFailure() {
  const std::lock_guard<std::recursive_mutex> Hold(FLockObj);
  return FConnectFailure;
}

// ---- The thread ------------------------------------------------------------------------------

void TBackgroundThread::Execute() {
  // Work returns at once when Connect left no connection, so the clean-up below runs in either
  // case.
  Connect();
  Work();
  // Whatever is still queued will not be worked: its callers stop waiting.
  {
    const std::lock_guard<std::recursive_mutex> Hold(FLockObj);
    FTerminated = true;
    FConnected = false;
    for (auto Request = FListOfTransactions.rbegin(); Request != FListOfTransactions.rend();
         ++Request)
      (*Request)->Abandon();
    FListOfTransactions.clear();
    FEnded = true;
    FChanged.notify_all();
  }
  FListOfOldTransactions.clear();
  try {
    // Freed after FEnded is announced, so WaitEnded may return while the connection still exists;
    // only the join proves it gone.
    FAltThrdDb.reset();
  } catch (...) {
  }
}

void TBackgroundThread::Connect() {
  std::string Failure;
  std::unique_ptr<TThrdAltDb> Alt;
  try {
    // Built in a local and without the lock, because connecting can be slow and other callers need
    // the lock meanwhile.
    Alt = std::make_unique<TThrdAltDb>();
    Alt->Connect(FSettings);
    if (!Alt->Opened()) throw Platform::Exception("Access To Db Not Authorised");
  } catch (const std::exception& E) {
    Failure = E.what();
    Alt.reset();
  }
  const std::lock_guard<std::recursive_mutex> Hold(FLockObj);
  FConnectFailure = Failure;
  // A stop that came during the attempt wins: the new connection is dropped and FConnected stays
  // False. FConnectDone is set in every case, so that waiters need not sit out the full period.
  if (Alt && !FTerminated) {
    FAltThrdDb = std::move(Alt);
    FConnected = true;
  }
  FConnectDone = true;
  FChanged.notify_all();
}

void TBackgroundThread::Work() {
  if (!FAltThrdDb) return;
  std::shared_ptr<TBGTransactionData> Current;
  while (!FTerminated) {
    try {
      if (Current) {
        // Current stays set while Process runs, so that the handler below can retire the request
        // if it throws.
        Process(*Current);
        Retire(Current);
        Current = PopTransaction();
      } else {
        // Old requests are freed only when no request is in hand; a busy queue puts this off.
        FreeFinishedOldRequests();
        Current = PopTransaction();
        if (!Current) {
          std::unique_lock<std::recursive_mutex> Hold(FLockObj);
          FChanged.wait(Hold, [this] { return FTerminated || !FListOfTransactions.empty(); });
        }
      }
    } catch (const std::exception& E) {
      LogThreadError(E.what());
      // Errors one to ten retire the request and go on. The eleventh makes the count 11, which is
      // no longer below MaxErrors, and the loop ends. The count is not reset by a success.
      if (++FErrorCount < MaxErrors) {
        try {
          if (Current) Retire(Current);
        } catch (...) {
        }
        Current.reset();
      } else {
        const std::lock_guard<std::recursive_mutex> Hold(FLockObj);
        FTerminated = true;
      }
    }
  }
  // Reached with a request popped just before a stop, or with the one that raised the last error.
  if (Current) Current->Abandon();
}

void TBackgroundThread::Process(TBGTransactionData& ARequest) {
  if (ARequest.TransactionType == TTransactionTypes::RfshSupInx) {
    // A False from the exchange is no exception: the request stays unanswered, Retire abandons it
    // and nothing is counted.
    if (FAltThrdDb && FAltThrdDb->DispatchRequest(ARequest)) ApplyIndexListReply(ARequest);
  } else if (ARequest.TransactionType == TTransactionTypes::SmpAct) {
    ProcessSimpleActionTransaction(ARequest);
  }
}

void TBackgroundThread::ApplyIndexListReply(TBGTransactionData& ARequest) {
  auto* Index = dynamic_cast<Sharevault::TKVSupIndexRef*>(ARequest.Caller());
  if (!Index) throw Platform::Exception("ApplyIndexListReply:: No Index");
  ApplyIndexListAnswer(*FMainDb, *Index, ARequest.ResponseData, ARequest.FMiscTxt, false);
  // Marked after the list is applied, so that a woken caller finds it in the index, and before the
  // cache write, so that a failing store cannot take the answer back.
  ARequest.MarkAnswered();
  if (!CacheableAnswer(ARequest.ResponseData)) return;
  const std::lock_guard<std::recursive_mutex> Hold(FLockObj);
  FOwner->StoreIndexList(ARequest);
}

void TBackgroundThread::ProcessSimpleActionTransaction(TBGTransactionData& ARequest) {
  const std::string_view Text = ARequest.TrnData.View();
  if (Text.empty()) {
    // The stop request: the connection goes now, on this thread.
    FConnected = false;
    try {
      FAltThrdDb.reset();
    } catch (const std::exception& E) {
      FAltThrdDb.release();
      throw Platform::Exception(std::string("Error ProcessSimpleActionTransaction:") + E.what());
    }
    return;
  }
  if (!FAltThrdDb) return;
  // Three characters of action code come first. The command has 18, so the file name starts at
  // offset 21.
  if (Text.size() > 3 && Text.substr(3, RecoverCommand.size()) == RecoverCommand) {
    const AnsiString ServerFile(Text.substr(3 + RecoverCommand.size()));
    // Exceptions from the copy are shown as a message here and do not reach the error count in
    // Work.
    try {
      if (FAltThrdDb->OfflineCopyOfFileFromServer(ServerFile, ARequest.FMiscTxt))
        FileReceived(ARequest);
      else
        ReportAction(ARequest, AnsiString("Copy Failed"));
    } catch (const std::exception& E) {
      ReportAction(ARequest, AnsiString(E.what()));
    }
    return;
  }
  if (FAltThrdDb->DispatchRequest(ARequest)) ARequest.MarkAnswered();
}

void TBackgroundThread::FileReceived(TBGTransactionData& ARequest) {
  const Platform::UnicodeString Local = PathOf(ARequest.FMiscTxt);
  if (!Platform::FileExists(Local)) {
    ReportAction(ARequest, "File Not Received::" + ARequest.FMiscTxt);
    return;
  }
  ARequest.MarkAnswered();
  // Requests with a caller object stay silent; the file copies queued above have none, so the user
  // gets a message.
  if (ARequest.Caller()) return;
  ShowMessageDlg(AnsiString("File Received"),
                 "The File " +
                     AnsiString(Platform::UnicodeToUtf8(Platform::ExtractFileName(Local))) +
                     " has been downloaded");
}

void TBackgroundThread::ReportAction(TBGTransactionData& ARequest, const AnsiString& AErrorText) {
  if (ARequest.Caller()) return;
  if (AErrorText.IsEmpty())
    ShowMessageDlg(AnsiString("Action Completed"), ARequest.ResponseData);
  else
    ShowMessageDlg(AnsiString("Action Error"),
                   "Error::" + AErrorText + "\r\n" + ARequest.ResponseData);
}

void TBackgroundThread::ShowMessageDlg(const AnsiString& ACaption, const AnsiString& AText) {
  Sharevault::TShowMessageProc Proc;
  {
    const std::lock_guard<std::recursive_mutex> Hold(FLockObj);
    Proc = FShowMessageProc;
  }
  if (!Proc && FAltThrdDb) Proc = FAltThrdDb->ShowMessageProc();
  if (!Proc) return;
  // Captured by value, since the call may run after the request and this method's locals are gone.
  DispatchToMainThread([Proc, ACaption, AText] { Proc(ACaption, AText, 15); });
}

void TBackgroundThread::Retire(const std::shared_ptr<TBGTransactionData>& ARequest) {
  // Not answered: the caller learns that no answer comes.
  ARequest->Abandon();
  ARequest->SetEndTime();
  FListOfOldTransactions.push_back(ARequest);
}

void TBackgroundThread::FreeFinishedOldRequests() {
  // End times rise in order of retirement, so the first unfinished request ends the search. Of two
  // retired at 10:00:00 and 10:00:30, only the first goes at 10:01:10.
  while (!FListOfOldTransactions.empty() && FListOfOldTransactions.front()->Finished())
    FListOfOldTransactions.pop_front();
}

void TBackgroundThread::LogThreadError(const std::string& AText) {
  // Called from the handler in Work, where a second exception would leave the thread function and
  // end the process.
  try {
    if (FAltThrdDb) FAltThrdDb->LogAMessage(AnsiString("Thread Error::" + AText));
  } catch (...) {
  }
}

}  // namespace KVDBOflineThreaded
