// The raw scan of the data file with its two resynchronisation routines, the "Errors" tab and
// the allocation statistics.

#include <exception>

#include "Platform/Exception.h"
#include "Sharevault/DbNames.h"
#include "Stowbench/StowbenchReading.h"
#include "Stowbench/StowbenchTexts.h"
#include "Stowbench/TStowbenchReader.h"
#include "Textloom/ByteRenderings.h"
#include "Textloom/WidenBytes.h"

namespace Stowbench {
namespace {

// The first record's zero flag: after the 8-byte file header and the first block's marker.
constexpr std::int64_t FirstZeroFlag = 12;
// LogErrorBlockData shows the bytes in pieces of ten words.
constexpr int DumpBytes = 40;
// ClassName tests for this number ahead of the register list, so a block that carries it gets a
// name even when no list is loaded.
constexpr std::uint16_t NullObjectFlag = 0xFFFF;
// Joins the parts of the allocation report into one entry of FDataLines, so that entry spans
// several lines of text.
const UnicodeString CrLf = u"\r\n";

}  // namespace

TStowbenchReader::TStowbenchReader(AnsiString BaseName) : FDBFileName(std::move(BaseName)) {}

// ClearDisplays has to come first, because ScanDataFile appends to FDataLines and FErrorLines
// without emptying them. ScanDataFile turns any std::exception into a display line of its own, so
// a damaged data file does not keep the later loads from running.
void TStowbenchReader::LoadAll() {
  ClearDisplays();
  ScanDataFile();
  LoadPrimeIndex();
  LoadSecIndexTabs();
  ShowLockTabs();
}

// The left-out count is reset together with the error lines it belongs to. The size groups are not
// touched here: ScanDataFile empties them itself.
void TStowbenchReader::ClearDisplays() {
  FErrorLines.reset();
  FErrorLinesLeftOut = 0;
  FSecIndexTabs.clear();
  FLockTabs.clear();
  FDataLines.clear();
  FIndexLines.clear();
}

// FDBFileName carries no extension, so it is added here. An empty result means there is no such
// file, and callers must test for it before opening.
AnsiString TStowbenchReader::ExistingFile(const char* Extension) const {
  return Sharevault::ExistingDbFile(FDBFileName + Extension);
}

// Raises when no register list is loaded or the number lies past its end. ScanDataFile catches
// that for each record and writes an "Error Ref" line instead, so one unknown class does not end
// the scan.
UnicodeString TStowbenchReader::ClassName(std::uint16_t ClassNo) const {
  if (ClassNo == NullObjectFlag) return u"NullObjectFlag";
  if (!FRegisterList) throw Platform::Exception("No register list");
  if (ClassNo >= FRegisterList->size()) throw Platform::Exception("List index out of bounds");
  return Textloom::WidenBytes((*FRegisterList)[ClassNo].View());
}

// Walks the blocks by their length words. Position stands on a block's zero flag; the length
// follows at +4, the object index at +8, and class and version at +12, which is the location the
// lines show. Adding the length leads to the next zero flag: 12 + 46 = 58, 58 + 116 = 174. A bad
// flag or length goes through one of the two recovery routines, which move Position to the next
// usable block or end the scan.
void TStowbenchReader::ScanDataFile() {
  FPrimeIndexLabel = u"PrimeIndex";
  FSizeGroupList.clear();
  FSizeGroupNames.clear();
  FDataArray.clear();
  FTotalDone = false;
  try {
    if (!ExistingFile(".VIL").IsEmpty()) LoadRegisterList();
    const AnsiString DataName = ExistingFile(".VDB");
    if (DataName.IsEmpty()) return;
    Platform::TFileStream File(Sharevault::ToPlatformName(DataName),
                               Platform::fmOpenRead | Platform::fmShareDenyNone);
    Sharevault::TFileStreamReader FileReader(File);
    TReadAheadReader Db(FileReader);
    std::int64_t Position = FirstZeroFlag;
    std::int64_t LastGood = FirstZeroFlag;
    FFileEnd = Db.Size();
    // A block's marker, zero flag, length and index take 16 bytes, so no further block is looked
    // for beyond this point. A 216-byte file gives 200; a file of 16 bytes or less keeps its own
    // size, which avoids a limit of zero or below.
    const std::int64_t Limit = FFileEnd > 16 ? FFileEnd - 16 : FFileEnd;
    std::uint16_t PreviousClass = 0;
    std::uint32_t PreviousAllocation = 0;
    for (;;) {
      Progress(Position, FFileEnd);
      // Reads past the end of the file give zeros. A file of 12 bytes therefore shows a length of
      // 0 at location 12 and takes the bad-allocation path.
      TZeroPaddedCursor Record(Db, Position);
      const std::int64_t Loc = Position;
      const std::int32_t ZeroFlag = Record.I32();
      if (ZeroFlag != 0) {
        FDataLines.push_back(u" Non Zero Error at Loc=" + Num(Loc) + u" ZeroFlg=" + Num(ZeroFlag) +
                             u" Last Ref=" + Num(PreviousClass) + u" Last ALLoc=" +
                             Num(PreviousAllocation) + u" File End=" + Num(Limit));
        // Record has just read the flag, so its position is the length word, where the recovery
        // begins. False means no block was found before the end of the file, and the scan stops
        // without an "All Done" line.
        if (!RecoverFromBadZeroFlag(Db, Position, LastGood, Record.Position())) break;
        // Position may have moved to another block's zero flag. Going to 4 bytes past it makes the
        // next read that block's length; the flag itself is not tested again.
        Record.SetPosition(Position + 4);
      }
      std::uint32_t Allocation = Record.U32();
      if (Allocation < 16) {
        FDataLines.push_back(u" Bad Allocation Error at Loc=" + Num(Loc) + u" ZeroFlg=" +
                             Num(ZeroFlag) + u" Last Ref=" + Num(PreviousClass) + u" ALLoc=" +
                             Num(Allocation) + u" File End=" + Num(Limit));
        Allocation = RecoverFromBadAllocation(Db, Position, Loc);
        // The recovery leaves Position alone when it finds no usable length. Going on would add a
        // length below 16, possibly 0, and the loop might never advance, so the scan ends through
        // the catch below.
        if (Allocation < 16) {
          throw Platform::Exception(" Bad Allocation Error at Loc=" + std::to_string(Loc));
        }
        Record.SetPosition(Position + 8);
      }
      const std::int32_t ObjectIndex = Record.I32();
      const std::int64_t DataPos = Record.Position();
      const std::uint16_t ClassNo = Record.U16();
      const std::uint16_t Version = Record.U16();
      // Counted before the class is named, so that the statistics hold every block, also
      // those whose class cannot be named.
      CountSizeGroup(ObjectIndex, Allocation);
      if (ObjectIndex == 0) {
        FDataLines.push_back(Num(DataPos) + u" Deleted " + Num(Allocation) +
                             u":: No Class :: Version =" + Num(Version));
      } else {
        try {
          FDataLines.push_back(Num(DataPos) + u" Idx " + Num(ObjectIndex) + u"  " +
                               Num(Allocation) + u" ::" + ClassName(ClassNo) + u" :: Version =" +
                               Num(Version));
        } catch (const Platform::Exception&) {
          FDataLines.push_back(Num(DataPos) + u" Error Ref=" + Num(ClassNo) + u" ALLoc=" +
                               Num(Allocation));
        }
      }
      PreviousClass = ClassNo;
      PreviousAllocation = Allocation;
      // Points at the length word, not the zero flag, because LogErrorBlockData labels its first
      // three words as size, index, and class with version.
      LastGood = Position + 4;
      // Position has 64 bits and the length 32, so even a length of 4294967280 gives a plain large
      // position that ends the loop below.
      Position += Allocation;
      if (Position > Limit) {
        FDataLines.push_back(u"All Done Last Loc=" + Num(DataPos) + u" Last ALLoc=" +
                             Num(Allocation) + u" File End=" + Num(Limit));
        break;
      }
    }
  } catch (const std::exception& E) {
    FDataLines.push_back(u"Exception::" + U(E.what()));
  }
  CloseErrorLines();
}

// Rows hold the size, the number of blocks, those with an index above 0, and the others.
// FSizeGroupList maps the size's text to its row number, so rows and names stay in the order the
// sizes were first met.
void TStowbenchReader::CountSizeGroup(std::int32_t ObjectIndex, std::uint32_t Allocation) {
  const UnicodeString Text = Num(Allocation);
  auto Found = FSizeGroupList.find(Text);
  if (Found == FSizeGroupList.end()) {
    Found = FSizeGroupList.emplace(Text, FDataArray.size()).first;
    FSizeGroupNames.push_back(Text);
    FDataArray.push_back({static_cast<std::int64_t>(Allocation), 0, 0, 0});
  }
  TSizeGroupRow& Row = FDataArray[Found->second];
  ++Row[1];
  ++Row[ObjectIndex > 0 ? 2 : 3];
}

// Appends the totals to the same array the rows live in, with 0 in the size column. FTotalDone
// keeps a second call from adding the totals row to itself; ScanDataFile clears both. Call it
// after the scan, since it closes the table.
const std::vector<TSizeGroupRow>& TStowbenchReader::AllocationTable() {
  if (!FTotalDone && !FDataArray.empty()) {
    TSizeGroupRow Totals{0, 0, 0, 0};
    for (const TSizeGroupRow& Row : FDataArray) {
      for (std::size_t I = 1; I < Row.size(); ++I) Totals[I] += Row[I];
    }
    FDataArray.push_back(Totals);
    FTotalDone = true;
  }
  return FDataArray;
}

// The list comes into being with the first error, so an unset FErrorLines means that nothing was
// logged. Past the cap, lines are counted but not kept.
void TStowbenchReader::LogError(const UnicodeString& Text) {
  if (!FErrorLines) FErrorLines.emplace();
  if (FErrorLines->size() < MostErrorLines) {
    FErrorLines->push_back(Text);
  } else {
    ++FErrorLinesLeftOut;
  }
}

// Adds its line directly, past LogError's cap, so a full list ends with MostErrorLines + 1
// entries. Setting the count to 0 keeps a repeated call from adding another.
void TStowbenchReader::CloseErrorLines() {
  if (FErrorLinesLeftOut == 0 || !FErrorLines) return;
  FErrorLines->push_back(u"Error List Full:: " + Num(FErrorLinesLeftOut) + u" More Lines Left Out");
  FErrorLinesLeftOut = 0;
}

// Dumps pieces of 40 bytes, each as hex words and then as text. The loop steps before it logs, so
// the last piece starts at or after ATo: from 16 to 62 gives pieces at 16, 56 and 96.
void TStowbenchReader::LogErrorBlockData(Sharevault::TPositionedReader& Db, std::int64_t AFrom,
                                         std::int64_t ATo) {
  LogError(u"Logging Error Block Data :: " + Num(AFrom) + u":: to::" + Num(ATo));
  auto Piece = [&Db](std::int64_t From, std::int32_t(&Words)[10]) {
    std::uint8_t Bytes[DumpBytes] = {};
    if (From >= 0) Db.ReadAt(From, Bytes, DumpBytes);
    for (int I = 0; I < 10; ++I) {
      Words[I] = static_cast<std::int32_t>(static_cast<std::uint32_t>(Bytes[4 * I]) |
                                           static_cast<std::uint32_t>(Bytes[4 * I + 1]) << 8 |
                                           static_cast<std::uint32_t>(Bytes[4 * I + 2]) << 16 |
                                           static_cast<std::uint32_t>(Bytes[4 * I + 3]) << 24);
    }
    return AnsiString(std::string_view(reinterpret_cast<const char*>(Bytes), DumpBytes));
  };
  auto LogPiece = [this, &Piece](std::int64_t From) {
    std::int32_t Words[10];
    const AnsiString Bytes = Piece(From, Words);
    UnicodeString Dump = Num(From) + u":" + HexWord(static_cast<std::uint32_t>(From)) + u"::";
    for (int I = 0; I < 10; ++I) {
      if (I > 0) Dump += u",";
      Dump += HexWord(static_cast<std::uint32_t>(Words[I]));
    }
    LogError(Dump);
    LogError(Textloom::WidenBytes(Textloom::BytesAsReadableText(Bytes).View()));
  };
  std::int32_t Words[10];
  Piece(AFrom, Words);
  // The labels fit when AFrom is a length word. Class and version share the third word, the class
  // in its low half: 0x00070000 is reference 0, version 7.
  LogError(u"Blk Sz ::" + Num(Words[0]) + u"  Index:" + Num(Words[1]) + u" Reference::" +
           Num(Words[2] % 65536) + u" FVersion::" + Num(Words[2] / 65536));
  LogPiece(AFrom);
  while (AFrom < ATo) {
    AFrom += DumpBytes;
    LogPiece(AFrom);
  }
}

// P comes in as the position after the bad flag and ends as the position after the accepted one,
// hence the two steps back by 4. ANextGoodRecStart is set on every path, also when the result is
// false.
bool TStowbenchReader::RecoverFromBadZeroFlag(Sharevault::TPositionedReader& Db,
                                              std::int64_t& ANextGoodRecStart,
                                              std::int64_t ALastGoodRecStart, std::int64_t P) {
  const std::int64_t E = Db.Size();
  LogError(u"Recovering Zero Flag at " + Num(P - 4));
  try {
    const Sharevault::TZeroFlagRecovery Found = Sharevault::RecoverZeroFlag(Db, P);
    static const char16_t* const NoResolution[] = {
        u"No Resolution Sweep One", u"No Resolution Sweep Two", u"No Resolution Sweep Three"};
    // Each search starts where the one before ended: the stretch before the first search is
    // shown once, and each search's own stretch after it, so that every byte is shown once
    // however many searches the recovery takes.
    bool PreviousShown = false;
    for (const Sharevault::TZeroFlagSearch& Search : Found.Searches) {
      for (int I = 0; I < Search.FailedSweeps; ++I) LogError(NoResolution[I]);
      if (Search.Found) {
        if (!PreviousShown) {
          LogError(u"Previus Message");
          LogErrorBlockData(Db, ALastGoodRecStart, Search.From);
          PreviousShown = true;
        }
        LogError(u"This Message");
        LogErrorBlockData(Db, Search.From, Search.To);
      }
    }
    P = Found.Position;
  } catch (const std::exception& Error) {
    LogError(u"Exception in RecoverFromBadZeroFlag While Loop::" + U(Error.what()));
    // An exception counts as reaching the end of the file, which makes the result false and ends
    // the scan.
    P = E;
  }
  ANextGoodRecStart = P - 4;
  return P < E;
}

std::uint32_t TStowbenchReader::RecoverFromBadAllocation(Sharevault::TPositionedReader& Db,
                                                         std::int64_t& ANextGoodRecStart,
                                                         std::int64_t AZeroAllocRecStart) {
  UnicodeString Report = u"Allocation Report Loc ::" + Num(AZeroAllocRecStart) + CrLf;
  const Sharevault::TAllocationSearch Found =
      Sharevault::FindAllocationAfterZeros(Db, AZeroAllocRecStart);
  if (Found.FileEnded) {
    Report += u"File Ended at " + Num(Found.DataEnd);
  } else {
    Report += u"File Data at " + Num(Found.DataEnd - 4) + u"::" + Num(Found.DataWord) + CrLf;
    if (Found.Allocation > 15) {
      Report += u"Allocation at " + Num(Found.AllocationEnd) + u" Size =" + Num(Found.Allocation);
      // AllocationEnd lies just past the length word, so 8 bytes back is the block's zero flag: 94
      // gives 86. A length of 15 or less leaves ANextGoodRecStart unchanged.
      ANextGoodRecStart = Found.AllocationEnd - 8;
    }
  }
  FDataLines.push_back(Report);
  return Found.Allocation;
}

}  // namespace Stowbench
