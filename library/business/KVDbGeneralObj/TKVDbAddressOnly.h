#pragma once
// TKVDbAddressOnly: one stored dwelling or building: street number, name and type, a location
// name, the suburb's code in the city table, the persons who live there with one of them as
// the prime resident, two alternative values chosen from application lists, and notes.
// Persons (TKVDbName) point at their address by number and the address keeps the reverse
// list; the two sides are kept together by SetNameLink / DropNameLink here and SetAddressObj
// on the person.
//
// Stored form, after the persistent base part (Word data version), little-endian; a field
// marked "> N" is present only when the stored data version is greater than N:
//   resident list      Word 11111 | Word count n | n x Int32 person number | Word 11112
//                      (a list never created is written with count 0)
//   StrNo              string record (Word 11120 | Int32 length | bytes)
//   StrName            string record
//   StrAve             string record
//   CityIndex          Int32
//   PrimeResidentIdx   Int32            > 20404
//   LocationName       string record    > 20500
//   AddressAlt1Index   Byte             > 20806
//   AddressAlt2Index   Byte             > 20806
//   Notes              string record    > 20806 (blank lines removed before writing)
//   ExtensionIndex     Int32            > 20904
// Load creates the resident list only for a count above 0, so a list never created ("No
// Record" in IndexString) stays so across a round trip. Absent fields keep the values the
// constructor gave.
//
// Ownership: the resident list is the address's own. The waiting person (FWaitingLink), the
// address chosen instead (UseExistingAddressObject) and the city table are not owned. An
// unstored address that a person made for itself is that person's until stored; the address
// frees itself when that person drops it (see DropNameLink).
// Threads: the user-interface thread. Throws Platform::Exception with the texts given below.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Bytewell/AnsiString.h"
#include "KVDbGeneralObj/TKvDbNmAddBase.h"
#include "Platform/TStream.h"
#include "Rowmill/ArrayTypes.h"

namespace KVDbGeneralObj {

using Bytewell::AnsiString;

class TCityTableLookup;
class TKVDbName;

// The lists the two alternative indexes point into. They start empty, the application fills
// them, and the unit's shut-down empties them.
extern Rowmill::TArrayOfAnsiStrings AddressAlt1Values;
extern Rowmill::TArrayOfAnsiStrings AddressAlt2Values;

// The placeholders of a new address.
inline constexpr const char* StrNoPlaceholder = "Eg. Flat 5 46";
inline constexpr const char* StrNamePlaceholder = "Insert Street Name";
// An alternative index that points at nothing.
inline constexpr std::uint8_t NoAltIndex = 255;

class TKVDbAddressOnly : public TKvDbNmAddBase {
  KV_PERSISTENT_CLASS(TKVDbAddressOnly, TKvDbNmAddBase)

 public:
  TKVDbAddressOnly(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner);
  ~TKVDbAddressOnly() override;

  // Without owners, the three texts as given and the suburb code.
  static std::unique_ptr<TKVDbAddressOnly> CreateWithFormattedData(const AnsiString& AStrNo,
                                                                   const AnsiString& AStrNm,
                                                                   const AnsiString& AStrType,
                                                                   std::uint32_t ASuburbIndex);
  // Without owners, the line split into number, name and type.
  static std::unique_ptr<TKVDbAddressOnly> CreateWithUnFormattedData(const AnsiString& AData);

  // ---- Stored form ------------------------------------------------------------------------
  void Load(Platform::TStream& S) override;
  // Raises "Multiple Entry to TKVDbAddressOnly.Store" when entered while it runs (the flag is
  // cleared however it ends). Outside a reload it first takes its number and links a waiting
  // person.
  void Store(Platform::TStream& S) override;
  // Frees the resident list.
  void ResetBeforeReload() override;
  // The address dialog's class ("TDlgEditAddress"), nullptr while its windows are not
  // registered.
  KvDbGeneralBaseObjs::TEditDialogClassRef EditDialogClass() override;

  // ---- Validation -------------------------------------------------------------------------
  // "Need to provide Street name and number" while a placeholder stands; ":: Illegal Street
  // Type" appended for a street type that is not one.
  bool ValidateAddress();
  bool ValidateEdit() override;
  // The errors as they stand: it does not validate again.
  AnsiString ValidateEditString() override;

  // ---- Erasing ----------------------------------------------------------------------------
  // With a database: the record locked, every resident dropped, then the object deleted. The
  // address is the database's cached instance, so it is freed by the delete: touch it no
  // more. True when it is deleted; False without a database, when another process holds its
  // record, and when a resident could not be saved without it (the address then stays on
  // file, alive, listing the residents that still point at it).
  virtual bool EraseAddress();

  // ---- Residents --------------------------------------------------------------------------
  // Links a person. An unstored person becomes the waiting link (a second, different one
  // raises "FWaitingLink<>nil"); a stored person is listed, and as the first one becomes the
  // prime resident and the address is saved at once; a later one is saved with WithSave when
  // the address is stored and the person is not the waiting link. A save that another
  // process's change refused is made again on the address as saved (SaveChange.h), keeping
  // the residents that process listed. False only when the list holding the person could not
  // be saved.
  bool SetNameLink(TKVDbName* ANameLinkObj, bool WithSave);
  // Unlinks a person (saving the person) and saves the address when asked, as SetNameLink
  // does; False when the person could not be saved (the person then stays listed, and the
  // address is not saved) or the address could not be. When the person held this address
  // as its unsaved new address, the person lets go of it and the address frees itself: check
  // Keepsake::TKVPersistFileObject::IsPersistentObjectStillValid before touching it again.
  bool DropNameLink(TKVDbName* AObj, bool WithSave);
  // Unlinks every resident (last first), empties the list and saves; when another process
  // saved the address meanwhile, its residents are unlinked too. A resident that could not be
  // saved stays listed; False then, and when the address could not be saved.
  bool DropAllResidents();
  // Unlinks every listed person whose address is another one.
  void ReValidateNameLinks();
  // Keeps at most the prime resident in the list, the prime checked against the database.
  void RepairResidentList();
  // The prime resident (the first listed when none is set, not saved), else the waiting
  // person; nullptr without a database or on any failure.
  TKVDbName* PrimeResident();
  // The prime resident's friendly name when it validates, else "Addressee Unknown".
  AnsiString PrimeResidentName();

  // The resident list, created on first use, and whether it was ever created.
  std::vector<std::int32_t>& NameLinks();
  bool HasNameLinks() const { return FNameLinks.has_value(); }
  TKVDbName* WaitingLink() const { return FWaitingLink; }

  // ---- Properties -------------------------------------------------------------------------
  // Number, name and type, preceded by the location name and ", " when there is one.
  AnsiString Address1() const;
  // The line split into number, name and type.
  void SetAddress1(const AnsiString& Value);
  // The city table's city-and-postcode text of the suburb code; empty without a city table
  // or on any failure.
  AnsiString Address2();
  // The suburb code of a city-and-postcode text; code 0 (and no city table) raises "City Not
  // In Database " + the text.
  void SetAddress2(const AnsiString& Value);
  const AnsiString& StrNo() const { return FStrNo; }
  void SetStrNo(const AnsiString& Value) { FStrNo = Value; }
  const AnsiString& StrName() const { return FStrName; }
  void SetStrName(const AnsiString& Value) { FStrName = Value; }
  const AnsiString& StrAve() const { return FStrAve; }
  // Stores the canonical street type of Value; an unknown type is stored as empty.
  void SetStrAve(const AnsiString& Value);
  // The long word of the street type; empty when there is none.
  AnsiString StrAveLong() const;
  void SetStrAveLong(const AnsiString& Value) { SetStrAve(Value); }
  // The short / long form of the qualifier after the street type; empty when there is none.
  AnsiString StrAveQualifier() const;
  AnsiString StrAveQualifierLong() const;
  const AnsiString& LocationName() const { return FLocationName; }
  void SetLocationName(const AnsiString& Value) { FLocationName = Value; }
  std::int32_t CityIndex() const { return FCityIndex; }
  void SetCityIndex(std::int32_t Value) { FCityIndex = Value; }
  const AnsiString& Notes() const { return FNotes; }
  void SetNotes(const AnsiString& Value) { FNotes = Value; }
  std::int32_t ApplicationExtensionDataIndex() const { return FApplicationExtensionDataIndex; }
  void SetApplicationExtensionDataIndex(std::int32_t Value) {
    FApplicationExtensionDataIndex = Value;
  }
  // The entry of AddressAlt1Values / AddressAlt2Values at the index; empty past the end.
  AnsiString AddressAlt1Value() const;
  AnsiString AddressAlt2Value() const;
  // The index of the first entry equal to Value (case and outer blanks ignored); 255 when
  // none or Value is empty.
  void SetAddressAlt1Value(const AnsiString& Value);
  void SetAddressAlt2Value(const AnsiString& Value);
  std::uint8_t AddressAlt1Index() const { return FAddressAlt1Index; }
  std::uint8_t AddressAlt2Index() const { return FAddressAlt2Index; }
  std::int32_t PrimeResidentNameIdx() const { return FPrimeResidentNameIdx; }
  // Takes a listed number other than the current one, and saves (checked and made again on
  // the address as saved when another process saved it meanwhile); False when that failed.
  bool SetPrimeResidentNameIdx(std::int32_t Value);
  TKVDbAddressOnly* UseExistingAddressObject() const { return FUseExistingAddressObject; }
  // Takes nullptr or another stored address (not owned); anything else is ignored.
  void SetUseExistingAddressObject(TKVDbAddressOnly* Value);

  // ---- Street types -----------------------------------------------------------------------
  // The canonical street type of a typed one (with its qualifier when the last word is one);
  // empty when the first word is not a street type. ABestGuess changes nothing.
  static AnsiString ValidStreetType(const AnsiString& ATestType, bool ABestGuess);
  // 0 when equal, negative when the first number is lower, positive when higher.
  static int MatchStreetNumbers(const AnsiString& ANumber1, const AnsiString& ANumber2);
  // Whether another address is surely the same place.
  bool ReallyGoodAddressMatch(TKVDbAddressOnly* ATestObj);

  // ---- Texts ------------------------------------------------------------------------------
  static AnsiString IndexStringNull() { return "<>| <>| <>| <>"; }
  // The header row of a grid of address keys: " Street Name | St/Av|Suburb/PostCode | House # |
  // Location/Building | Residents ", then, when the global address database has a
  // configuration manager, "|" and its two alternative-value labels (letters, digits and
  // blanks only) each followed by "|", and "Notes". Without the residents' column on failure.
  static AnsiString HeaderStreetAddress();
  // The alternative value (empty for "No Details Loaded"); when there is one and the global
  // address database has a configuration manager, the manager's label for it (letters, digits
  // and blanks only), "::" and the value.
  AnsiString AltValue1AsCaption() const;
  AnsiString AltValue2AsCaption() const;
  // The key of the address index, at most 250 characters.
  AnsiString IndexString();
  // The first / second comma-separated part of Address2, trimmed.
  AnsiString Suburb();
  AnsiString PostCode();
  // Location, street line and (unless excluded) suburb line, joined from the end while there
  // are more than AMaxLines lines; empty for AMaxLines 0 or less.
  Rowmill::TArrayOfAnsiStrings AddressAsArray(int AMaxLines, bool AExcludeSuburb,
                                              bool AIncludeStateCountry);
  // Asks the city table to add this address's street to its list; False when the table
  // could not be saved.
  bool InsertStreetToConfig();
  // The database's city table, found on first use; nullptr when there is none.
  TCityTableLookup* CoreAddressObj();

 protected:
  AnsiString FStrNo;
  AnsiString FStrName;
  AnsiString FStrAve;
  AnsiString FLocationName;
  std::int32_t FCityIndex = 0;
  TCityTableLookup* FCoreAddressObj = nullptr;
  TKVDbName* FWaitingLink = nullptr;
  std::optional<std::vector<std::int32_t>> FNameLinks;
  std::int32_t FPrimeResidentNameIdx = 0;
  TKVDbAddressOnly* FUseExistingAddressObject = nullptr;
  std::int32_t FApplicationExtensionDataIndex = 0;
  std::uint8_t FAddressAlt1Index = NoAltIndex;
  std::uint8_t FAddressAlt2Index = NoAltIndex;
  AnsiString FNotes;
  bool FAddStoring = false;

 private:
  friend class TKVDbName;
  // How an unlink ended. Freed: this address was the person's unsaved new address and has
  // freed itself (nothing of it may be touched then). Refused: the person could not be saved
  // and stays listed.
  enum class TUnlinked { Done, Freed, Refused };
  // Saves the person without this address, then takes it off the list (not saved).
  [[nodiscard]] TUnlinked RemoveNameLink(TKVDbName* APerson);
  void ResetPrimeResident();
  // DropAllResidents; Freed when the address freed itself on the way.
  [[nodiscard]] TUnlinked DropAllResidentsOrFree();
  void RemoveListed(std::int32_t Number);
  // Takes the number out of the list, and a new prime resident when it was the prime one.
  void UnlistResident(std::int32_t Number);
};

}  // namespace KVDbGeneralObj
