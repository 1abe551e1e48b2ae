// The index file of a supplementary index: reading and writing the key list, and the check
// that an object has one entry.
//
// Layout (".VX0" ... ".VXZ"), little-endian:
//
//   offset      size  field
//   0           2     start marker 11113 (69 2B)
//   2           2     entry count n, unsigned; at most 60000 is written, up to 65535 read
//   4           ...   n entries, in key-list order, each:
//                       1      key length L (0..255)
//                       L      key bytes (scrambled on an encrypted database unless the slot
//                              is raw)
//                       4      object number, signed
//   4 + entries 2     end marker 11114 (6A 2B)
//
// A reader stops after the end marker: a file rewritten in place through a handle held since
// the read is not shortened, so a shorter list leaves the tail of the previous image behind
// it. An empty file is no index file. An empty list is 69 2B 00 00 6A 2B.
//
// Invariants: a file is only ever written while the writer holds it exclusively, from before
// it read the list until after it wrote it, and each such write leaves a modification time
// later than the one it found (Platform/FileStamp.h). A list in memory is current while the
// file's stamp is the one it was read or written under; a list whose load failed is never
// written.

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Clock.h"
#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/NewFileIfAbsent.h"
#include "Platform/TFileStream.h"
#include "Platform/TMemoryStream.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVSupIndexRef.h"

namespace Sharevault {

using Keepsake::EInvalidPersistentFileAction;

namespace {

constexpr std::uint16_t SupIndexStartMarker = 11113;
constexpr std::uint16_t SupIndexEndMarker = 11114;
// Readers and writers try this often to open a file another process holds, each try waiting
// this long for it. A try asks again every SupIndexPollMs rather than once and then sleeping:
// holds last well under a millisecond, and a writer that only looked five times, half a second
// apart, could meet a different short hold of one of the other processes every time it looked
// and give up on a file that was free most of the time.
constexpr int SupIndexOpenTries = 5;
constexpr std::int64_t SupIndexRetryMs = 500;
constexpr std::int64_t SupIndexPollMs = 1;
// The largest image a count field can describe: nothing behind it is ever read.
constexpr std::int64_t MaxSupIndexImage = 4 + 65535LL * (1 + 255 + 4) + 2;

// The bytes of a stream from its position on, at most MaxSupIndexImage of them.
std::string ReadRest(Platform::TStream& S) {
  const std::int64_t Position = S.Position();
  const std::int64_t Size = S.Size();
  std::string Bytes(
      static_cast<std::size_t>(std::clamp<std::int64_t>(Size - Position, 0, MaxSupIndexImage)),
      '\0');
  std::int64_t Got = 0;
  while (Got < static_cast<std::int64_t>(Bytes.size())) {
    const std::int64_t N =
        S.Read(Bytes.data() + Got, static_cast<std::int64_t>(Bytes.size()) - Got);
    if (N <= 0) break;
    Got += N;
  }
  Bytes.resize(static_cast<std::size_t>(Got));
  return Bytes;
}

// Reads little-endian values from an image; a read past its end gives what was there, the
// rest as zeros, and marks the cursor exhausted.
class TImageCursor {
 public:
  explicit TImageCursor(const std::string& Bytes) : FBytes(Bytes) {}
  std::uint64_t Take(std::size_t Count) {
    std::uint64_t Value = 0;
    for (std::size_t I = 0; I < Count; ++I) {
      if (FPosition < FBytes.size()) {
        Value |= static_cast<std::uint64_t>(static_cast<unsigned char>(FBytes[FPosition]))
                 << (8 * I);
        ++FPosition;
      } else {
        FExhausted = true;
      }
    }
    return Value;
  }
  std::string_view Bytes(std::size_t Count) {
    if (FPosition + Count > FBytes.size()) {
      FExhausted = true;
      Count = FBytes.size() - FPosition;
    }
    const std::string_view Result(FBytes.data() + FPosition, Count);
    FPosition += Count;
    return Result;
  }
  bool Exhausted() const { return FExhausted; }

 private:
  const std::string& FBytes;
  std::size_t FPosition = 0;
  bool FExhausted = false;
};

void PutLE(std::string& Out, std::uint64_t Value, int Count) {
  for (int I = 0; I < Count; ++I) Out.push_back(static_cast<char>((Value >> (8 * I)) & 0xFF));
}

// An MS-DOS date and time (bits 0-4 seconds / 2, 5-10 minutes, 11-15 hours, 16-20 day, 21-24
// month, 25-31 years since 1980) of POSIX seconds, in local time; 0 before 1980.
std::int32_t DosDateTime(std::int64_t PosixSeconds) {
  const Platform::TDateTime When = Platform::FileDateToDateTime(PosixSeconds);
  std::uint16_t Year = 0, Month = 0, Day = 0, Hour = 0, Min = 0, Sec = 0, MSec = 0;
  Platform::DecodeDate(When, Year, Month, Day);
  Platform::DecodeTime(When, Hour, Min, Sec, MSec);
  if (Year < 1980 || Year > 2107) return 0;
  const std::uint32_t Packed =
      (static_cast<std::uint32_t>(Year - 1980) << 25) | (static_cast<std::uint32_t>(Month) << 21) |
      (static_cast<std::uint32_t>(Day) << 16) | (static_cast<std::uint32_t>(Hour) << 11) |
      (static_cast<std::uint32_t>(Min) << 5) | (Sec / 2u);
  return static_cast<std::int32_t>(Packed);
}

// Removes every later entry of an object that has an earlier one; the lines to log.
std::vector<AnsiString> DropLaterEntries(TKVSupIndexKeyList& List, const AnsiString& Extention) {
  // One pass finds, for every object, its first entry and the later ones; the later ones go,
  // logged in the order a scan from the top would meet them: by first entry, then position.
  std::unordered_map<std::int32_t, int> FirstOf;
  std::vector<std::pair<int, int>> Extra;  // (first entry, later entry)
  for (int I = 0; I < List.GetCount(); ++I) {
    const std::int32_t ObjectNo = List.ObjectNo(I);
    if (ObjectNo == 0) continue;
    const auto [Where, New] = FirstOf.try_emplace(ObjectNo, I);
    if (!New) Extra.emplace_back(Where->second, I);
  }
  if (Extra.empty()) return {};
  std::vector<AnsiString> Lines;
  Lines.reserve(Extra.size());
  std::sort(Extra.begin(), Extra.end());
  for (const auto& [First, Later] : Extra) {
    Lines.push_back("ConfirmUniqueList Duplicate Entry ::" + Extention + "::" + List.Key(First) +
                    "::" + List.Key(Later) +
                    "::Index=" + AnsiString(std::to_string(List.ObjectNo(Later)).c_str()));
  }
  std::vector<int> Doomed;
  Doomed.reserve(Extra.size());
  for (const auto& Pair : Extra) Doomed.push_back(Pair.second);
  std::sort(Doomed.begin(), Doomed.end());
  for (auto It = Doomed.rbegin(); It != Doomed.rend(); ++It) List.Delete(*It);
  return Lines;
}

}  // namespace

TKVSupIndexRef::TFileAge TKVSupIndexRef::FileAgeOf(const Platform::TFileStamp& Stamp) const {
  TFileAge Age;
  Age.Stamp = Stamp;
  Age.DosDate = Stamp.Exists ? DosDateTime(Stamp.ModifiedSeconds) : -1;
  return Age;
}

TKVSupIndexRef::TFileAge TKVSupIndexRef::FileAgeNow() const {
  if (!HasFileName()) return {};
  return FileAgeOf(Platform::FileStampOf(ToPlatformName(FSupFileName)));
}

void TKVSupIndexRef::Remember(const TFileAge& Age) {
  if (!HasFileName()) {
    // Without a file there is nothing to compare: the next load reads its stream again.
    FLastFileDate = Age.DosDate;
    FLastFileStamp.reset();
    return;
  }
  FLastFileStamp = Age.Stamp;
  if (!Age.Stamp.Exists) {
    FLastFileDate = Age.DosDate;
  } else if (!FWireStamp || !(*FWireStamp == Age.Stamp)) {
    // A file date has a resolution of 2 seconds, and two writes within it would carry one
    // date: a client holding the first list would take the second for it. Every change seen
    // therefore gets a date above the last one given out.
    FWireDate = FWireDate < INT32_MAX ? std::max(Age.DosDate, FWireDate + 1) : FWireDate;
    FWireStamp = Age.Stamp;
    FLastFileDate = FWireDate;
  } else {
    FLastFileDate = FWireDate;
  }
}

std::unique_ptr<Platform::TFileStream> TKVSupIndexRef::TryIndexFile(std::uint16_t Mode) const {
  return std::make_unique<Platform::TFileStream>(
      ToPlatformName(FSupFileName), Mode, Platform::TShareWait{SupIndexRetryMs, SupIndexPollMs});
}

bool TKVSupIndexRef::CreateEmptyFileIfAbsent() {
  if (!HasFileName()) return false;
  constexpr char EmptyImage[] = {0x69, 0x2B, 0x00, 0x00, 0x6A, 0x2B};
  return Platform::CreateFileIfAbsent(ToPlatformName(FSupFileName),
                                      std::string_view(EmptyImage, sizeof EmptyImage)) ==
         Platform::TNewFileResult::Created;
}

std::unique_ptr<Platform::TStream> TKVSupIndexRef::OpenForReading() {
  for (int Try = 1; Try <= SupIndexOpenTries; ++Try) {
    try {
      // Readers share the file at first; the last tries ask for it alone, as a writer does.
      const std::uint16_t Share =
          Try <= 3 ? Platform::fmShareDenyWrite : Platform::fmShareExclusive;
      return TryIndexFile(Platform::fmOpenRead | Share);
    } catch (const Platform::Exception& E) {
      if (Try == SupIndexOpenTries) {
        LogMessage("Cannot Lock Index File " + FSupFileName + "   ::" + AnsiString(E.what()));
      }
    }
  }
  throw EInvalidPersistentFileAction("Cannot Lock Index File " + FSupFileName.ToStdString());
}

std::unique_ptr<Platform::TFileStream> TKVSupIndexRef::OpenExclusive() {
  for (int Try = 1; Try <= SupIndexOpenTries; ++Try) {
    try {
      return TryIndexFile(Platform::fmOpenReadWrite | Platform::fmShareExclusive);
    } catch (const Platform::Exception&) {
    }
  }
  return nullptr;
}

bool TKVSupIndexRef::LoadFromFile(Platform::TStream* AStream) {
  if (IsRemote()) {
    const bool Fetched = RefreshSupIndexList(false, AStream != nullptr);
    if (Fetched) ConfirmUniqueList();
    return Fetched;
  }
  auto* GivenFile = dynamic_cast<Platform::TFileStream*>(AStream);
  TFileAge Age = GivenFile != nullptr && HasFileName()
                     ? FileAgeOf(Platform::FileStampOf(*GivenFile))
                     : FileAgeNow();
  if (HasFileName() && ListUsable() && FLastFileStamp && *FLastFileStamp == Age.Stamp) {
    return true;
  }

  {
    const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
    FCurrentList = std::make_shared<TKVSupIndexKeyList>();
    // Until this load has read the whole file, the list must neither be taken as current nor
    // be written anywhere: a list cut short by a failed read would replace the file's.
    FLoadFailed = true;
  }
  FLastFileStamp.reset();
  FLastFileDate = 0;

  if (AStream == nullptr && !Age.Stamp.Exists) {
    ChangeList([this](TKVSupIndexKeyList&) { FLoadFailed = false; });
    Remember(Age);
    return true;
  }
  {
    // The entries go into a list of their own, put in place once read (or once the read
    // failed, as far as it got): no snapshot ever sees a list being filled.
    auto Fresh = std::make_shared<TKVSupIndexKeyList>();
    try {
      std::unique_ptr<Platform::TStream> Own;
      Platform::TStream* Source = AStream;
      if (Source == nullptr) {
        Own = OpenForReading();
        Source = Own.get();
        // The stamp of what is read: no writer can change it while this open stands.
        Age = FileAgeOf(Platform::FileStampOf(*static_cast<Platform::TFileStream*>(Own.get())));
      }
      ReadEntries(*Source, *Fresh);
    } catch (...) {
      ReplaceList(std::move(Fresh));
      throw;
    }
    const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
    FCurrentList = std::move(Fresh);
    FLoadFailed = false;
  }
  Remember(Age);
  if (Age.DosDate > 0) FIndexLastChanged = Platform::FileDateToDateTime(Age.Stamp.ModifiedSeconds);
  ConfirmUniqueList();
  return true;
}

void TKVSupIndexRef::ReadEntries(Platform::TStream& S, TKVSupIndexKeyList& List) {
  // Keys are read under the state the data file names now, which another process may have
  // switched since this database last looked.
  if (FDb != nullptr) FDb->RefreshEncryptedFromMagic();
  const std::string Image = ReadRest(S);
  TImageCursor Cursor(Image);
  const auto Start = static_cast<std::uint16_t>(Cursor.Take(2));
  if (Start != SupIndexStartMarker) {
    throw EInvalidPersistentFileAction("Bad Index File <" + FSupFileName.ToStdString() +
                                       "> Start Reg No= " + std::to_string(Start));
  }
  const auto Count = static_cast<std::uint16_t>(Cursor.Take(2));
  for (int I = 0; I < Count && !Cursor.Exhausted(); ++I) {
    const auto Length = static_cast<int>(Cursor.Take(1));
    AnsiString Key(Cursor.Bytes(static_cast<std::size_t>(Length)));
    const auto ObjectNo = static_cast<std::int32_t>(static_cast<std::uint32_t>(Cursor.Take(4)));
    // An entry cut off by the end of the file is no entry; the end marker check then fails.
    if (Cursor.Exhausted()) break;
    DoEncryptionIfRequired(Key, Length, true);
    List.AppendKey(Key, ObjectNo);
  }
  const auto End = static_cast<std::uint16_t>(Cursor.Exhausted() ? 0 : Cursor.Take(2));
  if (End != SupIndexEndMarker) {
    throw EInvalidPersistentFileAction("Bad Index File <" + FSupFileName.ToStdString() +
                                       ">  End Reg No= " + std::to_string(End));
  }
}

void TKVSupIndexRef::WriteEntries(Platform::TStream& S) {
  if (FDb != nullptr) FDb->RefreshEncryptedFromMagic();
  const TKVSupIndexKeyListSnapshot Snapshot = CurrentList();
  const TKVSupIndexKeyList& List = *Snapshot;
  std::string Image;
  PutLE(Image, SupIndexStartMarker, 2);
  PutLE(Image, static_cast<std::uint16_t>(List.GetCount()), 2);
  for (int I = 0; I < List.GetCount(); ++I) {
    AnsiString Key = List.Key(I);
    const int Length = Key.Length() < 256 ? Key.Length() : MaxSupIndexKeyLength;
    if (Length != Key.Length()) Key = AnsiString(Key.View().substr(0, Length));
    DoEncryptionIfRequired(Key, Length, false);
    Image.push_back(static_cast<char>(Length));
    Image.append(Key.View());
    PutLE(Image, static_cast<std::uint32_t>(List.ObjectNo(I)), 4);
  }
  PutLE(Image, SupIndexEndMarker, 2);
  S.WriteBuffer(Image.data(), static_cast<std::int64_t>(Image.size()));
}

bool TKVSupIndexRef::SaveToFile(Platform::TStream* AStream) {
  if (ListLoaded() && CurrentList()->GetCount() > MaxSupIndexEntries) {
    throw Platform::Exception("Index Exceeds 60000 :: Idx" +
                              std::to_string(static_cast<int>(FIndexRef)));
  }
  if (IsRemote() && dynamic_cast<Platform::TMemoryStream*>(AStream) == nullptr) {
    return RefreshSupIndexList(true, AStream != nullptr);
  }
  if (!ListUsable()) return false;
  if (AStream == nullptr && !HasFileName()) return false;

  bool OwnFile = false;
  try {
    if (AStream != nullptr) {
      AStream->Seek(0, Platform::soBeginning);
      auto* File = dynamic_cast<Platform::TFileStream*>(AStream);
      const Platform::TFileStamp Before =
          File != nullptr ? Platform::FileStampOf(*File) : Platform::TFileStamp{};
      WriteEntries(*AStream);
      if (File != nullptr) Platform::StampLaterThan(*File, Before);
      return true;
    }

    const Platform::UnicodeString Name = ToPlatformName(FSupFileName);
    std::unique_ptr<Platform::TFileStream> File;
    for (int Try = 1; Try <= SupIndexOpenTries && !File; ++Try) {
      try {
        // An existing file is rewritten through an exclusive open rather than created anew,
        // so that its stamp before the write is known and the write's time can be put after it.
        File = TryIndexFile(Platform::FileExists(Name)
                                ? Platform::fmOpenReadWrite | Platform::fmShareExclusive
                                : Platform::fmCreate | Platform::fmShareExclusive);
      } catch (const Platform::Exception&) {
      }
    }
    if (!File) {
      throw EInvalidPersistentFileAction("Cannot Lock Index File " + FSupFileName.ToStdString());
    }
    OwnFile = true;
    const Platform::TFileStamp Before = Platform::FileStampOf(*File);
    WriteEntries(*File);
    File->SetSize(File->Position());
    Platform::StampLaterThan(*File, Before);
    const TFileAge After = FileAgeOf(Platform::FileStampOf(*File));
    File.reset();
    Remember(After);
    return true;
  } catch (const std::exception& E) {
    // A file left half written must not pass for the list in memory.
    if (OwnFile) {
      FLastFileStamp.reset();
      FLastFileDate = 0;
    }
    throw Platform::Exception(std::string("TKVSupIndexRef SaveToFile Error::") + E.what());
  }
}

void TKVSupIndexRef::ConfirmUniqueList() {
  if (!ListLoaded()) return;
  std::vector<AnsiString> Lines = ChangeList(
      [this](TKVSupIndexKeyList& List) { return DropLaterEntries(List, IndexExtention()); });
  for (const AnsiString& Line : Lines) {
    if (FDb == nullptr) break;
    try {
      FDb->LogDbError(Line);
    } catch (...) {
      // The error log raises its line again unless errors are suppressed; the check goes on.
    }
  }
}

}  // namespace Sharevault
