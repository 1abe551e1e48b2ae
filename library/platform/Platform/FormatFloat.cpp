#include "Platform/FormatFloat.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace Platform {
namespace {

// One section of a pattern, split into the literal pieces and placeholders it is written from.
struct TSection {
  std::u16string_view Text;
  int IntegerPlaceholders = 0;  // '0' and '#' before the point
  int MinIntegerDigits = 0;     // from the first '0' before the point to the point
  int DecimalPlaceholders = 0;  // '0' and '#' after the point
  int MinDecimals = 0;          // up to the last '0' after the point
  bool Thousands = false;
};

// Splits at ';' outside quoted text; at most three sections.
std::vector<std::u16string_view> SplitSections(std::u16string_view Format) {
  std::vector<std::u16string_view> Sections;
  std::size_t Start = 0;
  char16_t Quote = 0;
  for (std::size_t I = 0; I < Format.size(); ++I) {
    const char16_t C = Format[I];
    if (Quote != 0) {
      if (C == Quote) Quote = 0;
    } else if (C == u'"' || C == u'\'') {
      Quote = C;
    } else if (C == u';' && Sections.size() < 2) {
      Sections.push_back(Format.substr(Start, I - Start));
      Start = I + 1;
    }
  }
  Sections.push_back(Format.substr(Start));
  return Sections;
}

TSection Analyse(std::u16string_view Text) {
  TSection Section;
  Section.Text = Text;
  bool AfterPoint = false;
  bool SeenZero = false;
  char16_t Quote = 0;
  for (const char16_t C : Text) {
    if (Quote != 0) {
      if (C == Quote) Quote = 0;
      continue;
    }
    switch (C) {
      case u'"':
      case u'\'':
        Quote = C;
        break;
      case u'.':
        AfterPoint = true;
        break;
      case u',':
        if (!AfterPoint) Section.Thousands = true;
        break;
      case u'0':
      case u'#':
        if (AfterPoint) {
          ++Section.DecimalPlaceholders;
          if (C == u'0') Section.MinDecimals = Section.DecimalPlaceholders;
        } else {
          ++Section.IntegerPlaceholders;
          if (C == u'0') SeenZero = true;
          if (SeenZero) ++Section.MinIntegerDigits;
        }
        break;
      default:
        break;
    }
  }
  return Section;
}

// The absolute value as decimal digits: Integer holds the integer part without leading zeros
// ("" for zero), Fraction exactly Decimals digits, rounded half away from zero on the
// 15-significant-digit reading of the value.
void Digits(double Value, int Decimals, std::string& Integer, std::string& Fraction) {
  Integer.clear();
  Fraction.assign(static_cast<std::size_t>(Decimals), '0');
  Value = std::fabs(Value);
  if (Value == 0) return;
  char Buffer[64];
  const auto Written =
      std::to_chars(Buffer, Buffer + sizeof Buffer, Value, std::chars_format::scientific, 14);
  const std::string Text(Buffer, Written.ptr);  // d.dddddddddddddde[+-]xx
  const std::size_t E = Text.find('e');
  const std::string Significant = Text.substr(0, 1) + Text.substr(2, E - 2);
  const int Exponent = std::atoi(Text.c_str() + E + 1);
  // All the digits, with the point after the first PointAt of them.
  std::string All;
  std::size_t PointAt;
  if (Exponent >= 0) {
    All = Significant;
    PointAt = static_cast<std::size_t>(Exponent) + 1;
    if (All.size() < PointAt) All.append(PointAt - All.size(), '0');
  } else {
    All = "0" + std::string(static_cast<std::size_t>(-Exponent - 1), '0') + Significant;
    PointAt = 1;
  }
  const std::size_t Need = PointAt + static_cast<std::size_t>(Decimals);
  bool RoundUp = false;
  if (All.size() > Need) {
    RoundUp = All[Need] >= '5';
    All.resize(Need);
  } else {
    All.append(Need - All.size(), '0');
  }
  if (RoundUp) {
    std::size_t I = All.size();
    for (;;) {
      if (I == 0) {
        All.insert(0, 1, '1');
        break;
      }
      --I;
      if (All[I] != '9') {
        ++All[I];
        break;
      }
      All[I] = '0';
    }
  }
  std::string& Kept = All;
  const std::size_t IntegerLength = Kept.size() - static_cast<std::size_t>(Decimals);
  Integer = Kept.substr(0, IntegerLength);
  Fraction = Kept.substr(IntegerLength);
  const std::size_t FirstNonZero = Integer.find_first_not_of('0');
  Integer = FirstNonZero == std::string::npos ? std::string() : Integer.substr(FirstNonZero);
}

std::u16string Write(const TSection& Section, double Value, const TFormatSettings& Settings) {
  std::string Integer, Fraction;
  Digits(Value, Section.DecimalPlaceholders, Integer, Fraction);
  // Optional decimals that are trailing zeros are not written.
  int Decimals = Section.DecimalPlaceholders;
  while (Decimals > Section.MinDecimals && Fraction[static_cast<std::size_t>(Decimals) - 1] == '0')
    --Decimals;
  if (static_cast<int>(Integer.size()) < Section.MinIntegerDigits)
    Integer.insert(0, static_cast<std::size_t>(Section.MinIntegerDigits) - Integer.size(), '0');

  std::u16string Result;
  const int IntegerCount = static_cast<int>(Integer.size());
  int IntegerSeen = 0;  // integer placeholders passed so far
  int DecimalSeen = 0;
  bool AfterPoint = false;
  char16_t Quote = 0;
  auto WriteIntegerDigit = [&](int Index) {  // Index into Integer, 0 = the leading digit
    Result += static_cast<char16_t>(Integer[static_cast<std::size_t>(Index)]);
    const int FromRight = IntegerCount - 1 - Index;
    if (Section.Thousands && FromRight > 0 && FromRight % 3 == 0)
      Result += Settings.ThousandSeparator;
  };
  for (const char16_t C : Section.Text) {
    if (Quote != 0) {
      if (C == Quote)
        Quote = 0;
      else
        Result += C;
      continue;
    }
    switch (C) {
      case u'"':
      case u'\'':
        Quote = C;
        break;
      case u'.':
        if (AfterPoint) break;
        AfterPoint = true;
        if (Decimals > 0) Result += Settings.DecimalSeparator;
        break;
      case u',':
        if (AfterPoint) Result += C;
        break;
      case u'0':
      case u'#':
        if (AfterPoint) {
          if (DecimalSeen < Decimals)
            Result += static_cast<char16_t>(Fraction[static_cast<std::size_t>(DecimalSeen)]);
          ++DecimalSeen;
        } else {
          // Placeholder k (from the left) stands for the digit IntegerPlaceholders - 1 - k
          // places from the right; the first one also writes every digit beyond them.
          const int FromRight = Section.IntegerPlaceholders - 1 - IntegerSeen;
          if (IntegerSeen == 0) {
            for (int Index = 0; Index < IntegerCount - FromRight - 1; ++Index)
              WriteIntegerDigit(Index);
          }
          const int Index = IntegerCount - 1 - FromRight;
          if (Index >= 0) WriteIntegerDigit(Index);
          ++IntegerSeen;
        }
        break;
      default:
        Result += C;
        break;
    }
  }
  return Result;
}

bool RoundsToZero(const TSection& Section, double Value) {
  std::string Integer, Fraction;
  Digits(Value, Section.DecimalPlaceholders, Integer, Fraction);
  return Integer.empty() && Fraction.find_first_not_of('0') == std::string::npos;
}

}  // namespace

std::u16string FormatFloat(std::u16string_view Format, double Value,
                           const TFormatSettings& Settings) {
  if (std::isnan(Value)) return u"NAN";
  if (std::isinf(Value)) return Value > 0 ? u"INF" : u"-INF";
  const std::vector<std::u16string_view> Sections = SplitSections(Format);
  const TSection First = Analyse(Sections[0]);
  if (RoundsToZero(First, Value)) {
    if (Sections.size() >= 3 && !Sections[2].empty())
      return Write(Analyse(Sections[2]), 0, Settings);
    return Write(First, 0, Settings);
  }
  if (Value < 0) {
    if (Sections.size() >= 2 && !Sections[1].empty())
      return Write(Analyse(Sections[1]), Value, Settings);
    return u"-" + Write(First, Value, Settings);
  }
  return Write(First, Value, Settings);
}

std::u16string FormatFloat(std::u16string_view Format, double Value) {
  return FormatFloat(Format, Value, FormatSettings());
}

}  // namespace Platform
