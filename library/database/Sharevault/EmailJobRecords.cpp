#include "Sharevault/EmailJobRecords.h"

#include <string>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Exception.h"
#include "Platform/TMemoryStream.h"
#include "Sharevault/EngineConfig.h"
#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Sharevault {

using Bytewell::AnsiString;

namespace {

// Fields longer than this are refused by the scrambler (and the key may be no longer).
constexpr std::int32_t LongestScrambledField = 1000;

// A scrambled copy of Field (the field itself is never touched).
AnsiString ScrambledCopy(const AnsiString& Field) {
  if (Field.IsEmpty()) return Field;
  std::string Bytes(Field.View());
  const AnsiString& Key = EngineConfig().EmailFieldKey;
  TDbEmailDetailObj::Encrypt(static_cast<std::int32_t>(Bytes.size()),
                             reinterpret_cast<std::uint8_t*>(Bytes.data()), Key.Length(),
                             reinterpret_cast<const std::uint8_t*>(Key.View().data()));
  return AnsiString(std::string_view(Bytes));
}

}  // namespace

// ---- TDbEmailDetailObj -------------------------------------------------------------------

TDbEmailDetailObj::TDbEmailDetailObj(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
    : TDbPersistentChildObj(IntOwnerList, IntOwner) {}

TDbEmailDetailObj::~TDbEmailDetailObj() {
  // A long chain is freed from the front, one record at a time, not by nested destructors.
  std::unique_ptr<TDbEmailDetailObj> Rest = std::move(FJobsPending);
  while (Rest) Rest = std::move(Rest->FJobsPending);
}

void TDbEmailDetailObj::Encrypt(std::int32_t ACount, std::uint8_t* ABuffer, std::int32_t AKeyLen,
                                const std::uint8_t* AKey) {
  try {
    if (ACount > LongestScrambledField || AKeyLen > LongestScrambledField) {
      throw Platform::Exception("Field longer than " + std::to_string(LongestScrambledField) +
                                " bytes");
    }
    if (ACount <= 0) return;
    if (AKeyLen <= 0 || AKey == nullptr) throw Platform::Exception("No key");
    for (std::int32_t I = 0, K = 0; I < ACount; ++I) {
      ABuffer[I] ^= AKey[K];
      if (++K == AKeyLen) K = 0;
    }
  } catch (const std::exception& E) {
    throw Platform::Exception("Encrypt::" + std::string(E.what()));
  }
}

void TDbEmailDetailObj::EncryptLoad() {
  for (AnsiString* Field :
       {&FSMTPServerName, &FLogOnAddress, &FLogOnPassword, &FReturnAddress, &FDestinationAddress}) {
    *Field = ScrambledCopy(*Field);
  }
}

void TDbEmailDetailObj::Store(Platform::TStream& S) {
  TDbPersistentChildObj::Store(S);
  // Scrambled copies are written; the fields themselves stay plain whatever happens below.
  const AnsiString Server = ScrambledCopy(FSMTPServerName);
  const AnsiString LogOn = ScrambledCopy(FLogOnAddress);
  const AnsiString Password = ScrambledCopy(FLogOnPassword);
  const AnsiString Return = ScrambledCopy(FReturnAddress);
  const AnsiString Destination = ScrambledCopy(FDestinationAddress);
  WriteStrmString(S, Server);
  WriteStrmString(S, LogOn);
  WriteStrmString(S, Password);
  WriteStrmString(S, Return);
  WriteStrmString(S, FCopyAddress);
  WriteStrmString(S, FBCCAddress);
  WriteStrmString(S, FBody);
  WriteStrmString(S, FTitle);
  WriteStrmString(S, Destination);
  WriteStrmList(S, AttachList());
  WriteStrmObject(&S, FJobsPending.get());
}

void TDbEmailDetailObj::Load(Platform::TStream& S) {
  TDbPersistentChildObj::Load(S);
  FSMTPServerName = ReadStrmAnsiString(S);
  FLogOnAddress = ReadStrmAnsiString(S);
  FLogOnPassword = ReadStrmAnsiString(S);
  FReturnAddress = ReadStrmAnsiString(S);
  FCopyAddress = ReadStrmAnsiString(S);
  FBCCAddress = ReadStrmAnsiString(S);
  FBody = ReadStrmAnsiString(S);
  FTitle = ReadStrmAnsiString(S);
  FDestinationAddress = ReadStrmAnsiString(S);
  ReadStrmList(S, AttachList());
  FJobsPending = ReadStrmObjectAs<TDbEmailDetailObj>(&S, FOwnerList);
  EncryptLoad();
}

const AnsiString& TDbEmailDetailObj::ReturnAddress() const {
  return FReturnAddress.IsEmpty() ? FLogOnAddress : FReturnAddress;
}

Platform::TStringList* TDbEmailDetailObj::AttachList() {
  if (!FAttachList) FAttachList = std::make_unique<Platform::TStringList>();
  return FAttachList.get();
}

void TDbEmailDetailObj::AddFile(const AnsiString& AFileName) {
  AttachList()->Add(Platform::Utf8ToUnicode(AFileName.View()));
}

void TDbEmailDetailObj::AddFiles(const Platform::TStrings& AFilenames) {
  for (int I = 0; I < AFilenames.Count(); ++I) AttachList()->Add(AFilenames.Get(I));
}

int TDbEmailDetailObj::PendingJobCount() const {
  int Count = 0;
  for (const TDbEmailDetailObj* Job = FJobsPending.get(); Job != nullptr;
       Job = Job->FJobsPending.get()) {
    ++Count;
  }
  return Count;
}

std::unique_ptr<TDbEmailDetailObj> TDbEmailDetailObj::NewEmailJob() {
  auto Job = std::make_unique<TDbEmailDetailObj>(this, this);
  // AnsiString copies are values of their own: scrambling one record never reaches another.
  Job->FSMTPServerName = FSMTPServerName;
  Job->FLogOnAddress = FLogOnAddress;
  Job->FLogOnPassword = FLogOnPassword;
  Job->FReturnAddress = FReturnAddress;
  Job->FCopyAddress = FCopyAddress;
  Job->FBCCAddress = FBCCAddress;
  Job->FBody = FBody;
  Job->FTitle = FTitle;
  Job->FDestinationAddress = FDestinationAddress;
  return Job;
}

void TDbEmailDetailObj::SetOwners(Platform::TObject* AOwnerList, Platform::TObject* AOwner) {
  FOwnerList = AOwnerList;
  FOwner = AOwner;
}

TDbEmailCoreObj* TDbEmailDetailObj::CoreObject() const {
  if (auto* Core = dynamic_cast<TDbEmailCoreObj*>(FOwnerList)) return Core;
  for (Platform::TObject* Up = FOwner; Up != nullptr;) {
    if (auto* Core = dynamic_cast<TDbEmailCoreObj*>(Up)) return Core;
    auto* Record = dynamic_cast<TDbEmailDetailObj*>(Up);
    if (Record == nullptr) break;
    Up = Record->FOwner;
  }
  return nullptr;
}

void TDbEmailDetailObj::TakeOver(TDbEmailDetailObj& Fresh) {
  FSMTPServerName = Fresh.FSMTPServerName;
  FLogOnAddress = Fresh.FLogOnAddress;
  FLogOnPassword = Fresh.FLogOnPassword;
  FReturnAddress = Fresh.FReturnAddress;
  FCopyAddress = Fresh.FCopyAddress;
  FBCCAddress = Fresh.FBCCAddress;
  FBody = Fresh.FBody;
  FTitle = Fresh.FTitle;
  FDestinationAddress = Fresh.FDestinationAddress;
  FAttachList = std::move(Fresh.FAttachList);
  FJobsPending = std::move(Fresh.FJobsPending);
  if (FJobsPending) FJobsPending->SetOwners(FOwnerList, this);
}

void TDbEmailDetailObj::ChangeChainLocked(const char* Prefix, const std::function<void()>& Change) {
  TDbEmailCoreObj* Core = CoreObject();
  TKVIndexObject* Index = Core != nullptr ? Core->IndexObj() : nullptr;
  TKVMultiUserDBObjectFile* Db = Index != nullptr ? Index->DbFileRef() : nullptr;
  if (Db == nullptr || Core->Details() != this) {
    // A record outside a stored core object's head: the change alone, committed as it can be.
    Change();
    static_cast<void>(Commit());
    return;
  }
  // The lock first, then the chain read afresh: whatever another process stored before the
  // lock is in the chain this change applies to, and no one stores after it until the save.
  bool Locked = false;
  try {
    Locked = Db->LockUnlockIndex(Index, true, 0);
  } catch (const std::exception& E) {
    throw Platform::Exception(Prefix + std::string(E.what()));
  }
  if (!Locked) {
    throw Platform::Exception(std::string(Prefix) + "E-mail set-up locked by another user");
  }
  try {
    Platform::TMemoryStream Strm;
    if (!Db->ReadRecordAndStream(Index, Strm, true) || Strm.Size() < 2) {
      throw Platform::Exception("E-mail set-up no longer stored");
    }
    Strm.SetPosition(2);  // behind the class register index
    Core->ResetBeforeReload();
    Core->Load(Strm);
    if (Core->Details() != this) throw Platform::Exception("E-mail set-up no longer stored");
    Change();
    if (!Core->SaveToDb()) throw Platform::Exception("E-mail set-up not saved");
  } catch (const std::exception& E) {
    try {
      if (Index->IsLockedBySelf()) Db->LockUnlockIndex(Index, false, 0);
    } catch (...) {
    }
    const std::string Text = E.what();
    if (Text.rfind(Prefix, 0) == 0) throw;
    throw Platform::Exception(Prefix + Text);
  }
}

void TDbEmailDetailObj::AddEmailJob(std::unique_ptr<TDbEmailDetailObj> ANewJob) {
  if (!ANewJob) return;
  TDbEmailDetailObj* Job = ANewJob.get();
  TDbEmailDetailObj* Last = nullptr;
  try {
    ChangeChainLocked("AddEmailJob::", [&] {
      Last = this;
      while (Last->FJobsPending) Last = Last->FJobsPending.get();
      Job->SetOwners(FOwnerList, Last);
      Last->FJobsPending = std::move(ANewJob);
    });
  } catch (...) {
    // Not stored: the job leaves the chain in memory too.
    if (Last != nullptr && Last->FJobsPending.get() == Job) Last->FJobsPending.reset();
    throw;
  }
}

std::unique_ptr<TDbEmailDetailObj> TDbEmailDetailObj::PopNextEmailJob() {
  std::unique_ptr<TDbEmailDetailObj> First;
  try {
    ChangeChainLocked("PopNextEmailJob::", [&] {
      First = std::move(FJobsPending);
      if (First) {
        FJobsPending = std::move(First->FJobsPending);
        if (FJobsPending) FJobsPending->SetOwners(FOwnerList, this);
        First->SetOwners(nullptr, nullptr);
      }
    });
  } catch (...) {
    // Not stored: the job goes back to the front of the chain in memory too.
    if (First) {
      First->FJobsPending = std::move(FJobsPending);
      First->SetOwners(FOwnerList, this);
      if (First->FJobsPending) First->FJobsPending->SetOwners(FOwnerList, First.get());
      FJobsPending = std::move(First);
    }
    throw;
  }
  return First;
}

// ---- TDbEmailCoreObj ---------------------------------------------------------------------

TDbEmailCoreObj::TDbEmailCoreObj(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
    : TKVMultiUserDbBaseObj(IntOwnerList, IntOwner) {}

TDbEmailCoreObj::~TDbEmailCoreObj() = default;

void TDbEmailCoreObj::SetDetails(std::unique_ptr<TDbEmailDetailObj> ADetails) {
  FDetails = std::move(ADetails);
  if (FDetails) FDetails->SetOwners(this, this);
}

void TDbEmailCoreObj::Store(Platform::TStream& S) {
  Keepsake::TKVPersistFileObject::Store(S);
  WriteStrmObject(&S, FDetails.get());
}

void TDbEmailCoreObj::Load(Platform::TStream& S) {
  TKVMultiUserDbBaseObj::Load(S);
  std::unique_ptr<TDbEmailDetailObj> Fresh = ReadStrmObjectAs<TDbEmailDetailObj>(&S, this);
  if (Fresh && FDetails) {
    FDetails->TakeOver(*Fresh);
  } else {
    SetDetails(std::move(Fresh));
  }
}

void TDbEmailCoreObj::ResetBeforeReload() {
  // The set-up record is kept: Load reads into it, so that pointers to it stay valid.
  TKVMultiUserDbBaseObj::ResetBeforeReload();
}

// ---- The database's set-up ------------------------------------------------------------------

// The set-up record of the first stored TDbEmailCoreObj (read again from the database), the
// core object stored first when there is none unless ASupressCreate; nullptr when none. The
// record belongs to its core object, held by the database like every stored object.
TDbEmailDetailObj* TKVMultiUserDBObjectFile::CoreEmailObject(bool ASupressCreate) {
  // Looked for in the files as they are: a set-up another process stored after this one read
  // its lists is found, and a second one is never stored beside it.
  if (ASupressCreate) {
    auto* Core =
        dynamic_cast<TDbEmailCoreObj*>(FirstStoredOnFile(TDbEmailCoreObj::ClassRef(), false));
    if (Core == nullptr) return nullptr;
    Core->RefreshFromDb(false);
    return Core->Details();
  }
  const TOnlyOfClass Only = FindOrStoreOnly(TDbEmailCoreObj::ClassRef(), false, [] {
    auto New = std::make_unique<TDbEmailCoreObj>(nullptr, nullptr);
    New->SetDetails(std::make_unique<TDbEmailDetailObj>(New.get(), New.get()));
    return std::unique_ptr<TKVMultiUserDbBaseObj>(std::move(New));
  });
  auto* Core = dynamic_cast<TDbEmailCoreObj*>(Only.Object);
  if (Core == nullptr || !Only.Stored) return nullptr;
  if (!Only.Made) Core->RefreshFromDb(false);
  return Core->Details();
}

}  // namespace Sharevault
