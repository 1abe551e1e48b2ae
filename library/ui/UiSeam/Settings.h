#pragma once
// Settings: the ini-style store (sections of named values) in which windows keep what they
// remember between runs. The values are texts; integers and flags are kept as their decimal
// text ("1" / "0" for flags), so one store reads what another wrote.
//
// MemorySettings keeps the values in memory for headless runs; the Qt adapter keeps them with
// QSettings in an ini file under the user's configuration folder.
// GUI thread only. Nothing here throws; the adapter's own failures are its to report.

#include <cstdint>
#include <map>
#include <utility>

#include "Platform/PlatformText.h"

namespace UiSeam {

using Platform::UnicodeString;

class Settings {
 public:
  virtual ~Settings() = default;

  virtual UnicodeString ReadString(const UnicodeString& Section, const UnicodeString& Ident,
                                   const UnicodeString& Default) = 0;
  virtual void WriteString(const UnicodeString& Section, const UnicodeString& Ident,
                           const UnicodeString& Value) = 0;
  virtual bool ValueExists(const UnicodeString& Section, const UnicodeString& Ident) = 0;
  virtual void DeleteKey(const UnicodeString& Section, const UnicodeString& Ident) = 0;
  virtual void EraseSection(const UnicodeString& Section) = 0;

  // Default when the value is missing or is not a decimal integer.
  std::int32_t ReadInteger(const UnicodeString& Section, const UnicodeString& Ident,
                           std::int32_t Default);
  void WriteInteger(const UnicodeString& Section, const UnicodeString& Ident, std::int32_t Value);
  // A stored integer other than 0 is True.
  bool ReadBool(const UnicodeString& Section, const UnicodeString& Ident, bool Default);
  void WriteBool(const UnicodeString& Section, const UnicodeString& Ident, bool Value);
};

class MemorySettings : public Settings {
 public:
  UnicodeString ReadString(const UnicodeString& Section, const UnicodeString& Ident,
                           const UnicodeString& Default) override;
  void WriteString(const UnicodeString& Section, const UnicodeString& Ident,
                   const UnicodeString& Value) override;
  bool ValueExists(const UnicodeString& Section, const UnicodeString& Ident) override;
  void DeleteKey(const UnicodeString& Section, const UnicodeString& Ident) override;
  void EraseSection(const UnicodeString& Section) override;

 private:
  std::map<std::pair<UnicodeString, UnicodeString>, UnicodeString> FValues;
};

}  // namespace UiSeam
