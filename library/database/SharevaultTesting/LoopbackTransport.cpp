/*
 * Connects the two ends of the engine's remote exchange with plain function calls. The client
 * keeps each request text, hands it to its answering function and returns the reply body only when
 * the reply carries the request's own code; a failure on the way is logged and raised. The
 * executor splits the text into code and body, runs the matching handler on the server database
 * and turns a handler's exception into an error reply. Its handlers share one session lock: "Lrt"
 * can take it, "Blt" and "Sit" let it go, and "Put" looks at whether it is held.
 */
#include "SharevaultTesting/LoopbackTransport.h"

#include <string>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Exception.h"
#include "Platform/PlatformText.h"
#include "Platform/TMemoryStream.h"
#include "Sharevault/EngineClasses.h"
#include "Sharevault/EngineUtils.h"
#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"
#include "Sharevault/TransactionCodes.h"
#include "Sharevault/TransactionTextParts.h"

namespace SharevaultTesting {

using Keepsake::EInvalidPersistentFileAction;
using Sharevault::TKVIndexObject;

namespace {

std::string Text(const AnsiString& A) { return A.ToStdString(); }

}  // namespace

TLoopbackClientDb::TLoopbackClientDb(TTxnAnswer Answer, const AnsiString& LogFileName)
    : FAnswer(std::move(Answer)) {
  StartRemoteUse();
  SetLogFileName(LogFileName);
  SetOpen(true);
}

TLoopbackClientDb::~TLoopbackClientDb() {
  // The base destructor can no longer reach this transport.
  try {
    ReleaseAllLocks();
  } catch (...) {
  }
}

void TLoopbackClientDb::Connect() {
  ReLoadRegisterList();
  BarClassFromEncryption(Sharevault::TRemDbControlObj::ClassRef());
}

AnsiString TLoopbackClientDb::DispatchTransaction(const AnsiString& TxnText) {
  // Lines logged during the exchange stay local: a log line sent to the server from here
  // would start an exchange inside this one.
  const bool SavedRemoteLog = FLog.CopiesToServer();
  FLog.SetCopiesToServer(false);
  // Stored before it is answered, so a refused request is kept as well.
  FRequests.push_back(TxnText);
  // Both are declared outside the try so the catch can log them. Reply.Code is still empty there
  // if the answering function itself raised, and Code is empty if the text was too short.
  std::string Code;
  TTxnReply Reply;
  try {
    if (TxnText.Length() < 3)
      throw Platform::Exception(Text(Sharevault::BytesToTextString(TxnText)));
    Code = std::string(TxnText.View().substr(0, 3));
    Reply = FAnswer(TxnText);
    if (Reply.Code.View() != Code) {
      throw Platform::Exception(Code + "<>" + Text(Reply.Code) +
                                " Result=" + Text(Sharevault::BytesToTextString(Reply.Body)));
    }
  } catch (const std::exception& E) {
    // Logged before the flag is put back, so this line stays local too.
    LogAMessage(AnsiString(std::string_view("DispatchTransaction Exception:" + Code + ">>" +
                                            Text(Reply.Code) + "::" + E.what())));
    FLog.SetCopiesToServer(SavedRemoteLog);
    throw EInvalidPersistentFileAction(std::string("DispatchTransaction::") + E.what());
  }
  FLog.SetCopiesToServer(SavedRemoteLog);
  return Reply.Body;
}

TLoopbackExecutor::TLoopbackExecutor(Sharevault::TKVMultiUserDBObjectFile& Server)
    : FServer(Server) {}

TLoopbackExecutor::~TLoopbackExecutor() {
  // An exception leaving a destructor would end the program, so a failed release is dropped.
  try {
    ReleaseSessionLock();
  } catch (...) {
  }
}

TTxnReply TLoopbackExecutor::Answer(const AnsiString& Request) {
  // A request shorter than three characters gives a short code and an empty body, matches no
  // branch and ends as an error reply.
  const AnsiString Code(Request.View().substr(0, 3));
  const AnsiString Body(Request.Length() > 3 ? Request.View().substr(3) : std::string_view());
  // Lut gets this by reference. If it raises before setting it, the error text starts "Error:
  // Txn=Lut::?::".
  char State = '?';
  try {
    AnsiString Reply;
    const std::string_view C = Code.View();
    if (C == "Bit") {
      Reply = Bit(Body);
    } else if (C == "Sit") {
      Reply = Sit();
    } else if (C == "Blt") {
      Reply = Blt(Body);
    } else if (C == "Lrt") {
      Reply = Lrt(Body);
    } else if (C == "Got") {
      Reply = Sharevault::TxnDecimal(FServer.TotalObjectsInDb());
    } else if (C == "Lut") {
      Reply = Lut(Body, State);
    } else if (C == "Pot") {
      Reply = Pot(Body);
    } else if (C == "Put") {
      Reply = Put(Body);
    } else if (C == "Rot") {
      Reply = Rot(Body);
    } else if (C == "Dot") {
      Reply = Dot(Body);
    } else if (C == "Cit") {
      Reply = FServer.RemoteNextPrevByClass(Body);
    } else if (C == "Smp") {
      Reply = Smp(Body);
    } else if (C == "FtB") {
      Reply = FServer.ServeFileTransferBlock(Body);
    } else if (C == "Rst") {
      Reply = FServer.RemoteUpdateSupplementaryIndex(Body);
    } else if (C == "Lsd") {
      // Nothing to log here: the empty reply tells the client all is well.
    } else {
      throw Platform::Exception("No Handler For Transaction::" + Text(Code));
    }
    return {Code, Reply};
  } catch (const std::exception& E) {
    std::string Error = "Error: Txn=" + Text(Code) + "::";
    if (Code.View() == "Lut") Error += std::string(1, State) + "::";
    return {Sharevault::cReturnError(), AnsiString(std::string_view(Error + E.what()))};
  }
}

AnsiString TLoopbackExecutor::RegisterListText() {
  // Written with the counterpart of the routine Blt reads with, so a client can send the list back
  // extended.
  Platform::TMemoryStream S;
  Sharevault::TKVMultiUserDBObjectFile::NonObjStgListToStm(*FServer.RegisterList(), S);
  return Sharevault::StreamAsString(&S);
}

void TLoopbackExecutor::ReleaseSessionLock() {
  // Writing the list as it was read under the lock changes nothing; closing ends the lock.
  if (FSessionLock) FServer.BuildNewLockFile(FSessionLock);
}

AnsiString TLoopbackExecutor::Bit(const AnsiString& Body) {
  const std::int32_t Highest = Sharevault::TxnDecimalOr(Body, -1);
  // The body carries a highest number, one less than the entry count it stands for: 9 agrees with
  // a list of 10 entries, and another count calls for recovery up to 9. A negative number skips
  // this. The reply is worked out afterwards, so it reflects the recovered list.
  if (Highest >= 0 && std::int64_t{FServer.GetListofIndexObjects().Count()} != Highest + 1) {
    FServer.RecoverIndexObject(Highest);
  }
  return Sharevault::TxnDecimal(std::int64_t{FServer.GetListofIndexObjects().Count()} - 1);
}

AnsiString TLoopbackExecutor::Sit() {
  // A lock taken by a plain "L" request is simply let go. The index file is written only when no
  // such lock is held, as after "LE", which starts a bulk update instead of filling FSessionLock.
  if (FSessionLock) {
    ReleaseSessionLock();
  } else {
    FServer.RemoteWriteIndexFile();
  }
  return {};
}

AnsiString TLoopbackExecutor::Blt(const AnsiString& Body) {
  Tallyrack::TKVStringPtrList Client;
  Platform::TMemoryStream S;
  Sharevault::StringAsStrm(Body, &S);
  Sharevault::TKVMultiUserDBObjectFile::StmToNonObjStgList(Client, S);
  Tallyrack::TKVStringPtrList& Own = *FServer.RegisterList();
  // With A, B on the server, a client's A, B, C adds C, while A, C, B raises. A list of the same
  // length or shorter adds nothing and is not compared. Both checks come before the first Add, so
  // a refused list leaves the server's as it was.
  if (Client.Count() > Own.Count()) {
    // Only a list that extends the server's: any other would give stored classes new indexes.
    for (int I = 0; I < Own.Count(); ++I) {
      if (Client.Get(I) != Own.Get(I)) throw Platform::Exception("Register Lists Differ");
    }
    if (!FSessionLock) throw Platform::Exception("Register Lock Not Held");
    for (int I = Own.Count(); I < Client.Count(); ++I) Own.Add(Client.Get(I));
  }
  // When names were added above, this release is also what writes them to the lock file.
  ReleaseSessionLock();
  return {};
}

AnsiString TLoopbackExecutor::Lrt(const AnsiString& Body) {
  const std::string_view B = Body.View();
  const bool Lock = !B.empty() && B[0] == 'L';
  const bool Bulk = B.size() > 1 && B[1] == 'E';
  // During a bulk update the list is neither reloaded nor locked again; the reply is the list in
  // memory. Otherwise an earlier session lock is let go first, so a repeated request starts
  // afresh.
  if (!FServer.BulkUpdateInProgress()) {
    ReleaseSessionLock();
    // "LE" starts a bulk update, "L" alone keeps the lock file open in FSessionLock, and a body
    // without "L" only reloads. A failed load is an error only if the lock was asked for.
    if (Lock && Bulk) {
      if (!FServer.StartBulkUpDate()) throw Platform::Exception("Lock Failed");
    } else if (!FServer.LoadRegisterList(FSessionLock, Lock) && Lock) {
      throw Platform::Exception("Lock Failed");
    }
  }
  return RegisterListText();
}

AnsiString TLoopbackExecutor::Rot(const AnsiString& Body) {
  const Platform::UnicodeString Name = Platform::Utf8ToUnicode(Body.View());
  auto Listed = [&] {
    const Tallyrack::TKVStringPtrList& List = *FServer.RegisterList();
    for (int I = 0; I < List.Count(); ++I) {
      if (List.Get(I) == Name) return true;
    }
    return false;
  };
  if (!Listed()) {
    if (FServer.IsLocked()) {
      // The holder writes the list when it lets the lock go.
      FServer.RegisterList()->Add(Name);
    } else {
      // Unlike the lock "Lrt" takes, this one lasts for this request only.
      std::unique_ptr<Platform::TStream> S;
      if (!FServer.LoadRegisterList(S, true)) throw Platform::Exception("Lock Failed");
      // Checked again because the list was just reloaded under the lock, and another process may
      // have added the name since the first check. A second entry would give one class two
      // indexes.
      if (!Listed()) FServer.RegisterList()->Add(Name);
      FServer.BuildNewLockFile(S);
    }
  }
  return RegisterListText();
}

AnsiString TLoopbackExecutor::Lut(const AnsiString& Body, char& State) {
  return FServer.ServeLockUnlockIndex(Body, State);
}

AnsiString TLoopbackExecutor::Pot(const AnsiString& Body) { return FServer.ServePopStream(Body); }

AnsiString TLoopbackExecutor::Put(const AnsiString& Body) {
  // Numbers a client hands out itself during its bulk update reach the list here.
  return FServer.ServePutStream(Body, FServer.BulkUpdateInProgress() || FSessionLock != nullptr);
}

AnsiString TLoopbackExecutor::Dot(const AnsiString& Body) {
  FServer.ServeDeleteObject(Body);
  return {};
}

AnsiString TLoopbackExecutor::Smp(const AnsiString& Body) {
  return FServer.DoSimpleRemoteAction(Body);
}

}  // namespace SharevaultTesting
