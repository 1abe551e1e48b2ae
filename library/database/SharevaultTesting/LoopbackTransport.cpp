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

// How far past the server's objects a "Put" may number an object during a bulk update.
constexpr std::int64_t PutNumberReach = 100000;

std::string Text(const AnsiString& A) { return A.ToStdString(); }

std::uint32_t LockIdAt28(const AnsiString& Body) {
  if (Body.Length() < Sharevault::SerialFormSize) throw Platform::Exception("IndexFromSerial");
  std::uint32_t Value = 0;
  for (int I = 0; I < 4; ++I) {
    Value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(Body.View()[28 + I])) << (8 * I);
  }
  return Value;
}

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
  const bool SavedRemoteLog = FRemoteLog;
  FRemoteLog = false;
  FRequests.push_back(TxnText);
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
    LogAMessage(AnsiString(std::string_view("DispatchTransaction Exception:" + Code + ">>" +
                                            Text(Reply.Code) + "::" + E.what())));
    FRemoteLog = SavedRemoteLog;
    throw EInvalidPersistentFileAction(std::string("DispatchTransaction::") + E.what());
  }
  FRemoteLog = SavedRemoteLog;
  return Reply.Body;
}

TLoopbackExecutor::TLoopbackExecutor(Sharevault::TKVMultiUserDBObjectFile& Server)
    : FServer(Server) {}

TLoopbackExecutor::~TLoopbackExecutor() {
  try {
    ReleaseSessionLock();
  } catch (...) {
  }
}

TTxnReply TLoopbackExecutor::Answer(const AnsiString& Request) {
  const AnsiString Code(Request.View().substr(0, 3));
  const AnsiString Body(Request.Length() > 3 ? Request.View().substr(3) : std::string_view());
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
    } else if (C == "Smp") {
      Reply = Smp(Body);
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
  if (Highest >= 0 &&
      static_cast<std::int64_t>(FServer.GetListofIndexObjects().size()) != Highest + 1) {
    FServer.RecoverIndexObject(Highest);
  }
  return Sharevault::TxnDecimal(static_cast<std::int64_t>(FServer.GetListofIndexObjects().size()) -
                                1);
}

AnsiString TLoopbackExecutor::Sit() {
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
  if (Client.Count() > Own.Count()) {
    // Only a list that extends the server's: any other would give stored classes new indexes.
    for (int I = 0; I < Own.Count(); ++I) {
      if (Client.Get(I) != Own.Get(I)) throw Platform::Exception("Register Lists Differ");
    }
    if (!FSessionLock) throw Platform::Exception("Register Lock Not Held");
    for (int I = Own.Count(); I < Client.Count(); ++I) Own.Add(Client.Get(I));
  }
  ReleaseSessionLock();
  return {};
}

AnsiString TLoopbackExecutor::Lrt(const AnsiString& Body) {
  const std::string_view B = Body.View();
  const bool Lock = !B.empty() && B[0] == 'L';
  const bool Bulk = B.size() > 1 && B[1] == 'E';
  if (!FServer.BulkUpdateInProgress()) {
    ReleaseSessionLock();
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
      std::unique_ptr<Platform::TStream> S;
      if (!FServer.LoadRegisterList(S, true)) throw Platform::Exception("Lock Failed");
      if (!Listed()) FServer.RegisterList()->Add(Name);
      FServer.BuildNewLockFile(S);
    }
  }
  return RegisterListText();
}

AnsiString TLoopbackExecutor::Lut(const AnsiString& Body, char& State) {
  const std::int32_t Number = TKVIndexObject::IndexFromSerial(Body);
  const Sharevault::RObjRef Client = TKVIndexObject::IndexCurRecordFromSerial(Body);
  char LockChar = '?';
  const std::uint32_t ClientId = TKVIndexObject::IndexLockIdFromSerial(Body, LockChar);
  const std::int32_t Seconds = TKVIndexObject::IndexLockTimeOutFromSerial(Body);
  TKVIndexObject* Index = FServer.RecoverIndexObject(Number);
  if (Index == nullptr) throw Platform::Exception("ProcessUnlockIndexTxn::Index out of range");
  FServer.UpdateIndexRecord(Index);
  const std::uint32_t Holder = Index->LockID();
  char Action = LockChar;
  if (Holder == 0) {
    State = 'N';
  } else if (Holder != FServer.ProcessLockID()) {
    if (Seconds > 0) {
      State = LockChar;
      Action = Holder == ClientId ? 'L' : 'F';
    } else {
      State = 'O';
    }
  } else {
    State = 'L';
  }
  if (State == 'O' && Holder == ClientId) State = 'L';
  switch (Action) {
    case 'Q':
      if (State == 'N' && Client.LastWrite == Index->CurrentIndexRecord().LastWrite) return "V";
      return AnsiString(std::string_view(&State, 1));
    case 'F':
      FServer.ForceLockReleaseIn(Index, Seconds);
      if (State == 'L' && ClientId != 0) FServer.LockUnlockIndex(Index, true, ClientId);
      break;
    case 'L':
      if (!FServer.LockUnlockIndex(Index, true, ClientId)) State = 'O';
      break;
    case 'N':
      if (!FServer.LockUnlockIndex(Index, false, ClientId)) State = 'O';
      break;
    default:
      break;
  }
  if (Client.Status != Index->CurrentIndexRecord().Status) Index->SetObjStatus(Client.Status);
  return Index->Serialized() + Index->PackageStrm(FServer.PopRemoteStringAsStream(Index));
}

AnsiString TLoopbackExecutor::Pot(const AnsiString& Body) {
  TKVIndexObject* Index = FServer.RecoverIndexObject(TKVIndexObject::IndexFromSerial(Body));
  if (Index == nullptr) throw Platform::Exception("ProcessPopStmTxn::Index out of range");
  FServer.UpdateIndexRecord(Index);
  const Sharevault::RObjRef& Record = Index->CurrentIndexRecord();
  if (Record.Status == Sharevault::EmptyRecordStatus && Record.FileOffset == 0 &&
      Index->CurrentAllocSize() == 0) {
    return Index->Serialized();
  }
  const AnsiString Carried = Index->ExtractPriorToPop(Body);
  if (!Carried.IsEmpty()) throw Platform::Exception("ProcessPopStmTxn::Rtn=" + Text(Carried));
  return Index->Serialized() + Index->PackageStrm(FServer.PopRemoteStringAsStream(Index));
}

AnsiString TLoopbackExecutor::Put(const AnsiString& Body) {
  const std::int32_t Number = TKVIndexObject::IndexFromSerial(Body);
  const std::uint32_t ClientId = LockIdAt28(Body);
  Sharevault::TIndexObjectList& List = FServer.GetListofIndexObjects();
  TKVIndexObject* Index = nullptr;
  if (Number == 0) {
    Sharevault::TKVMultiUserDbBaseObj Scratch(nullptr, nullptr);
    FServer.AllocateNewIndex(&Scratch);
    Index = Scratch.IndexObj();
    Scratch.SetIndexObj(nullptr);
    if (Index == nullptr || static_cast<std::size_t>(Index->index()) + 1 != List.size()) {
      throw EInvalidPersistentFileAction("Count <> IdxNo");
    }
  } else {
    if (Number < 0 || Number > FServer.TotalObjectsInDb() + PutNumberReach) {
      throw Platform::Exception("ProcessPutStmTxn::Index out of range");
    }
    // Numbers a client hands out itself during its bulk update reach the list here.
    if (FServer.BulkUpdateInProgress() || FSessionLock) {
      while (static_cast<std::int64_t>(List.size()) <= Number) {
        List.push_back(
            std::make_unique<TKVIndexObject>(static_cast<std::int32_t>(List.size()), &FServer));
      }
    }
    Index = FServer.RecoverIndexObject(Number);
    if (Index == nullptr) throw Platform::Exception("ProcessPutStmTxn::Index out of range");
  }
  const AnsiString Stream = Index->ExtractSerialData(Body);
  FServer.PutRemoteStringAsStream(Stream, Index, ClientId);
  Index->SerialUpDateIndexes(Body);
  return Index->Serialized();
}

AnsiString TLoopbackExecutor::Dot(const AnsiString& Body) {
  const std::int32_t Number = TKVIndexObject::IndexFromSerial(Body);
  if (FServer.RecoverIndexObject(Number) != nullptr && !FServer.DeleteObject(Number)) {
    throw Platform::Exception("Unable to delete " + std::to_string(Number));
  }
  return {};
}

AnsiString TLoopbackExecutor::Smp(const AnsiString& Body) {
  if (Body.View().starts_with("RemoteDbLog^>>")) {
    FServer.LogAMessage(Body);
    return {};
  }
  throw Platform::Exception("No Code For Action::" + Text(Body));
}

}  // namespace SharevaultTesting
