#pragma once
// TAccessRightsFile: the server's access-rights file (".vsa"), an ini file of which only the
// presence of keys counts:
//
//   [AUTHORIZE]            personalities the server tries when it recovers a start key,
//   MyClientPersonality=   spelled exactly as clients send them (the bytes must match)
//   [DATABASES]            databases that may be served: a data file's bare name
//   CLIENTS=
//   [CLIENTS]              one section per database: the personalities it admits (in
//   MYCLIENTPERSONALITY=   capitals), "APPLICATION DEFAULT" for the host's own default,
//   ALLOW ALL=             "ALLOW ALL" for every client whose start key was found
//
// Reading rules: lines end with LF or CR LF; blanks around names are ignored; a line starting
// with ";" is a comment; "[name]" starts a section; any other line is a key, the text before its
// first "=" (a line without "=" is a key too); values are never used. Section and key names are
// matched without regard to the case of ASCII letters. Keys before the first section are
// ignored; when a section name repeats, its first occurrence counts, as it does for the
// platform's own ini reader.
//
// A value object: read it, then ask it; thread-safe for readers. LoadFromFile raises the
// platform's stream exceptions when the file cannot be read.

#include <string_view>
#include <vector>

#include "Bytewell/AnsiString.h"
#include "Platform/PlatformText.h"

namespace Wirepact {

using Bytewell::AnsiString;

class TAccessRightsFile {
 public:
  static TAccessRightsFile LoadFromFile(const Platform::UnicodeString& FileName);
  static TAccessRightsFile Parse(std::string_view Bytes);

  // The keys of Section in file order, spelled as written; empty when there is no section.
  std::vector<AnsiString> SectionKeys(const AnsiString& Section) const;
  // True when Section has a key named Key (both matched without regard to case).
  bool HasKey(const AnsiString& Section, const AnsiString& Key) const;

 private:
  struct TSection {
    AnsiString Name;
    std::vector<AnsiString> Keys;
  };
  const TSection* Find(const AnsiString& Section) const;

  std::vector<TSection> FSections;
};

}  // namespace Wirepact
