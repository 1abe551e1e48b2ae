/*
 * Checks the opening handshake from both ends. A request carries a personality and a database file
 * name between markers, scrambled with a start key, and the server finds that key again by trying
 * the personalities it knows. The first tests take the marker text, the request bytes and the key
 * test apart; the StartupKeyRecovery tests then run requests through RecoverStartupKey against an
 * access-rights file. Clock and program path are set for the whole process, so a test that sets
 * one also resets it.
 */
#include "Wirepact/RemoteDb.h"

#include <string>

#include <gtest/gtest.h>

#include "Platform/Clock.h"
#include "Platform/Exception.h"
#include "Platform/ProgramPath.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/TransactionCodes.h"
#include "Wirepact/Handshake.h"
#include "Wirepact/TransactionFrame.h"

namespace {

using namespace std::string_literals;
using Wirepact::AnsiString;
using Wirepact::TRemoteDb;

TEST(HandshakeMarkers, WrapPersonalityAndFileName) {
  const struct {
    const char* Personality;
    const char* Marker;
  } Cases[] = {
      {"ABCDEFGH", "Pr^~}ABCDEFGHe~}^"},
      {"ABCDEFG", "Pr^~}NO PERSONALITYe~}^"},  // under 8 characters: anonymous
      {"", "Pr^~}NO PERSONALITYe~}^"},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(TRemoteDb::PersonalityAsTransactionData(AnsiString(Case.Personality)),
              AnsiString(Case.Marker));
  EXPECT_EQ(TRemoteDb::FileNameAsTransactionData(AnsiString("/d/x.vdb")),
            AnsiString("fn^~}/d/x.vdbe~}^"));
}

TEST(HandshakeMarkers, FindTheTextBetweenMarkersUpToAZeroByte) {
  const struct {
    // A std::string built with the s suffix keeps the bytes after a zero; a char pointer would end
    // the case there and leave the stop at the zero byte untested.
    std::string Data;
    const char* Personality;
    const char* FileName;
  } Cases[] = {
      {"Pr^~}ABCDEFGHe~}^fn^~}x.vdbe~}^", "ABCDEFGH", "x.vdb"},
      {"junkPr^~}P1e~}^Pr^~}P2e~}^", "P1", ""},   // the first start marker counts
      {"e~}^Pr^~}late", "", ""},                  // no end after the start
      {"Pr^~}e~}^fn^~}e~}^", "", ""},             // nothing between
      {"Pr^~}ABC\0e~}^fn^~}x.vdbe~}^"s, "", ""},  // the search stops at the zero byte
      {"fn^~}a.vdbe~}^\0Pr^~}ABCDEFGHe~}^"s, "", "a.vdb"},
  };
  for (const auto& Case : Cases) {
    const AnsiString Data(std::string_view(Case.Data));
    EXPECT_EQ(TRemoteDb::PersonalityFromTransactionData(Data), AnsiString(Case.Personality))
        << Case.Data;
    EXPECT_EQ(TRemoteDb::FileNameFromTransactionData(Data), AnsiString(Case.FileName)) << Case.Data;
  }
}

// The length 1F is 31: 17 bytes of marked personality and 14 of marked file name. The key is XORed
// over the text in steps of eight, so in "Pr^~}ABC" the B (42) becomes b (62) under 20 and the C
// (43) becomes 03 under 40.
TEST(Handshake, RequestForAFixedStartKeyMatchesItsBytes) {
  // Start key 8.0 is the double 00 00 00 00 00 00 20 40: bytes 6 and 7 of every 8 change.
  const AnsiString Text =
      Wirepact::HandshakeRequestText(AnsiString("ABCDEFGH"), AnsiString("x.vdb"), 8.0);
  const AnsiString Frame = Wirepact::PackTransaction(Text, AnsiString("ignored for Sct"));
  // The literal is cut after \x03 because a hex escape runs on while hex digits follow and would
  // swallow D, E and F. The s suffix keeps the zero bytes of the length field.
  EXPECT_EQ(Frame, AnsiString("<\x1F\x00\x00\x00Sct"
                              "Pr^~}Ab\x03"
                              "DEFGHe^="
                              "^fn^~}Xn"
                              "vdbe~}~>"s));
}

TEST(Handshake, TheRightMarkerTurnsTheFirst16BytesIntoTheKeyTwice) {
  Platform::SetClock([] { return 46000.25; });
  const Platform::TDateTime Key = Wirepact::NewStartKey();
  // The values count days, so the new key must lie one day ahead of the clock, within a second
  // (1/86400).
  EXPECT_GE(Key, 46001.25);
  EXPECT_LT(Key, 46001.25 + 1.0 / 86400);
  const AnsiString Text =
      Wirepact::HandshakeRequestText(AnsiString("Member.Client"), AnsiString("c.vdb"), Key);
  // Past the three code bytes come "Pr^~}Member.Clie" in scrambled form, two spans of the 8-byte
  // key. "Member.client" differs in the second span alone, so the first still gives the key but
  // the second does not, and the answer is NonAuthStartupKey.
  const AnsiString Record(Text.View().substr(3, 16));
  EXPECT_EQ(TRemoteDb::TestConnectionData(Record, AnsiString("Member.Client")), Key);
  EXPECT_EQ(TRemoteDb::TestConnectionData(Record, AnsiString("Member.client")),
            Sharevault::NonAuthStartupKey);
  EXPECT_EQ(TRemoteDb::TestConnectionData(Record, AnsiString("NO PERSONALITY")),
            Sharevault::NonAuthStartupKey);
  // Reached even after a failed check, because EXPECT macros do not leave the test; a fixed clock
  // would otherwise carry over into later tests.
  Platform::SetClock(nullptr);
}

// An extension is replaced and a missing one added. The dot in the folder "re.lay" must not pass
// for the start of an extension.
TEST(Handshake, AuthoriseFileNameLiesBesideTheProgram) {
  const struct {
    const char16_t* Program;
    const char16_t* Rights;
  } Cases[] = {
      {u"/srv/relay/relayhost", u"/srv/relay/relayhost.vsa"},
      {u"/srv/relay/relay.bin", u"/srv/relay/relay.vsa"},
      {u"/srv/re.lay/relayhost", u"/srv/re.lay/relayhost.vsa"},
  };
  for (const auto& Case : Cases) {
    Platform::SetProgramPath(Case.Program);
    EXPECT_EQ(TRemoteDb::AuthoriseFileName(), Platform::UnicodeString(Case.Rights));
  }
  Platform::SetProgramPath({});
}

// A server program in a scratch folder with its access-rights file beside it.
class StartupKeyRecovery : public ::testing::Test {
 protected:
  // [AUTHORIZE] lists personalities to try against a request, [DATABASES] the known databases, and
  // the section named after a database those it admits. The program file is never created: its
  // path just leads to the rights file.
  void SetUp() override {
    Platform::SetProgramPath(Platform::Utf8ToUnicode(Dir.File("relayhost")));
    PlatformTesting::WriteFileBytes(Dir.File("relayhost.vsa"),
                                    "[AUTHORIZE]\n"
                                    "MemberClient1=\n"
                                    "OtherClient22=\n"
                                    "[DATABASES]\n"
                                    "CLIENTS=\n"
                                    "OPENDB=\n"
                                    "[CLIENTS]\n"
                                    "MEMBERCLIENT1=\n"
                                    "APPLICATION DEFAULT=\n"
                                    "[OPENDB]\n"
                                    "ALLOW ALL=\n");
  }
  void TearDown() override { Platform::SetProgramPath({}); }

  struct TOutcome {
    bool Admitted = false;
    Platform::TDateTime Key = 0;
    std::string DbFileName;
    std::string Personality;
    AnsiString Data;
  };
  // Data is taken by value because RecoverStartupKey rewrites it in place: the caller's request
  // stays scrambled and can be used again, while O.Data shows the result.
  static TOutcome Recover(AnsiString Data, const char* Default) {
    TOutcome O;
    AnsiString DbFileName, Personality;
    O.Admitted =
        TRemoteDb::RecoverStartupKey(Data, AnsiString(Default), O.Key, DbFileName, Personality);
    O.DbFileName = DbFileName.ToStdString();
    O.Personality = Personality.ToStdString();
    O.Data = Data;
    return O;
  }
  // Drops the three code bytes, as RecoverStartupKey is given the body alone.
  static AnsiString Request(const char* Personality, const char* FileName, double Key) {
    const AnsiString Text =
        Wirepact::HandshakeRequestText(AnsiString(Personality), AnsiString(FileName), Key);
    return AnsiString(Text.View().substr(3));
  }

  PlatformTesting::TTempDir Dir;
};

TEST_F(StartupKeyRecovery, AdmitsByTheDatabasesOwnSection) {
  const struct {
    const char* Personality;
    const char* FileName;
    const char* Default;
    bool Admitted;
    const char* SeenAs;
  } Cases[] = {
      // Listed in the database's section (compared in capitals).
      {"MemberClient1", "/data/clients.vdb", "HostDefault9", true, "MEMBERCLIENT1"},
      // In [AUTHORIZE] only: its key is found, but the database does not admit it.
      {"OtherClient22", "/data/clients.vdb", "HostDefault9", false, "OTHERCLIENT22"},
      {"OtherClient22", "opendb.vdb", "HostDefault9", true, "OTHERCLIENT22"},
      // The host's default, with lower-case letters, admitted by "APPLICATION DEFAULT".
      {"HostDefault9", "C:\\Data\\Clients.VDB", "HostDefault9", true, "HOSTDEFAULT9"},
      // Seven characters travel as anonymous: only "ALLOW ALL" admits them.
      {"Short77", "/data/clients.vdb", "HostDefault9", false, "NO PERSONALITY"},
      {"Short77", "/data/opendb.vdb", "HostDefault9", true, "NO PERSONALITY"},
      // With no default the first candidate is "NO PERSONALITY".
      {"Short77", "/data/opendb.vdb", "", true, "NO PERSONALITY"},
  };
  for (const auto& Case : Cases) {
    const double Key = 46001.5;
    const AnsiString Data = Request(Case.Personality, Case.FileName, Key);
    const TOutcome O = Recover(Data, Case.Default);
    EXPECT_EQ(O.Admitted, Case.Admitted) << Case.Personality << " " << Case.FileName;
    // The key and both names come out for a refused client too, since the database's section is
    // consulted after the key is found.
    EXPECT_EQ(O.Key, Key);
    // The name is reported as sent, while the section is its bare name in capitals:
    // "C:\Data\Clients.VDB" leads to [CLIENTS].
    EXPECT_EQ(O.DbFileName, Case.FileName);
    EXPECT_EQ(O.Personality, Case.SeenAs);
    // The caller's text now holds the plain handshake data.
    EXPECT_EQ(O.Data, TRemoteDb::PersonalityAsTransactionData(AnsiString(Case.Personality)) +
                          TRemoteDb::FileNameAsTransactionData(AnsiString(Case.FileName)));
  }
}

TEST_F(StartupKeyRecovery, FindsNoKeyForStrangersOrShortData) {
  // The second case is a good request cut to 16 bytes: enough for TestConnectionData, but too
  // short here, so it must end like a stranger's.
  const AnsiString Cases[] = {
      Request("Stranger123", "/data/clients.vdb", 46001.5),  // tried by no candidate
      AnsiString(Request("MemberClient1", "c.vdb", 46001.5).View().substr(0, 16)),
      AnsiString(),
  };
  for (const AnsiString& Data : Cases) {
    const TOutcome O = Recover(Data, "HostDefault9");
    EXPECT_FALSE(O.Admitted);
    EXPECT_EQ(O.DbFileName, "No Db Found");
    EXPECT_EQ(O.Key, Sharevault::NonAuthStartupKey);
    EXPECT_EQ(O.Personality, "");
    EXPECT_EQ(O.Data, Data);
  }
}

TEST_F(StartupKeyRecovery, AKeyNotAboveFourIsNotTaken) {
  // The personality is known, so 3.5 is recovered and reported, unlike the stranger's
  // NonAuthStartupKey, but the request is taken no further and its file name is not reported.
  const TOutcome O = Recover(Request("MemberClient1", "clients.vdb", 3.5), "HostDefault9");
  EXPECT_FALSE(O.Admitted);
  EXPECT_EQ(O.DbFileName, "No Db Found");
  EXPECT_EQ(O.Key, 3.5);
}

TEST_F(StartupKeyRecovery, RaisesForADatabaseNotListed) {
  // The personality must be a known one, as the database name is readable only once the key is
  // found. FAIL returns from the test instead of throwing, so the catch does not swallow it.
  try {
    Recover(Request("MemberClient1", "/data/nowhere.vdb", 46001.5), "HostDefault9");
    FAIL() << "admitted to an unlisted database";
  } catch (const Platform::Exception& E) {
    EXPECT_EQ(E.Message(), "RecoverStartupKey::[DATABASES] Database not Known::NOWHERE");
  }
}

TEST_F(StartupKeyRecovery, RefusesWithoutAnAccessRightsFile) {
  // This program has no rights file beside it, and the one SetUp wrote for relayhost must not
  // serve instead.
  Platform::SetProgramPath(Platform::Utf8ToUnicode(Dir.File("otherhost")));
  const TOutcome O = Recover(Request("MemberClient1", "clients.vdb", 46001.5), "HostDefault9");
  EXPECT_FALSE(O.Admitted);
  EXPECT_EQ(O.DbFileName, "No Authorise File::" + Dir.File("otherhost.vsa"));
  EXPECT_EQ(O.Key, Sharevault::NonAuthStartupKey);
}

TEST_F(StartupKeyRecovery, ReadsTheFileAnewOnEveryCall) {
  // One request is refused and then admitted because the rewritten [clients] section lists its
  // personality; rights kept from the first call would fail the second check. Lower-case names and
  // lines without "=" must be read as well.
  const AnsiString Data = Request("OtherClient22", "clients.vdb", 46001.5);
  EXPECT_FALSE(Recover(Data, "HostDefault9").Admitted);
  PlatformTesting::WriteFileBytes(Dir.File("relayhost.vsa"),
                                  "[authorize]\nOtherClient22\n[databases]\nclients\n[clients]\n"
                                  "otherclient22\n");
  EXPECT_TRUE(Recover(Data, "HostDefault9").Admitted);
}

}  // namespace
