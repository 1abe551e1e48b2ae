#include "Hostshim/FileCopy.h"

#include "Platform/FileServices.h"

namespace Hostshim {
namespace {

Platform::UnicodeString NameOf(const WideChar* Name) {
  return Name ? Platform::UnicodeString(Name) : Platform::UnicodeString();
}

}  // namespace

bool CopyFileW(const WideChar* ExistingFileName, const WideChar* NewFileName, bool FailIfExists) {
  const Platform::UnicodeString Source = NameOf(ExistingFileName);
  const Platform::UnicodeString Target = NameOf(NewFileName);
  if (Source.empty() || Target.empty()) return false;
  return Platform::CopyFile(Source, Target, FailIfExists);
}

bool CopyFileA(const PAnsiChar& ExistingFileName, const PAnsiChar& NewFileName, bool FailIfExists) {
  const Platform::UnicodeString Source = ExistingFileName.StrPas();
  const Platform::UnicodeString Target = NewFileName.StrPas();
  return CopyFileW(Source.c_str(), Target.c_str(), FailIfExists);
}

bool DeleteFileA(const PAnsiChar& FileName) {
  const Platform::UnicodeString Name = FileName.StrPas();
  if (Name.empty()) return false;
  return Platform::DeleteFile(Name);
}

}  // namespace Hostshim
