// Whether the global address database already holds a person about to be entered.

#include <cmath>

#include "KVDbGeneralObj/TAddressDb.h"
#include "KVDbGeneralObj/TKVDbName.h"
#include "Rowmill/ArrayTokenizers.h"

namespace KVDbGeneralObj {

namespace {

// Birth dates below this are unknown; dates closer than this many days are the same person's.
constexpr Platform::TDateTime KnownBirthFrom = 3;
constexpr double SameBirthDays = 30;

bool MatchesCandidate(TAddressDb& Db, Sharevault::TIndexRef AIdx, char AConst, int AFamNmCol,
                      const AnsiString& AFamilyName, const AnsiString& ACandidate,
                      Platform::TDateTime ADateOfBirth) {
  // SearchNames trims and re-cases its name arguments in place, so it gets copies and AFamilyName
  // keeps the caller's spelling for the comparison below.
  AnsiString Surname = AFamilyName;
  AnsiString Given = ACandidate;
  int Matched = 0;
  Rowmill::TTwoDArrayOfAnsiString Rows;
  Rowmill::TArrayofInteger Numbers;
  Db.SearchNames(AIdx, AConst, -1, Surname, Given, Matched, Rows, Numbers, AFamNmCol);
  for (int J = Numbers.Length() - 1; J >= 0; --J) {
    auto* Person = dynamic_cast<TKVDbName*>(Db.ReadFileObjectByIndex(Numbers[J]));
    // The search accepts keys that merely begin with the surname, so SMITHSON can come back for
    // SMITH. This comparison is exact and case-sensitive: AFamilyName has to be spelt as stored,
    // SMITH and not Smith.
    if (Person == nullptr || Person->FamilyName() != AFamilyName) continue;
    // An unknown date on either side leaves the decision to the names. The limit is exclusive: 29
    // days apart matches, 30 does not.
    if (Person->DateOfBirth() < KnownBirthFrom || ADateOfBirth < KnownBirthFrom ||
        std::fabs(Person->DateOfBirth() - ADateOfBirth) < SameBirthDays) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool TKVDbName::ExistingMatch(Sharevault::TIndexRef AIdx, char AConst, int AFamNmCol,
                              const AnsiString& AFamilyName, const AnsiString& AFamiliarName,
                              const AnsiString& AGivenName, Platform::TDateTime ADateOfBirth) {
  TAddressDb* Db = GlobalAddressDb();
  if (Db == nullptr) return false;
  if (!AFamiliarName.IsEmpty() &&
      MatchesCandidate(*Db, AIdx, AConst, AFamNmCol, AFamilyName, AFamiliarName, ADateOfBirth)) {
    return true;
  }
  if (AGivenName.IsEmpty()) return false;
  const Rowmill::TArrayOfAnsiStrings Given =
      Rowmill::GetArrayFromString(AGivenName, ',', false, true, true);
  // Each comma-separated given name is tried on its own, the last one first, so "Paul,John" finds
  // a stored John.
  for (int I = Given.High(); I >= 0; --I) {
    if (MatchesCandidate(*Db, AIdx, AConst, AFamNmCol, AFamilyName, Given[I], ADateOfBirth)) {
      return true;
    }
  }
  return false;
}

}  // namespace KVDbGeneralObj
