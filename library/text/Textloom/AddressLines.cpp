#include "Textloom/AddressLines.h"

#include <array>

#include "Platform/Exception.h"
#include "Rowmill/ArraySearch.h"
#include "Rowmill/ArrayTokenizers.h"
#include "Textloom/CharClasses.h"
#include "Textloom/Names.h"
#include "Textloom/StreetTypes.h"

namespace Textloom {
namespace {

using Bytewell::AnsiString;
using Platform::Trim;
using Platform::UpperCase;
using Rowmill::TArrayOfUnicodeStrings;

const std::array<UnicodeString, 16> CAustralianStates = {
    u"Tas", u"Tasmania",          u"Vic", u"Victoria",
    u"NSW", u"New South Wales",   u"SA",  u"South Australia",
    u"WA",  u"Western Australia", u"NT",  u"Northern Territory",
    u"Qld", u"Queensland",        u"ACT", u"Australian Capital Territory"};

const std::array<UnicodeString, 8> CAustralianCapitals = {
    u"Melbourne", u"Hobart", u"Sydney", u"Canberra", u"Perth", u"Adelaide", u"Brisbane", u"Darwin"};

bool EndsAClause(WideChar C) { return C == u',' || C == u'.' || C == u':' || C == u';'; }

bool HoldsDigit(const UnicodeString& Word) {
  for (WideChar C : Word)
    if (IsDigitCode(C)) return true;
  return false;
}

// Words First..Last (0-based, both included) joined by one blank each; "" when Last is below
// First. Empty words keep their blanks.
UnicodeString JoinWords(const TArrayOfUnicodeStrings& Words, int First, int Last) {
  UnicodeString Result;
  for (int I = First; I <= Last; ++I) {
    if (I > First) Result += u' ';
    Result += Words[I];
  }
  return Result;
}

// The same, trimmed after every word, so that empty words leave no blanks behind.
UnicodeString JoinWordsTrimmed(const TArrayOfUnicodeStrings& Words, int First, int Last) {
  UnicodeString Result;
  for (int I = First; I <= Last; ++I) Result = Trim(Result + u" " + Words[I]);
  return Result;
}

// The postcode S stands for, or "" when S is none.
UnicodeString TestZipCode(const UnicodeString& S) {
  auto DigitsFrom = [&S](std::size_t From) {
    for (std::size_t I = From; I < S.size(); ++I)
      if (!IsDigitCode(S[I])) return false;
    return true;
  };
  if (S.size() == 4 && DigitsFrom(0)) return S;
  if (S.size() == 7 && !IsDigitCode(S[0]) && DigitsFrom(2)) return UpperCase(S);
  if (S.size() == 8 && !IsDigitCode(S[0]) && S[2] == u' ' && DigitsFrom(3))
    return UpperCase(S.substr(0, 2) + S.substr(3));
  return UnicodeString();
}

// The qualifier row of a word, or -1. A word that byte text cannot hold would reach the table
// as the empty byte string and pass for "no qualifier" (row 0), losing the word; it is no
// qualifier at all.
int QualifierOfWord(const UnicodeString& Word) {
  const AnsiString Bytes(Word);
  if (Bytes.IsEmpty() && !Word.empty()) return -1;
  return MatchRoadStreetQual(Bytes);
}

void SplitLine1(const UnicodeString& Line, UnicodeString& StreetNoPart, UnicodeString& StreetName,
                UnicodeString& StreetType) {
  UnicodeString D = UpperCase(Trim(Line));
  while (D.size() > 1 && EndsAClause(D.back())) D.pop_back();
  const TArrayOfUnicodeStrings Words = Rowmill::GetArrayFromString(D, u' ', false, true, false);
  const int N = Words.Length();
  if (N == 0) return;

  int NameEnd = N - 1;  // index of the street name's last word
  const int TypeRow = MatchRoadStreet(Words[N - 1], false);
  if (TypeRow >= 0) {
    StreetType = Trim(CAveRoadArray[TypeRow]);
    NameEnd = N - 2;
  } else if (N >= 2) {
    const int Row = MatchRoadStreet(Words[N - 2], false);
    if (Row >= 0) {
      const int Qualifier = QualifierOfWord(Words[N - 1]);
      if (Qualifier >= 0) {
        StreetType = CAveRoadArray[Row] + u" " + Trim(CAveRoadQual[Qualifier]);
        NameEnd = N - 3;
      }
    }
  }
  if (NameEnd < 0) return;  // the line held only the street type

  // The name's last word is never taken as the number, even when it holds a digit.
  int NumberEnd = -1;
  for (int I = NameEnd - 1; I >= 0; --I) {
    if (HoldsDigit(Words[I])) {
      NumberEnd = I;
      break;
    }
  }
  StreetNoPart = Trim(JoinWords(Words, 0, NumberEnd));
  StreetName = Trim(JoinWords(Words, NumberEnd + 1, NameEnd));
}

void SplitLine2(const UnicodeString& Line, UnicodeString& Place, UnicodeString& Postcode) {
  const TArrayOfUnicodeStrings Parts =
      Rowmill::GetArrayFromString(UpperCase(Line), u',', false, true, false);
  if (Parts.Length() > 0) {
    const UnicodeString Zip = TestZipCode(Parts[Parts.High()]);
    if (!Zip.empty()) {
      Postcode = Zip;
      Place = Trim(JoinWords(Parts, 0, Parts.High() - 1));
      return;
    }
  }

  // No comma before the postcode: commas count as blanks, and ", " leaves an empty word, which
  // keeps two blanks in the place to mark where the comma stood.
  const UnicodeString Spaced =
      UpperCase(Platform::StringReplace(Trim(Line), u",", u" ", {Platform::rfReplaceAll}));
  const TArrayOfUnicodeStrings Words =
      Rowmill::GetArrayFromString(Spaced, u' ', false, false, false);
  const int N = Words.Length();
  int PlaceEnd = N;  // index of the postcode's first word, N when there is none
  UnicodeString Zip;
  if (N >= 2) {
    Zip = TestZipCode(Words[N - 1]);
    if (!Zip.empty()) {
      PlaceEnd = N - 1;
    } else if (N >= 4) {
      Zip = TestZipCode(Words[N - 2] + u" " + Words[N - 1]);
      if (!Zip.empty()) PlaceEnd = N - 2;
    }
  }
  UnicodeString Text;
  for (int I = 0; I < PlaceEnd; ++I) Text += Words[I] + u" ";
  Place = Trim(Text);
  Postcode = Zip;
}

// The shared work of both forms of ReconstructFullAddress. The first line loses trailing
// punctuation only while it is longer than MinFirstLine characters.
void SplitFullAddress(const UnicodeString& Address, UnicodeString& FirstLine, UnicodeString& Place,
                      UnicodeString& Postcode, std::size_t MinFirstLine) {
  const UnicodeString T = InsertCharAfterChars(Address, TSysCharSet{',', ';'}, u' ', true);
  const TArrayOfUnicodeStrings Words = Rowmill::GetArrayFromString(T, u' ', false, true, false);
  const int N = Words.Length();
  if (N == 0) return;

  // K is the first line's last word. NextComma moves it left to the nearest word that ends a
  // clause, or to the first word.
  int K = N;
  auto NextComma = [&] {
    if (K > 0) --K;
    while (K > 0 && (Words[K].empty() || !EndsAClause(Words[K].back()))) --K;
  };
  NextComma();
  if (Postcode.empty() && K == N - 1) NextComma();
  // "..., Springfield, NT": a trailing state code does not end the first line.
  if (N >= 3 && K == N - 2 && Words[N - 1].size() == 2) NextComma();
  if (K <= 1) {
    for (int I = N - 1; I >= K; --I) {
      if (MatchRoadStreet(Words[I], false) >= 0) {
        K = I;
        break;
      }
    }
  }

  UnicodeString Locality = JoinWordsTrimmed(Words, K + 1, N - 1);
  if (!Postcode.empty() && Platform::Pos(Postcode, Locality) == 0) {
    if (!Locality.empty() && Locality.back() != u',')
      Locality = Trim(Locality + u", " + Postcode);
    else
      Locality = Trim(Locality + u" " + Postcode);
  }
  FirstLine = Trim(JoinWords(Words, 0, K));
  ReConstructAddressLine2(Locality, Place, Postcode);

  // Two blanks in the place mark a comma that did not end the first line: what stands before
  // them belongs to the first line.
  const std::size_t Gap = Place.find(u"  ");
  if (Gap != UnicodeString::npos) {
    FirstLine += u" " + Trim(Place.substr(0, Gap + 1));
    Place = Trim(Place.substr(Gap + 1));
  }
  while (FirstLine.size() > MinFirstLine && EndsAClause(FirstLine.back())) FirstLine.pop_back();
}

}  // namespace

// These are tolerant readers of typed text: a failure inside (there is none by design) must
// not reach the caller, who keeps the outputs as far as they were set.

void ReConstructAddressLine1(const UnicodeString& Line, UnicodeString& StreetNoPart,
                             UnicodeString& StreetName, UnicodeString& StreetType) {
  StreetNoPart.clear();
  StreetName.clear();
  StreetType.clear();
  if (Line.empty()) return;
  // A tolerant reader: the library's own errors leave the outputs as far as they were set.
  // Anything else (running out of memory) is no answer to give the caller, and passes.
  try {
    SplitLine1(Line, StreetNoPart, StreetName, StreetType);
  } catch (const Platform::Exception&) {
  }
}

void ReConstructAddressLine1(const UnicodeString& Line, AnsiString& StreetNoPart,
                             AnsiString& StreetName, AnsiString& StreetType) {
  UnicodeString NoPart, Name, Type;
  ReConstructAddressLine1(Line, NoPart, Name, Type);
  StreetNoPart = AnsiString(NoPart);
  StreetName = AnsiString(Name);
  StreetType = AnsiString(Type);
}

void ReConstructAddressLine2(const UnicodeString& Line, UnicodeString& Place,
                             UnicodeString& Postcode) {
  Place.clear();
  Postcode.clear();
  if (Line.empty()) return;
  try {
    SplitLine2(Line, Place, Postcode);
  } catch (const Platform::Exception&) {
  }
}

void ReConstructAddressLine2(const AnsiString& Line, AnsiString& Place, AnsiString& Postcode) {
  UnicodeString PlaceText, PostcodeText;
  ReConstructAddressLine2(Line.ASString(), PlaceText, PostcodeText);
  Place = AnsiString(PlaceText);
  Postcode = AnsiString(PostcodeText);
}

void ReconstructFullAddress(const UnicodeString& Address, UnicodeString& FirstLine,
                            UnicodeString& Place, UnicodeString& Postcode) {
  try {
    SplitFullAddress(Address, FirstLine, Place, Postcode, 1);
  } catch (const Platform::Exception&) {
  }
}

void ReconstructFullAddress(const AnsiString& Address, AnsiString& FirstLine, AnsiString& Place,
                            AnsiString& Postcode) {
  // Bytes become text one for one and back, so outputs the split leaves alone come back as
  // they were.
  UnicodeString FirstLineText = FirstLine.ASString();
  UnicodeString PlaceText = Place.ASString();
  UnicodeString PostcodeText = Postcode.ASString();
  try {
    SplitFullAddress(Address.ASString(), FirstLineText, PlaceText, PostcodeText, 2);
  } catch (const Platform::Exception&) {
  }
  FirstLine = AnsiString(FirstLineText);
  Place = AnsiString(PlaceText);
  Postcode = AnsiString(PostcodeText);
}

bool IsValidAustralianStateTeritory(const UnicodeString& Name) {
  return Rowmill::InArray(CAustralianStates, Name, false);
}

bool IsValidAustralianCapital(const UnicodeString& Name) {
  return Rowmill::InArray(CAustralianCapitals, Name, false);
}

}  // namespace Textloom
