/*
 * Checks joining, folding, resolving and cleaning of paths, mostly as tables of input and expected
 * text. The inputs are plain strings that need not exist on disk. The current folder matters in
 * just one test, which asks the platform for it instead of fixing a value. Joining and direct
 * folding are tested apart because they treat a ".." above the start of a relative path
 * differently: the join leaves it in place, the direct fold goes to the root.
 */
#include "Textloom/FilePaths.h"

#include <gtest/gtest.h>

#include "Platform/FileServices.h"

namespace Textloom {
namespace {

// For FileRelativePathBuild, Folder holds the base folder.
struct TJoinCase {
  const char16_t* Folder;
  const char16_t* Name;
  const char16_t* Expected;
};

TEST(ConcatToFullFileName, JoinsWithOneSeparator) {
  // The slash is chosen only when Folder has no backslash and one of the two texts has a slash. An
  // empty Name still lets the folder itself be folded, as the last case shows.
  for (const TJoinCase& Case : {
           TJoinCase{u"C:\\data", u"file.txt", u"C:\\data\\file.txt"},
           TJoinCase{u"C:\\data\\", u"\\file.txt", u"C:\\data\\file.txt"},
           TJoinCase{u"home/me/", u"/f.txt", u"home/me/f.txt"},
           TJoinCase{u"home/me", u"/f.txt", u"home/me/f.txt"},
           TJoinCase{u"home/me/", u"f.txt", u"home/me/f.txt"},
           TJoinCase{u"home/me", u"a\\b.txt", u"home/me/a/b.txt"},
           TJoinCase{u"data", u"sub/f.txt", u"data/sub/f.txt"},
           TJoinCase{u"data", u"f.txt", u"data\\f.txt"},  // no slash anywhere: the backslash
           TJoinCase{u"/any", u"D:\\x.txt", u"D:\\x.txt"},
           TJoinCase{u"/any", u"\\\\server\\x.txt", u"\\\\server\\x.txt"},
           TJoinCase{u"", u"name.txt", u"name.txt"},
           TJoinCase{u"/data/", u"", u"/data/"},
           TJoinCase{u"C:\\a\\..\\b", u"", u"C:\\b"},
       }) {
    EXPECT_EQ(ConcatToFullFileName(Case.Folder, Case.Name), Case.Expected)
        << Platform::UnicodeToUtf8(Case.Folder) << " + " << Platform::UnicodeToUtf8(Case.Name);
  }
}

TEST(ConcatToFullFileName, KeepsLongNamesWhole) {
  const UnicodeString Long(150, u'n');
  EXPECT_EQ(ConcatToFullFileName(u"/data/", u"/" + Long), u"/data/" + Long);
  // This takes the folding route: "/data/a/../" loses "a", and the name is joined again to
  // "/data/". All 150 characters have to survive both joins.
  EXPECT_EQ(ConcatToFullFileName(u"/data/a", u"../" + Long), u"/data/" + Long);
}

TEST(ConcatToFullFileName, FoldsDotSteps) {
  // "/home" with "../../c.txt" first drops "home", leaving "/../c.txt". No folder is left before
  // that "..", so the root separator and "c.txt" remain.
  for (const TJoinCase& Case : {
           TJoinCase{u"home/a/b", u"../c.txt", u"home/a/c.txt"},
           TJoinCase{u"home/a", u"./c.txt", u"home/a/c.txt"},
           TJoinCase{u"/home/a/b", u"../../c.txt", u"/home/c.txt"},
           TJoinCase{u"/home", u"../../c.txt", u"/c.txt"},  // an absolute path stays at the root
           TJoinCase{u"C:\\a\\b", u"..\\c.txt", u"C:\\a\\c.txt"},
       }) {
    EXPECT_EQ(ConcatToFullFileName(Case.Folder, Case.Name), Case.Expected)
        << Platform::UnicodeToUtf8(Case.Folder) << " + " << Platform::UnicodeToUtf8(Case.Name);
  }
}

TEST(ConcatToFullFileName, NeverPutsARelativePathAtTheRoot) {
  // The fold is undone as a whole: "x/a/../../b" would end as "/b", so the joined text comes back
  // with both steps, although the first alone could be folded. "C:" has no separator before it and
  // counts as a relative start here.
  for (const TJoinCase& Case : {
           TJoinCase{u"a", u"../b", u"a/../b"},
           TJoinCase{u"x/a", u"../../b", u"x/a/../../b"},
           TJoinCase{u"..", u"../b", u"../../b"},
           TJoinCase{u"C:\\a", u"..\\..\\b", u"C:\\a\\..\\..\\b"},
       }) {
    EXPECT_EQ(ConcatToFullFileName(Case.Folder, Case.Name), Case.Expected)
        << Platform::UnicodeToUtf8(Case.Folder) << " + " << Platform::UnicodeToUtf8(Case.Name);
  }
}

TEST(FoldUpDirectory, FoldsOneStepPerCall) {
  struct TCase {
    const char16_t* Path;
    WideChar Separator;
    const char16_t* Expected;
  };
  // A ".." fold sends the rest through the join again, which folds further steps, so
  // "/p/q/r/../../s" ends as "/p/s". A "." fold just cuts its own step out, so the second one in
  // "x/./y/./z" stays.
  for (const TCase& Case : {
           TCase{u"a/../b", u'/', u"/b"},  // asked for directly: the fold goes to the root
           TCase{u"x/./y/./z", u'/', u"x/y/./z"},
           TCase{u"/p/q/../r", u'/', u"/p/r"},
           TCase{u"/p/q/r/../../s", u'/', u"/p/s"},
           TCase{u"/p/../q/./r", u'/', u"/q/r"},  // the join after ".." folds the "." too
           TCase{u"C:\\x\\..\\y", u'\\', u"C:\\y"},
           TCase{u"a/../b", u'\\', u"a/../b"},  // not a step of this separator
           TCase{u"plain", u'/', u"plain"},
           TCase{u"", u'/', u""},
       }) {
    EXPECT_EQ(FoldUpDirectory(Case.Path, Case.Separator), Case.Expected)
        << Platform::UnicodeToUtf8(Case.Path);
  }
}

TEST(FileRelativePathBuild, ResolvesRelativeNamesAgainstTheBase) {
  // The base loses one folder for each leading "../": "/data/sub" becomes "/data" and then "/".
  // Cutting at the root changes nothing, so surplus steps are dropped.
  for (const TJoinCase& Case : {
           TJoinCase{u"/data/sub/", u"../f.txt", u"/data/f.txt"},
           TJoinCase{u"/data/sub", u"../../f.txt", u"/f.txt"},
           TJoinCase{u"/data", u"../../../f.txt", u"/f.txt"},  // stops at the root
           TJoinCase{u"/", u"./f.txt", u"/f.txt"},
           TJoinCase{u"/data", u"./f.txt", u"/data/f.txt"},
           TJoinCase{u"/data", u"f.txt", u"/data/f.txt"},
           TJoinCase{u"/data/", u"sub/f.txt", u"/data/sub/f.txt"},
       }) {
    EXPECT_EQ(FileRelativePathBuild(Case.Folder, Case.Name), Case.Expected)
        << Platform::UnicodeToUtf8(Case.Folder) << " + " << Platform::UnicodeToUtf8(Case.Name);
  }
  const UnicodeString Long(150, u'n');
  EXPECT_EQ(FileRelativePathBuild(u"/data/sub", u"../" + Long), u"/data/" + Long);
}

TEST(FileRelativePathBuild, ARelativeBaseIsTakenFromTheCurrentFolder) {
  // The expected value is computed, since it depends on the folder the test runs in. "../" removes
  // "sub", which leaves the expanded "base".
  const UnicodeString Current = Platform::ExpandFileName(u"base");
  EXPECT_EQ(FileRelativePathBuild(u"base/sub", u"../f.txt"), Current + u"/f.txt");
  // A name that is not relative keeps the base as given.
  EXPECT_EQ(FileRelativePathBuild(u"base", u"f.txt"), u"base\\f.txt");
}

TEST(FileNameFriendly, ReplacesEveryCharacterOutsideTheSafeSet) {
  EXPECT_EQ(FileNameFriendly(u"my file:1.txt", u'_'), u"my_file_1.txt");
  EXPECT_EQ(FileNameFriendly(u" a", u'-'), u"-a");
  EXPECT_EQ(FileNameFriendly(u"Az09-._", u'x'), u"Az09-._");
  // The accented letter is one UTF-16 unit and becomes one replacement character.
  EXPECT_EQ(FileNameFriendly(u"a/b\\c\u00E9", u'_'), u"a_b_c_");
  EXPECT_EQ(FileNameFriendly(u"", u'_'), u"");
}

TEST(ExtractFileNameWeb, TakesTheTextAfterTheLastDelimiter) {
  struct TCase {
    const char16_t* Text;
    const char16_t* Expected;
  };
  // The last delimiter of whatever kind counts: '=' wins over the earlier '/' and '?', and a text
  // ending in '/' gives nothing.
  for (const TCase& Case :
       {TCase{u"dir/page?id=7", u"7"}, TCase{u"c:name", u"name"}, TCase{u"name", u"name"},
        TCase{u"a\\b", u"b"}, TCase{u"http://host/", u""}, TCase{u"", u""}}) {
    EXPECT_EQ(ExtractFileNameWeb(Case.Text), Case.Expected) << Platform::UnicodeToUtf8(Case.Text);
  }
}

}  // namespace
}  // namespace Textloom
