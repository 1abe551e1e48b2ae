#pragma once
// TIndexObjectList: the index list of one database: entry i stands for object number i and
// entry 0 is the placeholder of record 0. The entries up to those read from the prime index
// take their records from the file (24 bytes each, RObjRef.h); the list keeps them in chunks
// of 2048 records, each read when a record of it is first asked for, and makes the index
// object of an entry only when that entry is first asked for (At), from its record as read;
// an entry past the records read (a number handed out here, or named by a server) is made
// blank. Opening a database of a million objects so reads the chunks of its first and last
// entries and, back from the end, those up to the last record that holds anything, keeps the
// chunks of its first and last entries, and makes no index object for them: neither a read
// nor memory in proportion to the file at an open. The largest data offset the records name
// is looked for over every record only when first asked for.
//
// A chunk read later holds the file's records as they are then, which another process may
// have changed since the open: every operation that relies on a record (a read, a save, a
// lock) reads it again under its hold anyway. The records kept are the file's as last read;
// what changed since lives in the index objects (an entry made answers with its index
// object's record, one not made with its record as read). While the file is not to be read
// (no reader), records not read yet read as zeros.
//
// An index object, once made, stays where it is until its entry is dropped (DropLast, Put)
// or the list goes: a TKVIndexObject* handed out stays valid as long as its entry.
//
// Ownership: the list owns its index objects and chunks; the database named is only the owner
// each index object records. Threads: as its database. Raises what making an index object
// raises (EInvalidPersistentFileAction "Index Must Have Owner") and what the reader raises
// while a chunk is read (Platform::Exception).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Sharevault/RObjRef.h"
#include "Sharevault/TKVIndexObject.h"

namespace Sharevault {

class TKVMultiUserDBObjectFile;

class TIndexObjectList {
 public:
  // Reads Bytes bytes of the prime index from byte Offset into Into; answers the bytes it got
  // (fewer past the end of the file, none while there is no file).
  using TRecordReader =
      std::function<std::int64_t(std::int64_t Offset, std::uint8_t* Into, std::int64_t Bytes)>;
  // The records of a chunk, and of the pieces a look through every record reads them in.
  static constexpr std::int64_t ChunkRecords = 2048;
  static constexpr std::int64_t PieceRecords = 4 * ChunkRecords;

  // A list with its placeholder entry (record 0, not read from any file).
  explicit TIndexObjectList(TKVMultiUserDBObjectFile* Owner);
  TIndexObjectList(const TIndexObjectList&) = delete;
  TIndexObjectList& operator=(const TIndexObjectList&) = delete;

  // The entries: object numbers 0 to Count() - 1.
  std::int32_t Count() const { return FCount; }
  // The index object of entry N, made now when it was not yet; nullptr for N outside the list.
  TKVIndexObject* At(std::int32_t N);
  // The index object of entry N when made; nullptr when not (nothing is made).
  TKVIndexObject* Made(std::int32_t N) const;
  // The record of entry N: its index object's current record when made, else the record as
  // read (zeros for a blank entry or N outside the list).
  RObjRef Record(std::int32_t N) const;
  // The entry's last read record from the file, or zeros past the records read.
  RObjRef RecordAsRead(std::int32_t N) const;
  // Whether entry N holds nothing: no object, and its records all zeros (of an entry not
  // made: every time it was read). True outside the list.
  bool HoldsNothing(std::int32_t N) const;

  // Index as entry Count() (its number must be Count()); returns it.
  TKVIndexObject* Add(std::unique_ptr<TKVIndexObject> Index);
  // Blank entries up to Count (nothing when the list is that long already).
  void ExtendTo(std::int32_t NewCount);
  // Index (numbered N) replaces entry N, whose index object goes; the list grows to N + 1
  // when shorter. Returns it.
  TKVIndexObject* Put(std::int32_t N, std::unique_ptr<TKVIndexObject> Index);
  // Drops the last entry with its index object; never the placeholder.
  void DropLast();
  // Puts the index object of entry N back into the list as its record alone, when N lies past
  // the records read from the file (a number handed out here), its index object was made for a
  // bulk update's WriteIndexedObject (Foldable) and holds nothing but that record: no object,
  // no old copy, no save running, no blank form. A bulk
  // update numbers its new objects from the list and writes their records only at its end:
  // an index object kept for each of a million new objects the caller no longer holds would
  // hold some 170 MB, the records 24 MB. The entry's record stays what Record(N) answers, and
  // At(N) makes an index object from it again. False when the entry was left as it was.
  bool Fold(std::int32_t N);

  // Where the records not read yet come from; none: they read as zeros.
  void SetRecordReader(TRecordReader Reader) { FReader = std::move(Reader); }
  // Adds Records entries from Count() on for the records of the file there, reading of them
  // the chunk of the first and, back from the end, the chunks up to the first that holds
  // anything, so that the last record holding anything is known; bytes the file no longer
  // holds read as zeros. Blank entries past the records read before read as zeros first.
  // Only the chunks of the first and last new entries, and chunks read before among those
  // read, keep what was read: the others are read again when asked for. Raises what the
  // reader raises, the list unchanged then.
  void AppendRecords(std::int64_t Records);
  // Reads every chunk not read yet: the list then needs its file no more.
  void ReadAllRecords();
  // The chunks read (for tests).
  std::int64_t ChunksRead() const;

  // The index objects made, in no order (each holds its entry's number).
  std::vector<TKVIndexObject*> MadeObjects() const;
  // The numbers of the entries made, ascending.
  std::vector<std::int32_t> MadeNumbers() const;
  // The largest data offset the records name: of an entry made, its index object's; of the
  // others, the record as read. Looks through every record when it is not known (after
  // records were appended without a read of them, or the entry found largest was made).
  std::int64_t LargestOffset() const;
  // What LargestOffset() is known to be at least without a read of the file: the largest
  // offset among the records of the chunks read (of the entries not made) and the index
  // objects made. Exact is set when it is LargestOffset() itself (every record was looked at
  // when read, and the entry found largest was not made since).
  std::int64_t LargestOffsetKnown(bool& Exact) const;
  // Every record of the list in file order, 24 bytes each.
  std::vector<std::uint8_t> Image() const;

 private:
  TKVIndexObject* Make(std::int32_t N);
  // The record Fold kept for entry N; zeros when none.
  RObjRef FoldedRecord(std::int32_t N) const;
  // The largest offset among the records Fold kept.
  std::int64_t LargestFolded() const;
  // The bytes of record N (N < FFileRecords), its chunk read first when it was not.
  const std::uint8_t* RecordBytes(std::int64_t N) const;
  std::uint8_t* ReadChunk(std::int64_t K) const;
  // Reads Count records from record First into Into, zeros for what the file did not give and
  // for the placeholder record.
  void ReadRecords(std::int64_t First, std::int64_t Count, std::uint8_t* Into) const;
  // Visit(bytes, first record, count) over records First to Last - 1 of the file, from the
  // chunks read or, for the others, read afresh into a buffer that is not kept.
  void ForEachPiece(
      std::int64_t First, std::int64_t Last,
      const std::function<void(const std::uint8_t*, std::int64_t, std::int64_t)>& Visit) const;
  void ForgetLargest() { FLargestKnown = false; }

  TKVMultiUserDBObjectFile* FOwner;
  TRecordReader FReader;
  std::int32_t FCount = 1;
  // Entries 0 to FFileRecords - 1 take their records from the file.
  std::int64_t FFileRecords = 0;
  // The records of the entries put back by Fold, from entry FFoldedFrom on (zeros for an
  // entry never folded); entries past FFileRecords only.
  std::int32_t FFoldedFrom = 0;
  std::vector<RObjRef> FFolded;
  // Chunk k holds records k * ChunkRecords on; nullptr while not read.
  mutable std::vector<std::unique_ptr<std::uint8_t[]>> FChunks;
  // The highest entry whose record read as anything but zeros, any time it was read.
  mutable std::int64_t FLastHolding = -1;
  std::unordered_map<std::int32_t, std::unique_ptr<TKVIndexObject>> FMade;
  // The largest offset among the records read and the entry that names it; recomputed after
  // records are dropped.
  mutable bool FLargestKnown = true;
  mutable std::int64_t FLargestRead = 0;
  mutable std::int32_t FLargestAt = -1;
};

}  // namespace Sharevault
