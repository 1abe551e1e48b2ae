#pragma once
// TDbPrimeIndex: the prime index of one database object: its file (.VIX), the one open of it,
// the index list kept from it, where the file ended when last read, and the state of a
// rebuild of it from the data file.
//
// Record i of the file (24 bytes, RObjRef.h) lies at byte i * 24 and describes object number
// i; record 0 is a placeholder of zeros. Entry i of the index list (TIndexObjectList.h) stands
// for number i: the list reads the records in chunks when first asked for, through this
// part's open of the file, and makes an entry's index object when it is first asked for.
// Between processes:
//  - a record is appended only under the register lock, after the list was brought up to
//    date under that same lock, so no number is handed out twice; the append writes its own
//    24 bytes and nothing else;
//  - an existing record is written only under the byte-range lock of its 24 bytes, and read
//    under a shared lock of them, so no reader sees half a record.
// The part reads and writes records and keeps the list; the database decides when (under
// which lock) and what a short or missing file means.
//
// Ownership: the part owns its file stream and the index list, which owns the index objects.
// The database named at construction is only the owner each new index object records: the
// part calls nothing of it. Threads: as its database. Raises what the file stream raises
// (Platform::Exception) and EInvalidPersistentFileAction with the texts given below.

#include <cstdint>
#include <memory>
#include <vector>

#include "Bytewell/AnsiString.h"
#include "Platform/TFileStream.h"
#include "Sharevault/RObjRef.h"
#include "Sharevault/TIndexObjectList.h"
#include "Sharevault/TKVIndexObject.h"

namespace Sharevault {

using Bytewell::AnsiString;

class TKVMultiUserDBObjectFile;

class TDbPrimeIndex {
 public:
  explicit TDbPrimeIndex(TKVMultiUserDBObjectFile* Owner) : FOwner(Owner) {}
  TDbPrimeIndex(const TDbPrimeIndex&) = delete;
  TDbPrimeIndex& operator=(const TDbPrimeIndex&) = delete;

  // ---- The file ---------------------------------------------------------------------------
  const AnsiString& FileName() const { return FFileName; }
  void SetFileName(const AnsiString& Name) { FFileName = Name; }
  // The open file; nullptr while it is closed.
  Platform::TFileStream* File() const { return FFile.get(); }
  bool IsOpen() const { return FFile != nullptr; }
  // Opens the file under Name (FileName, or the name it resolves to) with Mode
  // (Platform::fm... flags); raises what the stream raises, the part unchanged then.
  void OpenFile(const AnsiString& Name, std::uint16_t Mode);
  // Closes the file; the list, when there is one, first reads every record it has not read
  // yet, so that it stays what this file held.
  void CloseFile();
  // Closes the file and drops the list (DropList()), reading nothing more.
  void CloseWithList();
  // Offset of the file's last byte as last read; -1 for an empty or closed file.
  std::int64_t EndOfFile() const { return FEndOfFile; }
  void SetEndOfFile(std::int64_t End) { FEndOfFile = End; }
  // Reads the end from the file.
  void RefreshEndOfFile();
  // Whether record ObjectNo lies wholly in the file as last read, the end read again first
  // when it does not.
  bool RecordInFile(std::int32_t ObjectNo);
  // The whole records in the file; 0 when it is closed.
  std::int32_t RecordsOnFile() const;
  // One record (zeros beyond the end, or with the file closed), read while the caller holds a
  // lock on it.
  RObjRef ReadRecordAt(std::int32_t ObjectNo) const;
  // False when the file is closed or the disk took the record only in part.
  bool WriteRecordAt(std::int32_t ObjectNo, const RObjRef& Record);
  // Writes Count records (24 bytes each in Bytes) from record First on in one write; false as
  // WriteRecordAt.
  bool WriteRecordsAt(std::int32_t First, const std::uint8_t* Bytes, std::int32_t Count);
  // Cuts the file back to Length bytes after a failed append (never raises), and reads its end.
  void CutTo(std::int64_t Length);
  // Writes every record of the list from byte 0 in one write and reads the end; raises
  // "WriteIndexFile::Stream write error" when the disk took the records only in part.
  void WriteList();

  // ---- The index list ---------------------------------------------------------------------
  // The list, made with its placeholder entry when there is none: every object cached by the
  // list before it is gone, which CacheGeneration counts.
  TIndexObjectList& List();
  // The list when there is one, else nullptr (nothing is made).
  TIndexObjectList* ListIfMade() const { return FList.get(); }
  // Drops the list with every index object and cached object. The numbers whose index object
  // holds HeldLockId as its lock id (a database's own, 0 for none) are kept for
  // NumbersLockedBefore: their records name that lock in the file still.
  void DropList(std::uint32_t HeldLockId = 0);
  // The numbers kept by DropList since the last ForgetNumbersLockedBefore.
  const std::vector<std::int32_t>& NumbersLockedBefore() const { return FLockedBefore; }
  void ForgetNumbersLockedBefore() { FLockedBefore.clear(); }
  std::uint64_t CacheGeneration() const { return FCacheGeneration; }
  // The number of objects the list knows (its entries less the placeholder); 0 without one.
  std::int32_t ObjectsListed() const;
  // A new index object for number N, owned by the caller until it joins the list.
  std::unique_ptr<TKVIndexObject> NewIndexObject(std::int32_t N) const;
  // Adds an entry for each record of the file (FileSize bytes) past the end of the list,
  // reading only those TIndexObjectList::AppendRecords reads, a partial last record as zeros
  // (no index object is made for them). Raises
  // "Why Oh Why Update Indexes - Failed to Load Index No" + count + "\r :: " + message when the
  // read fails.
  void AppendRecordsFromFile(std::int64_t FileSize);
  // Drops the entries from Records on that hold nothing: records read while another process
  // appended them, taken back since by that process (a full disk). True when that leaves the
  // list no longer than the file; False, the list unchanged, when any of them holds anything.
  bool DropBlankEntriesPast(std::int64_t Records);
  // The largest data offset the list's records name (TIndexObjectList::LargestOffset); 0
  // without a list.
  std::int64_t LargestOffset() const;
  // A lower bound of it that reads nothing (TIndexObjectList::LargestOffsetKnown); Exact set
  // when it is the largest offset itself. 0, exact, without a list.
  std::int64_t LargestOffsetKnown(bool& Exact) const;

  // ---- A rebuild from the data file --------------------------------------------------------
  // While RecoverIndexs runs (the list is built from the blocks, not read from the file).
  bool Rebuilding() const { return FRebuilding; }
  void SetRebuilding(bool Value) { FRebuilding = Value; }
  // Closed by ForceIndexRebuild or a failed end of a bulk update until a rebuild.
  bool ClosedForRebuild() const { return FClosedForRebuild; }
  void SetClosedForRebuild(bool Value) { FClosedForRebuild = Value; }
  // The records of a saved prime index (.vip) whose dates the rebuild keeps; nullptr when none.
  std::unique_ptr<std::vector<RObjRef>>& DatedRecords() { return FDatedRecords; }
  // The data offsets the saved prime indexes name, by object number, while a rebuild runs: of
  // the copies that name a block for a number, the newest. 0 for a number none names.
  std::vector<std::int64_t>& SavedOffsets() { return FSavedOffsets; }
  std::int64_t SavedOffsetOf(std::int32_t ObjectNo) const;

 private:
  TKVMultiUserDBObjectFile* FOwner;
  AnsiString FFileName;
  std::unique_ptr<Platform::TFileStream> FFile;
  std::int64_t FEndOfFile = -1;
  std::unique_ptr<TIndexObjectList> FList;
  // Renewals of the index list.
  std::uint64_t FCacheGeneration = 0;
  bool FRebuilding = false;
  bool FClosedForRebuild = false;
  std::unique_ptr<std::vector<RObjRef>> FDatedRecords;
  std::vector<std::int32_t> FLockedBefore;
  std::vector<std::int64_t> FSavedOffsets;
};

}  // namespace Sharevault
