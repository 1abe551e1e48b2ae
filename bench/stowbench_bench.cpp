// The maintenance program's reading of a 100000-object database: the raw scan of the data file
// and the prime-index listing; and the pack of that database. The files are written once, byte
// by byte in the engine's layout, into a scratch folder (the pack works on a fresh copy each
// time).

#include <cstdint>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "Platform/DateTime.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/RObjRef.h"
#include "Stowbench/TPackDatabase.h"
#include "Stowbench/TStowbenchReader.h"

namespace {

constexpr int ObjectCount = 100000;

void PutLE(std::string& Out, std::uint64_t Value, int Count) {
  for (int I = 0; I < Count; ++I) Out.push_back(static_cast<char>((Value >> (8 * I)) & 0xFF));
}

// Objects in three block sizes, every tenth one free; two classes.
const std::string& DatabaseBase() {
  static PlatformTesting::TTempDir Dir;
  static const std::string Base = [] {
    const std::string Name = Dir.File("bench");
    std::string Data, Index(24, '\0');
    PutLE(Data, 0x01267D34, 4);
    PutLE(Data, 0, 4);
    const std::uint32_t Payloads[3] = {30, 100, 300};
    for (int N = 1; N <= ObjectCount; ++N) {
      const std::uint32_t Payload = Payloads[N % 3];
      const bool Free = N % 10 == 0;
      PutLE(Data, 0xAAAAAAAA, 4);
      PutLE(Data, 0, 4);
      PutLE(Data, Payload + 16, 4);
      PutLE(Data, Free ? 0 : static_cast<std::uint32_t>(N), 4);
      Sharevault::RObjRef Record;
      Record.FileOffset = Free ? 0 : static_cast<std::int64_t>(Data.size());
      Record.LastWrite = Platform::EncodeDate(2024, 3, 5) + N / 1e6;
      Record.Status = Free ? 0xFFFF : 0;
      const Sharevault::TRObjRefBytes Bytes = Sharevault::EncodeRObjRef(Record);
      Index.append(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
      PutLE(Data, static_cast<std::uint32_t>(N % 2), 2);
      PutLE(Data, 21900, 2);
      Data.append(Payload - 4, 'A');
    }
    PlatformTesting::WriteFileBytes(Name + ".VDB", Data);
    PlatformTesting::WriteFileBytes(Name + ".VIX", Index);
    std::string List;
    PutLE(List, 11113, 2);
    PutLE(List, 2, 4);
    for (const std::string Class : {"TContact", "TAddress"}) {
      PutLE(List, Class.size(), 4);
      List += Class;
    }
    PutLE(List, 11114, 2);
    PlatformTesting::WriteFileBytes(Name + ".VIL", List);
    return Name;
  }();
  return Base;
}

void BM_ScanAndPrimeIndex(benchmark::State& State) {
  const std::string& Base = DatabaseBase();
  for (auto _ : State) {
    Stowbench::TStowbenchReader Reader{Bytewell::AnsiString(Base.c_str())};
    Reader.ScanDataFile();
    Reader.LoadPrimeIndex();
    benchmark::DoNotOptimize(Reader.IndexLines().size());
    if (Reader.DataLines().size() != ObjectCount + 1) State.SkipWithError("scan lost records");
  }
  State.SetItemsProcessed(State.iterations() * ObjectCount);
}
BENCHMARK(BM_ScanAndPrimeIndex)->Unit(benchmark::kMillisecond);

// The whole pack: the data file moved into the backup folder, the lock file and the prime
// index copied there, the used blocks written to a new data file and the prime index
// rewritten with their offsets.
void BM_Pack(benchmark::State& State) {
  const std::string& Base = DatabaseBase();
  const char* const Extensions[3] = {".VDB", ".VIX", ".VIL"};
  std::string Files[3];
  for (int I = 0; I < 3; ++I) Files[I] = PlatformTesting::ReadFileBytes(Base + Extensions[I]);
  for (auto _ : State) {
    State.PauseTiming();
    auto Dir = std::make_unique<PlatformTesting::TTempDir>();
    const std::string Name = Dir->File("pack");
    for (int I = 0; I < 3; ++I) PlatformTesting::WriteFileBytes(Name + Extensions[I], Files[I]);
    Stowbench::TStowbenchReader Reader{Bytewell::AnsiString()};
    Stowbench::TPackDatabase Pack(Bytewell::AnsiString(Name.c_str()), Reader);
    State.ResumeTiming();
    if (!Pack.BtnConfirmClick()) State.SkipWithError("pack failed");
    State.PauseTiming();
    Dir.reset();
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * ObjectCount);
}
BENCHMARK(BM_Pack)->Unit(benchmark::kMillisecond);

}  // namespace
