// One request of an admitted session: made into a transaction in flight, performed by the
// database's handler on one of its engines, waited for, and its reply packed.

#include <exception>

#include "Cipherpad/Scrambler.h"
#include "Platform/Exception.h"
#include "Relayhost/Host.h"
#include "Sharevault/TransactionCodes.h"
#include "Wirepact/TransactionChunks.h"
#include "Wirepact/TransactionData.h"
#include "Wirepact/TransactionFrame.h"

namespace Relayhost {

using Wirepact::TTransactionTypes;

AnsiString THost::ErrorFrame(const AnsiString& Code, const std::string& Text) {
  return Wirepact::PackTransaction(
      Sharevault::cReturnError() + "Error:" + " Txn=" + Code + "::" + AnsiString(Text),
      AnsiString());
}

std::vector<AnsiString> THost::Perform(TSession& Session, TTransactionTypes Kind,
                                       const AnsiString& Code, AnsiString Body,
                                       const std::atomic<bool>& Stopping, bool Chunked) {
  // A client asking for the server's details for its log gets an empty answer.
  if (Kind == TTransactionTypes::LogServerData)
    return {Wirepact::PackTransaction(Code, Session.Key)};
  if (Kind == TTransactionTypes::PartTrnData || Kind == TTransactionTypes::FlgError)
    return {ErrorFrame(Code, "Not a request")};

  TServedDatabase& Database = *Session.Database;
  const Wirepact::TRemoteDb::THandler Handler = Database.HandlerFor(Kind);
  if (!Handler) return {ErrorFrame(Code, "Transaction not served")};

  if (!Body.IsEmpty() && !Session.Key.IsEmpty()) {
    Body.UniqueString();
    Cipherpad::encrypt(static_cast<std::size_t>(Body.GetLength()), Body.Pointer(),
                       static_cast<std::uint16_t>(Session.Key.GetLength()), Session.Key.Pointer());
  }
  const int Period = FSetup.Options.WaitPeriodMs;
  const std::shared_ptr<Wirepact::TTransactionData> Txn =
      Wirepact::TTransactionData::Create(Body.GetLength(), Kind, Code, Session.Object, Period);
  Txn->TrnData = std::move(Body);
  if (!Txn->ValidCheck()) return {ErrorFrame(Code, "Incomplete transaction")};
  // The client's announced size sets the number of periods; the whole wait is capped all the
  // same, so no request keeps its connection waiting for longer than MaxWaitMs.
  const int Periods = std::max(1, std::min(Txn->ActionCount(), FSetup.Options.MaxWaitMs / Period));
  Txn->ExtendWaitTime(Periods, Period);
  // Taken now: once the handler has the transaction, a late performer may still change it.
  const AnsiString Details = Txn->Details();

  bool Done = true;
  std::string Failure;
  try {
    Done = Database.Perform(Session.Object, Kind, Handler, *Txn);
  } catch (const std::exception& E) {
    Failure = E.what();
    if (Failure.empty()) Failure = "Unknown failure";
  }
  if (!Failure.empty()) return {ErrorFrame(Code, Failure)};
  if (!Done && !Txn->Answered()) return {ErrorFrame(Code, "Lock Failed")};

  bool Answered = false;
  for (int I = 0; I < Periods && !Answered && !Stopping; ++I) Answered = Txn->ResponseDone();
  if (!Answered) return {ErrorFrame(Code, "Wait Failed" + Details.ToStdString())};

  AnsiString Reply = Txn->Key() + Txn->ResponseData;
  if (!Chunked || Reply.GetLength() < static_cast<int>(Sharevault::MaxDataChunk))
    return {Wirepact::PackTransaction(Reply, Session.Key)};
  std::vector<AnsiString> Frames;
  std::uint16_t Number = 0;
  while (!Reply.IsEmpty())
    Frames.push_back(Wirepact::PackTransaction(
        Wirepact::GenerateTransactionChunkData(Reply, Number), Session.Key));
  return Frames;
}

}  // namespace Relayhost
