/*
 * Checks the array records of TKVPersistFileObject from both sides: the exact bytes its writers
 * produce, and what its readers return or refuse. Object comes from the base fixture, while each
 * test makes its own memory streams and rewinds them before reading back what it wrote. Words
 * appear low byte first in the expected bytes, so 72 2B is the start word 11122, 74 2B is 11124
 * and 68 2B is the end word 11112. The later tests cover the length limits, several records in one
 * stream, and damaged records made by hand.
 */
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Keepsake/KeepsakeTestSupport.h"
#include "Keepsake/StrmArrayTypes.h"
#include "Keepsake/TKVPersistFileObject.h"
#include "Keepsake/TestClasses.h"
#include "Platform/TMemoryStream.h"

namespace Keepsake {
namespace {

using Bytewell::AnsiString;
using KeepsakeTesting::B;
using KeepsakeTesting::Bytes;
using KeepsakeTesting::MessageOf;
using KeepsakeTesting::StreamOf;
using Platform::TMemoryStream;
using Platform::UnicodeString;

class ArrayValues : public KeepsakeTesting::PersistentObjectTest {};

// These bytes are the stored format itself, so a change that makes a case fail also changes what
// existing streams must look like to be read. The date-time case shows the byte order of a double:
// 1.5 has the bits 3FF8000000000000, so F8 3F comes last.
TEST_F(ArrayValues, ArrayRecordsHaveTheirByteLayout) {
  struct TCase {
    const char* Name;
    std::function<void(TKVPersistFileObject&, TMemoryStream&)> Write;
    std::string Expected;
  };
  const TCase Cases[] = {
      {"byte strings ab and empty",
       [](auto& O, auto& S) {
         // Naming the array type selects the overload. The empty string still takes its length
         // Word, 0, and no bytes after it.
         O.WriteStrmStringArray(S, TStrmArrayOfStrings{"ab", ""});
       },
       B({0x72, 0x2B, 2, 0, 2, 0, 'a', 'b', 0, 0, 0x68, 0x2B})},
      {"no byte strings",
       [](auto& O, auto& S) { O.WriteStrmStringArray(S, TStrmArrayOfStrings{}); },
       B({0x72, 0x2B, 0, 0, 0x68, 0x2B})},
      {"text a", [](auto& O, auto& S) { O.WriteStrmStringArray(S, TStrmArrayOfUniStrings{u"a"}); },
       B({0x74, 0x2B, 1, 0, 0x70, 0x2B, 1, 0, 0, 0, 'a', 0x68, 0x2B})},
      {"texts euro and empty",
       [](auto& O, auto& S) {
         // The euro sign U+20AC does not fit in one byte, so its string record has marker 71 2B
         // (11121) and 16-bit units, AC 20. The length 1 counts units, not bytes. The text "a"
         // above is expected with marker 70 2B and a single byte, and the empty text with 71 2B.
         O.WriteStrmStringArray(S, TStrmArrayOfUniStrings{u"\u20AC", u""});
       },
       B({0x74, 0x2B, 2,    0,    0x71, 0x2B, 1, 0, 0,    0,
          0xAC, 0x20, 0x71, 0x2B, 0,    0,    0, 0, 0x68, 0x2B})},
      {"integers 1 and -1",
       [](auto& O, auto& S) {
         O.WriteStrmIntegerArray(S, TStrmArrayOfIntegers{1, -1});
       },
       B({0x72, 0x2B, 2, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x68, 0x2B})},
      {"Booleans True and False",
       [](auto& O, auto& S) {
         O.WriteStrmBooleanArray(S, TStrmArrayOfBoolean{true, false});
       },
       B({0x72, 0x2B, 2, 0, 1, 0, 0x68, 0x2B})},
      {"date-time 1.5",
       [](auto& O, auto& S) { O.WriteStrmDateTimeArray(S, TStrmArrayOfDateTime{1.5}); },
       B({0x72, 0x2B, 1, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0x68, 0x2B})},
      {"rows of 2 and 0 byte strings",
       [](auto& O, auto& S) {
         // Each row is a whole record with its own start and end words inside the outer pair. The
         // empty row takes six bytes, the minimum that the reader's count check assumes for a row.
         O.WriteStrmStringArray(S, TTwoDStrmArrayOfStrings{{"ab", "c"}, {}});
       },
       B({0x72, 0x2B, 2,    0,    0x72, 0x2B, 2, 0, 2,    0,    'a',  'b', 1,
          0,    'c',  0x68, 0x2B, 0x72, 0x2B, 0, 0, 0x68, 0x2B, 0x68, 0x2B})},
      {"a row of one text",
       [](auto& O, auto& S) { O.WriteStrmStringArray(S, TTwoDStrmArrayOfUniStrings{{u"a"}}); },
       B({0x72, 0x2B, 1, 0, 0x74, 0x2B, 1, 0, 0x70, 0x2B, 1, 0, 0, 0, 'a', 0x68, 0x2B, 0x68,
          0x2B})},
  };
  for (const TCase& Case : Cases) {
    TMemoryStream S;
    Case.Write(*Object, S);
    EXPECT_EQ(Bytes(S), Case.Expected) << Case.Name;
  }
}

// 6400 is 0x1900 and still fits the short form, whose length Word is 00 19. One byte more gives
// 0x1901 and the long form, where the length is an Int32, 01 19 00 00, behind a marker.
TEST_F(ArrayValues, ByteStringsSwitchToTheLongFormAbove6400Bytes) {
  const std::string Bytes6400(6400, 'x');
  const std::string Bytes6401(6401, 'y');

  TMemoryStream Short;
  Object->WriteStrmStringArray(Short, TStrmArrayOfStrings{AnsiString(Bytes6400)});
  EXPECT_EQ(Bytes(Short), B({0x72, 0x2B, 1, 0, 0x00, 0x19}) + Bytes6400 + B({0x68, 0x2B}));

  TMemoryStream Long;
  Object->WriteStrmStringArray(Long, TStrmArrayOfStrings{AnsiString(Bytes6401)});
  EXPECT_EQ(Bytes(Long),
            B({0x74, 0x2B, 1, 0, 0x70, 0x2B, 0x01, 0x19, 0, 0}) + Bytes6401 + B({0x68, 0x2B}));

  // One long string puts every string of the array into the long form.
  TMemoryStream Mixed;
  Object->WriteStrmStringArray(Mixed, TStrmArrayOfStrings{"a", AnsiString(Bytes6401)});
  EXPECT_EQ(Bytes(Mixed),
            B({0x74, 0x2B, 2, 0, 0x70, 0x2B, 1, 0, 0, 0, 'a', 0x70, 0x2B, 0x01, 0x19, 0, 0}) +
                Bytes6401 + B({0x68, 0x2B}));
  // Writing left the position at the end. The reader is not told which form was used; it picks it
  // from the start word.
  Mixed.SetPosition(0);
  TStrmArrayOfStrings Read;
  Object->ReadStrmStringArray(Mixed, Read);
  ASSERT_EQ(Read.size(), 2u);
  EXPECT_EQ(Read[0], AnsiString("a"));
  EXPECT_EQ(Read[1].ToStdString(), Bytes6401);
}

TEST_F(ArrayValues, StringArraysStoreTheFirst3201StringsOnly) {
  TStrmArrayOfStrings Strings;
  // Each string is its own index, so finding "3200" at index 3200 proves that the first strings
  // were kept and the last 99 dropped.
  for (int I = 0; I < 3300; ++I) Strings.push_back(AnsiString(std::to_string(I)));
  TMemoryStream S;
  Object->WriteStrmStringArray(S, Strings);
  // 81 0C is 0x0C81, or 3201: the count Word holds the number stored, not the 3300 passed in.
  EXPECT_EQ(Bytes(S).substr(0, 4), B({0x72, 0x2B, 0x81, 0x0C}));
  S.SetPosition(0);
  TStrmArrayOfStrings Read;
  Object->ReadStrmStringArray(S, Read);
  ASSERT_EQ(Read.size(), 3201u);
  EXPECT_EQ(Read[3200], AnsiString("3200"));
  // Ending exactly at the stream's size shows that the reader consumed the end word and nothing
  // was written after it.
  EXPECT_EQ(S.Position(), S.Size());

  TStrmArrayOfUniStrings Texts(3300, u"t");
  TTwoDStrmArrayOfUniStrings Rows(3300, TStrmArrayOfUniStrings{u"r"});
  // One overlong row among 3299 short ones tests both limits at once: the cut in the number of
  // rows and the cut inside a row.
  Rows[0] = Texts;
  TMemoryStream T;
  Object->WriteStrmStringArray(T, Texts);
  // The second record follows the first directly, so it can be read only if the first reader stops
  // right after its own end word.
  Object->WriteStrmStringArray(T, Rows);
  T.SetPosition(0);
  TStrmArrayOfUniStrings ReadTexts;
  TTwoDStrmArrayOfUniStrings ReadRows;
  Object->ReadStrmStringArray(T, ReadTexts);
  Object->ReadStrmStringArray(T, ReadRows);
  EXPECT_EQ(ReadTexts.size(), 3201u);
  ASSERT_EQ(ReadRows.size(), 3201u);
  EXPECT_EQ(ReadRows[0].size(), 3201u);
  EXPECT_EQ(ReadRows[3200], TStrmArrayOfUniStrings{u"r"});
}

TEST_F(ArrayValues, ArraysReadBackAsWritten) {
  const TTwoDStrmArrayOfStrings Rows{{"ab", ""}, {}, {"c"}};
  const TTwoDStrmArrayOfUniStrings TextRows{{u"\u0100x", u"y"}, {}};
  // The lowest value is written as a subtraction because 2147483648, without its sign, does not
  // fit a 32-bit int.
  const TStrmArrayOfIntegers Integers{0, 1, -1, 2147483647, -2147483647 - 1};
  const TStrmArrayOfDateTime Dates{0.0, 45000.25, -1.75};
  const TStrmArrayOfBoolean Booleans{true, false, true};
  TMemoryStream S;
  Object->WriteStrmStringArray(S, Rows);
  Object->WriteStrmStringArray(S, TextRows);
  Object->WriteStrmIntegerArray(S, Integers);
  Object->WriteStrmDateTimeArray(S, Dates);
  Object->WriteStrmBooleanArray(S, Booleans);
  S.SetPosition(0);

  // The targets start with old contents, here and in the seven nines below, to show that a reader
  // replaces the array and its size rather than adding to it.
  TTwoDStrmArrayOfStrings ReadRows{{"old"}};
  TTwoDStrmArrayOfUniStrings ReadTextRows;
  TStrmArrayOfIntegers ReadIntegers{9, 9, 9, 9, 9, 9, 9};
  TStrmArrayOfDateTime ReadDates;
  TStrmArrayOfBoolean ReadBooleans;
  // The reads must follow the order of the writes. Integer, date-time and Boolean records all
  // start with 11122, so the start word cannot tell them apart.
  Object->ReadStrmStringArray(S, ReadRows);
  Object->ReadStrmStringArray(S, ReadTextRows);
  Object->ReadStrmIntegerArray(S, ReadIntegers);
  Object->ReadStrmDateTimeArray(S, ReadDates);
  Object->ReadStrmBooleanArray(S, ReadBooleans);
  EXPECT_EQ(ReadRows, Rows);
  EXPECT_EQ(ReadTextRows, TextRows);
  EXPECT_EQ(ReadIntegers, Integers);
  EXPECT_EQ(ReadDates, Dates);
  EXPECT_EQ(ReadBooleans, Booleans);
  EXPECT_EQ(S.Position(), S.Size());
}

// String arrays are cut at their limit, but number arrays are refused. 65536 is the smallest
// length that fails; cast to a Word it would become 0.
TEST_F(ArrayValues, NumberArraysOfMoreThan65535ItemsAreRefusedWithNothingWritten) {
  const TStrmArrayOfIntegers Integers(65536, 7);
  const TStrmArrayOfDateTime Dates(65536, 1.0);
  const TStrmArrayOfBoolean Booleans(65536, true);
  const std::function<void(TMemoryStream&)> Writers[] = {
      [&](auto& S) { Object->WriteStrmIntegerArray(S, Integers); },
      [&](auto& S) { Object->WriteStrmDateTimeArray(S, Dates); },
      [&](auto& S) { Object->WriteStrmBooleanArray(S, Booleans); },
  };
  for (const auto& Write : Writers) {
    TMemoryStream S;
    EXPECT_EQ(MessageOf([&] { Write(S); }), "OverLength Array on File");
    // The count is checked before the start word is written, so a refused array leaves no half
    // record in the stream.
    EXPECT_EQ(S.Size(), 0);
  }

  // 65535 is the most a count holds, and it reads back whole.
  TMemoryStream S;
  // With this count the reader requires 65535 * 4 + 2 = 262142 more bytes, which the record holds
  // exactly.
  Object->WriteStrmIntegerArray(S, std::span(Integers).first(65535));
  EXPECT_EQ(Bytes(S).substr(0, 4), B({0x72, 0x2B, 0xFF, 0xFF}));
  S.SetPosition(0);
  TStrmArrayOfIntegers Read;
  Object->ReadStrmIntegerArray(S, Read);
  EXPECT_EQ(Read.size(), 65535u);
}

TEST_F(ArrayValues, ReadersRefuseDamagedRecords) {
  TStrmArrayOfStrings Strings{"kept"};
  TStrmArrayOfUniStrings Texts{u"kept"};
  TTwoDStrmArrayOfStrings Rows;
  TTwoDStrmArrayOfUniStrings TextRows;
  TStrmArrayOfIntegers Integers{5};
  TStrmArrayOfDateTime Dates;
  TStrmArrayOfBoolean Booleans;
  using TRead = std::function<void(TMemoryStream&)>;
  // The readers capture the arrays by reference, so the cases share them and a failing case can
  // leave its array changed for the next.
  const TRead ReadStrings = [&](auto& S) { Object->ReadStrmStringArray(S, Strings); };
  const TRead ReadTexts = [&](auto& S) { Object->ReadStrmStringArray(S, Texts); };
  const TRead ReadRows = [&](auto& S) { Object->ReadStrmStringArray(S, Rows); };
  const TRead ReadTextRows = [&](auto& S) { Object->ReadStrmStringArray(S, TextRows); };
  const TRead ReadIntegers = [&](auto& S) { Object->ReadStrmIntegerArray(S, Integers); };
  const TRead ReadDates = [&](auto& S) { Object->ReadStrmDateTimeArray(S, Dates); };
  const TRead ReadBooleans = [&](auto& S) { Object->ReadStrmBooleanArray(S, Booleans); };
  struct TCase {
    const char* Name;
    std::string Record;
    TRead Read;
    const char* Expected;
  };
  // A count of 0 takes the reader straight from the count to the end word, so the two damaged
  // variants below isolate the end and start checks. 67 2B is 11111, the number the messages
  // quote.
  const std::string Empty72 = B({0x72, 0x2B, 0, 0, 0x68, 0x2B});
  const std::string BadEnd72 = B({0x72, 0x2B, 0, 0, 0x67, 0x2B});
  const std::string Start67 = B({0x67, 0x2B, 0, 0, 0x68, 0x2B});
  // The truncation cases stop at two different checks. Three rows need at least 3 * 6 + 2 = 20
  // bytes, but only 8 follow the count, so the count itself is refused. In "string beyond the
  // stream" the count 1 needs 4 bytes and 5 are there, so it passes; the string's own length of
  // 65535 is then refused with 3 bytes left.
  const TCase Cases[] = {
      {"strings start", Start67, ReadStrings,
       "Mis Constructed AnsiString Array Start Reg No= 11111"},
      {"strings end", BadEnd72, ReadStrings, "Mis Constructed Array End Reg No= 11111"},
      {"texts start 72 2B", Empty72, ReadTexts,
       "Mis Constructed Unicode String Array Start Reg No= 11122"},
      {"texts end", B({0x74, 0x2B, 0, 0, 0x67, 0x2B}), ReadTexts,
       "Mis Constructed Unicode Array End Reg No= 11111"},
      {"rows start", Start67, ReadRows,
       "Mis Constructed AnsiString Two D Array Start Reg No= 11111"},
      {"rows end", BadEnd72, ReadRows, "Mis Constructed Two D Array End Reg No= 11111"},
      {"text rows start", Start67, ReadTextRows,
       "Mis Constructed AnsiString Two D Array Start Reg No= 11111"},
      {"text rows end", BadEnd72, ReadTextRows, "Mis Constructed Two D Array End Reg No= 11111"},
      {"integers start", B({0x74, 0x2B, 0, 0, 0x68, 0x2B}), ReadIntegers,
       "Mis Constructed Integer Array Start Reg No= 11124"},
      {"integers end", BadEnd72, ReadIntegers, "Mis Constructed Array End Reg No= 11111"},
      {"dates start", Start67, ReadDates, "Mis Constructed DateTime Array Start Reg No= 11111"},
      {"dates end", BadEnd72, ReadDates, "Mis Constructed Array End Reg No= 11111"},
      {"Booleans start", Start67, ReadBooleans,
       "Mis Constructed Boolean Array Start Reg No= 11111"},
      {"Booleans end", BadEnd72, ReadBooleans, "Mis Constructed Array End Reg No= 11111"},
      {"strings count beyond the stream", B({0x72, 0x2B, 0xFF, 0xFF, 0x68, 0x2B}), ReadStrings,
       "Truncated Record on File"},
      {"string beyond the stream", B({0x72, 0x2B, 1, 0, 0xFF, 0xFF, 'a', 0x68, 0x2B}), ReadStrings,
       "Truncated Record on File"},
      {"long string beyond the stream",
       B({0x74, 0x2B, 1, 0, 0x70, 0x2B, 0x00, 0x10, 0x00, 0x00, 'a', 0x68, 0x2B}), ReadStrings,
       "Truncated Record on File"},
      {"rows count beyond the stream", B({0x72, 0x2B, 3, 0}) + Empty72 + B({0x68, 0x2B}), ReadRows,
       "Truncated Record on File"},
      {"integers count beyond the stream", B({0x72, 0x2B, 2, 0, 1, 0, 0, 0, 0x68, 0x2B}),
       ReadIntegers, "Truncated Record on File"},
      {"dates count beyond the stream", B({0x72, 0x2B, 0xFF, 0xFF, 0x68, 0x2B}), ReadDates,
       "Truncated Record on File"},
  };
  for (const TCase& Case : Cases) {
    auto S = StreamOf(Case.Record);
    EXPECT_EQ(MessageOf([&] { Case.Read(*S); }), Case.Expected) << Case.Name;
  }
  // A wrong start word or a count the stream cannot hold leaves the array untouched.
  Texts = {u"kept"};
  // Both arrays need fresh contents, because the bad-end cases above emptied them: a reader sizes
  // the array from the count before it reaches the end word.
  Integers = {5};
  EXPECT_NE(MessageOf([&] { ReadTexts(*StreamOf(Empty72)); }), "(nothing raised)");
  // Two integers need 2 * 4 + 2 = 10 bytes and only 2 remain, so the refusal comes before the
  // array is resized.
  EXPECT_NE(MessageOf([&] {
              ReadIntegers(*StreamOf(B({0x72, 0x2B, 2, 0, 0x68, 0x2B})));
            }),
            "(nothing raised)");
  EXPECT_EQ(Texts, TStrmArrayOfUniStrings{u"kept"});
  EXPECT_EQ(Integers, TStrmArrayOfIntegers{5});

  // The byte-string reader takes the short form that the text reader refuses.
  auto S = StreamOf(B({0x72, 0x2B, 1, 0, 1, 0, 'z', 0x68, 0x2B}));
  // Strings still holds one empty string from the last failing strings case, and this read
  // replaces it.
  Object->ReadStrmStringArray(*S, Strings);
  EXPECT_EQ(Strings, TStrmArrayOfStrings{"z"});
}

}  // namespace
}  // namespace Keepsake
