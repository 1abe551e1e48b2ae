// The test images hold the bytes the engine writes, so that what the reader is tested on is
// what it meets in a real database.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformTesting/TempDir.h"
#include "Sharevault/SharevaultTestSupport.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"
#include "Stowbench/StowbenchTestSupport.h"

namespace StowbenchTesting {
namespace {

using SharevaultTesting::B;

TEST(StowbenchLayouts, ImagesHoldTheStoredBytes) {
  // Block: AA AA AA AA, zero flag, length = payload + 16, object number, payload.
  EXPECT_EQ(Block(30, 5, 0x0102, 0x0304, "xy"),
            B({0xAA, 0xAA, 0xAA, 0xAA, 0, 0,    0,    0,    46,   0,   0,
               0,    5,    0,    0,    0, 0x02, 0x01, 0x04, 0x03, 'x', 'y'}) +
                std::string(24, '\0'));
  EXPECT_EQ(DataFileHeader(), B({0x34, 0x7D, 0x26, 0x01, 0, 0, 0, 0}));
  // Supplementary index: 11113, UInt16 count, (length byte, key, Int32 number)..., 11114.
  EXPECT_EQ(SecIndex({{"ab", 7}, {"c", 0x01020304}}),
            B({0x69, 0x2B, 2, 0, 2, 'a', 'b', 7, 0, 0, 0, 1, 'c', 4, 3, 2, 1, 0x6A, 0x2B}));
  // Prime-index record: Int64 offset, double date, UInt16 status, 2 padding, UInt32 lock id.
  Sharevault::RObjRef Record;
  Record.FileOffset = 0x0102;
  Record.LastWrite = 1.0;
  Record.Status = 0xFFFF;
  Record.LockID = 0x0A0B0C0D;
  EXPECT_EQ(PrimeIndex({Record}),
            B({0x02, 0x01, 0,    0,    0,    0,    0, 0, 0,    0,    0,    0,
               0,    0,    0xF0, 0x3F, 0xFF, 0xFF, 0, 0, 0x0D, 0x0C, 0x0B, 0x0A}));
}

class StowbenchEngineLayouts : public SharevaultTesting::SharevaultTest {};

TEST_F(StowbenchEngineLayouts, RegisterListAndPrimeIndexAsTheEngineWritesThem) {
  std::vector<std::string> Names;
  {
    auto Db = OpenDb(Sharevault::DbCreate);
    SharevaultTesting::TTestClass3 First(nullptr, nullptr);
    SharevaultTesting::TTestClass7 Second(nullptr, nullptr);
    Db->RegisterObject(&First);
    Db->RegisterObject(&Second);
    for (int I = 0; I < 3; ++I) {
      Sharevault::TKVMultiUserDbBaseObj Object(nullptr, nullptr);
      Db->AllocateNewIndex(&Object);
    }
    const Tallyrack::TKVStringPtrList& List = *Db->RegisterList();
    for (int I = 0; I < List.GetCount(); ++I) Names.push_back(U8(List.Get(I)));
  }
  ASSERT_GE(Names.size(), 2u);
  EXPECT_EQ(Names[Names.size() - 2], "TTestClass3");
  EXPECT_EQ(Names.back(), "TTestClass7");
  auto R = Stowbench::TStowbenchReader(Bytewell::AnsiString(Base().c_str()));
  R.LoadRegisterList();
  ASSERT_TRUE(R.RegisterList());
  std::vector<std::string> Read;
  for (const Bytewell::AnsiString& Name : *R.RegisterList()) Read.push_back(Name.ToStdString());
  EXPECT_EQ(Read, Names);
  // Record 1 is the control object's, which every new database stores; the three new
  // records follow it.
  const std::string Index = PlatformTesting::ReadFileBytes(Base() + ".VIX");
  ASSERT_EQ(Index.size(), 5u * 24);
  EXPECT_EQ(Index.substr(0, 24) + Index.substr(48), PrimeIndex({{}, {}, {}, {}}));
}

}  // namespace
}  // namespace StowbenchTesting
