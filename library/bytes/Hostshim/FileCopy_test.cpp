/*
 * Checks file copy and delete on real files in a temporary folder, through both the UTF-16 and the
 * byte names. Apart from the bytes copied, the tests look at what is left on disk after a refusal
 * or an exception, since a copy deletes an existing target before it writes the new one. They also
 * keep apart the two ways to fail: false for a refused request, an exception for a file that
 * cannot be opened or created.
 */
#include "Hostshim/FileCopy.h"

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Exception.h"
#include "Platform/TFileStream.h"
#include "PlatformTesting/TempDir.h"

namespace Hostshim {
namespace {

using PlatformTesting::ReadFileBytes;
using PlatformTesting::WriteFileBytes;

// Gives each test its own temporary folder and turns a short name into a full path in the form
// each call takes: UTF-16, byte string or plain path.
class FileCopy : public ::testing::Test {
 protected:
  std::u16string Wide(const std::string& Name) { return Platform::Utf8ToUnicode(FDir.File(Name)); }
  Bytewell::AnsiString Bytes(const std::string& Name) {
    return Bytewell::AnsiString(FDir.File(Name).c_str());
  }
  std::string Path(const std::string& Name) { return FDir.File(Name); }

  PlatformTesting::TTempDir FDir;
};

// The I / 256 term shifts each stretch of 256 bytes against the one before (byte 0 is 0, byte 256
// is 1), so a repeated or misplaced block shows up in the comparison.
std::string Pattern(std::size_t Size) {
  std::string Bytes(Size, '\0');
  for (std::size_t I = 0; I < Size; ++I) Bytes[I] = static_cast<char>(I * 31 + I / 256);
  return Bytes;
}

TEST_F(FileCopy, CopiesEveryByteAcrossBlockBoundaries) {
  // The sizes lie around the copy block of 200000 bytes: 199999 ends in a short read, 200000 needs
  // a second read that returns nothing, 200001 leaves one byte for the second block, and 400000
  // fills two.
  for (std::size_t Size : {0u, 1u, 199999u, 200000u, 200001u, 400000u}) {
    SCOPED_TRACE(Size);
    WriteFileBytes(Path("src"), Pattern(Size));
    // The copy below is told to fail on an existing target, so the one from the previous size has
    // to go first.
    std::filesystem::remove(Path("dst"));
    ASSERT_TRUE(CopyFileW(Wide("src").c_str(), Wide("dst").c_str(), true));
    EXPECT_EQ(ReadFileBytes(Path("dst")), Pattern(Size));
  }
}

TEST_F(FileCopy, ExistingTargetIsKeptOrReplacedAsAsked) {
  WriteFileBytes(Path("src"), "new");
  // Longer than the new content, so a target overwritten without being emptied would keep a
  // visible tail.
  WriteFileBytes(Path("dst"), "old target");
  EXPECT_FALSE(CopyFileA(Bytes("src"), Bytes("dst"), true));
  EXPECT_EQ(ReadFileBytes(Path("dst")), "old target");
  EXPECT_EQ(ReadFileBytes(Path("src")), "new");
  EXPECT_TRUE(CopyFileA(Bytes("src"), Bytes("dst"), false));
  EXPECT_EQ(ReadFileBytes(Path("dst")), "new");
}

TEST_F(FileCopy, MissingSourceLeavesTheTargetUntouched) {
  WriteFileBytes(Path("dst"), "keep");
  EXPECT_FALSE(CopyFileW(Wide("absent").c_str(), Wide("dst").c_str(), false));
  EXPECT_FALSE(CopyFileA(Bytes("absent"), Bytes("dst"), false));
  EXPECT_EQ(ReadFileBytes(Path("dst")), "keep");
  EXPECT_FALSE(CopyFileW(nullptr, Wide("dst").c_str(), false));
  EXPECT_FALSE(CopyFileA(nullptr, Bytes("dst"), false));
  // The source exists here, so it is the nil target name that makes the call return false.
  EXPECT_FALSE(CopyFileA(Bytes("dst"), nullptr, false));
  EXPECT_EQ(ReadFileBytes(Path("dst")), "keep");
}

// Copying a file onto itself would delete (or empty) it before reading it.
TEST_F(FileCopy, SameFileUnderAnyNameIsRefusedAndKept) {
  WriteFileBytes(Path("db.dat"), "precious");
  std::filesystem::create_directory(Path("sub"));
  std::filesystem::create_hard_link(Path("db.dat"), Path("hard.dat"));
  std::filesystem::create_symlink(Path("db.dat"), Path("soft.dat"));
  // The same file by its own name, by a detour through a folder, by a hard link and by a symbolic
  // link: comparing the names as text would catch only the first.
  const std::string Aliases[] = {"db.dat", "sub/../db.dat", "hard.dat", "soft.dat"};
  for (const std::string& Alias : Aliases) {
    SCOPED_TRACE(Alias);
    EXPECT_FALSE(CopyFileW(Wide("db.dat").c_str(), Wide(Alias).c_str(), false));
    EXPECT_FALSE(CopyFileA(Bytes(Alias), Bytes("db.dat"), false));
    EXPECT_EQ(ReadFileBytes(Path("db.dat")), "precious");
  }
  // The link would be gone if the target had been deleted before the two files were compared.
  EXPECT_TRUE(std::filesystem::exists(Path("hard.dat")));
}

// Failures to open or create a file are raised, not reported as false, and damage nothing.
TEST_F(FileCopy, FilesThatCannotBeOpenedOrCreatedRaise) {
  WriteFileBytes(Path("src"), "new");
  WriteFileBytes(Path("dst"), "in use");
  {
    // Even an open that denies others nothing blocks the replacement: the delete fails, and the
    // create then raises without emptying the file.
    Platform::TFileStream Holder(Wide("dst"),
                                 Platform::fmOpenReadWrite | Platform::fmShareDenyNone);
    EXPECT_THROW(CopyFileW(Wide("src").c_str(), Wide("dst").c_str(), false),
                 Platform::EFCreateError);
    EXPECT_EQ(ReadFileBytes(Path("dst")), "in use");
  }
  {
    // The source is opened before the target is deleted, so this failure leaves "dst" as it was.
    Platform::TFileStream Holder(Wide("src"), Platform::fmOpenRead | Platform::fmShareExclusive);
    EXPECT_THROW(CopyFileA(Bytes("src"), Bytes("dst"), false), Platform::EFOpenError);
  }
  EXPECT_EQ(ReadFileBytes(Path("dst")), "in use");
  EXPECT_THROW(CopyFileA(Bytes("src"), Bytes("no/such/folder/dst"), false),
               Platform::EFCreateError);
  EXPECT_EQ(ReadFileBytes(Path("src")), "new");
}

TEST_F(FileCopy, ByteNamesAreWidenedOneCodeUnitPerByte) {
  WriteFileBytes(Path("src"), "x");
  // The byte 0xE9 is the character U+00E9, which names the file in UTF-8 on disk.
  EXPECT_TRUE(CopyFileA(Bytes("src"), Bytewell::AnsiString((Path("caf") + "\xE9").c_str()), true));
  // On disk the single byte 0xE9 has become the two UTF-8 bytes of U+00E9.
  EXPECT_EQ(ReadFileBytes(Path("caf\xC3\xA9")), "x");
}

TEST_F(FileCopy, DeleteFileADeletesOnlyFilesNotInUse) {
  WriteFileBytes(Path("gone"), "x");
  EXPECT_TRUE(DeleteFileA(Bytes("gone")));
  EXPECT_FALSE(std::filesystem::exists(Path("gone")));
  EXPECT_FALSE(DeleteFileA(Bytes("gone")));
  EXPECT_FALSE(DeleteFileA(nullptr));

  WriteFileBytes(Path("held"), "x");
  // Holder stays open to the end of the test, so both checks below run while the file is in use.
  Platform::TFileStream Holder(Wide("held"), Platform::fmOpenRead | Platform::fmShareDenyNone);
  EXPECT_FALSE(DeleteFileA(Bytes("held")));
  EXPECT_TRUE(std::filesystem::exists(Path("held")));
}

}  // namespace
}  // namespace Hostshim
