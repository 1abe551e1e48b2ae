#include "KVProcCl/ProgramVersion.h"

#include <string_view>

#include "Platform/FileIdentity.h"
#include "Platform/FileServices.h"
#include "Platform/ProgramFile.h"

namespace KVProcCl {

AnsiString ProgramFileName() {
  const UnicodeString Path = Platform::ProgramFilePath();
  if (Path.empty()) return AnsiString();
  return AnsiString(std::string_view(Platform::UnicodeToUtf8(Platform::ExtractFileName(Path))));
}

AnsiString FileVersionValue(const UnicodeString& ValueName, const UnicodeString& FileName) {
  const UnicodeString Program = Platform::ProgramFilePath();
  if (Program.empty()) return AnsiString();
  if (!FileName.empty() && !Platform::IsSameFile(Platform::ExpandFileName(FileName), Program)) {
    return AnsiString();
  }
  if (!Platform::SameText(ValueName, u"FileVersion")) return AnsiString();
  return AnsiString(std::string_view(Platform::UnicodeToUtf8(Platform::ProgramBuildVersion())));
}

AnsiString ProgramVersionValue(const UnicodeString& ValueName) {
  return FileVersionValue(ValueName);
}

}  // namespace KVProcCl
