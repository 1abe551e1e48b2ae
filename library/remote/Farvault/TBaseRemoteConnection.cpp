/*
 * Runs the client's half of the connection handshake and explains replies it cannot read.
 * MakeConnection sends a request scrambled with a start key through the transport's
 * SendTransaction, undoes the same scrambling on the reply, and turns its leading bytes into the
 * state flags and the session key. An unknown first byte goes to DecodeDataErrorAndRaiseException,
 * which needs that same start key to get back to the bytes as they came in.
 */
#include "Farvault/TBaseRemoteConnection.h"

#include "Platform/Exception.h"
#include "Sharevault/TransactionCodes.h"
#include "Wirepact/Handshake.h"
#include "Wirepact/TransactionFrame.h"

namespace Farvault {

namespace {

using Platform::Exception;

// Stands for the personality in every text this class raises or logs.
const AnsiString HiddenPersonality("<***>");

// The byte a refusal's first byte turns into when the server scrambled it with a key the
// client never sent: the server could read nothing of the request.
constexpr Bytewell::Byte CorruptedMarker = 243;

bool IsAnswerChar(Bytewell::Byte C) { return C == 'D' || C == 'E' || C == 'U'; }

std::string AsText(const AnsiString& Bytes) { return Bytes.ToStdString(); }

}  // namespace

AnsiString TBaseRemoteConnection::GetPersonality() { return FPersonality; }

bool TBaseRemoteConnection::MakeConnection() {
  // Cleared before anything can raise, so a failed handshake cannot leave the key of an earlier
  // session in place.
  FRandomKey = AnsiString();
  const Platform::TDateTime StartKey =
      FStartKeySource ? FStartKeySource() : Wirepact::NewStartKey();
  const AnsiString Frame = Wirepact::PackTransaction(
      Wirepact::HandshakeRequestText(GetPersonality(), FdbFileName, StartKey), AnsiString());

  TTransactionTypes Kind{};
  AnsiString Code;
  AnsiString Reply;
  SendTransaction(Frame, Kind, Code, Reply);
  const bool Result = Code == Sharevault::cStartConnection();
  if (Reply.IsEmpty()) throw Exception("No Response From " + AsText(FdbFileName));
  // Checked before the unscrambling below, because a reply of another kind is raised with its body
  // just as SendTransaction gave it.
  if (Kind != TTransactionTypes::NewCon) throw Exception(AsText(Reply));
  // Scrambling is XOR, so the call that scrambles also restores the plain body.
  Wirepact::ScrambleWithStartKey(Reply, StartKey);

  FNotAuthorized = false;
  switch (static_cast<Bytewell::Byte>(Reply[0])) {
    case 'D':
      FDbEncrypted = false;
      break;
    case 'E':
      FDbEncrypted = true;
      break;
    case 'U':
      FNotAuthorized = true;
      break;
    default:
      DecodeDataErrorAndRaiseException(Reply, StartKey);
  }
  // A refusal carries no index answer, so its second byte is not looked at.
  if (!FNotAuthorized) {
    switch (static_cast<Bytewell::Byte>(Reply[1])) {
      case 'F':
        FDbInitialIndexBuildFailed = true;
        break;
      case 'S':
        FDbInitialIndexBuildFailed = false;
        break;
      default:
        // Only the answer bytes: what follows them is the new session key.
        throw Exception("Bad Index Response::" + std::string(Reply.View().substr(0, 2)));
    }
  }
  // "DSKEYX" gives the session key "KEYX"; "DS" has nothing after its two answer bytes and leaves
  // the key empty.
  if (Reply.GetLength() > 2) FRandomKey = AnsiString(Reply.View().substr(2));
  return Result;
}

void TBaseRemoteConnection::DecodeDataErrorAndRaiseException(const AnsiString& AReply,
                                                             Platform::TDateTime AStartKey) {
  const std::string Who = " Personality " + AsText(HiddenPersonality);
  AnsiString Data1;
  AnsiString Data2;
  std::string Message;
  if (AReply.IsEmpty()) {
    Message = "Bad Response::" + Who + " Access Failed :: No Response Data";
  } else {
    // Data1: the bytes as they came; Data2: as a refusal scrambled with the non-authorised key.
    Data1 = AReply;
    // A second XOR with the start key cancels the caller's and brings back the wire bytes. With a
    // non-authorised key that begins with 0xA8, a first wire byte 0xFD then becomes 0x55, "U".
    Wirepact::ScrambleWithStartKey(Data1, AStartKey);
    Data2 = Data1;
    Wirepact::ScrambleWithStartKey(Data2, Sharevault::NonAuthStartupKey);
    const Bytewell::Byte First1 = static_cast<Bytewell::Byte>(Data1[0]);
    const Bytewell::Byte First2 = static_cast<Bytewell::Byte>(Data2[0]);
    const std::string Personality = Who.substr(1);
    if (IsAnswerChar(First2))
      Message = Personality + " Access Failed ::" + static_cast<char>(First2);
    else if (First2 == CorruptedMarker)
      Message = Personality + " Access Failed Corupted::" + static_cast<char>(First2);
    else if (IsAnswerChar(First1))
      Message = Personality + " Encryption Failed ::" + static_cast<char>(First1);
    else
      Message = "Bad Response::" + Who + " Access Failed :: Corrupted Response Data";
  }
  // Logged before the raise; the exception text carries at most one byte of the reply, while the
  // log lines carry them all.
  LogAMessage(AnsiString(Message));
  if (!AReply.IsEmpty()) LogAMessage("ResponseData::" + AReply);
  if (!Data1.IsEmpty()) LogAMessage("Data1::" + Data1);
  if (!Data2.IsEmpty()) LogAMessage("Data2::" + Data2);
  throw Exception(Message);
}

void TBaseRemoteConnection::LogAMessage(const AnsiString& AText) {
  if (FDb) FDb->LogATransmissionMessage(AText);
}

}  // namespace Farvault
