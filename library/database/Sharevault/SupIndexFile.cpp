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
// A reader stops after the end marker: a file written in place through a stream handed in
// is not shortened, so a shorter list leaves the tail of the previous image behind it. An
// empty file is no index file. An empty list is 69 2B 00 00 6A 2B.
//
// The index's own file is never written in place. A write of several pages can be cut by a
// kill at a page boundary, or by a full disk, and a file left half old and half new would
// make every later update and lookup of every process fail. The new image is written whole
// to a side file ("<folder>/.<name>.new"), which then takes the file's name in one step
// (SaveThroughHold): the name stands for the old file or the new one, never for part of
// each. The two names are swapped where the file system can, so the side file then holds the
// list before the change, which differs from the new one only from the first entry the change
// spliced in or out, and holds no key the new list lacks but in the entries the change took
// out: those alone are written over with zeros at once, so that no key the change removed is
// kept in any file (a change that took none out writes nothing there). The file stays for the
// next change to write over (a file written over keeps its blocks; one emptied and filled
// again takes them anew, which costs several times as much). Nothing but a writer holding the
// index file reads it. The next change of the same writer finds both files as it left them
// while both stamps are the settled ones it left: it then writes into the side file only the
// count and the entries from the lower of the two first splices (the last change's and its
// own); any other side file (another process's change came between, a writer was killed in a
// change) is written whole. A kill in that write leaves the index file whole, and the side
// file with another stamp. Where the old file's removed entries are not known (the list was
// made afresh, the file is longer than the list it was read as), the new list is written over
// it from the first splice; over the whole of it where the old file is not the one the list was
// read from or written as.
//
// Invariants: the index file is only ever replaced while the writer holds it exclusively,
// from before it read the list until after the new file took its place (and the writer then
// holds the new one); each new file's modification time is later than the one it replaces
// (Platform/FileStamp.h) and, where the writer may set it, one the clock has passed before
// the file takes the name, so that its stamp is settled from the first look
// (Platform::SettleStamp). A list in memory is current while the file's stamp is the one it
// was read or written under; a list whose load failed is never written. The image kept beside
// the list (TListImage) is the list's stored form whenever FImageValid is set.

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Clock.h"
#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/HeldFiles.h"
#include "Platform/NewFileIfAbsent.h"
#include "Platform/PositionedIO.h"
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
  std::size_t Position() const { return FPosition; }

 private:
  const std::string& FBytes;
  std::size_t FPosition = 0;
  bool FExhausted = false;
};

void PutLE(std::string& Out, std::uint64_t Value, int Count) {
  for (int I = 0; I < Count; ++I) Out.push_back(static_cast<char>((Value >> (8 * I)) & 0xFF));
}

// The start marker and count in front of the entries.
constexpr std::size_t ImageHeadSize = 4;

// Where a new image of the index file Name is written before it takes Name's place: beside
// it, hidden, so that no listing of the database's files ("<base>.*") takes it in.
Platform::UnicodeString SideFileName(const Platform::UnicodeString& Name) {
  return Platform::ExtractFilePath(Name) + u"." + Platform::ExtractFileName(Name) + u".new";
}

// Cuts a file this process holds alone to nothing; a file that will not be cut is left as it is
// (the next change writes over it).
void EmptyHeldFile(Platform::TFileStream& File) {
  try {
    File.SetSize(0);
  } catch (const Platform::Exception&) {
  }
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
  CountKeyListEntriesPassed(static_cast<std::uint64_t>(List.GetCount()));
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
  // No file is no stamp to mistake: a file made later has one of its own.
  Age.Settled = !Stamp.Exists || Platform::StampSettled(Stamp);
  return Age;
}

TKVSupIndexRef::TFileAge TKVSupIndexRef::FileAgeNow() const {
  if (!HasFileName()) return {};
  return FileAgeOf(Platform::FileStampOf(ToPlatformName(FSupFileName)));
}

void TKVSupIndexRef::Remember(const TFileAge& Age, bool Unchanged) {
  if (!HasFileName()) {
    // Without a file there is nothing to compare: the next load reads its stream again.
    FLastFileDate = Age.DosDate;
    FLastFileStamp.reset();
    return;
  }
  FLastFileStamp = Age.Stamp;
  FLastStampSettled = Age.Settled;
  if (!Age.Stamp.Exists) {
    FLastFileDate = Age.DosDate;
  } else if (!Unchanged && (!FWireStamp || !(*FWireStamp == Age.Stamp) || !FWireStampSettled)) {
    // A file date has a resolution of 2 seconds, and two writes within it would carry one
    // date: a client holding the first list would take the second for it. Every change seen
    // therefore gets a date above the last one given out; so does a list read under a stamp
    // that was not settled when it was dated, which may stand for more than one list.
    FWireDate = FWireDate < INT32_MAX ? std::max(Age.DosDate, FWireDate + 1) : FWireDate;
    FWireStamp = Age.Stamp;
    FWireStampSettled = Age.Settled;
    FLastFileDate = FWireDate;
  } else {
    if (FWireStamp && *FWireStamp == Age.Stamp)
      FWireStampSettled = FWireStampSettled || Age.Settled;
    FLastFileDate = FWireDate;
  }
}

std::unique_ptr<Platform::TFileStream> TKVSupIndexRef::TryIndexFile(std::uint16_t Mode) const {
  return std::make_unique<Platform::TFileStream>(
      ToPlatformName(FSupFileName), Mode, Platform::TShareWait{SupIndexRetryMs, SupIndexPollMs});
}

bool TKVSupIndexRef::CreateEmptyFileIfAbsent(bool* There) {
  if (There != nullptr) *There = false;
  if (!HasFileName()) return false;
  constexpr char EmptyImage[] = {0x69, 0x2B, 0x00, 0x00, 0x6A, 0x2B};
  const Platform::TNewFileResult Result = Platform::CreateFileIfAbsent(
      ToPlatformName(FSupFileName), std::string_view(EmptyImage, sizeof EmptyImage));
  if (There != nullptr) *There = Result != Platform::TNewFileResult::Failed;
  return Result == Platform::TNewFileResult::Created;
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

std::unique_ptr<Platform::TFileStream> TKVSupIndexRef::OpenExclusive(Platform::TFileStamp* Stamp,
                                                                     bool* Absent) {
  if (Absent != nullptr) *Absent = false;
  for (int Try = 1; Try <= SupIndexOpenTries; ++Try) {
    try {
      // The open holds the file the name stands for once held (a writer puts each new image in
      // place under the name, and the open looks again), and its look at the name gives the
      // held file's stamp: nobody changes a file another holds.
      auto File = TryIndexFile(Platform::fmOpenReadWrite | Platform::fmShareExclusive);
      if (Stamp != nullptr) *Stamp = Platform::OpenedStampOf(*File);
      return File;
    } catch (const Platform::Exception&) {
      // A name that stands for no file is not asked for again.
      if (!Platform::FileExists(ToPlatformName(FSupFileName))) {
        if (Absent != nullptr) *Absent = true;
        return nullptr;
      }
    }
  }
  return nullptr;
}

bool TKVSupIndexRef::FileHoldsListImage(Platform::TStream* AStream) {
  {
    const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
    if (!FImageValid) return false;
  }
  try {
    std::unique_ptr<Platform::TStream> Own;
    Platform::TStream* Source = AStream;
    const std::int64_t Start = AStream != nullptr ? AStream->Position() : 0;
    if (Source == nullptr) {
      Own = OpenForReading();
      Source = Own.get();
    }
    const auto* File = dynamic_cast<const Platform::TFileStream*>(Source);
    if (File == nullptr) return false;
    // The stamp of what is read: no writer changes the file while this open stands (one made
    // here has it from its look at the name).
    const TFileAge Age =
        FileAgeOf(Own ? Platform::OpenedStampOf(*File) : Platform::FileStampOf(*File));
    const std::string Bytes = ReadRest(*Source);
    if (AStream != nullptr) AStream->Seek(Start, Platform::soBeginning);
    if (!FLastFileStamp || !(Age.Stamp == *FLastFileStamp)) return false;
    {
      const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
      // The reader stops at the end marker: what lies behind the image is no part of the list.
      if (!FImageValid || !FImage.Pieces.IsPrefixOf(Bytes)) return false;
    }
    Remember(Age, true);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TKVSupIndexRef::LoadFromFile(Platform::TStream* AStream,
                                  const Platform::TFileStamp* StreamStamp) {
  if (IsRemote()) {
    const bool Fetched = RefreshSupIndexList(false, AStream != nullptr);
    if (Fetched) ConfirmUniqueList();
    return Fetched;
  }
  auto* GivenFile = dynamic_cast<Platform::TFileStream*>(AStream);
  TFileAge Age =
      GivenFile != nullptr && HasFileName()
          ? FileAgeOf(StreamStamp != nullptr ? *StreamStamp : Platform::FileStampOf(*GivenFile))
          : FileAgeNow();
  if (HasFileName() && ListUsable() && FLastFileStamp && *FLastFileStamp == Age.Stamp) {
    // A stamp taken within its own tick may stand for a later list as well: the bytes tell.
    // A bulk update's list is ahead of the file, which its end merges with the file's.
    if (FLastStampSettled || !FBulkChanged.empty() || FBulkRewriteWhole ||
        FileHoldsListImage(AStream)) {
      return true;
    }
  }

  {
    const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
    FCurrentList = std::make_shared<TKVSupIndexKeyList>();
    ForgetListCopies();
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
    TListImage Image;
    try {
      std::unique_ptr<Platform::TStream> Own;
      Platform::TStream* Source = AStream;
      if (Source == nullptr) {
        Own = OpenForReading();
        Source = Own.get();
        // The stamp of what is read, as the open's look at the name gave it: no writer can
        // change the file while this open stands.
        Age = FileAgeOf(Platform::OpenedStampOf(*static_cast<Platform::TFileStream*>(Own.get())));
      }
      ReadEntries(*Source, *Fresh, &Image);
    } catch (...) {
      ReplaceList(std::move(Fresh));
      throw;
    }
    const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
    FCurrentList = std::move(Fresh);
    FLoadFailed = false;
    ForgetListCopies();
    FImageValid = Image.Kept;
    FImage = std::move(Image);
    ImageIsFile();
  }
  Remember(Age);
  if (Age.DosDate > 0) FIndexLastChanged = Platform::FileDateToDateTime(Age.Stamp.ModifiedSeconds);
  ConfirmUniqueList();
  return true;
}

void TKVSupIndexRef::ReadEntries(Platform::TStream& S, TKVSupIndexKeyList& List, TListImage* Kept) {
  // Keys are read under the state the data file names now, which another process may have
  // switched since this database last looked.
  if (FDb != nullptr) FDb->RefreshEncryptedFromMagic();
  std::string Image = ReadRest(S);
  TImageCursor Cursor(Image);
  std::vector<std::uint32_t> EntryAt;
  bool InListOrder = true;
  const auto Start = static_cast<std::uint16_t>(Cursor.Take(2));
  if (Start != SupIndexStartMarker) {
    throw EInvalidPersistentFileAction("Bad Index File <" + FSupFileName.ToStdString() +
                                       "> Start Reg No= " + std::to_string(Start));
  }
  const auto Count = static_cast<std::uint16_t>(Cursor.Take(2));
  if (Kept != nullptr) EntryAt.reserve(Count);
  List.SetCapacity(std::max(List.GetCapacity(), List.GetCount() + Count));
  // Keys in clear go from the image into the list without a copy of their own.
  const bool Scrambled = FDb != nullptr && FDb->Encrypted();
  for (int I = 0; I < Count && !Cursor.Exhausted(); ++I) {
    const auto At = static_cast<std::uint32_t>(Cursor.Position());
    const auto Length = static_cast<int>(Cursor.Take(1));
    const std::string_view Stored = Cursor.Bytes(static_cast<std::size_t>(Length));
    const auto ObjectNo = static_cast<std::int32_t>(static_cast<std::uint32_t>(Cursor.Take(4)));
    // An entry cut off by the end of the file is no entry; the end marker check then fails.
    if (Cursor.Exhausted()) break;
    int Position = 0;
    if (Scrambled) {
      AnsiString Key(Stored);
      DoEncryptionIfRequired(Key, Length, true);
      Position = List.AppendKey(Key, ObjectNo);
    } else {
      Position = List.AppendText(KeyListText(Stored), ObjectNo);
    }
    if (Position != List.GetCount() - 1) InListOrder = false;
    if (Kept != nullptr) EntryAt.push_back(At);
  }
  const auto End = static_cast<std::uint16_t>(Cursor.Exhausted() ? 0 : Cursor.Take(2));
  if (End != SupIndexEndMarker) {
    throw EInvalidPersistentFileAction("Bad Index File <" + FSupFileName.ToStdString() +
                                       ">  End Reg No= " + std::to_string(End));
  }
  CountKeyListEntriesPassed(static_cast<std::uint64_t>(List.GetCount()));
  // The image read is the list's stored form only when the file held the keys in list order.
  if (Kept == nullptr || !InListOrder) return;
  Image.resize(Cursor.Position());
  Kept->Pieces.Assign(Image, EntryAt);
  Kept->Kept = true;
  Kept->Scrambled = FDb != nullptr && FDb->Encrypted();
}

std::string TKVSupIndexRef::EntryBytes(AnsiString Key, std::int32_t ObjectNo) {
  const int Length = Key.Length() < 256 ? Key.Length() : MaxSupIndexKeyLength;
  if (Length != Key.Length()) Key = AnsiString(Key.View().substr(0, Length));
  DoEncryptionIfRequired(Key, Length, false);
  std::string Entry;
  Entry.reserve(static_cast<std::size_t>(Length) + 5);
  Entry.push_back(static_cast<char>(Length));
  Entry.append(Key.View());
  PutLE(Entry, static_cast<std::uint32_t>(ObjectNo), 4);
  return Entry;
}

const TSupIndexImage& TKVSupIndexRef::ImageOfList() {
  const bool Scrambled = FDb != nullptr && FDb->Encrypted();
  if (FImageValid && FImage.Scrambled == Scrambled) return FImage.Pieces;
  if (!FCurrentList) FCurrentList = std::make_shared<TKVSupIndexKeyList>();
  const TKVSupIndexKeyList& List = *FCurrentList;
  TListImage Image;
  Image.Scrambled = Scrambled;
  Image.Kept = true;
  CountKeyListEntriesPassed(static_cast<std::uint64_t>(List.GetCount()));
  for (int I = 0; I < List.GetCount(); ++I) {
    Image.Pieces.Append(EntryBytes(List.Key(I), List.ObjectNo(I)));
  }
  FImage = std::move(Image);
  FImageValid = true;
  FImageAsFileUpTo = 0;
  FImageAsSideUpTo = 0;
  FRemovedKnown = false;
  return FImage.Pieces;
}

int TKVSupIndexRef::AddEntry(TKVSupIndexKeyList& List, const AnsiString& Key,
                             std::int32_t ObjectNo) {
  const int Position = List.AddKey(Key, ObjectNo);
  if (FBulkFloor >= 0 && ObjectNo > FBulkFloor) FBulkFloor = ObjectNo;
  if (FEntryIdState == TEntryIds::Made && ObjectNo != 0) {
    if (&List != FCurrentList.get()) {
      FEntryIdState = TEntryIds::Unknown;
    } else if (!FEntryIds.emplace(ObjectNo, List.EntryId(Position)).second) {
      FEntryIdState = TEntryIds::Twofold;
    }
  }
  if (!FImageValid) return Position;
  // A bulk update changes many entries and writes its list once: an image kept through each
  // change would cost it a move of the whole image per key.
  if ((FDb != nullptr && FDb->BulkUpdateInProgress()) ||
      FImage.Scrambled != (FDb != nullptr && FDb->Encrypted())) {
    FImageValid = false;
    return Position;
  }
  const std::string Entry = EntryBytes(Key, ObjectNo);
  const std::size_t At = FImage.Pieces.Insert(static_cast<std::size_t>(Position), Entry);
  NoteSplice(At, static_cast<std::int64_t>(Entry.size()));
  return Position;
}

void TKVSupIndexRef::DeleteEntry(TKVSupIndexKeyList& List, int Position) {
  if (FEntryIdState == TEntryIds::Made) {
    if (&List != FCurrentList.get()) {
      FEntryIdState = TEntryIds::Unknown;
    } else {
      FEntryIds.erase(List.ObjectNo(Position));
    }
  }
  List.Delete(Position);
  if (!FImageValid) return;
  if (FDb != nullptr && FDb->BulkUpdateInProgress()) {
    FImageValid = false;
    return;
  }
  const auto [From, Length] = FImage.Pieces.Erase(static_cast<std::size_t>(Position));
  NoteSplice(From, -static_cast<std::int64_t>(Length));
}

void TKVSupIndexRef::NoteSplice(std::size_t At, std::int64_t Length) {
  FImageAsFileUpTo = std::min(FImageAsFileUpTo, At);
  FImageAsSideUpTo = std::min(FImageAsSideUpTo, At);
  if (!FRemovedKnown) return;
  // A change splices an entry or two before its write; a list changed many times over between
  // two writes has the old file written over from its first splice instead.
  constexpr std::size_t MaxSplices = 64;
  if (FSplices.size() >= MaxSplices) {
    FRemovedKnown = false;
    FSplices.clear();
    FRemovedFromFile.clear();
    return;
  }
  if (Length < 0) {
    // Where the file holds the entry: back through the splices made since the image was the
    // file's. An entry added since is in no file.
    std::size_t InFile = At;
    bool InTheFile = true;
    for (auto It = FSplices.rbegin(); It != FSplices.rend() && InTheFile; ++It) {
      const auto [SpliceAt, SpliceLength] = *It;
      if (SpliceLength < 0) {
        if (InFile >= SpliceAt) InFile += static_cast<std::size_t>(-SpliceLength);
      } else if (InFile >= SpliceAt + static_cast<std::size_t>(SpliceLength)) {
        InFile -= static_cast<std::size_t>(SpliceLength);
      } else if (InFile >= SpliceAt) {
        InTheFile = false;
      }
    }
    if (InTheFile) FRemovedFromFile.emplace_back(InFile, static_cast<std::size_t>(-Length));
  }
  FSplices.emplace_back(At, Length);
}

bool TKVSupIndexRef::MakeEntryIds(const TKVSupIndexKeyList& List) {
  const int Count = List.GetCount();
  CountKeyListEntriesPassed(static_cast<std::uint64_t>(Count));
  FEntryIds.clear();
  FEntryIds.reserve(static_cast<std::size_t>(Count));
  for (int I = 0; I < Count; ++I) {
    const std::int32_t ObjectNo = List.ObjectNo(I);
    if (ObjectNo != 0 && !FEntryIds.emplace(ObjectNo, List.EntryId(I)).second) {
      FEntryIds.clear();
      FEntryIdState = TEntryIds::Twofold;
      return false;
    }
  }
  FEntryIdState = TEntryIds::Made;
  return true;
}

int TKVSupIndexRef::PositionOf(const TKVSupIndexKeyList& List, std::int32_t ObjectNo) {
  const bool Current = &List == FCurrentList.get();
  if (Current && ObjectNo != 0 && FEntryIdState == TEntryIds::Unknown) MakeEntryIds(List);
  if (Current && ObjectNo != 0 && FEntryIdState == TEntryIds::Made) {
    const auto Found = FEntryIds.find(ObjectNo);
    if (Found == FEntryIds.end()) return -1;
    const int At = List.PositionOfEntry(Found->second);
    if (At >= 0 && List.ObjectNo(At) == ObjectNo) return At;
    // Ids that no longer name this list's entries are made again at the next search.
    FEntryIdState = TEntryIds::Unknown;
  }
  // Another list, object number 0, or a list with two entries of one object (one made
  // elsewhere): searched entry by entry.
  const int At = List.IndexOfInteger(ObjectNo);
  CountKeyListEntriesPassed(static_cast<std::uint64_t>(At >= 0 ? At + 1 : List.GetCount()));
  return At;
}

void TKVSupIndexRef::WriteEntries(Platform::TStream& S) {
  if (FDb != nullptr) FDb->RefreshEncryptedFromMagic();
  const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
  const std::string Image = ImageOfList().Whole();
  S.WriteBuffer(Image.data(), static_cast<std::int64_t>(Image.size()));
}

void TKVSupIndexRef::SaveThroughHold(std::unique_ptr<Platform::TFileStream>& Held,
                                     const Platform::TFileStamp* HeldStamp) {
  if (ListLoaded() && CurrentList()->GetCount() > MaxSupIndexEntries) {
    throw Platform::Exception("Index Exceeds 60000 :: Idx" +
                              std::to_string(static_cast<int>(FIndexRef)));
  }
  try {
    ReplaceHeldFile(Held, HeldStamp);
  } catch (const std::exception& E) {
    // The list in memory is not what the file holds: the next use reads the file again.
    FLastFileStamp.reset();
    FLastFileDate = 0;
    throw Platform::Exception(std::string("TKVSupIndexRef SaveToFile Error::") + E.what());
  }
}

std::unique_ptr<Platform::TFileStream> TKVSupIndexRef::OpenSideFile(
    const Platform::UnicodeString& Side) const {
  // Nobody puts another file under the side file's name but a writer holding the index file,
  // as this one does: no look at the name once held.
  const Platform::TShareWait Wait{SupIndexRetryMs, SupIndexPollMs, false, true};
  // There after the first change: opened as it is, without a look at the name first. One that
  // is not there (the first change, or a file system that cannot swap names) is made.
  try {
    return std::make_unique<Platform::TFileStream>(
        Side, Platform::fmOpenReadWrite | Platform::fmShareExclusive, Wait);
  } catch (const Platform::Exception&) {
    if (Platform::FileExists(Side)) throw;
  }
  return std::make_unique<Platform::TFileStream>(
      Side, Platform::fmCreate | Platform::fmShareExclusive, Wait);
}

void TKVSupIndexRef::ReplaceHeldFile(std::unique_ptr<Platform::TFileStream>& Held,
                                     const Platform::TFileStamp* HeldStamp) {
  const Platform::UnicodeString Name = ToPlatformName(FSupFileName);
  const Platform::UnicodeString Side = SideFileName(Name);
  const Platform::TFileStamp Before =
      HeldStamp != nullptr ? *HeldStamp : Platform::FileStampOf(*Held);
  // Keys are written under the state the data file names now.
  if (FDb != nullptr) FDb->RefreshEncryptedFromMagic();
  // What of the list the two files hold. The held file is known while it is the one this
  // object last read or wrote (its stamp the one the list was read or written under); its
  // entries that the change took out are known by where the file holds them while the file is
  // as long as the list it was read or written as (nothing lies behind its end).
  const bool HeldKnown = FLastFileStamp && *FLastFileStamp == Before;
  std::size_t SameUpTo = 0;
  std::size_t SideUpTo = 0;
  std::vector<std::pair<std::size_t, std::size_t>> Removed;
  bool RemovedKnown = false;
  {
    const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
    ImageOfList();
    SameUpTo = HeldKnown ? FImageAsFileUpTo : 0;
    SideUpTo = FImageAsSideUpTo;
    RemovedKnown = FRemovedKnown && SameUpTo >= ImageHeadSize &&
                   static_cast<std::int64_t>(FFileImageSize) == Before.Size;
    if (RemovedKnown) Removed = FRemovedFromFile;
  }
  // Only the holder of the index file writes its side file: one there is empty, or holds a
  // part of a new list, or an old list, that a writer killed in a change left. It is written
  // over (a file made and removed per change costs a change some twenty times as much on a
  // journalling file system), then cut to the image's length. A reader that opened the index
  // file's name just before a replacement may still be reading the old file under this name:
  // the open waits for it.
  std::unique_ptr<Platform::TFileStream> Fresh = OpenSideFile(Side);
  const Platform::TFileStamp SideBefore = Platform::FileStampOf(*Fresh);
  Platform::TFileStamp Written;
  // The side file holds what this object's last change left there when both stamps are the
  // ones that change left, settled: no change of either since could have left them. Only the
  // span that differs is then written (a kill in it leaves the index file whole, and the side
  // file's stamp changed); any other side file is written whole.
  std::size_t SideSameUpTo = 0;
  if (FWrittenStamps && FWrittenStamps->Index == Before && FWrittenStamps->Side == SideBefore) {
    SideSameUpTo = SideUpTo;
  }
  FWrittenStamps.reset();
  try {
    // Cut where the list ends when the file held more (whatever a killed writer left here);
    // a file no longer than the list ends with it once written.
    WriteImageOver(*Fresh, SideSameUpTo, SideBefore.Exists ? SideBefore.Size : -1);
    // A stamp settled before the file takes the name, and past the one it replaces: this
    // index, and every process that reads the list under it, knows the list current from its
    // stamp alone (no change can leave that stamp again), without reading the file back to
    // compare. The stamp stays the file's through the swap of the names.
    Platform::SettleWrittenStamp(*Fresh, {Before, SideBefore}, &Written);
    if (!Platform::ReplaceHeldFile(Side, Name)) {
      throw Platform::Exception("Cannot put Index File in place " + FSupFileName.ToStdString());
    }
  } catch (...) {
    // A part of the new list is nobody's; on a full disk its room is wanted back.
    EmptyHeldFile(*Fresh);
    throw;
  }
  // Where the names were swapped, the side name now stands for the list before the change, a
  // file still held here alone (a reader granted it later finds the name stands for the new
  // one and opens that). It differs from the new list only from the first entry the change
  // spliced in or out, and holds no key the new list lacks but in the entries the change took
  // out: those alone are written over, with zeros, so that no key the change removed stays on
  // disk (a change that took none out writes nothing here). The file stays, for the next
  // change to write the new list over from there (a file written over keeps its blocks; one
  // emptied and filled again takes them anew, which costs several times as much). Where the
  // entries taken out are not known, the new list is written over it from the first splice.
  // This file is no longer the index file: a kill in these writes leaves the index whole.
  bool SideWritten = true;
  bool Touched = true;
  std::size_t SideNowUpTo = 0;
  if (RemovedKnown) {
    Touched = !Removed.empty();
    SideWritten = WipeRemovedEntries(*Held, Removed);
    SideNowUpTo = SameUpTo;
  } else {
    SideWritten = WriteOverHeldFile(*Held, SameUpTo, Before.Size);
    const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
    SideNowUpTo = FImageValid ? FImage.Pieces.Size() : 0;
  }
  // A time written goes back as well before the file is let go: the next change puts the side
  // file's time past the one it has now, which leaves it room to settle that change's stamp.
  // A file not written keeps the stamp it had as the index file.
  Platform::TFileStamp SideStamp = Before;
  const bool SideSettled =
      SideWritten && (Touched ? Platform::SettleWrittenStamp(*Held, {Before}, &SideStamp)
                              : Platform::StampSettled(Before));
  Held = std::move(Fresh);
  {
    const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
    ImageIsFile();
    FImageAsSideUpTo = SideSettled ? SideNowUpTo : 0;
  }
  const TFileAge Age = FileAgeOf(Written);
  if (SideSettled && Age.Settled && FImageValid) FWrittenStamps = {Age.Stamp, SideStamp};
  Remember(Age);
}

void TKVSupIndexRef::WriteImageOver(Platform::TFileStream& File, std::size_t SameUpTo,
                                    std::int64_t SizeBefore) {
  const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
  // An image made afresh here (the keys' scrambling changed meanwhile) is written whole.
  const bool Kept = FImageValid && FImage.Scrambled == (FDb != nullptr && FDb->Encrypted());
  const TSupIndexImage& Image = ImageOfList();
  const std::size_t From = Kept && SameUpTo > ImageHeadSize ? std::min(SameUpTo, Image.Size()) : 0;
  // The count in the head, then the image from the first byte that differs; a whole image from
  // its start. Where few entries lie between the two, the count and the image from it go in one
  // write (those entries are the file's already): a call costs more than the copy of a page.
  constexpr std::size_t OneWriteSpan = 4096;
  std::size_t At = From > ImageHeadSize ? From : 0;
  if (At > 0 && At - ImageHeadSize <= OneWriteSpan) At = 2;
  if (At > 2 && Platform::WritePiecesAt(File, 2, {Image.PiecesFrom(2).front()}) != 2) {
    throw Platform::EWriteError("Stream write error");
  }
  const auto Length = static_cast<std::int64_t>(Image.Size() - At);
  if (Platform::WritePiecesAt(File, static_cast<std::int64_t>(At), Image.PiecesFrom(At)) !=
      Length) {
    throw Platform::EWriteError("Stream write error");
  }
  // A file no longer than the image is as long as the image now: nothing lies behind it.
  if (SizeBefore < 0 || SizeBefore > static_cast<std::int64_t>(Image.Size())) {
    File.SetSize(static_cast<std::int64_t>(Image.Size()));
  }
}

bool TKVSupIndexRef::WriteOverHeldFile(Platform::TFileStream& File, std::size_t SameUpTo,
                                       std::int64_t SizeBefore) {
  try {
    WriteImageOver(File, SameUpTo, SizeBefore);
    return true;
  } catch (const std::exception&) {
    EmptyHeldFile(File);  // a full disk: the room goes back, and no old key stays
    return false;
  }
}

bool TKVSupIndexRef::WipeRemovedEntries(
    Platform::TFileStream& File, const std::vector<std::pair<std::size_t, std::size_t>>& Spans) {
  try {
    for (const auto& [At, Length] : Spans) {
      const std::string Zeros(Length, '\0');
      File.Seek(static_cast<std::int64_t>(At), Platform::soBeginning);
      File.WriteBuffer(Zeros.data(), static_cast<std::int64_t>(Zeros.size()));
    }
    return true;
  } catch (const std::exception&) {
    EmptyHeldFile(File);  // no removed key may stay: the file goes
    return false;
  }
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
    // The file is put in place empty when absent, held, and replaced by the list's image.
    CreateEmptyFileIfAbsent();
    Platform::TFileStamp HeldStamp;
    std::unique_ptr<Platform::TFileStream> Held = OpenExclusive(&HeldStamp);
    if (!Held) {
      throw EInvalidPersistentFileAction("Cannot Lock Index File " + FSupFileName.ToStdString());
    }
    ReplaceHeldFile(Held, &HeldStamp);
    return true;
  } catch (const std::exception& E) {
    // The list in memory is not what the file holds: the next use reads the file again.
    FLastFileStamp.reset();
    FLastFileDate = 0;
    throw Platform::Exception(std::string("TKVSupIndexRef SaveToFile Error::") + E.what());
  }
}

void TKVSupIndexRef::ConfirmUniqueList() {
  if (!ListLoaded()) return;
  std::vector<AnsiString> Lines;
  {
    const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
    // The pass that looks for a second entry of an object keeps where each object's entry is:
    // a change then finds it by a search for its key.
    TKVSupIndexKeyList& List = OwnList();
    if (!MakeEntryIds(List)) {
      Lines = DropLaterEntries(List, IndexExtention());
      ForgetListCopies();
      MakeEntryIds(List);
    }
  }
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
