// A remote database's copies of its server's files: a file's size, the file itself in one
// reply or in blocks, transfer copies and a fresh snapshot of the server's database. Each step
// is a command ("Smp", DbSimpleActions.cpp has the server's side) or a block request ("FtB").
//
// A file of fewer than 5000001 bytes travels in one reply (the frame layer chunks it); a larger
// one in blocks of 100000 bytes, each written to the target as it arrives. A copy succeeds when
// the bytes written are the size the server gave.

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
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TOffLineSupportBase.h"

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
    C = C == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  }
  return Out;
}

void WriteReply(Platform::TStream& Target, const AnsiString& Bytes) {
  if (!Bytes.IsEmpty()) Target.WriteBuffer(Bytes.Pointer(), Bytes.Length());
}

}  // namespace

// The size of a server file; 0 for a local database or a reply that is not a number.
std::int64_t TKVMultiUserDBObjectFile::GetSizeOfRemoteFile(const AnsiString& AName) {
  if (!FRemoteFile) return 0;
  return RemoteSizeOf(DispatchTransaction(SimpleRemoteAction("RemoteFileSize^" + AName)));
}

// Copies a server file into AStream in 100000-byte blocks; True when every byte came. False
// for a local database, an empty name or no stream; raises "No Remote File :: " + name for
// an empty or missing file.
bool TKVMultiUserDBObjectFile::CopyLargeServerFileToStream(Platform::TStream* AStream,
                                                           const AnsiString& AName) {
  if (!FRemoteFile || AName.IsEmpty() || AStream == nullptr) return false;
  const std::int64_t Size = GetSizeOfRemoteFile(AName);
  if (Size == 0) throw EInvalidPersistentFileAction("No Remote File :: " + AName.ToStdString());
  std::int64_t Offset = 0;
  std::int64_t Last = FileBlockSize;
  while (Offset < Size && Last == FileBlockSize) {
    const AnsiString Block =
        DispatchTransaction(GetBlockFromServerFile(AName, Offset, FileBlockSize));
    WriteReply(*AStream, Block);
    Last = Block.Length();
    Offset += Last;
  }
  return Offset == Size;
}

// Copies a server file into AStream, or without one into a new local file ALocalName (the
// offline support's background copy when the database has one and no bulk update runs). A
// file under 5000001 bytes comes in one reply, a larger one in blocks. True when the bytes
// written are the file's size. A local file is deleted again when the copy failed (when it
// is empty also when the copy raised); a stream that stood at 0 is set back to 0. Raises
// "Remote File :: " + name + ":: Does Not Exist", "No Remote File :: " + name.
bool TKVMultiUserDBObjectFile::StreamACopyOfFileFromServer(const AnsiString& ARemoteName,
                                                           const AnsiString& ALocalName,
                                                           Platform::TStream* AStream) {
  if (!FRemoteFile || ARemoteName.IsEmpty() || (ALocalName.IsEmpty() && AStream == nullptr))
    return false;
  if (!BulkUpdateInProgress() && OfflineObj() != nullptr && AStream == nullptr)
    return OfflineObj()->OLStreamACopyOfFileFromServer(ARemoteName, ALocalName);

  std::unique_ptr<Platform::TFileStream> LocalFile;
  if (AStream == nullptr) {
    LocalFile =
        std::make_unique<Platform::TFileStream>(ToPlatformName(ALocalName), Platform::fmCreate);
  }
  Platform::TStream& Target = AStream != nullptr ? *AStream : *LocalFile;
  const bool StoodAtStart = AStream != nullptr && AStream->Position() == 0;
  const std::int64_t Start = Target.Position();
  // Closes (and deletes when Delete) the local file; a given stream goes back to 0 when it
  // stood there.
  const auto CleanUp = [&](bool Delete) {
    if (LocalFile) {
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
      SizeReply = DispatchTransaction(SimpleRemoteAction("RemoteFileSize^" + ARemoteName));
      Asked = true;
    } catch (const std::exception& E) {
      if (std::string_view(E.what()).find(" Does Not Exist") != std::string_view::npos) {
        throw EInvalidPersistentFileAction("Remote File :: " + ARemoteName.ToStdString() +
                                           "::" + " Does Not Exist");
      }
      // A server from before file sizes could be asked: it knows files only by their names in
      // its database folder, whole.
      LogAMessage("Old Server File Transfer::" + ARemoteName);
      AnsiString Name = ARemoteName;
      const std::string ServerFolder = ComparableServerName(
          FromPlatformName(Platform::ExtractFilePath(ToPlatformName(ServerDbName()))).View());
      if (!ServerFolder.empty() && ComparableServerName(Name.View()).starts_with(ServerFolder)) {
        Name = AnsiString(Name.View().substr(ServerFolder.size()));
      }
      WriteReply(Target, DispatchTransaction(SimpleRemoteAction("RecoverRemoteFile^" + Name)));
      Copied = Target.Position() - Start > 0;
    }
    if (Asked) {
      const std::int64_t Size = RemoteSizeOf(SizeReply);
      if (Size == 0)
        throw EInvalidPersistentFileAction("No Remote File :: " + ARemoteName.ToStdString());
      if (Size < LargestSingleReplyFile) {
        WriteReply(Target,
                   DispatchTransaction(SimpleRemoteAction("RecoverRemoteFile^" + ARemoteName)));
        // The bytes this copy wrote, not the target's size: a stream may hold more already.
        Copied = Target.Position() - Start == Size;
      } else {
        Copied = CopyLargeServerFileToStream(&Target, ARemoteName);
      }
    }
    if (LocalFile && LocalFile->Size() == 0) Copied = false;
  } catch (...) {
    CleanUp(LocalFile && LocalFile->Size() == 0);
    throw;
  }
  CleanUp(!Copied);
  return Copied;
}

// The same, then the server file is deleted (only transfer copies and remote snapshots may
// be); True when the server confirms the deletion.
bool TKVMultiUserDBObjectFile::StreamACopyOfFileFromServerAndDelete(const AnsiString& ARemoteName,
                                                                    const AnsiString& ALocalName,
                                                                    Platform::TStream* AStream) {
  if (OfflineObj() != nullptr && AStream == nullptr)
    return OfflineObj()->OLStreamACopyOfFileFromServerAndDelete(ARemoteName, ALocalName);
  if (!StreamACopyOfFileFromServer(ARemoteName, ALocalName, AStream)) return false;
  const AnsiString Reply =
      DispatchTransaction(SimpleRemoteAction("DeleteFileSnapShot^" + ARemoteName));
  // The server answers the full name it deleted, with "/" where the client wrote "\".
  return ComparableServerName(Reply.View()).find(ComparableServerName(ARemoteName.View())) !=
         std::string::npos;
}

// Copies a transfer copy of a server file, which the server makes first; ADelete removes the
// transfer copy afterwards. Raises "Remote Snapshot failed :: " + copy name.
bool TKVMultiUserDBObjectFile::StreamACopyACopyOfServerFileWithSnapShot(
    const AnsiString& ARemoteName, const AnsiString& ALocalName, bool ADelete) {
  const AnsiString CopyName =
      DispatchTransaction(SimpleRemoteAction("RemoteFileSnapShot^" + ARemoteName));
  if (GetSizeOfRemoteFile(CopyName) == 0)
    throw EInvalidPersistentFileAction("Remote Snapshot failed :: " + CopyName.ToStdString());
  if (ADelete) return StreamACopyOfFileFromServerAndDelete(CopyName, ALocalName, nullptr);
  return StreamACopyOfFileFromServer(CopyName, ALocalName, nullptr);
}

// Copies a server file into a local file that must not exist yet (raises ALocalName + "
// Already Exists :: already cannot overwrite" before anything is sent); on a local database
// a plain file copy.
bool TKVMultiUserDBObjectFile::MakeALocalCopyOfFileFromServer(const AnsiString& ARemoteName,
                                                              const AnsiString& ALocalName) {
  const Platform::UnicodeString Local = ToPlatformName(ALocalName);
  const Platform::UnicodeString LocalFolder = Platform::ExtractFileDir(Local);
  if (!LocalFolder.empty()) Platform::ForceDirectories(LocalFolder);
  if (Platform::FileExists(Local))
    throw EInvalidPersistentFileAction(ALocalName.ToStdString() +
                                       " Already Exists :: already cannot overwrite");
  if (FRemoteFile) return StreamACopyOfFileFromServer(ARemoteName, ALocalName, nullptr);
  if (!Platform::FileExists(ToPlatformName(ARemoteName)))
    throw EInvalidPersistentFileAction("Server File" + ARemoteName.ToStdString() +
                                       " Does Not Exist");
  if (!Platform::CopyFile(ToPlatformName(ARemoteName), Local, true)) return false;
  ChangeFileDate(ALocalName, Platform::Now());
  return true;
}

// A fresh snapshot of the server's database fetched into local files: APath joined with
// ASnapName (the data file; ".VIL" and ".VIP" beside it), the server's copies deleted after.
// ASnapName receives the local data file's name. Empty on success, else "Snap Shot Error::" +
// message. Raises "GetARemoteSnapShotOfDb must be remote" on a local database.
AnsiString TKVMultiUserDBObjectFile::GetARemoteSnapShotOfDb(const AnsiString& APath,
                                                            AnsiString& ASnapName) {
  if (!FRemoteFile) throw EInvalidPersistentFileAction("GetARemoteSnapShotOfDb must be remote");
  const AnsiString Local = ConcatToFullFileName(APath, ASnapName);
  const Platform::UnicodeString LocalFolder = Platform::ExtractFileDir(ToPlatformName(Local));
  if (!LocalFolder.empty()) Platform::ForceDirectories(LocalFolder);
  try {
    const AnsiString ServerSnap =
        DispatchTransaction(SimpleRemoteAction("MakeSnapShotOfDb^TempSnpFiles\\"));
    // A server that could not take its snapshot answers why instead of a name.
    const std::string_view Failed = "Snap Shot Error::";
    if (ServerSnap.View().starts_with(Failed))
      throw EInvalidPersistentFileAction(std::string(ServerSnap.View().substr(Failed.size())));
    const auto Renamed = [](const AnsiString& Name, const char16_t* Ext) {
      return FromPlatformName(Platform::ChangeFileExt(ToPlatformName(Name), Ext));
    };
    ASnapName = Renamed(Local, u".VDB");
    for (const char16_t* Ext : {u".VDB", u".VIL", u".VIP"}) {
      const AnsiString LocalCopy = Renamed(Local, Ext);
      if (!StreamACopyOfFileFromServerAndDelete(Renamed(ServerSnap, Ext), LocalCopy, nullptr))
        throw EInvalidPersistentFileAction(LocalCopy.ToStdString() + " Failed to come from Server");
    }
  } catch (const std::exception& E) {
    return "Snap Shot Error::" + AnsiString(E.what());
  }
  return AnsiString();
}

}  // namespace Sharevault
