#include "Keepsake/ObjectRecordRules.h"

#include <string>

#include <gtest/gtest.h>

#include "Keepsake/KeepsakeTestSupport.h"
#include "Keepsake/TKVObjectFile.h"
#include "PlatformTesting/FuzzSeeds.h"
#include "PlatformTesting/TempDir.h"

namespace Keepsake {
namespace {

using KeepsakeTesting::B;
using KeepsakeTesting::MessageOf;
using KeepsakeTesting::StreamOf;
using KeepsakeTesting::TTestChain;
using KeepsakeTesting::TTestFolder;
using PlatformTesting::TTempDir;
using PlatformTesting::WriteFileBytes;

class ObjectRecords : public KeepsakeTesting::KeepsakeTest {
 protected:
  void SetUp() override {
    KeepsakeTest::SetUp();
    RegPersistentClasses({&TTestChain::StaticClass()});
  }

  // Links chained Levels deep, each the child of the one before, under register index 0:
  // Word index, Word version 21900, an empty name; the innermost link's child is nil.
  static std::string Chain(int Levels) {
    std::string Bytes;
    for (int I = 0; I < Levels; ++I) Bytes += B({0, 0, 0x8C, 0x55, 0x70, 0x2B, 0, 0, 0, 0});
    return Bytes + B({0xFF, 0xFF});
  }

  // An object file holding Records, with a register list naming First and then Second.
  std::string FileOf(const std::string& Records, const std::string& First,
                     const std::string& Second) {
    const auto Offset = static_cast<int>(8 + Records.size());
    const std::string Bytes = B({0x34, 0x7D, 0x26, 0x01, Offset & 0xFF, (Offset >> 8) & 0xFF,
                                 (Offset >> 16) & 0xFF, Offset >> 24}) +
                              Records + B({0x69, 0x2B, 2, 0, static_cast<int>(First.size())}) +
                              First + B({0xFF, 0xFF, static_cast<int>(Second.size())}) + Second +
                              B({0xFF, 0xFF, 0x6A, 0x2B});
    WriteFileBytes(Dir.File("chain.kvo"), Bytes);
    return Bytes;
  }

  static int Depth(const TTestChain& Root) {
    int Levels = 1;
    for (const TTestChain* Link = Root.Next.get(); Link != nullptr; Link = Link->Next.get()) {
      ++Levels;
    }
    return Levels;
  }

  Platform::UnicodeString Name() const { return Platform::Utf8ToUnicode(Dir.File("chain.kvo")); }

  TTempDir Dir;
};

TEST_F(ObjectRecords, NestingIsCappedInFilesAndInStreams) {
  struct TCase {
    int Levels;
    bool Reads;
  };
  // 100000 levels overflowed the reader's stack before the cap.
  const TCase Cases[] = {
      {1, true}, {MaxObjectNesting, true}, {MaxObjectNesting + 1, false}, {100000, false}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Levels);
    // From a file: the record read by the file is the first level.
    const std::string Bytes = FileOf(Chain(Case.Levels), "TTestChain", "TTestFolder");
    if (Case.Levels == 1) PlatformTesting::SaveFuzzSeed("object_file", "chain", Bytes);
    TKVObjectFile File(Name(), fmObjFileRead);
    if (Case.Reads) {
      auto Root = File.ReadObject(nullptr, nullptr);
      ASSERT_NE(Root, nullptr);
      EXPECT_EQ(Depth(static_cast<TTestChain&>(*Root)), Case.Levels);
    } else {
      EXPECT_EQ(MessageOf([&] { File.ReadObject(nullptr, nullptr); }),
                "Objects Nested Too Deep on Stream");
    }

    // From a memory stream (a network body): the child read by the parent is the first level.
    TTestChain Parent(nullptr, nullptr);
    Parent.FGetRegClassFunct = [](std::int32_t) { return TTestChain::ClassRef(); };
    auto Stream = StreamOf(Chain(Case.Levels));
    if (Case.Reads) {
      auto Child = Parent.ReadStrmObjectAs<TTestChain>(Stream.get(), nullptr);
      ASSERT_NE(Child, nullptr);
      EXPECT_EQ(Depth(*Child), Case.Levels);
    } else {
      EXPECT_EQ(MessageOf([&] { Parent.ReadStrmObjectAs<TTestChain>(Stream.get(), nullptr); }),
                "Objects Nested Too Deep on Stream");
    }
  }
  // The count is back at zero after a refused read: a full-depth chain still reads.
  FileOf(Chain(MaxObjectNesting), "TTestChain", "TTestFolder");
  EXPECT_NE(TKVObjectFile(Name(), fmObjFileRead).ReadObject(nullptr, nullptr), nullptr);
}

TEST_F(ObjectRecords, AChildOfTheWrongClassIsRefusedBeforeItIsLoaded) {
  // A folder (index 1) whose note field claims another folder, and nothing after that index:
  // loading the claimed folder would run out of bytes, so the refusal proves it came first.
  const std::string Records = B({1, 0, 0x8C, 0x55, 0x70, 0x2B, 0, 0, 0, 0, 1, 0});
  FileOf(Records, "TTestChain", "TTestFolder");
  TKVObjectFile File(Name(), fmObjFileRead);
  EXPECT_EQ(MessageOf([&] { File.ReadObject(nullptr, nullptr); }),
            "Unexpected Object Type TTestFolder");

  // The same from a stream, and from the file handed to the parent as its source.
  TTestFolder Parent(nullptr, nullptr);
  Parent.FGetRegClassFunct = [](std::int32_t Index) {
    return Index == 1 ? TTestFolder::ClassRef() : TTestChain::ClassRef();
  };
  auto Stream = StreamOf(B({1, 0}));
  EXPECT_EQ(MessageOf([&] {
              Parent.ReadStrmObjectAs<KeepsakeTesting::TTestNote>(Stream.get(), nullptr);
            }),
            "Unexpected Object Type TTestFolder");
  TKVObjectFile Again(Name(), fmObjFileRead);
  EXPECT_EQ(
      MessageOf([&] { Parent.ReadStrmObjectAs<KeepsakeTesting::TTestNote>(&Again, nullptr); }),
      "Unexpected Object Type TTestFolder");
}

}  // namespace
}  // namespace Keepsake
