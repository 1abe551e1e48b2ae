/*
 * Exercises a cursor over zero-terminated bytes, from construction and length through searching,
 * splitting, copying, writing, arithmetic, comparison and joining. Each case builds its own
 * cursors, so the cases share no state and run in any order. Many cursors start from a temporary
 * AnsiString that is gone after the statement, so those cases rest on the cursor keeping the bytes
 * alive. Cursors over char arrays and vectors read the local memory itself. Search results are
 * checked by subtracting the starting cursor, which gives the offset of the match.
 */
#include "Bytewell/PAnsiChar.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Bytewell/ByteText.h"
#include "Bytewell/BytewellTestSupport.h"

namespace Bytewell {
namespace {

using BytewellTesting::Bytes;

TEST(PAnsiChar, CursorsFromStringsAndAddresses) {
  EXPECT_TRUE(PAnsiChar(AnsiString()).IsNil());
  char Zero[] = {0, 0};
  // A plain pointer to an empty text becomes nil, while AtAddress keeps the very same address as a
  // non-nil cursor of length 0.
  EXPECT_TRUE(PAnsiChar(Zero).IsNil());
  EXPECT_TRUE(PAnsiChar(static_cast<const char*>(nullptr)).IsNil());
  const PAnsiChar Exact = PAnsiChar::AtAddress(Zero);
  EXPECT_FALSE(Exact.IsNil());
  EXPECT_EQ(Exact.Address(), reinterpret_cast<Byte*>(Zero));
  EXPECT_EQ(Exact.GetLength(), 0);
  char Text[] = "abc";
  PAnsiChar Raw = Text;
  EXPECT_EQ(Raw.Address(), reinterpret_cast<Byte*>(Text));
  EXPECT_EQ(Raw.GetLength(), 3);
  EXPECT_TRUE(Raw.GetTempString().View() == "abc");
  // U+0100 does not fit in one byte, and the whole conversion is expected to give nil, not just
  // the "a".
  EXPECT_TRUE(PAnsiChar(UnicodeString(u"a\u0100")).IsNil());
  EXPECT_EQ(PAnsiChar(UnicodeString(u"xy")).AStrPas(), "xy");
}

TEST(PAnsiChar, KeepsItsStringAlive) {
  auto Owner = std::make_unique<AnsiString>("hello");
  const PAnsiChar P = *Owner;
  // Destroying the owner first makes the reads below depend on P alone; a cursor holding a bare
  // address would read freed memory.
  Owner.reset();
  EXPECT_EQ(P.AStrPas(), "hello");
  EXPECT_EQ(P.StrPas(), u"hello");
  EXPECT_EQ(UnicodeString(P), u"hello");
  EXPECT_EQ(AnsiString(P), "hello");
}

TEST(PAnsiChar, LengthStopsAtTheTerminator) {
  PAnsiChar P = AnsiString("abc");
  EXPECT_EQ(PAnsiChar().GetLength(), 0);
  EXPECT_EQ(P.GetLength(), 3);
  ++P;
  EXPECT_EQ(P.GetLength(), 2);
  Inc(P);
  EXPECT_EQ(P.Length(), 1);
  // The count ends at the inner 0, giving 1 although the string holds three bytes.
  EXPECT_EQ(StrLen(Bytes({97, 0, 98})), 1);
}

TEST(PAnsiChar, LengthOfRawMemoryWithoutAZeroIsCapped) {
  // No byte is 0, so only the cap ends the scan; the 10 spare bytes keep the cap inside the
  // vector.
  std::vector<Byte> Memory(MaxLenPAnsiChar + 10, 'x');
  EXPECT_EQ(PAnsiChar(Memory.data()).GetLength(), MaxLenPAnsiChar);
}

TEST(PAnsiChar, StrScanFindsAByteBeforeTheTerminator) {
  PAnsiChar P = AnsiString("abc");
  EXPECT_EQ(P.StrScan('c') - P, 2);
  // A cursor moved to "c" still carries the whole string, not the tail it points at.
  EXPECT_EQ(P.StrScan('c').GetTempString(), P.GetTempString());
  EXPECT_TRUE(P.StrScan('x').IsNil());
  // Unlike strchr, a search for 0 does not find the terminator.
  EXPECT_TRUE(P.StrScan(0).IsNil());
  EXPECT_TRUE(PAnsiChar().StrScan('a').IsNil());
  EXPECT_EQ(StrScan(P, 'b') - P, 1);
}

TEST(PAnsiChar, StrPosFindsTheFirstOccurrence) {
  const PAnsiChar P = AnsiString("abcde");
  EXPECT_EQ(StrPos(P, AnsiString("cd")) - P, 2);
  EXPECT_TRUE(StrPos(P, AnsiString("ce")).IsNil());
  // Unlike strstr, an empty pattern matches nowhere.
  EXPECT_TRUE(StrPos(P, AnsiString()).IsNil());
  EXPECT_TRUE(StrPos(PAnsiChar(), AnsiString("a")).IsNil());
  EXPECT_TRUE(StrPos(P, AnsiString("def")).IsNil());
  EXPECT_EQ(StrPos(P, AnsiString("abcde")), P);
}

TEST(PAnsiChar, SepStrgWalksSeparatedPieces) {
  PAnsiChar P = AnsiString("a--b--");
  EXPECT_EQ(P.SepStrg("--"), u"a");
  EXPECT_EQ(P.SepStrg("--"), u"b");
  ASSERT_FALSE(P.IsNil());
  EXPECT_EQ(P.GetData(0), 0);
  const PAnsiChar AtEnd = P;
  // After a trailing separator the cursor rests on the terminator, and further calls return ""
  // without moving it. A loop that waits only for nil would never end on "a--b--".
  EXPECT_EQ(P.SepStrg("--"), u"");
  EXPECT_EQ(P, AtEnd);
  PAnsiChar Q = AnsiString("x;y");
  EXPECT_EQ(Q.SepStrg("|"), u"x;y");
  EXPECT_TRUE(Q.IsNil());
  PAnsiChar R = AnsiString("x;y");
  // An empty separator acts like one that is not found: the whole rest is returned and the cursor
  // becomes nil.
  EXPECT_EQ(R.SepStrg(AnsiString()), u"x;y");
  EXPECT_TRUE(R.IsNil());
  PAnsiChar N;
  EXPECT_EQ(N.SepStrg(";"), u"");
  EXPECT_TRUE(N.IsNil());
}

TEST(PAnsiChar, FieldSepSkipsLeadingSeparators) {
  PAnsiChar P = AnsiString(",,a,,b");
  EXPECT_EQ(P.FieldSep(','), u"a");
  EXPECT_EQ(P.FieldSep(','), u"b");
  EXPECT_TRUE(P.IsNil());
  PAnsiChar Q = AnsiString("a,");
  EXPECT_EQ(Q.FieldSep(','), u"a");
  EXPECT_FALSE(Q.IsNil());
  // Here the cursor on the terminator does turn nil, where SepStrg would leave it in place.
  EXPECT_EQ(Q.FieldSep(','), u"");
  EXPECT_TRUE(Q.IsNil());
  PAnsiChar R = AnsiString("a,b");
  EXPECT_EQ(R.FieldSep(AnsiChar()), u"");
  EXPECT_EQ(R.AStrPas(), "a,b");
}

TEST(PAnsiChar, CopyTable) {
  const PAnsiChar P = AnsiString("abc");
  EXPECT_EQ(P.Copy(1, 2, true), "bc");
  // A count of -1 takes everything up to the terminator.
  EXPECT_EQ(P.Copy(0, -1, true), "abc");
  const PAnsiChar Q = Bytes({97, 98, 0, 120});  // the buffer's own 0 follows the x
  // With false, inner zeros are copied too: 97, 98, 0, 120 and the closing 0 make five bytes. With
  // true, the copy ends at index 2.
  EXPECT_EQ(Q.Copy(0, 5, false), Bytes({97, 98, 0, 120, 0}));
  EXPECT_EQ(Q.Copy(0, 5, true), "ab");
  EXPECT_EQ(PAnsiChar().Copy(0, 3, false), "");
  EXPECT_EQ(PAnsiChar::AtAddress(Q.Address() + 2).Copy(0, 2, true), "");
}

TEST(PAnsiChar, ReadsAndWritesStayInsideTheKeptBuffer) {
  PAnsiChar P = AnsiString("ab");
  // Of the 100 bytes asked for, only the two characters and the terminator exist; starting at 1
  // leaves two.
  EXPECT_EQ(P.Copy(0, 100, false), Bytes({97, 98, 0}));
  EXPECT_EQ(P.Copy(1, 100, false), Bytes({98, 0}));
  EXPECT_EQ(P.GetData(5), 0);
  EXPECT_EQ(P.GetData(5).FPtr, nullptr);
  P.SetData(3, 'x');  // past the terminator: nothing
  EXPECT_EQ((P + 10).GetLength(), 0);
  EXPECT_EQ((P - 1).GetLength(), 0);
  EXPECT_EQ(P.GetTempString(), "ab");
}

TEST(PAnsiChar, WritesThroughACursorChangeTheSharedString) {
  AnsiString S = "abc";
  const AnsiString Copy = S;
  // The change is made in place without separating the buffer first, so Copy changes although only
  // S is passed.
  StrUpper(S);
  EXPECT_EQ(S, "ABC");
  EXPECT_EQ(Copy, "ABC");
  EXPECT_EQ(PAnsiChar(S).StrLower(), PAnsiChar(S));
  EXPECT_EQ(S, "abc");
  PAnsiChar(S).SetData(1, 'X');
  EXPECT_EQ(S, "aXc");
  EXPECT_EQ(PAnsiChar(S).GetData(1).FPtr, S.Pointer() + 1);
  PAnsiChar N;
  N.SetData(0, 'x');
  EXPECT_EQ(N.GetData(0), 0);
  StrUpper(N);
}

TEST(PAnsiChar, SetDataOnRawMemoryStopsAtTheLimit) {
  // Two extra bytes make the indexes MaxLenPAnsiChar and MaxLenPAnsiChar + 1 both real, so the
  // last writable index and the first refused one can be read back.
  std::vector<Byte> Memory(MaxLenPAnsiChar + 2, 'x');
  const PAnsiChar P = Memory.data();
  P.SetData(MaxLenPAnsiChar + 1, 'y');
  EXPECT_EQ(Memory[MaxLenPAnsiChar + 1], 'x');
  P.SetData(MaxLenPAnsiChar, 'y');
  EXPECT_EQ(Memory[MaxLenPAnsiChar], 'y');
  P.SetData(-1, 'y');
}

TEST(PAnsiChar, DistancesAndMoves) {
  PAnsiChar Start = AnsiString("abcdef");
  PAnsiChar Further = Start + 3;
  EXPECT_EQ(Further - Start, 3);
  // A cursor difference stops at 0 instead of giving -3.
  EXPECT_EQ(Start - Further, 0);
  EXPECT_EQ(Further.GetData(0), 'd');
  EXPECT_EQ(2 + Start, Start + 2);
  EXPECT_EQ(Further - 1, Start + 2);
  EXPECT_EQ(Further - static_cast<const void*>(Start.Address()), 3);
  EXPECT_EQ(static_cast<const void*>(Start.Address()) - Further, 0);
  EXPECT_EQ(static_cast<std::int64_t>(Further) - Start, 3);
  PAnsiChar Walk = Start;
  EXPECT_EQ(Walk++, Start);
  EXPECT_EQ(Walk, Start + 1);
  --Walk;
  EXPECT_EQ(Walk, Start);
  // A negative step reverses the direction, so Dec by -2 moves two bytes forward.
  Dec(Walk, -2);
  EXPECT_EQ(Walk - Start, 2);
  // Moving back below address 0 gives nil.
  EXPECT_TRUE((PAnsiChar::AtAddress(reinterpret_cast<void*>(3)) - 4).IsNil());
  EXPECT_TRUE(Further.GetTempString() == Start.GetTempString());
}

TEST(PAnsiChar, ComparisonsOfAddresses) {
  const PAnsiChar A = AnsiString("ab");
  const PAnsiChar B = A + 1;
  const void* Raw = A.Address();
  EXPECT_TRUE(A == Raw);
  EXPECT_TRUE(Raw == A);
  EXPECT_TRUE(B != A);
  EXPECT_TRUE(B > A);
  EXPECT_TRUE(B > Raw);
  EXPECT_FALSE(Raw > B);
  EXPECT_TRUE(A < B);
  EXPECT_TRUE(Raw < B);
  EXPECT_FALSE(B < Raw);
  EXPECT_TRUE(PAnsiChar() == nullptr);
  EXPECT_FALSE(A == nullptr);
  // Nil and empty cursors sort before every non-empty one.
  const PAnsiChar Nil;
  // End has the higher address yet sorts below A, so emptiness counts before position; nil and End
  // tie, and neither is less.
  const PAnsiChar End = A + 2;  // on the terminator: empty
  EXPECT_TRUE(Nil < A);
  EXPECT_FALSE(A < Nil);
  EXPECT_TRUE(End < A);
  EXPECT_FALSE(A < End);
  EXPECT_FALSE(Nil < End);
  EXPECT_FALSE(B < A);
}

TEST(PAnsiChar, JoiningCursorsBuildsANewBuffer) {
  const AnsiString Left = "ab";
  const PAnsiChar A = Left;
  const PAnsiChar B = AnsiString("cd");
  const PAnsiChar Joined = A + B;
  EXPECT_EQ(Joined.AStrPas(), "abcd");
  EXPECT_NE(Joined.Address(), A.Address());
  EXPECT_EQ(Left, "ab");
  // Equality compares addresses, so joining with nil must hand back the other cursor itself, not a
  // copy of its text.
  EXPECT_EQ(PAnsiChar() + B, B);
  EXPECT_EQ(A + PAnsiChar(), A);
  char EmptyA[] = "", EmptyB[] = "";
  EXPECT_TRUE((PAnsiChar::AtAddress(EmptyA) + PAnsiChar::AtAddress(EmptyB)).IsNil());
}

TEST(PAnsiChar, TempStringCanBeSetAndFilledIn) {
  char Text[] = "raw";
  PAnsiChar P = Text;
  EXPECT_EQ(P.GetTempString(), "raw");
  EXPECT_EQ(P.Address(), reinterpret_cast<Byte*>(Text));  // the cursor did not move
  EXPECT_EQ(P.GetLength(), 3);                            // still reads the memory it is on
  // Setting the string, unlike reading it, moves the cursor off Text and onto the start of the new
  // string's buffer.
  P.SetTempString("new");
  EXPECT_EQ(P.AStrPas(), "new");
  EXPECT_EQ(P.Address(), P.GetTempString().Pointer());
  P.SetTempString(AnsiString());
  EXPECT_TRUE(P.IsNil());
}

}  // namespace
}  // namespace Bytewell
