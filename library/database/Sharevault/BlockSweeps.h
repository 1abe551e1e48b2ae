#pragma once
// Resynchronising on the data blocks of a damaged data file (.VDB). Two searches, shared by the
// maintenance program (which only reports what they find) and the engine's repair (which
// rewrites what they find):
//
//   block:  +0 AA AA AA AA   +4 zero flag (Int32 0)   +8 block length   +12 object number
//
// - RecoverZeroFlag starts just past a zero flag that is not 0 (at the block length word P)
//   and looks for the next place where a block length follows a zero flag, in three sweeps of
//   at most SweepReadCap reads each:
//     one:   32-bit words from P; a word 0 right after a word AA AA AA AA;
//     two:   32-bit words from P; any word 0;
//     three: single bytes from P; a byte 0 right after a byte AA starts a 32-bit word that
//            must be 0.
//   The found position is the one just past that zero word: the next length word. The search
//   repeats from there until the length word is one of the valid block lengths, or the file
//   ends.
// - FindAllocationAfterZeros starts at a zero flag whose length word is below 16, passes the
//   run of zero words there and then searches byte by byte for a run of more than three AA
//   bytes followed by four zero bytes and a length word above 15.
//
// Both are pure: they read through a TPositionedReader (bytes beyond the end are not there:
// a short read), never write and never raise, and report positions as 64-bit values.

#include <cstdint>
#include <vector>

#include "Platform/TFileStream.h"

namespace Sharevault {

// Reads bytes at a position without any position of its own. Count read is less than asked at
// the end of the data (0 past it).
class TPositionedReader {
 public:
  virtual ~TPositionedReader() = default;
  virtual std::int64_t ReadAt(std::int64_t Offset, void* Buffer, std::int64_t Count) = 0;
  virtual std::int64_t Size() = 0;
  // The little-endian word at Offset; the bytes beyond the end read as 0.
  std::uint32_t WordAt(std::int64_t Offset);
};

// A TPositionedReader over an open file stream (not owned; it must outlive the reader).
class TFileStreamReader : public TPositionedReader {
 public:
  explicit TFileStreamReader(Platform::TFileStream& File) : FFile(File) {}
  std::int64_t ReadAt(std::int64_t Offset, void* Buffer, std::int64_t Count) override;
  std::int64_t Size() override;

 private:
  Platform::TFileStream& FFile;
};

inline constexpr std::uint8_t SpareByte = 0xAA;
// Reads one sweep may make before it gives up: a bound on the time a sweep of a large damaged
// file takes (300000 words are 1.2 MB, more than three times the usual large block).
inline constexpr std::int32_t SweepReadCap = 300000;

// One search of RecoverZeroFlag: how many sweeps came back empty (0: sweep one found it; 3:
// none did), where it started and, when one found it, the position just past the zero word.
struct TZeroFlagSearch {
  int FailedSweeps = 0;
  bool Found = false;
  std::int64_t From = 0;
  std::int64_t To = 0;
};

struct TZeroFlagRecovery {
  std::vector<TZeroFlagSearch> Searches;
  // The block length word reached (the file size when nothing was found).
  std::int64_t Position = 0;
  // The length word there (0 when the file ended).
  std::uint32_t Allocation = 0;
  // Position < file size: a block to go on with.
  bool More = false;
};

// P: the position just past the zero flag that is not 0.
TZeroFlagRecovery RecoverZeroFlag(TPositionedReader& Reader, std::int64_t P);

struct TAllocationSearch {
  // The zero words ran to the end of the file.
  bool FileEnded = false;
  // Just past the last word read in the run of zeros (the first word not 0 ends at it).
  std::int64_t DataEnd = 0;
  // The first word that was not 0 (unset when the file ended).
  std::uint32_t DataWord = 0;
  // The length word found (above 15), or 0 when none was found.
  std::uint32_t Allocation = 0;
  // Just past the found length word.
  std::int64_t AllocationEnd = 0;
};

// AZeroAllocRecStart: the zero flag of the record whose length word is below 16.
TAllocationSearch FindAllocationAfterZeros(TPositionedReader& Reader,
                                           std::int64_t AZeroAllocRecStart);

}  // namespace Sharevault
