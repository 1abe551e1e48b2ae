#pragma once
// TBGTransactionData: one request handed to a remote database's background thread (an index
// list to fetch, or a simple action such as a server file copy), with what the thread needs to
// finish it: the main database, the index extension or local file name (FMiscTxt), and, taken
// on the caller's thread when the request is made, the main database's cache key and
// encryption flag, so that the thread never reads them from the main database.
//
// A request ends in one of two ways, both signalled through the event of TTransactionData:
// answered (MarkAnswered: the reply is in ResponseData and was applied), or abandoned
// (Abandon: no reply will come, because the request failed, the queue was replaced or the
// thread ended). A caller waits one period at a time (ResponseDone) and then asks which.
//
// Ownership: always held by std::shared_ptr (Create); the queue, the thread and each caller
// hold their own pointer, so none ever reads a freed request. FDbMain is not owned; the
// caller (an index object) is identity only.
// Threads: the thread writes ResponseData before it marks the request answered; callers read
// it only after Answered() said True. FEndTime is the thread's alone.

#include <atomic>
#include <memory>

#include "Bytewell/AnsiString.h"
#include "Platform/DateTime.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Wirepact/TransactionData.h"

namespace KVDBOflineThreaded {

using Bytewell::AnsiString;

class TBGTransactionData : public Wirepact::TTransactionData {
  KV_CLASS(TBGTransactionData, Wirepact::TTransactionData)

 public:
  // ATxnData is the whole request text (code and body). FEndTime is now + 1 hour.
  static std::shared_ptr<TBGTransactionData> Create(
      const AnsiString& ATxnData, const AnsiString& AMiscTxt, Wirepact::TTransactionTypes ATxnType,
      const AnsiString& AKey, Platform::TObject* ACaller,
      Sharevault::TKVMultiUserDBObjectFile* AMainDB, int AWaitTimeMs = DefaultWaitTimeMs);

  // Retirement: FEndTime := now + 1 minute.
  void SetEndTime();
  // Now is later than FEndTime.
  bool Finished() const;

  // The reply is in and was applied: signals.
  void MarkAnswered();
  // No reply will come: signals (nothing when it was answered already).
  void Abandon();
  // Whether the request was answered, without waiting.
  bool ReplyIn() const { return FReplyIn.load(); }
  bool Abandoned() const { return FAbandoned.load(); }
  // One wait period: True when the request was answered within it (or before).
  bool WaitForReply();

  Sharevault::TKVMultiUserDBObjectFile* FDbMain = nullptr;
  AnsiString FMiscTxt;
  Platform::TDateTime FEndTime = 0;
  // Taken from the main database when the request was made.
  AnsiString FCacheKey;
  bool FEncrypted = false;

 private:
  TBGTransactionData(int ATxnSize, Wirepact::TTransactionTypes ATxnType, const AnsiString& AKey,
                     Platform::TObject* ACaller, int AWaitTimeMs);

  std::atomic<bool> FReplyIn{false};
  std::atomic<bool> FAbandoned{false};
};

}  // namespace KVDBOflineThreaded
