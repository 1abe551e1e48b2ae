/*
 * Checks the reading of a raw buffer within a stated capacity, and the cutting of a number after
 * the first colon of a text, each against a table of cases.
 */
#include "Textloom/PAnsiChrAsString.h"

#include <string_view>

#include <gtest/gtest.h>

#include "Textloom/ColonNumber.h"

namespace Textloom {
namespace {

TEST(PAnsiChrAsString, ReadsNoFurtherThanTheCapacity) {
  const char Terminated[8] = {'P', 'o', 'r', 't', 0, 'x', 'y', 'z'};
  // No zero byte anywhere: a scan must stop at the end of the buffer.
  const char Unterminated[4] = {'a', 'b', 'c', 'd'};
  struct TCase {
    const void* Pointer;
    int Length;
    std::size_t Capacity;
    AnsiString Expected;
  };
  // A zero byte ends the text only when Length is negative: 6 takes "Port", the zero and the x,
  // while 100 is held to the 8 bytes of the buffer.
  for (const TCase& Case : {
           TCase{Terminated, -1, sizeof Terminated, "Port"},
           TCase{Terminated, 6, sizeof Terminated, AnsiString(std::string_view("Port\0x", 6))},
           TCase{Terminated, 100, sizeof Terminated,
                 AnsiString(std::string_view(Terminated, sizeof Terminated))},
           TCase{Unterminated, -1, sizeof Unterminated, "abcd"},
           TCase{Unterminated, -5, 2, "ab"},
           TCase{Terminated, 0, sizeof Terminated, ""},
           TCase{Terminated, -1, 0, ""},
           TCase{nullptr, -1, 10, ""},
           TCase{nullptr, 3, 10, ""},
       }) {
    EXPECT_EQ(PAnsiChrAsString(Case.Pointer, Case.Length, Case.Capacity), Case.Expected)
        << Case.Length << " " << Case.Capacity;
  }
}

TEST(CutColonNumber, TakesTheNumberAfterTheFirstColon) {
  struct TCase {
    AnsiString Text;
    int Expected;
    AnsiString Left;
  };
  // Whatever follows the first colon is cut off even when it is no number: "host:80:90" gives 0
  // and leaves "host". In the last case the 99 characters read are 98 zeros and the 1, hence 1 and
  // not 12.
  for (const TCase& Case : {
           TCase{"Port:8080", 8080, "Port"},
           TCase{"NoColon", 0, "NoColon"},
           TCase{"host:80:90", 0, "host"},
           TCase{"host:8080x", 0, "host"},
           TCase{":42", 42, ""},
           TCase{"host:", 0, "host"},
           TCase{"host:-7", -7, "host"},
           // Only 99 characters are read: this number's 100th digit is cut off.
           TCase{AnsiString("h:") + AnsiString(std::string(98, '0')) + "12", 1, "h"},
       }) {
    // The call shortens its argument in place, so it gets a copy and the case keeps the full text
    // for the failure message.
    AnsiString Text = Case.Text;
    EXPECT_EQ(CutColonNumber(Text), Case.Expected) << Case.Text.ToStdString();
    EXPECT_EQ(Text, Case.Left);
  }
}

}  // namespace
}  // namespace Textloom
