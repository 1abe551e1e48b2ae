#pragma once
// TDbSupIndexSet: the supplementary indexes of one database object, by slot (0 .. 35, one index
// file each: .VX0 ... .VXZ beside the prime index). It owns the declared indexes, knows which
// keep their keys in clear (raw), which slots have an index file in the database's folder (one
// look at the folder serving every slot for up to a second), and whether an update of the
// indexes runs further up the call chain (a key function that saves objects itself must not
// update them again).
// The database declares the indexes and runs their updates; the part keeps them.
//
// Ownership: the part owns the indexes. Threads: as its database (an index's own reload lock
// guards what a remote database's offline support sets from its thread). Raises
// EInvalidPersistentFileAction "Index Reference already Exists" for a slot declared twice.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "Bytewell/AnsiString.h"
#include "Sharevault/IndexRef.h"
#include "Sharevault/TKVSupIndexRef.h"

namespace Sharevault {

using Bytewell::AnsiString;

class TDbSupIndexSet {
 public:
  using TSlots = std::array<std::unique_ptr<TKVSupIndexRef>, IndexRefCount>;

  // Declares slot ARef with the index Make gives, Raw: its keys are never encrypted. Raises
  // "Index Reference already Exists" for a slot declared before (the first declaration stays;
  // Make is not called).
  void Add(TIndexRef ARef, bool Raw, const std::function<std::unique_ptr<TKVSupIndexRef>()>& Make);
  // The index of a slot; nullptr when it is not declared.
  TKVSupIndexRef* Slot(TIndexRef ARef) const {
    return FSlots[static_cast<std::size_t>(ARef)].get();
  }
  // Every slot in slot order; empty slots hold nothing.
  const TSlots& Slots() const { return FSlots; }
  bool IsRaw(TIndexRef ARef) const { return FRaw.test(static_cast<std::size_t>(ARef)); }
  // The database closes: every index goes.
  void DropAll();

  // Whether slot ARef has an index file beside the prime index PrimeIndexName, from one look
  // at its folder that serves every slot for up to a second (SlotFilesKeptMs, on the
  // platform's monotonic clock): a server settles all 36 slots at every save of a client, and
  // a look per slot would list the folder 36 times. A file another process makes is seen
  // within that second.
  static constexpr std::int64_t SlotFilesKeptMs = 1000;
  bool SlotFileExists(TIndexRef ARef, const AnsiString& PrimeIndexName);

  // Counts an update of the indexes for as long as it runs.
  class TUpdateRun {
   public:
    explicit TUpdateRun(TDbSupIndexSet& Set) : FSet(Set) { ++FSet.FUpdateDepth; }
    ~TUpdateRun() { --FSet.FUpdateDepth; }
    TUpdateRun(const TUpdateRun&) = delete;
    TUpdateRun& operator=(const TUpdateRun&) = delete;

   private:
    TDbSupIndexSet& FSet;
  };
  // Whether an update runs further up the call chain.
  bool Updating() const { return FUpdateDepth >= 1; }

 private:
  TSlots FSlots;
  TIndexRefSet FRaw;
  // The slots whose index file was there when the folder was last looked at, and when that
  // was (MonotonicMilliseconds; -1: not yet).
  TIndexRefSet FSlotFiles;
  std::int64_t FSlotFilesSeenAt = -1;
  std::int32_t FUpdateDepth = 0;
};

}  // namespace Sharevault
