/*
 * Checks the free byte-text routines against literal results: clipping in Copy, the exact
 * exception texts, the copy limit, case changes, comparison and the terminators written by the
 * copy routines. Byte strings are mostly passed where a cursor is expected, so the implicit
 * conversion is exercised as well. The raw-buffer tests prefill the target with '#' to show which
 * bytes were written.
 */
#include "Bytewell/ByteText.h"

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Bytewell/BytewellTestSupport.h"
#include "Platform/Exception.h"

namespace Bytewell {
namespace {

using BytewellTesting::ExpectRaises;

TEST(ByteText, CopyOfAByteStringTable) {
  const AnsiString S = "abcdef";
  struct Case {
    int Index, Count;
    const char* Expected;
  };
  // Index 7 is one past the last byte and 9 lies further out; both give an empty string, not an
  // exception. The INT_MAX pairs would overflow if the positions were added in 32 bits.
  for (const Case& C :
       {Case{3, 2, "cd"}, Case{5, 10, "ef"}, Case{7, 1, ""}, Case{9, 1, ""}, Case{1, 6, "abcdef"},
        Case{2, INT_MAX, "bcdef"}, Case{INT_MAX, INT_MAX, ""}, Case{3, 0, ""}}) {
    EXPECT_EQ(Copy(S, C.Index, C.Count), C.Expected) << C.Index << "," << C.Count;
  }
  EXPECT_EQ(Copy(AnsiString(), 1, 5), "");
}

TEST(ByteText, CopyOfAByteStringRaisesForBadIndexAndNegativeCount) {
  const AnsiString S = "abcdef";
  ExpectRaises([&] { Copy(S, 0, 1); }, "Bad use of AnsiCopy Offest=0");
  ExpectRaises([&] { Copy(S, -5, 1); }, "Bad use of AnsiCopy Offest=-5");
  // The negative count passes the clipping unchanged and is reported as its unsigned 32-bit value,
  // 4294967295.
  ExpectRaises([&] { Copy(S, 2, -1); }, "CopyMemory Length exceeeded 4294967295");
}

TEST(ByteText, CopyOfAByteStringSharesTheCopyLimit) {
  const AnsiString Long(std::string(200001, 'x'));
  // The limit applies to the bytes copied, not to the length of the source: 200000 bytes out of
  // 200001 pass.
  EXPECT_EQ(Copy(Long, 2, 200000).GetLength(), 200000);
  ExpectRaises([&] { Copy(Long, 1, 200001); }, "CopyMemory Length exceeeded 200001");
}

TEST(ByteText, CopyFromACursorTable) {
  // The cursor keeps the temporary string's buffer alive, so P stays valid in the lines below.
  const PAnsiChar P = AnsiString("abcdef");
  EXPECT_EQ(Copy(P, 2, 2), "cd");
  EXPECT_EQ(Copy(P, 0, 6), "abcdef");
  EXPECT_EQ(Copy(P, 4, INT_MAX), "ef");
  EXPECT_EQ(Copy(P, 6, 1), "");
  EXPECT_EQ(Copy(P, 9, 1), "");
  EXPECT_EQ(Copy(PAnsiChar(), 0, 3), "");
  ExpectRaises([&] { Copy(P, -1, 1); }, "Bad use of AnsiCopy Offest=-1");
}

TEST(ByteText, CaseChangesAndByteType) {
  // Only ASCII letters change; the byte 0xE4 must come through as it is.
  EXPECT_EQ(UpperCase(AnsiString("aZ\xE4")), "AZ\xE4");
  EXPECT_EQ(LowerCase(AnsiString("aZ\xC4")), "az\xC4");
  EXPECT_EQ(ByteType("abc", 1), 0);
  EXPECT_EQ(ByteType(AnsiString(), 0), 0);
}

TEST(ByteText, UniqueStringDetachesFromCopies) {
  AnsiString A = "abc";
  AnsiString B = A;
  UniqueString(B);
  B.SetData(0, 'X');
  EXPECT_EQ(A, "abc");
  EXPECT_EQ(B, "Xbc");
  AnsiString Long(std::string(200001, 'x'));
  ExpectRaises([&] { UniqueString(Long); }, "CopyMemory Length exceeeded 200001");
  // The failed call must leave the string as it was.
  EXPECT_EQ(Long.GetLength(), 200001);
}

TEST(ByteText, StrCompComparesCStrings) {
  EXPECT_EQ(StrComp(AnsiString("abc"), AnsiString("abd")), -1);
  EXPECT_EQ(StrComp(AnsiString("abc"), AnsiString("ab")), 99);
  EXPECT_EQ(StrComp(AnsiString("abc"), AnsiString("abc")), 0);
  EXPECT_EQ(StrComp(AnsiString("ab"), AnsiString("abc")), -99);
  // Bytes compare as unsigned values: 0xC8 counts as 200, not as -56.
  EXPECT_EQ(StrComp(AnsiString("\xC8"), AnsiString("a")), 200 - 97);
  EXPECT_EQ(StrComp(PAnsiChar(), PAnsiChar()), 0);
}

TEST(ByteText, StrCopyAndStrLCopyWriteTheTerminator) {
  std::vector<char> Dest(8, '#');
  const PAnsiChar Target = PAnsiChar::AtAddress(Dest.data());
  EXPECT_EQ(StrCopy(Target, AnsiString("abc")), Target);
  // Five bytes are compared to cover both the terminator at index 3 and the untouched '#' at index
  // 4.
  EXPECT_EQ(std::string(Dest.data(), 5), std::string("abc\0#", 5));

  std::fill(Dest.begin(), Dest.end(), '#');
  // A char* converts to void* by a standard conversion, which beats the cursor's constructor, so
  // this call picks the void* overload.
  EXPECT_EQ(StrLCopy(Dest.data(), AnsiString("abc"), 2).Address(),
            reinterpret_cast<Byte*>(Dest.data()));
  EXPECT_EQ(std::string(Dest.data(), 4), std::string("ab\0#", 4));
  std::fill(Dest.begin(), Dest.end(), '#');
  StrLCopy(Target, AnsiString("abc"), 10);
  EXPECT_EQ(std::string(Dest.data(), 5), std::string("abc\0#", 5));
}

TEST(ByteText, StrCopyOfALongSourceRaises) {
  const AnsiString Long(std::string(200000, 'x'));
  std::vector<char> Dest(200002);
  // The 200000 bytes alone would fit the limit; the terminator makes it 200001.
  ExpectRaises([&] { StrCopy(PAnsiChar::AtAddress(Dest.data()), Long); },
               "CopyMemory Length exceeeded 200001");
}

TEST(ByteText, CursorRoutinesMatchTheCursorMethods) {
  AnsiString S = "aBc";
  EXPECT_EQ(StrLen(S), 3);
  EXPECT_EQ(StrLen(PAnsiChar()), 0);
  EXPECT_EQ(StrScan(S, 'c') - PAnsiChar(S), 2);
  // The temporary cursor writes into the buffer it shares with S, so S itself changes.
  StrUpper(S);
  EXPECT_EQ(S, "ABC");
  StrLower(S);
  EXPECT_EQ(S, "abc");
}

}  // namespace
}  // namespace Bytewell
