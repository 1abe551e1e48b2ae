// Fuzz target for the readers of stored objects. Each input is taken twice:
//  - as an object file (header, records, register list), opened read-only and read record by
//    record, as a program reads a file it was given;
//  - from offset 8 on, as a stream of object records read by a parent object, as the server
//    reads a request body; register index i names the i-th stored test class.
// The stored test classes read every kind of value record: strings, child objects (chains of
// them), lists and arrays. A reader may refuse bytes only with the persistent file's own
// exceptions; anything else (a crash, a leak, another exception, undefined behaviour) is a
// finding.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Keepsake/ClassRegister.h"
#include "Keepsake/KeepsakeUnit.h"
#include "Keepsake/StoredTestClasses.h"
#include "Keepsake/TKVObjectFile.h"
#include "Platform/Exception.h"
#include "Platform/PlatformText.h"
#include "Platform/TMemoryStream.h"
#include "PlatformTesting/TempDir.h"

namespace {

using KeepsakeTesting::StoredTestClasses;

// At most this many records per input: enough to reach every reader, few enough to keep each
// run short.
constexpr int MaxRecords = 64;
constexpr std::size_t HeaderSize = 8;

PlatformTesting::TTempDir* Scratch = nullptr;

void ReadAsFile(const std::string& Bytes) {
  const std::string FileName = Scratch->File("input.kvo");
  PlatformTesting::WriteFileBytes(FileName, Bytes);
  try {
    Keepsake::TKVObjectFile File(Platform::Utf8ToUnicode(FileName), Keepsake::fmObjFileRead);
    for (int I = 0; I < MaxRecords; ++I) {
      if (!File.ReadObject(nullptr, nullptr)) break;
    }
  } catch (const Platform::Exception&) {
    // Refused: what the reader is for.
  }
}

void ReadAsStream(const std::string& Bytes) {
  if (Bytes.size() <= HeaderSize) return;
  Platform::TMemoryStream S;
  S.WriteBuffer(Bytes.data() + HeaderSize, static_cast<std::int64_t>(Bytes.size() - HeaderSize));
  S.SetPosition(0);
  KeepsakeTesting::TTestChain Parent(nullptr, nullptr);
  Parent.FGetRegClassFunct = [](std::int32_t Index) -> Keepsake::TPFClass {
    if (Index < 0 || Index >= static_cast<std::int32_t>(std::size(StoredTestClasses))) {
      return nullptr;
    }
    return static_cast<Keepsake::TPFClass>(StoredTestClasses[Index]);
  };
  try {
    for (int I = 0; I < MaxRecords; ++I) {
      if (!Parent.ReadStrmObject(&S, nullptr)) break;
    }
  } catch (const Platform::Exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  Keepsake::KeepsakeStartUp();
  Keepsake::RegPersistentClasses(StoredTestClasses);
  Keepsake::SetCurrentVersion(KeepsakeTesting::TestCurrentVersion,
                              KeepsakeTesting::TestLowestVersion);
  Scratch = new PlatformTesting::TTempDir;  // lives as long as the process
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string Bytes(reinterpret_cast<const char*>(Data), Size);
  ReadAsFile(Bytes);
  ReadAsStream(Bytes);
  return 0;
}
