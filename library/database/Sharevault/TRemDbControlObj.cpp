// The control object's class and stored form; the layout is drawn in TRemDbControlObj.h.

#include "Sharevault/TRemDbControlObj.h"

#include <bit>

#include "Keepsake/StreamIO.h"
#include "Platform/Exception.h"
#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Sharevault {

namespace {

void WriteDateTime(Platform::TStream& S, Platform::TDateTime Value) {
  const auto Bits = std::bit_cast<std::uint64_t>(Value);
  std::uint8_t Bytes[8];
  for (int I = 0; I < 8; ++I) Bytes[I] = static_cast<std::uint8_t>(Bits >> (8 * I));
  Keepsake::WriteExact(S, Bytes, 8);
}

Platform::TDateTime ReadDateTime(Platform::TStream& S) {
  std::uint8_t Bytes[8];
  Keepsake::ReadExact(S, Bytes, 8);
  std::uint64_t Bits = 0;
  for (int I = 0; I < 8; ++I) Bits |= static_cast<std::uint64_t>(Bytes[I]) << (8 * I);
  return std::bit_cast<Platform::TDateTime>(Bits);
}

}  // namespace

TRemDbControlObj::TRemDbControlObj(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
    : TKVMultiUserDbBaseObj(IntOwnerList, IntOwner),
      FRegisterListSaved(std::make_unique<Tallyrack::TKVStringPtrList>()) {}

TRemDbControlObj::~TRemDbControlObj() {
  if (TKVMultiUserDBObjectFile* Db = ControlDb()) Db->ForgetControlObject(this);
}

TKVMultiUserDBObjectFile* TRemDbControlObj::ControlDb() const {
  return IndexObj() != nullptr ? IndexObj()->DbFileRef() : nullptr;
}

void TRemDbControlObj::Store(Platform::TStream& S) {
  TKVMultiUserDBObjectFile* Db = ControlDb();
  if (Db != nullptr && Db->BarClassFromEncryption(TRemDbControlObj::ClassRef())) {
    Db->LogAMessage("Storing TRemDbControlObj before Baring Encryption");
  }
  TKVMultiUserDbBaseObj::Store(S);
  Keepsake::WriteInt32(S, static_cast<std::int32_t>(CcControlObjectFlag));
  Keepsake::WriteInt32(S, CcCurrentVersionObjectFlag);
  WriteDateTime(S, FWholeDbLockTimeOut);
  Keepsake::WriteInt32(S, FWholeDbLockIndex);
  WriteStrmString(S, FDbFilename);
  WriteStrmIntegerArray(S, FIndexLockArray);
  WriteStrmDateTimeArray(S, FIndexLockTimeoutArray);
  if (FRegisterListSaved->Count() == 0 && Db != nullptr) {
    // Names only: the register list's items are class references, which mean nothing in a
    // file; the saved copy stores 0 for each.
    if (Tallyrack::TKVStringPtrList* Register = Db->RegisterList()) {
      for (int I = 0; I < Register->Count(); ++I) FRegisterListSaved->Add(Register->Get(I));
    }
  }
  WriteStrmListAsIntegers(S, FRegisterListSaved.get());
  FCameFromDb = true;
}

void TRemDbControlObj::Load(Platform::TStream& S) {
  FCameFromDb = true;
  TKVMultiUserDbBaseObj::Load(S);
  std::uint32_t Flag = 0;
  try {
    Flag = static_cast<std::uint32_t>(Keepsake::ReadInt32(S));
    Keepsake::ReadInt32(S);  // the form's version: one form exists
  } catch (const Platform::Exception&) {
    // Too short to carry the flag: not a control object, whatever else it holds.
    Flag = 0;
  }
  if (Flag != CcControlObjectFlag) {
    FCameFromDb = false;
    return;
  }
  try {
    FWholeDbLockTimeOut = ReadDateTime(S);
    FWholeDbLockIndex = Keepsake::ReadInt32(S);
    FDbFilename = ReadStrmAnsiString(S);
    ReadStrmIntegerArray(S, FIndexLockArray);
    ReadStrmDateTimeArray(S, FIndexLockTimeoutArray);
    FRegisterListSaved->Clear();
    ReadStrmListAsIntegers(S, FRegisterListSaved.get());
  } catch (const Platform::Exception&) {
    // What was read stands: the holder and time-out come first and matter most.
  }
}

}  // namespace Sharevault
