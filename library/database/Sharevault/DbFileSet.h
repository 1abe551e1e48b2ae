#pragma once
// The files of a database, and the files the engine and the maintenance program keep or leave
// beside them: one list, by name and role, for every routine that handles a database's files
// as a whole (erase, restore from a backup, backup copies, the pack, a rebuild's clearing of
// the indexes, a server's look at its index slots).
//
// Beside a database whose data file is <base>.VDB, in its folder (letter case as created; an
// existing file is found in any letter case):
//
//   <base>.VDB               data file: the objects' blocks
//   <base>.VIX               prime index: one record per object number
//   <base>.VIL               lock file: the register list; its whole-file lock is the register
//                            lock
//   <base>.VX0 ... .VXZ      supplementary indexes: one key list each
//   .<base>.VXn.new          an index file's side file: a change writes the new list here and
//                            swaps it with the index file; the old list is then emptied out of
//                            it, and the empty file stays for the next change
//   <base>.VXn.<p>-<k>.new   a first, empty index file while it is made; left only by a writer
//                            killed meanwhile
//   <base>.vbx               a prime index set aside for a rebuild (the rebuild reads it);
//   <base>.vbx2 ... .vbx999  later ones, beside an earlier one that is never replaced
//   <base>.vip               a prime index restored from a snapshot's .VIP (a rebuild reads it)
//   <base><N>.vib            a lock file moved aside when its register list was rebuilt
//   <base>.VIB               a prime index the maintenance program set aside for a rebuild
//   <base>.VDB.partial       the maintenance program's new data file while a pack writes it
//   <base>.log               the log
//   <base><mmddsszzz>.log    a rolled log
//
// A name that fits these patterns for a longer base whose data file lies in the same folder
// (the rolled log "Stock123456789.log" of a database "Stock123456789") belongs to that other
// database, never to this one.
//
// Thread-safe; never throws.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Platform/PlatformText.h"
#include "Sharevault/IndexRef.h"

namespace Sharevault {

enum class TDbFileRole {
  Data,
  PrimeIndex,
  Lock,
  SupIndex,
  IndexWrite,
  SetAsideIndex,
  SavedIndex,
  MovedLock,
  HeldIndex,
  PackScratch,
  Log,
  RolledLog,
};

struct TDbFile {
  Platform::UnicodeString Name;  // the folder (as given) and the name as it is on disk
  TDbFileRole Role = TDbFileRole::Data;
  TIndexRef Slot = idx0;  // SupIndex and IndexWrite: the index's slot
};

// The role of the file FileName (a name alone, no folder) beside the database whose base name
// (no folder, no extension) is Base; nothing when it is none of its files. Letters compare
// without regard to case.
std::optional<TDbFile> DbFileOf(const Platform::UnicodeString& Base,
                                const Platform::UnicodeString& FileName);

// Every file of the database that AnyName names (its folder and base name; the extension does
// not count), as it lies on disk now, sorted by name.
std::vector<TDbFile> DbFilesOnDisk(const Platform::UnicodeString& AnyName);

// Why this process cannot change the database that AnyName names: the first of its data,
// prime-index, lock and supplementary index files, or of its folder (where a change makes
// files), that it may not write, as Platform::WhyNotWritable says it; empty when it may write
// them all. A program asks before it opens a database to change it, to say why it cannot in
// place of the first failed open.
std::string WhyDbNotWritable(const Platform::UnicodeString& AnyName);

// A log keeps what happened to the database, never what it holds: a restore keeps it.
inline bool IsLogRole(TDbFileRole Role) {
  return Role == TDbFileRole::Log || Role == TDbFileRole::RolledLog;
}
// Left only by a process killed while it wrote the file; nobody reads it.
inline bool IsLeftoverRole(TDbFileRole Role) {
  return Role == TDbFileRole::IndexWrite || Role == TDbFileRole::PackScratch;
}

// A file name holds at most this many bytes on the file systems the engine runs on.
inline constexpr std::size_t MaxFileNameBytes = 255;
// The most bytes the engine adds to a database's base name for a file it makes: the trial
// copy of a restore ("~Try") of the temporary name of a first index file (".VX0." + a
// process id of up to 7 digits + "-" + a count of up to 10 digits + ".new"): 4 + 27.
inline constexpr std::size_t LongestDbNameSuffixBytes = 31;
// The longest base name (UTF-8 bytes) a database is created with: every file above fits.
inline constexpr std::size_t MaxDbBaseNameBytes = MaxFileNameBytes - LongestDbNameSuffixBytes;

// Whether a database named DataName (its folder and base name; the extension does not count)
// can be created: its base name is at most MaxDbBaseNameBytes long.
bool DbBaseNameFits(const Platform::UnicodeString& DataName);

}  // namespace Sharevault
