// The supplementary indexes of a remote database, client side: fetching and sending a key
// list ("Rst"), packing and unpacking its body, applying an answer, the keys that travel
// behind a "Put", and the list in memory after a save.
//
// "Rst" body, the same for a request and its answer (positions count from 0, little-endian):
//
//   offset  size  field
//   0       4     the index's extension with its dot: ".VX" + slot character
//   4       1     action: request "Y" (the whole list follows, to be stored), "L" (a read for
//                 an update: the server holds the file until the update), "N" (a plain read);
//                 answer "Y" (the server's list follows) or "L"/"N" (no list: the client's is
//                 current, or an update was answered; with a date of 0 or below the server has
//                 no list)
//   5       4     file date, signed: the client's in a request, the server's in an answer
//   9       ...   with "Y" only: the index file image (SupIndexFile.cpp), keys in stored form;
//                 at most 2,000,000 bytes of it are read
//
// Keys behind a "Put", one entry per declared index whose key for the object is not empty, in
// slot order (TKVIndexObject.h draws the form that carries them):
//
//   '*'  slot (1 byte, 0..35)  key length (2 bytes, LE)  key (stored form, at most 250)  '*'
//
// Keys travel in stored form: scrambled on an encrypted database unless the slot is raw. The
// client scrambles them before packing and unscrambles after unpacking; a server holds no key
// and passes them on as they are.

#include <algorithm>
#include <array>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Clock.h"
#include "Platform/Delay.h"
#include "Platform/Exception.h"
#include "Platform/TMemoryStream.h"
#include "Sharevault/EngineUtils.h"
#include "Sharevault/SupIndexWire.h"
#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"
#include "Sharevault/TKVSupIndexRef.h"
#include "Sharevault/TOffLineSupportBase.h"
#include "Sharevault/TransactionCodes.h"

namespace Sharevault {

namespace {

const char* const RemoteBigIndexErrorKey = "BIG INDEX ERROR";
constexpr std::array<const char*, 12> WireMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string RstTwoDigits(int Value) {
  char Text[8];
  std::snprintf(Text, sizeof Text, "%02d", Value);
  return Text;
}

std::int32_t RstDate(std::string_view Body) {
  std::uint32_t Value = 0;
  for (int I = 3; I >= 0; --I) Value = Value << 8 | static_cast<std::uint8_t>(Body[5 + I]);
  return static_cast<std::int32_t>(Value);
}

void PutRstDate(std::string& Out, std::int32_t Date) {
  const auto Value = static_cast<std::uint32_t>(Date);
  for (int I = 0; I < 4; ++I) Out.push_back(static_cast<char>((Value >> (8 * I)) & 0xFF));
}

std::int32_t IndexedObjectNumber(TKVMultiUserDbBaseObj* Obj) {
  return Obj != nullptr && Obj->IndexObj() != nullptr ? Obj->IndexObj()->index() : 0;
}

// Obj's key for Index's function, cut to 250 bytes; "BIG INDEX ERROR" when the function raises.
AnsiString ClientKeyOf(const TDBIndexProc& Function, TKVMultiUserDbBaseObj* Obj) {
  AnsiString Key;
  try {
    Key = Function(Obj);
  } catch (...) {
    return RemoteBigIndexErrorKey;
  }
  if (Key.Length() > MaxSupIndexKeyLength) {
    Key = AnsiString(Key.View().substr(0, MaxSupIndexKeyLength));
  }
  return Key;
}

}  // namespace

// ---- Shared pieces -----------------------------------------------------------------------

bool DosDateToDateTime(std::int32_t Dos, Platform::TDateTime& When) {
  const auto Value = static_cast<std::uint32_t>(Dos);
  Platform::TDateTime Date = 0;
  Platform::TDateTime Time = 0;
  if (!Platform::TryEncodeDate(static_cast<int>(1980 + (Value >> 25)),
                               static_cast<int>((Value >> 21) & 0x0F),
                               static_cast<int>((Value >> 16) & 0x1F), Date) ||
      !Platform::TryEncodeTime(static_cast<int>((Value >> 11) & 0x1F),
                               static_cast<int>((Value >> 5) & 0x3F),
                               static_cast<int>((Value & 0x1F) * 2), 0, Time)) {
    return false;
  }
  When = Date + Time;
  return true;
}

AnsiString DayMonthTimeText(Platform::TDateTime When) {
  std::uint16_t Year = 0, Month = 1, Day = 1, Hour = 0, Min = 0, Sec = 0, MSec = 0;
  Platform::DecodeDate(When, Year, Month, Day);
  Platform::DecodeTime(When, Hour, Min, Sec, MSec);
  return AnsiString(std::string_view(RstTwoDigits(Day) + " " + WireMonthNames[(Month + 11) % 12] +
                                     " " + RstTwoDigits(Hour) + ":" + RstTwoDigits(Min)));
}

AnsiString MonthDayTimeText(Platform::TDateTime When) {
  std::uint16_t Year = 0, Month = 1, Day = 1, Hour = 0, Min = 0, Sec = 0, MSec = 0;
  Platform::DecodeDate(When, Year, Month, Day);
  Platform::DecodeTime(When, Hour, Min, Sec, MSec);
  char Millis[8];
  std::snprintf(Millis, sizeof Millis, "%03d", static_cast<int>(MSec));
  return AnsiString(std::string_view(std::string(WireMonthNames[(Month + 11) % 12]) + " " +
                                     RstTwoDigits(Day) + " " + RstTwoDigits(Hour) + ":" +
                                     RstTwoDigits(Min) + ":" + RstTwoDigits(Sec) + "." + Millis));
}

AnsiString PeerLogText(const AnsiString& Text) {
  constexpr std::size_t Most = 1000;
  return AnsiString(std::string_view(LogSafeText(Text.View(), Most)));
}

// ---- Fetching and sending a list -------------------------------------------------------------

bool TKVSupIndexRef::RefreshSupIndexList(bool Save, bool StreamGiven) {
  return FDb != nullptr && FDb->RefreshSupIndexList(this, IndexExtention(), Save, StreamGiven);
}

// Client. Fetches (Save False) or sends (Save True) the key list of AThisIndex, an index of
// this remote database: "L" when StreamGiven (a read for an update), "N" for a plain read,
// "Y" with the whole list. Outside a bulk update a plain read goes to the offline support
// when there is one, and waits for its worker (up to 170 checks 200 ms apart, then
// Platform::Exception "Unable to Get an Index"). False for anything but a remote database's
// index; otherwise as RefreshIndexListFromTransactionRtn.
bool TKVMultiUserDBObjectFile::RefreshSupIndexList(Platform::TObject* AThisIndex,
                                                   const AnsiString& AIndexExt, bool Save,
                                                   bool StreamGiven) {
  auto* Index = dynamic_cast<TKVSupIndexRef*>(AThisIndex);
  if (!FRemoteFile || Index == nullptr) return false;
  if (!BulkUpdateInProgress() && !Save && !StreamGiven) {
    if (TOffLineSupportBase* Offline = OfflineObj()) {
      // The background worker fetches the list; this thread only watches for it, never holding
      // the list's lock while it waits.
      Offline->OLRefreshSupIndexList(Index, AIndexExt);
      for (int Check = 0; Check < OfflineIndexChecks; ++Check) {
        if (Index->ListLoaded() || Index->NoListOnServer()) return true;
        Platform::Delay(OfflineIndexCheckMs);
      }
      throw Platform::Exception("Unable to Get an Index");
    }
  }
  const AnsiString Answer =
      DispatchTransaction(cRefreshSupIndexList() + PackSupIndexList(Index, Save, StreamGiven));
  return RefreshIndexListFromTransactionRtn(Index, Answer, AIndexExt, false);
}

// The "Rst" body for AThisIndex (request or answer): "Y" with the list when Save and the
// index holds one, else "L" when StreamGiven, else "N"; empty for anything but an index.
AnsiString TKVMultiUserDBObjectFile::PackSupIndexList(Platform::TObject* AThisIndex, bool Save,
                                                      bool StreamGiven) {
  auto* Index = dynamic_cast<TKVSupIndexRef*>(AThisIndex);
  if (Index == nullptr) return {};
  std::unique_lock<Platform::TCriticalSection> Hold(Index->ReloadLock(), std::defer_lock);
  if (FRemoteFile) Hold.lock();
  const char Action = Save && Index->HoldsList() ? 'Y' : StreamGiven ? 'L' : 'N';
  std::string Body(Index->IndexExtention().View());
  Body.push_back(Action);
  PutRstDate(Body, Index->FLastFileDate);
  if (Action == 'Y') {
    // A memory stream is written to, never sent on: SaveToFile writes the image into it.
    Platform::TMemoryStream Image;
    Index->SaveToFile(&Image);
    Body.append(StreamAsString(&Image).View());
  }
  return AnsiString(std::string_view(Body));
}

// Reads a "Rst" body: AExtension (without its dot), ADate, AAction, and with "Y" its
// entries into AList (cleared first). True when a list came. Raises Platform::Exception
// "RefreshSupIndexList::<" + message + ">::" + the body (made fit for a log) for a body
// under 9 bytes, another action, or an image that does not read.
bool TKVMultiUserDBObjectFile::UnPackSupIndexList(const AnsiString& AData, AnsiString& AExtension,
                                                  std::int32_t& ADate, TKVSupIndexKeyList* AList,
                                                  char& AAction) {
  AExtension = AnsiString();
  try {
    const std::string_view Body = AData.View();
    if (Body.size() < 9) throw Platform::Exception("");
    AExtension = AnsiString(Body.substr(1, 3));
    AAction = Body[4];
    if (AList != nullptr) AList->Clear();
    ADate = RstDate(Body);
    if (AAction == 'L' || AAction == 'N') return false;
    if (AAction != 'Y') throw Platform::Exception("");

    TIndexRef Slot = idx0;
    try {
      Slot = SupIndxFrmExt(AExtension);
    } catch (const Platform::Exception&) {
      // An extension that names no slot reads its keys as those of slot 0.
    }
    // A free-standing index reads the image. On a remote database it belongs to this one, so
    // that its keys come back from their stored form (by the slot's own rule) and duplicates
    // are logged; a server's keeps them as they came.
    TKVSupIndexRef Reader(TDBIndexProc(), Slot, nullptr);
    if (FRemoteFile) Reader.FDb = this;
    Platform::TMemoryStream Image;
    const std::string_view Bytes = Body.substr(9, std::min(Body.size() - 9, MaxRstImageBytes));
    if (!Bytes.empty()) Image.WriteBuffer(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
    Image.SetPosition(0);
    Reader.LoadFromFile(&Image);
    if (AList != nullptr) {
      const TKVSupIndexKeyListSnapshot Entries = Reader.CurrentList();
      for (int I = 0; I < Entries->GetCount(); ++I) {
        AList->AppendKey(Entries->Key(I), Entries->ObjectNo(I));
      }
    }
    Reader.FLastFileDate = ADate;
    return true;
  } catch (const std::exception& E) {
    throw Platform::Exception("RefreshSupIndexList::<" + std::string(E.what()) +
                              ">::" + PeerLogText(AData).ToStdString());
  }
}

// Applies a "Rst" answer to AThisIndex under its reload lock (the offline worker calls it
// from its thread): "Y" replaces the list unless it is older than the one held, "L"/"N"
// take the server's date or, with a date of 0 or below, mark that the server has no list.
// True for "Y". Raises Platform::Exception "RefreshIndexListFromTransactionRtn:" + message,
// "InxId:" + body for an answer about another index; a body that does not unpack is also
// logged ("not (ActionChar in [L, N, Y])::" + body).
bool TKVMultiUserDBObjectFile::RefreshIndexListFromTransactionRtn(Platform::TObject* AThisIndex,
                                                                  const AnsiString& AData,
                                                                  const AnsiString& AIndexExt,
                                                                  bool ALocalCopy) {
  auto* Index = dynamic_cast<TKVSupIndexRef*>(AThisIndex);
  if (Index == nullptr) return false;
  try {
    const std::lock_guard<Platform::TCriticalSection> Hold(Index->ReloadLock());
    auto Unpacked = std::make_shared<TKVSupIndexKeyList>();
    AnsiString Extension;
    std::int32_t Date = 0;
    char Action = '\0';
    bool Result = false;
    try {
      Result = UnPackSupIndexList(AData, Extension, Date, Unpacked.get(), Action);
    } catch (...) {
      // Only a body whose action is "L", "N" or "Y" unpacks.
      LogAMessage("not (ActionChar in [L, N, Y])::" + PeerLogText(AData));
      throw;
    }
    if ("." + Extension != AIndexExt) {
      throw Platform::Exception("InxId:" + PeerLogText(AData).ToStdString());
    }
    if (Action == 'L' || Action == 'N') {
      if (Date <= 0) {
        Index->FNoListOnServer = true;
        if (!Index->FCurrentList) Index->FCurrentList = std::make_shared<TKVSupIndexKeyList>();
        Index->FLoadFailed = false;
      } else {
        Index->FLastFileDate = Date;
      }
      return Result;
    }
    // An answer older than the list held is ignored; an index without a list takes any.
    if (!(Index->FCurrentList && !Index->FLoadFailed && Date < Index->FLastFileDate)) {
      Index->FCurrentList = std::move(Unpacked);
      Index->ForgetListCopies();
      Index->FLoadFailed = false;
      Index->FNoListOnServer = false;
      Platform::TDateTime Changed = 0;
      if (Date > 0 && DosDateToDateTime(Date, Changed)) Index->FIndexLastChanged = Changed;
      Index->FLastFileDate = Date;
      Index->SetLocalCopy(ALocalCopy);
    }
    return Result;
  } catch (const std::exception& E) {
    throw Platform::Exception(std::string("RefreshIndexListFromTransactionRtn:") + E.what());
  }
}

// ---- Keys of a save --------------------------------------------------------------------------

// The keys of Obj that travel behind its "Put": every declared index's entry in slot order;
// empty during a bulk update.
AnsiString TKVMultiUserDBObjectFile::PackageIndexChanges(TKVMultiUserDbBaseObj* Obj) {
  if (BulkUpdateInProgress()) return {};
  std::string Changes;
  for (const std::unique_ptr<TKVSupIndexRef>& Index : FSupIndexSet.Slots()) {
    if (Index) Changes.append(Index->PackageUpdateIndexes(Obj).View());
  }
  return AnsiString(std::string_view(Changes));
}

AnsiString TKVSupIndexRef::PackageUpdateIndexes(TKVMultiUserDbBaseObj* Obj) {
  if (!FIndexFunction) return {};
  AnsiString Key = ClientKeyOf(FIndexFunction, Obj);
  if (Key.IsEmpty()) return {};
  const int Length = Key.Length();
  DoEncryptionIfRequired(Key, Length, false);
  std::string Entry = "*";
  Entry.push_back(static_cast<char>(FIndexRef));
  Entry.push_back(static_cast<char>(Length & 0xFF));
  Entry.push_back(static_cast<char>((Length >> 8) & 0xFF));
  Entry.append(Key.View());
  Entry.push_back('*');
  return AnsiString(std::string_view(Entry));
}

// ---- The list in memory after a save --------------------------------------------------------

void TKVSupIndexRef::LocalUpdateIndex(TKVMultiUserDbBaseObj* Obj) {
  if (!FIndexFunction) return;
  ReplayRecordedSaves();
  PutLocalKey(Obj, true);
}

void TKVSupIndexRef::PutLocalKey(TKVMultiUserDbBaseObj* Obj, bool Record) {
  const std::int32_t ObjectNo = IndexedObjectNumber(Obj);
  AnsiString Key;
  if (Obj != nullptr) {
    if (!ListLoaded()) LoadFromFile(nullptr);
    Key = ClientKeyOf(FIndexFunction, Obj);
  }
  const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
  if (!FCurrentList) FCurrentList = std::make_shared<TKVSupIndexKeyList>();
  // The object's entry is found through the ids of the list's entries, as on a local database.
  const int Position = Obj != nullptr ? PositionOf(*FCurrentList, ObjectNo) : -1;
  if (!Key.IsEmpty()) {
    // Compared with case: a change of case alone is a new key.
    if (Position >= 0 && FCurrentList->Key(Position).View() == Key.View()) return;
    TKVSupIndexKeyList& List = OwnList();
    if (Position >= 0) DeleteEntry(List, Position);
    AddEntry(List, Key, ObjectNo);
  } else if (Position >= 0) {
    DeleteEntry(OwnList(), Position);
  } else {
    return;
  }
  FIndexLastChanged = Platform::Now();
  if (Record) CheckOffline(Key, ObjectNo);
}

void TKVSupIndexRef::CheckOffline(const AnsiString& Key, std::int32_t ObjectNo) {
  if (!FCurrentIsLocalCopy) return;
  if (!FCurrentListAppend) FCurrentListAppend = std::make_unique<std::vector<TListChange>>();
  FCurrentListAppend->push_back({Key, ObjectNo});
}

void TKVSupIndexRef::SetLocalCopy(bool Value) {
  const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
  FCurrentIsLocalCopy = Value;
  // The list has just been replaced, often by the background worker of a remote database: the
  // saves are made again on it by the database's own thread, which alone may read objects
  // through the database's connection.
  if (FCurrentListAppend && !FCurrentListAppend->empty()) FReplayPending = true;
}

void TKVSupIndexRef::ReplayRecordedSaves() {
  if (!FReplayPending) return;
  std::vector<TListChange> Changes;
  {
    const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
    if (!FReplayPending.exchange(false) || !FCurrentListAppend) return;
    // Kept recorded until made: a list put in place meanwhile needs them again.
    Changes = *FCurrentListAppend;
  }
  std::set<std::int32_t> Done;
  for (const TListChange& Change : Changes) {
    // An object saved several times is read once: its key as it is now is all that counts.
    if (FDb == nullptr || !Done.insert(Change.ObjectNo).second) continue;
    try {
      if (TKVMultiUserDbBaseObj* Obj = FDb->ReadFileObjectByIndex(Change.ObjectNo)) {
        PutLocalKey(Obj, false);
      }
    } catch (const std::exception& E) {
      FReplayPending = true;
      LogMessage("LocalUpdateIndex::" + IndexExtention() + "::" + AnsiString(E.what()));
      return;
    }
  }
  const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
  // Made on the server's list, and no list came since: they are done with. On a local copy
  // they stay for the server's list.
  if (!FCurrentIsLocalCopy && !FReplayPending) {
    FCurrentListAppend->erase(
        FCurrentListAppend->begin(),
        FCurrentListAppend->begin() + static_cast<std::ptrdiff_t>(Changes.size()));
  }
}

}  // namespace Sharevault
