// Rebuilding the prime index (.VIX) from the data file, and setting it aside for a rebuild.
//
// Every data block carries the number of the object it holds, so the prime index can always
// be made again by walking the blocks (DataBlocks.h):
//
//   block at B:  B+0 AA AA AA AA | B+4 zero flag (0) | B+8 length L | B+12 object number |
//                B+16 payload (the object's data offset) ... | next block at B+L
//
// The walk runs inside a bulk update, so no other process hands out numbers or appends
// blocks meanwhile, and the new prime index is opened exclusively, so no other process
// opens the half-built file. Side files of the prime index:
//   .vbx  the prime index as it was before a forced rebuild (ForceIndexRebuild writes it) or
//         when it was found damaged (set aside); a later copy never replaces an earlier one,
//         it takes the next free name of .vbx2, .vbx3 ...;
//   .vip  an old copy of the prime index (a snapshot's, found in either letter case) whose
//         last-write dates the rebuilt records keep.
// When two blocks carry one number, the one these saved copies name for it stays. A block whose
// stream does not start as an object's does (a save killed inside its append leaves filler) is
// freed, not filed. A record without data in a saved copy never frees a block: a record as
// appended and a record the disk lost both read as zeros, and the block is all there is of
// the object.

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Clock.h"
#include "Platform/Delay.h"
#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/PositionedIO.h"
#include "Sharevault/DataBlocks.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/EngineUtils.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Sharevault {

using Keepsake::EInvalidPersistentFileAction;

namespace {

// Set-aside copies of the prime index beside one database: .vbx, .vbx2 ... .vbx999.
constexpr int MostSetAsideCopies = 999;

AnsiString RecoveryNumber(std::int64_t Value) { return AnsiString(std::to_string(Value)); }

// The smallest block there is: a number above the data file's size divided by it cannot have
// been handed out, so a block carrying one is damaged.
constexpr std::int64_t SmallestBlock = 46;

AnsiString SideFileName(const AnsiString& IndexFileName, const char16_t* Ext) {
  return ResolveDbFile(
      FromPlatformName(Platform::ChangeFileExt(ToPlatformName(IndexFileName), Ext)));
}

// The records of a saved prime index, entry i for object number i; empty when the file is
// missing or cannot be read.
std::vector<RObjRef> ReadSavedIndexRecords(const AnsiString& Name) {
  std::vector<RObjRef> Records;
  if (!DbFileExists(Name)) return Records;
  try {
    Platform::TFileStream File(ToPlatformName(Name),
                               Platform::fmOpenRead | Platform::fmShareDenyNone);
    const std::int64_t Size = File.Size();
    std::vector<std::uint8_t> Bytes(static_cast<std::size_t>(Size));
    if (Platform::ReadAt(File, 0, Bytes.data(), Size) != Size) return {};
    for (std::int64_t At = 0; At + RObjRefSize <= Size; At += RObjRefSize) {
      Records.push_back(DecodeRObjRef(&Bytes[static_cast<std::size_t>(At)]));
    }
  } catch (const Platform::Exception&) {
    return {};
  }
  return Records;
}

// The number of a set-aside copy's extension: 1 for "vbx", n for "vbx<n>" (n from 2, no
// leading zero), in either letter case; 0 for any other extension.
int SetAsideNumber(std::u16string_view Ext) {
  if (Ext.size() < 3) return 0;
  for (std::size_t I = 0; I < 3; ++I) {
    const char16_t C =
        Ext[I] >= u'A' && Ext[I] <= u'Z' ? static_cast<char16_t>(Ext[I] + 32) : Ext[I];
    if (C != u"vbx"[I]) return 0;
  }
  if (Ext.size() == 3) return 1;
  if (Ext.size() > 6 || Ext[3] == u'0') return 0;  // up to MostSetAsideCopies
  int Number = 0;
  for (std::size_t I = 3; I < Ext.size(); ++I) {
    if (Ext[I] < u'0' || Ext[I] > u'9') return 0;
    Number = Number * 10 + (Ext[I] - u'0');
  }
  return Number >= 2 ? Number : 0;
}

std::uint32_t RecoveryWord(const std::uint8_t* Bytes) {
  return static_cast<std::uint32_t>(Bytes[0]) | static_cast<std::uint32_t>(Bytes[1]) << 8 |
         static_cast<std::uint32_t>(Bytes[2]) << 16 | static_cast<std::uint32_t>(Bytes[3]) << 24;
}

}  // namespace

// Raises "Database closed for index rebuild" after a local ForceIndexRebuild.
void TKVMultiUserDBObjectFile::CheckNotClosedForIndexRebuild() const {
  CheckUsedWhereOpened();
  if (FPrimeIndex.ClosedForRebuild())
    throw EInvalidPersistentFileAction("Database closed for index rebuild");
}

// Rebuilds the prime index (which must not exist) and the index list from the blocks of
// the data file, inside a bulk update; the dates of a saved prime index (.vip) are kept.
// Two blocks with one number keep the one the newest saved prime index that names a block
// for it (.vbx and its later copies, else .vip) names, else the larger. A saved record
// without data never frees a block. Raises "There were errors in recovered indexs::" + what went
// wrong, also when the rebuilt index is already in place (duplicates dropped); a rebuild without
// the register lock leaves no prime index. Also reopens a database closed by
// ForceIndexRebuild.
void TKVMultiUserDBObjectFile::RecoverIndexs() {
  if (FPrimeIndex.Rebuilding()) throw Platform::Exception("Re entrant RecoverIndexs");
  if (FReadOnly) {
    throw EInvalidPersistentFileAction("Cannot Recover Index of a Database Opened Read Only");
  }
  FPrimeIndex.SetRebuilding(true);
  struct TClearOnExit {
    TDbPrimeIndex& PrimeIndex;
    ~TClearOnExit() {
      PrimeIndex.SetRebuilding(false);
      PrimeIndex.SavedOffsets().clear();
    }
  } ClearOnExit{FPrimeIndex};

  LogAMessage("Entry RecoverIndexs");
  FRecoveryErrorString = AnsiString();
  FPrimeIndex.DropList(FRegisterLock.ProcessLockId());
  if (DbFileExists(FPrimeIndex.FileName())) {
    throw EInvalidPersistentFileAction("Cannot Recover Index if Primary Index File Exists");
  }
  if (FPrimeIndex.IsOpen()) {
    throw EInvalidPersistentFileAction("Cannot Recover Index if Primary Index File is open");
  }
  // A database closed by its own ForceIndexRebuild is reopened by the rebuild.
  FPrimeIndex.SetClosedForRebuild(false);
  FFailedtoBuildIndexes = false;

  bool Unlocked = false;
  bool Escaped = false;
  try {
    RecoverOldIndexRefIfExists();
    ClearAllIndexFiles();
    GetListofIndexObjects();
    try {
      FPrimeIndex.OpenFile(FPrimeIndex.FileName(), Platform::fmCreate | Platform::fmShareExclusive);
      // Record 0, the placeholder: the bulk update below reads the file as one record long.
      const RObjRef Placeholder{};
      FPrimeIndex.WriteRecordAt(0, Placeholder);
    } catch (const Platform::Exception&) {
      FPrimeIndex.CloseFile();
      throw EInvalidPersistentFileAction("Failed to Create new Index File :: " +
                                         FPrimeIndex.FileName().ToStdString());
    }

    const bool SavedSuppress = FLog.SuppressErrors();
    FLog.SetSuppressErrors(true);
    try {
      if (StartBulkUpDate()) {
        try {
          ScanBlocksIntoIndexList();
          // A number no block carries stays a blank entry of the list.
          const bool ClassesKnown = RegisterList() != nullptr && RegisterList()->Count() > 0;
          if (!ClassesKnown && !RecoverRegisterListFromMainFile()) {
            FFailedtoBuildIndexes = true;
          }
          // Found only now: the blocks filed before are judged against it.
          if (!ClassesKnown && !FFailedtoBuildIndexes) ReleaseBlocksHoldingNoObject();
          if (!FFailedtoBuildIndexes) RefreshSecondaryIndexes();
          RecoverOldDateInfoIfAvailable();
          WriteRebuiltIndexList();
        } catch (...) {
          try {
            EndBulkUpDate();
          } catch (...) {
          }
          throw;
        }
        EndBulkUpDate();
      } else {
        Unlocked = true;
      }
    } catch (...) {
      FLog.SetSuppressErrors(SavedSuppress);
      throw;
    }
    FLog.SetSuppressErrors(SavedSuppress);
  } catch (const std::exception& E) {
    Escaped = true;
    FPrimeIndex.CloseFile();
    FRegisterLock.SetHeld(false);
    // The half-built prime index goes; the saved copy (.vbx) stays, the only one there may be.
    Platform::DeleteFile(ToPlatformName(FPrimeIndex.FileName()));
    LogAMessage("Index Files Trashed");
    FRecoveryErrorString = "UnResolved Exception in RecoverIndexs::" + AnsiString(E.what()) +
                           CRLF() + FRecoveryErrorString;
  }
  FPrimeIndex.CloseFile();
  FRegisterLock.SetHeld(false);
  if (Unlocked) {
    // Without the register lock the blocks were not walked: an empty prime index kept here
    // would make every later open hand out numbers the data file already holds.
    Platform::DeleteFile(ToPlatformName(FPrimeIndex.FileName()));
    const AnsiString Text = "There were errors in recovered indexs::Unable to Lock file";
    LogAMessage(Text);
    throw Platform::Exception(Text.ToStdString());
  }
  if (!Escaped) {
    try {
      FPrimeIndex.SetFileName(ResolveDbFile(FPrimeIndex.FileName()));
      FPrimeIndex.OpenFile(FPrimeIndex.FileName(),
                           Platform::fmOpenReadWrite | Platform::fmShareDenyNone);
    } catch (const Platform::Exception&) {
      FPrimeIndex.CloseFile();
    }
  }
  if (FFailedtoBuildIndexes) FRecoveryErrorString += "  Had Exception in Building Indexs Check Log";
  if (!FRecoveryErrorString.IsEmpty()) {
    LogAMessage("There were errors in recovered indexs::" + CRLF() + FRecoveryErrorString);
    if (!FFailedtoBuildIndexes) {
      throw Platform::Exception(
          ("There were errors in recovered indexs::" + FRecoveryErrorString).ToStdString());
    }
  }
}

// The rebuild's walk over the data file's blocks into the index list, and its one write of
// the whole list into the new prime index.
void TKVMultiUserDBObjectFile::ScanBlocksIntoIndexList() {
  TIndexObjectList& List = GetListofIndexObjects();
  const std::int64_t FileSize = FTheFile->Size();
  const std::int64_t End = FileSize > BlockHeaderSize ? FileSize - BlockHeaderSize : FileSize;
  const std::int64_t HighestNumber = FileSize / SmallestBlock;
  std::int64_t Position = 12;
  TKVIndexObject* Previous = nullptr;
  while (Position <= End) {
    std::uint8_t Head[12] = {};
    Platform::ReadAt(*FTheFile, Position, Head, 12);
    std::uint32_t Allocation = RecoveryWord(Head + 4);
    // A length below 16 would not move the walk on: it is damage like a bad zero flag.
    if (RecoveryWord(Head) != 0 || Allocation < BlockHeaderSize) {
      if (!RecoverFromBadZeroFlag(Position, Previous)) break;
      Platform::ReadAt(*FTheFile, Position, Head, 12);
      Allocation = RecoveryWord(Head + 4);
      if (Allocation < BlockHeaderSize) break;
    }
    const auto ObjectNo = static_cast<std::int32_t>(RecoveryWord(Head + 8));
    if (ObjectNo < 0 || ObjectNo > HighestNumber) {
      FRecoveryErrorString += CRLF() + "Bad Index " + RecoveryNumber(ObjectNo) +
                              " Ignored Object at " + RecoveryNumber(Position + 12);
    } else if (ObjectNo != 0 && !BlockHoldsAnObject(Position + 12)) {
      // A save killed inside its append: the block holds only its filler. Filed, it would
      // be an object no one can read, and it would win over the object's sound block.
      LogAMessage("Not an Object " + RecoveryNumber(ObjectNo) + " Released at " +
                  RecoveryNumber(Position + 12));
      ReleaseBlockAt(Position + 12, 0);
    } else if (ObjectNo != 0) {
      auto Found = std::make_unique<TKVIndexObject>(ObjectNo, this);
      Found->SetCurrentOffset(Position + 12);
      Found->FCurAllocSize = Allocation - BlockHeaderSize;
      // The list is built from the blocks alone: an entry made is one a block filed already.
      if (List.Made(ObjectNo) != nullptr) {
        RepairBadIndex(ObjectNo, std::move(Found));
      } else {
        List.Put(ObjectNo, std::move(Found));
      }
      Previous = List.Made(ObjectNo);
    }
    Position += Allocation;
  }
}

// Whether the stream at Payload starts with a class index of the register list and a data
// version an object can have; True without a register list to judge by.
bool TKVMultiUserDBObjectFile::BlockHoldsAnObject(std::int64_t Payload) {
  // Every stream starts with its class's index in the register list and the data version it
  // was stored with (both left in clear by the encryption), and no object is made before the
  // data version is set, so a stored version is never 0. Filler ('A's) names a class index of
  // 16705. Without a register list nothing can be judged: the block counts as an object.
  Tallyrack::TKVStringPtrList* Classes = FRegisterList.get();
  if (Classes == nullptr || Classes->Count() == 0) return true;
  std::uint8_t Head[4] = {};
  if (Platform::ReadAt(*FTheFile, Payload, Head, 4) != 4) return false;
  const int ClassIndex = Head[0] | Head[1] << 8;
  const int Version = Head[2] | Head[3] << 8;
  return ClassIndex < Classes->Count() && !Classes->Get(ClassIndex).empty() && Version != 0;
}

// Frees the blocks of the rebuilt list that hold no object and empties their records.
void TKVMultiUserDBObjectFile::ReleaseBlocksHoldingNoObject() {
  TIndexObjectList& List = GetListofIndexObjects();
  for (std::int32_t N = 1; N < List.Count(); ++N) {
    const std::int64_t Payload = List.Record(N).FileOffset;
    if (Payload <= 0 || BlockHoldsAnObject(Payload)) continue;
    LogAMessage("Not an Object " + RecoveryNumber(N) + " Released at " + RecoveryNumber(Payload));
    ReleaseBlockAt(Payload, 0);
    List.Put(N, std::make_unique<TKVIndexObject>(N, this));
  }
}

void TKVMultiUserDBObjectFile::WriteRebuiltIndexList() {
  // The new file is this rebuild's alone (opened exclusively): one write of every record.
  // The bulk update's end then finds nothing left to write.
  TIndexObjectList& List = GetListofIndexObjects();
  FPrimeIndex.WriteList();
  for (TKVIndexObject* Index : List.MadeObjects())
    Index->SetDiskRecord(Index->CurrentIndexRecord());
  FRegisterLock.SetBulkFirstNewIndex(List.Count());
}

void TKVMultiUserDBObjectFile::RecoverOldIndexRefIfExists() {
  if (FPrimeIndex.IsOpen() || FPrimeIndex.DatedRecords() || FPrimeIndex.ListIfMade()) return;
  LogAMessage("");
  LogAMessage("Recovering Index >>" + FPrimeIndex.FileName());
  const AnsiString SavedName = SideFileName(FPrimeIndex.FileName(), u".vip");
  if (DbFileExists(SavedName)) {
    LogAMessage("Save Index Exists >> " + SavedName);
    const std::vector<RObjRef> Records = ReadSavedIndexRecords(SavedName);
    if (!Records.empty()) {
      FPrimeIndex.DatedRecords() = std::make_unique<std::vector<RObjRef>>(Records);
    }
  }
  // Where two blocks carry one number, the block the newest saved prime index that names a
  // block for it names wins; without a set-aside copy, the .vip's.
  struct TSavedCopy {
    std::int64_t Age;
    std::size_t Order;
    std::vector<RObjRef> Records;
  };
  std::vector<TSavedCopy> Copies;
  for (const AnsiString& Name : SetAsideNames()) {
    std::vector<RObjRef> Records = ReadSavedIndexRecords(Name);
    if (!Records.empty()) {
      Copies.push_back(
          {Platform::FileAge(ToPlatformName(Name)), Copies.size(), std::move(Records)});
    }
  }
  if (Copies.empty()) {
    std::vector<RObjRef> Records = ReadSavedIndexRecords(SavedName);
    if (!Records.empty()) Copies.push_back({0, 0, std::move(Records)});
  }
  std::sort(Copies.begin(), Copies.end(), [](const TSavedCopy& A, const TSavedCopy& B) {
    return A.Age != B.Age ? A.Age < B.Age : A.Order < B.Order;
  });
  FPrimeIndex.SavedOffsets().clear();
  for (const TSavedCopy& Copy : Copies) {
    if (FPrimeIndex.SavedOffsets().size() < Copy.Records.size()) {
      FPrimeIndex.SavedOffsets().resize(Copy.Records.size(), 0);
    }
    for (std::size_t N = 0; N < Copy.Records.size(); ++N) {
      if (Copy.Records[N].FileOffset > 0)
        FPrimeIndex.SavedOffsets()[N] = Copy.Records[N].FileOffset;
    }
  }
  FPrimeIndex.SetEndOfFile(-1);
}

void TKVMultiUserDBObjectFile::RecoverOldDateInfoIfAvailable() {
  try {
    if (FPrimeIndex.DatedRecords() && FPrimeIndex.ListIfMade()) {
      const std::vector<RObjRef>& Old = *FPrimeIndex.DatedRecords();
      TIndexObjectList& List = *FPrimeIndex.ListIfMade();
      const auto Dated = static_cast<std::int32_t>(std::min<std::size_t>(Old.size(), 0x7FFFFFFF));
      for (std::int32_t N = 1; N < Dated && N < List.Count(); ++N) {
        List.At(N)->SetLastWrite(Old[static_cast<std::size_t>(N)].LastWrite);
      }
    }
  } catch (const std::exception& E) {
    LogAMessage("RecoverOldDateInfoIfAvailable::" + AnsiString(E.what()));
  }
  FPrimeIndex.DatedRecords().reset();
}

// Of two blocks that carry object number AIndex (the list's and ANewIndex's) keeps one and
// frees the other; takes ANewIndex over.
void TKVMultiUserDBObjectFile::RepairBadIndex(std::int32_t AIndex,
                                              std::unique_ptr<TKVIndexObject> ANewIndex) {
  TIndexObjectList& List = GetListofIndexObjects();
  TKVIndexObject* Existing = List.At(AIndex);
  if (Existing == nullptr || !ANewIndex) {
    throw Platform::Exception("Bad Call to RepairBadIndex :: Index " + std::to_string(AIndex));
  }
  const std::int64_t Saved = FPrimeIndex.SavedOffsetOf(AIndex);
  bool KeepNew;
  if (Saved > 0 && Saved == Existing->CurrentOffset()) {
    KeepNew = false;
  } else if (Saved > 0 && Saved == ANewIndex->CurrentOffset()) {
    KeepNew = true;
  } else {
    KeepNew = ANewIndex->CurrentAllocSize() >= Existing->CurrentAllocSize();
  }
  TKVIndexObject* Dropped = KeepNew ? Existing : ANewIndex.get();
  const TKVIndexObject* Kept = KeepNew ? ANewIndex.get() : Existing;
  FRecoveryErrorString += CRLF() + "Bad Index " + RecoveryNumber(AIndex) + " Dropped Object at " +
                          RecoveryNumber(Dropped->CurrentOffset()) + " Remaining Object at " +
                          RecoveryNumber(Kept->CurrentOffset());
  try {
    ReleaseBlockAt(Dropped->CurrentOffset(), 0);
  } catch (const Platform::Exception& E) {
    FRecoveryErrorString += CRLF() + AnsiString(E.Message());
  }
  if (KeepNew) {
    // The list's index object stays the one its holders know: it takes the kept record.
    const std::uint32_t AllocSize = ANewIndex->CurrentAllocSize();
    Existing->SetCurrentIndexRecord(ANewIndex->CurrentIndexRecord());
    Existing->FCurAllocSize = AllocSize;
  }
}

// The copies of the prime index set aside beside this database (.vbx, then .vbx2, .vbx3
// ... up to .vbx999, each dated when it was made), as they exist, in the order of their
// names; and the first of those names free (empty when none is). The engine never deletes
// nor replaces one.
std::vector<AnsiString> TKVMultiUserDBObjectFile::SetAsideNames() const {
  std::vector<std::pair<int, AnsiString>> Found;
  const Platform::UnicodeString IndexName = ToPlatformName(FPrimeIndex.FileName());
  const Platform::UnicodeString Folder = Platform::ExtractFilePath(IndexName);
  const Platform::UnicodeString Stem =
      Platform::ExtractFileName(Platform::ChangeFileExt(IndexName, u"")) + u".";
  for (const Platform::TFileEntry& Entry :
       Platform::FindFiles(Platform::ChangeFileExt(IndexName, u".*"))) {
    if (Entry.Name.size() <= Stem.size() || Entry.Name.compare(0, Stem.size(), Stem) != 0) {
      continue;
    }
    if (const int Number = SetAsideNumber(Entry.Name.substr(Stem.size())); Number > 0) {
      Found.emplace_back(Number, FromPlatformName(Folder + Entry.Name));
    }
  }
  std::sort(Found.begin(), Found.end(),
            [](const auto& A, const auto& B) { return A.first < B.first; });
  std::vector<AnsiString> Names;
  for (auto& [Number, Name] : Found) Names.push_back(std::move(Name));
  return Names;
}

AnsiString TKVMultiUserDBObjectFile::FreeSetAsideName() const {
  for (int Number = 1; Number <= MostSetAsideCopies; ++Number) {
    const Platform::UnicodeString Ext =
        Number == 1 ? Platform::UnicodeString(u".vbx")
                    : u".vbx" + Platform::Utf8ToUnicode(std::to_string(Number));
    const AnsiString Name =
        FromPlatformName(Platform::ChangeFileExt(ToPlatformName(FPrimeIndex.FileName()), Ext));
    if (!DbFileExists(Name)) return Name;
  }
  return AnsiString();
}

// Local: saves the prime index under the first set-aside name free (dated now), deletes
// every index file and closes this object: every later call raises "Database closed for index
// rebuild", and the next open (or RecoverIndexs) rebuilds. Refused, nothing deleted, while
// another open of the database exists. Remote: asks the server to rebuild.
void TKVMultiUserDBObjectFile::ForceIndexRebuild() {
  CheckNotClosedForIndexRebuild();
  if (FRemoteFile) {
    const AnsiString Reply = DispatchTransaction(SimpleRemoteAction("ForceIndexRebuild"));
    if (!Reply.IsEmpty())
      throw Platform::Exception("Unable to Rebuild Index::" + Reply.ToStdString());
    Platform::Delay(5000);
    ReadFileObjectByIndex(1);
    return;
  }
  if (FReadOnly) {
    throw EInvalidPersistentFileAction("Cannot Rebuild Index of a Database Opened Read Only");
  }
  // An earlier copy stays as it is (it may be all that is left of a damaged prime index):
  // this one takes the next free name, and a name taken meanwhile moves it on.
  AnsiString Target;
  for (int Attempt = 0; Attempt < 8 && Target.IsEmpty(); ++Attempt) {
    const AnsiString Free = FreeSetAsideName();
    if (Platform::CopyFile(ToPlatformName(ResolveDbFile(FPrimeIndex.FileName())),
                           ToPlatformName(Free), true)) {
      Target = Free;
    } else if (!DbFileExists(Free)) {
      throw EInvalidPersistentFileAction("Unable to save the prime index as " + Free.ToStdString());
    }
  }
  if (Target.IsEmpty()) {
    throw EInvalidPersistentFileAction("Unable to save the prime index beside " +
                                       FPrimeIndex.FileName().ToStdString());
  }
  ChangeFileDate(Target, Platform::Now());
  try {
    ClearAllIndexFiles();
  } catch (...) {
    // Refused (another process has the database open): this object goes on as it was, and
    // the copy just taken of the prime index in place goes again.
    Platform::DeleteFile(ToPlatformName(Target));
    try {
      FPrimeIndex.SetFileName(ResolveDbFile(FPrimeIndex.FileName()));
      FPrimeIndex.OpenFile(FPrimeIndex.FileName(),
                           Platform::fmOpenReadWrite | Platform::fmShareDenyNone);
      BuildIndexRefList();
    } catch (...) {
    }
    throw;
  }
  // Numbers handed out from here on would be handed out again by the rebuild.
  FPrimeIndex.SetClosedForRebuild(true);
}

// Rebuilds the indexes, then deletes each object whose reading raises and whose error text
// Confirm accepts; the indexes are rebuilt again when any read failed.
void TKVMultiUserDBObjectFile::RemoveObjectRaisingExceptions(
    const TTextConfirmation& ASeekConfirmation) {
  CheckNotClosedForIndexRebuild();
  if (FLog.SuppressErrors()) {
    throw EInvalidPersistentFileAction("Cannot repair while DB errors are suppressed");
  }
  const auto Rebuild = [this] {
    ClearAllIndexFiles();
    RecoverIndexs();
    BuildIndexRefList();
  };
  Rebuild();
  if (!FPrimeIndex.ListIfMade()) return;
  if (!ASeekConfirmation) {
    throw EInvalidPersistentFileAction("You must provide a confirmation Function");
  }
  if (!StartBulkUpDate()) {
    throw EInvalidPersistentFileAction("Failed to Lock DB File ::" +
                                       FPrimeIndex.FileName().ToStdString());
  }
  bool AnyFailed = false;
  try {
    const std::int32_t Count = GetListofIndexObjects().Count();
    for (std::int32_t N = 1; N < Count; ++N) {
      TKVIndexObject* Index = GetListofIndexObjects().At(N);
      if (Index == nullptr) continue;
      try {
        ReadFileObjectByIndex(N);
      } catch (const std::exception& E) {
        AnyFailed = true;
        const AnsiString Text = "No Object Returned for index::" + RecoveryNumber(N) + "@" +
                                RecoveryNumber(Index->CurrentOffset()) + " Alloc" +
                                RecoveryNumber(Index->CurrentAllocSize()) + CRLF() +
                                " Error::" + AnsiString(E.what());
        if (ASeekConfirmation(Text)) DeleteObject(N);
      }
    }
    if (AnyFailed) {
      // The rebuild runs its own bulk update: this one ends first.
      EndBulkUpDate();
      Rebuild();
      if (!StartBulkUpDate()) {
        throw EInvalidPersistentFileAction("Failed to Lock DB File ::" +
                                           FPrimeIndex.FileName().ToStdString());
      }
    }
  } catch (...) {
    try {
      EndBulkUpDate();
    } catch (...) {
    }
    throw;
  }
  if (!EndBulkUpDate()) {
    throw EInvalidPersistentFileAction("Failed to Release Bulk Update ::" +
                                       FPrimeIndex.FileName().ToStdString());
  }
}

}  // namespace Sharevault
