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
// in nanoseconds, size and file number) is the one it was read under.
//
// Ownership: the database owns its indexes (a fixed array of 36 slots); an index owns its key
// list, its change list, its lock stream and its critical section. The database is not owned.
// Threads: one thread at a time, as its database; the critical section guards the key list of
// an index of a remote database, whose list a background worker may replace.
// Throws Keepsake::EInvalidPersistentFileAction and Platform::Exception with the texts below.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "Bytewell/AnsiString.h"
#include "Platform/CriticalSection.h"
#include "Platform/DateTime.h"
#include "Platform/FileStamp.h"
#include "Platform/TObject.h"
#include "Platform/TStream.h"
#include "Sharevault/IndexRef.h"
#include "Tallyrack/TKVStringPtrList.h"

namespace Platform {
class TStringList;
}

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

// A key as it stands in a key list (one UTF-16 unit per byte, so the list's case-free order
// is the byte order with the ASCII letters folded), and back.
Platform::UnicodeString KeyListText(const AnsiString& Key);
AnsiString KeyFromListText(const Platform::UnicodeString& Text);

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
  AnsiString Key(int Index) const { return KeyFromListText(Get(Index)); }
  std::int32_t ObjectNo(int Index) const { return GetItemPointer(Index).AsInteger(); }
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
  bool LoadFromFile(Platform::TStream* AStream);
  // Writes the key list to AStream (from its beginning, never shortening it) or creates or
  // rewrites the index's own file. False when there is no list to write (never loaded, or its
  // last load failed). Raises Platform::Exception "Index Exceeds 60000 :: Idx" + slot ordinal
  // (nothing written) or "TKVSupIndexRef SaveToFile Error::" + the failure's text.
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

  // The key list, loaded first when absent.
  TKVSupIndexKeyList* IndexList();
  // The key list, created empty when absent.
  TKVSupIndexKeyList* CurrentList();
  bool ListLoaded() const { return FCurrentList != nullptr; }
  // Forgets the key list: its next use reads the file again.
  void DropIndexData();
  AnsiString IndexExtention() const;
  Platform::TCriticalSection& ReloadLock();
  // Scrambles or unscrambles the first Length bytes of Key in place, on an encrypted
  // database for a slot that is not raw.
  void DoEncryptionIfRequired(AnsiString& Key, int Length, bool Decrypt);

  // ---- Keeping the index current -------------------------------------------------------------
  // Puts Obj's current key into the index (removes its entry when the key is empty); nullptr
  // only reloads the list. True when the list changed. Never raises: failures are logged as
  // "UpdateIndex::" + extension + "::" + message.
  bool UpdateIndex(TKVMultiUserDbBaseObj* Obj);
  // Removes the first entry of ObjectNo from the list and the file. Raises
  // EInvalidPersistentFileAction "Index File Delete Failure ::" + message when removing or
  // writing fails; failures to open or read are dropped.
  void DeleteReferenceFromIndex(std::int32_t ObjectNo);

  TIndexRef IndexRef() const { return FIndexRef; }
  TKVMultiUserDBObjectFile* Db() const { return FDb; }
  bool HasIndexFunction() const { return static_cast<bool>(FIndexFunction); }
  const TDBIndexProc& IndexFunction() const { return FIndexFunction; }
  const AnsiString& SupFileName() const { return FSupFileName; }
  // The file's last-write time as an MS-DOS date and time when the list was last read or
  // written; -1 when there was no file, 0 when the list must be read again.
  std::int32_t LastFileDate() const { return FLastFileDate; }
  Platform::TDateTime IndexLastChanged() const { return FIndexLastChanged; }
  bool CurrentIsLocalCopy() const { return FCurrentIsLocalCopy; }

 protected:
  // The list exchange of an index of a remote database with its server; nothing to exchange
  // here: False.
  virtual bool RefreshSupIndexList(bool /*Save*/, bool /*StreamGiven*/) { return false; }

 private:
  friend class TKVMultiUserDBObjectFile;

  // The file's stamp and DOS date now; Exists False when there is no file.
  struct TFileAge {
    Platform::TFileStamp Stamp;
    std::int32_t DosDate = -1;
  };
  TFileAge FileAgeNow() const;
  TFileAge FileAgeOf(const Platform::TFileStamp& Stamp) const;
  bool HasFileName() const { return !FSupFileName.IsEmpty() && FSupFileName.View()[0] != '.'; }
  bool IsRemote() const { return FSupFileName.IsEmpty(); }
  // The list is there and its last load did not fail.
  bool ListUsable() const { return FCurrentList && !FLoadFailed; }
  void ReadEntries(Platform::TStream& S);
  void WriteEntries(Platform::TStream& S);
  // Opens the index file for reading as readers do: shared on the first three tries,
  // exclusive on the last two, 500 ms apart.
  std::unique_ptr<Platform::TStream> OpenForReading();
  // Opens the file for reading and writing, nobody else; up to 5 tries 500 ms apart;
  // nullptr when none succeeded.
  std::unique_ptr<Platform::TFileStream> OpenExclusive();
  // Records the stamp of a file this index has just read or written under its hold.
  void Remember(const TFileAge& Age);
  // The end of a bulk update: the entries of the objects the bulk update changed are put
  // into the file's list as it is now, read and written under one exclusive hold.
  void WriteBulkChanges();
  void LogMessage(const AnsiString& Text) const;

  TKVMultiUserDBObjectFile* FDb = nullptr;
  std::int32_t FLastFileDate = 0;
  // The stamp the list was read or written under; empty: read again at the next use.
  std::optional<Platform::TFileStamp> FLastFileStamp;
  TDBIndexProc FIndexFunction;
  std::unique_ptr<TKVSupIndexKeyList> FCurrentList;
  bool FCurrentIsLocalCopy = false;
  bool FNoListOnServer = false;
  std::unique_ptr<Platform::TStringList> FCurrentListAppend;
  TIndexRef FIndexRef = idx0;
  int FLastLocalIndx = -1;
  AnsiString FSupFileName;
  std::unique_ptr<Platform::TCriticalSection> FReloadLock;
  Platform::TDateTime FIndexLastChanged = 0;
  std::unique_ptr<Platform::TStream> FRemoteLock;
  bool FLoadFailed = false;
  // The objects whose entry a bulk update changed in memory, to be written at its end.
  std::set<std::int32_t> FBulkChanged;
  // Set when every key of the bulk update changes its stored form: the end writes the list
  // whole.
  bool FBulkRewriteWhole = false;
};

}  // namespace Sharevault
