// The person's construction, stored form, validation and property writers; the layout of the
// stored form is drawn in TKVDbName.h. The address link and identity are in
// NameAddressLink.cpp, the texts in NameTexts.cpp.

#include "KVDbGeneralObj/TKVDbName.h"

#include "KVDbGeneralObj/ByteTextHelpers.h"
#include "KVDbGeneralObj/StoredValues.h"
#include "KVDbGeneralObj/TKVDbAddressOnly.h"
#include "Keepsake/StreamIO.h"
#include "Platform/Clock.h"
#include "Platform/DateTime.h"
#include "Platform/Exception.h"
#include "Rowmill/ArrayTokenizers.h"
#include "Textloom/Dates.h"
#include "Textloom/PhoneNumbers.h"
#include "Textloom/Titles.h"

namespace KVDbGeneralObj {

namespace {

// The data versions from which each later field is stored (present when greater).
constexpr std::uint16_t ExtraPostalAddressFrom = 20800;
constexpr std::uint16_t BusinessPhoneFrom = 21010;
constexpr std::uint16_t DeIdentifiedFrom = 21308;

// When no area code is found in the text, the whole text becomes the number, replacing whatever
// the parser left there. JoinPhone returns the number alone for an empty area, so such a text
// reads back exactly as it was entered.
void SplitPhone(const AnsiString& Text, AnsiString& Area, AnsiString& Number) {
  Textloom::DeconstructPhoneNumber(Text, Area, Number);
  if (Area.IsEmpty()) Number = Text;
}

AnsiString JoinPhone(const AnsiString& Area, const AnsiString& Number) {
  if (Area.IsEmpty()) return Number;
  return AnsiString(Textloom::ReconstructPhoneNumber(Area, Number));
}

// Keeps the last two decimal digits and pads with a zero: 7 gives "07" and 123 gives "23". Value
// must not be negative, or the characters fall outside '0' to '9'.
AnsiString TwoDigits(int Value) {
  const char Text[3] = {static_cast<char>('0' + Value / 10 % 10),
                        static_cast<char>('0' + Value % 10), 0};
  return AnsiString(Text);
}

}  // namespace

TKVDbName::TKVDbName(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
    : TKvDbNmAddBase(IntOwnerList, IntOwner),
      FFamilyName(FamilyNamePlaceholder),
      FGivenNames(GivenNamesPlaceholder),
      FFamiliarName(FamiliarNamePlaceholder) {}

// Defined here and not in the header, where TKVDbAddressOnly is only declared: destroying the
// unique_ptr member needs the complete type.
TKVDbName::~TKVDbName() {
  // A new address the person made is its own until stored; one that freed itself meanwhile
  // has already been let go (TakeWaitingAddress), so what is held here is alive.
  FreeWaitingAddress();
}

void TKVDbName::Store(Platform::TStream& S) {
  // Must come first: linking the address can raise, and at this point neither the names nor the
  // stream have been touched. FAddressObjIdx is written below, so the link has to be settled
  // before that.
  if (!InDataRefreshOnly()) StoreWaitingAddress();
  FFamilyName = UpperA(FFamilyName);
  FGivenNames = UpperA(FGivenNames);
  FFamiliarName = UpperA(FFamiliarName);

  TKvDbNmAddBase::Store(S);
  // The order from here on must match Load field by field, since the records carry no field names.
  // Every field is written whatever version the object was loaded from; a new one belongs at the
  // end, with its own version test in Load.
  Keepsake::WriteInt32(S, FAddressObjIdx);
  WriteStrmString(S, FFamilyName);
  WriteStrmString(S, FHonerific);
  WriteStrmString(S, FGivenNames);
  WriteStrmString(S, FFamiliarName);
  WriteStrmString(S, FEmailAddress);
  WriteStrmString(S, FSTDCode);
  WriteStrmString(S, FPhoneNumber);
  WriteStrmString(S, FStdFax);
  WriteStrmString(S, FFaxNumber);
  WriteStrmString(S, FMobilePhoneNumber);
  WriteDouble(S, FDateOfBirth);
  WriteStrmString(S, FExtraPostalAddress);
  WriteStrmString(S, FBusSTDCode);
  WriteStrmString(S, FBusPhoneNumber);
  WriteBoolean(S, FDeIdentfied);
}

void TKVDbName::Load(Platform::TStream& S) {
  // The base part has to be read first, because the Version() tests below depend on the data
  // version it holds.
  TKvDbNmAddBase::Load(S);
  FAddressObjIdx = Keepsake::ReadInt32(S);
  FFamilyName = ReadStrmAnsiString(S);
  FHonerific = ReadStrmAnsiString(S);
  FGivenNames = ReadStrmAnsiString(S);
  FFamiliarName = ReadStrmAnsiString(S);
  FEmailAddress = ReadStrmAnsiString(S);
  FSTDCode = ReadStrmAnsiString(S);
  FPhoneNumber = ReadStrmAnsiString(S);
  FStdFax = ReadStrmAnsiString(S);
  FFaxNumber = ReadStrmAnsiString(S);
  FMobilePhoneNumber = ReadStrmAnsiString(S);
  FDateOfBirth = ReadDouble(S);
  // The cached age belonged to the previous birth date; zero makes Age compute it again.
  FAge = 0;
  // A record of version 20900 has this field (20900 > 20800) but stops before the business phone
  // (21010). Fields that are absent keep the value the object already had.
  if (Version() > ExtraPostalAddressFrom) FExtraPostalAddress = ReadStrmAnsiString(S);
  if (Version() > BusinessPhoneFrom) {
    FBusSTDCode = ReadStrmAnsiString(S);
    FBusPhoneNumber = ReadStrmAnsiString(S);
  }
  if (Version() > DeIdentifiedFrom) FDeIdentfied = ReadBoolean(S);
}

bool TKVDbName::ValidateEdit() {
  // Once an existing person is chosen instead, this object's own fields are not checked, and
  // FValidationErrors keeps its earlier text.
  if (FUseExistingNameObject != nullptr) return true;
  const AnsiString Missing = "Requires a Family Name and a Given Name Entered";
  // Compared in upper case because Store upper-cases the family name in memory, placeholder
  // included.
  if (UpperA(FFamilyName) == UpperA(FamilyNamePlaceholder) ||
      FGivenNames == AnsiString(GivenNamesPlaceholder)) {
    FValidationErrors = Missing;
    return false;
  }
  FValidationErrors = AnsiString();
  // Validation changes the object here: with given names "Thomas,James" an untouched familiar name
  // becomes "Thomas". This happens before the blank family name test, so it stays even when that
  // test fails.
  if (UpperA(FFamiliarName) == UpperA(FamiliarNamePlaceholder) && !FGivenNames.IsEmpty()) {
    const Rowmill::TArrayOfAnsiStrings Given =
        Rowmill::GetArrayFromString(FGivenNames, ',', false, true, false);
    FFamiliarName = Given.Length() > 0 ? Given[0] : AnsiString();
  }
  if (TrimA(FFamilyName).IsEmpty()) {
    FValidationErrors = Missing;
    return false;
  }
  return true;
}

// Validates afresh instead of reporting earlier errors, so it can also fill in the familiar name.
AnsiString TKVDbName::ValidateEditString() {
  if (ValidateEdit()) return AnsiString();
  return FGivenNames + " " + FFamilyName + " >> " + FValidationErrors;
}

void TKVDbName::SetUseExistingNameObject(TKVDbName* Value) {
  // An index of 0 marks an unstored person. When the choice is refused, the exception leaves the
  // previous one in place.
  if (Value == nullptr || (index() == 0 && Value->index() != 0)) {
    FUseExistingNameObject = Value;
    return;
  }
  throw Platform::Exception(
      "You Cannot SetUseExistingAddressObject if already saved or existing not saved");
}

void TKVDbName::SetFamilyName(const AnsiString& Value) {
  FFamilyName = Value;
  // Load assigns the field directly and so keeps the stored flag; only a name entered through this
  // setter clears it.
  FDeIdentfied = false;
}

void TKVDbName::SetHonerific(const AnsiString& Value) {
  FHonerific = AnsiString(Textloom::DbHonerific(Value.UnCompressedToUnicode()));
}

void TKVDbName::SetExtraPostalAddress(const AnsiString& Value) {
  AnsiString WithoutCommas;
  for (int I = 0; I < Value.Length(); ++I) {
    if (Value[I] != ',') WithoutCommas += Value[I];
  }
  // The commas are dropped only for the blank test: " , , " is stored as empty, while "PO Box 5,
  // Perth" is kept with its comma.
  FExtraPostalAddress = TrimA(WithoutCommas).IsEmpty() ? AnsiString() : Value;
}

AnsiString TKVDbName::PhoneNumber() const { return JoinPhone(FSTDCode, FPhoneNumber); }

void TKVDbName::SetPhoneNumber(const AnsiString& Value) {
  SplitPhone(Value, FSTDCode, FPhoneNumber);
}

AnsiString TKVDbName::BusPhoneNumber() const { return JoinPhone(FBusSTDCode, FBusPhoneNumber); }

void TKVDbName::SetBusPhoneNumber(const AnsiString& Value) {
  SplitPhone(Value, FBusSTDCode, FBusPhoneNumber);
}

AnsiString TKVDbName::FaxNumber() const {
  if (FStdFax.IsEmpty()) return FFaxNumber;
  // Area "08" and number "12345678" give "(08)12345678".
  return "(" + FStdFax + ")" + FFaxNumber;
}

void TKVDbName::SetFaxNumber(const AnsiString& Value) {
  Textloom::DeconstructPhoneNumber(Value, FStdFax, FFaxNumber);
}

void TKVDbName::SetDateOfBirth(Platform::TDateTime Value) {
  FDateOfBirth = Value;
  FAge = 0;
}

AnsiString TKVDbName::DateOfBirthAsText() const {
  std::uint16_t Year = 0;
  std::uint16_t Month = 0;
  std::uint16_t Day = 0;
  Platform::DecodeDate(FDateOfBirth, Year, Month, Day);
  // The century is lost: 1 March 1985 gives "01/03/85". A date of 0, the initial value, reads
  // "30/12/99", from 30 December 1899.
  return TwoDigits(Day) + "/" + TwoDigits(Month) + "/" + TwoDigits(Year % 100);
}

void TKVDbName::SetDateOfBirthAsText(const AnsiString& Value) {
  try {
    // A birth date is never in the future: a two-digit year reads as the latest past one.
    SetDateOfBirth(Textloom::KVStrToDateRecovery(Value.UnCompressedToUnicode(), Platform::Date(),
                                                 FDateOfBirth));
  } catch (const Platform::Exception&) {
    // A date that does not exist leaves the one the person has.
  }
}

Platform::TDateTime TKVDbName::Age() {
  constexpr double NotComputed = 0.00001;
  // Zero stands for not computed, and anything below 0.00001 day (about a second) counts as zero.
  // The age is in days with a fraction, so 40 years is about 14610, and it does not advance with
  // the clock until the birth date is set or loaded again. A birth date in the future gives a
  // negative age, which is computed anew on each call.
  if (FAge < NotComputed) FAge = Platform::Now() - FDateOfBirth;
  return FAge;
}

}  // namespace KVDbGeneralObj
