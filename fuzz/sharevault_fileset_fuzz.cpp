// Fuzz target for a whole database file set as the engine meets it on disk. The input is cut
// into the four files: data file (.VDB), prime index (.VIX), lock file with the register list
// (.VIL) and one supplementary index (.VX0), each as a 32-bit little-endian length and its
// bytes (a missing part is an empty file, a length past the end takes what is left). The set
// is opened through the engine with its waits cut short; every object is read (which loads the
// control object and takes damaged blocks the long way), the stored class walked and both
// indexes looked up; then the prime index is deleted and the set opened again, so the rebuild
// walks the data file and repairs what it finds. The engine may refuse bytes only with its
// own exceptions: a crash, a leak, another exception or undefined behaviour is a finding.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Delay.h"
#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/PlatformText.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/IndexRef.h"
#include "SharevaultTesting/SoakRecord.h"

namespace {

using SharevaultTesting::TSoakDb;
using SharevaultTesting::TSoakRecord;

PlatformTesting::TTempDir* Scratch = nullptr;
// At most this many objects are read per input: enough to reach every reader.
constexpr std::int32_t MaxReads = 64;

void Exercise(const std::string& Base) {
  try {
    TSoakDb Db;
    Db.Open(Bytewell::AnsiString(Base.c_str()), Sharevault::DbOpenReadWrite);
    Db.SetSuppressDbErrors(true);
    std::int32_t Total = 0;
    try {
      Total = Db.TotalObjectsInDb();
    } catch (const Platform::Exception&) {
    }
    for (std::int32_t No = 1; No <= Total && No <= MaxReads; ++No) {
      try {
        Db.ReadFileObjectByIndex(No);
      } catch (const Platform::Exception&) {
      }
    }
    try {
      for (std::int32_t I = 0; I < MaxReads; ++I) {
        if (Db.NextPrevObjectByClass(TSoakRecord::ClassRef(), false, true, I == 0) == nullptr)
          break;
      }
    } catch (const Platform::Exception&) {
    }
    try {
      Db.ReadFileObjectBySecondaryIndex(Bytewell::AnsiString("K"), Sharevault::idx0, false, true);
    } catch (const Platform::Exception&) {
    }
  } catch (const Platform::Exception&) {
    // Refused: what the engine is for.
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  SharevaultTesting::SoakStartUp();
  Platform::SetDelay([](std::int64_t) {});
  Scratch = new PlatformTesting::TTempDir;  // lives as long as the process
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string Base = Scratch->File("set");
  std::size_t At = 0;
  for (const char* Ext : {".VDB", ".VIX", ".VIL", ".VX0"}) {
    std::size_t Length = 0;
    if (At + 4 <= Size) {
      for (int I = 0; I < 4; ++I) Length |= static_cast<std::size_t>(Data[At + I]) << (8 * I);
      At += 4;
    }
    if (Length > Size - At) Length = Size - At;
    PlatformTesting::WriteFileBytes(Base + Ext,
                                    std::string(reinterpret_cast<const char*>(Data + At), Length));
    At += Length;
  }
  for (const char* Ext : {".VX1", ".log", ".vbx", ".vip"}) {
    Platform::DeleteFile(Platform::Utf8ToUnicode(Base + Ext));
  }
  Exercise(Base);
  Platform::DeleteFile(Platform::Utf8ToUnicode(Base + ".VIX"));
  Exercise(Base);
  return 0;
}
