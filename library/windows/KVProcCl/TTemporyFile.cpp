#include "KVProcCl/TTemporyFile.h"

#include <string>

#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/SystemErrorText.h"
#include "Platform/TemporaryFile.h"

namespace KVProcCl {

TTemporyFile::TTemporyFile() {
  FHandle = Platform::CreateTemporaryFile(u"~TKV", FFileName);
  if (FHandle < 0) {
    const int Error = Platform::GetLastOSError();
    throw Platform::EFCreateError("Cannot create temporary file \"" +
                                  Platform::UnicodeToUtf8(Platform::TemporaryFolder()) +
                                  "/~TKV\". " + Platform::SysErrorMessage(Error) + ".");
  }
}

TTemporyFile::~TTemporyFile() {
  AllowFileActions();
  if (Platform::FileExists(FFileName)) Platform::DeleteFile(FFileName);
}

void TTemporyFile::AllowFileActions() {
  Platform::CloseFileHandle(FHandle);
  FHandle = -1;
}

}  // namespace KVProcCl
