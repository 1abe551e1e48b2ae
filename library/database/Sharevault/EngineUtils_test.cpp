/*
 * Compares the helpers' results with exact expected values, mostly at the edges: a limit and one
 * past it, null and empty input, a cut that starts just behind the last byte. Path cases run from
 * tables, and a failing row prints its inputs. The last test also works on a real file in a
 * temporary folder and sets the program path that GetFileVersion reads.
 */
#include "Sharevault/EngineUtils.h"

#include <string>

#include <gtest/gtest.h>

#include "Platform/FileServices.h"
#include "Platform/ProgramPath.h"
#include "Platform/TMemoryStream.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/SharevaultTestSupport.h"

namespace Sharevault {
namespace {

using SharevaultTesting::B;
using SharevaultTesting::MessageOf;
using SharevaultTesting::S;

TEST(EngineUtils, BytesAreRenderedReadablyAndCutAtAThousand) {
  // 193 is 128 + 65, hence "<A>"; 141 is 128 + 13, so its hex shows the whole byte and its caret
  // form the low 7 bits.
  EXPECT_EQ(S(BytesToTextString(AnsiString(std::string_view(B({65, 13, 0, 193, 141}))))),
            "A[0D](^M)[00]<A><[8D](^M)>");
  // 0x7F and 0xFF both have 127 as their low 7 bits, which is neither printable nor in the caret
  // range, so they show hex only.
  const std::string Buffer = B({0x7F, 0x20, 0xFF});
  EXPECT_EQ(S(BytesToTextString(Buffer.data(), 2)), "[7F] <[FF]>");
  EXPECT_EQ(S(BytesToTextString(AnsiString(std::string(1500, 'x')))), std::string(1000, 'x'));
  EXPECT_EQ(S(BytesToTextString(AnsiString())), "");
}

TEST(EngineUtils, StreamAsStringStopsAtThirtyMegabytes) {
  Platform::TMemoryStream Stream;
  Stream.SetSize(StreamAsStringLimit);
  // A position away from the start proves that the function rewinds; reading on from 17 would come
  // out 17 bytes short.
  Stream.SetPosition(17);
  EXPECT_EQ(StreamAsString(&Stream).Length(), StreamAsStringLimit);
  Stream.SetSize(StreamAsStringLimit + 1);
  EXPECT_EQ(MessageOf([&] { StreamAsString(&Stream); }), "StreamAsString 30 Meg Limit");
  EXPECT_TRUE(StreamAsString(nullptr).IsEmpty());

  Platform::TMemoryStream Out;
  StringAsStrm(AnsiString("abc"), &Out);
  EXPECT_EQ(S(StreamAsString(&Out)), "abc");
  StringAsStrm(AnsiString(), &Out);  // nothing for an empty text
  EXPECT_EQ(Out.Size(), 3);
}

TEST(EngineUtils, BufferCutsAndCStringsStayInsideTheirBounds) {
  std::string Buffer(257, 'q');
  Buffer[0] = 'a';
  EXPECT_EQ(S(StringFromBuffer(Buffer.data(), 256, 0, 10)), "a" + std::string(9, 'q'));
  // Indexes 250 to 256 are left, so 7 bytes come back instead of the 10 asked for.
  EXPECT_EQ(StringFromBuffer(Buffer.data(), 256, 250, 10).Length(), 7);
  EXPECT_TRUE(StringFromBuffer(Buffer.data(), 256, 257, 10).IsEmpty());
  EXPECT_TRUE(StringFromBuffer(Buffer.data(), 256, 0, 0).IsEmpty());

  // The bytes behind the inner null show which bound stops the copy: the null for -1 and 10, the
  // length for 2.
  const char Text[] = "abc\0def";
  EXPECT_EQ(S(CopyNullStrToPascal(Text, -1)), "abc");
  EXPECT_EQ(S(CopyNullStrToPascal(Text, 2)), "ab");
  EXPECT_EQ(S(CopyNullStrToPascal(Text, 10)), "abc");
  EXPECT_TRUE(CopyNullStrToPascal(nullptr, 5).IsEmpty());
}

TEST(EngineUtils, FolderAndFileNamesAreJoinedAndResolved) {
  const std::string Long(150, 'n');
  // The rows cover a separator on neither side, on both sides, and an empty part. "data" has no
  // separator of its own, so that row takes "/" from the name.
  const struct {
    const char* Folder;
    std::string Name;
    std::string Joined;
  } Joins[] = {
      {"C:\\data", "x.VDB", "C:\\data\\x.VDB"},
      {"C:\\data\\", "\\x.VDB", "C:\\data\\x.VDB"},
      {"/var/db", "x.VDB", "/var/db/x.VDB"},
      {"/var/db/", "/x.VDB", "/var/db/x.VDB"},
      {"", "x.VDB", "x.VDB"},
      {"/var/db", "", "/var/db"},
      {"data", "sub/x.VDB", "data/sub/x.VDB"},
      {"C:\\data", "\\" + Long, "C:\\data\\" + Long},
  };
  for (const auto& J : Joins) {
    EXPECT_EQ(S(ConcatToFullFileName(AnsiString(J.Folder), AnsiString(J.Name.c_str()))), J.Joined)
        << J.Folder << " + " << J.Name;
  }
  // Every base here is a full path, so no result depends on the working directory.
  const struct {
    const char* Base;
    const char* Path;
    const char* Resolved;
  } Paths[] = {
      {"C:\\db\\sub", "..\\snap", "C:\\db\\snap"},
      {"C:\\db\\sub", "Snaps", "Snaps"},
      {"C:\\db\\sub\\", ".\\snap", "C:\\db\\sub\\snap"},
      {"/db/sub", "../snap", "/db/snap"},
      {"/db/a/sub", "../../snap", "/db/snap"},
      {"/db/sub", "./snap", "/db/sub/snap"},
      {"/db/sub", "x/./snap", "x/./snap"},
  };
  for (const auto& P : Paths) {
    EXPECT_EQ(S(RelativePathBuild(AnsiString(P.Base), AnsiString(P.Path))), P.Resolved)
        << P.Base << " + " << P.Path;
  }
}

TEST(EngineUtils, ZeroingFileDatesAndHostTexts) {
  // One byte over the limit must leave the record untouched; the 24-byte call then has to stop
  // exactly before byte 25.
  std::string Record(1001, 'x');
  ZeroFO(Record.data(), 1001);
  EXPECT_EQ(Record, std::string(1001, 'x'));
  ZeroFO(Record.data(), 24);
  EXPECT_EQ(Record.substr(0, 25), std::string(24, '\0') + "x");

  PlatformTesting::TTempDir Dir;
  const std::string Name = Dir.File("f.VDB");
  // The file has not been written yet, so the first call must answer False.
  EXPECT_FALSE(ChangeFileDate(AnsiString(Name.c_str()), 40000.5));
  PlatformTesting::WriteFileBytes(Name, "x");
  EXPECT_TRUE(ChangeFileDate(AnsiString(Name.c_str()), 40000.5));
  // The expected value goes through the same conversion as the date that was set, so any rounding
  // in it affects both sides alike.
  EXPECT_EQ(Platform::FileAge(Platform::Utf8ToUnicode(Name)),
            Platform::DateTimeToFileDate(40000.5));

  Platform::SetProgramPath(u"/opt/app/server");
  // Expects 1.0.0, not the fallback 0.0.0, so the build has to define KV_PROJECT_VERSION for this
  // to pass.
  EXPECT_EQ(S(GetFileVersion()), " Software ::</opt/app/server> File Version::1.0.0");
  // Empties the path again so that the made-up one does not reach later tests in the same process.
  Platform::SetProgramPath(u"");
  // This is the wording Unix-like systems use for error 2; Windows words it differently.
  EXPECT_EQ(S(WindowsErrorString(2)), "No such file or directory");
}

}  // namespace
}  // namespace Sharevault
