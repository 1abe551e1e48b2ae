#pragma once
// TAddressDb: the database object of applications that keep people and addresses, opened on
// local files or through a server as its base (TKVMultiUserDBRemote) opens it. It adds the
// database's city table, the address key index (idx0), the searches the address dialog runs on
// every key stroke (SearchAddresses, SearchNames, FindPhoneNumber), find-or-create of an
// address and small queries over the city table; and its users: the one configuration
// manager, log-on, and the logged-on user kept across a database reset.
//
// Address key index: idx0 holds one key per stored address other than the null address: its
// IndexString ("NAME| TYPE| CITY, POSTCODE| NUMBER| LOCATION| RESIDENTS| ALT1| ALT2| NOTES",
// at most 250 characters), with the address's number. Keys sort case-free.
//
// Global database: with RegisterGlobalAddressDb set, each new TAddressDb becomes
// GlobalAddressDb(). The live registrations are kept in order: when the global one is
// destroyed, the most recent one still alive becomes global again.
//
// Log-on: Logon loads the key lists of idx0 to idxY first (a wait form at 5, 5 counting down
// "Please Wait :: 35" to 1, the wait cursor up, window events let through before each list),
// then finds the configuration manager (made and stored when the database has none; its
// first load timed, DatabaseIsSlow beyond 0.1 s) and logs the user on through it. Window
// events let through may ask for another log-on: it is refused (False) while one runs.
//
// Ownership: the city table and the configuration manager are cached objects of the database,
// not owned; like every cached object they go when the database resets its cache (ResetDb
// finds the manager again and keeps its logged-on user). Two-phase construction as every
// database object: construct, then Create. Threads: the user-interface thread only. Throws
// what its base throws, and Platform::Exception with the texts below.

#include <cstdint>
#include <memory>

#include "Bytewell/AnsiChar.h"
#include "Bytewell/AnsiString.h"
#include "Farvault/TKVMultiUserDBRemote.h"
#include "Platform/DateTime.h"
#include "Rowmill/ArrayTypes.h"
#include "Sharevault/IndexRef.h"
#include "Tallyrack/TKVStringPtrList.h"
#include "UiSeam/GridModel.h"

namespace KvDbGeneralBaseObjs {
class TKvBaseForm;
}

namespace KVDbGeneralObj {

using Bytewell::AnsiString;

class TCoreAddressObj;
class TCoreConfigManager;
class TKVConfigBaseObj;
class TKVDbAddressOnly;
class TKVDbName;

// The unit's settings, with their initial values.
// Configuration flags of a configuration manager stored before 20503, and the mask of the
// forms-log bit.
extern std::uint32_t DefaultConfigFlags;  // 1
// The separator at which SearchAddresses splits index keys into fields.
extern Bytewell::AnsiChar IndexSeparator;  // '|'
// A new TAddressDb becomes the global one.
extern bool RegisterGlobalAddressDb;  // true
// The header row of FindPhoneNumber, split at ",".
extern AnsiString PhoneSearchHeader;  // "Name,Phone,Mobile,Fax"

class TAddressDb;
// The application's address database; nullptr while none is registered.
TAddressDb* GlobalAddressDb();

class TAddressDb : public Farvault::TKVMultiUserDBRemote {
  KV_CLASS(TAddressDb, Farvault::TKVMultiUserDBRemote)

 public:
  TAddressDb();
  // Leaves the live registrations; when it was the global database, the most recent one still
  // alive becomes global.
  ~TAddressDb() override;

  // Opens as the base does; then registers as the global database (logging "Duplicated
  // Address Dbs" when one was registered already) and shows engine messages as timed messages.
  void Create(const AnsiString& ADbFileName, std::uint16_t AOpenMode,
              const AnsiString& AEncryptionKey, const AnsiString& AServerName, int APort,
              bool AHTTP, Farvault::TTCPConnectionSettings ASettings = {});

  // ---- Engine hooks -----------------------------------------------------------------------
  // The base's indexes, then idx0 with AddressIndexKey.
  void LoadIndexs() override;
  // Remembers the logged-on user's name (empty without one).
  void PreResetDb() override;
  // Forgets the cached city table and configuration manager, finds the manager again and
  // selects the remembered user again without a password; a failure there is swallowed.
  void ResetDb() override;
  // Logs AUser on with APassword (see the header comment). False without a configuration
  // manager, for a wrong name or password, and for a log-on asked for while one runs.
  bool Logon(const AnsiString& AUser, const AnsiString& APassword) override;
  // The key of idx0: the address's IndexString; empty for other objects and the null address;
  // "Bad Index" when the key cannot be made.
  AnsiString AddressIndexKey(Sharevault::TKVMultiUserDbBaseObj* AObj);

  // ---- Fixed objects ----------------------------------------------------------------------
  // The city table: the first stored one, looked for in the files as they are, made and
  // stored when there is none (after a last look under the register lock, so that no second
  // one is made beside one another process stored).
  TCoreAddressObj* GetCoreAddressObj();
  TCoreAddressObj* CoreAddressObj() { return GetCoreAddressObj(); }
  // The city table's null address; nullptr when that fails.
  TKVDbAddressOnly* NoAddress();
  // The configuration manager: the first stored one (of its class or a descendant), looked
  // for in the files as they are; when there is none, even after a last look under the
  // register lock, "Initiating Config Object" is logged and NewConfigurationObj's manager
  // stored. nullptr while the database is not open.
  TCoreConfigManager* GetConfigurationObj();
  TCoreConfigManager* ConfigurationObj() { return GetConfigurationObj(); }
  // The manager cached now, without looking for one.
  TCoreConfigManager* CachedConfigurationObj() const { return FCoreConfigObj; }
  // A new manager without owner; applications override it to use their own manager class.
  // Raises "Cannot have two Configs" while one is cached.
  virtual std::unique_ptr<TCoreConfigManager> NewConfigurationObj();

  // ---- The logged-on user -------------------------------------------------------------------
  // Whether the cached manager has a validated user (False without a manager). On the way the
  // forms change log is pointed at FormsLogfileName with the user's name when the log-in is
  // valid and the manager's flags share a bit with DefaultConfigFlags, and switched off
  // otherwise. Never raises: the answer is then what was found so far.
  bool GetValidLogIn();
  bool ValidLogIn() { return GetValidLogIn(); }
  // The manager's current user name; "Non User" without a manager.
  AnsiString CurrentUserName();
  // The validated user's privilege bits; 0 without one.
  std::uint32_t CurrentDbPrivilages();
  // The current user record (the database's cached object); nullptr without one.
  TKVConfigBaseObj* CurrentUserConfig();
  // The current user's last data header and example names; empty without a user.
  AnsiString SavedNameHeader();
  AnsiString SavedNameExampleTxt();
  // How long the first load of the manager took during Logon (days, as every TDateTime).
  Platform::TDateTime InitializationTime() const { return FInitializationTime; }

  // ---- Address and city services ------------------------------------------------------------
  // The stretch of the address key list that best matches a typed address. AOutObjArray gets
  // the rows' object numbers. True only when a row with the same street name and an equal
  // street number was found.
  bool SearchAddresses(Sharevault::TIndexRef AIndexRef, int APreferedArraySize,
                       AnsiString& AAdressLine1, AnsiString& AStrNo, AnsiString& AStrName,
                       AnsiString& AStrType, int& AMatchChars, int& ABestMatchInArray,
                       Rowmill::TTwoDArrayOfAnsiString& AOutStrgArray,
                       Rowmill::TArrayofInteger& AOutObjArray, const AnsiString& ASuburb);
  // The address of a typed first line in the suburb of a city code: an existing one that
  // matches name, type, number and code, else a new one stored now. nullptr for code 0, an
  // empty line, or a new address that could not be saved.
  TKVDbAddressOnly* FindCreateAddress(Sharevault::TIndexRef AIndexRef,
                                      const AnsiString& AAddressLine1,
                                      std::uint32_t AAddressCityZipIndex);
  // The same with the suburb's texts (a missing postcode or suburb completed from the city
  // table), the suburb found or added; nullptr on any failure.
  TKVDbAddressOnly* FindCreateAddress(Sharevault::TIndexRef AIndexRef,
                                      const AnsiString& AAddressLine1, AnsiString ASuburb,
                                      AnsiString APostcode, const AnsiString& AState,
                                      const AnsiString& ACountry);
  // The persons whose phone, fax or mobile number holds the typed number: row 0 the header,
  // then name, phone, mobile, fax per person, with the person in AObjArray at the same index.
  // Nothing for fewer than 4 characters, or while a search of this kind runs already (window
  // events are let through between persons).
  Rowmill::TTwoDArrayOfAnsiString FindPhoneNumber(AnsiString& AMatchedText,
                                                  Rowmill::TArrayofObjects& AObjArray,
                                                  const AnsiString& AFindText);
  // Keys of an application's name index that begin with a typed family name and given name
  // ("SMITH John|Jack|..."), split at AIndexSep, with their object numbers. P below 0: every
  // key of the surname whose given names (or the familiar-name column) begin with the typed
  // given name; P 0 or more: a window of P keys around the typed name. Nothing for a slot
  // without an index. The result says whether the last row returned begins with the whole
  // typed name.
  bool SearchNames(Sharevault::TIndexRef AIndexRef, Bytewell::AnsiChar AIndexSep,
                   int APreferedArraySize, AnsiString& ASurname, AnsiString& AGivenName,
                   int& AMatchChars, Rowmill::TTwoDArrayOfAnsiString& AOutStrgArray,
                   Rowmill::TArrayofInteger& AOutArrayOfDbIndexRefs, int AFamiliarNameCol);
  // Deletes, from the last to the first, the keys that do not hold AGivenName after a blank in
  // their first field or at the start of column AFamiliarNameCol, or that do not begin with
  // ASurname (when given). Without a given name or with a negative column every key goes.
  static void FilterNameRows(Tallyrack::TKVStringPtrList& AList, const AnsiString& ASurname,
                             int AFamiliarNameCol, Bytewell::AnsiChar AIndexSep,
                             const AnsiString& AGivenName);
  static bool NameHasPhoneNumber(const TKVDbName* APerson, const AnsiString& ANumber);
  static bool PhoneFieldMatches(const AnsiString& AField, const AnsiString& ANumber);

  // Through the city table; empty when there is none.
  AnsiString PostCodeFromSuburb(const AnsiString& ASub);
  AnsiString SuburbFromPostCode(const AnsiString& APostcode);
  // The entries of the cached city table; 0 when none is cached or its list does not exist.
  int TotalSuburbs();
  // The number of the first address (in idx0's key order) in the suburb of the code; 0 when
  // none.
  std::int32_t FirstUseOfAddressCode(std::int32_t AAddressCode);
  // Every stored address repairs its resident list, then every stored person with an address
  // is linked to it again. False when an address listing its person could not be saved
  // (another process holds it): the others are repaired all the same.
  bool FixAddressLinks();

  // Called once by each address dialog while it loads (ADialog is the dialog): applications
  // add controls or menu items to it here. Nothing here.
  virtual void AddAddressDlgCustomisation(KvDbGeneralBaseObjs::TKvBaseForm* /*ADialog*/) {}

  // ---- Other services -------------------------------------------------------------------------
  // True while the database is not slow; otherwise raises "The database response time is too
  // slow for this action" when asked, else False.
  bool CheckDbAccessSpeed(bool ARaiseException);
  // The database's file name before its first ".", "-Backup-", the local time as
  // yyyymmddhhnn and ".vdb".
  AnsiString DefaultBackupFileName();
  // The forms change log: beside a local database as its ".log"; for a remote one in the
  // user's documents folder under "Velmor Db Logs".
  AnsiString FormsLogfileName();
  // A remote database's server log, copied into a temporary file and opened in the user's
  // editor; the copy stays until the process ends, so the editor may read it whenever it
  // starts. Raises "No Server Log Available" for a local database and "Unable find Server
  // Log" when the server gives no copy (its reason goes to the log).
  void ShowServerLogFile();

  // ---- Applications' hooks ------------------------------------------------------------------
  // Fills or processes a grid of imported data; raises "Need to Populate ProcessGridData"
  // here.
  virtual void ProcessGridData(UiSeam::GridModel& ATmsGrid, bool ADoNotAutoProcess,
                               bool ARequireExactMatch);

  bool DatabaseIsSlow = false;
  bool SupressIndexPreLoad = false;
  bool SupressMandatoryCheck = false;
  // The default administrator the application configures; none is built in. Unset, no
  // administrator is made and log-on to a database without users fails.
  AnsiString DefaultAdminUserName;
  AnsiString DefaultAdminInitialPassword;

 private:
  // Loads the key lists of idx0..idxY under the wait form and the wait cursor.
  void PreloadIndexLists();
  // The city table or configuration manager FindOrStoreOnly found or made; one it made whose
  // store answered False raises "Unable to Save - " + the class name + " not stored".
  static Sharevault::TKVMultiUserDbBaseObj* StoredFixedObject(const TOnlyOfClass& AOnly);

  TCoreAddressObj* FCoreAddressObj = nullptr;
  TCoreConfigManager* FCoreConfigObj = nullptr;
  AnsiString FRecoverUsername;
  Platform::TDateTime FInitializationTime = 0;
  bool FLogonRunning = false;
};

}  // namespace KVDbGeneralObj
