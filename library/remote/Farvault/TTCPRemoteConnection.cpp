#include "Farvault/TTCPRemoteConnection.h"

#include <cstdint>
#include <string>

#include "Cipherpad/Scrambler.h"
#include "Platform/Exception.h"
#include "Sharevault/TransactionCodes.h"
#include "Wirepact/TransactionChunks.h"
#include "Wirepact/TransactionFrame.h"

namespace Farvault {

namespace {

using Platform::Exception;

// A frame: "<", 4-byte body size, 3-byte code, body, ">".
constexpr int FrameHeadSize = 8;
constexpr int FrameOverhead = 9;

// At most this many passes of a send end in a reconnect; a server that keeps failing a request
// must not keep the caller in a reconnect loop for ever.
constexpr int MaxReconnectPasses = 5;
constexpr int MaxSendTries = 5;

AnsiString FrameCode(const AnsiString& Frame) {
  return Frame.GetLength() < FrameOverhead ? AnsiString() : AnsiString(Frame.View().substr(5, 3));
}

// Whether the body of a frame of this code travels scrambled with the session key: the
// handshake scrambles its own, and error replies never are.
bool BodyIsScrambled(const AnsiString& Code) {
  return Code != Sharevault::cStartConnection() && Code != Sharevault::cReturnError();
}

// XORs the body of Frame in place with Key; Frame gets an array of its own first.
void ScrambleFrameBody(AnsiString& Frame, const AnsiString& Key) {
  const int BodyLength = Frame.GetLength() - FrameOverhead;
  if (BodyLength <= 0 || Key.IsEmpty() || !BodyIsScrambled(FrameCode(Frame))) return;
  Frame.UniqueString();
  Cipherpad::encrypt(static_cast<std::size_t>(BodyLength), Frame.Pointer() + FrameHeadSize,
                     static_cast<std::uint16_t>(Key.GetLength()), Key.Pointer());
}

}  // namespace

TTCPRemoteConnection::TTCPRemoteConnection(const AnsiString& AServerName,
                                           const AnsiString& AdbFileName, int APort,
                                           TConnectionOwner* ADataBase,
                                           TTCPConnectionSettings ASettings)
    : FSettings(std::move(ASettings)) {
  FStartKeySource = FSettings.StartKey;
  FDb = ADataBase;
  if (FDb) FPersonality = FDb->ConnectionPersonality();
  FdbFileName = AdbFileName;
  FServerName = AServerName;
  FTCPClient = std::make_unique<Socklink::TKVIndyTCPClient>();
  FTCPClient->SetMaxTcpBuffRead(256);
  FServerIpAddress = Socklink::DecodeIpAddress(AServerName);
  FTCPClient->SetAddress(Platform::Utf8ToUnicode(FServerIpAddress.View()));
  FPort = APort;
  FTCPClient->SetPort(APort);
  AnsiString NoPendingFrame;
  Reconnect(NoPendingFrame);
}

TTCPRemoteConnection::~TTCPRemoteConnection() = default;

AnsiString TTCPRemoteConnection::GetPersonality() {
  AnsiString Unused;
  if (FPersonality.IsEmpty() || Socklink::IsIPAddress(Unused, FPersonality))
    return IPAddressIsLocalSubnet() ? FThisIpAddress : AnsiString();
  return FPersonality;
}

bool TTCPRemoteConnection::Reconnect(AnsiString& ACurrentTransanction) {
  if (FInReconnect) throw Exception("Rentering Reconnect");
  FInReconnect = true;
  struct TClearOnExit {
    bool& Flag;
    ~TClearOnExit() { Flag = false; }
  } const Clear{FInReconnect};

  // What the note of a failure says is about this reconnect's own handshake.
  FReadTimedOut = false;
  try {
    FTCPClient->Close();
    // The pending body goes back to plain text at once, and the old key with it: the session it
    // belonged to ended with its socket, whatever happens next.
    ScrambleFrameBody(ACurrentTransanction, FRandomKey);
    FRandomKey = AnsiString();
    if (!Connected()) FTCPClient->Activate();
    if (Connected()) MakeConnection();
    ScrambleFrameBody(ACurrentTransanction, FRandomKey);
  } catch (const Exception& E) {
    const std::string Note = NoReplyNote();
    throw Exception("Reconnect Error::" + E.Message() + (Note.empty() ? "" : " (" + Note + ")"));
  }
  return Connected();
}

std::string TTCPRemoteConnection::NoReplyNote() const {
  if (!FReadTimedOut) return std::string();
  const int Seconds = (FSettings.ReadWaitMs * FSettings.HeadTries + 999) / 1000;
  return FServerIpAddress.ToStdString() + ":" + std::to_string(FPort) + " sent no reply within " +
         std::to_string(Seconds) + " s";
}

bool TTCPRemoteConnection::MayResend(const AnsiString& AFrame) const {
  const AnsiString Code = FrameCode(AFrame);
  for (const char* Always : {"Bit", "Got", "Pot", "Cit", "FtB"})
    if (Code == AnsiString(Always)) return true;
  // The rest are sent again only in their read-only forms, told by one byte of the body.
  int Offset = 0;
  char ReadOnly = 0;
  if (Code == Sharevault::cLoadRegisterObjectTransaction()) {
    Offset = 0;  // "N": the register list without the register lock
    ReadOnly = 'N';
  } else if (Code == Sharevault::cRefreshSupIndexList()) {
    Offset = 4;  // action "N": a plain read of an index list
    ReadOnly = 'N';
  } else if (Code == Sharevault::cLockUnlockIndexTransaction()) {
    Offset = 32;  // lock character "Q": a query, behind the 32-byte serial form
    ReadOnly = 'Q';
  } else {
    return false;
  }
  if (AFrame.GetLength() - FrameOverhead <= Offset) return false;
  Bytewell::Byte C = static_cast<Bytewell::Byte>(AFrame[FrameHeadSize + Offset]);
  if (!FRandomKey.IsEmpty())
    C ^= static_cast<Bytewell::Byte>(FRandomKey[Offset % FRandomKey.GetLength()]);
  return C == static_cast<Bytewell::Byte>(ReadOnly);
}

void TTCPRemoteConnection::SendTransaction(const AnsiString& AData, TTransactionTypes& ATrnctType,
                                           AnsiString& AKey, AnsiString& ANewData) {
  ATrnctType = TTransactionTypes{};
  AKey = AnsiString();
  ANewData = AnsiString();
  if (AData.IsEmpty()) return;

  AnsiString Frame = AData;
  const bool Resend = MayResend(Frame);
  const AnsiString Code = FrameCode(Frame);
  int Tries = MaxSendTries;
  int ReconnectPasses = 0;
  bool NoSocket = false;
  try {
    while (Tries > 0 && AKey.IsEmpty() && ANewData.IsEmpty()) {
      bool Written = false;
      try {
        if (!Connected()) {
          Reconnect(Frame);
          if (!Connected()) {
            NoSocket = true;
            break;
          }
        }
        if (FTCPClient->Write(Frame) < Frame.GetLength()) {
          --Tries;
          continue;
        }
        Written = true;
        ReadATransactionRecord(ATrnctType, AKey, ANewData);
        if (ATrnctType == TTransactionTypes::PartTrnData && !AKey.IsEmpty())
          ReadChunkedReply(ATrnctType, AKey, ANewData);
        if (AKey.IsEmpty() && ANewData.IsEmpty()) {
          --Tries;
          // The server may have done what was asked; only a request that changes nothing goes
          // out again. A handshake's caller reports the missing reply itself.
          if (!Resend && FInReconnect) break;
          if (!Resend) {
            const std::string Note = NoReplyNote();
            throw Exception("No Reply To " + Code.ToStdString() +
                            (Note.empty() ? "" : " (" + Note + ")"));
          }
        }
      } catch (const Exception& E) {
        LogAMessage(AnsiString("SendTransaction - Send Remote Transaction::" + E.Message()));
        if (FInReconnect) throw Exception("SendTransaction - ReEntry in Reconnect::" + E.Message());
        if (Written && !Resend) {
          // Leave the connection usable for the next request, but never repeat this one.
          try {
            Reconnect(Frame);
          } catch (const Exception& ReconnectFailure) {
            LogAMessage(AnsiString(ReconnectFailure.Message()));
          }
          throw;
        }
        if (++ReconnectPasses > MaxReconnectPasses) throw;
        Reconnect(Frame);
      }
    }
  } catch (const Exception& E) {
    ATrnctType = TTransactionTypes{};
    AKey = AnsiString();
    ANewData = AnsiString();
    throw Exception("Send Remote Transaction::" + E.Message());
  }
  if (NoSocket) throw Exception("Send Remote Transaction::No Data Write");
}

void TTCPRemoteConnection::ReadChunkedReply(TTransactionTypes& ATrnctType, AnsiString& AKey,
                                            AnsiString& ANewData) {
  try {
    std::uint16_t NextChunk = 0;
    AnsiString SoFar =
        Wirepact::BuildFullTransaction(AnsiString(), ANewData, NextChunk, ATrnctType, AKey);
    while (ATrnctType == TTransactionTypes::PartTrnData) {
      TTransactionTypes ChunkKind{};
      AnsiString ChunkCode;
      AnsiString ChunkBody;
      ReadATransactionRecord(ChunkKind, ChunkCode, ChunkBody);
      if (ChunkBody.IsEmpty()) throw Exception("Error SendTransaction ReadLoopCount<0");
      if (ChunkKind != TTransactionTypes::PartTrnData)
        throw Exception("Error SendTransaction Chunk Expected::" + ChunkCode.ToStdString());
      SoFar =
          Wirepact::BuildFullTransaction(std::move(SoFar), ChunkBody, NextChunk, ATrnctType, AKey);
    }
    ANewData = std::move(SoFar);
  } catch (const Exception&) {
    // The rest of the run is still on its way: it must not be read as a later reply.
    FTCPClient->Close();
    throw;
  }
}

bool TTCPRemoteConnection::Connected() { return FTCPClient && FTCPClient->GetActive(); }

void TTCPRemoteConnection::ReadATransactionRecord(TTransactionTypes& ATrnctType, AnsiString& AKey,
                                                  AnsiString& ANewData) {
  ATrnctType = TTransactionTypes{};
  AKey = AnsiString();
  ANewData = AnsiString();
  FReadTimedOut = false;
  std::uint32_t Size = 0;
  AnsiString Data;
  try {
    std::vector<Bytewell::Byte> Buffer;
    int Tries = FSettings.HeadTries;
    while (Connected() && AKey.IsEmpty() && Tries > 0) {
      if (!FTCPClient->WaitForData(FSettings.ReadWaitMs)) {
        --Tries;
        continue;
      }
      const int Count = FTCPClient->ReadOneTransaction(Buffer, FSettings.ReadWaitMs);
      Wirepact::DecodeTransactionStart(Buffer, Count, Size, ATrnctType, AKey, Data);
      if (AKey.IsEmpty()) AKey = Sharevault::cReturnError();
    }
    if (AKey.IsEmpty() && Connected()) {
      FReadTimedOut = true;
      throw Exception("No Reply Within The Wait::" + NoReplyNote());
    }
  } catch (const Exception& E) {
    LogAMessage(AnsiString("Closing " + E.Message()));
    AKey = AnsiString();
  }
  if (AKey.IsEmpty() || Data.GetLength() < static_cast<int>(Size) + 1 ||
      Data[static_cast<int>(Size)] != Sharevault::CTransactionEnd) {
    // Whatever is left of this reply must not be read as the reply to a later request.
    FTCPClient->Close();
    ATrnctType = TTransactionTypes{};
    AKey = AnsiString();
    return;
  }
  ANewData = AnsiString(Data.View().substr(0, Size));
  if (!FRandomKey.IsEmpty() && ATrnctType != TTransactionTypes::FlgError &&
      ATrnctType != TTransactionTypes::NewCon && !ANewData.IsEmpty()) {
    ANewData.UniqueString();
    Cipherpad::encrypt(Size, ANewData.Pointer(), static_cast<std::uint16_t>(FRandomKey.GetLength()),
                       FRandomKey.Pointer());
  }
}

bool TTCPRemoteConnection::IPAddressIsLocalSubnet() {
  FServerIpAddress = AnsiString();
  FThisIpAddress = AnsiString();
  if (!Connected()) return false;
  FServerIpAddress = FTCPClient->RemoteAddress();
  FThisIpAddress = FTCPClient->LocalAddress();
  return FTCPClient->CallOnLocalSubNet();
}

}  // namespace Farvault
