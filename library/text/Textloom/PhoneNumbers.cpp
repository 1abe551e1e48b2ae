/*
 * Splits a typed phone text into area and number digits, and joins them again for display. The
 * byte overload converts to UTF-16 and uses the same split; the search form chains splitting and
 * joining.
 */
#include "Textloom/PhoneNumbers.h"

#include "Textloom/CharClasses.h"
#include "Textloom/CharFilters.h"
#include "Textloom/CharSet.h"

namespace Textloom {
namespace {

using Platform::Copy;
using Platform::Pos;
using Platform::Trim;

// Blocks of digits read easier: "98765432" becomes "9876 5432".
UnicodeString InsertPhoneSpaces(const UnicodeString& Number) {
  // A leading sign counts towards the length and the first block, so "+61298765432" becomes "+612
  // 98765432".
  if (!IntOnly(Number) || Number.size() <= 7) return Number;
  return Trim(Copy(Number, 1, 4) + u" " + Copy(Number, 5, static_cast<int>(Number.size())));
}

}  // namespace

UnicodeString ReconstructPhoneNumber(const UnicodeString& Area, const UnicodeString& Number) {
  if (Area.empty()) return InsertPhoneSpaces(Number);
  return u"(" + Trim(Area) + u") " + InsertPhoneSpaces(Number);
}

void DeconstructPhoneNumber(const UnicodeString& Phone, UnicodeString& Area,
                            UnicodeString& Number) {
  Number = Trim(Phone);
  Area.clear();
  if (Number.empty()) return;
  // Positions count from 1, so 3 means at least one character between the parentheses: "(0)123"
  // copies one character from position 2.
  const int Close = Pos(u")", Number);
  if (Number[0] == u'(' && Close >= 3) {
    // The area must be copied first, because the next line overwrites Number.
    Area = Copy(Number, 2, Close - 2);
    Number = Copy(Number, Close + 1, 256);
  }
  // Filtering waits until after the split, which needs the parentheses.
  NumericOnly(Area, TSysCharSet{});
  NumericOnly(Number, TSysCharSet{});
}

void DeconstructPhoneNumber(const Bytewell::AnsiString& Phone, Bytewell::AnsiString& Area,
                            Bytewell::AnsiString& Number) {
  UnicodeString AreaText;
  UnicodeString NumberText;
  DeconstructPhoneNumber(Phone.ASString(), AreaText, NumberText);
  // Only digits are left, so the texts convert to bytes one for one.
  Area = Bytewell::AnsiString(AreaText);
  Number = Bytewell::AnsiString(NumberText);
}

UnicodeString StandardSearchPhoneFormat(const UnicodeString& Phone, UnicodeString& Area,
                                        UnicodeString& Number) {
  DeconstructPhoneNumber(Phone, Area, Number);
  // Returned without the blank that ReconstructPhoneNumber would insert.
  if (Area.empty()) return Number;
  return ReconstructPhoneNumber(Area, Number);
}

}  // namespace Textloom
