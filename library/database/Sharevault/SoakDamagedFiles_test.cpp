// A small database made by the harness's writer, its files damaged one way at a time. Each
// damaged copy is opened in a child process with the engine's waits cut short: every object is
// read, the class walked and keys looked up, and the copy is opened once more without its
// prime index, so that the rebuild walks the damaged data file. Expected: the engine's own
// error for the damage, or its repair; never a crash, a sanitizer report or a hang.

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/FileServices.h"
#include "Platform/PlatformText.h"
#include "PlatformTesting/FuzzSeeds.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/SoakTestSupport.h"

namespace SharevaultTesting {
namespace {

using PlatformTesting::ReadFileBytes;
using PlatformTesting::WriteFileBytes;

std::string Put32(std::string Bytes, std::int64_t At, std::uint32_t Value) {
  for (int I = 0; I < 4; ++I)
    Bytes[static_cast<std::size_t>(At) + I] = static_cast<char>(Value >> (8 * I));
  return Bytes;
}

std::int64_t PayloadOf(const std::string& Prime, int No) {
  std::int64_t Offset = 0;
  for (int I = 7; I >= 0; --I) {
    Offset =
        (Offset << 8) | static_cast<std::uint8_t>(Prime[static_cast<std::size_t>(No) * 24 + I]);
  }
  return Offset;
}

class SoakDamagedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    Original = Dir.File("original");
    ASSERT_TRUE(Platform::ForceDirectories(Platform::Utf8ToUnicode(Original)));
    ASSERT_EQ(RunSoak({"create", Original, "3"}).Code, 0);
    ASSERT_EQ(RunSoak({"run", Original, "w1", "40", "1"}).Code, 0);
  }

  // A copy of the database with File (".VDB", ...) changed by Damage; its folder.
  std::string DamagedCopy(const std::string& Ext,
                          const std::function<std::string(std::string)>& Damage) {
    const std::string Copy = Dir.File("case" + std::to_string(++Cases));
    EXPECT_TRUE(Platform::ForceDirectories(Platform::Utf8ToUnicode(Copy)));
    std::string Seed;  // the first four files as the file-set fuzz target takes them
    for (const std::string E : {".VDB", ".VIX", ".VIL", ".VX0", ".VX1", ".log"}) {
      const std::string Bytes = ReadFileBytes(Original + "/soak" + E);
      const std::string Written = E == Ext ? Damage(Bytes) : Bytes;
      WriteFileBytes(Copy + "/soak" + E, Written);
      if (E == ".VX1" || E == ".log") continue;
      for (int I = 0; I < 4; ++I) Seed.push_back(static_cast<char>(Written.size() >> (8 * I)));
      Seed += Written;
    }
    PlatformTesting::SaveFuzzSeed("sharevault_fileset", "case" + std::to_string(Cases), Seed);
    return Copy;
  }

  // Probes a damaged copy, then probes it again with the prime index gone (rebuilt at open);
  // everything the engine raised, one line each.
  std::string Probe(const std::string& Copy, bool AlsoRebuild) {
    TSoakRun Run = RunSoak({"probe", Copy});
    EXPECT_EQ(Run.Code, 0) << Run.Output;
    EXPECT_TRUE(Run.Output.ends_with("probed\n")) << Run.Output;
    std::string Out = Run.Output;
    if (AlsoRebuild) {
      Platform::DeleteFile(Platform::Utf8ToUnicode(Copy + "/soak.VIX"));
      Run = RunSoak({"probe", Copy});
      EXPECT_EQ(Run.Code, 0) << Run.Output;
      EXPECT_TRUE(Run.Output.ends_with("probed\n")) << Run.Output;
      Out += Run.Output;
    }
    return Out;
  }

  PlatformTesting::TTempDir Dir;
  std::string Original;
  int Cases = 0;
};

TEST_F(SoakDamagedFiles, EachDamageGetsTheEnginesErrorOrRepair) {
  const std::string Prime = ReadFileBytes(Original + "/soak.VIX");
  const std::int64_t Second = PayloadOf(Prime, 2);
  const std::int64_t Third = PayloadOf(Prime, 3);
  const auto Record2Offset = [](std::int64_t Offset) {
    return [Offset](std::string B) {
      for (int I = 0; I < 8; ++I)
        B[48 + I] = static_cast<char>(static_cast<std::uint64_t>(Offset) >> (8 * I));
      return B;
    };
  };
  struct TCase {
    const char* Name;
    const char* Ext;
    std::function<std::string(std::string)> Damage;
    const char* Expected;  // a text the engine must give ("" when reading on is right)
  } Table[] = {
      {"data file cut in half", ".VDB", [](std::string B) { return B.substr(0, B.size() / 2); },
       "Indexed Object in Error ::"},
      {"data file empty", ".VDB", [](std::string) { return std::string(); },
       "File Open Failed::File is Not of Acceptable Type::"},
      {"bad marker", ".VDB", [&](std::string B) { return Put32(B, Second - 16, 0x12345678); }, ""},
      {"absurd length", ".VDB", [&](std::string B) { return Put32(B, Second - 8, 0xFFFFFFF0); },
       "Indexed Object in Error ::2::Range check error"},
      {"length below 16", ".VDB", [&](std::string B) { return Put32(B, Second - 8, 8); },
       "Indexed Object in Error ::2::Range check error"},
      {"length 0", ".VDB", [&](std::string B) { return Put32(B, Second - 8, 0); },
       "Indexed Object in Error ::2::Range check error"},
      {"object number past file size / 46", ".VDB",
       [&](std::string B) { return Put32(B, Second - 4, 0x7FFFFFFF); },
       "Invalid Index Record 2147483647<>2"},
      {"two blocks with one number", ".VDB", [&](std::string B) { return Put32(B, Third - 4, 2); },
       "Invalid Index Record 2<>3"},
      {"garbage between blocks", ".VDB",
       [&](std::string B) { return B.replace(static_cast<std::size_t>(Second) - 16, 16, 16, 'U'); },
       "Range check error"},
      {"bad zero flag", ".VDB", [&](std::string B) { return Put32(B, Second - 12, 7); }, ""},
      {"prime index cut mid-record", ".VIX",
       [](std::string B) { return B.substr(0, B.size() - 10); }, ""},
      {"prime index empty", ".VIX", [](std::string) { return std::string(); }, " Not Valid"},
      {"record past the data file", ".VIX", Record2Offset(1000000000), "Range check error"},
      {"record inside a block", ".VIX", Record2Offset(Second + 5), "Range check error"},
      {"negative record offset", ".VIX", Record2Offset(-40), ""},
      {"lock file cut in half", ".VIL", [](std::string B) { return B.substr(0, B.size() / 2); },
       "LoadRegisterList::Stream read error"},
      {"lock file empty", ".VIL", [](std::string) { return std::string(); },
       "LoadRegisterList::Stream read error"},
      {"lock file bad marker", ".VIL", [](std::string B) { return B.replace(0, 2, 2, '\0'); },
       "LoadRegisterList::Mis Constructed ansistring Start Reg No= 0"},
      {"absurd class count", ".VIL", [](std::string B) { return Put32(B, 2, 0x7FFFFFFF); },
       "LoadRegisterList::Stream read error"},
      {"absurd class name length", ".VIL", [](std::string B) { return Put32(B, 6, 0x7FFFFFF0); },
       "LoadRegisterList::Stream read error"},
      {"index file cut in half", ".VX0", [](std::string B) { return B.substr(0, B.size() / 2); },
       "Bad Index File <"},
      {"index file empty", ".VX0", [](std::string) { return std::string(); }, "Bad Index File <"},
      {"index file bad marker", ".VX0", [](std::string B) { return B.replace(0, 2, 2, '\0'); },
       "Start Reg No= 0"},
      {"absurd entry count", ".VX0", [](std::string B) { return B.replace(2, 2, 2, '\xFF'); },
       "Bad Index File <"},
  };
  for (const TCase& Case : Table) {
    SCOPED_TRACE(Case.Name);
    const std::string Copy = DamagedCopy(Case.Ext, Case.Damage);
    const std::string Out = Probe(Copy, std::string(Case.Ext) == ".VDB");
    EXPECT_NE(Out.find(Case.Expected), std::string::npos) << Out;
  }
}

// The probe judges what an object reads as by the class its stored index resolves to, as a read
// resolves it (by name, without regard to letter case): a letter's case flipped in the lock
// file's register list loses nothing and is no fault, while the loss of confirmed saves (the
// data files as they stood before them) is still found beside it.
TEST_F(SoakDamagedFiles, TheProbeJudgesAnObjectByTheClassItsIndexResolvesTo) {
  const std::string Before = Dir.File("before");
  CopySoakDir(Original, Before);
  ASSERT_EQ(RunSoak({"run", Original, "w2", "20", "2"}).Code, 0);
  const std::string List = ReadFileBytes(Original + "/soak.VIL");
  const std::size_t Name = List.find("TSoakRecord");
  ASSERT_NE(Name, std::string::npos);
  const std::string Flipped =
      List.substr(0, Name) + "TSoAkRecord" + List.substr(Name + std::string("TSoakRecord").size());
  const struct {
    const char* Name;
    bool Lost;
  } Table[] = {{"a letter's case flipped", false}, {"the same, and saves lost", true}};
  for (const auto& Case : Table) {
    SCOPED_TRACE(Case.Name);
    const std::string Copy = Dir.File("case" + std::to_string(++Cases));
    CopySoakDir(Original, Copy);
    if (Case.Lost) {
      for (const std::string E : {".VDB", ".VIX", ".VX0", ".VX1"})
        WriteFileBytes(Copy + "/soak" + E, ReadFileBytes(Before + "/soak" + E));
    }
    WriteFileBytes(Copy + "/soak.VIL", Flipped);
    const TSoakRun Run = RunSoak({"probe", Copy, "compare", "-1", "-1"});
    EXPECT_EQ(Run.Code, 0) << Run.Output;
    EXPECT_TRUE(Run.Output.ends_with("probed\n")) << Run.Output;
    EXPECT_EQ(Run.Output.find("FAULT") != std::string::npos, Case.Lost) << Run.Output;
  }
}

// Single flipped bits at places drawn with a fixed seed, in each file: whatever they hit,
// the engine answers with its errors or reads on.
TEST_F(SoakDamagedFiles, FlippedBitsNeverCrashOrHang) {
  std::mt19937 Random(20261216);
  for (const char* Ext : {".VDB", ".VIX", ".VIL", ".VX0"}) {
    const std::size_t Size = ReadFileBytes(Original + "/soak" + Ext).size();
    for (int I = 0; I < 6; ++I) {
      const std::size_t At = Random() % Size;
      const int Bit = static_cast<int>(Random() % 8);
      SCOPED_TRACE(std::string(Ext) + " byte " + std::to_string(At) + " bit " +
                   std::to_string(Bit));
      const std::string Copy = DamagedCopy(Ext, [&](std::string B) {
        B[At] = static_cast<char>(B[At] ^ (1 << Bit));
        return B;
      });
      Probe(Copy, std::string(Ext) == ".VDB");
    }
  }
}

}  // namespace
}  // namespace SharevaultTesting
