/*
 * Runs file streams against real files in a temporary directory and memory streams beside them. A
 * typical test writes the starting bytes, acts through one or more streams, then compares both
 * what the streams report and the bytes read back from disk by name. The share tests add a child
 * process, because a refusal has to hold across processes as well as between two opens in one.
 * Streams live in inner scopes or a resettable pointer wherever a later open depends on an earlier
 * lock being gone.
 */
#include "Platform/TFileStream.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/PositionedIO.h"
#include "Platform/TMemoryStream.h"
#include "PlatformTesting/ChildProcess.h"
#include "PlatformTesting/FileTestSupport.h"
#include "PlatformTesting/TempDir.h"

namespace Platform {
namespace {

using FileTesting::HoldOpenUntilReleased;
using FileTesting::U;
using PlatformTesting::ReadFileBytes;
using PlatformTesting::TChildProcess;
using PlatformTesting::TTempDir;
using PlatformTesting::WriteFileBytes;

// Only an E is caught: another exception type passes through and fails the test, and the fallback
// text makes a missing exception show up in the string comparison. E is named by the caller, F is
// deduced.
template <typename E, typename F>
std::string ErrorText(F&& Action) {
  try {
    Action();
  } catch (const E& Error) {
    return Error.what();
  }
  return "(not raised)";
}

const std::string InUse =
    "The process cannot access the file because it is being used by another process.";

// Each block closes its stream before the next one opens the file. The create without a share mode
// holds the exclusive lock, so the read-only open after it would be refused if both lived in one
// scope.
TEST(TFileStream, OpenModesOnARealFile) {
  TTempDir Dir;
  const std::string Name = Dir.File("data.bin");
  WriteFileBytes(Name, "old content");
  {
    TFileStream Stream(U(Name), fmCreate);  // empties the existing file
    EXPECT_EQ(Stream.Size(), 0);
    Stream.WriteBuffer("abcdef", 6);
    Stream.SetPosition(2);
    char Two[2];
    Stream.ReadBuffer(Two, 2);  // fmCreate opens for reading too
    EXPECT_EQ(std::string(Two, 2), "cd");
  }
  {
    TFileStream Stream(U(Name), fmOpenRead);
    EXPECT_EQ(Stream.Size(), 6);
    // Two back from the end of 6 bytes is 4, so the read of 8 below gets the 2 bytes left, and the
    // next exact read finds none and raises.
    EXPECT_EQ(Stream.Seek(-2, soFromEnd), 4);
    char Buffer[8];
    EXPECT_EQ(Stream.Read(Buffer, 8), 2);
    EXPECT_THROW(Stream.ReadBuffer(Buffer, 1), EReadError);
    // A refused write shows as a count of 0; it is WriteBuffer that turns a short count into an
    // exception.
    EXPECT_EQ(Stream.Write("x", 1), 0);
    EXPECT_THROW(Stream.WriteBuffer("x", 1), EWriteError);
  }
  {
    TFileStream Stream(U(Name), fmOpenWrite);
    // An open starts at position 0, so without this seek "gh" would overwrite "ab" instead of
    // making the file 8 bytes long.
    Stream.Seek(0, soEnd);
    Stream.WriteBuffer("gh", 2);
    char Buffer[1];
    EXPECT_EQ(Stream.Read(Buffer, 1), 0);  // write-only
  }
  {
    TFileStream Stream(U(Name), fmOpenReadWrite);
    Stream.Seek(0, soEnd);
    Stream.SetSize(3);  // a position past the new end moves to the end
    EXPECT_EQ(Stream.Position(), 3);
  }
  EXPECT_EQ(ReadFileBytes(Name), "abc");
}

// Pieces go one after another from the offset, more of them than one call takes, empty ones
// among them; the stream's position and the rest of the file stay as they were.
TEST(TFileStream, AWriteOfPiecesLeavesTheBytesOfOneWriteOfThemJoined) {
  TTempDir Dir;
  const std::string Name = Dir.File("data.bin");
  WriteFileBytes(Name, std::string(10, '.'));
  TFileStream File(U(Name), fmOpenReadWrite);
  // Position 3 differs from the write offset 4, so a write that moved the position, or started
  // from it, would be noticed.
  File.Seek(3, soBeginning);
  std::vector<std::string> Texts;
  std::string Joined;
  // Every seventh piece, the first included, is empty. That leaves 2142 with bytes, still above
  // the 1024 that Linux takes in one vectored write.
  for (int I = 0; I < 2500; ++I) {
    Texts.push_back(I % 7 == 0 ? std::string() : std::to_string(I) + ",");
    Joined += Texts.back();
  }
  // The views point into the strings of Texts, so they are made only once it has stopped growing;
  // a reallocation would leave them dangling.
  const std::vector<std::string_view> Pieces(Texts.begin(), Texts.end());
  const std::uint64_t Stamp = File.WriteStamp();
  EXPECT_EQ(WritePiecesAt(File, 4, Pieces), static_cast<std::int64_t>(Joined.size()));
  EXPECT_NE(File.WriteStamp(), Stamp);
  EXPECT_EQ(File.Seek(0, soCurrent), 3);
  EXPECT_EQ(ReadFileBytes(Name), "...." + Joined);
  // Three bytes from offset 1 replace the second to fourth dots; the first dot and everything from
  // offset 4 stay.
  EXPECT_EQ(WritePiecesAt(File, 1, {"ab", "", "c"}), 3);
  EXPECT_EQ(ReadFileBytes(Name), ".abc" + Joined);
}

TEST(TFileStream, EachStreamKeepsItsOwnPositionAndStampsItsWrites) {
  TTempDir Dir;
  const std::string Name = Dir.File("data.bin");
  // The explicit share mode is needed: a bare create would lock exclusively and the reader's open
  // would be refused.
  TFileStream Writer(U(Name), fmCreate | fmShareDenyNone);
  TFileStream Reader(U(Name), fmOpenRead | fmShareDenyNone);
  const std::uint64_t Opened = Writer.WriteStamp();
  EXPECT_NE(Reader.WriteStamp(), Opened);
  Writer.WriteBuffer("abcdef", 6);
  const std::uint64_t Written = Writer.WriteStamp();
  EXPECT_NE(Written, Opened);
  EXPECT_EQ(Writer.Position(), 6);
  // The other stream reads from its own position, seeing what was written.
  char Two[2];
  Reader.SetPosition(2);
  Reader.ReadBuffer(Two, 2);
  EXPECT_EQ(std::string(Two, 2), "cd");
  EXPECT_EQ(Reader.Position(), 4);
  EXPECT_EQ(Writer.Position(), 6);
  // As lseek: a move before the start is refused and the position stays.
  EXPECT_EQ(Reader.Seek(-1, soCurrent), 3);
  EXPECT_EQ(Reader.Seek(-10, soCurrent), -1);
  EXPECT_EQ(Reader.Position(), 3);
  // Past the end is allowed: 6 + 2 = 8, and a read there returns 0 bytes.
  EXPECT_EQ(Reader.Seek(2, soEnd), 8);
  EXPECT_EQ(Reader.Read(Two, 2), 0);
  const std::uint64_t ReaderStamp = Reader.WriteStamp();
  EXPECT_EQ(Reader.Read(Two, 2), 0);
  EXPECT_EQ(Reader.WriteStamp(), ReaderStamp);  // reading changes nothing
  // The cut pulls the writer's position from 6 back to 4, where the positioned write below leaves
  // it. The stamp is fetched again in between, so that write has to renew it by itself.
  Writer.SetSize(4);
  EXPECT_NE(Writer.WriteStamp(), Written);
  const std::uint64_t Truncated = Writer.WriteStamp();
  EXPECT_EQ(WriteAt(Writer, 0, "A", 1), 1);
  EXPECT_NE(Writer.WriteStamp(), Truncated);
  EXPECT_EQ(Writer.Position(), 4);
  EXPECT_EQ(ReadFileBytes(Name), "Abcd");
}

TEST(TFileStream, FailuresNameTheFullPathAndTheReason) {
  TTempDir Dir;
  const std::string Missing = Dir.File("missing.bin");
  EXPECT_EQ(ErrorText<EFOpenError>([&] { TFileStream(U(Missing), fmOpenRead); }),
            "Cannot open file \"" + Missing + "\". No such file or directory.");
  const std::string NoFolder = Dir.File("none/new.bin");
  EXPECT_EQ(ErrorText<EFCreateError>([&] { TFileStream(U(NoFolder), fmCreate); }),
            "Cannot create file \"" + NoFolder + "\". No such file or directory.");
  // A read-only open(2) of a directory succeeds, so the stream has to refuse it in its own right.
  EXPECT_EQ(ErrorText<EFOpenError>([&] { TFileStream(U(Dir.Path()), fmOpenRead); }),
            "Cannot open file \"" + Dir.Path() + "\". Is a directory.");
  EXPECT_FALSE(FileExists(U(NoFolder)));
}

TEST(TFileStream, ExclusiveOpenIsRefusedWhileAnotherProcessHasTheFileOpen) {
  TTempDir Dir;
  const std::string Name = Dir.File("shared.bin");
  WriteFileBytes(Name, "keep me");
  TChildProcess Child(HoldOpenUntilReleased(Name));
  // Without this wait the opens below could run before the child has the file. Its hold must be a
  // shared one, since the shared reader further down is admitted beside it.
  Child.WaitForSignal();

  EXPECT_EQ(
      ErrorText<EFOpenError>([&] { TFileStream(U(Name), fmOpenReadWrite | fmShareExclusive); }),
      "Cannot open file \"" + Name + "\". " + InUse);
  // A create must not empty a file someone else is using.
  EXPECT_EQ(ErrorText<EFCreateError>([&] { TFileStream(U(Name), fmCreate); }),
            "Cannot create file \"" + Name + "\". " + InUse);
  EXPECT_EQ(ReadFileBytes(Name), "keep me");
  // Shared opens live side by side.
  TFileStream Reader(U(Name), fmOpenRead | fmShareDenyWrite);
  EXPECT_EQ(Reader.Size(), 7);

  Child.Release();
  EXPECT_EQ(Child.Wait(), 0);
}

TEST(TFileStream, AnExclusiveOpenKeepsEveryOtherOpenOut) {
  TTempDir Dir;
  const std::string Name = Dir.File("locked.bin");
  WriteFileBytes(Name, "x");
  auto Holder = std::make_unique<TFileStream>(U(Name), fmOpenReadWrite | fmShareExclusive);

  // Another process is refused every kind of open...
  TChildProcess Child([&](TChildProcess&) {
    int Refused = 0;
    for (std::uint16_t Mode :
         {std::uint16_t(fmOpenRead | fmShareDenyNone),
          std::uint16_t(fmOpenReadWrite | fmShareExclusive), std::uint16_t(fmOpenRead)}) {
      try {
        TFileStream Stream(U(Name), Mode);
      } catch (const EFOpenError&) {
        ++Refused;
      }
    }
    return Refused;
  });
  // The child has ended before Holder is reset. A forked child inherits the descriptor, and an
  // flock lasts until the last copy of it is closed.
  EXPECT_EQ(Child.Wait(), 3);
  // ...and so is a second open in this process: the lock belongs to the open, not the process.
  EXPECT_THROW(TFileStream(U(Name), fmOpenRead | fmShareDenyNone), EFOpenError);

  Holder.reset();
  EXPECT_NO_THROW(TFileStream(U(Name), fmOpenReadWrite | fmShareExclusive));
}

TEST(TMemoryStream, GrowsOnWriteAndRoundTripsThroughAFile) {
  TMemoryStream Stream;
  // Seeking past the end does not grow the stream; the write does, to 4 + 2 = 6 bytes.
  EXPECT_EQ(Stream.Seek(4, soBeginning), 4);
  Stream.WriteBuffer("ab", 2);  // the gap reads as zero bytes
  EXPECT_EQ(Stream.Size(), 6);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Stream.Memory()), 6),
            std::string("\0\0\0\0ab", 6));
  EXPECT_EQ(Stream.Seek(-1, soBeginning), -1);
  EXPECT_EQ(Stream.Position(), 6);
  char Buffer[4];
  EXPECT_EQ(Stream.Read(Buffer, 4), 0);
  Stream.SetPosition(5);
  EXPECT_EQ(Stream.Read(Buffer, 4), 1);
  Stream.SetSize(2);
  EXPECT_EQ(Stream.Position(), 2);

  TTempDir Dir;
  const std::string Name = Dir.File("memory.bin");
  Stream.Clear();
  Stream.WriteBuffer("hello", 5);
  // The position stands at 5, the end, yet the whole content is saved.
  Stream.SaveToFile(U(Name));
  EXPECT_EQ(ReadFileBytes(Name), "hello");

  TMemoryStream Loaded;
  Loaded.LoadFromFile(U(Name));
  EXPECT_EQ(Loaded.Position(), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Loaded.Memory()), 5), "hello");

  TMemoryStream Copy;
  // From position 1, three bytes give "ell"; the count of 0 then rewinds the source and appends
  // all of "hello".
  Loaded.SetPosition(1);
  EXPECT_EQ(Copy.CopyFrom(Loaded, 3), 3);
  EXPECT_EQ(Copy.CopyFrom(Loaded, 0), 5);  // 0 = all of the source, from its start
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Copy.Memory()), 8), "ellhello");
  // One byte is left and two are asked for: a short source raises rather than copying less.
  Loaded.SetPosition(4);
  EXPECT_THROW(Copy.CopyFrom(Loaded, 2), EReadError);
}

}  // namespace
}  // namespace Platform
