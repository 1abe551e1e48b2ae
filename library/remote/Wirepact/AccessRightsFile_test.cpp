/*
 * Feeds small ini texts to the access-rights reader and checks which sections and keys come out,
 * how names are matched, and that a file on disk goes through the same reading.
 */
#include "Wirepact/AccessRightsFile.h"

#include <string>

#include <gtest/gtest.h>

#include "PlatformTesting/TempDir.h"

namespace {

using namespace std::string_literals;
using Wirepact::AnsiString;
using Wirepact::TAccessRightsFile;

std::vector<std::string> KeysOf(const TAccessRightsFile& Rights, const char* Section) {
  std::vector<std::string> Keys;
  for (const AnsiString& K : Rights.SectionKeys(AnsiString(Section)))
    Keys.push_back(K.ToStdString());
  return Keys;
}

TEST(AccessRightsFile, ReadsKeysInFileOrderAsWritten) {
  const TAccessRightsFile Rights = TAccessRightsFile::Parse(
      "\xEF\xBB\xBF"
      "Stray=before any section\r\n"
      "[Authorize]\r\n"
      "  Mixed.Case Client = anything\r\n"
      "; a comment=not a key\r\n"
      "\r\n"
      "second client\n"
      "=no name\n"
      "[ DATABASES ]\n"
      "clients=1\n"
      "[authorize]\n"
      "ignored=a repeated section counts once, first\n"
      "[Empty]\n"s);
  // The first [Authorize] keeps two keys: the stray line comes before any section, the comment and
  // the nameless line give no key, and the later [authorize] is skipped with its line.
  EXPECT_EQ(KeysOf(Rights, "AUTHORIZE"),
            (std::vector<std::string>{"Mixed.Case Client", "second client"}));
  EXPECT_EQ(KeysOf(Rights, "databases"), (std::vector<std::string>{"clients"}));
  // To SectionKeys an empty section and a missing one look the same.
  EXPECT_TRUE(KeysOf(Rights, "EMPTY").empty());
  EXPECT_TRUE(KeysOf(Rights, "MISSING").empty());
}

TEST(AccessRightsFile, MatchesSectionAndKeyNamesWithoutRegardToCase) {
  const TAccessRightsFile Rights = TAccessRightsFile::Parse("[Clients]\nallow all=\nMember_1=x\n");
  const struct {
    const char* Section;
    const char* Key;
    bool Has;
  } Cases[] = {
      {"CLIENTS", "ALLOW ALL", true}, {"clients", "member_1", true}, {"CLIENTS", "MEMBER_2", false},
      {"CLIENT", "ALLOW ALL", false}, {"CLIENTS", "", false},
  };
  // The last two rows show that a prefix of a section's name does not match and that an empty key
  // is not found.
  for (const auto& Case : Cases)
    EXPECT_EQ(Rights.HasKey(AnsiString(Case.Section), AnsiString(Case.Key)), Case.Has)
        << Case.Section << "/" << Case.Key;
}

TEST(AccessRightsFile, LoadsFromAFile) {
  PlatformTesting::TTempDir Dir;
  PlatformTesting::WriteFileBytes(Dir.File("host.vsa"), "[DATABASES]\nCLIENTS=\n");
  const TAccessRightsFile Rights =
      TAccessRightsFile::LoadFromFile(Platform::Utf8ToUnicode(Dir.File("host.vsa")));
  EXPECT_TRUE(Rights.HasKey(AnsiString("DATABASES"), AnsiString("CLIENTS")));
}

}  // namespace
