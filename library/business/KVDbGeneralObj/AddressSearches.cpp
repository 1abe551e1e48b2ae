// The address searches of the address database: the stretch of the address key list that
// best matches a typed address (run on every key stroke of the address dialog), and the
// find-or-create of an address.
//
// The key list is sorted case-free. A typed key that has no equal entry lies between two
// neighbours; the number of its characters that match either neighbour (never all of them)
// says how much of it names existing streets. A sentinel longer than any key is put behind
// the next neighbour so that it never runs out before the key does.

#include <algorithm>
#include <exception>
#include <string>

#include "KVDbGeneralObj/ByteTextHelpers.h"
#include "KVDbGeneralObj/TAddressDb.h"
#include "KVDbGeneralObj/TCoreAddressObj.h"
#include "KVDbGeneralObj/TKVDbAddressOnly.h"
#include "Rowmill/ArrayTokenizers.h"
#include "Sharevault/TKVSupIndexRef.h"
#include "Textloom/AddressLines.h"
#include "Textloom/StreetNumbers.h"
#include "Textloom/StreetTypes.h"

namespace KVDbGeneralObj {

namespace {

// 62 characters: " ???" and 58 letters "m".
AnsiString NextSentinel() { return AnsiString((" ???" + std::string(58, 'm')).c_str()); }

char Folded(Bytewell::AnsiChar C) {
  const char Byte = static_cast<char>(C.FData);
  return (Byte >= 'a' && Byte <= 'z') ? static_cast<char>(Byte - 'a' + 'A') : Byte;
}

// Character I (1-based) of two texts, compared as the list sorts them (ASCII case folded).
bool SameAt(const AnsiString& A, const AnsiString& B, int I) {
  return I <= A.Length() && I <= B.Length() && Folded(A[I - 1]) == Folded(B[I - 1]);
}

bool BeginsWith(const AnsiString& Text, const AnsiString& Prefix) {
  if (Text.Length() < Prefix.Length()) return false;
  for (int I = 1; I <= Prefix.Length(); ++I) {
    if (!SameAt(Text, Prefix, I)) return false;
  }
  return true;
}

// How many leading characters of Key the two neighbours share with it, at most the key's
// length less one and at most the previous neighbour's length.
int MatchedCharacters(const AnsiString& Key, const AnsiString& Previous, const AnsiString& Next) {
  int Count = 0;
  bool NextFailed = false;
  bool PreviousFailed = false;
  while (!(NextFailed && PreviousFailed) && Previous.Length() > Count) {
    ++Count;
    if (Count == Key.Length()) {
      NextFailed = PreviousFailed = true;
    } else {
      if (!SameAt(Next, Key, Count)) NextFailed = true;
      if (!SameAt(Previous, Key, Count)) PreviousFailed = true;
    }
    if (NextFailed && PreviousFailed && Count - 1 < Key.Length()) --Count;
  }
  return Count;
}

}  // namespace

bool TAddressDb::SearchAddresses(Sharevault::TIndexRef AIndexRef, int APreferedArraySize,
                                 AnsiString& AAdressLine1, AnsiString& AStrNo, AnsiString& AStrName,
                                 AnsiString& AStrType, int& AMatchChars, int& ABestMatchInArray,
                                 Rowmill::TTwoDArrayOfAnsiString& AOutStrgArray,
                                 Rowmill::TArrayofInteger& AOutObjArray,
                                 const AnsiString& ASuburb) {
  const Sharevault::TKVSupIndexKeyListSnapshot Keys = SecondaryIndexStringList(AIndexRef, false);
  const int Count = Keys != nullptr ? Keys->Count() : 0;

  AAdressLine1 = UpperA(TrimA(AAdressLine1));
  if (!AAdressLine1.IsEmpty()) {
    Textloom::ReConstructAddressLine1(AAdressLine1.UnCompressedToUnicode(), AStrNo, AStrName,
                                      AStrType);
  }
  AStrName = UpperA(TrimA(AStrName));
  AStrNo = UpperA(TrimA(AStrNo));
  if (const AnsiString Type = TKVDbAddressOnly::ValidStreetType(AStrType, true); !Type.IsEmpty()) {
    AStrType = Type;
  }
  if (AStrName.IsEmpty()) return false;

  AMatchChars = 0;
  const AnsiString Sep = "| ";
  const bool WithSuburb = !ASuburb.IsEmpty();
  AnsiString Key = TrimA(AStrName) + Sep + TrimA(AStrType) + Sep;
  if (WithSuburb) Key = Key + TrimA(ASuburb) + Sep + TrimA(AStrNo) + Sep;

  int Position = 0;
  if (Keys != nullptr && Keys->Find(Sharevault::KeyListText(Key), Position)) {
    AMatchChars = Keys->Key(Position).Length();
  } else if (Count > 0) {
    const AnsiString Next = Keys->Key(Position < Count ? Position : Count - 1) + NextSentinel();
    const AnsiString Previous = Position > 0 ? Keys->Key(Position - 1) : Next;
    AMatchChars = MatchedCharacters(Key, Previous, Next);
    const AnsiString Cut = Bytewell::Copy(Key, 1, AMatchChars);
    if (Position > 0 && !Cut.IsEmpty() && BeginsWith(Keys->Key(Position - 1), Cut)) --Position;
  }

  bool WholeName = false;
  int Rows = 0;
  if (APreferedArraySize > 0) {
    if (AMatchChars > AStrName.Length()) {
      // The match runs past the street name: this street exists.
      WholeName = true;
      if (!WithSuburb) {
        Position -= 2;
        ABestMatchInArray = 2;
      }
    } else {
      ABestMatchInArray = APreferedArraySize / 2 - 1;
      Position -= ABestMatchInArray;
    }
    if (Position < 0) {
      ABestMatchInArray += Position;
      Position = 0;
    }
    Rows = std::min(APreferedArraySize, Count);
  } else {
    ABestMatchInArray = 0;
    if (AMatchChars >= 1) {
      AnsiString Prefix = WithSuburb
                              ? TrimA(AStrName) + Sep + TrimA(AStrType) + Sep + TrimA(ASuburb) + Sep
                              : AStrName;
      Prefix =
          TrimA(Bytewell::Copy(Prefix + AnsiString(std::string(42, ' ').c_str()), 1, AMatchChars));
      while (Position > 0 && BeginsWith(Keys->Key(Position - 1), Prefix)) --Position;
      while (Position + Rows < Count && BeginsWith(Keys->Key(Position + Rows), Prefix)) ++Rows;
      WholeName = Rows > 0;
    }
  }
  while (Rows > 0 && Position + Rows > Count) --Rows;
  Rows = std::max(0, Rows);

  AOutStrgArray.SetLength(Rows);
  AOutObjArray.SetLength(Rows);
  for (int J = 0; J < Rows; ++J) {
    AOutObjArray[J] = Keys->ObjectNo(Position + J);
    AOutStrgArray[J] =
        Rowmill::GetArrayFromString(Keys->Key(Position + J), IndexSeparator, true, true, false);
  }

  bool Result = false;
  bool TypeMatched = false;
  for (int J = 0; J < Rows; ++J) {
    const Rowmill::TArrayOfAnsiStrings& Row = AOutStrgArray[J];
    if (!WholeName || J < ABestMatchInArray || AStrName.IsEmpty() || Row.Length() <= 3 ||
        Row[0] != AStrName) {
      continue;
    }
    const int Order = TKVDbAddressOnly::MatchStreetNumbers(AStrNo, Row[3]);
    if (Order == 0) {
      ABestMatchInArray = J;
      Result = true;
      continue;
    }
    if (Result) continue;
    if (Order < 0) ABestMatchInArray = J;
    if (!TypeMatched && AStrType == Row[1]) {
      ABestMatchInArray = J;
      TypeMatched = true;
    }
  }

  // The typed name was the beginning of a longer street name: complete it.
  if (!WholeName && AMatchChars == AStrName.Length() && ABestMatchInArray >= 0 &&
      ABestMatchInArray < Rows && AOutStrgArray[ABestMatchInArray].Length() > 0) {
    AStrName = AOutStrgArray[ABestMatchInArray][0];
  }
  return Result;
}

TKVDbAddressOnly* TAddressDb::FindCreateAddress(Sharevault::TIndexRef AIndexRef,
                                                const AnsiString& AAddressLine1,
                                                std::uint32_t AAddressCityZipIndex) {
  if (AAddressCityZipIndex == 0) return nullptr;
  AnsiString Line = UpperA(TrimA(AAddressLine1));
  if (Line.IsEmpty()) return nullptr;
  AnsiString No, Name, Type;
  int MatchChars = 0;
  int Best = 0;
  Rowmill::TTwoDArrayOfAnsiString Rows;
  Rowmill::TArrayofInteger Numbers;
  if (SearchAddresses(AIndexRef, 0, Line, No, Name, Type, MatchChars, Best, Rows, Numbers, "")) {
    for (std::int32_t Number : Numbers) {
      auto* Found = dynamic_cast<TKVDbAddressOnly*>(ReadFileObjectByIndex(Number));
      if (Found == nullptr || Found->StrName() != Name) continue;
      if (Found->StrAve() != Type && !Textloom::MatchStrAveTypes(Found->StrAve(), Type)) continue;
      if (Found->StrNo() != No && !Textloom::MatchStreetNo(Found->StrNo(), No)) continue;
      if (Found->CityIndex() < 0 ||
          static_cast<std::uint32_t>(Found->CityIndex()) != AAddressCityZipIndex) {
        continue;
      }
      return Found;
    }
  }
  auto* Address = new TKVDbAddressOnly(nullptr, nullptr);
  Address->SetAddress1(AAddressLine1);
  Address->SetCityIndex(static_cast<std::int32_t>(AAddressCityZipIndex));
  // The database holds it from here on, stored or not; only a stored one is handed out.
  if (!WriteIndexedObject(Address)) return nullptr;
  return Address;
}

TKVDbAddressOnly* TAddressDb::FindCreateAddress(Sharevault::TIndexRef AIndexRef,
                                                const AnsiString& AAddressLine1, AnsiString ASuburb,
                                                AnsiString APostcode, const AnsiString& AState,
                                                const AnsiString& ACountry) {
  try {
    if (TrimA(APostcode).IsEmpty()) {
      APostcode = PostCodeFromSuburb(ASuburb);
    } else if (TrimA(ASuburb).IsEmpty()) {
      ASuburb = SuburbFromPostCode(APostcode);
    }
    const std::uint32_t Code =
        GetCoreAddressObj()->InsertEntry(UpperA(ASuburb), APostcode, AState, ACountry, 0);
    return FindCreateAddress(AIndexRef, AAddressLine1, Code);
  } catch (const std::exception&) {
    return nullptr;  // find-or-create answers "none" rather than fail its caller
  }
}

}  // namespace KVDbGeneralObj
