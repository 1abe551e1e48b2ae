// Putting a file in place only when its name is free: the first creator's bytes stand, every
// later one is told the file existed, and nobody ever finds the file empty.

#include "Platform/NewFileIfAbsent.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformTesting/ChildProcess.h"
#include "PlatformTesting/FileTestSupport.h"
#include "PlatformTesting/TempDir.h"

namespace Platform {
namespace {

using FileTesting::U;
using PlatformTesting::ReadFileBytes;
using PlatformTesting::TChildProcess;
using PlatformTesting::TTempDir;
using PlatformTesting::WriteFileBytes;

std::vector<std::string> FolderNames(const std::string& Folder) {
  std::vector<std::string> Names;
  for (const auto& Entry : std::filesystem::directory_iterator(Folder)) {
    Names.push_back(Entry.path().filename().string());
  }
  return Names;
}

TEST(NewFileIfAbsent, CreatesOnlyWhereTheNameIsFreeAndNeverTouchesAFileThere) {
  TTempDir Dir;
  const std::string Name = Dir.File("index.bin");
  EXPECT_EQ(CreateFileIfAbsent(U(Name), std::string_view("\x69\x2B\x00\x00\x6A\x2B", 6)),
            TNewFileResult::Created);
  EXPECT_EQ(ReadFileBytes(Name), std::string("\x69\x2B\x00\x00\x6A\x2B", 6));
  EXPECT_EQ(CreateFileIfAbsent(U(Name), "other"), TNewFileResult::Existed);
  EXPECT_EQ(ReadFileBytes(Name), std::string("\x69\x2B\x00\x00\x6A\x2B", 6));
  // An empty file is a file all the same.
  WriteFileBytes(Dir.File("empty.bin"), "");
  EXPECT_EQ(CreateFileIfAbsent(U(Dir.File("empty.bin")), "x"), TNewFileResult::Existed);
  EXPECT_EQ(ReadFileBytes(Dir.File("empty.bin")), "");
  EXPECT_EQ(CreateFileIfAbsent(U(Dir.File("no-folder/index.bin")), "x"), TNewFileResult::Failed);
  // Nothing else was left in the folder.
  EXPECT_EQ(FolderNames(Dir.Path()).size(), 2u);
}

TEST(NewFileIfAbsent, OfProcessesCreatingOneFileAtOnceExactlyOneSucceedsAndItsBytesStand) {
  TTempDir Dir;
  const std::string Name = Dir.File("index.bin");
  constexpr int Creators = 8;
  std::vector<std::unique_ptr<TChildProcess>> Children;
  for (int C = 0; C < Creators; ++C) {
    Children.push_back(std::make_unique<TChildProcess>([&, C](TChildProcess& Self) {
      Self.Signal();
      Self.WaitForParent();
      switch (CreateFileIfAbsent(U(Name), "creator " + std::to_string(C))) {
        case TNewFileResult::Created:
          return 10 + C;
        case TNewFileResult::Existed:
          // Whoever finds the name taken finds the winner's whole bytes behind it.
          return ReadFileBytes(Name).rfind("creator ", 0) == 0 ? 1 : 3;
        case TNewFileResult::Failed:
          return 2;
      }
      return 4;
    }));
  }
  for (auto& Child : Children) Child->WaitForSignal();
  for (auto& Child : Children) Child->Release();
  int Winner = -1;
  int Losers = 0;
  for (auto& Child : Children) {
    const int Result = Child->Wait();
    if (Result >= 10) {
      EXPECT_EQ(Winner, -1) << "two creators";
      Winner = Result - 10;
    } else {
      EXPECT_EQ(Result, 1);
      ++Losers;
    }
  }
  ASSERT_NE(Winner, -1);
  EXPECT_EQ(Losers, Creators - 1);
  EXPECT_EQ(ReadFileBytes(Name), "creator " + std::to_string(Winner));
  EXPECT_EQ(FolderNames(Dir.Path()), std::vector<std::string>{"index.bin"});
}

}  // namespace
}  // namespace Platform
