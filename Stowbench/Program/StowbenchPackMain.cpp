// stowbench_pack BASE: packs the database whose files are BASE.VDB, BASE.VIX, ... as the pack
// dialog's "Confirm Pack" does, without windows (for scripts and the reliability harness).
// The data file itself (BASE.VDB, in any letter case) names the database too, as it does for
// Postwick and stowbench_picture.
// Prints "packed", or "packed with errors:" and the errors the pack collected, or "not packed:"
// and the dialog's error text. Exit codes: 0 packed, 1 packed with errors, 3 not packed,
// 2 usage.

#include <cctype>
#include <cstdio>
#include <exception>
#include <string>

#include "Platform/PlatformText.h"
#include "ProgramOptions/ProgramOptions.h"
#include "Stowbench/TPackDatabase.h"

namespace {

// Whether Name ends in ".VDB", in any letter case.
bool EndsInDataExtension(const std::string& Name) {
  if (Name.size() <= 4) return false;
  std::string Extension = Name.substr(Name.size() - 4);
  for (char& C : Extension) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  return Extension == ".VDB";
}

}  // namespace

int main(int argc, char** argv) {
  ProgramOptions::TCommandLine App{
      "Packs a database as the pack dialog's Confirm Pack does: its data file is moved into a "
      "new backup folder beside it with copies of its other files, and written again holding "
      "only the used blocks. Exit codes: 0 packed, 1 packed with errors, 3 not packed.",
      "stowbench_pack"};
  std::string BaseName;
  App.Add("BASE", BaseName,
          "the database: its files' name without extension, or its data file (BASE.VDB)")
      .Required();
  if (auto Code = ProgramOptions::Parse(App, argc, argv, 2)) return *Code;
  if (EndsInDataExtension(BaseName)) BaseName.resize(BaseName.size() - 4);
  const Bytewell::AnsiString Base(BaseName.c_str());
  Stowbench::TStowbenchReader Reader(Base);
  try {
    Stowbench::TPackDatabase Pack(Base, Reader);
    if (Pack.BtnConfirmClick()) {
      std::printf("packed\n");
      return 0;
    }
    if (Pack.Packed()) {
      std::printf("packed with errors:%s\n", Pack.Errors().c_str());
      return 1;
    }
    std::printf("not packed: %s\n", Platform::UnicodeToUtf8(Pack.LblError()).c_str());
  } catch (const std::exception& E) {
    std::printf("not packed: %s\n", E.what());
  }
  return 3;
}
