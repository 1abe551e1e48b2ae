#include "Textloom/TagParameters.h"

#include <gtest/gtest.h>

namespace Textloom {
namespace {

TEST(TagParameters, ValuesInTheirOwnCase) {
  const struct {
    const char* Tag;
    const char* Name;
    const char* Value;
  } Cases[] = {
      {"a href='Page.htm' class=x", "HREF", "Page.htm"},
      {"a href='Page.htm' class=x", "class", "x"},
      {"a href='Page.htm' subclass=y", "class", ""},
      {"a title='page' href='PAGE'", "href", "PAGE"},
      {"img src = \"My Pic.png\" alt=x", "src", "My Pic.png"},
      {"a\nhref=\"x\"", "href", "x"},
      {"a href=\"x\"class='Y'", "class", "Y"},
      {"a href='' class='x'", "href", ""},
      {"a href='unclosed", "href", "unclosed"},
      {"a href=", "href", ""},
      {"a href", "href", ""},
      {"a href='", "href", "'"},
      {"src=top", "src", "top"},
      {"a b=1", "b", ""},  // names of one character are never looked for
      {"", "href", ""},
      {"a hrefx=1 href=2", "href", "2"},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(RecoverTagParameter(Case.Tag, Case.Name), AnsiString(Case.Value))
        << Case.Tag << " / " << Case.Name;
  }
}

TEST(TagParameters, ANameHoldingAByteZeroIsReadUpToIt) {
  // Only "href" of the name is looked for: a hit inside a longer word at the very end of the
  // tag must step over those four bytes, not over the whole name.
  const AnsiString Name(std::string_view("href\0longer", 11));
  EXPECT_EQ(RecoverTagParameter("a xhref", Name), AnsiString());
  EXPECT_EQ(RecoverTagParameter("a xhref href=v", Name), AnsiString());
}

}  // namespace
}  // namespace Textloom
