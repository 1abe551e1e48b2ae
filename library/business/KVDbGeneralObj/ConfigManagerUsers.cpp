// The configuration manager's users: the decoded user list, new users, renames, and log-on
// with the mandatory software level.

#include <string>

#include "Farvault/TKVMultiUserDBRemote.h"
#include "KVDbGeneralObj/AddressDbSettings.h"
#include "KVDbGeneralObj/SaveChange.h"
#include "KVDbGeneralObj/TCoreConfigManager.h"
#include "KVDbGeneralObj/UserNameCoding.h"
#include "Keepsake/ClassRegister.h"
#include "KvDbGeneralBaseObjs/DbMessageDlg.h"
#include "Platform/Exception.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace KVDbGeneralObj {

namespace {

const char* const MandatoryLevelNotSaved =
    "Unable to Save the Mandatory Update Status - Record may be locked by other user";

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

bool TCoreConfigManager::DefaultAdministrator(AnsiString& AName, AnsiString& APassword) {
  Sharevault::TKVMultiUserDBObjectFile* Db = DbFileRef();
  AName = AddressDbSettings().DefaultAdminUserName(Db).UpperCase();
  APassword = AddressDbSettings().DefaultAdminInitialPassword(Db);
  // Both or none: an administrator without an initial password would be an account that
  // anyone may take over by setting its first password.
  if (!AName.IsEmpty() && !APassword.IsEmpty()) return true;
  if (Db != nullptr && !FToldNoAdministrator) {
    FToldNoAdministrator = true;
    Db->LogAMessage("Default administrator not configured");
  }
  return false;
}

Tallyrack::TKVStringPtrList* TCoreConfigManager::GetUserNameList() {
  Sharevault::TKVMultiUserDBObjectFile* Db = DbFileRef();
  if (Db == nullptr) return nullptr;
  if (FUserNameList) return FUserNameList.get();
  if (StoredUserList().Count() == 0) {
    AnsiString Admin, Password;
    bool Listed = false;
    if (DefaultAdministrator(Admin, Password)) AddUser(Admin, Password, Listed);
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
  bool Listed = false;
  TKVConfigBaseObj* User = AddUser(AUser, APassword, Listed);
  if (Listed)
    throw Platform::Exception("User " + AUser.UpperCase().ToStdString() + " Already Exists");
  return User;
}

TKVConfigBaseObj* TCoreConfigManager::AddUser(const AnsiString& AUser, const AnsiString& APassword,
                                              bool& AListed) {
  AListed = false;
  Sharevault::TKVMultiUserDBObjectFile* Db = DbFileRef();
  if (Db == nullptr) return nullptr;
  const AnsiString Name = AUser.UpperCase();
  // A longer name could not be decoded from the list again.
  if (Name.Length() > MaxCodedUserNameLength) throw Platform::Exception("User Name too long");
  // Looked up only in a list that has users: an empty one would make the administrator first.
  const auto NameListed = [this, &Name] {
    return StoredUserList().Count() > 0 && FindUser(Name) >= 0;
  };
  if (NameListed()) {
    AListed = true;
    return nullptr;
  }
  DropUserNameList();
  // The database owns the record from here on.
  TKVConfigBaseObj* User = NewConfigBaseObj().release();
  User->SetUserName(Name);
  if (!Db->WriteIndexedObject(User)) return nullptr;
  const std::int32_t Number = User->index();
  // The record is this process's own until the list names it: no other process has a reason
  // to hold it, so the deletes that take it back are not refused in practice.
  if (!User->SetPassword("", APassword)) {
    static_cast<void>(Db->DeleteObject(Number));
    return nullptr;
  }
  // The list as saved: another process may have listed users, this name among them, since
  // this one read it. The user exists only once the list holding it is saved.
  bool First = false;
  const bool Saved = SaveChange(*this, [&]() -> bool {
    DropUserNameList();
    AListed = NameListed();
    if (AListed) return false;
    First = StoredUserList().Count() == 0;
    StoredUserList().AddObject(Widened(User->CodedUserName()),
                               Tallyrack::TKVItemValue::FromInteger(Number));
    return true;
  });
  DropUserNameList();
  if (!Saved || AListed) {
    static_cast<void>(Db->DeleteObject(Number));
    return nullptr;
  }
  // The database's first user holds every privilege (made again on the user as saved; the
  // user exists either way, and an administrator can grant them later).
  if (First) static_cast<void>(GrantAllPrivileges(*User));
  return User;
}

bool TCoreConfigManager::GrantAllPrivileges(TKVConfigBaseObj& AUser) {
  return SaveChange(AUser, [&AUser] {
    if (AUser.Privilages() == AllPrivileges) return false;
    AUser.SetPrivilages(AllPrivileges);
    return true;
  });
}

bool TCoreConfigManager::ResetPassword(const AnsiString& AUser, const AnsiString& AOldPassword,
                                       const AnsiString& ANewPassword) {
  if (!Logon(AUser, AOldPassword)) return false;
  return FCurrentUserConfig->SetPassword(AOldPassword, ANewPassword);
}

bool TCoreConfigManager::RenameUser(TKVConfigBaseObj* AUser) {
  if (AUser == nullptr) return false;
  // Read from the database first: the user may have been listed by another process.
  return SaveChange(
      *this,
      [this, AUser] {
        const int At = StoredUserList().IndexOfInteger(AUser->index());
        if (At < 0) {
          throw Platform::Exception("Object " + AUser->Username().ToStdString() + " not found");
        }
        DropUserNameList();
        StoredUserList().Put(At, Widened(AUser->CodedUserName()));
        return true;
      },
      true);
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
    // Only written again in this software's data version: another process's save that
    // refuses this one has done the same.
    static_cast<void>(SaveChange(*this, [] { return true; }));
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
    // A level that is not on file would let older software go on writing: the log-on stops.
    if (!SaveChange(*this, [this, Level] {
          if (FLastMandatorySoftware >= Level) return false;
          FLastMandatorySoftware = Level;
          return true;
        })) {
      throw Platform::Exception(MandatoryLevelNotSaved);
    }
    return;
  }
  throw Platform::Exception("User chose not to continue with this version on this database");
}

void TCoreConfigManager::EnsureDefaultAdministrator() {
  AnsiString Admin, Password;
  if (!DefaultAdministrator(Admin, Password) || FindUser(Admin) >= 0) return;
  // Listed meanwhile by another process: that one is the administrator.
  bool Listed = false;
  if (TKVConfigBaseObj* User = AddUser(Admin, Password, Listed)) {
    static_cast<void>(GrantAllPrivileges(*User));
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
  const AnsiString Server = Remote->ServerName();
  const std::int32_t Port = Remote->ServerPort();
  static_cast<void>(SaveChange(*this, [&] {
    if (FDbFileFrmRemote == ServerDb && FRemoteDbServerName == Server &&
        FRemoteDbServerPort == Port) {
      return false;
    }
    FDbFileFrmRemote = ServerDb;
    FRemoteDbServerName = Server;
    FRemoteDbServerPort = Port;
    return true;
  }));
}

}  // namespace KVDbGeneralObj
