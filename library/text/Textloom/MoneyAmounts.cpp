#include "Textloom/MoneyAmounts.h"

#include <cmath>
#include <limits>

#include "Bytewell/AnsiString.h"
#include "Platform/Exception.h"
#include "Platform/FormatFloat.h"
#include "Platform/StrToFloat.h"
#include "Textloom/RoundHalfEven.h"

namespace Textloom {
namespace {

// A literal "$", thousands separators, at least one integer digit, exactly two decimals.
constexpr const char16_t* MoneyFormat = u"\"$\",0.00";

// An amount above this is not negative: it shows as $0.00 once rounded to cents.
constexpr double NegativeBelow = -0.005;

bool IsDigit(WideChar C) { return C >= u'0' && C <= u'9'; }

// Makes the ',' at Index the decimal point: every '.' before it was a thousands separator.
void CommaAsPoint(UnicodeString& T, std::size_t Index) {
  for (WideChar& C : T)
    if (C == u'.') C = u',';
  T[Index] = u'.';
}

}  // namespace

UnicodeString DollarAmount(double Amount, bool& Positive) {
  Positive = Amount > NegativeBelow;
  const UnicodeString Text = Platform::FormatFloat(MoneyFormat, std::fabs(Amount));
  return Positive ? Text : u"(" + Text + u")";
}

UnicodeString DollarAmount(double Amount) {
  bool Positive = true;
  return DollarAmount(Amount, Positive);
}

UnicodeString DollarAmountPadded(double Amount, int Width) {
  bool Positive = true;
  UnicodeString Text = DollarAmount(Amount, Positive);
  // Characters before the decimal separator: all but it and the two decimals (and the ")").
  int Before = static_cast<int>(Text.size()) - 3 - (Positive ? 0 : 1);
  if (Before < Width) Text.insert(0, static_cast<std::size_t>(Width - Before), u' ');
  return Text;
}

double RealFromDollarAmount(const UnicodeString& Text, const UnicodeString& Locale) {
  Platform::TFormatSettings Settings = Platform::TFormatSettings::Create(Locale);
  UnicodeString T = Platform::Trim(Text);
  if (Settings.DecimalSeparator != u'.') T = ConvertToGBFloatFormat(T, Settings);
  const std::size_t L = T.size();
  if (L >= 4 && T[L - 3] == u',') CommaAsPoint(T, L - 3);  // "1.234,56"
  if (L >= 3 && T[L - 2] == u',') CommaAsPoint(T, L - 2);  // "1,5"

  UnicodeString R;
  std::size_t Limit = L;  // characters after this 1-based position are skipped
  bool PointSeen = false;
  for (std::size_t Position = 1; Position <= L && Position <= Limit; ++Position) {
    const WideChar C = T[Position - 1];
    if (C == u'(' && R.empty()) {
      // A negative amount in parentheses; "(5)" is too short to count as one.
      const std::size_t Close = T.find(u')');
      if (Close != UnicodeString::npos && Close + 1 > Position + 2) {
        R = u"-";
        Limit = Close;  // the ')' and what follows it are skipped
      }
    } else if ((C == u'+' || C == u'-') && R.empty()) {
      R = C;
    } else if (C == u'.') {
      if (PointSeen) continue;
      PointSeen = true;
      R += u'.';
      // "12,34." was typed with the comma as the point: the point moves two places left.
      if (R.size() >= 3 && Position >= 4 && T[Position - 4] == u',') {
        const std::size_t N = R.size();
        R[N - 1] = R[N - 2];
        R[N - 2] = R[N - 3];
        R[N - 3] = u'.';
      }
    } else if (IsDigit(C)) {
      R += C;
    }
  }
  if (R.empty()) return 0;
  return Platform::StrToFloat(R, Settings);
}

std::int32_t CentsFromDollarAmount(const UnicodeString& Text) {
  const double Cents = RoundHalfEven(RealFromDollarAmount(Text, u"") * 100);
  if (!(Cents >= std::numeric_limits<std::int32_t>::min() &&
        Cents <= std::numeric_limits<std::int32_t>::max()))
    throw Platform::ERangeError("Range check error");
  return static_cast<std::int32_t>(Cents);
}

UnicodeString ConvertToGBFloatFormat(const UnicodeString& Text,
                                     Platform::TFormatSettings& Settings) {
  const WideChar Thousands = Settings.ThousandSeparator;
  const WideChar Decimal = Settings.DecimalSeparator;
  UnicodeString Result = Text;
  for (WideChar& C : Result)
    if (C == Thousands) C = u' ';
  for (WideChar& C : Result)
    if (C == Decimal) C = u'.';
  Settings = Platform::TFormatSettings::Create(u"en-GB");
  return Result;
}

Rowmill::TArrayOfAnsiStrings FormatCurrencyStringArray(const Rowmill::TArrayOfReal& Amounts) {
  Rowmill::TArrayOfAnsiStrings Result;
  Result.SetLength(Amounts.Length());
  for (int I = 0; I < Amounts.Length(); ++I)
    Result[I] = Bytewell::AnsiString(DollarAmount(Amounts[I]));
  return Result;
}

Rowmill::TTwoDArrayOfAnsiString FormatCurrencyStringArray(
    const Rowmill::TTwoDArrayofReal& Amounts) {
  Rowmill::TTwoDArrayOfAnsiString Result;
  Result.SetLength(Amounts.Length());
  for (int I = 0; I < Amounts.Length(); ++I) Result[I] = FormatCurrencyStringArray(Amounts[I]);
  return Result;
}

}  // namespace Textloom
