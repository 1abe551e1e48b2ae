#pragma once
// TKVDbName: a stored person: names, honorific, e-mail, phones, date of birth, an optional
// free-text postal address and a link to a shared address (TKVDbAddressOnly). It keeps the
// link in both directions together with the address, makes a new address on demand and stores
// it with the person, can remove a person's identity while keeping the record, and gives the
// texts letters and lists need. Applications derive their person classes from it and give
// them an edit dialog (this class has none).
//
// Stored form, after the persistent base part (Word data version), little-endian; a field
// marked "> N" is present only when the stored data version is greater than N:
//   AddressObjIdx        Int32
//   FamilyName           string record (Word 11120 | Int32 length | bytes), upper case
//   Honerific            string record
//   GivenNames           string record, upper case
//   FamiliarName         string record, upper case
//   EmailAddress         string record
//   STDCode              string record
//   PhoneNumber          string record (without the area code)
//   StdFax               string record
//   FaxNumber            string record
//   MobilePhoneNumber    string record
//   DateOfBirth          8-byte double (days since 30 December 1899)
//   ExtraPostalAddress   string record    > 20800
//   BusSTDCode           string record    > 21010
//   BusPhoneNumber       string record    > 21010
//   DeIdentified         Byte 0 / 1       > 21308
// Store upper-cases the three names in memory too, before writing them.
//
// Ownership: a new address made for the person (CheckCreateAddress, or given to
// SetAddressObj unstored) is the person's until it is stored; then the database holds it.
// Other addresses and persons referred to are the database's cached objects, not owned.
// Threads: the user-interface thread. Throws Platform::Exception with the texts given below.

#include <cstdint>
#include <memory>

#include "Bytewell/AnsiString.h"
#include "KVDbGeneralObj/TKvDbNmAddBase.h"
#include "Platform/DateTime.h"
#include "Platform/TStream.h"
#include "Rowmill/ArrayTypes.h"
#include "Sharevault/IndexRef.h"

namespace KVDbGeneralObj {

using Bytewell::AnsiString;

class TKVDbAddressOnly;

// The placeholders of a new person.
inline constexpr const char* FamilyNamePlaceholder = "Insert Family Name";
inline constexpr const char* GivenNamesPlaceholder = "Eg Thomas,James";
inline constexpr const char* FamiliarNamePlaceholder = "Eg Tom or Bluey";

class TKVDbName : public TKvDbNmAddBase {
  KV_PERSISTENT_CLASS(TKVDbName, TKvDbNmAddBase)

 public:
  TKVDbName(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner);
  // Frees the person's unsaved new address when it is still alive.
  ~TKVDbName() override;

  // ---- Stored form ------------------------------------------------------------------------
  void Load(Platform::TStream& S) override;
  // Outside a reload, first stores a waiting address (StoreWaitingAddress, which may raise).
  void Store(Platform::TStream& S) override;

  // ---- Validation -------------------------------------------------------------------------
  // "Requires a Family Name and a Given Name Entered" while a placeholder stands or the family
  // name is blank; a familiar name still at its placeholder becomes the first given name.
  bool ValidateEdit() override;
  // Given names, blank, family name, " >> " and the errors; empty when valid.
  AnsiString ValidateEditString() override;

  // ---- Address link -----------------------------------------------------------------------
  // The linked address read from the database, else the unsaved new address (may be nullptr).
  virtual TKVDbAddressOnly* GetAddressObj();
  // Links the person to Value (nullptr: to none), releasing the address it had, and saves the
  // person. An unstored Value becomes the person's unsaved new address and is owned by the
  // person from then on. Both sides of a link between stored objects are saved, each made
  // again on the object as saved when another process saved it meanwhile (SaveChange.h): the
  // address's list first, then the person. True when both are on file; False when either
  // could not be saved, and then neither side of the new link is (the address's list is
  // saved without the person again).
  virtual bool SetAddressObj(TKVDbAddressOnly* Value);
  // The linked address, or the unsaved new address, made now when there is none.
  TKVDbAddressOnly* CheckCreateAddress();
  bool AddressIsAllocated() const;
  // True with an unsaved new address, or when the linked address has this person as prime.
  bool OwnsAnAddress();
  // Forgets the old address and frees the unsaved new one.
  void ReleaseNewAddress();
  // With a database: drops the person from its address, then deletes it. The person is the
  // database's cached instance, so it is freed by the delete: touch it no more.
  // The record is locked first. True when it is deleted; False without a database, when
  // another process holds its record, and when its address could not be saved without it
  // (the person is then still on file, alive, and linked as before).
  virtual bool EraseName();
  std::int32_t AddressObjIdx() const { return FAddressObjIdx; }
  TKVDbAddressOnly* AddressObjectWaitingSave() const { return FAddressObjectWaitingSave.get(); }

  // ---- Identity ---------------------------------------------------------------------------
  // Removes the identity (address link, names, contacts; the birth date kept to its month)
  // and answers whether the save succeeded (made again on the person as saved when another
  // process saved it meanwhile).
  virtual bool DeIdentify();
  // Copies phone, names, honorific, e-mail, mobile, fax and birth date from AFrom (nullptr:
  // nothing); not the business phone, the extra postal address or the address link.
  virtual void CopyNameDetails(TKVDbName* AFrom);
  // Whether the global address database already holds this person: a stored person of exactly
  // AFamilyName found through the name index AIdx (fields split at AConst, familiar names in
  // column AFamNmCol) under the familiar name or one of the given names (the last first), born
  // less than 30 days from ADateOfBirth, or with either date unknown. False without a global
  // address database.
  static bool ExistingMatch(Sharevault::TIndexRef AIdx, char AConst, int AFamNmCol,
                            const AnsiString& AFamilyName, const AnsiString& AFamiliarName,
                            const AnsiString& AGivenName, Platform::TDateTime ADateOfBirth);
  bool DeIdentified() const { return FDeIdentfied; }
  TKVDbName* UseExistingNameObject() const { return FUseExistingNameObject; }
  // nullptr always; otherwise only a stored person for an unstored one, else raises "You
  // Cannot SetUseExistingAddressObject if already saved or existing not saved".
  void SetUseExistingNameObject(TKVDbName* Value);

  // ---- Properties -------------------------------------------------------------------------
  const AnsiString& FamilyName() const { return FFamilyName; }
  // Also clears the de-identified flag.
  void SetFamilyName(const AnsiString& Value);
  const AnsiString& Honerific() const { return FHonerific; }
  // Stores the canonical honorific of the text ("" for none).
  void SetHonerific(const AnsiString& Value);
  const AnsiString& GivenNames() const { return FGivenNames; }
  void SetGivenNames(const AnsiString& Value) { FGivenNames = Value; }
  const AnsiString& FamiliarName() const { return FFamiliarName; }
  void SetFamiliarName(const AnsiString& Value) { FFamiliarName = Value; }
  const AnsiString& EmailAddress() const { return FEmailAddress; }
  void SetEmailAddress(const AnsiString& Value) { FEmailAddress = Value; }
  const AnsiString& ExtraPostalAddress() const { return FExtraPostalAddress; }
  // A text that is blank once its commas are removed is stored as empty.
  void SetExtraPostalAddress(const AnsiString& Value);
  // Area code and number joined for display; writing splits them.
  AnsiString PhoneNumber() const;
  void SetPhoneNumber(const AnsiString& Value);
  AnsiString BusPhoneNumber() const;
  void SetBusPhoneNumber(const AnsiString& Value);
  AnsiString FaxNumber() const;
  void SetFaxNumber(const AnsiString& Value);
  const AnsiString& MobilePhoneNumber() const { return FMobilePhoneNumber; }
  void SetMobilePhoneNumber(const AnsiString& Value) { FMobilePhoneNumber = Value; }
  const AnsiString& STDCode() const { return FSTDCode; }
  void SetSTDCode(const AnsiString& Value) { FSTDCode = Value; }
  const AnsiString& StdFax() const { return FStdFax; }
  void SetStdFax(const AnsiString& Value) { FStdFax = Value; }
  const AnsiString& BusSTDCode() const { return FBusSTDCode; }
  void SetBusSTDCode(const AnsiString& Value) { FBusSTDCode = Value; }
  // Below 3: unknown.
  Platform::TDateTime DateOfBirth() const { return FDateOfBirth; }
  // Also forgets the cached age.
  void SetDateOfBirth(Platform::TDateTime Value);
  // "dd/mm/yy"; writing reads the text tolerantly and keeps the date when it cannot.
  AnsiString DateOfBirthAsText() const;
  void SetDateOfBirthAsText(const AnsiString& Value);

  // ---- Texts ------------------------------------------------------------------------------
  AnsiString FullFriendlyName() const;
  AnsiString NameAsIndex() const;
  AnsiString Initials() const;
  AnsiString AddressNameLine() const;
  AnsiString HonerificFormalAddress() const;
  AnsiString PhoneList(char ASep) const;
  // The linked address's texts; empty without an address or on any failure.
  AnsiString Address1();
  AnsiString Address2();
  AnsiString Suburb();
  AnsiString PostCode();
  Rowmill::TArrayOfAnsiStrings AddressAsArray(int AMaxLines, bool AExcludeSuburb);
  Rowmill::TArrayOfAnsiStrings PostalAddress(int AMaxLines, bool AExcludeSuburb);
  Rowmill::TArrayOfAnsiStrings PostalAddressFromExtra(int AMaxLines,
                                                      const AnsiString& AExcludePostCode,
                                                      const AnsiString& AExcludeSuburb) const;
  // Days since the date of birth, computed once from the clock and then kept.
  Platform::TDateTime Age();

 protected:
  // Links the unsaved new address or the linked address before the person is written. Raises
  // "Address Link not saved - Record may be locked by other user" when the address side of
  // the link could not be saved (another process holds the address): the person's save then
  // writes nothing.
  void StoreWaitingAddress();

  std::int32_t FAddressObjIdx = 0;
  AnsiString FFamilyName;
  AnsiString FHonerific;
  AnsiString FGivenNames;
  AnsiString FFamiliarName;
  AnsiString FEmailAddress;
  AnsiString FExtraPostalAddress;
  AnsiString FSTDCode;
  AnsiString FPhoneNumber;
  AnsiString FStdFax;
  AnsiString FFaxNumber;
  AnsiString FMobilePhoneNumber;
  AnsiString FBusSTDCode;
  AnsiString FBusPhoneNumber;
  Platform::TDateTime FDateOfBirth = 0;
  std::unique_ptr<TKVDbAddressOnly> FAddressObjectWaitingSave;
  TKVDbAddressOnly* FOldNamelinkedAddressObj = nullptr;
  double FAge = 0;
  TKVDbName* FUseExistingNameObject = nullptr;
  bool FDeIdentfied = false;

 private:
  friend class TKVDbAddressOnly;
  // Takes the unsaved new address out of the person (nullptr when there is none) and forgets
  // it as the old address too.
  std::unique_ptr<TKVDbAddressOnly> TakeWaitingAddress();
  // Frees the unsaved new address (when alive).
  void FreeWaitingAddress();
  // DeIdentify's change to the fields, made on the person as it stands.
  void RemoveIdentity();
};

}  // namespace KVDbGeneralObj
