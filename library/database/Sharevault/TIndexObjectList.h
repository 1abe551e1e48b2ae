#pragma once
// TIndexObjectList: the index list of one database: entry i stands for object number i and
// entry 0 is the placeholder of record 0. The list keeps the records it read from the prime
// index as they lie in the file (24 bytes each, RObjRef.h) and makes the index object of an
// entry only when that entry is first asked for (At), from its record as read; an entry past
// the records read (a number handed out here, or named by a server) is made blank. Opening a
// database of a million objects so reads its records and makes no index object for them.
//
// An index object, once made, stays where it is until its entry is dropped (DropLast, Put)
// or the list goes: a TKVIndexObject* handed out stays valid as long as its entry. The
// records kept are the file's as last read; what changed since lives in the index objects
// (an entry made answers with its index object's record, one not made with its record as
// read).
//
// Ownership: the list owns its index objects; the database named is only the owner each
// index object records. Threads: as its database. Raises nothing of its own but what making
// an index object raises (EInvalidPersistentFileAction "Index Must Have Owner").

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Sharevault/RObjRef.h"
#include "Sharevault/TKVIndexObject.h"

namespace Sharevault {

class TKVMultiUserDBObjectFile;

class TIndexObjectList {
 public:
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

  // Index as entry Count() (its number must be Count()); returns it.
  TKVIndexObject* Add(std::unique_ptr<TKVIndexObject> Index);
  // Blank entries up to Count (nothing when the list is that long already).
  void ExtendTo(std::int32_t NewCount);
  // Index (numbered N) replaces entry N, whose index object goes; the list grows to N + 1
  // when shorter. Returns it.
  TKVIndexObject* Put(std::int32_t N, std::unique_ptr<TKVIndexObject> Index);
  // Drops the last entry with its index object; never the placeholder.
  void DropLast();

  // Records read from the file for the entries from Count() on: Bytes holds whole records of
  // 24 bytes; the list grows by as many entries. Blank entries past the records read before
  // read as zeros first. The bytes are written at the end of the records kept, where the
  // caller reads them into (WritableTail).
  std::uint8_t* WritableTail(std::int64_t Records);
  void CommitTail(std::int64_t Records);

  // The index objects made, in no order (each holds its entry's number).
  std::vector<TKVIndexObject*> MadeObjects() const;
  // The numbers of the entries made, ascending.
  std::vector<std::int32_t> MadeNumbers() const;
  // The largest data offset the records name: of an entry made, its index object's; of the
  // others, the record as read.
  std::int64_t LargestOffset() const;
  // Every record of the list in file order, 24 bytes each.
  std::vector<std::uint8_t> Image() const;

 private:
  TKVIndexObject* Make(std::int32_t N);
  // The records read cover entries 0 to RecordsRead() - 1.
  std::int64_t RecordsRead() const { return FRecordBytes / RObjRefSize; }
  void ReserveRecordBytes(std::int64_t Bytes);
  void ForgetLargest() { FLargestKnown = false; }

  TKVMultiUserDBObjectFile* FOwner;
  std::int32_t FCount = 1;
  // The records as read; bytes beyond FRecordBytes are unused room.
  std::unique_ptr<std::uint8_t[]> FRecords;
  std::int64_t FRecordBytes = 0;
  std::int64_t FRecordRoom = 0;
  std::unordered_map<std::int32_t, std::unique_ptr<TKVIndexObject>> FMade;
  // The largest offset among the records read and the entry that names it; recomputed after
  // records are dropped.
  mutable bool FLargestKnown = true;
  mutable std::int64_t FLargestRead = 0;
  mutable std::int32_t FLargestAt = -1;
};

}  // namespace Sharevault
