#include "KVIntnet/Addresses.h"

#include <gtest/gtest.h>

namespace {

using namespace KVIntnet;

TEST(Addresses, ADottedAddressIsTakenAsItIsWithoutALookUp) {
  const int Before = NameLookupCount();
  // Preset so that the check below proves DecodeIpAddress clears an old error even when no look-up
  // is made.
  AnsiString Error("stale");
  EXPECT_EQ(DecodeIpAddress("127.0.0.1", Error), AnsiString("127.0.0.1"));
  EXPECT_EQ(Error, AnsiString());
  EXPECT_EQ(NameLookupCount(), Before);
  EXPECT_TRUE(IPAddressAvailable("127.0.0.1"));
  EXPECT_EQ(NameLookupCount(), Before);
}

TEST(Addresses, NamesResolveAndFailuresGiveNoAddressButAnErrorBesideIt) {
  AnsiString Error;
  EXPECT_EQ(DecodeIpAddress("localhost", Error), AnsiString("127.0.0.1"));
  EXPECT_EQ(Error, AnsiString());
  // ".invalid" never resolves: the text of the failure comes apart from the (empty) address.
  EXPECT_EQ(DecodeIpAddress("no-such-host.invalid", Error), AnsiString());
  EXPECT_FALSE(Error.IsEmpty());
  EXPECT_FALSE(IPAddressAvailable("no-such-host.invalid"));
  EXPECT_EQ(DecodeIpAddress("", Error), AnsiString());
}

TEST(Addresses, IsIPAddressTakesDottedTextsOnly) {
  const struct {
    const char* Text;
    bool Is;
    std::uint32_t Address;
  } Cases[] = {
      {"127.0.0.1", true, 0x0100007Fu},
      {"10.1.2.3", true, 0x0302010Au},
      {"", false, 0},
      {".1.2.3", false, 0},
      {"1234", false, 0},
      {"10.1.2.x", false, 0},
      {"host.example", false, 0},
      {"300.1.2.3", false, 0},
  };
  // The value is compared only for accepted texts, because a refused one leaves Address untouched.
  for (const auto& Case : Cases) {
    std::uint32_t Address = 0;
    EXPECT_EQ(IsIPAddress(Address, Case.Text), Case.Is) << Case.Text;
    if (Case.Is) {
      EXPECT_EQ(Address, Case.Address) << Case.Text;
    }
  }
}

TEST(Addresses, SmallHelpers) {
  AnsiString Text("a1-B c.9z");
  BlankNonLetters(Text);
  // Each character is replaced one for one: "1-" and ".9" each become two blanks, and the length
  // stays 9.
  EXPECT_EQ(Text, AnsiString("a  B c  z"));
  EXPECT_TRUE(WinSockStarted());
  EXPECT_FALSE(LocalHostName().IsEmpty());
}

}  // namespace
