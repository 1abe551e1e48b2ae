#include "Pickwell/TokenRoutines.h"

#include <string>

#include <gtest/gtest.h>

namespace Pickwell {
namespace {

TEST(TokenRoutines, GetTokenMk3TakesTheLeadingTokenOff) {
  struct TCase {
    std::string S, Separators, StopChars, Token, Rest;
  };
  const TCase Cases[] = {
      {"ab,cd", ",", ";", "ab", "cd"},
      {"ab;cd", ",", ";", "ab", ";cd"},    // a stop character stays in front
      {" ab , cd", ",", ";", "ab", "cd"},  // both trimmed
      {"abc", ",", ";", "abc", ""},
      {"", ",", ";", "", ""},
      {",x", ",", ";", "", "x"},
      {";x", ",", ";", "", ";x"},
      {"a b c", " ", "", "a", "b c"},
      {"a,b", "", "", "a,b", ""},    // no sets: all of S is the token
      {"a,b", ",", ",", "a", ",b"},  // in both sets: the stop wins
      {std::string("a\0b,c", 5), ",", "", std::string("a\0b", 3), "c"},
      {"\t\x01x\x7F y\x20,", ",", "", "x\x7F y", ""},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.S);
    AnsiString S(std::string_view(Case.S));
    const AnsiString Token = GetTokenMk3(S, AnsiString(std::string_view(Case.Separators)),
                                         AnsiString(std::string_view(Case.StopChars)));
    EXPECT_EQ(Token.ToStdString(), Case.Token);
    EXPECT_EQ(S.ToStdString(), Case.Rest);
  }
}

TEST(TokenRoutines, GetTokenMk3LeavesCopiesOfTheInputAlone) {
  AnsiString S = "ab,cd";
  const AnsiString Copy = S;  // shares the buffer
  EXPECT_EQ(GetTokenMk3(S, ",", "").ToStdString(), "ab");
  EXPECT_EQ(Copy.ToStdString(), "ab,cd");
}

TEST(TokenRoutines, AnsiLastCharIsACursorOnTheLastByte) {
  AnsiString S = "abc";
  const PAnsiChar Last = AnsiLastChar(S);
  ASSERT_FALSE(Last.IsNil());
  EXPECT_EQ(Last[0], 'c');
  EXPECT_EQ(Last.GetLength(), 1);
  S = "";  // the cursor keeps the buffer alive
  EXPECT_EQ(Last.StrPas(), u"c");
  EXPECT_TRUE(AnsiLastChar(AnsiString()).IsNil());
}

}  // namespace
}  // namespace Pickwell
