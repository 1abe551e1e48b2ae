/*
 * Carries one request from creation to its end, by an answer or by abandonment; either sets the
 * event, so a waiter need not sit out its period.
 */
#include "KVDBOflineThreaded/TBGTransactionData.h"

#include "Platform/Clock.h"

namespace KVDBOflineThreaded {

namespace {

// Times are in days, so an hour is 1/24, about 0.0417.
constexpr double OneHour = 1.0 / 24.0;
constexpr double OneMinute = 1.0 / (24.0 * 60.0);

}  // namespace

TBGTransactionData::TBGTransactionData(int ATxnSize, Wirepact::TTransactionTypes ATxnType,
                                       const AnsiString& AKey, Platform::TObject* ACaller,
                                       int AWaitTimeMs)
    : TTransactionData(ATxnSize, ATxnType, AKey, ACaller, AWaitTimeMs) {}

std::shared_ptr<TBGTransactionData> TBGTransactionData::Create(
    const AnsiString& ATxnData, const AnsiString& AMiscTxt, Wirepact::TTransactionTypes ATxnType,
    const AnsiString& AKey, Platform::TObject* ACaller,
    Sharevault::TKVMultiUserDBObjectFile* AMainDB, int AWaitTimeMs) {
  std::shared_ptr<TBGTransactionData> Request(
      new TBGTransactionData(ATxnData.Length(), ATxnType, AKey, ACaller, AWaitTimeMs));
  Request->TrnData = ATxnData;
  Request->FDbMain = AMainDB;
  Request->FMiscTxt = AMiscTxt;
  Request->FEndTime = Platform::Now() + OneHour;
  return Request;
}

// Replaces the deadline, even with an earlier one: created at 12:00 it is 13:00, but a call at
// 12:10 makes it 12:11.
void TBGTransactionData::SetEndTime() { FEndTime = Platform::Now() + OneMinute; }

bool TBGTransactionData::Finished() const { return Platform::Now() > FEndTime; }

void TBGTransactionData::MarkAnswered() {
  // Set before the event, so that a woken waiter finds the reply flagged.
  FReplyIn = true;
  SetEvent();
}

void TBGTransactionData::Abandon() {
  // A reply already in wins over a later abandonment.
  if (FReplyIn) return;
  FAbandoned = true;
  SetEvent();
}

bool TBGTransactionData::WaitForReply() {
  if (FReplyIn) return true;
  // False after one wait can mean a timeout, so callers may wait again.
  if (!FAbandoned) ResponseDone();
  return FReplyIn;
}

}  // namespace KVDBOflineThreaded
