#pragma once
// TKVSupIndexRef: one supplementary index of a database. The application gives a key function
// (TDBIndexProc) that computes a byte-string key from a stored object; the index keeps the
// (key, object number) pairs of the database's objects in a key list sorted by key, and keeps
// that list in a file of its own beside the database (".VX0" ... ".VXZ", the layout is drawn
// in SupIndexFile.cpp). Lookups find an object number by exact key or nearest key, and a
// cursor steps through the list in key order.
//
// Keys compare case-free: the ASCII letters fold to upper case, then bytes compare by value;
// every process sorts a file's entries itself when it loads it, so the order must not depend
// on the machine.
//
// Several processes share the index files. A writer holds the file open exclusively from
// before it reads the list until after it wrote the list back (UpdateIndex,
// DeleteReferenceFromIndex); readers open it shared on their first tries, exclusively on the
// last ones. A list in memory is taken as current while the file's stamp (modification time
// in nanoseconds, size and file number) is the one it was read under, once that stamp was
// settled when it was read (Platform/FileStamp.h): a list read within its stamp's own tick is
// compared with the file's bytes at its next use. A writer puts the time of each file it writes
// back to one already settled where it may, so that this compare is seldom needed.
//
// The key list is copy-on-write: the index holds it through a shared pointer, swapped under
// the reload lock, and readers work on a snapshot (a shared pointer to a list nobody changes
// any more). A change to a list some snapshot still holds copies the list first. This lets a
// background worker of a remote database replace a list while lookups read the old one.
//
// An index of a remote database has no file: its list travels as a "Rst" transaction (the
// body is drawn in DbSupIndexRemote.cpp), and its key changes travel behind each "Put". An
// index of a server's database answers those requests from its file, and may keep the file
// held for one client session between a locking read and the update that follows it.
//
// Ownership: the database owns its indexes (a fixed array of 36 slots); an index owns its key
// list (shared with the snapshots taken of it), its change list, its lock stream and its
// critical section. The database is not owned.
// Threads: one thread at a time, as its database; the reload lock guards the list pointer, so
// that snapshots may be taken, and a list swapped in, from another thread. A list swapped in
// from another thread never makes that thread read objects: the saves recorded on a local copy
// are made again on the list by the database's own thread, at its next use of the index.
// Throws Keepsake::EInvalidPersistentFileAction and Platform::Exception with the texts below.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Bytewell/AnsiString.h"
#include "Platform/CriticalSection.h"
#include "Platform/DateTime.h"
#include "Platform/FileStamp.h"
#include "Platform/TFileStream.h"
#include "Platform/TObject.h"
#include "Platform/TStream.h"
#include "Sharevault/IndexRef.h"
#include "Sharevault/SupIndexImage.h"
#include "Tallyrack/TKVStringPtrList.h"

namespace Sharevault {

using Bytewell::AnsiString;

class TKVMultiUserDBObjectFile;
class TKVMultiUserDbBaseObj;

// The key function of an index: the key of a stored object; empty when the object has no
// entry in the index. It may raise: the object is then filed under "BIG INDEX ERROR".
using TDBIndexProc = std::function<AnsiString(TKVMultiUserDbBaseObj* Obj)>;

// The most entries an index file is written with (its count field would hold 65535).
inline constexpr int MaxSupIndexEntries = 60000;
// Keys are cut to this many bytes where the engine computes them for storing, and a longer
// key of a list is written as its first 250 bytes.
inline constexpr int MaxSupIndexKeyLength = 250;

class TKVSupIndexKeyList;
// A reader's view of a key list: the list it points at is never changed.
using TKVSupIndexKeyListSnapshot = std::shared_ptr<const TKVSupIndexKeyList>;

// A key as it stands in a key list (one UTF-16 unit per byte, so the list's case-free order
// is the byte order with the ASCII letters folded), and back.
Platform::UnicodeString KeyListText(const AnsiString& Key);
Platform::UnicodeString KeyListText(std::string_view Bytes);
AnsiString KeyFromListText(const Platform::UnicodeString& Text);

// The entries of key lists this process has gone through one by one: lists read from a file or
// a stream, copied, turned into their stored form, or passed to find each object's entry, and
// searches for an object's entry entry by entry. For tests and benchmarks that hold a change
// to the entries it must pass. Process-wide, never reset; thread-safe.
std::uint64_t KeyListEntriesPassed();
void CountKeyListEntriesPassed(std::uint64_t Entries) noexcept;

// The key list of an index: sorted, duplicates accepted, case-free, object numbers as the
// items' integer values.
class TKVSupIndexKeyList : public Tallyrack::TKVStringPtrList {
  KV_CLASS(TKVSupIndexKeyList, Tallyrack::TKVStringPtrList)

 public:
  TKVSupIndexKeyList();

  // Adds in front of the keys equal to Key, as any sorted add does; the position.
  int AddKey(const AnsiString& Key, std::int32_t ObjectNo);
  // Adds behind the keys equal to Key: a list loaded from a file keeps the file's order of
  // equal keys, so that a save and a load never reorder them. The position.
  int AppendKey(const AnsiString& Key, std::int32_t ObjectNo);
  // AppendKey of a key already in its list form (KeyListText).
  int AppendText(Platform::UnicodeString Text, std::int32_t ObjectNo);
  AnsiString Key(int Index) const { return KeyFromListText(Get(Index)); }
  // How A sorts against B in this list: below 0, 0 (equal without regard to case), above 0.
  int CompareKeys(const AnsiString& A, const AnsiString& B) const {
    return CompareStrings(KeyListText(A), KeyListText(B));
  }
  std::int32_t ObjectNo(int Index) const { return GetItemPointer(Index).AsInteger(); }
  // The id of entry Index: the same from the entry's insertion until its removal, whatever is
  // inserted or removed around it; a removed entry's id goes to a later one.
  std::uint32_t EntryId(int Index) const { return SlotOf(Index); }
  // The position of the entry with id Id, found by a search for its key; -1 when no entry has
  // that id.
  int PositionOfEntry(std::uint32_t Id) const;
  // A new list with the same entries in the same order.
  std::shared_ptr<TKVSupIndexKeyList> Clone() const;
};

class TKVSupIndexRef : public Platform::TObject {
  KV_CLASS(TKVSupIndexRef, Platform::TObject)

 public:
  // An index of MainFile in slot AIndexRef; MainFile nullptr makes a free-standing index
  // (file name: the bare extension, which counts as no file).
  TKVSupIndexRef(TDBIndexProc AIndexFunction, TIndexRef AIndexRef,
                 TKVMultiUserDBObjectFile* MainFile);
  // A free-standing index on FileName with its extension made the slot's; no key function.
  TKVSupIndexRef(TIndexRef AIndexRef, const AnsiString& FileName);
  ~TKVSupIndexRef() override;
  TKVSupIndexRef(const TKVSupIndexRef&) = delete;
  TKVSupIndexRef& operator=(const TKVSupIndexRef&) = delete;

  // ---- The file ---------------------------------------------------------------------------
  // Reads the key list from AStream (from its position), or from the index's own file when
  // AStream is nullptr; reads nothing while the file's stamp is the one the list was read
  // under. True when the list is usable. Raises EInvalidPersistentFileAction "Cannot Lock
  // Index File " + name, "Bad Index File <" + name + "> Start Reg No= " + value, "Bad Index
  // File <" + name + ">  End Reg No= " + value. After a failure the list is whatever was read,
  // and the next load reads the file again; until a load succeeds the list is never written.
  // StreamStamp, when given, is AStream's file's stamp, taken while it is held (OpenExclusive
  // gives it), which spares asking for it again.
  bool LoadFromFile(Platform::TStream* AStream, const Platform::TFileStamp* StreamStamp = nullptr);
  // Writes the key list to AStream (from its beginning, never shortening it) or puts it in
  // place of the index's own file (created first when absent; see SaveThroughHold). False
  // when there is no list to write (never loaded, or its last load failed). Raises
  // Platform::Exception "Index Exceeds 60000 :: Idx" + slot ordinal (nothing written) or
  // "TKVSupIndexRef SaveToFile Error::" + the failure's text (the file as it was).
  bool SaveToFile(Platform::TStream* AStream);
  // Removes every later entry of an object that already has one, logging each.
  void ConfirmUniqueList();

  // ---- Lookups (object numbers; 0 never names an object) -----------------------------------
  // The object number of the first entry whose key equals Key (case-free), -1 when none;
  // the cursor then stands at the insertion point. No list: -1, cursor unchanged.
  std::int32_t FindFirstExact(const AnsiString& Key);
  // The object number at the insertion point of Key, or at the last entry when every key is
  // below it; 0 for no list or an empty one.
  std::int32_t BestFit(const AnsiString& Key);
  // Steps the cursor; 0 at either end (see the .cpp for where the cursor then stands).
  std::int32_t GetNextIndex();
  std::int32_t GetPreviousIndex();
  // Puts the cursor at Position (below 0 or past the end: the last entry) and gives the
  // object number there; 0 for an empty list. The list must be loaded.
  std::int32_t SetCurrenTIndex(int Position);
  int CurrentPosition() const { return FLastLocalIndx; }

  // A snapshot of the key list, loaded first when absent.
  TKVSupIndexKeyListSnapshot IndexList();
  // A snapshot of the key list, created empty when absent.
  TKVSupIndexKeyListSnapshot CurrentList();
  bool ListLoaded() const;
  // Changes the key list in memory (created empty when absent): Change runs under the reload
  // lock on a list no snapshot holds. Its result is returned.
  template <class TChange>
  decltype(auto) ChangeList(TChange&& Change) {
    const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
    ForgetListCopies();
    return Change(OwnList());
  }
  // Puts List in place of the key list, under the reload lock.
  void ReplaceList(std::shared_ptr<TKVSupIndexKeyList> List);
  // Forgets the key list: its next use reads the file again.
  void DropIndexData();
  AnsiString IndexExtention() const;
  Platform::TCriticalSection& ReloadLock() const { return FReloadLock; }
  // Scrambles or unscrambles the first Length bytes of Key in place, on an encrypted
  // database for a slot that is not raw.
  void DoEncryptionIfRequired(AnsiString& Key, int Length, bool Decrypt);

  // ---- Keeping the index current -------------------------------------------------------------
  // The key the index files Obj under: the key function's, cut to 250 bytes; "BIG INDEX
  // ERROR" when the key function raises; empty without a key function.
  AnsiString KeyOf(TKVMultiUserDbBaseObj* Obj) const;
  // Puts Obj's current key into the index (removes its entry when the key is empty); nullptr
  // only reloads the list. True when the list changed. Never raises: failures are logged as
  // "UpdateIndex::" + extension + "::" + message.
  bool UpdateIndex(TKVMultiUserDbBaseObj* Obj);
  // Removes the first entry of ObjectNo from the list and the file. Raises
  // EInvalidPersistentFileAction "Index File Delete Failure ::" + message when removing or
  // writing fails; failures to open or read are dropped.
  void DeleteReferenceFromIndex(std::int32_t ObjectNo);

  // ---- A remote database's client side (DbSupIndexRemote.cpp) ---------------------------
  // Brings the list in memory up to date with Obj after its "Put" was answered: the server has
  // filed the keys already, so nothing is sent. Keys are cut to 250 bytes; a key function that
  // raises files Obj under "BIG INDEX ERROR". Changes made while the list is a local copy are
  // recorded, to be made again on the server's list (SetLocalCopy).
  void LocalUpdateIndex(TKVMultiUserDbBaseObj* Obj);
  // Marks the list just put in place as a local copy (True) or as the server's (False). Either
  // may lack the saves recorded on a local copy: they are made again on it, from each object's
  // current key, by the next lookup, save or list taken on the database's thread
  // (ReplayRecordedSaves); the server's list then forgets them. Reads no object itself, so that
  // any thread may call it.
  void SetLocalCopy(bool Value);
  // Makes the recorded saves again on the list when a list has been put in place since they
  // were (see SetLocalCopy); nothing otherwise. The database's thread only: it reads each
  // object through the database. An object that cannot be read now keeps its record for the
  // next use; the failure is logged, never raised.
  void ReplayRecordedSaves();
  // Obj's key for this index as it travels behind a "Put": '*', slot, length (16-bit LE), the
  // key in stored form (at most 250 bytes), '*'; empty without a key function or key.
  AnsiString PackageUpdateIndexes(TKVMultiUserDbBaseObj* Obj);
  // The server has no list for this index (its last answer said so).
  bool NoListOnServer() const {
    const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
    return FNoListOnServer;
  }

  // ---- A server's side (DbSupIndexServer.cpp) ------------------------------------------
  // Holds the index file open, nobody else, for a client's locking read (5 tries 500 ms
  // apart; the hold is simply not had when all fail). A missing file is created first when
  // the index holds a list.
  void RemoteOpen();
  // The list with this index's wire date as a "Rst" answer ("Y"); with Lock the file stays
  // held for ASession until its update, its plain read, its end or 10 s without use. A hold
  // of another session is neither taken nor ended here: the read goes through it.
  AnsiString RemoteRead(std::int32_t Date, bool Lock, Platform::TObject* ASession = nullptr);
  // A client's whole list, written when Date is the wire date of the file now (or Force);
  // refused and logged otherwise. Answers "N" with the wire date the client's list was based
  // on. Ends ASession's hold.
  AnsiString RemoteUpdate(const TKVSupIndexKeyList* List, std::int32_t Date, bool Force,
                          Platform::TObject* ASession = nullptr);
  // One key of a client's "Put" (empty: removal). Never raises: failures are logged as
  // "RemoteUpdateIdxEntry::" + message.
  void RemoteUpdateIdxEntry(std::int32_t ObjectNo, const AnsiString& Key);
  // Whether the file is held for a locking read, and for which session (nullptr when none
  // is, or the read named none).
  bool RemoteHeld() const { return FRemoteLock != nullptr; }
  Platform::TObject* RemoteHolder() const { return FRemoteLock ? FRemoteLockOwner : nullptr; }
  // Ends the hold when ASession has it (nullptr: whoever has it), or when it has not been
  // used since IdleBefore (0: not by age).
  void ReleaseRemoteHold(Platform::TObject* ASession);
  void ReleaseIdleRemoteHold(Platform::TDateTime IdleBefore);

  // What the last change (UpdateIndex, or a bulk update's end) could not file: the file full
  // at 60000 entries, or a write that failed; empty when everything was filed.
  const AnsiString& Refusal() const { return FRefusal; }
  TIndexRef IndexRef() const { return FIndexRef; }
  TKVMultiUserDBObjectFile* Db() const { return FDb; }
  bool HasIndexFunction() const { return static_cast<bool>(FIndexFunction); }
  const TDBIndexProc& IndexFunction() const { return FIndexFunction; }
  const AnsiString& SupFileName() const { return FSupFileName; }
  // The file's last-write time as an MS-DOS date and time when the list was last read or
  // written; -1 when there was no file, 0 when the list must be read again.
  std::int32_t LastFileDate() const {
    const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
    return FLastFileDate;
  }
  Platform::TDateTime IndexLastChanged() const {
    const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
    return FIndexLastChanged;
  }
  bool CurrentIsLocalCopy() const {
    const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
    return FCurrentIsLocalCopy;
  }

 protected:
  // The list exchange of an index of a remote database with its server (the database's
  // RefreshSupIndexList); False without a database.
  bool RefreshSupIndexList(bool Save, bool StreamGiven);

 private:
  friend class TKVMultiUserDBObjectFile;

  // An index file's image (its bytes up to the end marker), whether it was kept (a file whose
  // order of keys is not the list's is not), and whether the keys in it are scrambled.
  struct TListImage {
    TSupIndexImage Pieces;
    bool Kept = false;
    bool Scrambled = false;
  };
  // The file's stamp and DOS date now; Exists False when there is no file. Settled: the stamp
  // was settled when it was taken (a list read under it is current while the stamp stands).
  struct TFileAge {
    Platform::TFileStamp Stamp;
    std::int32_t DosDate = -1;
    bool Settled = false;
  };
  TFileAge FileAgeNow() const;
  TFileAge FileAgeOf(const Platform::TFileStamp& Stamp) const;
  bool HasFileName() const { return !FSupFileName.IsEmpty() && FSupFileName.View()[0] != '.'; }
  bool IsRemote() const { return FSupFileName.IsEmpty(); }
  // There is a list to send or to write: a usable list, unless it is the empty one a load
  // found no file for (a server without the file has no list).
  bool HoldsList() const {
    const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
    return FCurrentList && !FLoadFailed && (FLastFileDate != -1 || FCurrentList->GetCount() > 0);
  }
  // The list is there and its last load did not fail.
  bool ListUsable() const {
    const std::lock_guard<Platform::TCriticalSection> Hold(FReloadLock);
    return FCurrentList && !FLoadFailed;
  }
  // Reads an image into List; Image, when given, keeps the image read (not Kept when the
  // file's order of keys is not the list's).
  void ReadEntries(Platform::TStream& S, TKVSupIndexKeyList& List, TListImage* Image);
  void WriteEntries(Platform::TStream& S);
  // The list the index changes: created when absent, copied first when a snapshot holds it.
  // Only under the reload lock.
  TKVSupIndexKeyList& OwnList();
  // Records Key (empty: a removal) of ObjectNo while the list is a local copy.
  void CheckOffline(const AnsiString& Key, std::int32_t ObjectNo);
  // LocalUpdateIndex's change of the list; with Record, recorded while the list is a local copy.
  void PutLocalKey(TKVMultiUserDbBaseObj* Obj, bool Record);
  // Writes the list through the held file and gives it a new wire date.
  void WriteThroughHold();
  // Puts the list in place of the index file that Held holds exclusively, in one step: the
  // image is written to a side file (whole, or the span that differs from what this object
  // left there), which then takes the file's name; the entries the change took out are written
  // over in the old file. A process killed at any point, or a write
  // that fails (a full disk), leaves the file as it was or as it is now, never part of each.
  // Held is then the new file, still held; its stamp is remembered.
  // Raises what the write raises, with the file and Held as they were. HeldStamp, when given,
  // is Held's stamp as OpenExclusive gave it (else it is asked for).
  void ReplaceHeldFile(std::unique_ptr<Platform::TFileStream>& Held,
                       const Platform::TFileStamp* HeldStamp = nullptr);
  // Opens the side file Side, nobody else, waiting for a reader of the old index file that
  // still has it; made when it is not there.
  std::unique_ptr<Platform::TFileStream> OpenSideFile(const Platform::UnicodeString& Side) const;
  // ReplaceHeldFile with SaveToFile's check and texts: "Index Exceeds 60000 :: Idx" + slot
  // (nothing written), "TKVSupIndexRef SaveToFile Error::" + message (the file as it was, and
  // the list read again at its next use).
  void SaveThroughHold(std::unique_ptr<Platform::TFileStream>& Held,
                       const Platform::TFileStamp* HeldStamp = nullptr);
  // The image of the list as the file holds it (the keys in their stored form), brought up to
  // date first. Only under the reload lock.
  const TSupIndexImage& ImageOfList();
  // Writes the list's image over the held File and cuts it there. SameUpTo: the image's first
  // bytes File holds already, but for the count in its head (0: File's bytes are not known):
  // only the count and the image from there on are written. SizeBefore: File's size before
  // (-1: not known); a file that was no longer than the image needs no cut. Raises what the
  // write raises. The caller has brought the database's encryption state up to date.
  void WriteImageOver(Platform::TFileStream& File, std::size_t SameUpTo, std::int64_t SizeBefore);
  // WriteImageOver, the file emptied on a failure; False then.
  bool WriteOverHeldFile(Platform::TFileStream& File, std::size_t SameUpTo,
                         std::int64_t SizeBefore);
  // Adds (Key, ObjectNo) to the list, and to its image while that is kept: the position.
  // Deletes entry Position. Both only under the reload lock.
  int AddEntry(TKVSupIndexKeyList& List, const AnsiString& Key, std::int32_t ObjectNo);
  void DeleteEntry(TKVSupIndexKeyList& List, int Position);
  // Makes Key (empty: none) ObjectNo's entry of List (ObjectNo 0: no entry is looked for): an
  // entry added, replaced when its key differs (case counting) or removed. With Capped, a key
  // that would take the list past the 60000 entries a file holds is not added, and Full says
  // so. True when the list changed. Only under the reload lock.
  bool PutEntry(TKVSupIndexKeyList& List, const AnsiString& Key, std::int32_t ObjectNo, bool Capped,
                bool& Full);
  // "Index Exceeds 60000 :: Idx" + slot ordinal.
  AnsiString FullIndexText() const;
  // The position of ObjectNo's first entry in List, -1 when none. Only under the reload lock.
  int PositionOf(const TKVSupIndexKeyList& List, std::int32_t ObjectNo);
  // Makes FEntryIds for List, the list there now, in one pass; False (and none made) when List
  // holds two entries of one object. Only under the reload lock.
  bool MakeEntryIds(const TKVSupIndexKeyList& List);
  // Forgets the image and the keys kept beside the list. Only under the reload lock.
  void ForgetListCopies() {
    FBulkFloor = -1;
    FImageValid = false;
    FImageAsFileUpTo = 0;
    FImageAsSideUpTo = 0;
    FRemovedKnown = false;
    FEntryIdState = TEntryIds::Unknown;
  }
  // Takes the image as what the index file holds now, whole (it was just read from it or
  // written as it): nothing spliced or removed since. Only under the reload lock.
  void ImageIsFile() {
    FImageAsFileUpTo = FImageValid ? FImage.Pieces.Size() : 0;
    FFileImageSize = FImageAsFileUpTo;
    FSplices.clear();
    FRemovedFromFile.clear();
    FRemovedKnown = FImageValid;
  }
  // Records a splice of Length bytes at At of the image (Length below 0: taken out); an entry
  // taken out that the index file holds is recorded where the file holds it. Only under the
  // reload lock.
  void NoteSplice(std::size_t At, std::int64_t Length);
  // Writes zeros over each span of Spans in File (the old index file, now the side file): no
  // removed entry stays there. False when a write failed (the file is then emptied).
  bool WipeRemovedEntries(Platform::TFileStream& File,
                          const std::vector<std::pair<std::size_t, std::size_t>>& Spans);
  // The stored form of one entry (key cut to 250 bytes and scrambled as the file holds it).
  std::string EntryBytes(AnsiString Key, std::int32_t ObjectNo);
  // DeleteReferenceFromIndex while the file is held for a client: read and written through
  // the hold.
  void DeleteThroughRemoteHold(std::int32_t ObjectNo);
  // One try at the index file in Mode: it waits up to 500 ms for a share lock another open
  // holds, asking again every millisecond, and raises what the open raises when the wait is
  // spent.
  std::unique_ptr<Platform::TFileStream> TryIndexFile(std::uint16_t Mode) const;
  // When the index has a file name and no file is there, puts the image of an empty index
  // there in one step (no process ever finds it empty or half written), so that a change can
  // always read and write an existing file under its hold. True when this call created it;
  // There, when given, is set when a file is there now (made here or found).
  bool CreateEmptyFileIfAbsent(bool* There = nullptr);
  // Opens the index file for reading as readers do: shared on the first three tries,
  // exclusive on the last two, each try waiting up to 500 ms.
  std::unique_ptr<Platform::TStream> OpenForReading();
  // Opens the file for reading and writing, nobody else; up to 5 tries of up to 500 ms each;
  // nullptr when none succeeded. The file held is the one the name stands for once the hold
  // is had (a writer may have put a new file in place between the open and the hold). Stamp,
  // when given, receives the held file's stamp. A name that stands for no file is tried once:
  // nullptr then, and Absent (when given) set.
  std::unique_ptr<Platform::TFileStream> OpenExclusive(Platform::TFileStamp* Stamp = nullptr,
                                                       bool* Absent = nullptr);
  // Records the stamp of a file this index has just read or written under its hold. Unchanged:
  // the file was found to hold the list this index has (the wire date stays).
  void Remember(const TFileAge& Age, bool Unchanged = false);
  // Whether the file (AStream, or the index's own file opened for reading) holds the image of
  // the list this index has, which was read or written under a stamp equal to the file's now
  // but not settled then; the file's age is then remembered. Only while an image is kept.
  bool FileHoldsListImage(Platform::TStream* AStream);
  // The end of a bulk update: the entries of the objects the bulk update changed are put
  // into the file's list as it is now, read and written under one exclusive hold.
  void WriteBulkChanges();
  // A bulk update's save of an object numbered past every entry this index has (one of the
  // bulk update's own new objects, saved for the first time): its key goes into FBulkAppends,
  // and nothing is looked up, made or moved in the list. True when the save was so taken
  // (Changed: a key was filed); False for any other save, which changes the list itself.
  bool TakeBulkAppend(const AnsiString& Key, std::int32_t ObjectNo, bool& Changed);
  // Puts the keys in FBulkAppends into the list (each as a save would), for a use of the list
  // during the bulk update other than such an append. Only under the reload lock.
  void MergeBulkAppends();
  // After a bulk update's end wrote a long list: the list, its image and its entries' ids are
  // let go, and the next use reads the file.
  void LetGoOfLongList();
  void LogMessage(const AnsiString& Text) const;

  TKVMultiUserDBObjectFile* FDb = nullptr;
  std::int32_t FLastFileDate = 0;
  // The file date sent to clients: a DOS date, made strictly increasing for this index, and
  // the file's stamp it was given for.
  std::int32_t FWireDate = 0;
  std::optional<Platform::TFileStamp> FWireStamp;
  // The stamp the list was read or written under; empty: read again at the next use.
  std::optional<Platform::TFileStamp> FLastFileStamp;
  // FLastFileStamp was settled when it was taken; FWireStamp was, when it was given its date.
  bool FLastStampSettled = false;
  bool FWireStampSettled = false;
  TDBIndexProc FIndexFunction;
  // Swapped and copied only under FReloadLock (see OwnList).
  std::shared_ptr<TKVSupIndexKeyList> FCurrentList;
  bool FCurrentIsLocalCopy = false;
  bool FNoListOnServer = false;
  // Changes made to a local copy: key (empty: removal) and object number.
  struct TListChange {
    AnsiString Key;
    std::int32_t ObjectNo;
  };
  std::unique_ptr<std::vector<TListChange>> FCurrentListAppend;
  // A list was put in place since the changes above were recorded (set under FReloadLock).
  std::atomic<bool> FReplayPending{false};
  TIndexRef FIndexRef = idx0;
  int FLastLocalIndx = -1;
  AnsiString FSupFileName;
  mutable Platform::TCriticalSection FReloadLock;
  Platform::TDateTime FIndexLastChanged = 0;
  std::unique_ptr<Platform::TFileStream> FRemoteLock;
  // The session FRemoteLock is held for (identity only) and when it last used the hold.
  Platform::TObject* FRemoteLockOwner = nullptr;
  Platform::TDateTime FRemoteLockUsed = 0;
  bool FLoadFailed = false;
  // The list as the file holds it, kept beside the list so that a change costs a splice and
  // one write of the image, not a pass over every entry. Valid while FImageValid (never
  // during a bulk update, whose end writes the list whole); changed under FReloadLock.
  TListImage FImage;
  bool FImageValid = false;
  // How far the image is what the index file held when this object last read or wrote it,
  // but for the count in its head: a change splices the image from some entry on, and the
  // bytes before it stay as they were in the file (0: not known). Changed under FReloadLock.
  std::size_t FImageAsFileUpTo = 0;
  // The same for the side file as this object's last write left it (while its stamp is the one
  // in FWrittenStamps): it holds the list before that write, which is the image up to the
  // first entry spliced then, with the entries that write removed written over with zeros.
  std::size_t FImageAsSideUpTo = 0;
  // The size of the index file when the image was last the file's (ImageIsFile), the splices
  // made in the image since (offset in the image then, bytes added or, below 0, taken out), and
  // the spans (offset, length) of the index file that hold entries taken out since: a change
  // writes over those alone in the old file once it is the side file. FRemovedKnown False:
  // the spans are not known (the old file is then written over from the first splice on).
  std::size_t FFileImageSize = 0;
  std::vector<std::pair<std::size_t, std::int64_t>> FSplices;
  std::vector<std::pair<std::size_t, std::size_t>> FRemovedFromFile;
  bool FRemovedKnown = false;
  // The stamps of the index file and of its side file that this object's last write of the
  // list left, both settled: the files hold what FImageAsFileUpTo and FImageAsSideUpTo say
  // while their stamps are these. Empty when not known.
  struct TWrittenStamps {
    Platform::TFileStamp Index;
    Platform::TFileStamp Side;
  };
  std::optional<TWrittenStamps> FWrittenStamps;
  // The id of each object's entry in the list (TKVSupIndexKeyList::EntryId), so that a change
  // finds its object's entry by a search for that entry's key, not by a pass over the list.
  // Made in the pass that checks a list just read for objects with two entries, or at the
  // first search in a list put in place otherwise, and kept through each change made with
  // AddEntry and DeleteEntry. Changed under FReloadLock.
  enum class TEntryIds : std::uint8_t {
    Unknown,  // not made for the list there now
    Made,     // FEntryIds holds the entry of every object but object number 0
    Twofold,  // the list holds two entries of one object: it is searched entry by entry
  };
  std::unordered_map<std::int32_t, std::uint32_t> FEntryIds;
  TEntryIds FEntryIdState = TEntryIds::Unknown;
  // Why the last change could not be filed (an index full up, a write that failed): reported
  // by the database to the saver once every index has had its turn. Empty when it was.
  AnsiString FRefusal;
  // The objects whose entry a bulk update changed in memory, to be written at its end.
  std::set<std::int32_t> FBulkChanged;
  // The keys a bulk update filed for its own new objects (TakeBulkAppend), in the order saved:
  // each key's bytes in FBulkAppendBytes, and where they lie. A million keys cost some 40 bytes
  // each here, where a list entry with its text in UTF-16, its item, its id and the image's
  // entry cost some 200, and no key is moved into place one by one while the bulk update runs:
  // its end sorts them once, beside the file's list.
  struct TBulkAppend {
    std::int32_t ObjectNo;
    std::uint32_t At;
    std::uint32_t Length;
  };
  std::string FBulkAppendBytes;
  std::vector<TBulkAppend> FBulkAppends;
  // No entry of the list, nor any key in FBulkAppends, belongs to an object numbered above
  // this; -1 when not known (the list was replaced since: the next append looks it up).
  std::int32_t FBulkFloor = -1;
  // Set when every key of the bulk update changes its stored form: the end writes the list
  // whole.
  bool FBulkRewriteWhole = false;
};

}  // namespace Sharevault
