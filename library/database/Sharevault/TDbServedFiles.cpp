// The server's side of a served database's files: the confinement of every name a client sends,
// whole files, blocks ("FtB") and transfer copies.

#include "Sharevault/TDbServedFiles.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Keepsake/TKVObjectFile.h"
#include "Platform/Clock.h"
#include "Platform/DateTime.h"
#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/PositionedIO.h"
#include "Platform/RealPath.h"
#include "Platform/TFileStream.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/EngineUtils.h"

namespace Sharevault {

using Keepsake::EInvalidPersistentFileAction;

namespace {

// 1 MiB: a block ten times the client's own, and a bound on what one request makes the server
// read into memory.
constexpr std::int64_t LargestFileBlock = 1024 * 1024;
// Copies in one second: a 4-digit counter.
constexpr int TransferNamesPerSecond = 10000;
// Transfer copies older than this (days) are left over from clients that went away.
constexpr double TransferCopyLifetime = 0.2;

// substr clamps to the length of Text, so a Text shorter than Start compares unequal instead of
// being read past its end.
bool OpensWith(std::string_view Text, std::string_view Start) {
  return Text.substr(0, Start.size()) == Start;
}

// tolower is only defined for unsigned char values and EOF, hence the cast: a UTF-8 byte above 127
// would be negative where char is signed.
std::string AsciiLower(std::string_view Text) {
  std::string Out(Text);
  for (char& C : Out) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return Out;
}

// Pads but never cuts: 7 at width 4 gives "0007", while 12345 at width 4 stays "12345".
std::string PaddedNumber(unsigned Value, std::size_t Width) {
  std::string Digits = std::to_string(Value);
  if (Digits.size() < Width) Digits.insert(0, Width - Digits.size(), '0');
  return Digits;
}

// yyyymmdd_hhnnss_
std::string TransferStamp(Platform::TDateTime When) {
  // MSec is decoded but left out, so copies made within one second share a stamp and only the
  // counter tells them apart. 5 March 2024, 07:08:09 gives "20240305_070809_".
  std::uint16_t Year = 0, Month = 0, Day = 0, Hour = 0, Min = 0, Sec = 0, MSec = 0;
  Platform::DecodeDate(When, Year, Month, Day);
  Platform::DecodeTime(When, Hour, Min, Sec, MSec);
  return PaddedNumber(Year, 4) + PaddedNumber(Month, 2) + PaddedNumber(Day, 2) + "_" +
         PaddedNumber(Hour, 2) + PaddedNumber(Min, 2) + PaddedNumber(Sec, 2) + "_";
}

// Raises "<name> Does Not Exist" unless the server file a client named is there.
void RequireServerFile(const AnsiString& AName) {
  if (!Platform::FileExists(ToPlatformName(AName)))
    throw EInvalidPersistentFileAction(AName.ToStdString() + " Does Not Exist");
}

// The server file a client named, open to read beside other readers and writers; raises as
// RequireServerFile when it is not there.
Platform::TFileStream OpenServerFileToRead(const AnsiString& AName) {
  RequireServerFile(AName);
  return Platform::TFileStream(ToPlatformName(AName),
                               Platform::fmOpenRead | Platform::fmShareDenyNone);
}

// Reads from the highest byte down, shifting by 8 each time: 10 27 00 00 gives 0x2710 = 10000. The
// caller must make sure that At + Width lies within Bytes. Width 4 passes through int32 to keep
// the sign, so FF FF FF FF is -1 and not 4294967295.
std::int64_t LittleEndianAt(std::string_view Bytes, std::size_t At, int Width) {
  std::uint64_t Value = 0;
  for (int I = Width - 1; I >= 0; --I)
    Value = Value << 8 | static_cast<unsigned char>(Bytes[At + static_cast<std::size_t>(I)]);
  if (Width == 4) return static_cast<std::int32_t>(static_cast<std::uint32_t>(Value));
  return static_cast<std::int64_t>(Value);
}

}  // namespace

// The path is made absolute here; ConfinedName and IsDeletableCopy put it through RealPath
// themselves before they compare names with it.
AnsiString TDbServedFiles::DatabaseFolder() const {
  return FromPlatformName(Platform::ExpandFileName(
      Platform::ExtractFilePath(Platform::ChangeFileExt(ToPlatformName(FDataFileName), u".VDB"))));
}

AnsiString TDbServedFiles::ConfinedName(const AnsiString& AName, const AnsiString& ARefusal) const {
  const auto Refuse = [&]() -> AnsiString {
    throw EInvalidPersistentFileAction(ARefusal.ToStdString());
  };
  const std::string Folder = DatabaseFolder().ToStdString();
  std::string Name(AName.View());
  if (Name.empty()) return DatabaseFolder();
  // Ignoring case here only chooses how the name is read: one that opens with the folder is taken
  // as a full name and skips the text test. It must still pass the exact comparison below, which
  // is what refuses the folder followed by "../srv2/secret.txt".
  if (!OpensWith(AsciiLower(Name), AsciiLower(Folder))) {
    for (std::string_view Forbidden : {":", "\\\\", "..", ">\\", "/"}) {
      if (Name.find(Forbidden) != std::string::npos) return Refuse();
    }
    // Has to follow the test above: done earlier, it would turn each "\" into a forbidden "/" and
    // hide the doubled backslash.
    std::replace(Name.begin(), Name.end(), '\\', '/');
    Name = Folder + Name;
  }
  // Remembered before resolving so that the result can end in "/" again. Name is not empty here,
  // so back() is valid.
  const bool FolderName = Name.back() == '/';
  const Platform::UnicodeString Root = Platform::RealPath(Platform::Utf8ToUnicode(Folder));
  const Platform::UnicodeString Resolved =
      Platform::RealPathAllowingNew(Platform::ExpandFileName(Platform::Utf8ToUnicode(Name)));
  // Compared exactly: on this system two spellings of a name are two files.
  const Platform::UnicodeString Inside = Root + u'/';
  // With an empty Root, Inside would be just "/" and every absolute path would match. The "/" at
  // the end of Inside keeps a sibling such as "srv2" from passing as "srv". The folder itself,
  // spelled out in full, is refused too; only the empty name yields it.
  if (Root.empty() || Resolved.size() <= Inside.size() || !Resolved.starts_with(Inside)) {
    return Refuse();
  }
  return FromPlatformName(FolderName ? Resolved + u'/' : Resolved);
}

// A command that ends in "^" has an empty argument and so yields the database folder, unlike one
// without "^". Later carets belong to the name.
AnsiString TDbServedFiles::CommandFileName(const AnsiString& ACommand) const {
  const std::string_view Command = ACommand.View();
  const std::size_t Caret = Command.find('^');
  if (Caret == std::string_view::npos) return AnsiString();
  return ConfinedName(AnsiString(Command.substr(Caret + 1)),
                      "Illegal Command File Name ::" + ACommand);
}

// Uses the name as given, so a client's name has to go through CommandFileName first.
AnsiString TDbServedFiles::PackFile(const AnsiString& AName) {
  Platform::TFileStream File = OpenServerFileToRead(AName);
  return StreamAsString(&File);
}

AnsiString TDbServedFiles::PackFileSize(const AnsiString& AName) {
  return AnsiString(std::to_string(OpenServerFileToRead(AName).Size()));
}

// Failures come back as text, including those thrown inside the try, so a caller must look for the
// "PackFileSnapShotName::" prefix to tell them from a name.
AnsiString TDbServedFiles::MakeTransferCopy(const AnsiString& AName) const {
  try {
    RequireServerFile(AName);
    // One reading of the clock serves the purge limit, the stamp and the copy's file date. The
    // limit lies 0.2 day, or 4 hours 48 minutes, before it.
    const Platform::TDateTime Now = Platform::Now();
    const AnsiString Folder = DatabaseFolder() + AnsiString(TransferFolderName);
    if (!Platform::ForceDirectories(ToPlatformName(Folder)))
      throw EInvalidPersistentFileAction("Unable to create folder " + Folder.ToStdString());
    Keepsake::PurgeFilesOlderThan(Folder + "/Tmp~FileTransfer~*", Now - TransferCopyLifetime);
    // Each copy is created only under a name that is free (the copy opens it exclusively), so
    // that two clients asking within one second never get one copy between them.
    const std::string Prefix = "Tmp~FileTransfer~" + TransferStamp(Now);
    for (int Counter = 0; Counter < TransferNamesPerSecond; ++Counter) {
      const std::string CopyName =
          Prefix + PaddedNumber(static_cast<unsigned>(Counter), 4) + "Snap.tmp";
      const AnsiString Target = Folder + "/" + AnsiString(CopyName);
      if (Platform::FileExists(ToPlatformName(Target))) continue;
      if (!Platform::CopyFile(ToPlatformName(AName), ToPlatformName(Target), true)) {
        // Taken before the FileExists call below, whose own system calls could replace the last
        // error.
        const AnsiString Error = WindowsErrorString(0);
        if (Platform::FileExists(ToPlatformName(Target))) continue;  // taken meanwhile
        throw EInvalidPersistentFileAction("Snap Copy Failed " + AName.ToStdString() +
                                           "::" + Error.ToStdString());
      }
      ChangeFileDate(Target, Now);
      // Joined with "\" because the client sends this back as a relative name, in which
      // ConfinedName refuses "/".
      return AnsiString(std::string(TransferFolderName) + "\\" + CopyName);
    }
    throw EInvalidPersistentFileAction("Snap Copy Failed " + AName.ToStdString() +
                                       "::No free transfer name");
  } catch (const std::exception& E) {
    return AnsiString("PackFileSnapShotName::" + std::string(E.what()));
  }
}

// A missing file raises, while one that is there but cannot be deleted gives the empty name. The
// folder is not checked here; IsDeletableCopy answers that.
AnsiString TDbServedFiles::DeleteCopy(const AnsiString& AName) {
  try {
    RequireServerFile(AName);
    return Platform::DeleteFile(ToPlatformName(AName)) ? AName : AnsiString();
  } catch (const std::exception& E) {
    throw EInvalidPersistentFileAction("PackDeleteSnapShot::" + std::string(E.what()));
  }
}

// Compares with the resolved folder, so AName must be in the form ConfinedName returns; a path
// that reaches the folder through a link gives false.
bool TDbServedFiles::IsDeletableCopy(const AnsiString& AName) const {
  const std::string Root =
      Platform::UnicodeToUtf8(Platform::RealPath(ToPlatformName(DatabaseFolder())));
  const std::string_view Full = AName.View();
  return OpensWith(Full, Root + "/" + std::string(TransferFolderName) + "/") ||
         OpensWith(Full, Root + "/" + std::string(RemoteSnapFolderName) + "/");
}

// The body holds the count in bytes 0 to 3, the offset in bytes 4 to 11, "^" at 12 and the name
// from 13 on.
AnsiString TDbServedFiles::ServeBlock(const AnsiString& ABody) const {
  const std::string_view Body = ABody.View();
  // Also keeps the fixed positions read below in range. A name needs at least 4 characters: "abc"
  // makes 16 bytes and is refused.
  if (Body.size() <= 16) throw EInvalidPersistentFileAction("Not enough data");
  if (Body[12] != '^') throw EInvalidPersistentFileAction("Corrupted data");
  const std::int64_t Count = LittleEndianAt(Body, 0, 4);
  const std::int64_t Offset = LittleEndianAt(Body, 4, 8);
  const AnsiString Name(Body.substr(13));
  // Confinement comes before the checks of bounds and existence. The messages carry the name as
  // the client sent it, not the full path.
  const AnsiString Full = ConfinedName(Name, "Illegal File::" + Name);
  const std::string BadBlock = "Illegal File Block::" + Name.ToStdString();
  if (Count < 1 || Count > LargestFileBlock || Offset < 0)
    throw EInvalidPersistentFileAction(BadBlock);
  if (!Platform::FileExists(ToPlatformName(Full)))
    throw EInvalidPersistentFileAction("No File::" + Name.ToStdString());
  Platform::TFileStream File(ToPlatformName(Full),
                             Platform::fmOpenRead | Platform::fmShareDenyNone);
  const std::int64_t Size = File.Size();
  // An offset equal to the size is allowed and gives an empty block.
  if (Offset > Size) throw EInvalidPersistentFileAction(BadBlock);
  // For a file of 100 bytes, offset 90 and count 100000 give min(100000, 10) = 10 bytes.
  std::string Bytes(static_cast<std::size_t>(std::min(Count, Size - Offset)), '\0');
  const std::int64_t Read =
      Bytes.empty()
          ? 0
          : Platform::ReadAt(File, Offset, Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  // The file may have shrunk since its size was taken, so the block is cut to what was read; max
  // keeps a negative result from becoming a huge size.
  Bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(Read, 0)));
  return AnsiString(std::string_view(Bytes));
}

}  // namespace Sharevault
