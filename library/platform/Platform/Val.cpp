#include "Platform/Val.h"

#include <charconv>
#include <string>

#include "Platform/HexDigit.h"

namespace Platform {
namespace {

bool IsDecimalDigit(char16_t C) { return C >= u'0' && C <= u'9'; }

// 1-based position of index I, the form callers get.
int PositionOf(std::size_t I) { return static_cast<int>(I) + 1; }

}  // namespace

void Val(std::u16string_view S, std::int32_t& Value, int& Code) {
  std::size_t I = 0;
  while (I < S.size() && S[I] == u' ') ++I;
  bool Negative = false;
  if (I < S.size() && (S[I] == u'-' || S[I] == u'+')) Negative = S[I++] == u'-';
  int Base = 10;
  if (I < S.size() && S[I] == u'$') {
    Base = 16;
    ++I;
  } else if (I + 1 < S.size() && S[I] == u'0' && (S[I + 1] == u'x' || S[I + 1] == u'X')) {
    Base = 16;
    I += 2;
  }
  // Hex may spell the full 32-bit pattern ("$FFFFFFFF" is -1), as StrToInt allows.
  const std::int64_t Limit = Base == 16 ? 0xFFFFFFFFll : (Negative ? 0x80000000ll : 0x7FFFFFFFll);
  std::int64_t Magnitude = 0;
  const std::size_t FirstDigit = I;
  for (; I < S.size(); ++I) {
    const int Digit = HexDigitValue(S[I]);
    if (Digit < 0 || Digit >= Base) break;
    const std::int64_t Next = Magnitude * Base + Digit;
    if (Next > Limit) break;
    Magnitude = Next;
  }
  if (Negative) Magnitude = -Magnitude;
  Value = static_cast<std::int32_t>(static_cast<std::uint32_t>(Magnitude));
  // No digit at all is refused at the place the first digit was due (past the end for "" or "-").
  Code = (I == S.size() && I > FirstDigit) ? 0 : PositionOf(I);
}

void Val(std::u16string_view S, double& Value, int& Code) {
  std::size_t I = 0;
  while (I < S.size() && S[I] == u' ') ++I;
  const std::size_t Start = I;
  if (I < S.size() && (S[I] == u'-' || S[I] == u'+')) ++I;
  const std::size_t MantissaStart = I;
  std::size_t Digits = 0;
  while (I < S.size() && IsDecimalDigit(S[I])) ++I, ++Digits;
  if (I < S.size() && S[I] == u'.') {
    ++I;
    while (I < S.size() && IsDecimalDigit(S[I])) ++I, ++Digits;
  }
  if (Digits == 0) {
    // Nothing numeric: refuse at the first digit that was due.
    Value = 0;
    Code = PositionOf(MantissaStart);
    return;
  }
  const std::size_t MantissaEnd = I;
  std::size_t End = I;
  long Exponent = 0;
  if (I < S.size() && (S[I] == u'e' || S[I] == u'E')) {
    std::size_t J = I + 1;
    bool ExponentNegative = false;
    if (J < S.size() && (S[J] == u'-' || S[J] == u'+')) ExponentNegative = S[J++] == u'-';
    if (J < S.size() && IsDecimalDigit(S[J])) {
      // Capped: anything this large is out of range whatever the mantissa says.
      for (; J < S.size() && IsDecimalDigit(S[J]); ++J) {
        if (Exponent < 1000000) Exponent = Exponent * 10 + (S[J] - u'0');
      }
      if (ExponentNegative) Exponent = -Exponent;
      End = J;
    }
    // An 'e' without exponent digits is not used: the number ends before it.
  }
  Code = End == S.size() ? 0 : PositionOf(End);

  std::string Ascii;
  Ascii.reserve(End - Start);
  // Only ASCII digits, signs, '.' and 'e' lie in Start..End. from_chars takes no leading '+'.
  for (std::size_t K = S[Start] == u'+' ? Start + 1 : Start; K < End; ++K) {
    Ascii += static_cast<char>(S[K]);
  }
  double Parsed = 0;
  if (std::from_chars(Ascii.data(), Ascii.data() + Ascii.size(), Parsed).ec ==
      std::errc::result_out_of_range) {
    // Out of range is either underflow (a value too close to 0: read as 0) or overflow (refused
    // from its first character). The order of the first significant digit plus the exponent
    // tells which.
    long IntDigits = 0;
    for (std::size_t K = MantissaStart; K < MantissaEnd && IsDecimalDigit(S[K]); ++K) ++IntDigits;
    long Order = 0, Index = 0;
    for (std::size_t K = MantissaStart; K < MantissaEnd; ++K) {
      if (S[K] == u'.') continue;
      if (S[K] != u'0') {
        Order = IntDigits - 1 - Index;
        break;
      }
      ++Index;
    }
    Value = 0;
    if (Order + Exponent > 0) Code = PositionOf(Start);
    return;
  }
  Value = Parsed;
}

}  // namespace Platform
