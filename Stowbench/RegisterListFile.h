#pragma once
// The register list as the lock file (.VIL) holds it, read and written by the maintenance
// program beside the engine:
//
//   offset  size  content
//   0       2     UInt16 11113 (start marker)
//   2       4     Int32 count n
//   6       n x   Int32 length len, then len bytes of a class name (no terminator)
//   after   2     UInt16 11114 (end marker)
//
// All little-endian. The list is written from offset 0 and the file never shortened, so the
// tail of a longer former list may follow the end marker: readers stop at the marker.
//
// Throws: ReadRegisterList Keepsake::EInvalidPersistentFileAction "Mis Constructed Ansistring
// Start Reg No= " / "End Reg No= " with the word found; WriteRegisterList what the stream's
// writes raise. One thread.

#include <vector>

#include "Bytewell/AnsiString.h"
#include "Platform/TStream.h"
#include "Sharevault/BlockSweeps.h"

namespace Stowbench {

// Reads the list from offset 0 of File into Names (appended, so that a malformed list leaves
// the names read before the fault). A length from the file never reads beyond its end.
void ReadRegisterList(Sharevault::TPositionedReader& File,
                      std::vector<Bytewell::AnsiString>& Names);

// Writes Names from offset 0 of File, leaving whatever lies after the end marker.
void WriteRegisterList(Platform::TStream& File, const std::vector<Bytewell::AnsiString>& Names);

}  // namespace Stowbench
