#pragma once
// TPackDatabase: the pack of a database, the logic of the pack dialog. The data file goes into
// a new backup folder beside it ("PackBackUp_yyyymmddhhnn", "_a" added while that name is
// taken) with copies of the lock file, the prime index and the supplementary indexes (the
// database's files as the engine lists them, Sharevault/DbFileSet.h), and with the prime
// indexes set aside beside it (.vbx, .vip), which name blocks of the old file; a new data file
// is written beside its place from the old one, holding only the used blocks, in their old
// order, each with its old length, and takes the old one's place in one step. Each kept
// object's prime-index record gets its new data offset; nothing else of the record changes.
// The data file never leaves its name: in the backup folder it is a second name of the same
// file (a copy where the file system has no such names) until the new one replaces it.
//
//   data file: +0 8-byte header (kept) | blocks: +0 AA AA AA AA | +4 Int32 zero flag 0 |
//              +8 UInt32 block length L (header included) | +12 Int32 object number (0: free)
//              | +16 L - 16 payload bytes
//   prime index: 24-byte records (Sharevault/RObjRef.h); +0 Int64 data offset = block + 16
//
// The pack works on the files themselves, so:
// - it starts only when this process may write every file of the database and no other
//   process has any of them open, and holds the data file, the register lock (the exclusive
//   open of the lock file) and the prime index to itself until it ends, the new data file from
//   its making: a database process that opens the database meanwhile waits for the pack to end
//   or is told that it is being packed, never finds the data file missing, and makes no new
//   database beside it. A refusal says why in LblError ("Failed to Copy Db: " + the reason);
// - a data file too short to hold a block is refused before anything moves;
// - the new data file is written beside its place and put there only when complete, and
//   the prime index is rewritten only after that file is complete; a failure puts the database
//   back as it was (the partial file deleted, the prime index rewritten with its old bytes, the
//   old data file back in its place if the new one had taken it) and says so in LblError.
//
// A used block is copied only when it is the one its record keeps. A record whose offset is the
// payload of a sound block carrying the record's own number keeps exactly that block, wherever
// it lies in the file: any other block with that number is a leftover of a save killed between
// writing the record and freeing the block the object left, and is dropped like a free block.
// A record without data (offset 0: a deleted object, or a new one whose first save never
// finished) keeps no block: its blocks are leftovers of a killed delete or of that save. Only a
// record that names no block of its own (damaged) takes the first block met with its number;
// a later block with that number is then copied too and reported ("Object <n> Already updated
// :Location:<new offset>").
//
// Blocks whose length is not one of the valid lengths are not copied: the pack goes on at the
// next block the prime index beside the moved file knows (.vix, else .vip, in any letter case),
// else at the next block the reader's byte search finds (its report goes into the reader's data
// lines, as the main window shows it).
//
// Files are created with the extensions the engine uses (.VDB .VIL .VIX .VX?, Stowbench's
// .VIB); existing ones are found in any letter case.
//
// Throws: the constructor "File \"<name>\" does not exist"; BtnConfirmClick raises again what
// the pack raised (after LblError took "Process Error::" and its message): "Failed to Create
// Backup Directory", "<name> Appears to be locked", "<name> Does not exist", "Bad ZeroFlag at
// <position>", the prime-index list's texts, and the streams' errors. One thread: the GUI's.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Bytewell/AnsiString.h"
#include "Platform/PlatformText.h"
#include "Platform/TFileStream.h"
#include "Stowbench/TStowbenchReader.h"

namespace Stowbench {

class TPackDatabase {
 public:
  // BaseName: the database's path without extension. Reader: the main window's reader, whose
  // data lines receive the reports of the byte search.
  TPackDatabase(const AnsiString& BaseName, TStowbenchReader& Reader);
  ~TPackDatabase();
  TPackDatabase(const TPackDatabase&) = delete;
  TPackDatabase& operator=(const TPackDatabase&) = delete;

  // Reports each file step (position and total of the steps) and then the position reached in
  // the data file (and its size).
  void SetProgress(TProgressProc Progress) { FProgress = std::move(Progress); }

  // The dialog's labels.
  const UnicodeString& LblDbToAction() const { return FLblDbToAction; }
  const UnicodeString& LblBackDirectory() const { return FLblBackDirectory; }
  const UnicodeString& LblConfirm() const { return FLblConfirm; }
  const UnicodeString& LblError() const { return FLblError; }

  // "Confirm Pack": backs the database up and packs it. True when the dialog closes with OK
  // (packed without errors). A pack that completed with collected errors answers False and
  // shows them in LblError ("ERROR  :" + the errors); Packed() tells it completed. Does
  // nothing, answering False, while a pack runs (a click pumped during the pack) or after a
  // pack completed.
  bool BtnConfirmClick();
  bool Running() const { return FRunning; }
  bool Packed() const { return FPacked; }

  const UnicodeString& DataFileName() const { return FOriginalDbFileName; }
  const UnicodeString& BackupDirName() const { return FBackupDirName; }
  // The errors the pack collected (CR LF before each).
  const std::string& Errors() const { return FError; }

 private:
  class THolds;
  bool CopyDb(THolds& Holds);
  bool PackDb(THolds& Holds);
  // Which block of each number the pack keeps (FKeptOffset), and whether it keeps the block
  // of AIndex whose payload lies at APayload in the moved data file.
  void FindKeptBlocks(Sharevault::TPositionedReader& Old);
  bool KeepsBlock(std::int32_t AIndex, std::int64_t APayload) const;
  std::int64_t NextGoodRecStart(Sharevault::TPositionedReader& Old,
                                std::int64_t AZeroAllocRecStart);
  void UpdateIndexEntry(std::int32_t AIndex, std::int64_t ADataAllocation, std::int64_t ANewOffset);
  // Puts the database back after a failure past the move; the text for LblError.
  UnicodeString RollBack(THolds& Holds);
  void FileStep();
  void Progress(std::int64_t Position, std::int64_t Total) const {
    if (FProgress) FProgress(Position, Total);
  }

  AnsiString FBaseName;
  TStowbenchReader& FReader;
  TProgressProc FProgress;
  UnicodeString FOriginalDbFileName;
  UnicodeString FCopyDestDbFileName;
  UnicodeString FBackupDirName;
  UnicodeString FLblDbToAction;
  UnicodeString FLblBackDirectory;
  UnicodeString FLblConfirm;
  UnicodeString FLblError;
  // The prime index as read before the pack (24 bytes a record), the records this pack
  // updated, and the offsets patched into a copy of it.
  std::string FIndexBytes;
  std::string FNewIndexBytes;
  std::vector<bool> FUpdated;
  // By object number: the payload offset (in the moved data file) of the one block kept, 0 for
  // none, -1 for the first block met.
  std::vector<std::int64_t> FKeptOffset;
  bool FHaveIndex = false;
  std::string FError;
  // Why CopyDb would not start the pack.
  std::string FWhyNot;
  int FFileStep = 0;
  bool FRunning = false;
  bool FPacked = false;
  bool FMoved = false;
  bool FNewPlaced = false;
  bool FIndexWritten = false;
};

}  // namespace Stowbench
