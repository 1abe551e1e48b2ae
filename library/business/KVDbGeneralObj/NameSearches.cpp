// The name search of the address database, over an application's name index whose keys begin
// with the upper-case family name, a blank and the given names, and are split into fields at
// the application's separator: the field after the first holds an alternative given name, and
// one column the familiar name.
//
// As in the address search, a typed name that has no equal key lies between two neighbours,
// and the characters it shares with them say how much of it names stored persons; within the
// given name a neighbour's alternative given name counts as well as its own.

#include <algorithm>
#include <memory>
#include <string>

#include "KVDbGeneralObj/ByteTextHelpers.h"
#include "KVDbGeneralObj/TAddressDb.h"
#include "Rowmill/ArrayTokenizers.h"
#include "Sharevault/TKVSupIndexRef.h"
#include "Tallyrack/TKVStringPtrList.h"
#include "Textloom/CaseFreeSearch.h"
#include "Textloom/Names.h"

namespace KVDbGeneralObj {

namespace {

// Folds a to z only; other bytes are compared as they are, whatever the locale.
char FoldedName(Bytewell::AnsiChar C) {
  const char Byte = static_cast<char>(C.FData);
  return (Byte >= 'a' && Byte <= 'z') ? static_cast<char>(Byte - 'a' + 'A') : Byte;
}

// Character I (1-based) of A equals C, ignoring ASCII case; False past A's end.
bool CharIs(const AnsiString& A, int I, Bytewell::AnsiChar C) {
  return I >= 1 && I <= A.Length() && FoldedName(A[I - 1]) == FoldedName(C);
}

bool StartsNoCase(const AnsiString& Text, const AnsiString& Prefix) {
  if (Text.Length() < Prefix.Length()) return false;
  for (int I = 1; I <= Prefix.Length(); ++I) {
    if (!CharIs(Text, I, Prefix[I - 1])) return false;
  }
  return true;
}

// A column the entry lacks, or a negative one, reads as an empty field, so callers need no bounds
// check.
AnsiString FieldOf(const AnsiString& Entry, Bytewell::AnsiChar Sep, int Column) {
  const Rowmill::TArrayOfAnsiStrings Fields =
      Rowmill::GetArrayFromString(Entry, Sep, true, true, false);
  return Column >= 0 && Column < Fields.Length() ? Fields[Column] : AnsiString();
}

AnsiString EntryOf(const Tallyrack::TKVStringPtrList& List, int Index) {
  return Sharevault::KeyFromListText(List.Get(Index));
}

bool IsLowerLetter(Bytewell::AnsiChar C) { return C.FData >= 'a' && C.FData <= 'z'; }

}  // namespace

// Deletes from AList the rows that fit neither the given name nor the familiar name, or whose key
// does not begin with ASurname. An empty ASurname restricts nothing, but an empty AGivenName or a
// negative column empties the list.
void TAddressDb::FilterNameRows(Tallyrack::TKVStringPtrList& AList, const AnsiString& ASurname,
                                int AFamiliarNameCol, Bytewell::AnsiChar AIndexSep,
                                const AnsiString& AGivenName) {
  // Backwards, so that a deletion does not shift the rows still to be visited.
  for (int I = AList.Count() - 1; I >= 0; --I) {
    const AnsiString Entry = EntryOf(AList, I);
    bool Passes = !AGivenName.IsEmpty() && AFamiliarNameCol >= 0;
    if (Passes) {
      // The leading blank ties the match to the start of a word after the family name: "J" fits
      // "SMITH John" here, while "SMITH Robert" passes only through a familiar name such as Jim.
      const int At = Textloom::PosNoCase(" " + AGivenName, FieldOf(Entry, AIndexSep, 0));
      Passes = At > 2 || StartsNoCase(FieldOf(Entry, AIndexSep, AFamiliarNameCol), AGivenName);
    }
    if (Passes && !ASurname.IsEmpty()) Passes = StartsNoCase(Entry, ASurname);
    if (!Passes) AList.Delete(I);
  }
}

bool TAddressDb::SearchNames(Sharevault::TIndexRef AIndexRef, Bytewell::AnsiChar AIndexSep,
                             int APreferedArraySize, AnsiString& ASurname, AnsiString& AGivenName,
                             int& AMatchChars, Rowmill::TTwoDArrayOfAnsiString& AOutStrgArray,
                             Rowmill::TArrayofInteger& AOutArrayOfDbIndexRefs,
                             int AFamiliarNameCol) {
  // Without an index in the slot the names and outputs stay as the caller passed them.
  const Sharevault::TKVSupIndexKeyListSnapshot Keys = SecondaryIndexStringList(AIndexRef, false);
  if (Keys == nullptr) return false;
  // A private copy, because filter mode deletes rows from it. It is sorted without regard to case
  // for Find, and accepts duplicates so that persons with equal keys all stay listed.
  Tallyrack::TKVStringPtrList List;
  List.SetSorted(true);
  List.SetCaseSensitive(false);
  List.SetDuplicates(Platform::dupAccept);
  for (int I = 0; I < Keys->Count(); ++I) List.AddObject(Keys->Get(I), Keys->GetItemPointer(I));
  const int Count = List.Count();

  // The caller gets the normalised names back: " smith " becomes SMITH and "j" becomes J.
  ASurname = UpperA(TrimA(ASurname));
  AGivenName = AnsiString(Textloom::Capitalize(TrimA(AGivenName).UnCompressedToUnicode()));
  AMatchChars = 0;
  const int SurnameLength = ASurname.Length();
  const AnsiString Key = ASurname + " " + AGivenName;
  const int Full = Key.Length();

  int Position = 0;
  if (!ASurname.IsEmpty()) {
    // An equal key counts in full. Otherwise Position is where Key would be inserted, between its
    // two neighbours.
    if (List.Find(Sharevault::KeyListText(Key), Position)) {
      AMatchChars = EntryOf(List, Position).Length();
    } else {
      while (Position < Count && EntryOf(List, Position).Length() >= 2 &&
             IsLowerLetter(EntryOf(List, Position)[1])) {
        ++Position;
      }
      if (Position < Count) {
        const AnsiString Next = EntryOf(List, Position) + ("???" + std::string(58, 'm')).c_str();
        // Before the first entry there is no previous neighbour, so the next one stands in for
        // both.
        const AnsiString Previous = Position > 0 ? EntryOf(List, Position - 1) : Next;
        const AnsiString NextAlt = FieldOf(Next, AIndexSep, 1);
        const AnsiString PreviousAlt = FieldOf(Previous, AIndexSep, 1);
        int Matched = 0;
        bool NextFailed = false;
        bool PreviousFailed = false;
        // Counts the typed characters until both neighbours have failed; a neighbour that has
        // failed once stays failed. "SMITH Mary" lies between John and Mary: five surname letters
        // and the blank agree, then M fails against John and Johnny, and Mary has no alternative
        // name, which leaves 6.
        while (!(NextFailed && PreviousFailed) && Previous.Length() > Matched) {
          ++Matched;
          const Bytewell::AnsiChar Typed = Key[Matched - 1];
          if (Matched <= SurnameLength) {
            if (!CharIs(Next, Matched, Typed)) NextFailed = true;
            if (!CharIs(Previous, Matched, Typed)) PreviousFailed = true;
          } else if (Matched == SurnameLength + 1) {
            if (!CharIs(Previous, Matched, ' ')) NextFailed = PreviousFailed = true;
          } else {
            // G is the 1-based place within the given name. A neighbour whose alternative name is
            // shorter than G fails even if its own given name still agrees.
            const int G = Matched - SurnameLength - 1;
            if (G > PreviousAlt.Length() ||
                (!CharIs(Previous, Matched, Typed) && !CharIs(PreviousAlt, G, Typed))) {
              PreviousFailed = true;
            }
            if (G > NextAlt.Length()) {
              NextFailed = true;
            } else if (G <= PreviousAlt.Length() && !CharIs(Next, Matched, Typed) &&
                       !CharIs(NextAlt, G, Typed)) {
              NextFailed = true;
            }
          }
          // The character on which the second neighbour failed was already counted, so it is taken
          // off again.
          if (NextFailed && PreviousFailed && Matched - 1 < Full) --Matched;
          if (Matched >= Full) {
            // Without a given name the blank after the surname is never counted.
            if (Full == SurnameLength + 1) --Matched;
            break;
          }
        }
        AMatchChars = Matched;
      }
    }
  }

  int First = Position;
  int Rows = 0;
  if (APreferedArraySize < 0) {
    // Row filtering needs the whole surname matched, or none typed; a partly matched surname falls
    // through to the prefix search.
    if (!AGivenName.IsEmpty() && (AMatchChars >= SurnameLength || ASurname.IsEmpty())) {
      FilterNameRows(List, ASurname, AFamiliarNameCol, AIndexSep, AGivenName);
      First = 0;
      Rows = List.Count();
    } else if (AMatchChars >= 1) {
      // Rows are the run of neighbouring keys sharing the matched characters: "SMI" matches 3 and
      // lists the four SMITH keys. The entry just before Position can share them too, so the run
      // may start there.
      const AnsiString Prefix = Bytewell::Copy(Key + "        ", 1, AMatchChars);
      if (First > 0 && StartsNoCase(EntryOf(List, First - 1), Prefix)) --First;
      while (First + Rows < Count && StartsNoCase(EntryOf(List, First + Rows), Prefix)) ++Rows;
    }
  } else {
    // Near the end the window moves back to keep its size: 3 rows of 6 keys start at 3. Otherwise,
    // fewer than one matched given-name character starts it two keys early, and a longer match
    // centres it: for size 3, First stays at Position.
    if (First + APreferedArraySize > Count) {
      First = Count - APreferedArraySize;
    } else if (AMatchChars < SurnameLength + 2) {
      First -= 2;
    } else {
      First = First + 1 - APreferedArraySize / 2;
    }
    // A window larger than the list would start below zero; it is cut to the keys there are.
    First = std::max(0, First);
    Rows = std::min(APreferedArraySize, Count);
    Rows = std::max(0, std::min(Rows, Count - First));
  }

  AOutStrgArray.SetLength(Rows);
  AOutArrayOfDbIndexRefs.SetLength(Rows);
  bool Result = false;
  const AnsiString Whole = ASurname + " " + AGivenName;
  for (int J = 0; J < Rows; ++J) {
    const AnsiString Entry = EntryOf(List, First + J);
    AOutArrayOfDbIndexRefs[J] = List.GetItemPointer(First + J).AsInteger();
    AOutStrgArray[J] = Rowmill::GetArrayFromString(Entry, AIndexSep, true, true, false);
    // Each row overwrites Result, so it tells about the last row alone: "SMITH J" listing John and
    // then Robert gives false. With no given name Whole ends in a blank, so a partial surname
    // gives false too.
    Result = AOutStrgArray[J].Length() > 0 && StartsNoCase(AOutStrgArray[J][0], Whole);
  }
  return Result;
}

}  // namespace KVDbGeneralObj
