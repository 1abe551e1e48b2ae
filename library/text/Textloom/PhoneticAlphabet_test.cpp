/*
 * Checks the words for digits and letters in both cases, and the empty result for other bytes.
 */
#include "Textloom/PhoneticAlphabet.h"

#include <gtest/gtest.h>

namespace Textloom {
namespace {

TEST(PhonicForChar, DigitsAndLettersOfEitherCaseHaveWords) {
  struct TCase {
    char C;
    const char* Word;
  };
  // "@" and "[" are the ASCII neighbours of "A" and "Z", so they test both ends of the range.
  for (const TCase& Case :
       {TCase{'q', "Quebec"}, TCase{'Q', "Quebec"}, TCase{'7', "Seven"}, TCase{'0', "Zero"},
        TCase{'s', "Siera"}, TCase{'X', "Xray"}, TCase{'y', "Yankie"}, TCase{'a', "Alpha"},
        TCase{'Z', "Zulu"}, TCase{'-', ""}, TCase{' ', ""}, TCase{'@', ""}, TCase{'[', ""}}) {
    EXPECT_EQ(PhonicForChar(Case.C).ToStdString(), Case.Word) << Case.C;
  }
  EXPECT_TRUE(PhonicForChar(Bytewell::AnsiChar(0xC1)).IsEmpty());
}

}  // namespace
}  // namespace Textloom
