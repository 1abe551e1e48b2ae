// Keeping one supplementary index current: an object's new key after a save, and the removal
// of a deleted object's entry. Outside a bulk update each change is made on the list just
// read from the file while the file is held open exclusively, and is written back through
// that same open before it is released, so that the read-change-write of one process never
// interleaves with another's.

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Clock.h"
#include "Platform/FileServices.h"
#include "Platform/RangeLockPoll.h"
#include "Platform/TFileStream.h"
#include "Platform/TMemoryStream.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/EngineConfig.h"
#include "Sharevault/RObjRef.h"
#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"
#include "Sharevault/TKVSupIndexRef.h"

namespace Sharevault {

namespace {

// A list of more entries than this (about 1.5 MB in memory) is let go once a bulk update's end
// has written it.
constexpr int BulkListKeptEntries = 10000;

// True when the prime index on file shows that Index's object has been saved again or deleted
// since the version Index holds (its block or its write time differ). False when that cannot
// be told: a remote database, a bulk update, a record not yet on file, a record whose range
// another open holds past the poll.
bool SupersededOnFile(TKVMultiUserDBObjectFile& Db, const TKVIndexObject* Index) {
  if (Index == nullptr || Index->index() <= 0 || Db.RemoteFile() || Db.BulkUpdateInProgress()) {
    return false;
  }
  try {
    RObjRef OnFile;
    if (!Db.RecordOnFile(Index->index(), OnFile)) return false;
    const RObjRef& Held = Index->CurrentIndexRecord();
    return OnFile.FileOffset != Held.FileOffset || OnFile.LastWrite != Held.LastWrite;
  } catch (const std::exception&) {
    return false;
  }
}

// The key an object is filed under when its key function raises.
const char* const BigIndexErrorKey = "BIG INDEX ERROR";

std::int32_t ObjectNumberOf(TKVMultiUserDbBaseObj* Obj) {
  return Obj != nullptr && Obj->IndexObj() != nullptr ? Obj->IndexObj()->index() : 0;
}

}  // namespace

AnsiString TKVSupIndexRef::FullIndexText() const {
  return AnsiString("Index Exceeds 60000 :: Idx") +
         AnsiString(std::to_string(static_cast<int>(FIndexRef)).c_str());
}

bool TKVSupIndexRef::PutEntry(TKVSupIndexKeyList& List, const AnsiString& Key,
                              std::int32_t ObjectNo, bool Capped, bool& Full) {
  Full = false;
  const int Position = ObjectNo != 0 ? PositionOf(List, ObjectNo) : -1;
  if (Key.IsEmpty()) {
    if (Position < 0) return false;
    DeleteEntry(List, Position);
    return true;
  }
  if (Position < 0) {
    // A file takes 60000 entries: a key past them is refused, and the file keeps its own.
    Full = Capped && List.GetCount() >= MaxSupIndexEntries;
    if (!Full) AddEntry(List, Key, ObjectNo);
    return !Full;
  }
  // Compared with case: a change of case alone is a new key.
  if (List.Key(Position).View() == Key.View()) return false;
  for (int At = Position; At >= 0; At = PositionOf(List, ObjectNo)) DeleteEntry(List, At);
  AddEntry(List, Key, ObjectNo);
  return true;
}

AnsiString TKVSupIndexRef::KeyOf(TKVMultiUserDbBaseObj* Obj) const {
  if (!FIndexFunction) return {};
  try {
    AnsiString Key = FIndexFunction(Obj);
    if (Key.Length() > MaxSupIndexKeyLength) {
      Key = AnsiString(Key.View().substr(0, MaxSupIndexKeyLength));
    }
    return Key;
  } catch (...) {
    return AnsiString(BigIndexErrorKey);
  }
}

bool TKVSupIndexRef::UpdateIndex(TKVMultiUserDbBaseObj* Obj) {
  FRefusal = AnsiString();
  if (!FIndexFunction) return false;
  const bool Bulk = FDb != nullptr && FDb->BulkUpdateInProgress();
  const bool Remote = FDb != nullptr && FDb->RemoteFile();
  const std::int32_t ObjectNo = ObjectNumberOf(Obj);

  AnsiString Key;
  int Position = -1;
  if (Obj != nullptr) {
    // A list that cannot be read now is read again below, under the exclusive open; it is no
    // reason to file the object under the error key.
    try {
      if (!ListUsable()) LoadFromFile(nullptr);
    } catch (...) {
    }
    Key = KeyOf(Obj);
    // A bulk update's own new object, saved for the first time, has no entry anywhere yet.
    bool Filed = false;
    if (Bulk && !Remote && TakeBulkAppend(Key, ObjectNo, Filed)) {
      if (Filed) FIndexLastChanged = Platform::Now();
      return Filed;
    }
    // Only an empty key, or a remote database's check below, needs the entry now.
    if ((Key.IsEmpty() || Remote) && ListUsable()) {
      const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
      Position = PositionOf(OwnList(), ObjectNo);
    }
  }

  std::unique_ptr<Platform::TFileStream> Held;
  Platform::TFileStamp HeldStamp;
  bool Changed = false;
  try {
    if (Remote && !Bulk) {
      const TKVSupIndexKeyListSnapshot Now = CurrentList();
      const bool Same = Position >= 0 && Now->Key(Position).View() == Key.View();
      if (Key.IsEmpty() || Same) return false;
      LogMessage("Index not Inserted::" + Key + " <> " +
                 (Position >= 0 ? Now->Key(Position) : "Index not in List \"" + Key + "\""));
    }

    // An empty key with no entry in the list in memory is a removal only when another process
    // filed a key for the object since the list was read: that needs a save of the object by
    // another database object, after this one's last save. So the list read under the hold
    // decides, unless the save just made replaced this database's own last version (or was a
    // new object's first): then no key of the object was filed but by this database, whose
    // list holds what it filed.
    const bool OwnVersionReplaced =
        Obj != nullptr && Obj->IndexObj() != nullptr && Obj->IndexObj()->SavedOverOwnVersion();
    const bool Reload = Obj == nullptr || !ListUsable() ||
                        (!Bulk && (!Key.IsEmpty() || Position >= 0 || !OwnVersionReplaced));
    if (Reload) {
      if (IsRemote()) {
        LogMessage("Reloading Index List");
        Platform::TMemoryStream Fetch;
        LoadFromFile(&Fetch);
      } else {
        // A key for a file not there yet: the file is put in place empty first and then held
        // like any other, so that two processes filing their first keys at once do not each
        // write a list started from nothing, the later one dropping the earlier's key.
        // A file this index found at its last look is held at once; the name is looked at
        // first only when it was not there, or is not there now.
        bool There = false;
        if (HasFileName() && FLastFileStamp && FLastFileStamp->Exists) {
          bool Absent = false;
          Held = OpenExclusive(&HeldStamp, &Absent);
          There = !Absent;
        }
        if (HasFileName() && !There) {
          if (!Bulk && !Key.IsEmpty()) CreateEmptyFileIfAbsent(&There);
          There = There || Platform::FileExists(ToPlatformName(FSupFileName));
          if (There) Held = OpenExclusive(&HeldStamp);
        }
        if (There) {
          // Busy past every try: a list read without the hold and written after it would
          // drop whatever another process wrote in between, so this update fails instead.
          if (!Held) {
            throw Keepsake::EInvalidPersistentFileAction("Cannot Lock Index File " +
                                                         FSupFileName.ToStdString());
          }
          // An update that comes late (its process was held up between the save and here)
          // must not file the key of a version that a later save or a delete has replaced
          // meanwhile: that one's own update, made or still to come under this same hold,
          // files the right key. The record is read under the hold, so no save's update can
          // slip in between.
          if (Obj != nullptr && !Bulk && FDb != nullptr &&
              SupersededOnFile(*FDb, Obj->IndexObj())) {
            Held.reset();
            return false;
          }
        }
        // Without an object (a bulk update's start) the list is read whatever it was: changes
        // made in memory alone must not pass for the file's.
        if (Obj == nullptr) FLastFileStamp.reset();
        LoadFromFile(Held.get(), Held ? &HeldStamp : nullptr);
      }
    }

    bool Full = false;
    {
      // Looked up again on the list the change is made on. A bulk update's list may grow past
      // the 60000 entries of a file in memory; its end decides what is filed.
      const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
      Changed = PutEntry(OwnList(), Key, Obj != nullptr ? ObjectNo : 0, !Bulk && !IsRemote(), Full);
    }
    if (Full) {
      FRefusal = FullIndexText();
      throw Platform::Exception(FRefusal.ToStdString());
    }
    if (Remote) Changed = Reload;
    if (Bulk && Changed && Obj != nullptr) FBulkChanged.insert(ObjectNo);

    if (!Bulk && Changed) {
      try {
        if (Held) {
          SaveThroughHold(Held, &HeldStamp);
        } else {
          SaveToFile(nullptr);
        }
      } catch (const std::exception& E) {
        // The key is not on file: the saver hears of it, not only the log.
        if (!IsRemote()) FRefusal = AnsiString(E.what());
        throw;
      }
    }
    Held.reset();
  } catch (const std::exception& E) {
    Held.reset();
    FIndexLastChanged = Platform::Now();
    LogMessage("UpdateIndex::" + IndexExtention() + "::" + AnsiString(E.what()));
    return false;
  }
  if (Changed) FIndexLastChanged = Platform::Now();
  return Changed;
}

void TKVSupIndexRef::DeleteReferenceFromIndex(std::int32_t ObjectNo) {
  // A server holding the file for a client's locking read could not open it again.
  if (FRemoteLock) {
    DeleteThroughRemoteHold(ObjectNo);
    return;
  }
  std::unique_ptr<Platform::TFileStream> Held;
  Platform::TFileStamp HeldStamp;
  // A missing file is put in place empty, then held like an existing one. An existing file
  // that stays busy past every try is not read and written apart: the list written would drop
  // whatever another process wrote in between.
  const bool Created = HasFileName() && CreateEmptyFileIfAbsent();
  if (HasFileName() && Platform::FileExists(ToPlatformName(FSupFileName))) {
    Held = OpenExclusive(&HeldStamp);
    if (!Held) {
      throw Keepsake::EInvalidPersistentFileAction(
          "Index File Delete Failure ::Cannot Lock Index File " + FSupFileName.ToStdString());
    }
  }
  try {
    if (Created) LogMessage("Recreating Index from delete" + FSupFileName);
    // No file could be put in place: there is no list to read under a hold.
    if (HasFileName() && !Held) {
      throw Keepsake::EInvalidPersistentFileAction("Cannot Create Index File " +
                                                   FSupFileName.ToStdString());
    }
    if (Held) Held->Seek(0, Platform::soBeginning);
    LoadFromFile(Held.get(), Held ? &HeldStamp : nullptr);
  } catch (...) {
    // Opening or reading failed: the list in memory was not read under this hold, and is
    // never written.
    Held.reset();
    ChangeList([this](TKVSupIndexKeyList&) { FLoadFailed = true; });
  }

  try {
    int Position = -1;
    {
      const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
      TKVSupIndexKeyList& List = OwnList();
      Position = PositionOf(List, ObjectNo);
      if (Position >= 0) DeleteEntry(List, Position);
    }
    if (Position >= 0) {
      if (FLastLocalIndx >= Position) --FLastLocalIndx;
      FIndexLastChanged = Platform::Now();
      if (Held) {
        SaveThroughHold(Held, &HeldStamp);
      } else {
        SaveToFile(nullptr);
      }
    }
  } catch (const std::exception& E) {
    Held.reset();
    FLastFileStamp.reset();
    FLastFileDate = 0;
    throw Keepsake::EInvalidPersistentFileAction(std::string("Index File Delete Failure ::") +
                                                 E.what());
  }
  // The stamp is taken while the file is still held: taken after the close, it could be that
  // of another process's later write, and that write would then pass for read.
  if (Held && ListUsable()) {
    Remember(FileAgeOf(Platform::FileStampOf(*Held)));
  } else if (!HasFileName()) {
    FLastFileDate = -1;
  }
  Held.reset();
}

bool TKVSupIndexRef::TakeBulkAppend(const AnsiString& Key, std::int32_t ObjectNo, bool& Changed) {
  Changed = false;
  if (IsRemote() || ObjectNo <= 0 || FBulkRewriteWhole || !ListUsable()) return false;
  const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
  if (FBulkFloor < 0) {
    // Once for each list put in place: the highest number it holds an entry of.
    std::int32_t Highest = 0;
    const TKVSupIndexKeyList& List = *FCurrentList;
    for (int I = 0; I < List.GetCount(); ++I) Highest = std::max(Highest, List.ObjectNo(I));
    for (const TBulkAppend& Append : FBulkAppends) Highest = std::max(Highest, Append.ObjectNo);
    FBulkFloor = Highest;
  }
  if (ObjectNo <= FBulkFloor) return false;
  FBulkFloor = ObjectNo;
  if (Key.IsEmpty()) return true;  // nothing to file, and no entry to take out
  FBulkAppends.push_back({ObjectNo, static_cast<std::uint32_t>(FBulkAppendBytes.size()),
                          static_cast<std::uint32_t>(Key.Length())});
  FBulkAppendBytes.append(Key.View());
  Changed = true;
  return true;
}

void TKVSupIndexRef::MergeBulkAppends() {
  if (FBulkAppends.empty()) return;
  const std::vector<TBulkAppend> Appends = std::move(FBulkAppends);
  const std::string Bytes = std::move(FBulkAppendBytes);
  FBulkAppends.clear();
  FBulkAppendBytes.clear();
  TKVSupIndexKeyList& List = OwnList();
  for (const TBulkAppend& Append : Appends) {
    AddEntry(List, AnsiString(std::string_view(Bytes).substr(Append.At, Append.Length)),
             Append.ObjectNo);
    FBulkChanged.insert(Append.ObjectNo);
  }
}

void TKVSupIndexRef::LetGoOfLongList() {
  DropIndexData();
  const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
  FImage = TListImage();
  std::unordered_map<std::int32_t, std::uint32_t>().swap(FEntryIds);
}

void TKVSupIndexRef::WriteBulkChanges() {
  FRefusal = AnsiString();
  const bool RewriteWhole = FBulkRewriteWhole;
  FBulkRewriteWhole = false;
  FBulkFloor = -1;
  if (RewriteWhole || IsRemote() || !HasFileName() || !ListUsable()) {
    {
      const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
      MergeBulkAppends();
    }
    FBulkChanged.clear();
    if (RewriteWhole && FRemoteLock) {
      WriteThroughHold();
    } else {
      SaveToFile(nullptr);
    }
    return;
  }
  // Other processes go on saving in place during a bulk update, and file their keys as they
  // do: the list read at the start would drop those entries if it were written back whole.
  // What the bulk update made of each object it changed: its key now, none when it has none.
  std::map<std::int32_t, std::optional<AnsiString>> Mine;
  for (const std::int32_t ObjectNo : FBulkChanged) Mine.emplace(ObjectNo, std::nullopt);
  FBulkChanged.clear();
  // The keys of the bulk update's own new objects, kept apart from the list (TakeBulkAppend).
  std::vector<TBulkAppend> Appends;
  std::string AppendBytes;
  {
    const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
    Appends.swap(FBulkAppends);
    AppendBytes.swap(FBulkAppendBytes);
  }
  const TKVSupIndexKeyListSnapshot Whole = CurrentList();
  for (int I = 0; I < Whole->GetCount(); ++I) {
    const auto Found = Mine.find(Whole->ObjectNo(I));
    if (Found != Mine.end() && !Found->second) Found->second = Whole->Key(I);
  }
  for (const TBulkAppend& Append : Appends) {
    Mine[Append.ObjectNo] =
        AnsiString(std::string_view(AppendBytes).substr(Append.At, Append.Length));
  }
  std::vector<TBulkAppend>().swap(Appends);
  std::string().swap(AppendBytes);

  // A server holding the file for a client's locking read cannot open it again: the changes
  // go through that hold. A file not there yet is put in place empty and held the same way.
  std::unique_ptr<Platform::TFileStream> Own;
  std::unique_ptr<Platform::TFileStream>& Held = FRemoteLock ? FRemoteLock : Own;
  if (!Held) {
    CreateEmptyFileIfAbsent();
    Held = OpenExclusive();
    if (!Held) {
      throw Keepsake::EInvalidPersistentFileAction("Cannot Lock Index File " +
                                                   FSupFileName.ToStdString());
    }
  }
  Held->Seek(0, Platform::soBeginning);
  FLastFileStamp.reset();
  TKVSupIndexKeyListSnapshot Base;
  try {
    LoadFromFile(Held.get());
    Base = CurrentList();
  } catch (const std::exception&) {
    // A file that cannot be read holds nothing to keep: the bulk update's list replaces it.
    Base = Whole;
    Mine.clear();
  }

  // The file's entries of objects the bulk update did not change stay; the changed objects'
  // keys join them. A file takes 60000 entries: when they would not all fit, the entries
  // already there are kept and the keys of the highest object numbers are refused.
  std::vector<std::pair<AnsiString, std::int32_t>> Added;
  for (auto It = Mine.rbegin(); It != Mine.rend(); ++It) {
    if (It->second) Added.emplace_back(*It->second, It->first);
  }
  std::vector<std::pair<AnsiString, std::int32_t>> Kept;
  for (int I = 0; I < Base->GetCount(); ++I) {
    if (Mine.count(Base->ObjectNo(I)) == 0) Kept.emplace_back(Base->Key(I), Base->ObjectNo(I));
  }
  const std::size_t Room = Kept.size() < static_cast<std::size_t>(MaxSupIndexEntries)
                               ? static_cast<std::size_t>(MaxSupIndexEntries) - Kept.size()
                               : 0;
  std::size_t Refused = 0;
  if (Added.size() > Room) {
    // Added runs from the highest number down: the lowest numbers are the ones kept.
    Refused = Added.size() - Room;
    Added.erase(Added.begin(), Added.begin() + static_cast<std::ptrdiff_t>(Refused));
  }
  // In the order adding them one by one would give: a key goes in front of those equal to it.
  // Equal keys keep the order of All, which each entry's place in it settles.
  std::vector<std::pair<AnsiString, std::int32_t>> All = std::move(Added);
  All.insert(All.end(), Kept.begin(), Kept.end());
  // Each key's text in the list is made once: a comparison only reads two of them.
  std::vector<Platform::UnicodeString> Texts;
  Texts.reserve(All.size());
  for (const auto& Entry : All) Texts.push_back(KeyListText(Entry.first));
  std::vector<std::size_t> Order(All.size());
  for (std::size_t I = 0; I < Order.size(); ++I) Order[I] = I;
  auto Fresh = std::make_shared<TKVSupIndexKeyList>();
  std::sort(Order.begin(), Order.end(), [&](std::size_t A, std::size_t B) {
    const int Compared = Fresh->CompareStrings(Texts[A], Texts[B]);
    return Compared != 0 ? Compared < 0 : A < B;
  });
  Fresh->SetCapacity(static_cast<int>(Order.size()));
  for (const std::size_t I : Order) Fresh->AppendText(Texts[I], All[I].second);
  ReplaceList(std::move(Fresh));
  {
    const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
    FLoadFailed = false;
  }
  if (FRemoteLock) {
    WriteThroughHold();
  } else {
    SaveThroughHold(Own);
  }
  FIndexLastChanged = Platform::Now();
  // A long list is not kept in memory past the bulk update that wrote it: a load of a million
  // keyed objects would keep every index's list, image and ids (some 200 bytes a key) for
  // lookups that may never come. The next use reads the file.
  if (!FRemoteLock && CurrentList()->GetCount() > BulkListKeptEntries) LetGoOfLongList();
  if (Refused > 0) {
    FRefusal = AnsiString(std::to_string(Refused).c_str()) + " keys not filed::" + FullIndexText();
  }
}

}  // namespace Sharevault
