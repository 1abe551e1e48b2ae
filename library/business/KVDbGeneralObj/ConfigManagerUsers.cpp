// The configuration manager's users: the decoded user list, new users, renames, and log-on
// with the mandatory software level.

#include <string>

#include "Farvault/TKVMultiUserDBRemote.h"
#include "KVDbGeneralObj/AddressDbSettings.h"
#include "KVDbGeneralObj/TCoreConfigManager.h"
#include "KVDbGeneralObj/UserNameCoding.h"
#include "Keepsake/ClassRegister.h"
#include "KvDbGeneralBaseObjs/DbMessageDlg.h"
#include "Platform/Exception.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace KVDbGeneralObj {

namespace {

// The stored list keeps a coded name as a text of one character per byte.
Platform::UnicodeString Widened(const AnsiString& Bytes) { return Bytes; }

AnsiString Narrowed(const Platform::UnicodeString& Text) {
  std::string Bytes;
  Bytes.reserve(Text.size());
  for (char16_t C : Text) Bytes.push_back(static_cast<char>(C & 0xFF));
  return AnsiString(std::string_view(Bytes));
}

std::int32_t NumberAt(const Tallyrack::TKVStringPtrList& List, int Index) {
  return List.GetItemPointer(Index).AsInteger();
}

}  // namespace

AnsiString TCoreConfigManager::DefaultAdministratorName() {
  Sharevault::TKVMultiUserDBObjectFile* Db = DbFileRef();
  const AnsiString Name = AddressDbSettings().DefaultAdminUserName(Db).UpperCase();
  if (Name.IsEmpty() && Db != nullptr && !FToldNoAdministrator) {
    FToldNoAdministrator = true;
    Db->LogAMessage("Default administrator not configured");
  }
  return Name;
}

Tallyrack::TKVStringPtrList* TCoreConfigManager::GetUserNameList() {
  Sharevault::TKVMultiUserDBObjectFile* Db = DbFileRef();
  if (Db == nullptr) return nullptr;
  if (FUserNameList) return FUserNameList.get();
  if (StoredUserList().Count() == 0) {
    const AnsiString Admin = DefaultAdministratorName();
    if (!Admin.IsEmpty()) CreateNewUser(Admin, AddressDbSettings().DefaultAdminInitialPassword(Db));
  }
  auto Decoded = std::make_unique<Tallyrack::TKVStringPtrList>();
  Decoded->SetSorted(true);
  Decoded->SetDuplicates(Platform::dupAccept);
  const Tallyrack::TKVStringPtrList& Stored = StoredUserList();
  for (int I = 0; I < Stored.Count(); ++I) {
    const std::int32_t Number = NumberAt(Stored, I);
    if (Number == 0) continue;
    const std::uint32_t KeyWord = ObjectKeyWord(Number);
    AnsiString Name = DecodeName(Narrowed(Stored.Get(I)), KeyWord);
    // An item whose characters were not kept one per byte: its bytes as the system's text
    // conversion gives them.
    if (Name.IsEmpty()) Name = DecodeName(AnsiString(Stored.Get(I)), KeyWord);
    Decoded->AddObject(Name, Tallyrack::TKVItemValue::FromInteger(Number));
  }
  FUserNameList = std::move(Decoded);
  return FUserNameList.get();
}

int TCoreConfigManager::FindUser(const AnsiString& AUpperName) {
  Tallyrack::TKVStringPtrList* Names = GetUserNameList();
  if (Names == nullptr) return -1;
  const Platform::UnicodeString Wanted = AUpperName;
  for (int I = 0; I < Names->Count(); ++I) {
    if (Platform::SameText(Names->Get(I), Wanted)) return I;
  }
  return -1;
}

TKVConfigBaseObj* TCoreConfigManager::CreateNewUser(const AnsiString& AUser,
                                                    const AnsiString& APassword) {
  Sharevault::TKVMultiUserDBObjectFile* Db = DbFileRef();
  if (Db == nullptr) return nullptr;
  const AnsiString Name = AUser.UpperCase();
  // A longer name could not be decoded from the list again.
  if (Name.Length() > MaxCodedUserNameLength) throw Platform::Exception("User Name too long");
  const bool FirstUser = StoredUserList().Count() == 0;
  if (!FirstUser && FindUser(Name) >= 0) {
    throw Platform::Exception("User " + Name.ToStdString() + " Already Exists");
  }
  DropUserNameList();
  std::unique_ptr<TKVConfigBaseObj> New = NewConfigBaseObj();
  New->SetUserName(Name);
  if (FirstUser) New->SetPrivilages(AllPrivileges);
  // The database owns the record from here on.
  TKVConfigBaseObj* User = New.release();
  if (!Db->WriteIndexedObject(User)) return nullptr;
  if (!User->SetPassword("", APassword)) {
    Db->DeleteObject(User->index());
    return nullptr;
  }
  StoredUserList().AddObject(Widened(User->CodedUserName()),
                             Tallyrack::TKVItemValue::FromInteger(User->index()));
  SaveToDb();
  return User;
}

bool TCoreConfigManager::ResetPassword(const AnsiString& AUser, const AnsiString& AOldPassword,
                                       const AnsiString& ANewPassword) {
  if (!Logon(AUser, AOldPassword)) return false;
  return FCurrentUserConfig->SetPassword(AOldPassword, ANewPassword);
}

void TCoreConfigManager::RenameUser(TKVConfigBaseObj* AUser) {
  if (AUser == nullptr) return;
  RefreshFromDb(true);
  const int At = StoredUserList().IndexOfInteger(AUser->index());
  if (At < 0) {
    if (IndexObj() != nullptr) SetLock(false);
    throw Platform::Exception("Object " + AUser->Username().ToStdString() + " not found");
  }
  DropUserNameList();
  StoredUserList().Put(At, Widened(AUser->CodedUserName()));
  SaveToDb();
}

void TCoreConfigManager::ReselectUser(const AnsiString& AUserName) {
  FCurrentUserConfig = nullptr;
  const int At = FindUser(AUserName.UpperCase());
  if (At < 0) return;
  auto* User = dynamic_cast<TKVConfigBaseObj*>(
      DbFileRef()->ReadFileObjectByIndex(NumberAt(*FUserNameList, At)));
  if (User == nullptr) return;
  // A reset of the database keeps its user logged on: no password is asked again.
  User->MarkValidated();
  FCurrentUserConfig = User;
}

bool TCoreConfigManager::MandatoryCheckSuppressed() {
  Sharevault::TKVMultiUserDBObjectFile* Db = DbFileRef();
  return AddressDbSettings().IsAddressDatabase(Db) && AddressDbSettings().SupressMandatoryCheck(Db);
}

void TCoreConfigManager::CheckMandatoryLevel() {
  const std::uint16_t Level = KvDbGeneralBaseObjs::MandatorySoftwareLevel();
  if (FLastMandatorySoftware >= Level) return;
  if (MandatoryCheckSuppressed()) {
    SaveToDb();
    return;
  }
  using namespace UiSeam;
  if (KvDbGeneralBaseObjs::DbMessageDlg(
          u"This Software Version has a later Mandatory Update Status to that of previously used "
          u"software. If you continue all other users will need to be updated to this version. "
          u"Do You wish to Continue?",
          mtWarning, {mbYes, mbNo}, 0) == idYes &&
      KvDbGeneralBaseObjs::DbMessageDlg(
          u"You must update all other computers. Do you want to Change your mind?", mtConfirmation,
          {mbYes, mbNo}, 0) == idNo) {
    FLastMandatorySoftware = Level;
    SaveToDb();
    return;
  }
  throw Platform::Exception("User chose not to continue with this version on this database");
}

void TCoreConfigManager::EnsureDefaultAdministrator() {
  const AnsiString Admin = DefaultAdministratorName();
  if (Admin.IsEmpty() || FindUser(Admin) >= 0) return;
  TKVConfigBaseObj* User =
      CreateNewUser(Admin, AddressDbSettings().DefaultAdminInitialPassword(DbFileRef()));
  SaveToDb();
  if (User != nullptr) {
    User->SetPrivilages(AllPrivileges);
    User->SaveToDb();
  }
}

bool TCoreConfigManager::Logon(const AnsiString& AUser, const AnsiString& APassword) {
  CheckMandatoryLevel();
  Sharevault::TKVMultiUserDBObjectFile* Db = DbFileRef();
  const std::uint16_t Writes = Db != nullptr ? Db->CurrentDbVersion() : Keepsake::CurrentVersion();
  if (Writes < FLastMandatorySoftware) {
    throw Platform::Exception(
        "The database has been modified by later software and can no longer allow this "
        "software access. Please  update your software");
  }
  EnsureDefaultAdministrator();
  const AnsiString Name = AUser.UpperCase();
  const int At = FindUser(Name);
  if (FCurrentUserConfig != nullptr && !(FCurrentUserConfig->Username() == Name)) {
    FCurrentUserConfig = nullptr;
  }
  if (At < 0) {
    FCurrentUserConfig = nullptr;
  } else {
    FCurrentUserConfig =
        dynamic_cast<TKVConfigBaseObj*>(Db->ReadFileObjectByIndex(NumberAt(*FUserNameList, At)));
  }
  if (FCurrentUserConfig == nullptr) return false;
  const bool Valid = FCurrentUserConfig->Validate(APassword);
  if (!Valid) {
    FCurrentUserConfig = nullptr;
    return false;
  }
  RecordRemoteLogon();
  return true;
}

void TCoreConfigManager::RecordRemoteLogon() {
  auto* Remote = dynamic_cast<Farvault::TKVMultiUserDBRemote*>(DbFileRef());
  if (Remote == nullptr) return;
  const AnsiString ServerDb = Remote->ServerDbName();
  if (ServerDb.IsEmpty()) return;
  FDbFileFrmRemote = ServerDb;
  FRemoteDbServerName = Remote->ServerName();
  FRemoteDbServerPort = Remote->ServerPort();
  SaveToDb();
}

}  // namespace KVDbGeneralObj
