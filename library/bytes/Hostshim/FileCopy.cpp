#include "Hostshim/FileCopy.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Exception.h"
#include "Platform/FileIdentity.h"
#include "Platform/FileServices.h"
#include "Platform/TFileStream.h"

namespace Hostshim {
namespace {

// 200000 bytes: one block of the copy, the largest single move of the host calls.
constexpr std::int64_t CopyBlockSize = 200000;

Platform::UnicodeString NameOf(const WideChar* Name) {
  return Name ? Platform::UnicodeString(Name) : Platform::UnicodeString();
}

// Copies every byte of Source into Target; raises what the streams raise.
void CopyBlocks(Platform::TFileStream& Source, Platform::TFileStream& Target) {
  const std::int64_t Expected = Source.Size();
  std::vector<std::uint8_t> Block(CopyBlockSize);
  std::int64_t Copied = 0;
  for (;;) {
    const std::int64_t Got = Source.Read(Block.data(), CopyBlockSize);
    if (Got > 0) Target.WriteBuffer(Block.data(), Got);
    Copied += Got;
    if (Got < CopyBlockSize) break;
  }
  // The stream's Read reports a failed read as the end of the file: a copy that ends short of
  // the size the source had when it was opened is a failed read, not a whole copy.
  if (Copied < Expected) throw Platform::EReadError("Stream read error");
}

}  // namespace

bool CopyFileW(const WideChar* ExistingFileName, const WideChar* NewFileName, bool FailIfExists) {
  const Platform::UnicodeString Source = NameOf(ExistingFileName);
  const Platform::UnicodeString Target = NameOf(NewFileName);
  if (Target.empty() || !Platform::FileExists(Source)) return false;
  if (Platform::FileExists(Target)) {
    if (FailIfExists) return false;
    // Replacing a file by itself would delete or empty it before a byte was read.
    if (Platform::IsSameFile(Source, Target)) return false;
  }
  Platform::TFileStream In(Source, Platform::fmOpenRead);
  // The old target goes first. One in use cannot be deleted; creating it then raises, and it
  // keeps its bytes, since a create empties a file only once it holds the file alone.
  Platform::DeleteFile(Target);
  auto Out = std::make_unique<Platform::TFileStream>(Target, Platform::fmCreate);
  try {
    CopyBlocks(In, *Out);
  } catch (...) {
    // A target cut short must not be taken for a copy later.
    Out.reset();
    Platform::DeleteFile(Target);
    throw;
  }
  return true;
}

bool CopyFileA(const PAnsiChar& ExistingFileName, const PAnsiChar& NewFileName, bool FailIfExists) {
  const Platform::UnicodeString Source = ExistingFileName.StrPas();
  const Platform::UnicodeString Target = NewFileName.StrPas();
  return CopyFileW(Source.c_str(), Target.c_str(), FailIfExists);
}

bool DeleteFileA(const PAnsiChar& FileName) {
  const Platform::UnicodeString Name = FileName.StrPas();
  if (Name.empty()) return false;
  return Platform::DeleteFile(Name);
}

}  // namespace Hostshim
