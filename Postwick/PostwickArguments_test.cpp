// The sender given arguments it must refuse, in an empty folder of its own: what it says, its
// exit code, and no file made.

#include <gtest/gtest.h>

#include "PlatformTesting/BadArguments.h"
#include "Postwick/SendJobs.h"

namespace {

using PlatformTesting::TBadArguments;

TEST(PostwickArguments, NamesWhatIsWrongAndMakesNoDatabase) {
  for (const TBadArguments& Case : {
           TBadArguments{{"--bogus"}, "Postwick: unknown option --bogus", Postwick::CannotOpen},
           TBadArguments{
               {"--bogus", "Mail.VDB"}, "Postwick: unknown option --bogus", Postwick::CannotOpen},
           TBadArguments{{}, "DATABASE is required", Postwick::CannotOpen},
           TBadArguments{{"Mail.VDB", "More.VDB"}, "More.VDB", Postwick::CannotOpen},
           TBadArguments{{"Mail.VDB"}, "Postwick: cannot open Mail.VDB", Postwick::CannotOpen},
       })
    PlatformTesting::ExpectRefused(POSTWICK_PROGRAM, Case);
}

}  // namespace
