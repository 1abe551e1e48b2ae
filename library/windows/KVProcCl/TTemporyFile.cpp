/*
 * Ties a file on disk to an object's lifetime: the constructor creates and opens it, and the
 * destructor closes it through AllowFileActions before deleting it by name.
 */
#include "KVProcCl/TTemporyFile.h"

#include <string>

#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/SystemError.h"
#include "Platform/TemporaryFile.h"

namespace KVProcCl {

TTemporyFile::TTemporyFile() {
  FHandle = Platform::CreateTemporaryFile(u"~TKV", FFileName);
  if (FHandle < 0) {
    const std::string Reason = Platform::SystemErrorText(0);  // before anything else fails
    throw Platform::EFCreateError("Cannot create temporary file \"" +
                                  Platform::UnicodeToUtf8(Platform::TemporaryFolder()) +
                                  "/~TKV\". " + Reason + ".");
  }
}

TTemporyFile::~TTemporyFile() {
  AllowFileActions();
  if (Platform::FileExists(FFileName)) Platform::DeleteFile(FFileName);
}

void TTemporyFile::AllowFileActions() {
  Platform::CloseFileHandle(FHandle);
  // The destructor calls this method again; -1 keeps it from closing a descriptor number the
  // system has since given to another file.
  FHandle = -1;
}

}  // namespace KVProcCl
