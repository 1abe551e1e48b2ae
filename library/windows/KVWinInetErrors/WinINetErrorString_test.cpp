/*
 * Checks the error texts from one table: the code with its own wording, the fallback inside the
 * range and the empty text outside it.
 */
#include "KVWinInetErrors/WinINetErrorString.h"

#include <gtest/gtest.h>

namespace KVWinInetErrors {
namespace {

TEST(WinINetErrorString, NamesTheConnectFailureAndAsksForTheRestOfTheRange) {
  struct TCase {
    int Code;
    AnsiString Expected;
  };
  // 12000 and 12175 pin the inclusive ends, 11999 and 12176 their outer neighbours; -12029 shows
  // that the sign counts.
  for (const TCase& Case : {
           TCase{12029, "The attempt to connect to the server failed."},
           TCase{12002, "Add Error To WinINetErrorString:12002"},
           TCase{12000, "Add Error To WinINetErrorString:12000"},
           TCase{12175, "Add Error To WinINetErrorString:12175"},
           TCase{11999, ""},
           TCase{12176, ""},
           TCase{404, ""},
           TCase{0, ""},
           TCase{-12029, ""},
       }) {
    // The streamed code tells which row failed, since the rows share this line.
    EXPECT_EQ(WinINetErrorString(Case.Code), Case.Expected) << Case.Code;
  }
}

}  // namespace
}  // namespace KVWinInetErrors
