/*
 * Checks the value-pair writer and reader, first each one against fixed texts and then the two
 * against each other. The fixed texts pin the exact escaped characters and the pair form the
 * reader picks. The round trips prove only that the reader undoes the writer, so a change made
 * alike in both would still pass them. Wide pairs are turned into an AnsiString before reading,
 * because the reader takes bytes.
 */
#include "Textloom/HttpValuePairs.h"

#include <string>

#include <gtest/gtest.h>

#include "Textloom/TwinCursorTesting.h"

namespace Textloom {
namespace {

using Testing::Bytes;

TEST(HttpValuePairs, WriterEscapesTheValueOnly) {
  EXPECT_EQ(GenerateHTTPTextValuePair(u"city", u"a&b;c#d"), u"&#38;city&#61;a%26b%3Bc%23d");
  EXPECT_EQ(GenerateHTTPTextValuePair(u"", u"x"), u"&#38;");
  EXPECT_EQ(GenerateHTTPTextValuePair(u"n", u""), u"&#38;n&#61;");
  // The '=' stays as it is, because in this form the name ends at "&#61;" and not at '='.
  EXPECT_EQ(GenerateHTTPTextValuePair(u"n", u"1+1=2 100%"), u"&#38;n&#61;1%2B1=2 100%25");
  // U+00E9 is 233, below 255, and stays one character; U+20AC is 8364 and becomes a reference with
  // that decimal code.
  EXPECT_EQ(GenerateHTTPTextValuePair(u"n", u"\u00E9\u20AC"), u"&#38;n&#61;\u00E9%26%238364%3B");
  // An ampersand that a reference or a '#' follows is itself written as a reference.
  EXPECT_EQ(GenerateHTTPTextValuePair(u"n", u"&#"), u"&#38;n&#61;%26%2338%3B%23");
  // The first '&' has another behind it and takes the long form; the last has nothing behind it,
  // so "%26" is enough.
  EXPECT_EQ(GenerateHTTPTextValuePair(u"n", u"&&"), u"&#38;n&#61;%26%2338%3B%26");
}

TEST(HttpValuePairs, ByteFormWritesTheSameText) {
  EXPECT_EQ(CreateHTTPTextValuePair("city", "a&b;c#d"), AnsiString("&#38;city&#61;a%26b%3Bc%23d"));
  // Byte 0xE9 (233) is kept, while 0xFF (255) is the lowest code written as a reference, in byte
  // text too.
  EXPECT_EQ(CreateHTTPTextValuePair("n", Bytes("\xE9\xFF")),
            AnsiString("&#38;n&#61;\xE9%26%23255%3B"));
  EXPECT_EQ(CreateHTTPTextValuePair("", "x"), AnsiString("&#38;"));
}

// The form that matches also decides where the value ends. In "&#38;city=a&b" neither
// "&#38;city&#61;" nor "&city=" occurs, so the third form matches behind the "&#38;", and its
// value stops at the next '&'.
TEST(HttpValuePairs, ReaderFindsEachForm) {
  const struct {
    const char* Name;
    const char* Text;
    UnicodeString Value;
  } Cases[] = {
      {"city", "&#38;zip&#61;1234&#38;city&#61;a%26b%3Bc%23d", u"a&b;c#d"},
      {"zip", "&#38;zip&#61;1234&#38;city&#61;x", u"1234"},
      {"city", "x=1&city=Rome+Centre", u"Rome Centre"},
      {"city", "city=Rome&x=1", u"Rome"},
      {"city", "city=a&b&#38;x&#61;1", u"a&b"},  // plain form, value to the next "&#38;"
      {"city", "&#38;city=a&b", u"a"},           // a "&#38;" at the start: to the next "&"
      {"id", "id=5", u""},                       // names of two characters are never found
      {"city", "&#38;city&#61;", u""},
      {"city", "&#38;city&#61;&#38;zip&#61;1", u""},
      {"city", "town=x", u""},
      // The plain form is found only where a pair starts, never inside a longer name.
      {"city", "velocity=5", u""},
      {"city", "velocity=5&city=Rome", u"Rome"},
      {"city", "/find?city=Rome", u"Rome"},
      {"city", "&#38;velocity=5&#38;city=Rome", u"Rome"},
      {"city", "", u""},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(RecoverHTTPTextValuePair(Case.Name, Case.Text), Case.Value) << Case.Text;
  }
}

TEST(HttpValuePairs, ReaderIgnoresValuesOverTheLimit) {
  // A 'v' needs no escape, so letters and escaped bytes count the same here: 12800 are read in
  // full, and one more empties the value instead of cutting it.
  const std::string AtLimit(MaxHTTPValueLength, 'v');
  EXPECT_EQ(RecoverHTTPTextValuePair("name", Bytes("name=" + AtLimit)).size(), AtLimit.size());
  EXPECT_EQ(RecoverHTTPTextValuePair("name", Bytes("name=" + AtLimit + "v")), u"");
}

TEST(HttpValuePairs, EveryValueComesBack) {
  const UnicodeString Values[] = {
      u"plain",
      u"100% + 50%",
      u"a+b",
      u"%26%23 and %2365%3B",
      u"&#65; stays as written",
      u"&#x41;",
      u"&&&##;;",
      u"&\u20AC&\u00FF&",
      u"Łódź \u20AC5",
      u"\U0001F600",
      u"trailing &",
      u"&",
      u"%",
      u"%41",
      u"#;&",
      UnicodeString(u"nul\0inside", 10),
      u"\u00E9\u00FE\u00FF\u0100",
  };
  for (const UnicodeString& Value : Values) {
    // The tested pair has neighbours on both sides, so a value running too far or ending early
    // shows. The first value is itself "&#38;"; written as "%26%2338%3B%2338%3B" it cannot pass
    // for the start of a pair.
    const UnicodeString Text = u"x=1" + GenerateHTTPTextValuePair(u"first", u"&#38;") +
                               GenerateHTTPTextValuePair(u"value", Value) +
                               GenerateHTTPTextValuePair(u"after", u"z");
    // Characters of 255 and above are references by now, so what is left fits in bytes. U+1F600
    // went out as two references, 55357 and 56832, one for each UTF-16 half.
    const AnsiString Wire(Text);
    ASSERT_FALSE(Wire.IsEmpty());
    EXPECT_EQ(RecoverHTTPTextValuePair("value", Wire), Value) << Platform::UnicodeToUtf8(Text);
    EXPECT_EQ(RecoverHTTPTextValuePair("first", Wire), u"&#38;");
    EXPECT_EQ(RecoverHTTPTextValuePair("after", Wire), u"z");
  }
}

TEST(HttpValuePairs, ByteValuesComeBack) {
  std::string Every;
  // Code is an int so that the loop can end at 256, which a byte counter would never reach.
  for (int Code = 0; Code < 256; ++Code) Every += static_cast<char>(Code);
  const AnsiString Pair = CreateHTTPTextValuePair("bytes", Bytes(Every));
  EXPECT_EQ(AnsiString(RecoverHTTPTextValuePair("bytes", Pair)), Bytes(Every));
}

}  // namespace
}  // namespace Textloom
