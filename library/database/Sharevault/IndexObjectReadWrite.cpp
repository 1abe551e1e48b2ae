// The index object's side of stored objects: the held object read from its stream, reloaded
// in place, and saved.
//
// A save compares two reads of the record: the one this process made when it last read or
// saved the object (the old record) and the one made now (the current record). A LastWrite
// that moved in between means another process wrote the object, and the save is refused;
// a second save right after a refusal finds both reads equal and goes through: the refusal
// is a warning to refresh, not a lock. The comparison is made once more after the record
// lock is taken, so that a write landing between the check and the lock is refused too.

#include <cstring>
#include <string>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Exception.h"
#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"

namespace Sharevault {

using Keepsake::EInvalidPersistentFileAction;

namespace {

// The register index of a stream that holds no object.
constexpr std::uint16_t NoClass = 0xFFFF;

void WriteRegIndex(Platform::TMemoryStream& S, std::uint16_t Reg) {
  const std::uint8_t Bytes[2] = {static_cast<std::uint8_t>(Reg),
                                 static_cast<std::uint8_t>(Reg >> 8)};
  S.WriteBuffer(Bytes, 2);
}

// The register index at the head of a stream of at least MinSize bytes (NoClass for a
// shorter one); the stream stands after it.
std::uint16_t ReadRegIndex(Platform::TMemoryStream& S, std::int64_t MinSize) {
  if (S.Size() < MinSize) return NoClass;
  const auto* Bytes = static_cast<const std::uint8_t*>(S.Memory());
  S.SetPosition(2);
  return static_cast<std::uint16_t>(Bytes[0] | (Bytes[1] << 8));
}

// The register index of Obj's class in Db, then its Store output.
void StoreWithRegIndex(TKVMultiUserDBObjectFile& Db, TKVMultiUserDbBaseObj& Obj,
                       Platform::TMemoryStream& S) {
  WriteRegIndex(S, static_cast<std::uint16_t>(Db.GetObjectIndex(&Obj)));
  Obj.Store(S);
}

// Obj stored only to be compared: its Store runs with InDataRefreshOnly set.
void StoreForComparison(TKVMultiUserDbBaseObj& Obj, std::uint16_t Reg, Platform::TMemoryStream& S) {
  struct TRefreshOnly {
    TKVMultiUserDbBaseObj& Obj;
    ~TRefreshOnly() { Obj.SetInDataRefreshOnly(false); }
  } Guard{Obj};
  Obj.SetInDataRefreshOnly(true);
  WriteRegIndex(S, Reg);
  Obj.Store(S);
}

bool SameBytes(Platform::TMemoryStream& A, Platform::TMemoryStream& B) {
  return A.Size() == B.Size() &&
         std::memcmp(A.Memory(), B.Memory(), static_cast<std::size_t>(A.Size())) == 0;
}

std::string ErrorText(const std::exception& E) { return E.what(); }

}  // namespace

Keepsake::TKVPersistFileObject* TKVIndexObject::DbObject() {
  if (!FCurDbObject) ReadObjectFromDb();
  return FCurDbObject.get();
}

void TKVIndexObject::ReadObjectFromDb(const AnsiString& Response) {
  if (FDbFileRef == nullptr) throw Platform::Exception("No Db to Read 896");
  TKVMultiUserDBObjectFile& Db = *FDbFileRef;
  if (FCurDbObject) {
    Db.UpdateIndexRecord(this);
    throw EInvalidPersistentFileAction("Attempt to ReCreate Object 897");
  }
  // The record and the stream under one hold of the record. A deleted object's record says
  // so itself: its data file is not read at all.
  Platform::TMemoryStream S;
  if (!Response.IsEmpty()) {
    PopStream(S, Response, true);  // a deleted object's answer carries no stream
  } else if (!Db.ReadRecordAndStream(this, S, true)) {
    return;
  }
  MakeObjectFromStream(S);
}

void TKVIndexObject::MakeObjectFromStream(Platform::TMemoryStream& S) {
  if (FDbFileRef == nullptr) throw Platform::Exception("No Db to Read 896");
  TKVMultiUserDBObjectFile& Db = *FDbFileRef;
  UnZipObjectStream(S);
  const std::uint16_t Reg = ReadRegIndex(S, 3);
  if (Reg == NoClass) return;

  Keepsake::TPFClass Class = nullptr;
  try {
    Class = Db.GetFileObjClass(Reg);
  } catch (const Platform::Exception&) {
    // Listed in the register list, but not a class this program registers.
  }
  if (Class == nullptr) {
    // Never deleted for it: the class may be one this program does not register, or the
    // register list may not have been read; either way the stored data is still good.
    Db.LogDbError("ReadObjectFromDb :: Unregistered Object on Stream Ref No=" +
                  AnsiString(std::to_string(Reg)));
    return;
  }
  std::unique_ptr<Keepsake::TKVPersistFileObject> Made =
      Keepsake::TKVPersistFileObject::NewPersistentObject(Class, nullptr, this);
  auto* Business = dynamic_cast<TKVMultiUserDbBaseObj*>(Made.get());
  if (Made && Business == nullptr) throw Platform::EInvalidCast("Invalid class typecast");
  if (Business == nullptr) return;
  Business->SetIndexObj(this);
  try {
    Business->Load(S);
  } catch (const std::exception& E) {
    Db.LogDbError("ReadObjectFromDb ::Failed to Read Db Object " + AnsiString(Class->Name) + " ::" +
                  AnsiString(E.what()) + " File Index=" + AnsiString(std::to_string(FIndex)));
    // Errors are suppressed: the partly read object is kept.
  }
  FCurDbObject = std::move(Made);
}

void TKVIndexObject::ConfirmVersionValid(std::uint16_t Version, const AnsiString& ClassName) {
  if (FDbFileRef == nullptr || FDbFileRef->VersionCheckIgnored()) return;
  const std::uint16_t Current = FDbFileRef->CurrentDbVersion();
  if (Version >= FDbFileRef->LowestDbVersion() && Version <= Current) return;
  FDbFileRef->LogAMessage("Object Version Outside DB Bounds::" +
                          AnsiString(std::to_string(Version)) + " Object Class::" + ClassName +
                          " Current DB SoftWare Version::" + AnsiString(std::to_string(Current)));
}

bool TKVIndexObject::RefreshDbObject(std::uint16_t& Status, bool Compare,
                                     const AnsiString& Response) {
  try {
    // The record and the stream under one hold of the record: the object may have moved, and
    // reading at its old offset would send the read into recovery. A reply at hand carries
    // the stream itself.
    Platform::TMemoryStream Stored;
    if (FDbFileRef != nullptr && Response.IsEmpty() && !FDbFileRef->RemoteFile()) {
      FDbFileRef->ReadRecordAndStream(this, Stored, true);
    } else {
      PopStream(Stored, Response, true);
    }
    Status = FCurrentIndexRecord.Status;
    FOldDbObjectData.reset();
    auto* Held = dynamic_cast<TKVMultiUserDbBaseObj*>(FCurDbObject.get());
    std::uint16_t Reg1 = NoClass;
    Platform::TMemoryStream Before;
    if (Held != nullptr) {
      if (FDbFileRef == nullptr) throw Platform::Exception("No Db to Read 896");
      Reg1 = static_cast<std::uint16_t>(FDbFileRef->GetObjectIndex(Held));
      if (Compare) StoreForComparison(*Held, Reg1, Before);
    }
    const std::uint16_t Reg2 = ReadRegIndex(Stored, 3);
    if (Reg2 != Reg1)
      throw EInvalidPersistentFileAction("Missmatched References in Object Refresh");
    if (Held == nullptr) return true;
    Held->ResetBeforeReload();
    Held->Load(Stored);
    if (!Compare) return true;
    Platform::TMemoryStream After;
    StoreForComparison(*Held, Reg1, After);
    if (SameBytes(Before, After)) return true;
    // The stored content differed from memory: the state before the reload is kept.
    std::unique_ptr<Keepsake::TKVPersistFileObject> Old =
        Keepsake::TKVPersistFileObject::NewPersistentObject(&Held->PersistClassType(), nullptr,
                                                            nullptr);
    auto* OldBusiness = dynamic_cast<TKVMultiUserDbBaseObj*>(Old.get());
    if (OldBusiness == nullptr) throw Platform::EInvalidCast("Invalid class typecast");
    OldBusiness->SetIndexObj(this);
    Before.SetPosition(2);
    OldBusiness->Load(Before);
    FOldDbObjectData = std::move(Old);
    return false;
  } catch (const std::exception& E) {
    if (FDbFileRef != nullptr)
      FDbFileRef->LogAMessage("Error RefreshDbObject::" + AnsiString(E.what()));
    return false;
  }
}

bool TKVIndexObject::ConfirmDbObject(std::uint16_t& Status, bool Compare) {
  if (FDbFileRef == nullptr) return false;
  RefreshDbObject(Status, Compare, AnsiString());
  return FDbFileRef->LockUnlockIndex(this, true, 0);
}

bool TKVIndexObject::WriteObject() {
  if (FDbFileRef == nullptr || FCurrentlySaving) return false;
  TKVMultiUserDBObjectFile& Db = *FDbFileRef;
  struct TSaving {
    bool& Flag;
    ~TSaving() { Flag = false; }
  } Guard{FCurrentlySaving};
  FCurrentlySaving = true;
  try {
    Db.UpdateIndexRecord(this);
    const bool Local = !Db.RemoteFile();
    if (Local && FOldIndexRecord.LastWrite != FCurrentIndexRecord.LastWrite) {
      Db.LogAMessage("exit>> Record changed::" + AnsiString(std::to_string(FIndex)));
      return false;
    }
    if (Local && IsLockedByOther()) {
      if (Db.BulkUpdateInProgress()) {
        KillLock();
      } else {
        Db.LogAMessage("Exit>> ProcessLockID::" + AnsiString(std::to_string(FIndex)) +
                       " Process::" + AnsiString(std::to_string(Db.ProcessLockID())) +
                       " Lock::" + AnsiString(std::to_string(FCurrentIndexRecord.LockID)));
        return false;
      }
    }
    auto* Held = dynamic_cast<TKVMultiUserDbBaseObj*>(FCurDbObject.get());
    if (Held == nullptr) return false;
    // The record as just read: PutStream refuses the save if the file holds another by the
    // time the lock is taken.
    const Platform::TDateTime Expected = FCurrentIndexRecord.LastWrite;
    bool Stored = false;
    std::string Failure;
    {
      Platform::TMemoryStream S;
      try {
        // A class that cannot be entered in the register list raises here.
        StoreWithRegIndex(Db, *Held, S);
        ZipObjectStream(S);
        Stored = Db.PutStream(S, this, true, Local ? &Expected : nullptr);
        if (!Stored && Local) {
          // Refused after the lock: written meanwhile by another process (its LastWrite is
          // the one adopted now), or refused for a reason PutStream has logged itself.
          if (FCurrentIndexRecord.LastWrite != Expected) {
            Db.LogAMessage("exit>> Record changed::" + AnsiString(std::to_string(FIndex)));
          }
          return false;
        }
      } catch (const std::exception& E) {
        Failure = "Error in TKVIndexObject.WriteObject : " + ErrorText(E);
      }
    }
    if (!Failure.empty()) {
      Db.LogDbError(AnsiString(Failure));
      return false;  // errors are suppressed
    }
    if (Stored) Db.UpdateIndexFiles(Held);
    return Stored;
  } catch (const std::exception& E) {
    throw Platform::Exception("TKVIndexObject.WriteObject::" + ErrorText(E));
  }
}

bool TKVIndexObject::SaveAndAllowCompressFileSpace() {
  if (FDbFileRef == nullptr || FDbFileRef->RemoteFile()) return false;
  struct TAllow {
    bool& Flag;
    ~TAllow() { Flag = false; }
  } Guard{FAllowCompressFileSpace};
  FAllowCompressFileSpace = true;
  return WriteObject();
}

void TKVIndexObject::PopStream(Platform::TMemoryStream& S, const AnsiString& Response,
                               bool Decrypt) {
  if (FDbFileRef == nullptr) return;
  FDbFileRef->PopStream(S, this, Decrypt, Response);
}

void TKVIndexObject::PreGetIndexNoNow() {
  if (FIndex > 0 || !FBlankIndx || FDbFileRef == nullptr || !FDbFileRef->RemoteFile()) return;
  if (!FCurDbObject && FBlankOwner == nullptr) {
    throw Platform::Exception("Nil Object in PreGetIndexNoNow");
  }
  FDbFileRef->PreAllocateIndex(this);
}

}  // namespace Sharevault
