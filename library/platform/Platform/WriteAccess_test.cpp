/*
 * Compares the text of WhyNotWritable with what real files of known modes should give. Each case
 * is asked in a child process after it has dropped its privileges, and the child reports through
 * its exit code; a last check asks from the test process itself.
 */
#include "Platform/WriteAccess.h"

#include <string>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "PlatformTesting/ChildProcess.h"
#include "PlatformTesting/TempDir.h"
#include "PlatformTesting/Unprivileged.h"

namespace Platform {
namespace {

std::string UserNamed(uid_t Id) {
  const passwd* Entry = ::getpwuid(Id);
  return Entry != nullptr ? Entry->pw_name : std::to_string(Id);
}

std::string GroupNamed(gid_t Id) {
  const group* Entry = ::getgrgid(Id);
  return Entry != nullptr ? Entry->gr_name : std::to_string(Id);
}

// Asked by a process that is no superuser (a superuser may write any file): a file of others
// that only they may write is named with its permissions and owners, and the user asking.
TEST(WriteAccess, AFileThisUserMayNotWriteIsNamedWithItsPermissions) {
  PlatformTesting::TTempDir Dir;
  // Users other than the owner must be able to enter the folder, or the files' own modes would not
  // decide the answer.
  ASSERT_EQ(::chmod(Dir.Path().c_str(), 0755), 0);
  PlatformTesting::WriteFileBytes(Dir.File("open"), "");
  PlatformTesting::WriteFileBytes(Dir.File("kept"), "");
  // The modes are set explicitly because those given at creation depend on the umask.
  ASSERT_EQ(::chmod(Dir.File("open").c_str(), 0666), 0);
  ASSERT_EQ(::chmod(Dir.File("kept").c_str(), 0444), 0);
  // Started as root, the children ask as UnprivilegedId; otherwise they ask as the user running
  // the test.
  const std::string Asker =
      UserNamed(::geteuid() == 0 ? PlatformTesting::UnprivilegedId : ::geteuid());
  struct TCase {
    std::string Name;
    std::string Why;
  } const Cases[] = {
      {"open", ""},
      {"kept", Dir.File("kept") + ": Permission denied (-r--r--r-- " + UserNamed(::geteuid()) +
                   " " + GroupNamed(::getegid()) + "; this process runs as " + Asker + ")"},
      {"missing", Dir.File("missing") + ": No such file or directory"},
      {"", Dir.Path() + "/: Permission denied (drwxr-xr-x " + UserNamed(::geteuid()) + " " +
               GroupNamed(::getegid()) + "; this process runs as " + Asker + ")"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Exit code 0 means the text matched, 1 that it differed and 2 that the change of user failed.
    // The change stays in the child, so the next case starts from the parent's unchanged identity.
    PlatformTesting::TChildProcess Child([&](PlatformTesting::TChildProcess&) {
      if (!PlatformTesting::DropToUnprivilegedUser()) return 2;
      return WhyNotWritable(Utf8ToUnicode(Dir.File(Case.Name))) == Case.Why ? 0 : 1;
    });
    EXPECT_EQ(Child.Wait(), 0);
  }
  EXPECT_EQ(WhyNotWritable(Utf8ToUnicode(Dir.File("open"))), "");
}

}  // namespace
}  // namespace Platform
