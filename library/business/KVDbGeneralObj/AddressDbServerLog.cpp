// The address database's view of its server's log: a copy fetched into a temporary file and
// opened in the user's editor.

#include <memory>
#include <vector>

#include "Farvault/TKVMultiUserDBRemote.h"
#include "KVDbGeneralObj/TAddressDb.h"
#include "KVProcCl/TTemporyFile.h"
#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/TFileStream.h"
#include "UiSeam/UiServices.h"

namespace KVDbGeneralObj {

namespace {

// The copies handed to an editor. The editor starts on its own and may open its file at any
// time later, so a copy is removed only when the process ends, never after a guessed delay.
std::vector<std::unique_ptr<KVProcCl::TTemporyFile>>& KeptServerLogCopies() {
  static std::vector<std::unique_ptr<KVProcCl::TTemporyFile>> Copies;
  return Copies;
}

}  // namespace

void TAddressDb::ShowServerLogFile() {
  if (!RemoteFile()) throw Platform::Exception("No Server Log Available");
  LogServerDetails();
  auto Copy = std::make_unique<KVProcCl::TTemporyFile>();
  // The server's log lies beside its data file, under the same name.
  const AnsiString LogName(Platform::ChangeFileExt(
      Farvault::BaseFileName(ServerDbName()).UnCompressedToUnicode(), u".log"));
  {
    Platform::TFileStream Stream(Copy->Filename(),
                                 Platform::fmOpenReadWrite | Platform::fmShareDenyNone);
    bool Copied = false;
    try {
      Copied = StreamACopyOfFileFromServer(LogName, AnsiString(), &Stream);
    } catch (const Platform::Exception& E) {
      LogAMessage("ShowServerLogFile::" + AnsiString(E.Message()));
    }
    if (!Copied) throw Platform::Exception("Unable find Server Log");
  }
  const Platform::UnicodeString FileName = Copy->Filename();
  KeptServerLogCopies().push_back(std::move(Copy));
  UiSeam::Ui().Editor->ShowFile(FileName);
}

}  // namespace KVDbGeneralObj
