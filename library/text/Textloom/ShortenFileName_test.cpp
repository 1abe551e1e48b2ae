#include "Textloom/ShortenFileName.h"

#include <gtest/gtest.h>

namespace Textloom {
namespace {

struct TShortenCase {
  const char16_t* Path;
  int MaxLength;
  const char16_t* Expected;
};

void Check(const TShortenCase& Case) {
  EXPECT_EQ(ShortenFileName(Case.Path, Case.MaxLength), Case.Expected)
      << Platform::UnicodeToUtf8(Case.Path) << " / " << Case.MaxLength;
}

TEST(ShortenFileName, TakesFoldersOutOfTheMiddle) {
  for (const TShortenCase& Case : {
           TShortenCase{u"/Program Files/Some Vendor/Some App/Sub/file.txt", 28,
                        u"/Program Files/..../file.txt"},
           TShortenCase{
               u"/Program Files/Some Vendor/Some App/Sub/file.txt", 40,
               u"/Program Files/Some Ve...../Sub/file.txt"},  // a part cut short: five stops
           TShortenCase{u"C:\\Program Files\\Some Vendor\\Some App\\Sub\\file.txt", 30,
                        u"C:\\....\\Some App\\Sub\\file.txt"},
       }) {
    Check(Case);
  }
}

TEST(ShortenFileName, APathThatFitsIsUnchanged) {
  for (const TShortenCase& Case : {
           TShortenCase{u"/a/b/c.txt", 10, u"/a/b/c.txt"},
           TShortenCase{u"/a/b/c.txt", 100, u"/a/b/c.txt"},
           TShortenCase{u"", 0, u""},
       }) {
    Check(Case);
  }
}

TEST(ShortenFileName, KeepsTheNetworkPrefixWhole) {
  const UnicodeString Result =
      ShortenFileName(u"\\\\server\\share\\folder one\\folder two\\report.doc", 32);
  EXPECT_EQ(Result.substr(0, 2), u"\\\\");
  EXPECT_LE(Result.size(), 32u);
  EXPECT_NE(Result.find(u"...."), UnicodeString::npos);
  EXPECT_EQ(Result.substr(Result.size() - 10), u"report.doc");
}

TEST(ShortenFileName, ShortensTheEndsWhenTheMiddleIsNotEnough) {
  // One long file name: nothing in the middle and no folder before it.
  const UnicodeString Name(60, u'n');
  const UnicodeString Short = ShortenFileName(Name, 30);
  EXPECT_LE(Short.size(), 30u);
  // Two parts: the folder before the file name is the first part.
  const UnicodeString TwoParts = ShortenFileName(u"/averyveryverylongfoldername/file.txt", 20);
  EXPECT_LE(TwoParts.size(), 20u);
  EXPECT_NE(TwoParts.find(u"file.txt"), UnicodeString::npos);
}

TEST(ShortenFileName, TheFileNameGivesUpWhatTheFoldersCannot) {
  // The folders give what they have and the path is still too long: half the first folder
  // goes, and the file name gives up the rest from its start, at least its first character,
  // where the separator after the marker stands.
  for (const TShortenCase& Case : {
           TShortenCase{u"/abcdef/x/filename12.txt", 23, u"/abc...../ilename12.txt"},
           TShortenCase{u"\\\\fileserver\\share\\department\\team\\archive\\old\\document.txt", 23,
                        u"\\\\file.....\\ocument.txt"},
           TShortenCase{u"\\\\fileserver\\share\\department\\team\\archive\\old\\document.txt", 20,
                        u"\\\\file......ment.txt"},
       }) {
    Check(Case);
  }
}

TEST(ShortenFileName, AResultCanBeOneOverTheMaximum) {
  // The excess makes room for a marker of four full stops and one separator; a marker of five
  // (after a part cut short) or the separator put back in front of the path is not counted,
  // and the result is then one character longer than the maximum.
  for (const TShortenCase& Case : {
           TShortenCase{u"/Program Files/Some Vendor/Some App/Sub/file.txt", 27,
                        u"/Program Files/..../file.txt"},
           TShortenCase{u"/a/bb/ccc/dddd/eeeee/ffffff/ggggggg.txt", 18, u"/a/..../ggggggg.txt"},
           TShortenCase{u"\\\\fileserver\\share\\department\\team\\archive\\old\\document.txt", 24,
                        u"\\\\files.....\\document.txt"},
       }) {
    Check(Case);
  }
}

TEST(ShortenFileName, EveryResultIsAtMostOneOverOrThePathUnchanged) {
  // From the shortest maximum that still holds a marker and its separator up to the length.
  for (const UnicodeString Path : {
           u"\\\\fileserver\\share\\department\\team\\archive\\old\\document.txt",
           u"/abcdef/x/filename12.txt",
           u"/Program Files/Some Vendor/Some App/Sub/file.txt",
           u"C:\\Program Files\\Some Vendor\\Some App\\Sub\\file.txt",
           u"/a/bb/ccc/dddd/eeeee/ffffff/ggggggg.txt",
           u"averyveryverylongfoldername/file.txt",
       }) {
    for (int MaxLength = 6; MaxLength <= static_cast<int>(Path.size()); ++MaxLength) {
      const UnicodeString Result = ShortenFileName(Path, MaxLength);
      if (Result == Path) continue;
      EXPECT_LE(Result.size(), static_cast<std::size_t>(MaxLength) + 1)
          << Platform::UnicodeToUtf8(Path) << " / " << MaxLength << " gives "
          << Platform::UnicodeToUtf8(Result);
    }
  }
}

TEST(ShortenFileName, GivesUpOnPathsThatCannotBeShortEnough) {
  for (const TShortenCase& Case : {
           TShortenCase{u"/ab/cd/ef.txt", 12, u"/ab/cd/ef.txt"},
           TShortenCase{u"/ab/cd/ef.txt", 3, u"/....."},  // everything goes, down to the marker
           TShortenCase{u"/ab/cd/ef.txt", -5, u"/ab/cd/ef.txt"},
           TShortenCase{u"///", 1, u"///"},
           TShortenCase{u"   ", 1, u"   "},
       }) {
    Check(Case);
  }
}

}  // namespace
}  // namespace Textloom
