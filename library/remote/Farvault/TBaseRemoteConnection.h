#pragma once
// TBaseRemoteConnection: one connection of a remote database to its server, whatever the
// transport. It holds what every transport shares (server, database file name, personality,
// the session key and what the handshake answered) and runs the client's side of the
// connection handshake (MakeConnection):
//
//   request: "Sct" + XOR(personality marker + file-name marker, 8 bytes of the start key),
//            packed with an empty session key; start key = now + 1 day + jitter below 1 s
//   reply:   "Sct" + XOR(body, the same 8 bytes), body:
//            byte 0  "D" granted / "E" granted, encrypted / "U" refused
//            byte 1  when granted: "F" the server's first index build failed, else "S"
//            2..     when granted: the session key (empty: bodies travel unscrambled)
//
// A refusal is no exception: NotAuthorized() tells it and the database stays closed. The texts
// this class raises never show the personality: it is the client's credential, so "<***>"
// stands in its place.
//
// Ownership: the connection does not own the database it serves (TConnectionOwner); it is
// owned by it. One thread uses a connection at a time.
// Failures raise Platform::Exception with the texts given per operation.

#include <functional>

#include "Bytewell/AnsiString.h"
#include "Farvault/TConnectionOwner.h"
#include "Platform/DateTime.h"
#include "Platform/TObject.h"
#include "Wirepact/TransactionTypes.h"

namespace Farvault {

using Bytewell::AnsiString;
using Wirepact::TTransactionTypes;

class TBaseRemoteConnection : public Platform::TObject {
  KV_CLASS(TBaseRemoteConnection, Platform::TObject)

 public:
  TBaseRemoteConnection() = default;
  TBaseRemoteConnection(const TBaseRemoteConnection&) = delete;
  TBaseRemoteConnection& operator=(const TBaseRemoteConnection&) = delete;

  // The personality the handshake sends.
  virtual AnsiString GetPersonality();
  // Closes and reopens the transport and runs a new handshake. A pending frame passed in is
  // re-scrambled in place for the new session key. The result is whether the transport is open.
  virtual bool Reconnect(AnsiString& ACurrentTransanction) = 0;
  // Sends AData, a complete packed frame, and gives back the reply's kind, code and body
  // (unscrambled). Empty code and body: no reply was obtained.
  virtual void SendTransaction(const AnsiString& AData, TTransactionTypes& ATrnctType,
                               AnsiString& AKey, AnsiString& ANewData) = 0;
  virtual bool Connected() = 0;

  // The handshake. True when the reply's code is "Sct". Raises "No Response From " + the
  // database file name on an empty reply, the reply body when the reply is of another kind,
  // "Bad Index Response::" + the first two bytes on a bad second byte, and what
  // DecodeDataErrorAndRaiseException raises on a first byte other than "D", "E" or "U".
  bool MakeConnection();
  // Explains a handshake reply (already unscrambled with AStartKey) whose first byte was none of
  // "D", "E", "U", writes the explanation and the bytes to the log, and raises it:
  //   empty reply                      "Bad Response:: Personality <***> Access Failed :: No
  //                                    Response Data"
  //   a refusal scrambled with the     "Personality <***> Access Failed ::" + "D", "E" or "U"
  //   non-authorised key
  //   byte 243 under that key          "Personality <***> Access Failed Corupted::" + the byte
  //   D/E/U as received (unscrambled   "Personality <***> Encryption Failed ::" + the byte
  //   by nobody)
  //   anything else                    "Bad Response:: Personality <***> Access Failed ::
  //                                    Corrupted Response Data"
  [[noreturn]] void DecodeDataErrorAndRaiseException(const AnsiString& AReply,
                                                     Platform::TDateTime AStartKey);
  // Writes AText to the served database's local log; nothing without one.
  void LogAMessage(const AnsiString& AText);

  const AnsiString& RandomKey() const { return FRandomKey; }
  const AnsiString& Personality() const { return FPersonality; }
  void SetPersonality(const AnsiString& APersonality) { FPersonality = APersonality; }
  bool NotAuthorized() const { return FNotAuthorized; }
  bool DbEncrypted() const { return FDbEncrypted; }
  bool DbInitialIndexBuildFailed() const { return FDbInitialIndexBuildFailed; }
  const AnsiString& dbFileName() const { return FdbFileName; }
  const AnsiString& ServerName() const { return FServerName; }
  int Port() const { return FPort; }

 protected:
  TConnectionOwner* FDb = nullptr;
  AnsiString FdbFileName;
  AnsiString FServerName;
  AnsiString FRandomKey;
  AnsiString FPersonality;
  bool FNotAuthorized = false;
  int FPort = 0;
  bool FDbEncrypted = false;
  bool FDbInitialIndexBuildFailed = false;
  // Gives the handshake's start key when set; otherwise each handshake makes a new one.
  std::function<Platform::TDateTime()> FStartKeySource;
};

}  // namespace Farvault
