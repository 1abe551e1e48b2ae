#include "Stowbench/TPackDatabase.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "Platform/Clock.h"
#include "Platform/Exception.h"
#include "Platform/FileNameCase.h"
#include "Platform/FileServices.h"
#include "Platform/ReplacingRename.h"
#include "Sharevault/DataBlocks.h"
#include "Sharevault/DbFileSet.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/RegisterLockFile.h"
#include "Stowbench/StowbenchReading.h"
#include "Stowbench/StowbenchTexts.h"
#include "UiSeam/UiServices.h"

namespace Stowbench {
namespace {

using Platform::UnicodeToUtf8;
using Sharevault::FromPlatformName;
using Sharevault::ToPlatformName;

// The first block's zero flag: after the 8-byte file header and the block's marker.
constexpr std::int64_t PackFirstZeroFlag = 12;
// NextGoodRecStart's answer when it finds nothing: beyond any data file, so the pack ends.
constexpr std::int64_t PackPastEnd = 4294967295;
// FKeptOffset of a record that names no block of its own: the first block met with its number
// is kept.
constexpr std::int64_t PackFirstBlockMet = -1;
// The file steps the progress counts: the data file moved, the lock file, the prime index and
// the supplementary indexes copied.
constexpr std::int64_t PackFileSteps = 4;
// 1 MiB: the new data file is written in pieces of this size, and the progress moves as often.
constexpr std::size_t PackWritePiece = 1 << 20;

std::string Utf8(const UnicodeString& Text) { return UnicodeToUtf8(Text); }

void PutLE32(std::string& Bytes, std::uint32_t Value) {
  for (int I = 0; I < 4; ++I) Bytes.push_back(static_cast<char>((Value >> (8 * I)) & 0xFF));
}

// Copies the whole of Source into the new file Target, through a scratch file renamed onto it
// when complete (a rename never replaces a file). False, with nothing left behind, when Target
// exists or a read or write fails.
bool CopyStreamToNewFile(Platform::TStream& Source, const UnicodeString& Target) {
  if (!Platform::FindExistingFileName(Target).empty()) return false;
  const UnicodeString Scratch = Target + u".partial";
  try {
    {
      Platform::TFileStream Out(Scratch, Platform::fmCreate);
      std::vector<char> Buffer(PackWritePiece);
      const std::int64_t Size = Source.Size();
      Source.Seek(0, Platform::soBeginning);
      for (std::int64_t Done = 0; Done < Size;) {
        const std::int64_t Want = std::min<std::int64_t>(Size - Done, PackWritePiece);
        Source.ReadBuffer(Buffer.data(), Want);
        Out.WriteBuffer(Buffer.data(), Want);
        Done += Want;
      }
    }
    if (Platform::RenameFile(Scratch, Target)) return true;
  } catch (const Platform::Exception&) {
  }
  Platform::DeleteFile(Scratch);
  return false;
}

// Whether no other open of File exists: an exclusive open of it is granted.
bool NotInUse(const UnicodeString& File) {
  try {
    Platform::TFileStream Probe(File, Platform::fmOpenRead | Platform::fmShareExclusive);
    return true;
  } catch (const Platform::Exception&) {
    return false;
  }
}

// The supplementary index files of the database whose data file is DataFile, as the engine
// knows a database's files.
std::vector<UnicodeString> SecIndexFiles(const UnicodeString& DataFile) {
  std::vector<UnicodeString> Files;
  for (const Sharevault::TDbFile& File : Sharevault::DbFilesOnDisk(DataFile))
    if (File.Role == Sharevault::TDbFileRole::SupIndex) Files.push_back(File.Name);
  return Files;
}

UnicodeString UpperExtension(const UnicodeString& File) {
  UnicodeString Ext = Platform::ExtractFileExt(File);
  for (char16_t& C : Ext)
    if (C >= u'a' && C <= u'z') C = static_cast<char16_t>(C - u'a' + u'A');
  return Ext;
}

}  // namespace

// What the pack holds while it runs: the data file, the register lock and the prime index, each
// to itself, the new data file from its making on, and the names it made, so that a failure
// can put the database back.
class TPackDatabase::THolds {
 public:
  std::unique_ptr<Platform::TFileStream> Data;
  std::unique_ptr<Platform::TFileStream> Lock;
  std::unique_ptr<Platform::TFileStream> Index;
  std::unique_ptr<Platform::TFileStream> NewData;
  UnicodeString IndexExtension;  // ".VIX" or ".VIB"
  UnicodeString Moved;           // the old data file's name (or copy) in the backup folder
  UnicodeString Scratch;         // the new data file until it is complete
  UnicodeString NewDataFile;
  // The prime indexes set aside beside the database (where they were, where they are now):
  // they name blocks of the moved data file, and go with it.
  std::vector<std::pair<UnicodeString, UnicodeString>> SetAside;
};

TPackDatabase::TPackDatabase(const AnsiString& BaseName, TStowbenchReader& Reader)
    : FBaseName(BaseName), FReader(Reader) {
  const AnsiString Found = Sharevault::ExistingDbFile(BaseName + ".vdb");
  if (Found.IsEmpty()) {
    throw Platform::Exception("File \"" + Utf8(Platform::ExpandFileName(ToPlatformName(BaseName))) +
                              ".vdb\" does not exist");
  }
  FOriginalDbFileName = Platform::ExpandFileName(ToPlatformName(Found));
  FBackupDirName = Platform::ExtractFilePath(FOriginalDbFileName) + u"PackBackUp_" +
                   MinuteStamp(Platform::Now());
  while (Platform::DirectoryExists(FBackupDirName) || Platform::FileExists(FBackupDirName))
    FBackupDirName += u"_a";
  FLblBackDirectory = u"The Existing Db will be place in " + FBackupDirName;
  FLblConfirm =
      u"Press Confirm to back up and then pack the database \"" + FOriginalDbFileName + u"\"";
  FLblDbToAction = u"DataBase <" + FOriginalDbFileName + u">";
}

TPackDatabase::~TPackDatabase() = default;

void TPackDatabase::FileStep() {
  // A click pumped here finds the pack running and does nothing.
  UiSeam::Ui().Pump->ProcessMessages();
  Progress(++FFileStep, PackFileSteps);
}

bool TPackDatabase::BtnConfirmClick() {
  if (FRunning || FPacked) return false;
  FRunning = true;
  struct TRunning {
    bool& Flag;
    ~TRunning() { Flag = false; }
  } Running{FRunning};
  FLblError.clear();
  FFileStep = 0;
  FMoved = FNewPlaced = FIndexWritten = false;
  THolds Holds;
  try {
    // A data file too short for a block is refused before anything moves.
    if (Platform::TFileStream(FOriginalDbFileName, Platform::fmOpenRead | Platform::fmShareDenyNone)
            .Size() < PackFirstZeroFlag) {
      FLblError = u"Failed to Pack Db";
      return false;
    }
    if (!CopyDb(Holds)) {
      FLblError = u"Failed to Copy Db: " + Platform::Utf8ToUnicode(FWhyNot);
      if (FMoved) FLblError += RollBack(Holds);
      return false;
    }
    if (!PackDb(Holds)) {
      FLblError = u"Failed to Pack Db" + RollBack(Holds);
      return false;
    }
  } catch (const std::exception& E) {
    FLblError = u"Process Error::" + Platform::Utf8ToUnicode(E.what());
    if (FMoved) FLblError += RollBack(Holds);
    throw;
  }
  FPacked = true;
  if (!FError.empty()) {
    FLblError = u"ERROR  :" + Platform::Utf8ToUnicode(FError);
    return false;
  }
  return true;
}

bool TPackDatabase::CopyDb(THolds& Holds) {
  const auto Refuse = [this](std::string Why) {
    FWhyNot = std::move(Why);
    return false;
  };
  FWhyNot.clear();
  if (const std::string Why = Sharevault::WhyDbNotWritable(FOriginalDbFileName); !Why.empty())
    return Refuse("its files cannot be changed: " + Why);
  // The data file first, to the pack alone until it ends: a database process keeps it open as
  // long as it has the database open, so the pack does not start beside one; and once the pack
  // holds it, a process that opens the database waits for the pack to end (or is told that the
  // database is being packed) rather than meet it half packed. The data file never leaves its
  // name: the new one takes its place in one step at the end.
  try {
    Holds.Data = std::make_unique<Platform::TFileStream>(
        FOriginalDbFileName, Platform::fmOpenRead | Platform::fmShareExclusive);
  } catch (const Platform::Exception&) {
    return Refuse("another process has the database open");
  }
  // The register lock and the prime index stay held too, for the tools that read them alone.
  try {
    Holds.Lock = Sharevault::TakeRegisterLock(FBaseName + ".VIL");
  } catch (const Platform::Exception&) {
    return Refuse("another process holds its lock file (the register lock)");
  }
  AnsiString Index = Sharevault::ExistingDbFile(FBaseName + ".VIX");
  Holds.IndexExtension = u".VIX";
  if (Index.IsEmpty()) {
    Index = Sharevault::ExistingDbFile(FBaseName + ".VIB");
    Holds.IndexExtension = u".VIB";
  }
  if (Index.IsEmpty()) return Refuse("it has no prime index (.VIX, or .VIB after a reset)");
  try {
    Holds.Index = std::make_unique<Platform::TFileStream>(
        ToPlatformName(Index), Platform::fmOpenReadWrite | Platform::fmShareExclusive);
  } catch (const Platform::Exception&) {
    return Refuse("another process has its prime index open");
  }
  const std::vector<UnicodeString> SecIndexes = Holds.IndexExtension == u".VIX"
                                                    ? SecIndexFiles(FOriginalDbFileName)
                                                    : std::vector<UnicodeString>{};
  for (const UnicodeString& File : SecIndexes)
    if (!NotInUse(File)) return Refuse("another process has " + Utf8(File) + " open");

  Platform::ForceDirectories(FBackupDirName);
  if (!Platform::DirectoryExists(FBackupDirName))
    throw Platform::Exception("Failed to Create Backup Directory");
  FCopyDestDbFileName = FBackupDirName + u"/" + Platform::ExtractFileName(FOriginalDbFileName);

  FileStep();
  Holds.Moved = Platform::ChangeFileExt(FCopyDestDbFileName, u".VDB");
  if (!Platform::FindExistingFileName(Holds.Moved).empty())
    return Refuse(Utf8(Holds.Moved) + " exists already");
  // The old data file goes into the backup folder as a second name of the same file (where the
  // file system has none, as a copy); the pack reads it through its own hold.
  if (!Platform::LinkFile(FOriginalDbFileName, Holds.Moved) &&
      !CopyStreamToNewFile(*Holds.Data, Holds.Moved))
    return Refuse("the data file cannot be put into " + Utf8(FBackupDirName));
  FMoved = true;
  // A prime index set aside (a rebuild's .vbx, a snapshot's .vip) holds offsets into the old
  // data file: beside the packed one a rebuild would take them for its blocks.
  for (const Sharevault::TDbFile& File : Sharevault::DbFilesOnDisk(FOriginalDbFileName)) {
    if (File.Role != Sharevault::TDbFileRole::SetAsideIndex &&
        File.Role != Sharevault::TDbFileRole::SavedIndex)
      continue;
    const UnicodeString To = FBackupDirName + u"/" + Platform::ExtractFileName(File.Name);
    if (!Platform::RenameFile(File.Name, To))
      return Refuse(Utf8(File.Name) + " cannot be moved into " + Utf8(FBackupDirName));
    Holds.SetAside.emplace_back(File.Name, To);
  }
  FileStep();
  if (!CopyStreamToNewFile(*Holds.Lock, Platform::ChangeFileExt(FCopyDestDbFileName, u".VIL")))
    return Refuse("the lock file cannot be copied into " + Utf8(FBackupDirName));
  FileStep();
  if (!CopyStreamToNewFile(*Holds.Index,
                           Platform::ChangeFileExt(FCopyDestDbFileName, Holds.IndexExtension)))
    return Refuse("the prime index cannot be copied into " + Utf8(FBackupDirName));
  FileStep();
  // The supplementary indexes are not changed by the pack: a copy that fails leaves them
  // where they are, and the pack goes on.
  for (const UnicodeString& File : SecIndexes)
    Platform::CopyFile(File, Platform::ChangeFileExt(FCopyDestDbFileName, UpperExtension(File)),
                       true);
  return true;
}

bool TPackDatabase::PackDb(THolds& Holds) {
  FError.clear();
  const UnicodeString Old = Holds.Moved;
  Holds.NewDataFile = ToPlatformName(FBaseName) + u".VDB";
  if (!Platform::FileExists(Old)) throw Platform::Exception(Utf8(Old) + " Does not exist");

  // The prime-index list, as read before the pack.
  const std::int64_t IndexSize = Holds.Index->Size();
  FIndexBytes.assign(static_cast<std::size_t>(IndexSize), '\0');
  Holds.Index->Seek(0, Platform::soBeginning);
  Holds.Index->ReadBuffer(FIndexBytes.data(), IndexSize);
  if (IndexSize % Sharevault::RObjRefSize != 0)
    throw Platform::Exception("FIndexList.Count<> (FileSize div SizeOf(RObjRef))");
  FNewIndexBytes = FIndexBytes;
  FUpdated.assign(FIndexBytes.size() / Sharevault::RObjRefSize, false);
  FHaveIndex = true;

  // The old data file, through the hold on it (the backup folder's name is of the same file,
  // or a copy of it).
  Sharevault::TFileStreamReader OldDirect(*Holds.Data);
  TReadAheadReader OldReader(OldDirect);
  const std::int64_t Size = OldReader.Size();
  const std::int64_t Limit = Size > 16 ? Size - 16 : Size;
  if (Limit < PackFirstZeroFlag) return false;
  FindKeptBlocks(OldDirect);

  Holds.Scratch = Holds.NewDataFile + u".partial";
  // Made held to itself, and kept so until the pack ends, its place taken included.
  Holds.NewData = std::make_unique<Platform::TFileStream>(Holds.Scratch, Platform::fmCreate);
  {
    Platform::TFileStream& New = *Holds.NewData;
    std::string Out(8, '\0');
    OldReader.ReadAt(0, Out.data(), 8);
    std::int64_t Written = 0;
    auto Flush = [&] {
      New.WriteBuffer(Out.data(), static_cast<std::int64_t>(Out.size()));
      Written += static_cast<std::int64_t>(Out.size());
      Out.clear();
    };
    std::int64_t Position = PackFirstZeroFlag;
    Progress(Position, Size);
    std::vector<char> Payload;
    while (Position <= Limit) {
      TZeroPaddedCursor Block(OldReader, Position);
      if (const std::int32_t ZeroFlag = Block.I32(); ZeroFlag != 0)
        throw Platform::Exception("Bad ZeroFlag at " + std::to_string(Position));
      const std::uint32_t Allocation = Block.U32();
      const std::int32_t ObjectNo = Block.I32();
      // A length that is not one of the block lengths is damage: nothing is read on its word
      // (a huge one would ask for gigabytes), and the pack goes on at the next block found.
      if (!Sharevault::IsAValidAllocationBlk(Allocation)) {
        Position = NextGoodRecStart(OldReader, Position);
        continue;
      }
      if (ObjectNo > 0 && KeepsBlock(ObjectNo, Position + 12)) {
        const std::size_t Length = Allocation - Sharevault::BlockHeaderSize;
        Payload.assign(Length, '\0');
        OldReader.ReadAt(Position + 12, Payload.data(), static_cast<std::int64_t>(Length));
        PutLE32(Out, Sharevault::OneOHWord);
        PutLE32(Out, 0);
        PutLE32(Out, Allocation);
        PutLE32(Out, static_cast<std::uint32_t>(ObjectNo));
        UpdateIndexEntry(ObjectNo, static_cast<std::int64_t>(Length),
                         Written + static_cast<std::int64_t>(Out.size()));
        Out.append(Payload.data(), Length);
        if (Out.size() >= PackWritePiece) {
          Flush();
          Progress(Position, Size);
        }
      }
      Position += Allocation;
    }
    Flush();
    Progress(Size, Size);
  }
  // The data file is complete: the prime index gets the new offsets, then the new data file
  // takes its place.
  if (FNewIndexBytes != FIndexBytes) {
    FIndexWritten = true;
    Holds.Index->Seek(0, Platform::soBeginning);
    Holds.Index->WriteBuffer(FNewIndexBytes.data(),
                             static_cast<std::int64_t>(FNewIndexBytes.size()));
  }
  // The new data file takes the old one's place in one step: a process that opens the
  // database finds the one or the other there, never none, and each held by the pack.
  if (!Platform::ReplaceFileByRename(Holds.Scratch, Holds.NewDataFile))
    throw Platform::Exception(Utf8(Holds.NewDataFile) + " Appears to be locked");
  FNewPlaced = true;
  // An old data file named in another letter case (db.vdb beside the new db.VDB) goes, once
  // the pack no longer holds it.
  if (Platform::ExpandFileName(Holds.NewDataFile) != FOriginalDbFileName) {
    Holds.Data.reset();
    Platform::DeleteFile(FOriginalDbFileName);
  }
  return true;
}

void TPackDatabase::FindKeptBlocks(Sharevault::TPositionedReader& Old) {
  const std::size_t Records = FIndexBytes.size() / Sharevault::RObjRefSize;
  FKeptOffset.assign(Records, PackFirstBlockMet);
  for (std::size_t N = 1; N < Records; ++N) {
    const Sharevault::RObjRef Record = Sharevault::DecodeRObjRef(
        reinterpret_cast<const std::uint8_t*>(FIndexBytes.data()) + N * Sharevault::RObjRefSize);
    if (Record.FileOffset == 0) {
      FKeptOffset[N] = 0;
      continue;
    }
    if (Record.FileOffset < 8 + static_cast<std::int64_t>(Sharevault::BlockHeaderSize)) continue;
    TZeroPaddedCursor Block(Old, Record.FileOffset - Sharevault::BlockHeaderSize);
    const std::uint32_t Marker = Block.U32();
    const std::int32_t ZeroFlag = Block.I32();
    const std::uint32_t Allocation = Block.U32();
    const std::int32_t Owner = Block.I32();
    if (Marker == Sharevault::OneOHWord && ZeroFlag == 0 &&
        Sharevault::IsAValidAllocationBlk(Allocation) && Owner == static_cast<std::int32_t>(N) &&
        Record.FileOffset - Sharevault::BlockHeaderSize + Allocation <= Old.Size())
      FKeptOffset[N] = Record.FileOffset;
  }
}

bool TPackDatabase::KeepsBlock(std::int32_t AIndex, std::int64_t APayload) const {
  // A number past the prime index is left to UpdateIndexEntry, which refuses it.
  if (AIndex < 0 || static_cast<std::size_t>(AIndex) >= FKeptOffset.size()) return true;
  const std::int64_t Kept = FKeptOffset[static_cast<std::size_t>(AIndex)];
  return Kept == PackFirstBlockMet || Kept == APayload;
}

void TPackDatabase::UpdateIndexEntry(std::int32_t AIndex, std::int64_t ADataAllocation,
                                     std::int64_t ANewOffset) {
  if (!FHaveIndex) return;
  if (AIndex < 0 || static_cast<std::size_t>(AIndex) >= FUpdated.size())
    throw Platform::Exception("FIndexList.count<(AIndex+1)");
  if (ADataAllocation < 1) throw Platform::Exception("ADataAllocation<1");
  if (FUpdated[static_cast<std::size_t>(AIndex)]) {
    FError += "\r\nObject " + std::to_string(AIndex) +
              " Already updated :Location:" + std::to_string(ANewOffset);
    return;
  }
  // Only the offset changes: the last write, the status and the lock id stay as they were.
  const std::size_t At = static_cast<std::size_t>(AIndex) * Sharevault::RObjRefSize;
  for (int I = 0; I < 8; ++I)
    FNewIndexBytes[At + static_cast<std::size_t>(I)] =
        static_cast<char>((static_cast<std::uint64_t>(ANewOffset) >> (8 * I)) & 0xFF);
  FUpdated[static_cast<std::size_t>(AIndex)] = true;
}

std::int64_t TPackDatabase::NextGoodRecStart(Sharevault::TPositionedReader& Old,
                                             std::int64_t AZeroAllocRecStart) {
  std::int64_t Result = PackPastEnd;
  try {
    const UnicodeString OldName = Platform::ChangeFileExt(FCopyDestDbFileName, u".VDB");
    UnicodeString Index = Platform::FindExistingFileName(Platform::ChangeFileExt(OldName, u".vix"));
    if (Index.empty())
      Index = Platform::FindExistingFileName(Platform::ChangeFileExt(OldName, u".vip"));
    if (!Index.empty()) {
      Platform::TFileStream File(Index, Platform::fmOpenRead | Platform::fmShareDenyNone);
      std::string Bytes(static_cast<std::size_t>(File.Size()), '\0');
      File.ReadBuffer(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
      for (std::size_t At = 0; At + Sharevault::RObjRefSize <= Bytes.size();
           At += Sharevault::RObjRefSize) {
        const std::int64_t ZeroFlag =
            Sharevault::DecodeRObjRef(reinterpret_cast<const std::uint8_t*>(Bytes.data()) + At)
                .FileOffset -
            12;
        if (ZeroFlag > AZeroAllocRecStart) Result = std::min(Result, ZeroFlag);
      }
    } else {
      std::int64_t Next = AZeroAllocRecStart;
      if (FReader.RecoverFromBadAllocation(Old, Next, AZeroAllocRecStart) > 16) Result = Next;
    }
  } catch (const Platform::Exception&) {
  }
  // The pack only ever goes forward.
  return Result > AZeroAllocRecStart ? Result : PackPastEnd;
}

UnicodeString TPackDatabase::RollBack(THolds& Holds) {
  bool Restored = true;
  Holds.NewData.reset();
  if (!Holds.Scratch.empty() && Platform::FileExists(Holds.Scratch))
    Restored = Platform::DeleteFile(Holds.Scratch) && Restored;
  // The prime index first, while the data file is still held: nobody reads the one without
  // the other meanwhile.
  if (FIndexWritten) {
    try {
      Holds.Index->Seek(0, Platform::soBeginning);
      Holds.Index->WriteBuffer(FIndexBytes.data(), static_cast<std::int64_t>(FIndexBytes.size()));
      Holds.Index->SetSize(static_cast<std::int64_t>(FIndexBytes.size()));
    } catch (const Platform::Exception&) {
      Restored = false;
    }
  }
  // Until the new data file took its place the old one never left it (the backup folder keeps
  // its second name, or copy); after, it goes back from the backup folder.
  if (FNewPlaced) {
    Restored = Platform::ReplaceFileByRename(Holds.Moved, FOriginalDbFileName) && Restored;
    if (Platform::ExpandFileName(Holds.NewDataFile) != FOriginalDbFileName)
      Restored = Platform::DeleteFile(Holds.NewDataFile) && Restored;
  }
  for (const auto& [From, To] : Holds.SetAside)
    Restored = Platform::RenameFile(To, From) && Restored;
  Holds.SetAside.clear();
  FMoved = FNewPlaced = FIndexWritten = false;
  return Restored ? u"\r\nThe database was put back as it was (copies of its files stay in " +
                        FBackupDirName + u")"
                  : u"\r\nUnable to put the database back: its files are in " + FBackupDirName;
}

}  // namespace Stowbench
