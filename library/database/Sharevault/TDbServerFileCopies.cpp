/*
 * Fetches a server's files through the road's text commands and counts the bytes that arrive. Copy
 * is the centre: it picks the offline support, a single reply or blocks, and tidies its target
 * afterwards. The transfer copy, the local copy and the snapshot build on it, adding commands
 * before it or a deletion after it. No state is kept between calls, so a copy that broke off
 * starts again from the first byte.
 */
#include "Sharevault/TDbServerFileCopies.h"

#include <cctype>
#include <memory>
#include <string>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Clock.h"
#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/TFileStream.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/EngineUtils.h"
#include "Sharevault/TOffLineSupportBase.h"
#include "Sharevault/TransactionCodes.h"
#include "Sharevault/TransactionTextParts.h"

namespace Sharevault {

using Keepsake::EInvalidPersistentFileAction;

namespace {

// Below this a file comes in one reply; from it on in blocks.
constexpr std::int64_t LargestSingleReplyFile = 5000001;
// One block of a large file: the frame layer's chunk size, so that a block is one frame.
constexpr std::int32_t FileBlockSize = 100000;

// The decimal size a server answered; 0 for anything else.
std::int64_t RemoteSizeOf(const AnsiString& Reply) {
  const std::string_view Text = Reply.View();
  // Eighteen digits is the longest length that fits whatever the digits are: 999999999999999999 is
  // below the 64-bit limit of 9223372036854775807, while nineteen nines are not. The loop
  // therefore needs no overflow check.
  if (Text.empty() || Text.size() > 18) return 0;
  std::int64_t Value = 0;
  for (const char C : Text) {
    if (!std::isdigit(static_cast<unsigned char>(C))) return 0;
    Value = Value * 10 + (C - '0');
  }
  return Value;
}

// A name as the server's files compare: lower case, "\" read as "/" as the server reads it.
std::string ComparableServerName(std::string_view Name) {
  std::string Out(Name);
  for (char& C : Out) {
    // The cast keeps bytes above 127 from reaching std::tolower as negative values, which is
    // undefined. Each byte maps to one byte, so lengths stay equal and Copy can cut a prefix by
    // its folded length.
    C = C == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  }
  return Out;
}

void WriteReply(Platform::TStream& Target, const AnsiString& Bytes) {
  if (!Bytes.IsEmpty()) Target.WriteBuffer(Bytes.Pointer(), Bytes.Length());
}

}  // namespace

AnsiString TDbServerFileCopies::Command(const AnsiString& ACommand) const {
  return FRoad.Dispatch(cSimpleRemoteAction() + ACommand);
}

std::int64_t TDbServerFileCopies::SizeOf(const AnsiString& AName) const {
  if (!FRoad.Remote) return 0;
  return RemoteSizeOf(Command("RemoteFileSize^" + AName));
}

bool TDbServerFileCopies::CopyInBlocks(Platform::TStream* AStream, const AnsiString& AName) const {
  if (!FRoad.Remote || AName.IsEmpty() || AStream == nullptr) return false;
  // Asked here even when Copy has just asked, because this method is also called on its own; the
  // blocks are measured against this answer.
  const std::int64_t Size = SizeOf(AName);
  if (Size == 0) throw EInvalidPersistentFileAction("No Remote File :: " + AName.ToStdString());
  std::int64_t Offset = 0;
  // Starts as a full block so that the loop is entered; any shorter block, an empty one included,
  // ends it. For 100001 bytes the replies are 100000 and 1, leaving Offset at 100001. For exactly
  // 200000 the Offset test stops after two full blocks.
  std::int64_t Last = FileBlockSize;
  while (Offset < Size && Last == FileBlockSize) {
    const AnsiString Block = FRoad.Dispatch(TxnFileBlockRequest(AName, Offset, FileBlockSize));
    WriteReply(*AStream, Block);
    Last = Block.Length();
    Offset += Last;
  }
  // False when the file changed size on the way: a shrunken one ends on a short block below Size,
  // a grown one can overshoot, as 150000 announced and two full blocks received give 200000.
  return Offset == Size;
}

bool TDbServerFileCopies::Copy(const AnsiString& ARemoteName, const AnsiString& ALocalName,
                               Platform::TStream* AStream) const {
  if (!FRoad.Remote || ARemoteName.IsEmpty() || (ALocalName.IsEmpty() && AStream == nullptr))
    return false;
  // BulkUpdate is called before the pointer is tested, so the road must supply it even when there
  // is no offline support.
  if (!FRoad.BulkUpdate() && FRoad.Offline != nullptr && AStream == nullptr)
    return FRoad.Offline->OLStreamACopyOfFileFromServer(ARemoteName, ALocalName);

  std::unique_ptr<Platform::TFileStream> LocalFile;
  if (AStream == nullptr) {
    LocalFile =
        std::make_unique<Platform::TFileStream>(ToPlatformName(ALocalName), Platform::fmCreate);
  }
  Platform::TStream& Target = AStream != nullptr ? *AStream : *LocalFile;
  // Both values must be taken before the first write: the first decides whether CleanUp rewinds,
  // the second is subtracted to count this copy's own bytes.
  const bool StoodAtStart = AStream != nullptr && AStream->Position() == 0;
  const std::int64_t Start = Target.Position();
  // Closes (and deletes when Delete) the local file; a given stream goes back to 0 when it
  // stood there.
  const auto CleanUp = [&](bool Delete) {
    if (LocalFile) {
      // Closed before the deletion, since Windows normally refuses to delete a file that is still
      // open.
      LocalFile.reset();
      if (Delete) Platform::DeleteFile(ToPlatformName(ALocalName));
    } else if (StoodAtStart) {
      AStream->SetPosition(0);
    }
  };

  bool Copied = false;
  try {
    AnsiString SizeReply;
    bool Asked = false;
    try {
      SizeReply = Command("RemoteFileSize^" + ARemoteName);
      Asked = true;
    } catch (const std::exception& E) {
      // Only the message text separates a missing file from a server that does not know the size
      // command, so the wording, its capitals and leading space must match what the server raises.
      if (std::string_view(E.what()).find(" Does Not Exist") != std::string_view::npos) {
        throw EInvalidPersistentFileAction("Remote File :: " + ARemoteName.ToStdString() +
                                           "::" + " Does Not Exist");
      }
      // A server from before file sizes could be asked: it knows files only by their names in
      // its database folder, whole.
      FRoad.Log("Old Server File Transfer::" + ARemoteName);
      AnsiString Name = ARemoteName;
      const std::string ServerFolder = ComparableServerName(
          FromPlatformName(Platform::ExtractFilePath(ToPlatformName(FRoad.ServerDbName()))).View());
      // Compared in folded form but cut from the name as given: with the data file
      // /srv/db/Base.VDB, "/SRV/DB/Sub\f.bin" is asked for as "Sub\f.bin".
      if (!ServerFolder.empty() && ComparableServerName(Name.View()).starts_with(ServerFolder)) {
        Name = AnsiString(Name.View().substr(ServerFolder.size()));
      }
      WriteReply(Target, Command("RecoverRemoteFile^" + Name));
      // No size is known on this route, so one byte or more counts as a copy.
      Copied = Target.Position() - Start > 0;
    }
    if (Asked) {
      const std::int64_t Size = RemoteSizeOf(SizeReply);
      // Zero stands for an empty file and for an unreadable reply alike; both stop here, before
      // any content is requested.
      if (Size == 0)
        throw EInvalidPersistentFileAction("No Remote File :: " + ARemoteName.ToStdString());
      if (Size < LargestSingleReplyFile) {
        WriteReply(Target, Command("RecoverRemoteFile^" + ARemoteName));
        // The bytes this copy wrote, not the target's size: a stream may hold more already.
        Copied = Target.Position() - Start == Size;
      } else {
        Copied = CopyInBlocks(&Target, ARemoteName);
      }
    }
    if (LocalFile && LocalFile->Size() == 0) Copied = false;
  } catch (...) {
    // A raise after some bytes were written leaves the partial local file in place. A rewound
    // stream likewise keeps what it received.
    CleanUp(LocalFile && LocalFile->Size() == 0);
    throw;
  }
  CleanUp(!Copied);
  return Copied;
}

bool TDbServerFileCopies::CopyAndDelete(const AnsiString& ARemoteName, const AnsiString& ALocalName,
                                        Platform::TStream* AStream) const {
  if (FRoad.Offline != nullptr && AStream == nullptr)
    return FRoad.Offline->OLStreamACopyOfFileFromServerAndDelete(ARemoteName, ALocalName);
  // The deletion is sent only after a complete copy, so a failed transfer keeps the server's file.
  if (!Copy(ARemoteName, ALocalName, AStream)) return false;
  // An unexpected reply gives False although the local copy is complete.
  const AnsiString Reply = Command("DeleteFileSnapShot^" + ARemoteName);
  // The server answers the full name it deleted, with "/" where the client wrote "\".
  return ComparableServerName(Reply.View()).find(ComparableServerName(ARemoteName.View())) !=
         std::string::npos;
}

bool TDbServerFileCopies::CopyTransferCopy(const AnsiString& ARemoteName,
                                           const AnsiString& ALocalName, bool ADelete) const {
  const AnsiString CopyName = Command("RemoteFileSnapShot^" + ARemoteName);
  // Checked before Copy so that a failed snapshot never creates a local file.
  if (SizeOf(CopyName) == 0)
    throw EInvalidPersistentFileAction("Remote Snapshot failed :: " + CopyName.ToStdString());
  if (ADelete) return CopyAndDelete(CopyName, ALocalName, nullptr);
  return Copy(CopyName, ALocalName, nullptr);
}

bool TDbServerFileCopies::MakeLocalCopy(const AnsiString& ARemoteName,
                                        const AnsiString& ALocalName) const {
  const Platform::UnicodeString Local = ToPlatformName(ALocalName);
  const Platform::UnicodeString LocalFolder = Platform::ExtractFileDir(Local);
  if (!LocalFolder.empty()) Platform::ForceDirectories(LocalFolder);
  if (Platform::FileExists(Local))
    throw EInvalidPersistentFileAction(ALocalName.ToStdString() +
                                       " Already Exists :: already cannot overwrite");
  // The remote route leaves a missing server file to Copy, which raises for it; the checks below
  // serve the local route.
  if (FRoad.Remote) return Copy(ARemoteName, ALocalName, nullptr);
  if (!Platform::FileExists(ToPlatformName(ARemoteName)))
    throw EInvalidPersistentFileAction("Server File" + ARemoteName.ToStdString() +
                                       " Does Not Exist");
  if (!Platform::CopyFile(ToPlatformName(ARemoteName), Local, true)) return false;
  // Dates the copy by when it was made rather than by its source.
  ChangeFileDate(ALocalName, Platform::Now());
  return true;
}

AnsiString TDbServerFileCopies::FetchSnapshot(const AnsiString& APath,
                                              AnsiString& ASnapName) const {
  if (!FRoad.Remote) throw EInvalidPersistentFileAction("GetARemoteSnapShotOfDb must be remote");
  const AnsiString Local = ConcatToFullFileName(APath, ASnapName);
  const Platform::UnicodeString LocalFolder = Platform::ExtractFileDir(ToPlatformName(Local));
  if (!LocalFolder.empty()) Platform::ForceDirectories(LocalFolder);
  // From here on failures become the returned text; the remote check and the folder creation above
  // still raise.
  try {
    const AnsiString ServerSnap = Command("MakeSnapShotOfDb^TempSnpFiles\\");
    // A server that could not take its snapshot answers why instead of a name.
    const std::string_view Failed = "Snap Shot Error::";
    if (ServerSnap.View().starts_with(Failed))
      throw EInvalidPersistentFileAction(std::string(ServerSnap.View().substr(Failed.size())));
    const auto Renamed = [](const AnsiString& Name, const char16_t* Ext) {
      return FromPlatformName(Platform::ChangeFileExt(ToPlatformName(Name), Ext));
    };
    // Set before the transfers, so the caller's name has changed even when an error text comes
    // back.
    ASnapName = Renamed(Local, u".VDB");
    for (const char16_t* Ext : {u".VDB", u".VIL", u".VIP"}) {
      const AnsiString LocalCopy = Renamed(Local, Ext);
      // Each server file goes as soon as it has arrived: if the .VIL transfer fails, the local
      // .VDB stays and the server still has its .VIL and .VIP.
      if (!CopyAndDelete(Renamed(ServerSnap, Ext), LocalCopy, nullptr))
        throw EInvalidPersistentFileAction(LocalCopy.ToStdString() + " Failed to come from Server");
    }
  } catch (const std::exception& E) {
    return "Snap Shot Error::" + AnsiString(E.what());
  }
  return AnsiString();
}

}  // namespace Sharevault
