#pragma once
// TCoreConfigManager: a business database's one configuration manager: its users (names stored
// coded, each with the object number of the user's record), the current (logged-on) user, the
// configuration flags, the mandatory software level that locks older programs out, the server
// the database was last used through, and the value lists and labels of the two alternative
// address values.
//
// Stored form, after the stored object's base part (Word data version), little-endian; a field
// is present when the stored version is above the number:
//   string-list record   users: coded names as byte texts, objects the record numbers (Int32)
//   UInt32               ConfigFlags (older records: DefaultConfigFlags, 1)          > 20502
//   Word                 LastMandatorySoftware                                        > 20603
//   8 string records     reserved, carried unchanged                                  > 20703
//   string record        DbFileFrmRemote                                              > 20800
//   string record        RemoteDbServerName                                           > 20800
//   Int32                RemoteDbServerPort                                           > 20800
//   string array record  AddressAltType1TypeArray                                     > 20806
//   string array record  AddressAltType2TypeArray                                     > 20806
//   string record        AddressAlt1LabelValue                                        > 20806
//   string record        AddressAlt2LabelValue                                        > 20806
// A record above 20800 but not above 20806 gets the labels "Accommodation Type" and
// "Accommodation Status". Load raises "This current software DB version(<v>) is not valid for
// the database.Last Mandatory Software::<level>" right after reading a level above the data
// version of the manager's database.
//
// Log-on (Logon): the mandatory level first (questions through DbMessageDlg; a raised level
// that cannot be saved, because another process holds the manager, raises "Unable to Save the
// Mandatory Update Status - Record may be locked by other user"), then the lock-out of older
// programs, then the default administrator (only when the application configured both its name and
// its initial password: "Default administrator not configured" is logged otherwise), then the
// password check of the named user; a log-on through a server records the server's database
// name, server name and port, and saves the manager (a note only: a save of it that another
// process refuses leaves the log-on as it is).
//
// Ownership: the manager owns its lists. The current user is the database's cached record
// (read by number), not owned: like every cached object it goes when the database renews its
// cache (ResetDb, closing), and the manager must then log on again. Threads: GUI thread only.
// Throws Platform::Exception with the texts given below; a failed log-on is a False answer, not an
// exception.

#include <cstdint>
#include <memory>

#include "Bytewell/AnsiString.h"
#include "KVDbGeneralObj/TKVConfigBaseObj.h"
#include "KvDbGeneralBaseObjs/ConfigEntryIsActive.h"
#include "KvDbGeneralBaseObjs/TKvDbBase.h"
#include "Platform/TStringList.h"
#include "Rowmill/ArrayTypes.h"
#include "Tallyrack/TKVStringPtrList.h"

namespace KVDbGeneralObj {

// The configuration flags of a manager stored before 20503 (a setting of the address
// database's unit, 1 at start); bit 0 "Log Errors" switches the forms change log on.
extern std::uint32_t DefaultConfigFlags;

class TCoreConfigManager : public KvDbGeneralBaseObjs::TKvDbBase {
  KV_PERSISTENT_CLASS(TCoreConfigManager, KvDbGeneralBaseObjs::TKvDbBase)

 public:
  // A new manager starts at this software's mandatory level.
  TCoreConfigManager(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner);
  ~TCoreConfigManager() override;

  void Load(Platform::TStream& S) override;
  void Store(Platform::TStream& S) override;
  // The base's, then the decoded and stored user lists go.
  void ResetBeforeReload() override;

  // ---- Added virtual operations ----------------------------------------------------------
  // A new user record; applications override it to use their own user class.
  virtual std::unique_ptr<TKVConfigBaseObj> NewConfigBaseObj();
  // Logs AUser on with APassword; True when the password matched.
  virtual bool Logon(const AnsiString& AUser, const AnsiString& APassword);
  // The names of the configuration flag bits.
  virtual Rowmill::TArrayOfAnsiStrings DbConfigArray() const;
  // Copies the two value lists (first to first, second to second) and the two labels.
  virtual void Assign(const TCoreConfigManager& ATemplateConfiguration);

  // ---- Users ----------------------------------------------------------------------------
  // The decoded names (sorted, duplicates kept) with the record numbers as values; nullptr
  // without a database. Built on demand; an empty user list first gets the default
  // administrator when one is configured.
  Tallyrack::TKVStringPtrList* GetUserNameList();
  Tallyrack::TKVStringPtrList* UserNameList() { return GetUserNameList(); }
  // A new stored user; nullptr without a database or when storing it, setting its password or
  // saving the user list failed (the record is then deleted again). Raises "User Name too
  // long" for a name over 255 bytes and "User <NAME> Already Exists", also when another
  // process listed the name meanwhile. The database's first user gets every privilege. The
  // manager is saved; when another process saved it since this one read it, the user is
  // listed in the list as saved (SaveChange.h).
  TKVConfigBaseObj* CreateNewUser(const AnsiString& AUser, const AnsiString& APassword);
  // Logon with the old password, then the new one set.
  bool ResetPassword(const AnsiString& AUser, const AnsiString& AOldPassword,
                     const AnsiString& ANewPassword);
  // The user's new name replaces its list entry (the manager read again first and saved
  // after); True when saved. Raises "Object <name> not found" for a user not in the list.
  bool RenameUser(TKVConfigBaseObj* AUser);
  // Drops the current user and takes AUserName again, validated without a password.
  void ReselectUser(const AnsiString& AUserName);

  TKVConfigBaseObj* CurrentUserConfig() const { return FCurrentUserConfig; }
  bool ValidLogIn() const {
    return FCurrentUserConfig != nullptr && FCurrentUserConfig->Validated();
  }
  // The validated user's privileges, else 0; its name, else "No Log In".
  std::uint32_t CurrentPrivilages() const;
  AnsiString CurrentUserName() const;

  // The items of AArray with their positions as values, in the manager's scratch list
  // (owned by the manager); with AFilterFlagged the inactive entries are left out.
  Platform::TStrings* ArrayAsStrings(const Rowmill::TArrayOfAnsiStrings& AArray,
                                     bool AFilterFlagged);

  std::uint32_t ConfigFlags() const { return FConfigFlags; }
  void SetConfigFlags(std::uint32_t Value) { FConfigFlags = Value; }
  std::uint16_t LastMandatorySoftware() const { return FLastMandatorySoftware; }
  void SetLastMandatorySoftware(std::uint16_t Value) { FLastMandatorySoftware = Value; }
  const AnsiString& DbFileFrmRemote() const { return FDbFileFrmRemote; }
  const AnsiString& RemoteDbServerName() const { return FRemoteDbServerName; }
  std::int32_t RemoteDbServerPort() const { return FRemoteDbServerPort; }
  // The stored user list (coded names widened to one character per byte).
  Tallyrack::TKVStringPtrList& StoredUserList();

  Rowmill::TArrayOfAnsiStrings AddressAltType1TypeArray;
  Rowmill::TArrayOfAnsiStrings AddressAltType2TypeArray;
  AnsiString AddressAlt1LabelValue;
  AnsiString AddressAlt2LabelValue;

 private:
  bool MandatoryCheckSuppressed();
  // Raises when the level the user agreed to raise cannot be saved.
  void CheckMandatoryLevel();
  void EnsureDefaultAdministrator();
  // After a log-on through a server: its database name, server name and port are kept.
  void RecordRemoteLogon();
  void DropUserNameList() { FUserNameList.reset(); }
  int FindUser(const AnsiString& AUpperName);

  // The configured default administrator (name upper-cased); False, logged once, unless both
  // its name and its initial password are configured.
  bool DefaultAdministrator(AnsiString& AName, AnsiString& APassword);
  // CreateNewUser without raising for a listed name: nullptr and AListed True then (also when
  // another process listed the name meanwhile; the record made for it is deleted again).
  TKVConfigBaseObj* AddUser(const AnsiString& AUser, const AnsiString& APassword, bool& AListed);
  bool GrantAllPrivileges(TKVConfigBaseObj& AUser);

  std::unique_ptr<Tallyrack::TKVStringPtrList> FTempArrayList;
  std::unique_ptr<Tallyrack::TKVStringPtrList> FUserNamePasswordList;
  std::unique_ptr<Tallyrack::TKVStringPtrList> FUserNameList;
  TKVConfigBaseObj* FCurrentUserConfig = nullptr;
  std::uint32_t FConfigFlags;
  std::uint16_t FLastMandatorySoftware;
  AnsiString FReserved[8];
  AnsiString FDbFileFrmRemote;
  AnsiString FRemoteDbServerName;
  std::int32_t FRemoteDbServerPort = 0;
  bool FToldNoAdministrator = false;
};

// Whether an entry of a configured value list is offered (the business object base's rule).
using KvDbGeneralBaseObjs::ConfigEntryIsActive;

}  // namespace KVDbGeneralObj
