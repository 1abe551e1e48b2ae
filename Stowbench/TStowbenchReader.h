#pragma once
// TStowbenchReader: what the maintenance program reads from one database's file set, as the
// lines, tab captions, labels and statistics its window shows. It never opens the database
// through the engine; it reads the files directly, beside running database processes, and
// lists whatever it finds in a damaged file instead of failing on it.
//
// The files of a database with base name B (each found in any letter case):
//   B.VDB  data file: an 8-byte header, then blocks (Sharevault/DataBlocks.h). A record is read
//          as zero flag, length word, object number, then the class register number (UInt16,
//          0xFFFF: no class) and the data version (UInt16). The data offset of a record, which
//          the prime index stores, is the zero flag's position + 12.
//   B.VIX  prime index: 24-byte records (Sharevault/RObjRef.h), record i for object number i.
//   B.VIL  lock file with the register list:
//            +0 UInt16 11113 | +2 Int32 count | count x (Int32 length, bytes) | UInt16 11114
//          opened exclusively, as the engine takes its register lock: reading it fails while a
//          database process holds that lock.
//   B.VX0 ... B.VXZ  supplementary indexes:
//            +0 UInt16 11113 | +2 UInt16 count | count x (UInt8 length, key bytes, Int32 object
//            number) | UInt16 11114
//
// Every read takes bytes that lie beyond the end of a file as zeros. Sizes and positions are
// 64-bit; a length taken from a file (a block length, a key count) never makes a read longer
// than the file holds.
//
// Lines hold one character per file byte, except supplementary-index keys that hold a zero byte,
// which are shown two bytes a character (UTF-16LE).
//
// Ownership: the reader owns its lists; files are open only while a step runs. One thread.
// Throws: ScanDataFile never (its failures become lines); LoadSecIndexFile
// Keepsake::EInvalidPersistentFileAction for a malformed index file; the object views
// Platform::Exception with the texts given below; file opens Platform::EFOpenError.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "Bytewell/AnsiString.h"
#include "Platform/PlatformText.h"
#include "Platform/TFileStream.h"
#include "Sharevault/BlockSweeps.h"
#include "Sharevault/RObjRef.h"

namespace Stowbench {

using Bytewell::AnsiString;
using Platform::UnicodeString;
using TLines = std::vector<UnicodeString>;

// Long reads report how far they are: position reached and total, in bytes or records.
using TProgressProc = std::function<void(std::int64_t Position, std::int64_t Total)>;

// One row of the allocation statistics: block length, blocks, used blocks, empty blocks.
using TSizeGroupRow = std::array<std::int64_t, 4>;

// A tab of the bottom page control: its caption and the lines of its memo.
struct TTextTab {
  UnicodeString Caption;
  TLines Lines;
};

// What the text view of ShowObjectText shows.
struct TObjectTextView {
  UnicodeString Title;
  TLines Labels;
  UnicodeString Text;
};

// What the object analyser receives from ShowObjectAtLocation.
struct TObjectAtLocation {
  std::int64_t Location = 0;
  std::uint32_t Allocation = 0;
  std::int32_t ObjectIndex = 0;
  std::uint16_t Version = 0;
  // Class text + "::Ref=" + the class number as 4 hex digits.
  UnicodeString ClassText;
  AnsiString Data;
  // The prime-index record when the object was found by its number.
  std::optional<Sharevault::RObjRef> Record;
};

// A supplementary-index line's key and object number (see ParseSecIndexLine).
struct TSecIndexPick {
  UnicodeString Key;
  std::int32_t ObjectNo = -1;
};

// The key and object number of the supplementary-index line at Caret in a memo's Text (lines
// "key :: number" joined by CR LF). Keys may hold ":". Nothing when no ":" follows the caret;
// ObjectNo is -1 when the number is missing or no number.
std::optional<TSecIndexPick> ParseSecIndexLine(const UnicodeString& Text, std::int64_t Caret);

class TStowbenchReader {
 public:
  // BaseName: the data file's path without its 4-character extension.
  explicit TStowbenchReader(AnsiString BaseName);

  void SetProgress(TProgressProc Progress) { FProgress = std::move(Progress); }

  // Opening a database: ClearDisplays, ScanDataFile, LoadPrimeIndex, LoadSecIndexTabs,
  // ShowLockTabs, in this order.
  void LoadAll();
  void ClearDisplays();

  // The raw scan of the data file into DataLines, preceded by LoadRegisterList when the lock
  // file exists. Never raises: failures end the scan with an "Exception::" line.
  void ScanDataFile();
  // Reads the register list from the lock file, opened exclusively (raises while a database
  // process holds the register lock: Platform::EFOpenError); a malformed list raises
  // Keepsake::EInvalidPersistentFileAction "Mis Constructed Ansistring Start Reg No= " / "End".
  void LoadRegisterList();
  // One line per prime-index record into IndexLines, lock entries for ShowLockTabs, and the
  // prime-index label. Record dates show as "dd mmm yy hh:nn:ss"; a lock entry's date after
  // its "@" always as "dd/mm/yyyy hh:nn:ss", whatever the locale.
  void LoadPrimeIndex();
  void ShowLockTabs();
  // One tab per supplementary index file, in name order.
  void LoadSecIndexTabs();
  // The sorted lines of one supplementary index file.
  TLines LoadSecIndexFile(const AnsiString& FileName);

  // The data of the record listed for object Id in IndexLines, as the text view shows it;
  // nothing for an offset that is not positive. Raises "Index <id> Not Found in INDEX list".
  std::optional<TObjectTextView> ShowObjectText(const UnicodeString& Title, std::int32_t Id);
  // The record of object N from the prime index, through ShowObjectAtLocation. Raises
  // "Object No <n> is not in current index file".
  std::optional<TObjectAtLocation> ShowObjectById(std::int32_t N);
  // The record whose data lies at Location. Nothing for location 0 without a record or without
  // a data file. Raises "Location <n> is beyond file end" / "... is too early in file".
  std::optional<TObjectAtLocation> ShowObjectAtLocation(
      const std::optional<Sharevault::RObjRef>& Record, std::int64_t Location);

  // The allocation rows with a totals row (first cell 0) added once after a scan.
  const std::vector<TSizeGroupRow>& AllocationTable();

  // The data-file scan's recovery routines, on an open data file. RecoverFromBadZeroFlag: P is
  // just past a zero flag that is not 0; ANextGoodRecStart receives the zero flag to go on
  // from; False when the file ended. RecoverFromBadAllocation: the length word found past the
  // zeros at AZeroAllocRecStart (below 16: none), ANextGoodRecStart its block's zero flag.
  bool RecoverFromBadZeroFlag(Sharevault::TPositionedReader& Db, std::int64_t& ANextGoodRecStart,
                              std::int64_t ALastGoodRecStart, std::int64_t P);
  std::uint32_t RecoverFromBadAllocation(Sharevault::TPositionedReader& Db,
                                         std::int64_t& ANextGoodRecStart,
                                         std::int64_t AZeroAllocRecStart);

  // ---- What the window shows ---------------------------------------------------------
  const AnsiString& BaseName() const { return FDBFileName; }
  const TLines& DataLines() const { return FDataLines; }
  const TLines& IndexLines() const { return FIndexLines; }
  // The "Errors" tab's lines; nothing until the first error. A scan keeps at most
  // MostErrorLines of them and then adds one line saying how many more it left out.
  static constexpr std::size_t MostErrorLines = 20000;
  const std::optional<TLines>& ErrorLines() const { return FErrorLines; }
  const UnicodeString& PrimeIndexLabel() const { return FPrimeIndexLabel; }
  const std::vector<TTextTab>& SecIndexTabs() const { return FSecIndexTabs; }
  const std::vector<TTextTab>& LockTabs() const { return FLockTabs; }
  // The class names of the register list; nothing before a list was read.
  const std::optional<std::vector<AnsiString>>& RegisterList() const { return FRegisterList; }
  // The same list for the register-list repair, which reads into it and saves from it.
  std::optional<std::vector<AnsiString>>& EditableRegisterList() { return FRegisterList; }
  // Size groups in the order first met: the block length text of each row.
  const std::vector<UnicodeString>& SizeGroups() const { return FSizeGroupNames; }
  std::int64_t FileEnd() const { return FFileEnd; }

 private:
  void CountSizeGroup(std::int32_t ObjectIndex, std::uint32_t Allocation);
  void LogError(const UnicodeString& Text);
  // Ends the "Errors" list of a scan with the count of lines it left out, if any.
  void CloseErrorLines();
  void LogErrorBlockData(Sharevault::TPositionedReader& Db, std::int64_t AFrom, std::int64_t ATo);
  bool AddLockEntry(const Sharevault::RObjRef& Record, std::int64_t I);
  // The existing file B + Extension (any letter case), or empty.
  AnsiString ExistingFile(const char* Extension) const;
  UnicodeString ClassName(std::uint16_t ClassNo) const;
  void Progress(std::int64_t Position, std::int64_t Total) const {
    if (FProgress) FProgress(Position, Total);
  }

  AnsiString FDBFileName;
  TProgressProc FProgress;
  std::optional<std::vector<AnsiString>> FRegisterList;
  std::vector<TSizeGroupRow> FDataArray;
  std::map<UnicodeString, std::size_t> FSizeGroupList;
  std::vector<UnicodeString> FSizeGroupNames;
  bool FTotalDone = false;
  std::int64_t FFileEnd = 0;
  // Lock id's decimal text -> that lock's entries, in lock id text order.
  std::map<UnicodeString, TLines> FLockLists;
  TLines FDataLines;
  TLines FIndexLines;
  std::optional<TLines> FErrorLines;
  std::int64_t FErrorLinesLeftOut = 0;
  UnicodeString FPrimeIndexLabel = u"Prime Index";
  std::vector<TTextTab> FSecIndexTabs;
  std::vector<TTextTab> FLockTabs;
};

}  // namespace Stowbench
