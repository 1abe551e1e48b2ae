// The phone search of the address database: every stored person whose phone, fax or mobile
// number holds the typed number.
//
// The search reads every person and lets window events through between them, so that a long
// search keeps the window alive. A click that would start another search meanwhile is
// refused rather than run inside this one.

#include "KVDbGeneralObj/ByteTextHelpers.h"
#include "KVDbGeneralObj/TAddressDb.h"
#include "KVDbGeneralObj/TKVDbName.h"
#include "KVDbGeneralObj/WindowEvents.h"
#include "Rowmill/ArrayTokenizers.h"
#include "Textloom/CharFilters.h"
#include "Textloom/PhoneNumbers.h"

namespace KVDbGeneralObj {

namespace {

// Fewer characters than this find nothing.
constexpr int ShortestNumber = 4;
// The result arrays grow by this many rows at a time.
constexpr int RowStep = 5;

bool& PhoneSearchRunning() {
  static bool Running = false;
  return Running;
}

}  // namespace

bool TAddressDb::PhoneFieldMatches(const AnsiString& AField, const AnsiString& ANumber) {
  if (AField.IsBlank()) return false;
  const AnsiString Digits(
      Textloom::Numeric(AField.UnCompressedToUnicode(), Textloom::TSysCharSet{}));
  return Bytewell::Pos(ANumber, Digits) > 0;
}

bool TAddressDb::NameHasPhoneNumber(const TKVDbName* APerson, const AnsiString& ANumber) {
  if (APerson == nullptr || ANumber.Length() < ShortestNumber) return false;
  const AnsiString Phone = APerson->PhoneNumber();
  const AnsiString Fax = APerson->FaxNumber();
  const AnsiString Mobile = APerson->MobilePhoneNumber();
  if (Phone.IsEmpty() && Fax.IsEmpty() && Mobile.IsEmpty()) return false;
  return PhoneFieldMatches(Phone, ANumber) || PhoneFieldMatches(Fax, ANumber) ||
         PhoneFieldMatches(Mobile, ANumber);
}

Rowmill::TTwoDArrayOfAnsiString TAddressDb::FindPhoneNumber(AnsiString& AMatchedText,
                                                            Rowmill::TArrayofObjects& AObjArray,
                                                            const AnsiString& AFindText) {
  AMatchedText = AnsiString();
  AObjArray = {};
  Rowmill::TTwoDArrayOfAnsiString Result;
  if (AFindText.Length() < ShortestNumber || PhoneSearchRunning()) return Result;
  Platform::UnicodeString Area;
  Platform::UnicodeString Number;
  Textloom::StandardSearchPhoneFormat(TrimA(AFindText).UnCompressedToUnicode(), Area, Number);
  const AnsiString Sought(Number);
  if (Sought.Length() < ShortestNumber) return Result;

  PhoneSearchRunning() = true;
  struct TDone {
    ~TDone() { PhoneSearchRunning() = false; }
  } Done;
  int Used = 1;
  Result.SetLength(RowStep);
  AObjArray.SetLength(RowStep);
  Result[0] = Rowmill::GetArrayFromString(PhoneSearchHeader, ',', false, false, false);
  for (auto* Object = NextPrevObjectByClass(TKVDbName::ClassRef(), false, true, true);
       Object != nullptr;
       Object = NextPrevObjectByClass(TKVDbName::ClassRef(), false, true, false)) {
    auto* Person = dynamic_cast<TKVDbName*>(Object);
    if (Person != nullptr && NameHasPhoneNumber(Person, Sought)) {
      if (Used == Result.Length()) {
        Result.SetLength(Used + RowStep);
        AObjArray.SetLength(Used + RowStep);
      }
      Result[Used] = Rowmill::GetArrayFromString(
          Person->FullFriendlyName() + ":" + Person->PhoneList(':'), ':', false, false, false);
      AObjArray[Used] = Person;
      AMatchedText = Sought;
      ++Used;
    }
    LetWindowEventsThrough();
  }
  Result.SetLength(Used);
  AObjArray.SetLength(Used);
  return Result;
}

}  // namespace KVDbGeneralObj
