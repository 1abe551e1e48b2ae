#pragma once
// TKVConfigBaseObj: one user of a business database: the coded user name, the password hash,
// when the password was last set, the privilege bits and the placements of the edit forms the
// user left open.
//
// Stored form, after the stored object's base part (Word data version), little-endian:
//   string record   coded user name (UserNameCoding.h: XOR with the key word of the record's
//                   object number)
//   string record   encoded password (PasswordHash.h; empty: none set yet)
//   8-byte double   password date
//   UInt32          privileges
//   list record     placement records (TKvDbNmAddFormSvObj objects)     when version > 20716
//   string record   last data headers name                              when version > 20720
//   string record   last data example name                              when version > 20720
//
// Privileges: bit 0 "Force Password Change", bit 1 "Add Users", bit 2 "Data Entry"; $20 lets
// the address dialog erase an address; a database's first user holds them all ($FFFFFFFF).
//
// Ownership: the record owns its placement records. The acting users passed in are not owned.
// Threads: GUI thread only. Throws Platform::Exception with the texts given below.

#include <cstdint>
#include <memory>

#include "Bytewell/AnsiString.h"
#include "Platform/DateTime.h"
#include "Platform/TList.h"
#include "Rowmill/ArrayTypes.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"

namespace KVDbGeneralObj {

using Bytewell::AnsiString;

inline constexpr std::uint32_t PrivForcePasswordChange = 1;
inline constexpr std::uint32_t PrivAddUsers = 2;
inline constexpr std::uint32_t PrivDataEntry = 4;
inline constexpr std::uint32_t PrivEraseAddress = 0x20;
inline constexpr std::uint32_t AllPrivileges = 0xFFFFFFFF;

class TKVConfigBaseObj : public Sharevault::TKVMultiUserDbBaseObj {
  KV_PERSISTENT_CLASS(TKVConfigBaseObj, Sharevault::TKVMultiUserDbBaseObj)

 public:
  TKVConfigBaseObj(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner);
  // The user AUserName (upper-cased); the initial password is set once the record is stored
  // (SetPassword needs the record's number).
  static std::unique_ptr<TKVConfigBaseObj> CreateWithUserNamePassword(
      const AnsiString& AUserName, const AnsiString& AInitialPassword,
      Platform::TObject* AOwnerList, Platform::TObject* AOwner);
  ~TKVConfigBaseObj() override;

  void Load(Platform::TStream& S) override;
  void Store(Platform::TStream& S) override;
  // Frees the placement records, then the base's.
  void ResetBeforeReload() override;

  // ---- Added virtual operations ----------------------------------------------------------
  // A hook for a log of changes to users (AText, by the acting user). Nothing here.
  virtual void LogUserChange(const AnsiString& AText, TKVConfigBaseObj* AControlObject);
  // The names of the privilege bits, in bit order.
  virtual Rowmill::TArrayOfAnsiStrings PrivilagesArray() const;

  // The decoded upper-case name; decoded from the coded name when not known yet. Raises "Boo
  // Hoo" with neither.
  AnsiString Username();
  // The coded name, made when missing. Raises "Must be Stored here" for a record without an
  // object number and "Boo Hoo" without a name.
  AnsiString CodedUserName();
  // The user takes AName (upper-cased) as its name; its coded name is made again when next
  // asked for.
  void SetUserName(const AnsiString& AName);

  // False for a record without an object number. With a password set, APassword must
  // validate, else "Current Password is not valid". Then the password date is now, the new
  // password's hash is kept (an empty password: none set, which no log-on matches), and the
  // answer is that of the save. When another process saved the user since this one read it,
  // the check and the change are made again on the user as saved (SaveChange.h).
  bool SetPassword(const AnsiString& APassword, const AnsiString& ANewPassword);
  // Sets this user's password on the authority of AControlObject (False, nothing changed,
  // without one). Raises "No Privilage to Force Password Change" when the acting user lacks
  // bit 0 and "Cannot Force Password Change to Self"; renames first when AUserName is given
  // and differs (False, nothing changed, when the rename cannot be saved). The answer is that
  // of the save, made as SetPassword's.
  bool ForcePassword(const AnsiString& AUserName, const AnsiString& APassword,
                     TKVConfigBaseObj* AControlObject);
  // Raises "You cannot change your own privilages"; False (nothing changed) without an acting
  // user holding bit 1; else replaces the privileges (not saved) and answers True.
  bool ModifyPrivilages(std::uint32_t APrivilages, TKVConfigBaseObj* AControlObject);
  // True when APassword matches the stored hash (never while none is set); Validated takes
  // the answer.
  bool Validate(const AnsiString& APassword);
  // The user passes without a password check (a database reset re-selecting its user).
  void MarkValidated() { FValidated = true; }

  bool Validated() const { return FValidated; }
  std::uint32_t Privilages() const { return FPrivilages; }
  void SetPrivilages(std::uint32_t Value) { FPrivilages = Value; }
  const AnsiString& EncodedPassword() const { return FEncodedPassword; }
  Platform::TDateTime PwDate() const { return FPwDate; }
  std::uint32_t EncryptWord() const { return FEncryptWord; }

  // The placement records, list made on first use.
  Platform::TList* ListOfFormObjs();
  // Records a placement for every visible edit dialog the application owns whose object is a
  // person, address or city table (after freeing the old records), then saves the user; True
  // when saved.
  bool SaveApplicationFormConfig();
  // Frees every edit dialog the application owns, then opens each recorded placement again.
  void SetApplicationUserForms();

  AnsiString FLastDataHeadersName;
  AnsiString FLastDataExampleName;

 protected:
  // Renames the user (with AControlObject acting) through its database's configuration
  // manager; nothing without a database or for the same name. False, the name kept, when the
  // manager's list could not be saved.
  bool ChangeUserName(const AnsiString& ANewName, TKVConfigBaseObj* AControlObject);

 private:
  void FreeFormObjs();

  AnsiString FCodedUserName;
  AnsiString FEncodedPassword;
  Platform::TDateTime FPwDate = 0;
  std::unique_ptr<Platform::TList> FListOfFormObjs;
  AnsiString FUserName;
  std::uint32_t FEncryptWord = 0;
  bool FValidated = false;
  std::uint32_t FPrivilages = 0;
};

}  // namespace KVDbGeneralObj
