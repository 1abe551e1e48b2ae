// A user of a business database: its stored form (drawn in TKVConfigBaseObj.h), its coded
// name and its password.

#include "KVDbGeneralObj/TKVConfigBaseObj.h"

#include <string>

#include "FreeListAndObjects/FreeListAndObjects.h"
#include "KVDbGeneralObj/AddressDbSettings.h"
#include "KVDbGeneralObj/PasswordHash.h"
#include "KVDbGeneralObj/SaveChange.h"
#include "KVDbGeneralObj/StoredValues.h"
#include "KVDbGeneralObj/TCoreConfigManager.h"
#include "KVDbGeneralObj/UserNameCoding.h"
#include "Keepsake/StreamIO.h"
#include "Platform/Clock.h"
#include "Platform/Exception.h"

namespace KVDbGeneralObj {

namespace {

// The data versions ABOVE which the later fields are stored.
constexpr std::uint16_t PlacementsAfter = 20716;
// A record of version 20718, for example, carries placements (20718 > 20716) but not the two data
// names, because 20718 is not above 20720.
constexpr std::uint16_t DataNamesAfter = 20720;

// Compares without regard to case, since a user's plain name is kept upper-cased while the name
// given by a caller may not be.
bool SameName(const AnsiString& A, const AnsiString& B) { return A.UpperCase() == B.UpperCase(); }

}  // namespace

TKVConfigBaseObj::TKVConfigBaseObj(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
    : TKVMultiUserDbBaseObj(IntOwnerList, IntOwner) {}

std::unique_ptr<TKVConfigBaseObj> TKVConfigBaseObj::CreateWithUserNamePassword(
    const AnsiString& AUserName, const AnsiString& AInitialPassword, Platform::TObject* AOwnerList,
    Platform::TObject* AOwner) {
  auto User = std::make_unique<TKVConfigBaseObj>(AOwnerList, AOwner);
  // The coded name cannot be made yet, as its key word comes from the object number. It stays
  // empty until Store or CodedUserName makes it.
  User->FUserName = AUserName.UpperCase();
  // Without a number nothing is set yet: the password is set once the record is stored.
  User->SetPassword("", AInitialPassword);
  return User;
}

TKVConfigBaseObj::~TKVConfigBaseObj() { FreeFormObjs(); }

// Shared by the destructor and ResetBeforeReload, so the placement records go with the user and
// also before the user is read again.
void TKVConfigBaseObj::FreeFormObjs() { FreeListAndObjects::FreeListAndObjects(FListOfFormObjs); }

Platform::TList* TKVConfigBaseObj::ListOfFormObjs() {
  if (!FListOfFormObjs) FListOfFormObjs = std::make_unique<Platform::TList>();
  return FListOfFormObjs.get();
}

// Writes all fields whatever the version, including those Load reads conditionally, so the order
// and widths here must stay the ones Load expects.
void TKVConfigBaseObj::Store(Platform::TStream& S) {
  TKVMultiUserDbBaseObj::Store(S);
  // A stored record codes its name with its own number's key word.
  if (FCodedUserName.IsEmpty() && index() != 0 && !FUserName.IsEmpty()) CodedUserName();
  WriteStrmString(S, FCodedUserName);
  WriteStrmString(S, FEncodedPassword);
  WriteDouble(S, FPwDate);
  // The bits pass through a signed Int32 and Load casts them back unchanged: AllPrivileges
  // (0xFFFFFFFF) is written as -1 and read as 0xFFFFFFFF.
  Keepsake::WriteInt32(S, static_cast<std::int32_t>(FPrivilages));
  // Going through ListOfFormObjs makes a missing list first, so a user without placements writes
  // an empty list instead of passing a null pointer.
  WriteStrmList(S, ListOfFormObjs());
  WriteStrmString(S, FLastDataHeadersName);
  WriteStrmString(S, FLastDataExampleName);
}

// The base part must be read first because it holds the data version that the Version() tests
// below depend on.
void TKVConfigBaseObj::Load(Platform::TStream& S) {
  TKVMultiUserDbBaseObj::Load(S);
  FCodedUserName = ReadStrmAnsiString(S);
  FEncodedPassword = ReadStrmAnsiString(S);
  FPwDate = ReadDouble(S);
  FPrivilages = static_cast<std::uint32_t>(Keepsake::ReadInt32(S));
  if (Version() > PlacementsAfter) ReadStrmList(S, ListOfFormObjs());
  if (Version() > DataNamesAfter) {
    FLastDataHeadersName = ReadStrmAnsiString(S);
    FLastDataExampleName = ReadStrmAnsiString(S);
  }
  // The name is decoded again from what was read.
  FUserName = AnsiString();
  // Zero means that the key word is not worked out yet. Username and CodedUserName then derive it
  // again from the object number.
  FEncryptWord = 0;
}

void TKVConfigBaseObj::ResetBeforeReload() {
  FreeFormObjs();
  TKVMultiUserDbBaseObj::ResetBeforeReload();
}

void TKVConfigBaseObj::LogUserChange(const AnsiString& /*AText*/,
                                     TKVConfigBaseObj* /*AControlObject*/) {}

Rowmill::TArrayOfAnsiStrings TKVConfigBaseObj::PrivilagesArray() const {
  return Rowmill::TArrayOfAnsiStrings{"Force Password Change", "Add Users", "Data Entry"};
}

// A plain name already known is returned without decoding, so after SetUserName this gives the new
// name even though no coded form exists yet.
AnsiString TKVConfigBaseObj::Username() {
  if (FUserName.IsEmpty()) {
    if (FCodedUserName.IsEmpty()) throw Platform::Exception("Boo Hoo");
    if (FEncryptWord == 0) FEncryptWord = ObjectKeyWord(index());
    FUserName = DecodeName(FCodedUserName, FEncryptWord);
  }
  return FUserName;
}

AnsiString TKVConfigBaseObj::CodedUserName() {
  // Tested before the name because the key word depends on the object number. A name coded without
  // one could not be decoded once the record had its number.
  if (index() == 0) throw Platform::Exception("Must be Stored here");
  if (FEncryptWord == 0) FEncryptWord = ObjectKeyWord(index());
  if (FCodedUserName.IsEmpty()) {
    if (FUserName.IsEmpty()) throw Platform::Exception("Boo Hoo");
    FCodedUserName = CodeName(FUserName, FEncryptWord);
  }
  return FCodedUserName;
}

void TKVConfigBaseObj::SetUserName(const AnsiString& AName) {
  FUserName = AName.UpperCase();
  // Store and CodedUserName code the name only while this is empty, so a coded name left here
  // would put the former name back into the stored record.
  FCodedUserName = AnsiString();
}

bool TKVConfigBaseObj::SetPassword(const AnsiString& APassword, const AnsiString& ANewPassword) {
  if (index() == 0) return false;
  // Checked against the password as saved: another process may have set one meanwhile.
  return SaveChange(*this, [&] {
    // A wrong old password raises before the date or hash changes, but Validate has by then set
    // FValidated to False. With no password set, the check is skipped and FValidated keeps its
    // value.
    if (!FEncodedPassword.IsEmpty() && !Validate(APassword)) {
      throw Platform::Exception("Current Password is not valid");
    }
    FPwDate = Platform::Now();
    FEncodedPassword = EncodePassword(ANewPassword);
    return true;
  });
}

bool TKVConfigBaseObj::ForcePassword(const AnsiString& AUserName, const AnsiString& APassword,
                                     TKVConfigBaseObj* AControlObject) {
  if (AControlObject == nullptr) return false;
  // Tests the acting user's bit before anything changes: privileges 6 (2 + 4) give 6 & 1 = 0 and
  // raise, while 3 (1 + 2) passes.
  if ((AControlObject->FPrivilages & PrivForcePasswordChange) == 0) {
    throw Platform::Exception("No Privilage to Force Password Change");
  }
  if (AControlObject == this) throw Platform::Exception("Cannot Force Password Change to Self");
  if (!AUserName.IsEmpty() && !SameName(AUserName, Username())) {
    // The rename is a step of its own, finished through the manager before the password is
    // touched. When it fails, the old password stays too.
    if (!ChangeUserName(AUserName, AControlObject)) return false;
  }
  LogUserChange("Force Password Change", AControlObject);
  // The name as it now stands in the manager's list goes with the password.
  const AnsiString Name = Username();
  return SaveChange(*this, [&] {
    // If SaveChange repeats the change on the user as read again, Load has dropped the plain name
    // and Username decodes the stored one, which can still be the old name. When the names agree,
    // the coded form is left alone.
    if (!(Username() == Name)) SetUserName(Name);
    FPwDate = Platform::Now();
    FEncodedPassword = EncodePassword(APassword);
    return true;
  });
}

bool TKVConfigBaseObj::ModifyPrivilages(std::uint32_t APrivilages,
                                        TKVConfigBaseObj* AControlObject) {
  // Comes before the authority test, so acting on oneself raises even without the "Add Users" bit.
  if (AControlObject == this) throw Platform::Exception("You cannot change your own privilages");
  if (AControlObject == nullptr || (AControlObject->FPrivilages & PrivAddUsers) == 0) return false;
  LogUserChange("New Privilages :" + AnsiString(std::to_string(APrivilages).c_str()),
                AControlObject);
  // Replaces the whole mask and merges nothing: a user holding 3 who is given 4 ends with 4, not
  // 7.
  FPrivilages = APrivilages;
  return true;
}

// True also means that there was nothing to rename (no database, an empty or equal name, no
// manager), which lets ForcePassword go on to the password. False comes only from a manager that
// did not save the new name.
bool TKVConfigBaseObj::ChangeUserName(const AnsiString& ANewName,
                                      TKVConfigBaseObj* AControlObject) {
  Sharevault::TKVMultiUserDBObjectFile* Db = DbFileRef();
  if (Db == nullptr || ANewName.IsEmpty()) return true;
  const AnsiString Old = Username();
  if (SameName(ANewName, Old)) return true;
  if (!AddressDbSettings().IsAddressDatabase(Db)) return true;
  TCoreConfigManager* Manager = AddressDbSettings().ConfigurationObj(Db);
  if (Manager == nullptr) return true;
  LogUserChange("Username Change from " + Old + " to " + ANewName, AControlObject);
  // The new name must be in place before RenameUser, which is handed just the user object and no
  // separate name. Both failure paths below, an exception and a False answer, put the old name
  // back.
  SetUserName(ANewName);
  bool Renamed = false;
  try {
    Renamed = Manager->RenameUser(this);
  } catch (...) {
    SetUserName(Old);
    throw;
  }
  if (!Renamed) SetUserName(Old);
  return Renamed;
}

bool TKVConfigBaseObj::Validate(const AnsiString& APassword) {
  // Takes the result of each check, so a failed one also withdraws an earlier validation, and the
  // manager's ValidLogIn turns False if this is the current user.
  FValidated = PasswordMatches(FEncodedPassword, APassword);
  return FValidated;
}

}  // namespace KVDbGeneralObj
