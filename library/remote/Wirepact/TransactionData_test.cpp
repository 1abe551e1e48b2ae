/*
 * Pins down the life of one transaction: the periods it grants, the request body it collects, the
 * reply or error that answers it, and who keeps it alive. The last two cases use a real second
 * thread, one to show that a signal ends a wait, the other that a late signal still finds its
 * object. Their periods of 600000 ms and 0 ms keep the outcome independent of timing.
 */
#include "Wirepact/TransactionData.h"

#include <thread>

#include <gtest/gtest.h>

#include "Platform/SimpleEvent.h"
#include "Wirepact/TransactionFrame.h"

namespace {

using Wirepact::AnsiString;
using Wirepact::TTransactionData;
using Wirepact::TTransactionTypes;

TEST(TransactionData, WaitPeriodsFollowTheKindAndAnnouncedSize) {
  // Size counts for PutObj alone: PopObj with 100000 keeps 25, while PutObj with 10000 gets 10000
  // / 200 = 50.
  const struct {
    TTransactionTypes Kind;
    int Size;
    int Periods;
  } Cases[] = {
      {TTransactionTypes::PutObj, 4000, 25},   {TTransactionTypes::PutObj, 5000, 25},
      {TTransactionTypes::PutObj, 5001, 25},   {TTransactionTypes::PutObj, 10000, 50},
      {TTransactionTypes::LkUkInxRc, 0, 120},  {TTransactionTypes::RfshSupInx, 0, 100},
      {TTransactionTypes::GetTotalObj, 0, 25}, {TTransactionTypes::PopObj, 100000, 25},
  };
  for (const auto& Case : Cases) {
    // The key plays no part in the count: the same "Xxx" goes with 25, 50, 100 and 120.
    const auto T = TTransactionData::Create(Case.Size, Case.Kind, AnsiString("Xxx"), nullptr);
    EXPECT_EQ(T->ActionCount(), Case.Periods) << static_cast<int>(Case.Kind) << " " << Case.Size;
    EXPECT_EQ(T->TransactionSz(), Case.Size);
  }
}

TEST(TransactionData, DetailsReportKeyTimeOutAndRequestSize) {
  const auto T =
      TTransactionData::Create(3, TTransactionTypes::LkUkInxRc, AnsiString("Lut"), nullptr);
  // 120 periods of the default 500 ms; the size is that of the still empty TrnData, not the
  // announced 3.
  EXPECT_EQ(T->Details(), AnsiString(" - Key=Lut TimeOut=60000 msec  Trn Size:0"));
  T->ExtendWaitTime(10, 100);
  T->TrnData = AnsiString("abc");
  EXPECT_EQ(T->Details(), AnsiString(" - Key=Lut TimeOut=1000 msec  Trn Size:3"));
  EXPECT_EQ(T->ActionCount(), 10);
}

TEST(TransactionData, ValidCheckWaitsForTheWholeAnnouncedBody) {
  const auto T = TTransactionData::Create(3, TTransactionTypes::PutObj, AnsiString("Put"), nullptr);
  EXPECT_FALSE(T->ValidCheck());
  T->TrnData = AnsiString("ab");
  EXPECT_FALSE(T->ValidCheck());
  T->TrnData = AnsiString("abc");
  EXPECT_TRUE(T->ValidCheck());
}

TEST(TransactionData, StaysAnsweredOnceSignalled) {
  const auto T =
      TTransactionData::Create(0, TTransactionTypes::GetTotalObj, AnsiString("Got"), nullptr, 0);
  EXPECT_FALSE(T->ResponseDone());  // a period of 0 ms only looks
  T->ResponseData = AnsiString("17");
  T->SetEvent();
  // A successful wait does not use the signal up, so repeated calls keep answering True.
  for (int I = 0; I < 3; ++I) EXPECT_TRUE(T->ResponseDone());
  EXPECT_EQ(T->Key(), AnsiString("Got"));
  EXPECT_EQ(T->TransactionType, TTransactionTypes::GetTotalObj);
}

TEST(TransactionData, AnErrorBecomesAnUnscrambledErrorReply) {
  Platform::TObject Session;
  const auto T =
      TTransactionData::Create(0, TTransactionTypes::PutObj, AnsiString("Put"), &Session);
  EXPECT_EQ(T->Caller(), &Session);
  // The text brings its own leading space, as SetError adds none after the colon.
  T->SetError(AnsiString(" Txn=Put::Data Record Changed"));
  EXPECT_TRUE(T->ResponseDone());
  EXPECT_EQ(T->Key(), AnsiString("Err"));
  EXPECT_EQ(T->TransactionType, TTransactionTypes::FlgError);
  EXPECT_EQ(T->ResponseData, AnsiString("Error: Txn=Put::Data Record Changed"));
  // Packed by the host as key + reply: it travels plain even under a session key.
  const AnsiString Frame = Wirepact::PackTransaction(T->Key() + T->ResponseData, AnsiString("K"));
  // Offset 5 skips the start byte and the 4 length bytes; the 9 characters are the code and
  // "Error:".
  EXPECT_EQ(Frame.View().substr(5, 9), "ErrError:");
}

TEST(TransactionData, APerformerOnAnotherThreadWakesTheWaiter) {
  // A period far longer than any run: the wait ends by the signal, not by the clock.
  const auto T =
      TTransactionData::Create(0, TTransactionTypes::PopObj, AnsiString("Pot"), nullptr, 600000);
  std::thread Performer([Shared = T] {
    Shared->ResponseData = AnsiString("reply");
    Shared->SetEvent();
  });
  // ResponseData may be read only after this returns True, since the signal is what orders the two
  // threads.
  EXPECT_TRUE(T->ResponseDone());
  EXPECT_EQ(T->ResponseData, AnsiString("reply"));
  Performer.join();
}

TEST(TransactionData, APerformerSignallingAfterTheOwnerGaveUpTouchesALiveObject) {
  Platform::TSimpleEvent OwnerGone;
  auto Owner =
      TTransactionData::Create(0, TTransactionTypes::PopObj, AnsiString("Pot"), nullptr, 0);
  // Observes the object without keeping it alive, so expired() tells when the last shared pointer
  // went.
  std::weak_ptr<TTransactionData> Watch = Owner;
  // A by-value capture is const unless the lambda is mutable, and reset() has to change it.
  std::thread Performer([Shared = Owner, &OwnerGone]() mutable {
    OwnerGone.WaitFor(600000);
    // The owner has let go: this thread's pointer is the last one.
    Shared->ResponseData = AnsiString("too late");
    Shared->SetEvent();
    Shared.reset();
  });
  // The performer cannot have answered yet: it waits for the owner to go.
  for (int I = 0; I < Owner->ActionCount(); ++I) EXPECT_FALSE(Owner->ResponseDone());
  Owner.reset();
  EXPECT_FALSE(Watch.expired());
  // Must follow Owner.reset(): signalled earlier, the performer could answer while the owner still
  // waits.
  OwnerGone.SetEvent();
  // After the join the performer has surely dropped its pointer, which the check below relies on.
  Performer.join();
  EXPECT_TRUE(Watch.expired());
}

}  // namespace
