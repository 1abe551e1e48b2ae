// The maintenance program and its helpers given arguments they must refuse, each in an empty
// folder of its own: what they say, their exit code, and no file made or changed.

#include <string>

#include <gtest/gtest.h>

#include "PlatformTesting/BadArguments.h"

namespace {

using PlatformTesting::ExpectRefused;
using PlatformTesting::TBadArguments;

// Without these the window has no display to open on.
const std::vector<std::string> NoDisplay{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

// Each row takes the program one check further. Words that Qt doesn't know, and a "-style" with
// nothing after it, end in CheckQtOptions with 2, before the display is looked at. "-reverse"
// passes that check because it takes no value, so it reaches the display check and ends with 1.
// "-platform nosuchplatform" skips the display check, and Qt's fatal message then goes through the
// handler that ends the program with 1.
TEST(StowbenchArguments, TheWindowSaysWhatIsMissingOrUnknownInsteadOfAborting) {
  // A row gives the arguments, a text the program must say and its exit code, then where needed
  // the variables to set, those to take away and the files to put in the folder first.
  for (const TBadArguments& Case : {
           TBadArguments{{"--bogus"}, "stowbench: unknown option --bogus", 2},
           TBadArguments{{"-bogus"}, "stowbench: unknown option -bogus", 2},
           TBadArguments{{"Stock.VDB"}, "stowbench: takes no arguments, not 'Stock.VDB'", 2},
           TBadArguments{{"-style"}, "stowbench: -style wants a value", 2},
           TBadArguments{{}, "stowbench: no display", 1, {}, NoDisplay},
           TBadArguments{{"-reverse"}, "stowbench: no display", 1, {}, NoDisplay},
           // A display named but not there: Qt's own fatal message, then the end.
           TBadArguments{{},
                         "no Qt platform plugin could be initialized",
                         1,
                         {{"DISPLAY", ":7919"}},
                         NoDisplay},
           TBadArguments{{"-platform", "nosuchplatform"},
                         "stowbench: Could not find the Qt platform plugin",
                         1,
                         {},
                         NoDisplay},
       })
    ExpectRefused(KV_STOWBENCH, Case);
}

TEST(StowbenchArguments, ThePictureNeedsADatabase) {
  for (const TBadArguments& Case : {
           TBadArguments{{"--bogus"}, "stowbench_picture: unknown option --bogus", 2},
           TBadArguments{{}, "DATABASE is required", 2},
           TBadArguments{{"Stock.VDB", "out.png"}, "Stock.VDB", 2},
           TBadArguments{{"Notes.VDB", "out.png"},
                         "stowbench_picture: Notes.VDB is not a database's data file",
                         1,
                         {},
                         {},
                         {{"Notes.VDB", "a text, not a database\n"}}},
           TBadArguments{{"Empty.VDB", "out.png"},
                         "stowbench_picture: Empty.VDB is not a database's data file",
                         1,
                         {},
                         {},
                         {{"Empty.VDB", ""}}},
       })
    ExpectRefused(KV_STOWBENCH_PICTURE, Case);
}

// Usage errors give 2, a database that can't be packed 3. "Stock.VDB" loses its ending before the
// reader sees it, so the message names Stock.vdb.
TEST(StowbenchArguments, PackAndFixtureNameWhatIsWrong) {
  for (const TBadArguments& Case : {
           TBadArguments{{"--bogus"}, "stowbench_pack: unknown option --bogus", 2},
           TBadArguments{{"--bogus", "Stock"}, "stowbench_pack: unknown option --bogus", 2},
           TBadArguments{{}, "BASE is required", 2},
           TBadArguments{{"Stock"}, "not packed: ", 3},
           // The data file names the database as the base name does.
           TBadArguments{{"Stock.VDB"}, "/Stock.vdb\" does not exist", 3},
           TBadArguments{{"db/Stock.vdb"}, "/db/Stock.vdb\" does not exist", 3},
       })
    ExpectRefused(KV_STOWBENCH_PACK, Case);
  // One name of 300 bytes is over the 255 that common Linux file systems allow, so making the
  // folder fails.
  const std::string Long(300, 'n');
  for (const TBadArguments& Case : {
           TBadArguments{{"--bogus"}, "stowbench_fixture: unknown option --bogus", 2},
           TBadArguments{{"--bogus", "demo"}, "stowbench_fixture: unknown option --bogus", 2},
           TBadArguments{{}, "FOLDER is required", 2},
           TBadArguments{{Long}, "stowbench_fixture: the folder " + Long + " cannot be made: ", 2},
           TBadArguments{{Long}, Long + ": File name too long", 2},
           TBadArguments{{"plain/demo"},
                         "the folder plain/demo cannot be made: plain: Not a directory",
                         2,
                         {},
                         {},
                         {{"plain", "a file, not a folder"}}},
       })
    ExpectRefused(KV_STOWBENCH_FIXTURE, Case);
}

}  // namespace
