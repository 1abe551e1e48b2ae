// The side file of an index file after each change: it holds exactly the new list, byte for
// byte, whichever entries the change spliced in or out (at the head, in the middle, at the
// end), after a change another process made in between, and after a process that read the
// file afresh; no key a change removed stays in it. Once the files' stamps are settled, a
// change writes into the side file only the span that differs from the list this process left
// there, and only while the side file's stamp says nobody wrote it since.

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/FileStamp.h"
#include "Sharevault/SupIndexTestSupport.h"

namespace Sharevault {
namespace {

using SharevaultTesting::TKeyedObj;

class SupIndexSideFile : public SharevaultTesting::SupIndexTest {
 protected:
  std::string SideBytes() const { return PlatformTesting::ReadFileBytes(Dir.File(".db.VX0.new")); }
};

TEST_F(SupIndexSideFile, AfterEveryChangeTheSideFileHoldsTheNewListExactly) {
  auto Db = OpenKeyed(DbCreate);
  std::vector<TKeyedObj*> Saved;
  for (const char* Key : {"kilo", "echo", "tango", "mike", "bravo"})
    Saved.push_back(SaveKeyed(*Db, Key));
  auto Other = OpenKeyed(DbOpenReadWrite);
  const std::vector<std::pair<const char*, std::function<void()>>> Changes = {
      {"a key filed in the middle", [&] { Saved.push_back(SaveKeyed(*Db, "lima")); }},
      {"a key filed at the head", [&] { Saved.push_back(SaveKeyed(*Db, "alpha")); }},
      {"a key filed at the end", [&] { Saved.push_back(SaveKeyed(*Db, "zulu")); }},
      {"a longer key in place of a shorter one",
       [&] {
         Saved[1]->Key = "echo-echo-echo";
         ASSERT_TRUE(Saved[1]->SaveToDb());
       }},
      {"a shorter key, moved to the head",
       [&] {
         Saved[2]->Key = "a";
         ASSERT_TRUE(Saved[2]->SaveToDb());
       }},
      {"an object deleted", [&] { ASSERT_TRUE(Db->DeleteObject(No(Saved[3]))); }},
      {"a key filed by another process", [&] { SaveKeyed(*Other, "hotel"); }},
      {"a key filed after another process's change",
       [&] { Saved.push_back(SaveKeyed(*Db, "golf")); }},
      {"the entry at the end deleted", [&] { ASSERT_TRUE(Db->DeleteObject(No(Saved[7]))); }},
  };
  for (const auto& [Name, Change] : Changes) {
    SCOPED_TRACE(Name);
    Change();
    const std::string Index = IndexBytes();
    EXPECT_EQ(SideBytes(), Index);
  }
  EXPECT_EQ(SideBytes().find("mike"), std::string::npos);
  EXPECT_EQ(SideBytes().find("tango"), std::string::npos);
  EXPECT_EQ(SideBytes().find("zulu"), std::string::npos);
  EXPECT_NE(SideBytes().find("hotel"), std::string::npos);
}

TEST_F(SupIndexSideFile, OnlyTheListThisProcessLeftThereIsWrittenOverInASpan) {
  auto Db = OpenKeyed(DbCreate);
  Db->SecondIndex = false;
  std::vector<std::int32_t> Numbers;
  for (const char* Key : {"kilo", "echo", "tango", "mike", "bravo"})
    Numbers.push_back(No(SaveKeyed(*Db, Key)));
  // Settled stamps behind the clock: the next change settles its own, and the one after it
  // knows what the side file holds.
  const auto Settled = [](const std::string& File) {
    return Platform::StampSettled(Platform::FileStampOf(Platform::Utf8ToUnicode(File)));
  };
  for (int Wait = 0; Wait < 60000 && !(Settled(IndexFile()) && Settled(Dir.File(".db.VX0.new")));
       ++Wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Numbers.push_back(No(SaveKeyed(*Db, "lima")));
  Numbers.push_back(No(SaveKeyed(*Db, "zulu")));
  EXPECT_EQ(SideBytes(), IndexBytes());
  // A writer killed in its write of the side file left another head there, one size.
  std::string Side = SideBytes();
  ASSERT_EQ(Side.substr(5, 5), "bravo");
  Side[5] = 'B';
  PlatformTesting::WriteFileBytes(Dir.File(".db.VX0.new"), Side);
  Numbers.push_back(No(SaveKeyed(*Db, "zz")));
  const std::string Expected = SharevaultTesting::IndexImage({{"bravo", Numbers[4]},
                                                              {"echo", Numbers[1]},
                                                              {"kilo", Numbers[0]},
                                                              {"lima", Numbers[5]},
                                                              {"mike", Numbers[3]},
                                                              {"tango", Numbers[2]},
                                                              {"zulu", Numbers[6]},
                                                              {"zz", Numbers[7]}});
  EXPECT_EQ(IndexBytes(), Expected);
  EXPECT_EQ(SideBytes(), Expected);
  Numbers.push_back(No(SaveKeyed(*Db, "zzz")));
  EXPECT_EQ(SideBytes(), IndexBytes());
}

}  // namespace
}  // namespace Sharevault
