/*
 * Pins down how the byte string is built from literals, bytes and UTF-16 text, and how it joins,
 * cuts, compares, searches and renders its contents. The tests share no state; each builds its own
 * strings. Many of them watch which holders of an array see a change: SetData writes through to
 * copies, while appending, Delete and SetStrLength leave the copies as they were. Where zero bytes
 * or values above 127 matter, contents are mostly compared as byte vectors through BytesOf.
 */
#include "Bytewell/AnsiString.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Bytewell/BytewellTestSupport.h"
#include "Bytewell/CopyMemory.h"
#include "Bytewell/PAnsiChar.h"
#include "Platform/Exception.h"

namespace Bytewell {
namespace {

using BytewellTesting::Bytes;
using BytewellTesting::ExpectRaises;

// Goes by the view's length, so zero bytes inside count, and the conversion to Byte brings 200
// back as 200 even where char is signed.
std::vector<Byte> BytesOf(const AnsiString& S) {
  const std::string_view V = S.View();
  return std::vector<Byte>(V.begin(), V.end());
}

TEST(AnsiString, BuildsFromLiteralsBytesAndText) {
  const AnsiString A = "abc";
  EXPECT_EQ(A.GetLength(), 3);
  EXPECT_EQ(A.View(), "abc");
  EXPECT_EQ(A.ToStdString(), std::string("abc"));
  EXPECT_STREQ(A.CStr(), "abc");
  EXPECT_EQ(AnsiString({97, 98, 99}), A);
  EXPECT_EQ(AnsiString(u"abc"), A);
  // The view brings its own length of 3, so the zero in the middle is content and not an end.
  EXPECT_EQ(AnsiString(std::string_view("a\0b", 3)).GetLength(), 3);
  EXPECT_EQ(AnsiString(static_cast<const char*>(nullptr)).GetLength(), 0);
  EXPECT_EQ(AnsiString('x'), "x");
  EXPECT_EQ(AnsiString(Byte{200}), AnsiString{200});
}

TEST(AnsiString, KeepsATrailingZeroAfterItsBytes) {
  AnsiString S = "ab";
  EXPECT_EQ(S.Pointer()[2], 0);
  S.SetStrLength(5);
  EXPECT_EQ(BytesOf(S), (std::vector<Byte>{97, 98, 0, 0, 0}));
  EXPECT_EQ(S.Pointer()[5], 0);
  S.SetData(4, 'z');
  // The cut must write a new terminator at index 1, where the b stood.
  S.SetStrLength(1);
  EXPECT_EQ(S, "a");
  EXPECT_EQ(S.Pointer()[1], 0);
  S.SetStrLength(0);
  EXPECT_TRUE(S.IsEmpty());
  EXPECT_EQ(S.Pointer(), nullptr);
  S.SetStrLength(-3);
  EXPECT_EQ(S.GetLength(), 0);
}

TEST(AnsiString, EmptyStringEdges) {
  const AnsiString E;
  EXPECT_EQ(E.GetLength(), 0);
  EXPECT_EQ(E.LastChar(), -1);
  EXPECT_EQ(E.High(), -1);
  EXPECT_EQ(E.Low(), 0);
  EXPECT_TRUE(E.IsBlank());
  EXPECT_EQ(E.Pointer(), nullptr);
  EXPECT_STREQ(E.CStr(), "");
  EXPECT_EQ(E.UnCompressedToUnicode(), u"");
  EXPECT_EQ(E, NullAnsiString);
  EXPECT_EQ(E, "");
  EXPECT_EQ(AnsiString(u""), E);
}

TEST(AnsiString, TextToBytesGivesEmptyWhenAUnitIsAbove255) {
  EXPECT_EQ(BytesOf(AnsiString(u"abc")), (std::vector<Byte>{97, 98, 99}));
  // The unit that does not fit stands last, first and in the middle: no fitting part before or
  // after it is kept.
  for (const UnicodeString& Text :
       {UnicodeString(u"ab\u0100"), UnicodeString(u"\u0100ab"), UnicodeString(u"a\u0100b")}) {
    EXPECT_TRUE(AnsiString(Text).IsEmpty());
  }
  AnsiString S = "keep";
  S.CompressedUnicode(u"x\u20AC");
  EXPECT_TRUE(S.IsEmpty());
  S.SetASString(u"\u00FF");
  EXPECT_EQ(S, AnsiString{255});
}

TEST(AnsiString, SingleUnitsAndJoinsTakeTheLowByteWithoutTheEmptinessRule) {
  // 0x0100 has the low byte 0 and 0x0141 the low byte 0x41, so each gives one byte where a whole
  // text would give an empty string.
  EXPECT_EQ(BytesOf(AnsiString(u'\u0100')), (std::vector<Byte>{0}));
  EXPECT_EQ(BytesOf(UnicodeString(u"\u0100") + AnsiString("a")), (std::vector<Byte>{0, 97}));
  EXPECT_EQ(BytesOf(AnsiString("a") + UnicodeString(u"\u0141")), (std::vector<Byte>{97, 0x41}));
}

TEST(AnsiString, BytesToTextAndBackAreLossless) {
  const AnsiString S = Bytes({0, 200, 255});
  const UnicodeString Text = S;
  EXPECT_EQ(Text, (UnicodeString{u'\0', u'\u00C8', u'\u00FF'}));
  EXPECT_EQ(S.ASString(), Text);
  EXPECT_EQ(AnsiString(Text), S);
  std::vector<Byte> All;
  for (int B = 0; B < 256; ++B) All.push_back(static_cast<Byte>(B));
  EXPECT_EQ(BytesOf(AnsiString(UnicodeString(Bytes(All)))), All);
}

TEST(AnsiString, JoinsKeepLeftThenRightAndMayJoinWithItself) {
  AnsiString S = "ab";
  EXPECT_EQ(S + S, "abab");
  // Source and target are the same string, so the bytes must be read before its array is given up.
  S = S + S;
  EXPECT_EQ(S, "abab");
  S += S;
  EXPECT_EQ(S, "abababab");
  EXPECT_EQ(AnsiString() + AnsiString(), "");
  EXPECT_TRUE((AnsiString() + AnsiString()).IsEmpty());
  EXPECT_EQ(AnsiString("a") + Byte{0} + "b", Bytes({97, 0, 98}));
  AnsiString Built;
  Built += 'x';
  Built += AnsiChar('y');
  EXPECT_EQ(Built, "xy");
}

// Appending may grow an array that nobody else holds, but never one that a copy or a cursor
// still reads: they keep their length, bytes and terminator.
TEST(AnsiString, AppendingLeavesEveryOtherHolderAsItWas) {
  AnsiString A = "ab";
  const AnsiString Copy = A;
  // Three holders read the bytes of "ab" now, so the first append must give A an array of its own.
  const PAnsiChar Cursor(A);
  A += 'c';
  A += AnsiString("de");
  EXPECT_EQ(A, "abcde");
  EXPECT_EQ(A.Pointer()[5], 0);
  EXPECT_EQ(Copy, "ab");
  EXPECT_EQ(Copy.Pointer()[2], 0);
  EXPECT_EQ(Cursor.AStrPas(), "ab");
  A.SetData(0, 'X');
  EXPECT_EQ(Copy, "ab");

  AnsiString Built;
  AnsiString Snapshot;
  std::string Expected;
  for (int I = 0; I < 1000; ++I) {
    Built += static_cast<Byte>('a' + I % 26);
    Expected += static_cast<char>('a' + I % 26);
    if (I == 500) Snapshot = Built;
  }
  EXPECT_EQ(Built.View(), Expected);
  EXPECT_EQ(Built.Pointer()[1000], 0);
  EXPECT_EQ(Snapshot.View(), Expected.substr(0, 501));
  EXPECT_EQ(Snapshot.Pointer()[501], 0);

  // Grown by appending, an array usually has room left; a copy or a cursor holding it must
  // still keep it as it was. Every length up to 40 meets arrays with and without room.
  for (int Length = 1; Length <= 40; ++Length) {
    AnsiString Grown;
    for (int I = 0; I < Length; ++I) Grown += 'g';
    const AnsiString Held = Grown;
    const PAnsiChar HeldCursor(Grown);
    Grown += 'h';
    const std::string Before(static_cast<std::size_t>(Length), 'g');
    EXPECT_EQ(Held.View(), Before) << Length;
    // An append into spare room would leave Held's length alone but put the h on its terminator,
    // at index Length.
    EXPECT_EQ(Held.Pointer()[Length], 0) << Length;
    EXPECT_EQ(HeldCursor.AStrPas().View(), Before) << Length;
    EXPECT_EQ(Grown.View(), Before + "h") << Length;
  }

  // Bytes cut off earlier do not come back when the string grows again.
  AnsiString Shrunk = "abcdef";
  Shrunk.SetStrLength(2);
  // The x goes to index 2 and the zero to index 3; index 4 held the e before the cut and must now
  // hold the terminator.
  Shrunk += 'x';
  Shrunk += Byte{0};
  EXPECT_EQ(BytesOf(Shrunk), (std::vector<Byte>{97, 98, 120, 0}));
  EXPECT_EQ(Shrunk.Pointer()[4], 0);
}

TEST(AnsiString, SubtractRemovesTheFirstOccurrence) {
  EXPECT_EQ(AnsiString("abcabc") - AnsiString("bc"), "aabc");
  EXPECT_EQ(AnsiString("abc") - AnsiString("x"), "abc");
  EXPECT_EQ(AnsiString("abc") - AnsiString(), "abc");
  // The left operand and its copies keep their bytes.
  const AnsiString Left = "abcabc";
  const AnsiString Copy = Left;
  const AnsiString Result = Left - AnsiString("a");
  EXPECT_EQ(Result, "bcabc");
  EXPECT_EQ(Left, "abcabc");
  EXPECT_EQ(Copy, "abcabc");
}

TEST(AnsiString, DeleteTable) {
  struct Case {
    int Index, Count;
    const char* Expected;
  };
  // Index counts from 0 and Count is clipped to what is left; an Index outside or a Count below 1
  // changes nothing. With Index 1 and Count 2147483647 the sum does not fit an int, so the
  // clipping may not rest on Index + Count.
  for (const Case& C :
       {Case{1, 1, "ac"}, Case{1, 5, "a"}, Case{2, 1, "ab"}, Case{3, 1, "abc"}, Case{-1, 1, "abc"},
        Case{0, 0, "abc"}, Case{0, -2, "abc"}, Case{0, 3, ""}, Case{1, 2147483647, "a"}}) {
    AnsiString S = "abc";
    S.Delete(C.Index, C.Count);
    EXPECT_EQ(S, C.Expected) << C.Index << "," << C.Count;
  }
}

TEST(AnsiString, DeleteLeavesCopiesAsTheyWere) {
  AnsiString A = "abc";
  const AnsiString B = A;
  A.Delete(0, 1);
  EXPECT_EQ(A, "bc");
  EXPECT_EQ(B, "abc");
  EXPECT_EQ(B.Pointer()[3], 0);
}

TEST(AnsiString, CopiesShareTheirBytesUntilMadeUnique) {
  AnsiString A = "abc";
  AnsiString B = A;
  // SetData does not separate the copies: A changes with B. Call UniqueString first, as for C
  // below, when only one string is to change.
  B.SetData(1, 'X');
  EXPECT_EQ(A, "aXc");
  AnsiString C = A;
  C.UniqueString();
  C.SetData(0, 'Z');
  EXPECT_EQ(A, "aXc");
  EXPECT_EQ(C, "ZXc");
  // Setting a length gives the string its own array first.
  AnsiString D = A;
  D.SetStrLength(2);
  D.SetData(0, 'Q');
  EXPECT_EQ(A, "aXc");
  EXPECT_EQ(D, "QX");
}

TEST(AnsiString, IndexedAccessOutsideTheStringIsHarmless) {
  AnsiString S = "abc";
  const AnsiChar Inside = S.GetData(1);
  EXPECT_EQ(Inside, 'b');
  EXPECT_EQ(Inside.FPtr, S.Pointer() + 1);
  EXPECT_EQ(S[2], 'c');
  // Index 3 is where the terminator stands, but it counts as outside: reads give 0 without an
  // address, and writes are dropped so that the terminator stays zero.
  EXPECT_EQ(S.GetData(3), 0);
  EXPECT_EQ(S.GetData(3).FPtr, nullptr);
  EXPECT_EQ(S.GetData(-1), 0);
  S.SetData(-1, 'x');
  S.SetData(3, 'x');
  EXPECT_EQ(S, "abc");
  EXPECT_EQ(S.Pointer()[3], 0);
  EXPECT_EQ(S.OffsetPointer(0), S.Pointer());
  EXPECT_EQ(S.OffsetPointer(2), S.Pointer() + 2);
  EXPECT_EQ(S.OffsetPointer(3), nullptr);
  EXPECT_EQ(S.OffsetPointer(-1), nullptr);
  EXPECT_EQ(S.LastChar(), 2);
  EXPECT_EQ(S.High(), 2);
}

TEST(AnsiString, RawUtf16BytesRoundTrip) {
  AnsiString S;
  S.UnicodeAsAnsi(u"AB");
  EXPECT_EQ(BytesOf(S), (std::vector<Byte>{65, 0, 66, 0}));
  EXPECT_EQ(S.RecoverFullUnicode(), u"AB");
  // The fifth byte makes no whole unit and is dropped.
  EXPECT_EQ(Bytes({65, 0, 66, 0, 67}).RecoverFullUnicode(), u"AB");
  S.UnicodeAsAnsi(u"\u20AC\U0001F600");
  // U+1F600 is the surrogate pair D83D, DE00 in UTF-16, so it takes four bytes, each unit low byte
  // first.
  EXPECT_EQ(BytesOf(S), (std::vector<Byte>{0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE}));
  EXPECT_EQ(S.RecoverFullUnicode(), u"\u20AC\U0001F600");
  S.UnicodeAsAnsi(u"");
  EXPECT_TRUE(S.IsEmpty());
}

TEST(AnsiString, RawUtf16BytesShareTheCopyLimit) {
  AnsiString S = "keep";
  // 100000 units of two bytes meet the limit of 200000 bytes exactly; one unit more asks for
  // 200002 and raises before T is touched.
  S.UnicodeAsAnsi(UnicodeString(100000, u'x'));
  EXPECT_EQ(S.GetLength(), 200000);
  EXPECT_EQ(S.RecoverFullUnicode().size(), 100000u);
  AnsiString T = "keep";
  ExpectRaises([&] { T.UnicodeAsAnsi(UnicodeString(100001, u'x')); },
               "CopyMemory Length exceeeded 200002");
  EXPECT_EQ(T, "keep");
  // The limit is applied to the whole length: dropping the odd byte first would leave 200000,
  // which passes.
  const AnsiString Long(std::string(200001, 'x'));
  ExpectRaises([&] { (void)Long.RecoverFullUnicode(); }, "CopyMemory Length exceeeded 200001");
}

TEST(AnsiString, CaseChangesTouchOnlyAsciiLetters) {
  // 123 and 91 follow z and Z directly and test the upper edge of each range; 228 and 196 are the
  // two cases of one letter in Latin-1 and still stay as they are.
  const AnsiString Lower = Bytes({97, 228, 122, 123});
  const AnsiString Upper = Bytes({65, 196, 90, 91});
  EXPECT_EQ(BytesOf(Lower.UpperCase()), (std::vector<Byte>{65, 228, 90, 123}));
  EXPECT_EQ(BytesOf(Upper.LowerCase()), (std::vector<Byte>{97, 196, 122, 91}));
  // New strings: the originals and their copies keep their bytes.
  EXPECT_EQ(BytesOf(Lower), (std::vector<Byte>{97, 228, 122, 123}));
  EXPECT_TRUE(AnsiString().UpperCase().IsEmpty());
}

TEST(AnsiString, IsBlankTable) {
  // The high bit is ignored: 160 is 32 + 128 and blank, 161 is 33 + 128 and not. Control bytes and
  // 127 are blank too.
  EXPECT_TRUE(Bytes({32, 9, 160}).IsBlank());
  EXPECT_TRUE(Bytes({0, 127, 31}).IsBlank());
  EXPECT_FALSE(Bytes({32, 161}).IsBlank());
  EXPECT_FALSE(Bytes({33}).IsBlank());
  EXPECT_FALSE(Bytes({126}).IsBlank());
}

TEST(AnsiString, AsStringValuesRendersBytesReadably) {
  // 193 is 128 + 65, so A in angle brackets; 138 is 128 + 10, shown as the hex of the whole byte
  // and the control letter of its low seven bits, J being 64 + 10.
  EXPECT_EQ(Bytes({65, 10, 193, 138, 0, 127}).AsStringValues(), u"A[0A](^J)<A><[8A](^J)>[00][7F]");
  EXPECT_EQ(AnsiString().AsStringValues(), u"");
  EXPECT_EQ(Bytes({255, 128, 160}).AsStringValues(), u"<[FF]><[80]>< >");
  // Only the first 1000 bytes are rendered, and nothing marks the cut.
  const AnsiString Long(std::string(1000, 'a') + std::string(500, 'b'));
  EXPECT_EQ(Long.AsStringValues(), UnicodeString(1000, u'a'));
}

TEST(AnsiString, EqualityAndOrder) {
  EXPECT_EQ(AnsiString("abc"), AnsiString("abc"));
  EXPECT_NE(AnsiString("abc"), AnsiString("ab"));
  EXPECT_NE(AnsiString("abc"), AnsiString("abd"));
  EXPECT_EQ(AnsiString(), AnsiString(""));
  EXPECT_EQ(Bytes({97, 0}), Bytes({97, 0}));
  EXPECT_NE(Bytes({97, 0}), AnsiString("a"));
  // Plain byte order of unsigned bytes; equal strings are neither greater nor less.
  EXPECT_LT(AnsiString("ab"), AnsiString("b"));
  EXPECT_LT(AnsiString("ab"), AnsiString("abc"));
  // As a signed char 200 would be -56 and sort before z, which is 122.
  EXPECT_LT(AnsiString("z"), AnsiString{200});
  EXPECT_FALSE(AnsiString("ab") < AnsiString("ab"));
  EXPECT_FALSE(AnsiString("ab") > AnsiString("ab"));
  EXPECT_GE(AnsiString("ab"), AnsiString("ab"));
  EXPECT_LE(AnsiString(), AnsiString("a"));
  EXPECT_GT(AnsiString("ba"), AnsiString("ab"));
}

TEST(AnsiString, PosFindsTheFirstOccurrence) {
  // Positions count from 1, so 0 is free to mean not found; an empty search text is not found
  // either.
  EXPECT_EQ(Pos("bc", "abcbc"), 2);
  EXPECT_EQ(Pos("x", "abcbc"), 0);
  EXPECT_EQ(Pos("", "abcbc"), 0);
  EXPECT_EQ(Pos("a", ""), 0);
  EXPECT_EQ(Pos("abcbc", "abcbc"), 1);
  EXPECT_EQ(Pos("abcbcd", "abcbc"), 0);
  EXPECT_EQ(Pos(Bytes({0, 200}), Bytes({1, 0, 200})), 2);
}

TEST(AnsiString, AnsiLastCharIsTheFirstZeroByteInside) {
  // The terminator behind the last byte does not count; only a zero inside the length does.
  EXPECT_EQ(AnsiString("abc").AnsiLastChar(), nullptr);
  EXPECT_EQ(AnsiString().AnsiLastChar(), nullptr);
  const AnsiString S = Bytes({97, 0, 98, 0});
  EXPECT_EQ(S.AnsiLastChar(), S.Pointer() + 1);
}

TEST(AnsiString, ConversionToAPointerIsTheFirstByte) {
  const AnsiString S = "ab";
  EXPECT_EQ(S.Pointer(), S.OffsetPointer(0));
  EXPECT_EQ(S.GetData(0).FPtr, S.Pointer());
  EXPECT_EQ(static_cast<Byte*>(S.GetData(0)), S.Pointer());
}

}  // namespace
}  // namespace Bytewell
