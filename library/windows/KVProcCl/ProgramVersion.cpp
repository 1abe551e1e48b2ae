/*
 * Answers from the path that Platform::ProgramPath gives: the file name is cut from it, and a
 * version is given only when the file asked about is that same program. The version text is a
 * macro set at build time, not something read from the file.
 */
#include "KVProcCl/ProgramVersion.h"

#include <string_view>

#include "Platform/FileIdentity.h"
#include "Platform/FileServices.h"
#include "Platform/ProgramPath.h"

#ifndef KV_PROJECT_VERSION
#error "KV_PROJECT_VERSION must be defined by the build"
#endif

namespace KVProcCl {

AnsiString ProgramFileName() {
  const UnicodeString Path = Platform::ProgramPath();
  if (Path.empty()) return AnsiString();
  return AnsiString(std::string_view(Platform::UnicodeToUtf8(Platform::ExtractFileName(Path))));
}

AnsiString FileVersionValue(const UnicodeString& ValueName, const UnicodeString& FileName) {
  const UnicodeString Program = Platform::ProgramPath();
  // Has to come before the file comparison, which an empty FileName skips: with no known program
  // there is no version to give.
  if (Program.empty()) return AnsiString();
  if (!FileName.empty() && !Platform::IsSameFile(Platform::ExpandFileName(FileName), Program)) {
    return AnsiString();
  }
  if (!Platform::SameText(ValueName, u"FileVersion")) return AnsiString();
  return AnsiString(KV_PROJECT_VERSION);
}

AnsiString ProgramVersionValue(const UnicodeString& ValueName) {
  return FileVersionValue(ValueName);
}

}  // namespace KVProcCl
