// The backup copy: the data file and the lock file copied under a name the user chooses.
//
// Both files are copied while this program holds the register lock, so that no database
// process appends a block, a class or an object number half way through; the lock file itself
// is read through the stream that holds the lock (no other open of it can exist meanwhile).
// Every check is made before anything is written, each copy is written beside its target and
// renamed onto it only when complete (a rename never replaces a file), and a failure or a stop
// removes what this backup had written: no half backup is ever left under the chosen name.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Clock.h"
#include "Platform/Exception.h"
#include "Platform/FileNameCase.h"
#include "Platform/FileServices.h"
#include "Platform/TFileStream.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/RegisterLockFile.h"
#include "Stowbench/ControllerScopes.h"
#include "Stowbench/StowbenchTexts.h"
#include "Stowbench/TStowbenchController.h"
#include "UiSeam/UiServices.h"

namespace Stowbench {
namespace {

using Platform::UnicodeToUtf8;
using Sharevault::ToPlatformName;

// 1 MiB: few system calls per copy, and the progress display moves often enough.
constexpr std::int64_t CopyPiece = 1 << 20;

// One file of the backup: the database's file and the copy's name.
struct TBackupPart {
  const char* Extension;      // as the messages name it
  const char16_t* CreatedAs;  // the extension the copy is created with
  Bytewell::AnsiString Source;
  UnicodeString Target;
};

// The progress display of the copy, finished also when the copy raises.
class TCopyProgress {
 public:
  TCopyProgress(std::unique_ptr<UiSeam::Progress> Progress, const UnicodeString& Text,
                std::int64_t Total)
      : FProgress(std::move(Progress)) {
    FProgress->Start(Text, Total);
  }
  ~TCopyProgress() { FProgress->Finish(); }
  TCopyProgress(const TCopyProgress&) = delete;
  TCopyProgress& operator=(const TCopyProgress&) = delete;
  UiSeam::Progress& operator*() { return *FProgress; }

 private:
  std::unique_ptr<UiSeam::Progress> FProgress;
};

// Writes Source's bytes into the new file Target through a scratch file beside it. Done counts
// the bytes copied so far, for the progress display. False when the user asked to stop; raises
// "Unable to Copy <source> to <target>" when the copy fails. Either way Target and the scratch
// file are left as they were.
bool CopyToNewFile(Platform::TStream& Source, const UnicodeString& SourceName,
                   const UnicodeString& Target, UiSeam::Progress& Progress, std::int64_t& Done) {
  const UnicodeString Scratch = Target + u".partial";
  bool Complete = false;
  try {
    Platform::TFileStream Out(Scratch, Platform::fmCreate);
    const std::int64_t Size = Source.Size();
    Source.Seek(0, Platform::soBeginning);
    std::vector<char> Buffer(static_cast<std::size_t>(CopyPiece));
    std::int64_t Copied = 0;
    while (Copied < Size) {
      if (Progress.StopAsked()) break;
      const std::int64_t Want = std::min(CopyPiece, Size - Copied);
      Source.ReadBuffer(Buffer.data(), Want);
      Out.WriteBuffer(Buffer.data(), Want);
      Copied += Want;
      Done += Want;
      Progress.Position(Done);
    }
    Complete = Copied == Size;
  } catch (const Platform::Exception&) {
    Platform::DeleteFile(Scratch);
    throw Platform::Exception("Unable to Copy " + UnicodeToUtf8(SourceName) + " to " +
                              UnicodeToUtf8(Target));
  }
  if (Complete && Platform::RenameFile(Scratch, Target)) return true;
  Platform::DeleteFile(Scratch);
  if (!Complete) return false;
  throw Platform::Exception("Unable to Copy " + UnicodeToUtf8(SourceName) + " to " +
                            UnicodeToUtf8(Target));
}

}  // namespace

void TStowbenchController::BtnBackUpClick() {
  TBusy Busy(FBusy);
  if (!Busy.Entered()) return;
  // A folder that cannot be made leaves the dialog to start where it can.
  Platform::ForceDirectories(FConfig.DBBackupDir);
  UiSeam::TFileDialogRequest Request;
  Request.InitialDir = FConfig.DBBackupDir;
  Request.FileName = BackupFileName(ToPlatformName(FReader->BaseName() + ".vdb"), Platform::Now());
  Request.Filter = BackupFilter;
  UnicodeString Chosen;
  if (!UiSeam::Ui().Files->SaveFile(Request, Chosen)) return;
  if (!CopyDatabase(Chosen)) return;
  FConfig.DBBackupDir = Platform::ExtractFilePath(Chosen);
  // Each copy on a line of its own, so that no path is broken inside a name.
  Message(u"The backup is made:\n" + Platform::ChangeFileExt(Chosen, u".VDB") + u"\n" +
              Platform::ChangeFileExt(Chosen, u".VIL"),
          UiSeam::mtInformation, {UiSeam::mbOK});
}

bool TStowbenchController::CopyDatabase(const UnicodeString& Chosen) {
  const Bytewell::AnsiString& Base = FReader->BaseName();
  TBackupPart Parts[2] = {{".vdb", u".VDB", {}, {}}, {".vil", u".VIL", {}, {}}};
  for (TBackupPart& Part : Parts) {
    Part.Source = Sharevault::ExistingDbFile(Base + Part.Extension);
    if (Part.Source.IsEmpty()) {
      throw Platform::Exception("Db File " + std::string((Base + Part.Extension).View()) +
                                " Not Found");
    }
    // The copy is created in upper case, so any spelling of the name already there is taken.
    const UnicodeString Named =
        Platform::ChangeFileExt(Chosen, Platform::Utf8ToUnicode(Part.Extension));
    if (!Platform::FindExistingFileName(Named).empty()) {
      throw Platform::Exception("Backup File " + UnicodeToUtf8(Named) + " Already Exists");
    }
    Part.Target = Platform::ChangeFileExt(Chosen, Part.CreatedAs);
  }

  std::unique_ptr<Platform::TFileStream> Lock;
  try {
    Lock = Sharevault::TakeRegisterLock(Parts[1].Source);
  } catch (const Platform::EStreamError&) {
    throw Platform::Exception("Unable to Lock File " + std::string(Parts[1].Source.View()));
  }
  Platform::TFileStream Data(ToPlatformName(Parts[0].Source),
                             Platform::fmOpenRead | Platform::fmShareDenyNone);
  TCopyProgress Progress(FView.NewProgress(), u"Backing up " + ToPlatformName(Base),
                         Data.Size() + Lock->Size());
  std::int64_t Done = 0;
  if (!CopyToNewFile(Data, ToPlatformName(Parts[0].Source), Parts[0].Target, *Progress, Done))
    return false;
  bool Copied = false;
  RunThenUndo(
      [&] {
        Copied =
            CopyToNewFile(*Lock, ToPlatformName(Parts[1].Source), Parts[1].Target, *Progress, Done);
      },
      [&] {
        if (!Copied) Platform::DeleteFile(Parts[0].Target);
      });
  return Copied;
}

}  // namespace Stowbench
