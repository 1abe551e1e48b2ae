// The reader on a database whose objects the engine saved as stored business objects and whose
// supplementary indexes the engine keeps: every key listed, keys holding ":" and zero bytes.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sharevault/SharevaultTestSupport.h"
#include "Stowbench/Fixture/StowbenchFixture.h"
#include "Stowbench/StowbenchTestSupport.h"

namespace StowbenchTesting {
namespace {

class IndexedDatabaseTest : public SharevaultTesting::SharevaultTest {
 protected:
  void SetUp() override {
    SharevaultTesting::SharevaultTest::SetUp();
    StowbenchFixture::RegisterFixtureClasses();
  }
};

TEST_F(IndexedDatabaseTest, EveryKeyOfTheEnginesIndexesIsListedAndLeadsToItsObject) {
  const StowbenchFixture::TIndexedDatabase Made =
      StowbenchFixture::MakeIndexedDatabase(Base(), 40001);
  Stowbench::TStowbenchReader R(Bytewell::AnsiString(Base().c_str()));
  R.LoadAll();
  EXPECT_FALSE(R.ErrorLines());
  ASSERT_EQ(R.SecIndexTabs().size(), 2u);
  EXPECT_EQ(U8(R.SecIndexTabs()[0].Caption), ".VX0");
  // The deleted item left its index.
  const Stowbench::TLines& Codes = R.SecIndexTabs()[0].Lines;
  ASSERT_EQ(Codes.size(), 40000u);
  EXPECT_EQ(U8(Codes.front()), "STK-100000                 :: " + std::to_string(Made.Items[0]));
  EXPECT_EQ(U8(Codes.back()), "STK-139999                 :: " + std::to_string(Made.Items[39999]));

  const std::vector<std::string> Keys = U8(R.SecIndexTabs()[1].Lines);
  EXPECT_EQ(Keys, (std::vector<std::string>{
                      "Note                       :: " + std::to_string(Made.Notes[1]),
                      "Plain Supplier             :: " + std::to_string(Made.Suppliers[2]),
                      "Supplier:North             :: " + std::to_string(Made.Suppliers[0]),
                      "Supplier:South:Depot       :: " + std::to_string(Made.Suppliers[1]),
                      "Wide                       :: " + std::to_string(Made.Notes[0])}));

  // A key holding ":" leads to its own object.
  std::u16string Memo;
  for (const auto& Line : R.SecIndexTabs()[1].Lines) Memo += Line + u"\r\n";
  const std::size_t Third = Memo.find(u"Supplier:South");
  const auto Pick = Stowbench::ParseSecIndexLine(Memo, static_cast<std::int64_t>(Third));
  ASSERT_TRUE(Pick);
  EXPECT_EQ(U8(Pick->Key), "Supplier:South:Depot");
  EXPECT_EQ(Pick->ObjectNo, Made.Suppliers[1]);
  const auto View = R.ShowObjectText(Pick->Key, Pick->ObjectNo);
  ASSERT_TRUE(View);
  EXPECT_EQ(U8(View->Labels[3]).substr(U8(View->Labels[3]).find("::")), "::TSupplier");
}

}  // namespace
}  // namespace StowbenchTesting
