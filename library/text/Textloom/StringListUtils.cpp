/*
 * Helpers that compare, wrap, copy and trim the lines of string lists, changing the given list in
 * place. They hold no state between calls.
 */
#include "Textloom/StringListUtils.h"

#include <vector>

namespace Textloom {
namespace {

bool IsBlankLine(const UnicodeString& Line) { return Platform::Trim(Line).empty(); }

}  // namespace

int ListCompareAsciiOrder(Platform::TStringList& List, int Index1, int Index2) {
  return Platform::CompareStr(List.Get(Index1), List.Get(Index2));
}

void WrapListText(Platform::TStrings& List, const TSysCharSet& Separators, std::uint8_t MaxLength) {
  std::vector<UnicodeString> Items;
  Items.reserve(static_cast<std::size_t>(List.Count()));
  // The lines are copied out first because the list is cleared and then refilled with the pieces.
  for (int I = 0; I < List.Count(); ++I) Items.push_back(List.Get(I));
  List.Clear();
  const std::size_t Max = MaxLength;
  for (UnicodeString& S : Items) {
    // A piece of no characters would leave the item as it was, for ever.
    while (Max > 0 && S.size() > Max) {
      // S[J] is the first character after a piece of J characters, so a separator starts the next
      // piece: "ab cd" with a blank as separator and Max 3 gives "ab" and " cd". Without a
      // separator at 1 to Max the cut falls at Max.
      std::size_t J = Max;
      while (J >= 1 && !Separators.Contains(S[J])) --J;
      if (J == 0) J = Max;
      List.Add(S.substr(0, J));
      S.erase(0, J);
    }
    List.Add(S);
  }
}

void CopyStringsOnly(Platform::TObject* Destination, const Platform::TStrings* Source) {
  if (Source == nullptr) return;
  // The cast gives nullptr for a missing destination as well as for an object that is no TStrings.
  auto* Target = dynamic_cast<Platform::TStrings*>(Destination);
  if (Target == nullptr) return;
  // Counted first: copying a list into itself adds each string once.
  const int Count = Source->Count();
  for (int I = 0; I < Count; ++I) Target->Add(Source->Get(I));
}

void TrimLeadingAndTrailingBlankLines(Platform::TStrings& List) {
  while (List.Count() > 0 && IsBlankLine(List.Get(0))) List.Delete(0);
  int Last = List.Count() - 1;
  if (List.Count() >= 2) {
    while (Last > 0 && IsBlankLine(List.Get(Last))) --Last;
  }
  while (List.Count() > Last + 1) List.Delete(List.Count() - 1);
}

}  // namespace Textloom
