/*
 * Carries one request and its reply between a waiting thread and an answering one, joined by a
 * single event. Kind and announced size fix the number of wait periods at construction; each
 * ResponseDone call spends one, and counting them is the caller's job. SetError signals through
 * the same event as a normal answer, so a waiter tells the two apart by kind or key.
 */
#include "Wirepact/TransactionData.h"

#include <string>

#include "Platform/Exception.h"

namespace Wirepact {

std::shared_ptr<TTransactionData> TTransactionData::Create(int ATxnSize, TTransactionTypes ATxnType,
                                                           const AnsiString& AKey,
                                                           Platform::TObject* ACaller,
                                                           int AWaitTimeMs) {
  // The constructor is protected, so std::make_shared could not call it.
  return std::shared_ptr<TTransactionData>(
      new TTransactionData(ATxnSize, ATxnType, AKey, ACaller, AWaitTimeMs));
}

TTransactionData::TTransactionData(int ATxnSize, TTransactionTypes ATxnType, const AnsiString& AKey,
                                   Platform::TObject* ACaller, int AWaitTimeMs)
    : TransactionType(ATxnType),
      FWaitTimeMs(AWaitTimeMs),
      FTransactionSz(ATxnSize),
      fKey(AKey),
      FCaller(ACaller) {
  // Record locks may wait on another process's lock, index lists may be long; a large write
  // gets one period per 200 bytes (5001 bytes still give 25).
  if (ATxnType == TTransactionTypes::LkUkInxRc)
    FActionCount = 120;
  else if (ATxnType == TTransactionTypes::PutObj && ATxnSize > 5000)
    FActionCount = ATxnSize / 200;
  else if (ATxnType == TTransactionTypes::RfshSupInx)
    FActionCount = 100;
}

// Strict equality: a body longer than announced fails too.
bool TTransactionData::ValidCheck() const { return TrnData.GetLength() == FTransactionSz; }

bool TTransactionData::ResponseDone() {
  // A negative period becomes 0, a mere look; cast directly, -1 would turn into 4294967295 ms.
  const std::uint32_t Period = FWaitTimeMs > 0 ? static_cast<std::uint32_t>(FWaitTimeMs) : 0u;
  switch (FDbWait.WaitFor(Period)) {
    case Platform::TWaitResult::wrSignaled:
      return true;
    case Platform::TWaitResult::wrTimeout:
      return false;
    case Platform::TWaitResult::wrAbandoned:
    case Platform::TWaitResult::wrError:
      break;
  }
  // Raised, since False would read as a period that merely ran out.
  throw Platform::Exception("Wait Failed " + Details().ToStdString());
}

bool TTransactionData::Answered() {
  return FDbWait.WaitFor(0) == Platform::TWaitResult::wrSignaled;
}

AnsiString TTransactionData::Details() const {
  // Widened first: 600000 ms times 5000 periods is 3000000000, too big for a 32-bit int.
  const std::int64_t TimeOut = std::int64_t{FWaitTimeMs} * FActionCount;
  return AnsiString(" - Key=") + fKey +
         AnsiString(" TimeOut=" + std::to_string(TimeOut) +
                    " msec  Trn Size:" + std::to_string(TrnData.GetLength()));
}

void TTransactionData::ExtendWaitTime(int AActionCount, int AWaitTime) {
  FActionCount = AActionCount;
  FWaitTimeMs = AWaitTime;
}

void TTransactionData::SetEvent() { FDbWait.SetEvent(); }

void TTransactionData::SetError(const AnsiString& AErrorString) {
  ResponseData = AnsiString("Error:") + AErrorString;
  fKey = AnsiString("Err");
  TransactionType = TTransactionTypes::FlgError;
  // Comes last, because a waiter may read the fields above as soon as it wakes.
  SetEvent();
}

}  // namespace Wirepact
