// The files a server serves from its database's folder: the one confinement rule for every
// name a client sends, whole files and their sizes, and blocks within bounds.

#include "Sharevault/TDbServedFiles.h"

#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "Platform/FileServices.h"
#include "Platform/RealPath.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/SharevaultTestSupport.h"

namespace Sharevault {
namespace {

using SharevaultTesting::BlockRequest;
using SharevaultTesting::MessageOf;
using SharevaultTesting::S;

// The database lives in "srv" of the scratch folder, so that "srv2" beside it is a sibling
// whose name begins with the database folder's.
class TDbServedFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* Folder : {"srv/TempSnapShots", "srv2"})
      Platform::ForceDirectories(Platform::Utf8ToUnicode(Dir.File(Folder)));
    PlatformTesting::WriteFileBytes(Dir.File("srv/db.VDB"), "data file");
    PlatformTesting::WriteFileBytes(Dir.File("srv/TempSnapShots/x.bin"), std::string(100, 'x'));
    PlatformTesting::WriteFileBytes(Dir.File("srv2/secret.txt"), "secret");
    PlatformTesting::WriteFileBytes(Outside.File("secret.txt"), "secret");
  }
  // The size a client asks for with a command, the name confined first.
  std::string SizeOf(const std::string& Name) const {
    return S(
        TDbServedFiles::PackFileSize(Files.CommandFileName(AnsiString("RemoteFileSize^" + Name))));
  }
  std::string Block(std::int32_t Count, std::int64_t Offset, const std::string& Name) const {
    return S(Files.ServeBlock(AnsiString(BlockRequest(Count, Offset, Name))));
  }
  // The database folder as a client names it, and as the server resolves it.
  std::string Folder() const { return Dir.File("srv") + "/"; }
  std::string Resolved() const {
    return Platform::UnicodeToUtf8(Platform::RealPath(Platform::Utf8ToUnicode(Dir.File("srv")))) +
           "/";
  }

  PlatformTesting::TTempDir Dir;
  PlatformTesting::TTempDir Outside;
  const TDbServedFiles Files{AnsiString(Dir.File("srv/db.VDB"))};
};

// Names that lead out of the database folder are refused before anything is looked at; names
// inside it, relative with "\" or full, pass.
TEST_F(TDbServedFilesTest, EveryNameIsConfinedToTheDatabaseFolder) {
  ASSERT_EQ(::symlink(Outside.Path().c_str(), Dir.File("srv/link").c_str()), 0);
  for (const std::string& Name : std::vector<std::string>{
           "..\\srv2\\secret.txt",                          // climbs out
           "/etc/passwd",                                   // another folder, full
           "TempSnapShots/x.bin",                           // "/" in a relative name
           "C:\\x.bin",                                     // ":"
           "TempSnapShots\\\\x.bin",                        // "\\\\"
           Dir.File("srv2/secret.txt"),                     // the sibling, full
           Folder() + "../srv2/secret.txt",                 // full, then out with ".."
           Folder() + "TempSnapShots/../../srv2/none.txt",  // the same, to no file
           "link\\secret.txt",                              // out through a link
           "link\\none.txt",                                // the same, to no file
           Folder() + "link/secret.txt",                    // full, through a link
       }) {
    SCOPED_TRACE(Name);
    EXPECT_EQ(MessageOf([&] { SizeOf(Name); }),
              "Illegal Command File Name ::RemoteFileSize^" + Name);
  }
  EXPECT_EQ(SizeOf("TempSnapShots\\x.bin"), "100");
  EXPECT_EQ(SizeOf(Folder() + "TempSnapShots/x.bin"), "100");
  EXPECT_EQ(
      S(TDbServedFiles::PackFile(Files.CommandFileName("RecoverRemoteFile^TempSnapShots\\x.bin"))),
      std::string(100, 'x'));
  EXPECT_EQ(SizeOf("db.VDB"), "9");
  EXPECT_EQ(MessageOf([&] { SizeOf("TempSnapShots\\none.bin"); }),
            Resolved() + "TempSnapShots/none.bin Does Not Exist");
  EXPECT_EQ(S(Files.CommandFileName("RemoteFileSize")), "");
  EXPECT_EQ(S(Files.CommandFileName("RemoteFileSize^TempSnpFiles\\")),
            Resolved() + "TempSnpFiles/");
  EXPECT_EQ(S(Files.ConfinedName("", "refused")), Folder());
}

// A block of a server file: what there is from the offset, never more than asked; a count or
// offset out of bounds, or a name outside the folder (whether or not such a file exists),
// refused; a short or damaged request refused.
TEST_F(TDbServedFilesTest, FileBlocksAreReadInsideTheFolderAndWithinBounds) {
  const std::string Name = "TempSnapShots\\x.bin";
  EXPECT_EQ(Block(100000, 90, Name), std::string(10, 'x'));
  EXPECT_EQ(Block(100000, 0, Name), std::string(100, 'x'));
  EXPECT_EQ(Block(1024 * 1024, 0, Folder() + "TempSnapShots/x.bin").size(), 100u);
  EXPECT_EQ(Block(10, 100, Name), "");
  for (const std::string& Out : {std::string("..\\srv2\\secret.txt"), Dir.File("srv2/secret.txt"),
                                 Dir.File("srv2/none.txt"), Outside.File("none.txt")}) {
    EXPECT_EQ(MessageOf([&] { Block(10, 0, Out); }), "Illegal File::" + Out);
  }
  struct TCase {
    std::int32_t Count;
    std::int64_t Offset;
  };
  for (const TCase& Case :
       {TCase{0, 0}, TCase{-1, 0}, TCase{1024 * 1024 + 1, 0}, TCase{10, -1}, TCase{10, 101}}) {
    EXPECT_EQ(MessageOf([&] { Block(Case.Count, Case.Offset, Name); }),
              "Illegal File Block::" + Name)
        << Case.Count << " at " << Case.Offset;
  }
  EXPECT_EQ(MessageOf([&] { Block(10, 0, "TempSnapShots\\none.bin"); }),
            "No File::TempSnapShots\\none.bin");
  EXPECT_EQ(MessageOf([&] { Files.ServeBlock(AnsiString(BlockRequest(10, 0, "abc"))); }),
            "Not enough data");
  std::string Damaged = BlockRequest(10, 0, Name);
  Damaged[12] = '~';
  EXPECT_EQ(MessageOf([&] { Files.ServeBlock(AnsiString(Damaged)); }), "Corrupted data");
}

}  // namespace
}  // namespace Sharevault
