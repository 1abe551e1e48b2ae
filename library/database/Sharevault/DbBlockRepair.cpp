// Repairs of the data file (.VDB) that a rebuild or a read runs into:
//  - a zero flag that is not 0: the search of BlockSweeps.h finds the next sound block, and
//    the block before the damage is made to reach up to it (its length word rewritten), so
//    that every walk over the blocks steps over the damaged bytes from then on;
//  - a record that points at a block of another object: the object's block is looked for in
//    the whole file and the record corrected;
//  - a dump of a stretch of the file into the log, 40 bytes a line:
//      "<position>:<position as 8 hex digits>::<ten 32-bit words as 8 hex digits, by ','>"
//    followed by the same bytes as text.

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/DateTime.h"
#include "Platform/Exception.h"
#include "Platform/PositionedIO.h"
#include "Platform/RangeLockPoll.h"
#include "Sharevault/BlockSweeps.h"
#include "Sharevault/DataBlocks.h"
#include "Sharevault/EngineConfig.h"
#include "Sharevault/EngineUtils.h"
#include "Sharevault/ReadAheadReader.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Sharevault {

using Keepsake::EInvalidPersistentFileAction;

namespace {

AnsiString RepairNumber(std::int64_t Value) { return AnsiString(std::to_string(Value)); }

AnsiString Hex8(std::uint32_t Value) {
  char Text[9];
  std::snprintf(Text, sizeof Text, "%08X", Value);
  return AnsiString(Text);
}

std::uint32_t RepairWord(const std::uint8_t* Bytes) {
  return static_cast<std::uint32_t>(Bytes[0]) | static_cast<std::uint32_t>(Bytes[1]) << 8 |
         static_cast<std::uint32_t>(Bytes[2]) << 16 | static_cast<std::uint32_t>(Bytes[3]) << 24;
}

constexpr int DumpLineBytes = 40;

AnsiString DumpLine(std::int64_t Position, const std::uint8_t* Bytes) {
  AnsiString Line =
      RepairNumber(Position) + ":" + Hex8(static_cast<std::uint32_t>(Position)) + "::";
  for (int W = 0; W < DumpLineBytes / 4; ++W) {
    if (W > 0) Line += ",";
    Line += Hex8(RepairWord(Bytes + 4 * W));
  }
  return Line;
}

// "dd mmm yy hh:mm"
AnsiString LockTimeText(Platform::TDateTime When) {
  static constexpr std::array<const char*, 12> Months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::uint16_t Year = 0, Month = 1, Day = 0, Hour = 0, Min = 0, Sec = 0, MSec = 0;
  try {
    Platform::DecodeDate(When, Year, Month, Day);
    Platform::DecodeTime(When, Hour, Min, Sec, MSec);
  } catch (const Platform::Exception&) {
    return AnsiString("?");
  }
  char Text[32];
  std::snprintf(Text, sizeof Text, "%02u %s %02u %02u:%02u", static_cast<unsigned>(Day),
                Months[static_cast<std::size_t>((Month + 11) % 12)],
                static_cast<unsigned>(Year % 100), static_cast<unsigned>(Hour),
                static_cast<unsigned>(Min));
  return AnsiString(Text);
}

// The lines one repair of a bad zero flag logs at most (about 100 KiB of log); those past it
// are counted in one last line.
constexpr std::int64_t MostRepairLogLines = 1000;

// Reads a second time wait the poll's pause between them: three reads span the two seconds
// another holder is given before its lock is forced away.
constexpr std::int32_t RecoveryForceReads = 3;

}  // namespace

// Logs a hex and text dump of the data file from AFrom: 40 bytes at a time, the last line
// the first that starts at or beyond ATo. Never raises.
void TKVMultiUserDBObjectFile::LogErrorBlkData(std::int64_t AFrom, std::int64_t ATo) {
  if (!FTheFile) return;
  TFileStreamReader File(*FTheFile);
  TRepairLog Log{*this, -1};
  LogErrorBlkData(AFrom, ATo, File, Log);
}

// The same through Reader, each line through Log (which may leave it out).
void TKVMultiUserDBObjectFile::LogErrorBlkData(std::int64_t AFrom, std::int64_t ATo,
                                               TPositionedReader& Reader, TRepairLog& Log) {
  try {
    Log.Line("");
    Log.Line("Logging Error Block Data :: " + RepairNumber(AFrom) + ":: to::" + RepairNumber(ATo));
    std::uint8_t Bytes[DumpLineBytes] = {};
    Reader.ReadAt(AFrom, Bytes, DumpLineBytes);
    const auto W0 = static_cast<std::int32_t>(RepairWord(Bytes));
    const auto W1 = static_cast<std::int32_t>(RepairWord(Bytes + 4));
    const auto W2 = static_cast<std::int32_t>(RepairWord(Bytes + 8));
    Log.Line("Blk Sz ::" + RepairNumber(W0) + "  Index:" + RepairNumber(W1) +
             " Reference::" + RepairNumber(W2 % 65536) + " FVersion::" + RepairNumber(W2 / 65536));
    Log.Line(BytesToTextString(Bytes, DumpLineBytes - 1));
    Log.Line(DumpLine(AFrom, Bytes));
    std::int64_t Position = AFrom + DumpLineBytes;
    const std::int64_t FileSize = Reader.Size();
    while (Position - DumpLineBytes < ATo && Position < FileSize) {
      if (Log.Full()) {
        // Every line left would be left out: counted, not read.
        const std::int64_t Lines =
            (std::min(ATo + DumpLineBytes, FileSize) - Position + DumpLineBytes - 1) /
            DumpLineBytes;
        Log.LeaveOut(2 * Lines);
        break;
      }
      std::uint8_t Next[DumpLineBytes] = {};
      Reader.ReadAt(Position, Next, DumpLineBytes);
      Log.Line(DumpLine(Position, Next));
      Log.Line(BytesToTextString(Next, DumpLineBytes - 1));
      Position += DumpLineBytes;
    }
  } catch (const Platform::Exception& E) {
    Log.Line("LogErrorBlkData::" + AnsiString(E.what()));
  }
}

void TKVMultiUserDBObjectFile::TRepairLog::Line(const AnsiString& Text) {
  if (Full()) {
    ++LeftOut;
    return;
  }
  if (Left > 0) --Left;
  Db.LogAMessage(Text);
}

void TKVMultiUserDBObjectFile::TRepairLog::Close() {
  if (LeftOut == 0) return;
  Db.LogAMessage("Error Log Full:: " + RepairNumber(LeftOut) + " More Lines Left Out");
  LeftOut = 0;
}

// Called with the data file's stream just past a zero flag that is not 0 (APos: that
// flag): finds the next sound block, lets APrevIndex's block absorb the damaged bytes and
// leaves APos at the zero flag found and the stream just past it. False when the scan
// cannot go on.
bool TKVMultiUserDBObjectFile::RecoverFromBadZeroFlag(std::int64_t& APos,
                                                      TKVIndexObject* APrevIndex) {
  if (!FTheFile) return false;
  // Just past the flag that is not 0: the length word.
  std::int64_t P = APos + 4;
  LogAMessage("Recovering Zero Flag at " + RepairNumber(P - 4));
  if (APrevIndex == nullptr) {
    LogAMessage("No Previous object provided");
    return false;
  }
  bool Result = false;
  // A damaged stretch may take the search thousands of times (each time it meets a marker
  // and a zero word followed by a length that is no block's): every window of the file is
  // read once through one read-ahead, whatever the number of searches; the stretch they
  // passed is dumped once, each byte once; and the lines of one repair stop at a cap, with a
  // last line counting those left out.
  TFileStreamReader File(*FTheFile);
  TReadAheadReader Reader(File);
  TRepairLog Log{*this, MostRepairLogLines};
  try {
    const std::int64_t O = APrevIndex->CurrentOffset();
    if (O > 8) LogErrorBlkData(O - 8, P, Reader, Log);
    // Named only when this process holds it already: reading it here could meet a record
    // that needs this same repair and start it again, and again. Its block was dumped above.
    if (const Keepsake::TKVPersistFileObject* Previous = APrevIndex->GetObject()) {
      Log.Line("Previous object is " + AnsiString(Previous->ClassName()) +
               "at Index::" + RepairNumber(APrevIndex->index()));
    } else {
      Log.Line("Previous object not read for Index::" + RepairNumber(APrevIndex->index()));
    }
    const TZeroFlagRecovery Found = RecoverZeroFlag(Reader, P);
    static constexpr std::array<const char*, 3> NoResolution = {
        "No Resolution Sweep One", "No Resolution Sweep Two", "No Resolution Sweep Three"};
    // The searches run on from one another: the stretch from the first one's start to the
    // last one's find.
    std::int64_t StretchFrom = -1;
    std::int64_t StretchTo = -1;
    for (const TZeroFlagSearch& Search : Found.Searches) {
      for (int Sweep = 0; Sweep < Search.FailedSweeps; ++Sweep) {
        Log.Line(NoResolution[static_cast<std::size_t>(Sweep)]);
      }
      if (Search.Found) {
        if (StretchFrom < 0) StretchFrom = Search.From;
        StretchTo = Search.To;
      }
    }
    if (StretchFrom >= 0) {
      Log.Line("Searches " + RepairNumber(static_cast<std::int64_t>(Found.Searches.size())) +
               " from " + RepairNumber(StretchFrom) + " to " + RepairNumber(StretchTo));
      LogErrorBlkData(StretchFrom, StretchTo, Reader, Log);
    }
    Log.Close();
    P = Found.Position;
    Result = Found.More;
    // Only a block that lies before the zero flag found can be stretched up to it, and only
    // to a length the data file's offsets hold: the object the walk met last may have moved
    // to a block past the damage since its record was read.
    if (Result && O > 0 && P - O + 8 > BlockHeaderSize && P - O + 8 <= DataFileLimit) {
      std::uint8_t Flag[4] = {};
      Platform::ReadAt(*FTheFile, O - 12, Flag, 4);
      if (RepairWord(Flag) == 0) {
        // The block before the damage now reaches up to the zero flag found.
        const auto Reach = static_cast<std::uint32_t>(P - O + 8);
        const std::uint8_t Word[4] = {
            static_cast<std::uint8_t>(Reach), static_cast<std::uint8_t>(Reach >> 8),
            static_cast<std::uint8_t>(Reach >> 16), static_cast<std::uint8_t>(Reach >> 24)};
        if (Platform::WriteAt(*FTheFile, O - 8, Word, 4) == 4) {
          APrevIndex->FCurAllocSize = Reach - BlockHeaderSize;
        }
      }
    }
    APos = P - 4;
  } catch (const std::exception& E) {
    Log.Close();
    LogAMessage("Exception in RecoverFromBadZeroFlag Outer Loop::" + AnsiString(E.what()));
    Result = false;
  }
  return Result;
}

// ThisIndex's record points at a block of another object: finds its block by scanning the
// data file, corrects the record and reads the object's stream (unscrambled) into Strm.
bool TKVMultiUserDBObjectFile::RecoverIndexRecordAndObjStream(Platform::TMemoryStream& Strm,
                                                              TKVIndexObject* ThisIndex) {
  if (ThisIndex == nullptr || !FPrimeIndex.ListIfMade() || !FTheFile) return false;
  const std::int32_t Number = ThisIndex->index();
  LogAMessage("RecoverIndexRecordAndObjStream::" + RepairNumber(Number) +
              " Offset::" + RepairNumber(ThisIndex->CurrentOffset()));
  if (!LockUnlockIndex(ThisIndex, true, 0)) {
    UpdateIndexRecord(ThisIndex);
    LogAMessage("Index " + RepairNumber(Number) + " was locked by " +
                RepairNumber(ThisIndex->LockID()) + " at " +
                LockTimeText(ThisIndex->CurrentIndexRecord().LastWrite));
    ForceLockReleaseIn(ThisIndex, RecoveryForceReads);
    LockUnlockIndex(ThisIndex, true, 0);
  }
  struct TUnlockOnExit {
    TKVMultiUserDBObjectFile& Db;
    TKVIndexObject* Index;
    ~TUnlockOnExit() {
      try {
        Db.LockUnlockIndex(Index, false, 0);
      } catch (...) {
      }
    }
  } UnlockOnExit{*this, ThisIndex};

  bool Found = false;
  const std::int64_t Offset = ThisIndex->CurrentOffset();
  if (Offset >= 8 + BlockHeaderSize) {
    std::uint8_t Owner[4] = {};
    Platform::ReadAt(*FTheFile, Offset - 4, Owner, 4);
    // Moved back by its writer meanwhile: the record is right as it is.
    Found = static_cast<std::int32_t>(RepairWord(Owner)) == Number;
  }
  if (!Found) {
    try {
      const std::int64_t FileSize = FTheFile->Size();
      const std::int64_t End = FileSize > BlockHeaderSize ? FileSize - BlockHeaderSize : FileSize;
      std::int64_t Position = 12;
      TKVIndexObject* Last = nullptr;
      while (Position <= End) {
        std::uint8_t Head[12] = {};
        Platform::ReadAt(*FTheFile, Position, Head, 12);
        std::uint32_t Allocation = RepairWord(Head + 4);
        if (RepairWord(Head) != 0 || Allocation < BlockHeaderSize) {
          if (Last == nullptr)
            throw Platform::Exception("need to RecoverFromBadZeroFlag at first Index");
          if (!RecoverFromBadZeroFlag(Position, Last)) break;
          Platform::ReadAt(*FTheFile, Position, Head, 12);
          Allocation = RepairWord(Head + 4);
          if (Allocation < BlockHeaderSize) break;
        }
        const auto ObjectNo = static_cast<std::int32_t>(RepairWord(Head + 8));
        TIndexObjectList& List = *FPrimeIndex.ListIfMade();
        if (ObjectNo > 0 && ObjectNo < List.Count()) {
          Last = List.At(ObjectNo);
          if (ObjectNo == Number) {
            if (!Found) {
              RObjRef Record = ThisIndex->CurrentIndexRecord();
              Record.FileOffset = Position + 12;
              ThisIndex->SetCurrentIndexRecord(Record);
              ThisIndex->FCurAllocSize = Allocation - BlockHeaderSize;
              Found = true;
            } else {
              LogAMessage("Extra Objects Found::" + RepairNumber(ObjectNo));
              auto Extra = std::make_unique<TKVIndexObject>(ObjectNo, this);
              Extra->SetCurrentOffset(Position + 12);
              Extra->FCurAllocSize = Allocation - BlockHeaderSize;
              RepairBadIndex(ObjectNo, std::move(Extra));
            }
          }
        }
        Position += Allocation;
      }
    } catch (const std::exception& E) {
      throw Platform::Exception("RecoverIndexRecordAndObjStream Find ::" + std::string(E.what()));
    }
  }
  if (Found) {
    try {
      // Read here, not through PopStream: the corrected record reaches the prime index only
      // when the lock is let go, and PopStream would read the old one again.
      const std::int64_t At = ThisIndex->CurrentOffset();
      std::uint8_t Head[16] = {};
      Platform::ReadAt(*FTheFile, At - BlockHeaderSize, Head, BlockHeaderSize);
      const std::uint32_t L = RepairWord(Head + 8);
      if (L <= BlockHeaderSize || L > SizeBlks.back() + BlockHeaderSize ||
          static_cast<std::int32_t>(RepairWord(Head + 12)) != Number) {
        throw Platform::Exception("Invalid Index Record Allocation");
      }
      std::vector<std::uint8_t> Block(L);
      {
        Platform::TPolledRangeLock Read(FTheFile->Handle(),
                                        static_cast<std::uint64_t>(At - BlockHeaderSize), L,
                                        Platform::TRangeLockKind::Shared, EngineConfig().LockPoll);
        if (!Read.Locked()) throw Platform::Exception("Unable to lock in Pop Stream");
        Platform::ReadAt(*FTheFile, At - BlockHeaderSize, Block.data(), L);
      }
      ThisIndex->FCurAllocSize = L - BlockHeaderSize;
      Strm.Clear();
      Strm.WriteBuffer(Block.data() + BlockHeaderSize, L - BlockHeaderSize);
      Strm.SetPosition(0);
    } catch (const std::exception& E) {
      throw Platform::Exception("RecoverIndexRecordAndObjStream Fill Stream ::" +
                                std::string(E.what()));
    }
    LogAMessage("Exit Index Found:: Offset::" + RepairNumber(ThisIndex->CurrentOffset()));
  } else {
    LogAMessage("Exit Index Not Found");
  }
  return Found;
}

}  // namespace Sharevault
