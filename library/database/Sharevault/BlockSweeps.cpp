#include "Sharevault/BlockSweeps.h"

#include <algorithm>
#include <array>
#include <optional>

#include "Platform/PositionedIO.h"
#include "Sharevault/DataBlocks.h"

namespace Sharevault {
namespace {

// Reads forward from a position through a buffer, so that a sweep of single bytes costs one
// system call per 64 KiB instead of one per byte. The first fill takes 4 KiB and each one
// after it twice the one before, up to 64 KiB: most searches end within a few bytes, and a
// repair may run thousands of them one after another (through a read-ahead of its own, which
// reads each window of the file once), each of which would otherwise copy 64 KiB. Counts the
// reads the sweep makes, as the sweeps' cap is a number of reads, not of bytes.
class TSweepCursor {
 public:
  TSweepCursor(TPositionedReader& Reader, std::int64_t Position)
      : FReader(Reader), FPosition(Position) {}

  std::int64_t Position() const { return FPosition; }
  std::int32_t Reads() const { return FReads; }

  // False (and nothing consumed) when fewer than 4 bytes are left.
  bool ReadWord(std::uint32_t& Word) {
    ++FReads;
    std::uint8_t Bytes[4];
    for (int I = 0; I < 4; ++I) {
      if (!ByteAt(FPosition + I, Bytes[I])) return false;
    }
    Word = static_cast<std::uint32_t>(Bytes[0]) | static_cast<std::uint32_t>(Bytes[1]) << 8 |
           static_cast<std::uint32_t>(Bytes[2]) << 16 | static_cast<std::uint32_t>(Bytes[3]) << 24;
    FPosition += 4;
    return true;
  }

  bool ReadByte(std::uint8_t& Byte) {
    ++FReads;
    if (!ByteAt(FPosition, Byte)) return false;
    ++FPosition;
    return true;
  }

  void StepBack(std::int64_t Count) { FPosition -= Count; }

 private:
  static constexpr std::int64_t BufferSize = 65536;
  static constexpr std::int64_t FirstFill = 4096;

  bool ByteAt(std::int64_t Offset, std::uint8_t& Byte) {
    if (Offset < FBufferStart || Offset >= FBufferStart + FBufferLength) {
      FBufferStart = Offset;
      FBufferLength = std::max<std::int64_t>(0, FReader.ReadAt(Offset, FBuffer.data(), FFill));
      FFill = std::min(FFill * 2, BufferSize);
      if (FBufferLength == 0) return false;
    }
    Byte = FBuffer[static_cast<std::size_t>(Offset - FBufferStart)];
    return true;
  }

  TPositionedReader& FReader;
  std::int64_t FPosition;
  std::int32_t FReads = 0;
  // Only the bytes a fill gave are read: the rest is never cleared.
  std::array<std::uint8_t, BufferSize> FBuffer;
  std::int64_t FBufferStart = 0;
  std::int64_t FBufferLength = 0;
  std::int64_t FFill = FirstFill;
};

// Sweeps one and two: words from P; a word 0 (after a marker word when AfterMarker).
std::optional<std::int64_t> WordSweep(TPositionedReader& Reader, std::int64_t P, bool AfterMarker) {
  TSweepCursor Cursor(Reader, P);
  std::optional<std::uint32_t> Previous;
  std::uint32_t Word = 0;
  while (Cursor.Reads() < SweepReadCap && Cursor.ReadWord(Word)) {
    if (Word == 0 && (!AfterMarker || Previous == OneOHWord)) return Cursor.Position();
    Previous = Word;
  }
  return std::nullopt;
}

// Sweep three: bytes from P; a byte 0 after a byte AA starts a word that must be 0.
std::optional<std::int64_t> ByteSweep(TPositionedReader& Reader, std::int64_t P) {
  TSweepCursor Cursor(Reader, P);
  std::optional<std::uint8_t> Previous;
  std::uint8_t Byte = 0;
  while (Cursor.Reads() < SweepReadCap && Cursor.ReadByte(Byte)) {
    if (Byte == 0 && Previous == SpareByte) {
      Cursor.StepBack(1);
      std::uint32_t Word = 0;
      if (Cursor.Reads() >= SweepReadCap || !Cursor.ReadWord(Word)) return std::nullopt;
      if (Word == 0) return Cursor.Position();
    }
    Previous = Byte;
  }
  return std::nullopt;
}

}  // namespace

std::uint32_t TPositionedReader::WordAt(std::int64_t Offset) {
  std::uint8_t Bytes[4] = {0, 0, 0, 0};
  ReadAt(Offset, Bytes, 4);
  return static_cast<std::uint32_t>(Bytes[0]) | static_cast<std::uint32_t>(Bytes[1]) << 8 |
         static_cast<std::uint32_t>(Bytes[2]) << 16 | static_cast<std::uint32_t>(Bytes[3]) << 24;
}

std::int64_t TFileStreamReader::ReadAt(std::int64_t Offset, void* Buffer, std::int64_t Count) {
  return Platform::ReadAt(FFile, Offset, Buffer, Count);
}

std::int64_t TFileStreamReader::Size() { return FFile.Size(); }

TZeroFlagRecovery RecoverZeroFlag(TPositionedReader& Reader, std::int64_t P) {
  TZeroFlagRecovery Result;
  const std::int64_t E = Reader.Size();
  std::uint32_t A = Reader.WordAt(P);
  while (!IsAValidAllocationBlk(A) && P + 10 < E) {
    TZeroFlagSearch Search;
    Search.From = P;
    std::optional<std::int64_t> F = WordSweep(Reader, P, true);
    if (!F) {
      Search.FailedSweeps = 1;
      F = WordSweep(Reader, P, false);
    }
    if (!F) {
      Search.FailedSweeps = 2;
      F = ByteSweep(Reader, P);
    }
    if (!F) {
      Search.FailedSweeps = 3;
      Result.Searches.push_back(Search);
      P = E;
      break;
    }
    Search.Found = true;
    Search.To = *F;
    Result.Searches.push_back(Search);
    P = *F;
    A = Reader.WordAt(P);
  }
  Result.Position = P;
  Result.More = P < E;
  Result.Allocation = Result.More ? A : 0;
  return Result;
}

TAllocationSearch FindAllocationAfterZeros(TPositionedReader& Reader,
                                           std::int64_t AZeroAllocRecStart) {
  TAllocationSearch Result;
  TSweepCursor Cursor(Reader, AZeroAllocRecStart);
  std::uint32_t Word = 0;
  bool Got = false;
  while ((Got = Cursor.ReadWord(Word)) && Word == 0) {
  }
  if (!Got) {
    // A short read still moves a stream past the bytes it got.
    Result.FileEnded = true;
    Result.DataEnd = std::max(Cursor.Position(), std::min(Cursor.Position() + 4, Reader.Size()));
    return Result;
  }
  Result.DataEnd = Cursor.Position();
  Result.DataWord = Word;
  // The search takes in the first word that is not 0: a block header that lost its zero flag
  // and length usually lies right behind the zeros, and its marker is that word.
  Cursor.StepBack(4);

  // A block starts with four AA bytes and a zero flag; a length word above 15 after them is
  // taken as the next block. Runs longer than four AA bytes are filler around a marker.
  int Run = 0;
  std::uint8_t Byte = 0;
  while (Result.Allocation < 16 && Cursor.ReadByte(Byte)) {
    if (Byte == SpareByte) {
      ++Run;
      continue;
    }
    if (Byte != 0 || Run <= 3) {
      Run = 0;
      continue;
    }
    Run = 0;
    int Zeros = 1;
    bool Ended = false;
    while (Zeros < 4) {
      if (!Cursor.ReadByte(Byte)) {
        Ended = true;
        break;
      }
      if (Byte == 0) {
        ++Zeros;
      } else if (Byte == SpareByte) {
        Run = 1;
        break;
      }
    }
    if (Ended) break;
    if (Zeros < 4) continue;
    if (!Cursor.ReadWord(Word)) break;
    if (Word > 15) {
      Result.Allocation = Word;
      Result.AllocationEnd = Cursor.Position();
    }
  }
  return Result;
}

}  // namespace Sharevault
