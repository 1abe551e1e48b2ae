// stowbench_fixture FOLDER: makes a database for the maintenance program to open, with the
// engine: FOLDER/Stock.VDB and its files (stored objects of three classes in three block
// sizes, one deleted; the engine's supplementary indexes, one of 40000 keys and one whose keys
// hold ":" and zero bytes), and beside it FOLDER/StockDamaged.VDB, a copy whose data file has
// a damaged zero flag and a damaged block length. An existing Stock database in FOLDER is left as
// it is.

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "Platform/FileServices.h"
#include "Platform/TFileStream.h"
#include "ProgramOptions/ProgramOptions.h"
#include "Stowbench/Fixture/StowbenchFixture.h"

namespace {

std::string ReadAll(const std::string& File) {
  Platform::TFileStream In(Platform::Utf8ToUnicode(File), Platform::fmOpenRead);
  std::string Bytes(static_cast<std::size_t>(In.Size()), '\0');
  In.ReadBuffer(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  return Bytes;
}

void WriteAll(const std::string& File, const std::string& Bytes) {
  Platform::TFileStream Out(Platform::Utf8ToUnicode(File), Platform::fmCreate);
  Out.WriteBuffer(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
}

void MakeStock(const std::string& Folder) {
  const std::string Base = Folder + "/Stock";
  // Saved by the engine as stored objects, its indexes kept by the engine: 40000 stock codes
  // in .VX0, supplier names holding ":" and note keys holding zero bytes in .VX1.
  const StowbenchFixture::TIndexedDatabase Made =
      StowbenchFixture::MakeIndexedDatabase(Base, 40001);

  // The damaged copy: the data file patched, the other files as they are.
  std::string Data = ReadAll(Base + ".VDB");
  const std::string Index = ReadAll(Base + ".VIX");
  // A prime-index record starts with the object's data offset (Int64); its block's zero flag
  // lies 12 bytes before.
  auto ZeroFlagOf = [&Index](std::int32_t ObjectNo) {
    std::uint64_t Offset = 0;
    for (int I = 7; I >= 0; --I)
      Offset = Offset << 8 | static_cast<std::uint8_t>(Index[24 * ObjectNo + I]);
    return static_cast<std::size_t>(Offset - 12);
  };
  Data[ZeroFlagOf(Made.Items[2])] = 7;
  // A length word of 0 and a zero flag before it: the scan searches on for the next block.
  Data.replace(ZeroFlagOf(Made.Items[11]), 8, std::string(8, '\0'));
  WriteAll(Folder + "/StockDamaged.VDB", Data);
  for (const char* Extension : {".VIX", ".VIL", ".VX0", ".VX1"})
    WriteAll(Folder + "/StockDamaged" + Extension, ReadAll(Base + Extension));
}

}  // namespace

int main(int argc, char** argv) {
  ProgramOptions::TCommandLine App{
      "Makes a database for the maintenance program to open, with the engine: FOLDER/Stock.VDB "
      "and its files, and beside it FOLDER/StockDamaged.VDB, a copy with a damaged data file. An "
      "existing Stock database in FOLDER is left as it is.",
      "stowbench_fixture"};
  std::string Folder;
  App.Add("FOLDER", Folder, "the folder to make the databases in (made when missing)").Required();
  if (auto Code = ProgramOptions::Parse(App, argc, argv, 2)) return *Code;
  std::string Why;
  if (!Platform::ForceDirectories(Platform::Utf8ToUnicode(Folder), Why)) {
    std::fprintf(stderr, "stowbench_fixture: the folder %s cannot be made: %s\n", Folder.c_str(),
                 Why.c_str());
    return 2;
  }
  try {
    if (Platform::FileExists(Platform::Utf8ToUnicode(Folder + "/Stock.VDB"))) return 0;
    StowbenchFixture::StartFixtureUnits();
    MakeStock(Folder);
    std::printf("%s/Stock.VDB\n", Folder.c_str());
    return 0;
  } catch (const std::exception& E) {
    std::fprintf(stderr, "stowbench_fixture: %s\n", E.what());
    return 1;
  }
}
