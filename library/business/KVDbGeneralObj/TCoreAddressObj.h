#pragma once
// TCoreAddressObj: the one stored city table of a database. Every address refers to its suburb
// by a code; the table holds one entry per suburb with its code, a list of known streets, and
// the number of the shared null address ("No known address").
//
// Entry text: city, ",", postcode, ",", state, ",", country, in capitals without blanks around
// the commas ("SMALLTOWN,4000,QLD,AUSTRALIA"). The table is sorted by it (case-free), so a
// suburb's entries lie together and are found by the prefix city + "," + postcode + ",".
// Codes are never reused, also across processes: a new entry takes the counter plus one and
// the counter then moves on by two, and a code is handed out only once the table holding it is
// saved (a table another process saved meanwhile is read again and the entry added to it).
//
// Stored form, after the persistent base part (Word data version), little-endian; fields 3
// and 4 are present only FROM the data version named (not above it):
//   1 NextAddressRef   UInt32
//   2 city table       Word 11123 | Word count n | n x (string record, Int32 code) | Word 11114
//   3 NullAddressInx   Int32                                            from 20403
//   4 street list      Word 11123 | Word count n | n x (string record, Word 0xFFFF) |
//                      Word 11114                                       from 20609
// A string record is Word 11120 | Int32 length | the bytes. Store writes an empty street list
// when there is none (and keeps it); Load drops a street list that comes back empty.
//
// Ownership: the table owns its three lists. The null address and its holder are ordinary
// stored objects of the database. Threads: the user-interface thread. Throws
// Platform::Exception with the texts given below, and the lists' own errors.

#include <cstdint>
#include <memory>

#include "Bytewell/AnsiString.h"
#include "KVDbGeneralObj/CityTableLookup.h"
#include "KVDbGeneralObj/TKvDbNmAddBase.h"
#include "Platform/TStringList.h"
#include "Platform/TStrings.h"
#include "Tallyrack/TKVStringPtrList.h"

namespace KVDbGeneralObj {

using Bytewell::AnsiString;

class TKVDbAddressOnly;

class TCoreAddressObj : public TKvDbNmAddBase, public TCityTableLookup {
  KV_PERSISTENT_CLASS(TCoreAddressObj, TKvDbNmAddBase)

 public:
  TCoreAddressObj(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner);
  ~TCoreAddressObj() override;

  // ---- Stored form ------------------------------------------------------------------------
  void Load(Platform::TStream& S) override;
  void Store(Platform::TStream& S) override;
  // Frees the three lists.
  void ResetBeforeReload() override;
  // The city dialog's class ("TDlgCityEntry"), nullptr while its windows are not registered.
  KvDbGeneralBaseObjs::TEditDialogClassRef EditDialogClass() override;
  bool ValidateEdit() override { return true; }
  AnsiString ValidateEditString() override { return AnsiString(); }

  // ---- Codes and texts --------------------------------------------------------------------
  // The table, made on first use (sorted; a duplicate entry raises).
  Tallyrack::TKVStringPtrList* CityList();
  bool HasCityList() const { return FCityList != nullptr; }
  // AIndexOut := the entry text of the four texts; the answer is the code of the table's equal
  // entry, 0 when there is none or when ACurrentIndex is not 0 and that entry's code differs.
  std::uint32_t EntryAsLongWord(AnsiString& AIndexOut, const AnsiString& ACity,
                                const AnsiString& AZip, const AnsiString& AState,
                                const AnsiString& ACountry, std::uint32_t ACurrentIndex);
  // Finds or adds the entry and answers its code. ACurrentIndex not 0: the entry of that code
  // is changed to the new texts (keeping its code). All four texts are needed, else raises
  // "Requires Suburb Postcode State and Country". An edit whose new text is another code's
  // entry raises the list's duplicate error and changes nothing. The table is saved after a
  // change, not when the entry existed; when another process saved the table since this one
  // read it, the change is made again on the table as saved (SaveChange.h). A code is answered
  // only once the table holding it is saved: 0 when it cannot be saved.
  std::uint32_t InsertEntry(const AnsiString& ACity, const AnsiString& AZip,
                            const AnsiString& AState, const AnsiString& ACountry,
                            std::uint32_t ACurrentIndex);
  // Removes the entry of the code (True), False when there is none. Not saved here. In an
  // address database a code still used raises "This City cannot be deleted. It is still used
  // in Object no " + the first address's number.
  bool DeleteEntry(std::uint32_t AAddressIndx);
  // The four parts of the code's entry; answers the code, or 0 (parts empty) when unknown.
  std::uint32_t AddressParts(std::uint32_t AAddressIndx, AnsiString& ACity, AnsiString& AZip,
                             AnsiString& AState, AnsiString& ACountry);
  // City, ", ", postcode of the code; empty when the city part is.
  AnsiString CityAddress(std::uint32_t AAddressIndx) override;
  // The code of a city-and-postcode text ("Smalltown, 4000"); 0 when no entry starts so.
  std::uint32_t CityIndex(const AnsiString& S) override;
  // City, ", ", postcode of every entry in table order, the code as value ("**" and the entry
  // for one that cannot be split); rebuilt on every call, owned by the table.
  Tallyrack::TKVStringPtrList* CityPostCodeOnlyList();
  // The first non-empty postcode of the suburb's entries; empty without a table.
  AnsiString PostCodeFromSuburbAdOb(const AnsiString& ASub);
  // The first non-empty city of the postcode's entries; empty without a table.
  AnsiString SuburbFromPostCodeAdOb(const AnsiString& APostcode);
  // Opens the city dialog (its registered class) modally on this table, filled with the four
  // texts, ATitle as its caption and AInstructions shown when they are not empty. Answers the
  // code of the entry equal to the four texts as passed in (0: the user did not make exactly
  // that entry). ACurrentIndex is not used. Without a dialog class only the answer is looked
  // up. Passes on what the dialog's making raises.
  std::uint32_t RequestNewSuburb(const AnsiString& ACity, const AnsiString& AZip,
                                 const AnsiString& AState, const AnsiString& ACountry,
                                 std::uint32_t ACurrentIndex, const AnsiString& ATitle,
                                 const AnsiString& AInstructions);

  // ---- Streets ----------------------------------------------------------------------------
  // Adds every item (the street list is made when missing); nothing for nullptr.
  void AddStreetStringsRef(const Platform::TStrings* AList);
  // Adds the address's street ("NAME TYPE[ QUALIFIER],SUBURB,POSTCODE") when the street list
  // exists and lacks it, and saves the table (made again on the table as saved when another
  // process saved it meanwhile). False only when the table could not be saved.
  bool AddStreet(TKVDbAddressOnly* AAddress) override;
  Platform::TStringList* StreetList() const { return FStreetList.get(); }

  // ---- Null address -----------------------------------------------------------------------
  // The shared address of persons without one, made (with its prime holder) on first call;
  // when another process made one meanwhile, that one. nullptr when the table holding it
  // cannot be saved.
  TKVDbAddressOnly* NullAddress();
  std::int32_t NullAddressInx() const { return FNullAddressInx; }
  std::uint32_t NextAddressRef() const { return FNextAddressRef; }

  bool AllowDelete() const { return FAllowDelete; }
  void SetAllowDelete(bool Value) { FAllowDelete = Value; }

 private:
  int CodePosition(std::uint32_t ACode);
  AnsiString NormaliseEntry(const AnsiString& ACity, const AnsiString& AZip,
                            const AnsiString& AState, const AnsiString& ACountry);
  void MakeStreetList();
  // Stores the null address and its holder, and the table with its number.
  void MakeNullAddress(Sharevault::TKVMultiUserDBObjectFile& Db);

  std::uint32_t FNextAddressRef = 0;
  std::unique_ptr<Tallyrack::TKVStringPtrList> FCityList;
  std::unique_ptr<Tallyrack::TKVStringPtrList> FCityPostCodeOnlyList;
  std::unique_ptr<Platform::TStringList> FStreetList;
  std::int32_t FNullAddressInx = 0;
  bool FAllowDelete = false;
};

// The city table of Db: its first stored TCoreAddressObj (walking from the first object);
// nullptr when there is none. Never makes one.
TCoreAddressObj* FirstStoredCityTable(Sharevault::TKVMultiUserDBObjectFile* Db);

}  // namespace KVDbGeneralObj
