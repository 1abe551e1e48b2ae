/*
 * Checks how an output name is moved away from files in use, and how redirection files are opened.
 * Hold puts files in use from within this process, by keeping a second stream open on them, so no
 * child program is needed. A name counts as free again as soon as its stream is destroyed.
 */
#include "KVProcCl/RedirectFiles.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KVProcCl/KVProcClTesting.h"
#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "PlatformTesting/TempDir.h"

namespace KVProcCl {
namespace {

using Platform::TFileStream;
using PlatformTesting::TTempDir;
using PlatformTesting::WriteFileBytes;
using Testing::U;

// Holds the file open (shared) for as long as the object lives, as a reader elsewhere would.
std::unique_ptr<TFileStream> Hold(const std::string& FileName) {
  // Creates the file or overwrites it, so a name passed to Hold must not already be held or carry
  // contents that matter.
  WriteFileBytes(FileName, "busy");
  // Sharing with everybody is enough to make the file count as in use, because the probe asks for
  // exclusive access.
  return std::make_unique<TFileStream>(U(FileName),
                                       Platform::fmOpenRead | Platform::fmShareDenyNone);
}

// Takes the name by value, as FreeRedirectFileName changes its argument even on the way to an
// exception.
std::string FreeNameFailure(UnicodeString FileName) {
  try {
    FreeRedirectFileName(FileName);
  } catch (const Platform::Exception& E) {
    return E.Message();
  }
  return "no exception";
}

TEST(FreeRedirectFileName, ChangesTheNamePartOfAFileInUseOnly) {
  TTempDir Dir;
  // A free name, existing or not, stays as it is.
  UnicodeString Name = U(Dir.File("free.log"));
  EXPECT_TRUE(FreeRedirectFileName(Name));
  EXPECT_EQ(Name, U(Dir.File("free.log")));
  WriteFileBytes(Dir.File("free.log"), "closed");
  EXPECT_TRUE(FreeRedirectFileName(Name));
  EXPECT_EQ(Name, U(Dir.File("free.log")));

  // Dots in the folders are never the place for the digit.
  Platform::ForceDirectories(U(Dir.File("v1.2/x.y")));
  const auto Held = Hold(Dir.File("v1.2/x.y/report.tar.gz"));
  Name = U(Dir.File("v1.2/x.y/report.tar.gz"));
  EXPECT_TRUE(FreeRedirectFileName(Name));
  // The digit goes before the first dot of the name part, not the last: report.tar.gz loses its
  // "t", and v1.2 and x.y stay.
  EXPECT_EQ(Name, U(Dir.File("v1.2/x.y/repor1.tar.gz")));
}

TEST(FreeRedirectFileName, GivesUpOnNamesWithoutRoomAndAfterNineTries) {
  TTempDir Dir;
  std::vector<std::unique_ptr<TFileStream>> Held;
  // The three ways to have no room: a dot at index 1, a dot at index 0, and no dot. The files must
  // be held, since a free name returns before its form is looked at.
  for (const char* Name : {"a.txt", ".hidden", "noext"}) Held.push_back(Hold(Dir.File(Name)));
  EXPECT_EQ(FreeNameFailure(U(Dir.File("a.txt"))),
            "Illegal File Name in CreateProcessAndWait::" + Dir.File("a.txt"));
  EXPECT_EQ(FreeNameFailure(U(Dir.File(".hidden"))),
            "Illegal File Name in CreateProcessAndWait::" + Dir.File(".hidden"));
  EXPECT_EQ(FreeNameFailure(U(Dir.File("noext"))),
            "Illegal File Name in CreateProcessAndWait::" + Dir.File("noext"));

  Held.push_back(Hold(Dir.File("out.log")));
  // With out.log itself this makes ten held files, the wanted name and all nine replacements.
  for (char Digit = '1'; Digit <= '9'; ++Digit) {
    Held.push_back(Hold(Dir.File(std::string("ou") + Digit + ".log")));
  }
  // The message names the last name tried, ou9.log, not the one asked for.
  EXPECT_EQ(FreeNameFailure(U(Dir.File("out.log"))),
            "Looping 9 times in CreateProcessAndWait::" + Dir.File("ou9.log"));
  Held.pop_back();  // ou9.log is free again
  UnicodeString Name = U(Dir.File("out.log"));
  EXPECT_TRUE(FreeRedirectFileName(Name));
  EXPECT_EQ(Name, U(Dir.File("ou9.log")));
}

TEST(OpenRedirectFile, InputOnlyFromAnExistingFileOutputCreatedAnew) {
  TTempDir Dir;
  EXPECT_EQ(OpenRedirectFile(U(Dir.File("missing.txt")), true), nullptr);
  // Asking for a missing input must not create it as a side effect.
  EXPECT_FALSE(Platform::FileExists(U(Dir.File("missing.txt"))));

  WriteFileBytes(Dir.File("in.txt"), "abc");
  const auto In = OpenRedirectFile(U(Dir.File("in.txt")), true);
  ASSERT_NE(In, nullptr);
  EXPECT_EQ(In->Size(), 3);
  // Other readers may share it.
  EXPECT_NO_THROW(TFileStream(U(Dir.File("in.txt")), Platform::fmOpenRead));

  WriteFileBytes(Dir.File("out.txt"), "old contents");
  const auto Out = OpenRedirectFile(U(Dir.File("out.txt")), false);
  ASSERT_NE(Out, nullptr);
  // The 12 old bytes are gone. As nobody held the file, it was emptied under its own name, which
  // the next check confirms.
  EXPECT_EQ(Out->Size(), 0);
  EXPECT_EQ(Out->FileName(), U(Dir.File("out.txt")));
}

}  // namespace
}  // namespace KVProcCl
