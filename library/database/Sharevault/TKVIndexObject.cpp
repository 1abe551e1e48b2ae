/*
 * Manages one stored object's index record, lock and status, and turns them into and out of the
 * text exchanged between a remote client and its server. Lock and status calls pass through the
 * owning database and branch on whether it is remote: a local one is judged by the lock id in the
 * record, a remote one is asked. Serialized and PackageStrm build the two halves of a transaction
 * text; ExtractSerialData and SerialUpDateIndexes take it apart, one for record and stream, the
 * other for the keys behind them. Held objects call back into RemoveReference while being
 * destroyed, so ownership fields are emptied or refilled before anything is freed.
 */
#include "Sharevault/TKVIndexObject.h"

#include <cstring>
#include <string>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Clock.h"
#include "Platform/Exception.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"

namespace Sharevault {

using Keepsake::EInvalidPersistentFileAction;

namespace {

// A status another process set stays its own for half a day; a record written within a day
// is recent.
constexpr double StatusProtectionDays = 0.5;
constexpr double RecentDays = 1.0;
// The forced-release seconds a peer may ask for: a larger or unreadable value is capped.
constexpr std::int32_t ForceSecondsUnreadable = 99;
constexpr std::int32_t ForceSecondsMax = 120;
// Counts the characters read after "FRC", a sign included; it is no limit on the seconds.
constexpr int ForceDigitsMax = 99;

// Does no bounds check: callers make sure that At + 4 bytes exist. The cast through uint8_t keeps
// a byte of 0x80 or more from being sign-extended over the higher ones. Bytes 2C 01 00 00 give
// 300.
std::uint32_t GetLE32(std::string_view Bytes, std::size_t At) {
  std::uint32_t Value = 0;
  for (int I = 0; I < 4; ++I) {
    Value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(Bytes[At + I])) << (8 * I);
  }
  return Value;
}

void PutLE32(std::string& Out, std::uint32_t Value) {
  for (int I = 0; I < 4; ++I) Out.push_back(static_cast<char>(Value >> (8 * I)));
}

}  // namespace

TKVIndexObject::TKVIndexObject(std::int32_t NewIndex, TKVMultiUserDBObjectFile* OwnerDb) {
  if (OwnerDb == nullptr) throw EInvalidPersistentFileAction("Index Must Have Owner");
  FIndex = NewIndex;
  FDbFileRef = OwnerDb;
}

// Number 0 stands for "not numbered yet": ExtractSerialData puts the number of the first form it
// reads in its place.
std::unique_ptr<TKVIndexObject> TKVIndexObject::CreateBlank(Platform::TObject* ANewObject,
                                                            TKVMultiUserDBObjectFile* AOwnerDb) {
  auto* Business = dynamic_cast<TKVMultiUserDbBaseObj*>(ANewObject);
  if (Business == nullptr || AOwnerDb == nullptr || !AOwnerDb->RemoteFile()) {
    throw EInvalidPersistentFileAction("TKVIndexObject.CreateBlank");
  }
  auto Blank = std::make_unique<TKVIndexObject>(0, AOwnerDb);
  Blank->FBlankIndx = true;
  Blank->FBlankOwner = Business;
  return Blank;
}

TKVIndexObject::~TKVIndexObject() {
  // Taken out of the fields first: the held object's destructor calls RemoveReference here.
  std::unique_ptr<Keepsake::TKVPersistFileObject> Old = std::move(FOldDbObjectData);
  Old.reset();
  std::unique_ptr<Keepsake::TKVPersistFileObject> Held = std::move(FCurDbObject);
  Held.reset();
}

void TKVIndexObject::SetObject(std::unique_ptr<Keepsake::TKVPersistFileObject> Obj) {
  if (!Obj) {
    std::unique_ptr<Keepsake::TKVPersistFileObject> Held = std::move(FCurDbObject);
    Held.reset();
    return;
  }
  auto* Business = dynamic_cast<TKVMultiUserDbBaseObj*>(Obj.get());
  if (Business == nullptr) throw EInvalidPersistentFileAction("Non DbObject on File");
  // The object is pointed here before the pointer comparison, so a repeated call with the held
  // object still renews its link.
  Business->SetIndexObj(this);
  if (Obj != FCurDbObject) {
    // The new object is in the field before the former one is freed, so the RemoveReference call
    // from that destructor matches nothing and leaves the new object held.
    std::unique_ptr<Keepsake::TKVPersistFileObject> Held = std::move(FCurDbObject);
    FCurDbObject = std::move(Obj);
    Held.reset();
  }
}

// Uses release, not reset: the object may be in its own destructor, and deleting it here would
// destroy it twice. Matching is by address, so an object not held here changes nothing.
void TKVIndexObject::RemoveReference(Platform::TObject* Obj) {
  if (Obj == nullptr) return;
  if (FCurDbObject.get() == Obj) static_cast<void>(FCurDbObject.release());
  if (FOldDbObjectData.get() == Obj) static_cast<void>(FOldDbObjectData.release());
}

void TKVIndexObject::SetCurrentIndexRecord(const RObjRef& Record) {
  FOldIndexRecord = FCurrentIndexRecord;
  FCurrentIndexRecord = Record;
}

// Changes the current record in place and leaves the old one alone, unlike SetCurrentIndexRecord.
// Any status other than the empty mark survives a non-zero offset.
void TKVIndexObject::SetCurrentOffset(std::int64_t Value) {
  FCurrentIndexRecord.LastWrite = NewWriteStamp(FCurrentIndexRecord.LastWrite);
  FCurrentIndexRecord.FileOffset = Value;
  if (Value == 0) {
    FCurrentIndexRecord.Status = EmptyRecordStatus;
  } else if (FCurrentIndexRecord.Status == EmptyRecordStatus) {
    FCurrentIndexRecord.Status = 0;
  }
}

void TKVIndexObject::SetCurAllocSize(std::uint32_t Value) {
  if (FDbFileRef != nullptr && !IsLockedBySelf() && !FDbFileRef->BulkUpdateInProgress()) {
    throw Platform::Exception("ReAllocating unlocked Record");
  }
  FCurAllocSize = Value;
}

void TKVIndexObject::SetNew() {
  if (FCurrentIndexRecord.FileOffset < 0 && FCurAllocSize == 0) {
    FCurrentIndexRecord.Status = NewObjectStatus;
  }
}

// Offset and status both follow from SetCurrentOffset(0), but the block size is kept apart and
// must have been set to 0 as well.
bool TKVIndexObject::ConfirmDeleteStatus() const {
  return FCurrentIndexRecord.FileOffset == 0 && FCurAllocSize == 0 &&
         FCurrentIndexRecord.Status == EmptyRecordStatus;
}

bool TKVIndexObject::ReleaseLock() {
  if (FDbFileRef == nullptr) return false;
  return FDbFileRef->LockUnlockIndex(this, false, 0);
}

// Clears the id in memory only and writes nothing. With a database and no bulk update running it
// does nothing; ReleaseLock is the way to unlock there.
void TKVIndexObject::KillLock() {
  if (FDbFileRef == nullptr || FDbFileRef->BulkUpdateInProgress()) {
    FCurrentIndexRecord.LockID = 0;
  }
}

// For a local database the answer comes from the record in memory, so it is only as fresh as the
// last read. Id 0 means unlocked.
bool TKVIndexObject::IsLockedByOther() const {
  if (FDbFileRef == nullptr) return false;
  if (FDbFileRef->RemoteFile()) return FDbFileRef->ReadRemoteLock(this, false);
  const std::uint32_t Id = FCurrentIndexRecord.LockID;
  return Id != 0 && Id != FDbFileRef->ProcessLockID();
}

// Without a database there is nobody to compete with, so the record counts as locked by its
// holder.
bool TKVIndexObject::IsLockedBySelf() const {
  if (FDbFileRef == nullptr) return true;
  if (FDbFileRef->RemoteFile()) return FDbFileRef->ReadRemoteLock(this, true);
  return FCurrentIndexRecord.LockID == FDbFileRef->ProcessLockID();
}

bool TKVIndexObject::SetObjStatus(std::uint16_t NewStatus) {
  if (FDbFileRef == nullptr) return false;
  if (FDbFileRef->RemoteFile()) {
    // The unlock carries the record to the server, which sets the status on its side and
    // answers with its record.
    try {
      FCurrentIndexRecord.Status = NewStatus;
      FDbFileRef->LockUnlockIndex(this, false, 0);
      return FCurrentIndexRecord.Status == NewStatus;
    } catch (...) {
      return false;
    }
  }
  try {
    // Copied before the lock call, because that call may replace the current record with the one
    // on file; the comparison below needs both values.
    const std::uint16_t Seen = FCurrentIndexRecord.Status;
    if (!FDbFileRef->LockUnlockIndex(this, true, 0)) return false;
    const RObjRef& OnDisk = FCurrentIndexRecord;
    // Refuses only a status that changed unnoticed, is not 0 and is fresh. With Seen 0 and 7 found
    // under the lock, a record written 0.1 day ago is refused, one written 0.6 day ago is
    // overwritten.
    if (OnDisk.Status != Seen && OnDisk.Status != 0 &&
        OnDisk.LastWrite > Platform::Now() - StatusProtectionDays) {
      FDbFileRef->LockUnlockIndex(this, false, 0);
      return false;
    }
    FCurrentIndexRecord.Status = NewStatus;
    return FDbFileRef->LockUnlockIndex(this, false, 0);
  } catch (...) {
    return false;
  }
}

bool TKVIndexObject::IsRecent() const {
  return FCurrentIndexRecord.LastWrite > Platform::Now() - RecentDays;
}

// Writes 4 + 24 + 4 = 32 bytes, in the order the static readers below rely on.
AnsiString TKVIndexObject::Serialized() const {
  std::string Out;
  Out.reserve(SerialFormSize);
  PutLE32(Out, static_cast<std::uint32_t>(FIndex));
  const TRObjRefBytes Record = EncodeRObjRef(FCurrentIndexRecord);
  Out.append(reinterpret_cast<const char*>(Record.data()), Record.size());
  PutLE32(Out, FDbFileRef != nullptr ? FDbFileRef->ProcessLockID() : 0);
  return AnsiString(std::string_view(Out));
}

std::int32_t TKVIndexObject::IndexFromSerial(const AnsiString& AData) {
  if (AData.Length() < 4) throw Platform::Exception("IndexFromSerial");
  return static_cast<std::int32_t>(GetLE32(AData.View(), 0));
}

RObjRef TKVIndexObject::IndexCurRecordFromSerial(const AnsiString& AData) {
  if (AData.Length() < 4 + RObjRefSize) throw Platform::Exception("IndexCurRecordFromSerial");
  return DecodeRObjRef(reinterpret_cast<const std::uint8_t*>(AData.View().data()) + 4);
}

// Needs at least one byte past the form. A single extra byte is reported as '?'; from two on, the
// first of them is the lock character.
std::uint32_t TKVIndexObject::IndexLockIdFromSerial(const AnsiString& AData, char& LockChar) {
  if (AData.Length() <= SerialFormSize) throw Platform::Exception("IndexFromSerial");
  LockChar = AData.Length() == SerialFormSize + 1 ? '?' : AData.View()[SerialFormSize];
  return GetLE32(AData.View(), 28);
}

std::int32_t TKVIndexObject::IndexLockTimeOutFromSerial(const AnsiString& AData) {
  // Only past the form: its 32 binary bytes may hold "FRC" by chance.
  const std::string_view Data = AData.View();
  if (Data.size() <= SerialFormSize) return 0;
  const std::size_t At = Data.find("FRC", SerialFormSize);
  if (At == std::string_view::npos) return 0;
  // Everything from here to the end, up to the limit, has to be a number: "FRC45" gives 45,
  // "FRC500" 120, "FRC-5" 0, and "FRC12x" or a bare "FRC" 99.
  const std::string_view Digits = Data.substr(At + 3, ForceDigitsMax);
  if (Digits.empty()) return ForceSecondsUnreadable;
  std::size_t I = 0;
  bool Negative = false;
  if (Digits[0] == '-' || Digits[0] == '+') {
    Negative = Digits[0] == '-';
    I = 1;
  }
  if (I == Digits.size()) return ForceSecondsUnreadable;
  std::int64_t Value = 0;
  for (; I < Digits.size(); ++I) {
    if (Digits[I] < '0' || Digits[I] > '9') return ForceSecondsUnreadable;
    Value = Value * 10 + (Digits[I] - '0');
    // Checked after each digit, so Value is at most INT32_MAX before the next multiplication and
    // the 64-bit sum cannot overflow.
    if (Value > INT32_MAX) return ForceSecondsUnreadable;  // overflow reads as unreadable
  }
  if (Negative) Value = -Value;
  if (Value < 0) return 0;
  return Value > ForceSecondsMax ? ForceSecondsMax : static_cast<std::int32_t>(Value);
}

AnsiString TKVIndexObject::ExtractSerialData(const AnsiString& AData) {
  AnsiString Result;
  const std::int64_t N = AData.Length();
  const std::int32_t Number = IndexFromSerial(AData);
  if (FIndex == 0) FIndex = Number;
  // A form numbered 0 fits any index object; otherwise the numbers must agree and not be negative.
  // Index object 12 refuses a form for 15.
  if (N < SerialFormSize || (Number != 0 && (FIndex < 0 || Number != FIndex))) {
    throw Platform::Exception("ExtractSerialData DataIdx:" + std::to_string(Number) +
                              " Index:" + std::to_string(FIndex) + " Size:" + std::to_string(N));
  }
  if (N >= SerialFormSize + 4) {
    const std::uint32_t Size = GetLE32(AData.View(), SerialFormSize);
    // Bytes left over are allowed, since packed keys may follow the stream. With N = 46 ten bytes
    // remain, so a size of 10 passes and 11 raises.
    if (static_cast<std::uint64_t>(N - SerialFormSize - 4) < Size) {
      throw EInvalidPersistentFileAction("Txn Size Error");
    }
    Result = AnsiString(AData.View().substr(SerialFormSize + 4, Size));
  }
  const RObjRef Record = IndexCurRecordFromSerial(AData);
  // A form whose record is empty (offset 0) or has a negative offset leaves the current record as
  // it was.
  if (Record.FileOffset > 0) SetCurrentIndexRecord(Record);
  if (FDbFileRef != nullptr && !FDbFileRef->RemoteFile()) FDbFileRef->UpdateIndexRecord(this);
  return Result;
}

AnsiString TKVIndexObject::ExtractPriorToPop(const AnsiString& AData) {
  if (FDbFileRef == nullptr) return {};
  if (FDbFileRef->RemoteFile()) throw Platform::Exception("PopToSerialData on Remote File");
  // The scratch object starts at 0 and so adopts the form's number, which is then compared with
  // this one. This object's own record and number stay untouched.
  TKVIndexObject Scratch(0, FDbFileRef);
  AnsiString Result = Scratch.ExtractSerialData(AData);
  if (Scratch.FIndex != FIndex) throw Platform::Exception("ExtractPriorToPop bad index");
  return Result;
}

AnsiString TKVIndexObject::PackageStrm(const AnsiString& AObjectStrm) const {
  std::string Out;
  // The size goes out even for an empty stream, as four zero bytes, so a reader finds it at the
  // same place.
  PutLE32(Out, static_cast<std::uint32_t>(AObjectStrm.Length()));
  Out.append(AObjectStrm.View());
  // A remote client's save carries the object's keys; a stream of nothing (a number asked
  // for ahead of the first save) carries none.
  if (FDbFileRef != nullptr && FDbFileRef->RemoteFile() && !AObjectStrm.IsEmpty()) {
    if (auto* Obj = dynamic_cast<TKVMultiUserDbBaseObj*>(FCurDbObject.get())) {
      Out.append(FDbFileRef->PackageIndexChanges(Obj).View());
    }
  }
  return AnsiString(std::string_view(Out));
}

// Walks the packed keys in ascending index order and fills the gaps with empty keys. Keys for 2
// and 5 lead to empty entries for 0 and 1, the key for 2, empty ones for 3 and 4, the key for 5,
// then empty ones for the rest.
void TKVIndexObject::SerialUpDateIndexes(const AnsiString& AData) {
  if (FIndex == 0 || FDbFileRef == nullptr) return;
  const std::string_view Data = AData.View();
  const std::size_t N = Data.size();
  std::size_t Size = 0;
  if (N >= SerialFormSize + 4) {
    Size = GetLE32(Data, SerialFormSize);
    if (N - SerialFormSize - 4 < Size) throw EInvalidPersistentFileAction("Txn Size Error");
  }
  // The keys come from a peer: an index number, a length or a closing '*' that does not fit
  // is refused before anything is read past the end or handed on.
  auto Refuse = [&](std::size_t P) {
    const std::size_t From = P >= 4 ? P - 4 : 0;
    throw Platform::Exception("SerialUpDateIndexes no *::" + std::string(Data.substr(From, 10)));
  };
  // A text too short for a size field puts P beyond its end: the loop is skipped and every index
  // gets an empty key.
  std::size_t P = SerialFormSize + 4 + Size;
  int Next = 0;
  while (P + 3 < N) {
    if (Data[P] != '*') Refuse(P);
    const int K = static_cast<std::uint8_t>(Data[P + 1]);
    const std::size_t Len = static_cast<std::uint8_t>(Data[P + 2]) |
                            (static_cast<std::size_t>(static_cast<std::uint8_t>(Data[P + 3])) << 8);
    // The length test stands before the read of the closing '*', which it keeps inside the text. A
    // 5-byte key takes 4 + 5 + 1 = 10 bytes in all.
    if (K >= IndexRefCount || P + 4 + Len + 1 > N || Data[P + 4 + Len] != '*') Refuse(P);
    const AnsiString Key(Data.substr(P + 4, Len));
    P += 4 + Len + 1;
    for (; Next < K; ++Next) FDbFileRef->RemoteUpdateIdxEntry(Next, FIndex, AnsiString());
    // An index number below Next, repeated or out of order, is passed over: its entry has already
    // been handed on.
    if (K == Next) {
      FDbFileRef->RemoteUpdateIdxEntry(K, FIndex, Key);
      Next = K + 1;
    }
  }
  for (; Next < IndexRefCount; ++Next) FDbFileRef->RemoteUpdateIdxEntry(Next, FIndex, AnsiString());
}

}  // namespace Sharevault
