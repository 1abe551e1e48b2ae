// Rebuilding the prime index of a 100000-object database from its data file: the forced
// rebuild sets the prime index aside (not timed), RecoverIndexs walks every block and writes
// the new prime index (timed). The database is made once by the engine in a bulk update.
//
// This program has its own main: the unit's start-up, the registration of the stored class
// and the data version happen once per process, before any benchmark runs.

#include <iostream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "Keepsake/ClassRegister.h"
#include "Keepsake/KeepsakeUnit.h"
#include "Platform/Exception.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/SharevaultUnit.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"

namespace {

constexpr int ObjectCount = 100000;

const std::string& DatabaseBase() {
  static PlatformTesting::TTempDir Dir;
  static const std::string Base = [] {
    const std::string Name = Dir.File("rebuild");
    {
      Sharevault::TKVMultiUserDBObjectFile Create;
      Create.Open(Bytewell::AnsiString(Name.c_str()), Sharevault::DbCreate);
    }
    Sharevault::TKVMultiUserDBObjectFile Db;
    Db.Open(Bytewell::AnsiString(Name.c_str()), Sharevault::DbOpenReadWrite);
    Db.StartBulkUpDate();
    for (int N = 0; N < ObjectCount; ++N) {
      Db.WriteIndexedObject(new Sharevault::TKVMultiUserDbBaseObj(nullptr, nullptr));
    }
    Db.EndBulkUpDate();
    return Name;
  }();
  return Base;
}

void BM_RecoverIndexs(benchmark::State& State) {
  Sharevault::TKVMultiUserDBObjectFile Db;
  Db.Open(Bytewell::AnsiString(DatabaseBase().c_str()), Sharevault::DbOpenReadWrite);
  for (auto _ : State) {
    State.PauseTiming();
    Db.ForceIndexRebuild();
    State.ResumeTiming();
    Db.RecoverIndexs();
  }
  if (Db.TotalObjectsInDb() < ObjectCount) State.SkipWithError("rebuild lost objects");
  State.SetItemsProcessed(State.iterations() * ObjectCount);
}
BENCHMARK(BM_RecoverIndexs)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  Keepsake::KeepsakeStartUp();
  Sharevault::SharevaultStartUp();
  Keepsake::RegPersistentClasses({Sharevault::TKVMultiUserDbBaseObj::ClassRef()});
  try {
    if (Keepsake::CurrentVersion() == 0) Keepsake::SetCurrentVersion(21900, 18000);
    DatabaseBase();
  } catch (const Platform::Exception& E) {
    std::cerr << "index_rebuild_bench: " << E.what() << '\n';
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Keepsake::KeepsakeShutDown();
  return 0;
}
