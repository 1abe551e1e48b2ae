/*
 * Builds the records of the built-in locales. Each helper starts from the member defaults of
 * TFormatSettings, which are the US conventions, and overwrites only what differs. Create picks a
 * helper by name, asking the environment when the name is empty, and FormatSettings() keeps one
 * such record for the whole process.
 */
#include "Platform/FormatSettings.h"

#include <cstdlib>
#include <string_view>

namespace Platform {
namespace {

TFormatSettings EnglishUS() { return TFormatSettings{}; }

TFormatSettings EnglishGB() {
  TFormatSettings Result;
  Result.ShortDateFormat = u"dd/MM/yyyy";
  Result.LongDateFormat = u"dd MMMM yyyy";
  Result.ShortTimeFormat = u"HH:mm";
  Result.LongTimeFormat = u"HH:mm:ss";
  return Result;
}

TFormatSettings EnglishAU() {
  TFormatSettings Result;
  Result.ShortDateFormat = u"d/MM/yyyy";
  Result.LongDateFormat = u"dddd, d MMMM yyyy";
  return Result;
}

TFormatSettings EnglishCA() {
  TFormatSettings Result;
  // The hyphens in the pattern below stand for themselves; this field covers patterns that write
  // '/' for the separator.
  Result.DateSeparator = u'-';
  Result.ShortDateFormat = u"yyyy-MM-dd";
  Result.LongDateFormat = u"MMMM d, yyyy";
  return Result;
}

TFormatSettings GermanDE() {
  TFormatSettings Result;
  Result.DecimalSeparator = u',';
  Result.ThousandSeparator = u'.';
  Result.DateSeparator = u'.';
  Result.ShortDateFormat = u"dd.MM.yyyy";
  Result.LongDateFormat = u"dddd, d. MMMM yyyy";
  Result.ShortTimeFormat = u"HH:mm";
  Result.LongTimeFormat = u"HH:mm:ss";
  Result.TimeAMString = u"";
  Result.TimePMString = u"";
  Result.ShortMonthNames = {u"Jan", u"Feb", u"M\u00E4r", u"Apr", u"Mai", u"Jun",
                            u"Jul", u"Aug", u"Sep",      u"Okt", u"Nov", u"Dez"};
  Result.LongMonthNames = {u"Januar",    u"Februar", u"M\u00E4rz", u"April",
                           u"Mai",       u"Juni",    u"Juli",      u"August",
                           u"September", u"Oktober", u"November",  u"Dezember"};
  Result.ShortDayNames = {u"So", u"Mo", u"Di", u"Mi", u"Do", u"Fr", u"Sa"};
  Result.LongDayNames = {u"Sonntag",    u"Montag",  u"Dienstag", u"Mittwoch",
                         u"Donnerstag", u"Freitag", u"Samstag"};
  return Result;
}

// "en_AU.UTF-8" -> "en-AU"; "C" and "POSIX" name no language and give "".
std::u16string LocaleFromEnvironment() {
  // The first variable that is set and not empty decides, even when it names no built-in locale:
  // LC_ALL=fr_FR with LANG=de_DE gives "fr-FR", which Create turns into the US record.
  for (const char* Variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* Value = std::getenv(Variable);
    if (Value == nullptr || *Value == '\0') continue;
    std::u16string Name;
    // Stops at the encoding or modifier, so "de_DE@euro" gives "de-DE". The cast through unsigned
    // char keeps bytes above 127 from being sign-extended.
    for (const char* P = Value; *P != '\0' && *P != '.' && *P != '@'; ++P) {
      Name += *P == '_' ? u'-' : static_cast<char16_t>(static_cast<unsigned char>(*P));
    }
    return Name;
  }
  return u"";
}

}  // namespace

TFormatSettings TFormatSettings::Create(const std::u16string& LocaleName) {
  const std::u16string Name = LocaleName.empty() ? LocaleFromEnvironment() : LocaleName;
  // Names must match exactly, case included. Only names from the environment have '_' turned into
  // '-', so a caller passing "en_GB" gets the US record.
  if (Name == u"en-GB") return EnglishGB();
  if (Name == u"en-AU" || Name == u"en-NZ") return EnglishAU();
  if (Name == u"en-CA") return EnglishCA();
  if (Name == u"de-DE") return GermanDE();
  return EnglishUS();
}

TFormatSettings& FormatSettings() {
  // Initialised once, even when several threads make the first call, so later changes to the
  // environment have no effect. Callers get a reference, and what they assign is seen by all.
  static TFormatSettings Settings = TFormatSettings::Create();
  return Settings;
}

}  // namespace Platform
