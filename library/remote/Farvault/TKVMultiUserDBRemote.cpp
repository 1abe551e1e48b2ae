/*
 * Runs a database that sits behind a server connection, or opens it locally when there is neither
 * a server name nor a connection. Create obtains the connection and sets the log file, then
 * RefreshDbInternals carries the handshake's answers into the database and reloads the register
 * list. DispatchTransaction packs a request with the connection's current session key and accepts
 * a reply only under the request's own code. SetPersonality repeats the handshake and the refresh;
 * there, as in Create, a refusal leaves the database closed without an exception.
 */
#include "Farvault/TKVMultiUserDBRemote.h"

#include <exception>
#include <string>

#include "Farvault/HttpConnectionMaker.h"
#include "Farvault/OfflineSupportMaker.h"
#include "Farvault/ServerProbe.h"
#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/PrivateFolder.h"
#include "Platform/UserFolders.h"
#include "Sharevault/EngineUtils.h"
#include "Sharevault/TRemDbControlObj.h"
#include "Sharevault/TransactionCodes.h"
#include "Wirepact/TransactionFrame.h"
#include "Wirepact/TransactionTypes.h"

namespace Farvault {

using Keepsake::EInvalidPersistentFileAction;

AnsiString ServiceDetails;

void FarvaultStartUp() { ServiceDetails = AnsiString("Indy based TCP Database Timeout = 100"); }
void FarvaultShutDown() { ServiceDetails = AnsiString(); }

namespace {

std::string Printable(const AnsiString& Bytes) {
  return Sharevault::BytesToTextString(Bytes).ToStdString();
}

// Turns remote logging off for a scope and puts the saved value back when the scope ends,
// also when it ends by an exception: a line logged meanwhile must stay local, since sending it
// would start an exchange inside the one under way.
class TRemoteLogOff {
 public:
  // Guards may nest: an inner one finds the value already off and puts off back, so remote logging
  // returns only when the outermost ends.
  explicit TRemoteLogOff(Sharevault::TDbLog& Log) : FLog(Log), FSaved(Log.CopiesToServer()) {
    FLog.SetCopiesToServer(false);
  }
  ~TRemoteLogOff() { FLog.SetCopiesToServer(FSaved); }
  TRemoteLogOff(const TRemoteLogOff&) = delete;
  TRemoteLogOff& operator=(const TRemoteLogOff&) = delete;

 private:
  Sharevault::TDbLog& FLog;
  bool FSaved;
};

}  // namespace

AnsiString BaseFileName(const AnsiString& APath) {
  const std::string_view Path = APath.View();
  // "/data/clients.vdb" and "C:\data\clients.vdb" both give "clients.vdb", whatever the platform;
  // a path that ends in a separator gives an empty name.
  const std::size_t Last = Path.find_last_of("/\\:");
  if (Last == std::string_view::npos) return APath;
  return AnsiString(Path.substr(Last + 1));
}

Platform::UnicodeString GetMyAppsDataFolder() { return Platform::UserDataFolder(); }

TKVMultiUserDBRemote::TKVMultiUserDBRemote() = default;

TKVMultiUserDBRemote::~TKVMultiUserDBRemote() {
  // Its background thread works on this database's indexes: it ends before anything goes.
  FOfflineObj.reset();
  // The base destructor can no longer reach the server through this object.
  if (FConnectionObj && Opened()) {
    // Destructors are noexcept by default, so an exception leaving this one would end the program.
    try {
      ReleaseAllLocks();
    } catch (...) {
    }
  }
}

void TKVMultiUserDBRemote::Create(const AnsiString& AdbFileName, std::uint16_t AOpenMode,
                                  const AnsiString& AEncryptionKey, const AnsiString& AServerName,
                                  int APort, bool AHTTP, TTCPConnectionSettings ASettings) {
  if (!AEncryptionKey.IsEmpty()) SetEncryptionKey(AEncryptionKey);
  FCreatedWithKey = AEncryptionKey;
  if (AServerName.IsEmpty() && !FConnectionObj) {
    Open(AdbFileName, AOpenMode);
    return;
  }
  FReadOnly = AOpenMode == Sharevault::DbOpenReadOnly;
  StartRemoteUse();
  // A connection that exists already is kept, and the server name, port and settings of this call
  // are then unused.
  if (!FConnectionObj) {
    // Asked for, or a server text with a scheme: the HTTP road, whose server text carries the
    // port (APort is the TCP road's).
    if (WantsHttpConnection(AHTTP, AServerName))
      FConnectionObj = MakeHttpConnection(AServerName, AdbFileName, this);
    else
      FConnectionObj = std::make_unique<TTCPRemoteConnection>(AServerName, AdbFileName, APort, this,
                                                              std::move(ASettings));
  }

  const Platform::UnicodeString Folder =
      GetMyAppsDataFolder() + Platform::PathDelim + u"Velmor Solutions";
  // The log shows what a user's program did with its database: for that user's eyes only.
  Platform::ForcePrivateDirectories(Folder);
  // For "/data/clients.vdb" the log is "Remote_clients.log".
  const Platform::UnicodeString Name =
      Platform::ChangeFileExt(Platform::Utf8ToUnicode(BaseFileName(AdbFileName).View()), u".log");
  SetLogFileName(
      AnsiString(Platform::UnicodeToUtf8(Folder + Platform::PathDelim + u"Remote_" + Name)));

  // Must come before the refresh, which raises on a refused connection.
  if (!FConnectionObj || FConnectionObj->NotAuthorized()) {
    SetOpen(false);
    return;
  }
  RefreshDbInternals();
}

// Judges a request by its leading code, plus a mode byte for locks; a code not listed counts as a
// read and passes in read-only mode.
bool TKVMultiUserDBRemote::IsWrite(const AnsiString& AData) {
  const std::string_view Text = AData.View();
  const std::string_view Code = Text.substr(0, 3);
  if (Code == "Put" || Code == "Dot" || Code == "Rot" || Code == "Blt" || Code == "Sit")
    return true;
  // A lock of the register list, or a lock or unlock of a record (a query changes nothing).
  if (Code == "Lrt") return Text.size() > 3 && Text[3] == 'L';
  // The mode follows the code and a fixed-size serial: were the serial 10 bytes, the mode would be
  // byte 13 and the text at least 14 long. The size test keeps the index in range.
  if (Code == "Lut")
    return Text.size() > 3 + Sharevault::SerialFormSize &&
           Text[3 + Sharevault::SerialFormSize] != 'Q';
  return false;
}

AnsiString TKVMultiUserDBRemote::DispatchTransaction(const AnsiString& AData) {
  const TRemoteLogOff LocalOnly(FLog);
  // Declared outside the try so that the handler can name both codes; a failure before the
  // request's code is cut out logs it as empty.
  std::string Code;
  AnsiString ReplyCode;
  AnsiString Reply;
  try {
    // Sees the request before it is packed, even one that is rejected below. Its exceptions are
    // wrapped by the handler, while those of the hook after the reply reach the caller unchanged.
    if (FAccessEachTransactionSend) FAccessEachTransactionSend(AData);
    if (AData.Length() < 3) throw Platform::Exception(Printable(AData));
    if (!FConnectionObj) SetOpen(false);
    if (!Opened()) throw Platform::Exception("Db Not Available");
    if (!FConnectionObj) throw Platform::Exception("No Connection Object");
    Code = std::string(AData.View().substr(0, 3));
    Wirepact::TTransactionTypes Kind = Wirepact::DecodeTransactionType(AnsiString(Code));
    if (FReadOnly && IsWrite(AData)) throw Platform::Exception("Read Only Database");
    const AnsiString Frame = Wirepact::PackTransaction(AData, FConnectionObj->RandomKey());
    FConnectionObj->SendTransaction(Frame, Kind, ReplyCode, Reply);
    // The reply must repeat the request's code. "Put" answered with an empty code raises a text
    // starting "Put<>", so a missing reply is a failure too.
    if (ReplyCode.View() != Code)
      throw Platform::Exception(Code + "<>" + ReplyCode.ToStdString() +
                                " Result=" + Printable(Reply));
  } catch (const std::exception& E) {
    LogAMessage(AnsiString("DispatchTransaction Exception:" + Code + ">>" +
                           ReplyCode.ToStdString() + "::" + E.what()));
    throw EInvalidPersistentFileAction(std::string("DispatchTransaction::") + E.what());
  }
  if (FAccessEachTransactionRx) FAccessEachTransactionRx(Reply);
  return Reply;
}

Sharevault::TOffLineSupportBase* TKVMultiUserDBRemote::OfflineObj() {
  // While no maker is registered this stays null and is asked for again on the next call, so
  // callers must allow for nullptr.
  if (!FOfflineObj) FOfflineObj = MakeOfflineSupport(this);
  return FOfflineObj.get();
}

AnsiString TKVMultiUserDBRemote::ServerDbName() {
  return FConnectionObj ? FConnectionObj->dbFileName() : AnsiString();
}

AnsiString TKVMultiUserDBRemote::ServerName() const {
  return FConnectionObj ? FConnectionObj->ServerName() : AnsiString();
}

int TKVMultiUserDBRemote::ServerPort() const { return FConnectionObj ? FConnectionObj->Port() : 0; }

bool TKVMultiUserDBRemote::ConfirmServerAt(const AnsiString& ACurrentServer, int AServerPort,
                                           int ASecondsToWait, AnsiString& AErrorResponse) {
  return ProbeServerAt(ACurrentServer, AServerPort, ASecondsToWait, AErrorResponse);
}

bool TKVMultiUserDBRemote::IsHttpConnection() const {
  // The qualifier is needed: the member of the same name hides the free function within this
  // class.
  return Farvault::IsHttpConnection(FConnectionObj.get());
}

bool TKVMultiUserDBRemote::Logon(const AnsiString& /*AUser*/, const AnsiString& /*APassword*/) {
  throw Platform::Exception("Abstract Error");
}

void TKVMultiUserDBRemote::SetTransactionLogging(
    TAccessEachTransactionProc AAccessEachTransactionSend,
    TAccessEachTransactionProc AAccessEachTransactionRx) {
  FAccessEachTransactionSend = std::move(AAccessEachTransactionSend);
  FAccessEachTransactionRx = std::move(AAccessEachTransactionRx);
}

void TKVMultiUserDBRemote::SetPersonality(const AnsiString& APersonality) {
  FPersonality = APersonality;
  if (!FConnectionObj) return;
  // The new personality has to be in place before Reconnect, whose handshake sends it. The empty
  // frame passed there means that no request waits to be re-scrambled for the new session key.
  FConnectionObj->SetPersonality(APersonality);
  AnsiString NoPendingFrame;
  FConnectionObj->Reconnect(NoPendingFrame);
  if (FConnectionObj->NotAuthorized()) {
    SetOpen(false);
  } else {
    RefreshDbInternals();
  }
}

void TKVMultiUserDBRemote::RefreshDbInternals() {
  if (!FConnectionObj) return;
  try {
    SetEncryptedProperty(FConnectionObj->DbEncrypted());
    // The open state is set before the register list is loaded, since DispatchTransaction rejects
    // requests on a closed database.
    SetOpen(FConnectionObj->Connected());
    if (FConnectionObj->NotAuthorized())
      throw Platform::Exception("Access To Db Not Authorised::<***>");
    ReLoadRegisterList();
    BarClassFromEncryption(Sharevault::TRemDbControlObj::ClassRef());
    // The server reported that its first index build failed, so the secondary indexes are
    // refreshed from this side, bracketed as one bulk update.
    if (FConnectionObj->DbInitialIndexBuildFailed()) {
      StartBulkUpDate();
      RefreshSecondaryIndexes();
      EndBulkUpDate();
    }
  } catch (const std::exception& E) {
    throw EInvalidPersistentFileAction(std::string("RefreshDbInternals::") + E.what());
  }
}

void TKVMultiUserDBRemote::LogATransmissionMessage(const AnsiString& AText) {
  // Also covers lines written during a handshake that runs outside DispatchTransaction, when no
  // other guard is active.
  const TRemoteLogOff LocalOnly(FLog);
  LogAMessage(AText);
}

}  // namespace Farvault
