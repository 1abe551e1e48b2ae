// Speed of the persistent object file: storing N small objects into a new file (including
// the register list written on Close) and loading them back in order. Files live in a scratch
// folder removed when each benchmark ends.
//
// Times are wall-clock: the file stream has no buffer, so much of the cost is in the kernel.
// Storing builds each object record in memory and writes it with one system call; loading
// still reads each stored field with a call of its own.
//
// This program has its own main: the unit's start-up, the registration of the stored class
// and the data version happen once per process, before any benchmark runs.

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "Bytewell/AnsiString.h"
#include "Keepsake/ClassRegister.h"
#include "Keepsake/KeepsakeUnit.h"
#include "Keepsake/TKVObjectFile.h"
#include "Keepsake/TKVPersistFileObject.h"
#include "Platform/Exception.h"
#include "Platform/PlatformText.h"
#include "Platform/TMemoryStream.h"
#include "Platform/TStringList.h"
#include "PlatformTesting/TempDir.h"

namespace {

using Bytewell::AnsiString;
using Keepsake::TKVObjectFile;
using Keepsake::TKVPersistFileObject;
using Platform::TObject;
using Platform::TStream;
using Platform::UnicodeString;

constexpr std::uint16_t BenchDataVersion = 1;

// A record of the size an index entry or a contact line has: a short key, a short text and
// a number; about 60 bytes stored.
class TBenchRecord : public TKVPersistFileObject {
  KV_PERSISTENT_CLASS(TBenchRecord, TKVPersistFileObject)

 public:
  TBenchRecord(TObject* IntOwnerList, TObject* IntOwner)
      : TKVPersistFileObject(IntOwnerList, IntOwner) {}

  void Store(TStream& S) override {
    TKVPersistFileObject::Store(S);
    WriteStrmString(S, Key);
    WriteStrmString(S, Text);
    S.WriteBuffer(&Number, 4);
  }
  void Load(TStream& S) override {
    TKVPersistFileObject::Load(S);
    Key = ReadStrmAnsiString(S);
    Text = ReadStrmUnicodeString(S);
    S.ReadBuffer(&Number, 4);
  }

  AnsiString Key;
  UnicodeString Text;
  std::int32_t Number = 0;
};

std::vector<std::unique_ptr<TBenchRecord>> MakeRecords(int Count) {
  std::vector<std::unique_ptr<TBenchRecord>> Records;
  Records.reserve(static_cast<std::size_t>(Count));
  for (int I = 0; I < Count; ++I) {
    auto Record = std::make_unique<TBenchRecord>(nullptr, nullptr);
    Record->Key = AnsiString(std::string_view("K-" + std::to_string(I)));
    Record->Text = u"Fl\u00F8rsted Street, \u674E";  // a UTF-16 record: not all units fit a byte
    Record->Number = I;
    Records.push_back(std::move(Record));
  }
  return Records;
}

void WriteFile(const UnicodeString& FileName,
               const std::vector<std::unique_ptr<TBenchRecord>>& Records) {
  TKVObjectFile File(FileName, Keepsake::fmObjFileCreate);
  for (const auto& Record : Records) File.WriteObject(Record.get());
  File.Close();
}

void BM_StoreObjects(benchmark::State& State) {
  const int Count = static_cast<int>(State.range(0));
  const PlatformTesting::TTempDir Dir;
  const UnicodeString FileName = Platform::Utf8ToUnicode(Dir.File("records.kvo"));
  const auto Records = MakeRecords(Count);
  try {
    for (auto _ : State) WriteFile(FileName, Records);
  } catch (const Platform::Exception& E) {
    State.SkipWithError(E.what());
  }
  State.SetItemsProcessed(State.iterations() * Count);
}
BENCHMARK(BM_StoreObjects)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_LoadObjects(benchmark::State& State) {
  const int Count = static_cast<int>(State.range(0));
  const PlatformTesting::TTempDir Dir;
  const UnicodeString FileName = Platform::Utf8ToUnicode(Dir.File("records.kvo"));
  try {
    WriteFile(FileName, MakeRecords(Count));
    for (auto _ : State) {
      TKVObjectFile File(FileName, Keepsake::fmObjFileRead);
      std::int64_t Sum = 0;
      for (int I = 0; I < Count; ++I) {
        std::unique_ptr<TKVPersistFileObject> Object = File.ReadObject(nullptr, nullptr);
        const auto* Record = dynamic_cast<const TBenchRecord*>(Object.get());
        if (Record == nullptr) throw Platform::Exception("a record did not load as stored");
        Sum += Record->Number;
      }
      benchmark::DoNotOptimize(Sum);
    }
  } catch (const Platform::Exception& E) {
    State.SkipWithError(E.what());
  }
  State.SetItemsProcessed(State.iterations() * Count);
}
BENCHMARK(BM_LoadObjects)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Reading a string-list record of the most items a record holds, in descending key order,
// into a sorted string list: every item lands in front of all the others.
void BM_ReadSortedStringList(benchmark::State& State) {
  constexpr int Items = 32767;
  try {
    TKVPersistFileObject Parent(nullptr, nullptr);
    Platform::TStringList Source;
    for (int I = Items; I > 0; --I) {
      char Key[16];
      std::snprintf(Key, sizeof Key, "key%05d", I);
      Source.Add(Platform::Utf8ToUnicode(Key));
    }
    Platform::TMemoryStream Record;
    Parent.WriteStringList(Record, &Source, true);
    for (auto _ : State) {
      Platform::TStringList List;
      List.SetSorted(true);
      Record.SetPosition(0);
      Parent.ReadStringList(Record, &List, true);
      benchmark::DoNotOptimize(List.Count());
    }
  } catch (const Platform::Exception& E) {
    State.SkipWithError(E.what());
  }
  State.SetItemsProcessed(State.iterations() * Items);
}
BENCHMARK(BM_ReadSortedStringList)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  Keepsake::KeepsakeStartUp();
  Keepsake::RegPersistentClasses({&TBenchRecord::StaticClass()});
  try {
    Keepsake::SetCurrentVersion(BenchDataVersion, BenchDataVersion);
  } catch (const Platform::Exception& E) {
    std::cerr << "object_file_bench: " << E.what() << '\n';
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const int Left = Keepsake::KeepsakeShutDown();
  if (Left != 0) {
    std::cerr << "object_file_bench: " << Left << " stored objects were never freed\n";
    return 1;
  }
  return 0;
}
