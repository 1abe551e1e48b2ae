/*
 * Splits a street-number text into unit, number and leftover in one pass from right to left, and
 * compares two texts by the first two parts. The pass has two states: it collects the number until
 * a separator follows it, then sorts what remains into unit and leftover.
 */
#include "Textloom/StreetNumbers.h"

#include <string>
#include <string_view>

namespace Textloom {
namespace {

using Bytewell::AnsiString;

bool IsDigit(char C) { return C >= '0' && C <= '9'; }
bool IsCapital(char C) { return C >= 'A' && C <= 'Z'; }
// The cast matters where char is signed: byte 0xE9 would be negative there and pass as a control
// character.
bool IsBlankOrControl(char C) { return static_cast<unsigned char>(C) <= 32; }

std::string_view TrimBytes(std::string_view S) {
  while (!S.empty() && IsBlankOrControl(S.front())) S.remove_prefix(1);
  while (!S.empty() && IsBlankOrControl(S.back())) S.remove_suffix(1);
  return S;
}

}  // namespace

void ReconstructUnitStreetNo(const AnsiString& Text, AnsiString& Leftover, AnsiString& UnitNo,
                             AnsiString& StreetNo) {
  const AnsiString Upper = Text.UpperCase();
  // U points into the bytes of Upper, so Upper has to live as long as U is used.
  const std::string_view U = TrimBytes(Upper.View());
  // Built back to front: each character read is put in front of its part.
  std::string Number;
  std::string Unit;
  std::string Rest;
  // Limit moves left with each far-right separator, so I < Limit holds only once a number
  // character was read. In "23 /" it goes from 4 to 3 to 2, and then "23" is collected.
  std::size_t Limit = U.size();
  bool BeforeNumber = false;
  for (std::size_t I = U.size(); I >= 1; --I) {  // I is the 1-based position of C
    const char C = U[I - 1];
    if (!BeforeNumber) {
      if (C == '-' || IsDigit(C) || IsCapital(C)) {
        Number.insert(Number.begin(), C);
      } else if (I < Limit) {
        BeforeNumber = true;
      } else {
        // A separator at the far right ("23/") ends nothing yet.
        Limit = I - 1;
      }
    } else if (IsDigit(C) && Rest.empty()) {
      Unit.insert(Unit.begin(), C);
    } else if (C == ' ' || C == '-' || IsDigit(C) || IsCapital(C)) {
      Rest.insert(Rest.begin(), C);
    }
    // Forgetting a lone blank keeps the unit open: in "5 / 23" the blank before "/" would
    // otherwise send the 5 to Rest.
    if (Rest == " ") Rest.clear();
  }
  Leftover = AnsiString(TrimBytes(Rest));
  UnitNo = AnsiString(std::string_view(Unit));
  StreetNo = AnsiString(std::string_view(Number));
}

bool MatchStreetNo(const AnsiString& A, const AnsiString& B) {
  AnsiString LeftoverA, UnitA, NumberA;
  AnsiString LeftoverB, UnitB, NumberB;
  ReconstructUnitStreetNo(A, LeftoverA, UnitA, NumberA);
  ReconstructUnitStreetNo(B, LeftoverB, UnitB, NumberB);
  return UnitA == UnitB && NumberA == NumberB;
}

}  // namespace Textloom
