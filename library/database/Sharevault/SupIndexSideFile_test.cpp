// The side file of an index file after each change: it holds exactly the new list, byte for
// byte, whichever entries the change spliced in or out (at the head, in the middle, at the
// end), after a change another process made in between, and after a process that read the
// file afresh; no key a change removed stays in it.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace Sharevault
