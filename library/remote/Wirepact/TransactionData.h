#pragma once
// TTransactionData: one transaction between the moment it is received and the moment its reply
// is ready. Its owner (a server's host program, or a foreground thread handing work to a
// background connection) fills in the request, hands the object to a performer and waits on it
// one period at a time; the performer writes the reply (or an error reply) and signals.
//
// Ownership: always held by std::shared_ptr (made by Create). The owner holds one pointer and
// every performer its own, so a performer that signals after the owner gave up waiting and let
// its pointer go still touches a live object.
//
// Threads: the performer may run on another thread than the owner. It writes ResponseData (or
// calls SetError) completely before it signals; the owner reads ResponseData, Key and
// TransactionType only after ResponseDone answered True. The signal is the only
// synchronisation: nothing else may be touched by both sides at once. ExtendWaitTime is for the
// owner before it starts waiting. The event is never reset: once answered, the object stays
// answered, and one object serves one exchange.
//
// ResponseDone raises Platform::Exception "Wait Failed " + Details when the wait itself fails.

#include <cstdint>
#include <memory>

#include "Bytewell/AnsiString.h"
#include "Platform/SimpleEvent.h"
#include "Platform/TObject.h"
#include "Wirepact/TransactionTypes.h"

namespace Wirepact {

class TTransactionData : public Platform::TObject {
  KV_CLASS(TTransactionData, Platform::TObject)

 public:
  // One wait period unless the owner says otherwise.
  static constexpr int DefaultWaitTimeMs = 500;

  // ATxnSize is the body length the frame head announced, ATxnType and AKey the kind and code,
  // ACaller the session the transaction came from (not owned; identity only). The number of
  // periods a waiter may spend comes from the kind: 120 for "Lut", 100 for "Rst", for a "Put"
  // announcing more than 5000 bytes one per 200 bytes, else 25. AWaitTimeMs is the length of
  // one period.
  static std::shared_ptr<TTransactionData> Create(int ATxnSize, TTransactionTypes ATxnType,
                                                  const AnsiString& AKey,
                                                  Platform::TObject* ACaller,
                                                  int AWaitTimeMs = DefaultWaitTimeMs);
  ~TTransactionData() override = default;
  TTransactionData(const TTransactionData&) = delete;
  TTransactionData& operator=(const TTransactionData&) = delete;

  // True when the whole announced request body has arrived in TrnData.
  bool ValidCheck() const;
  // Waits one period for the reply: True once signalled, False when the period ran out. A
  // waiter calls it up to ActionCount times; it never loops itself.
  bool ResponseDone();
  // True once signalled, without waiting: how an owner tells a handler that answered from one
  // that returned without a signal.
  bool Answered();
  // " - Key=<key> TimeOut=<periods x ms> msec  Trn Size:<length of TrnData>".
  AnsiString Details() const;
  // Sets the number of periods and the milliseconds per period.
  void ExtendWaitTime(int AActionCount, int AWaitTime);
  // The reply is ready.
  void SetEvent();
  // Turns the transaction into an error reply "Error:" + AErrorString of kind "Err", then
  // signals. Packed by the host, the reply travels as "Err" + "Error:" + text, never scrambled.
  void SetError(const AnsiString& AErrorString);
  void setcaller(Platform::TObject* ACaller) { FCaller = ACaller; }

  int ActionCount() const { return FActionCount; }
  int TransactionSz() const { return FTransactionSz; }
  const AnsiString& Key() const { return fKey; }
  Platform::TObject* Caller() const { return FCaller; }

  TTransactionTypes TransactionType;
  AnsiString ResponseData;  // the reply body
  AnsiString TrnData;       // the request body

 protected:
  TTransactionData(int ATxnSize, TTransactionTypes ATxnType, const AnsiString& AKey,
                   Platform::TObject* ACaller, int AWaitTimeMs);

 private:
  Platform::TSimpleEvent FDbWait;
  int FActionCount = 25;
  int FWaitTimeMs = DefaultWaitTimeMs;
  int FTransactionSz = 0;
  AnsiString fKey;
  Platform::TObject* FCaller = nullptr;
};

}  // namespace Wirepact
