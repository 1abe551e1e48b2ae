/*
 * Checks the number's grammar by hand while copying it into an ASCII string, then leaves the
 * conversion to std::from_chars. One overload does this work; the others pass it FormatSettings()
 * or turn its false into EConvertError. The caller's Value is assigned only after the whole text
 * has been consumed and converted.
 */
#include "Platform/StrToFloat.h"

#include <charconv>
#include <string>
#include <system_error>

#include "Platform/Exception.h"
#include "Platform/PlatformText.h"

namespace Platform {
namespace {

// Accepts ASCII digits alone, so the casts to char below lose nothing.
bool IsDigit(char16_t C) { return C >= u'0' && C <= u'9'; }

}  // namespace

bool TryStrToFloat(std::u16string_view S, double& Value, const TFormatSettings& Settings) {
  std::size_t I = 0;
  const std::size_t N = S.size();
  while (I < N && S[I] == u' ') ++I;
  // The number in the form from_chars reads: [-]digits[.digits][e[-]digits].
  std::string Ascii;
  if (I < N && (S[I] == u'+' || S[I] == u'-')) {
    // A '+' is skipped without being copied, because from_chars refuses a leading one.
    if (S[I] == u'-') Ascii += '-';
    ++I;
  }
  // Counts digits on both sides of the separator, so one on either side is enough and a bare "."
  // fails.
  int Digits = 0;
  while (I < N && IsDigit(S[I])) {
    Ascii += static_cast<char>(S[I++]);
    ++Digits;
  }
  if (I < N && S[I] == Settings.DecimalSeparator) {
    Ascii += '.';
    ++I;
    while (I < N && IsDigit(S[I])) {
      Ascii += static_cast<char>(S[I++]);
      ++Digits;
    }
  }
  if (Digits == 0) return false;
  if (I < N && (S[I] == u'e' || S[I] == u'E')) {
    Ascii += 'e';
    ++I;
    if (I < N && (S[I] == u'+' || S[I] == u'-')) {
      if (S[I] == u'-') Ascii += '-';
      ++I;
    }
    int ExponentDigits = 0;
    while (I < N && IsDigit(S[I])) {
      Ascii += static_cast<char>(S[I++]);
      ++ExponentDigits;
    }
    if (ExponentDigits == 0) return false;
  }
  while (I < N && S[I] == u' ') ++I;
  if (I != N) return false;
  // from_chars takes no leading '.', so give the integer part its zero.
  const std::size_t PointAt = Ascii.find('.');
  // With ',' as separator "-,25" has become "-.25" by now, and the zero goes in after the sign:
  // "-0.25".
  if (PointAt != std::string::npos && (PointAt == 0 || Ascii[PointAt - 1] == '-'))
    Ascii.insert(PointAt, 1, '0');
  double Result = 0;
  const auto Read = std::from_chars(Ascii.data(), Ascii.data() + Ascii.size(), Result);
  // "1e999" passes the grammar above and is refused here, as from_chars reports it out of range.
  if (Read.ec != std::errc() || Read.ptr != Ascii.data() + Ascii.size()) return false;
  Value = Result;
  return true;
}

bool TryStrToFloat(std::u16string_view S, double& Value) {
  return TryStrToFloat(S, Value, FormatSettings());
}

double StrToFloat(std::u16string_view S, const TFormatSettings& Settings) {
  double Value = 0;
  if (!TryStrToFloat(S, Value, Settings))
    throw EConvertError("'" + UnicodeToUtf8(S) + "' is not a valid floating point value");
  return Value;
}

double StrToFloat(std::u16string_view S) { return StrToFloat(S, FormatSettings()); }

}  // namespace Platform
