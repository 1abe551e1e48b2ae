#include "Cipherpad/Base64.h"

#include <array>
#include <limits>
#include <string>

#include "Platform/Exception.h"
#include "Platform/PlatformText.h"

namespace Cipherpad {
namespace {

using Platform::Exception;

// 19 groups of 4 characters: 76, the longest line the mail and HTTP transports pass unbroken.
constexpr int LineGroups = 19;
constexpr std::uint8_t CR = 13;
constexpr std::uint8_t LF = 10;

void MakeCodeStr(std::uint32_t Value, char* Out) {
  if (Value > 0xFFFFFF) throw Exception("Base64Encode error");
  Out[0] = Base64Code[(Value >> 18) & 63];
  Out[1] = Base64Code[(Value >> 12) & 63];
  Out[2] = Base64Code[(Value >> 6) & 63];
  Out[3] = Base64Code[Value & 63];
}

// What each byte means to the decoder: its value 0-63, or one of the two marks. Bytes outside
// the alphabet decode as 0, like the pad '=', which is also counted.
constexpr std::uint8_t PadMark = 0x40;
constexpr std::uint8_t BreakMark = 0x80;
constexpr std::uint8_t Marks = PadMark | BreakMark;

constexpr std::array<std::uint8_t, 256> DecodeTable = [] {
  std::array<std::uint8_t, 256> Table{};
  for (std::size_t I = 0; I < Base64Code.size(); ++I)
    Table[static_cast<std::uint8_t>(Base64Code[I])] = static_cast<std::uint8_t>(I);
  Table['='] = PadMark;
  Table[CR] = BreakMark;
  Table[LF] = BreakMark;
  return Table;
}();

bool IsLineBreak(std::uint8_t C) { return DecodeTable[C] == BreakMark; }

// The text of Code for a message: one character per byte, in UTF-8 as messages are.
std::string CodeForMessage(const AnsiString& Code) {
  const auto* Bytes = static_cast<const std::uint8_t*>(Code.Pointer());
  std::u16string Text(Bytes, Bytes + Code.GetLength());
  return Platform::UnicodeToUtf8(Text);
}

std::int32_t DecodeGroups(std::uint8_t* Out, std::int32_t BufLen, const std::uint8_t* In,
                          std::size_t End) {
  std::int32_t Written = 0;
  int PadCount = 0;
  std::size_t I = 0;
  while (I < End && Written < BufLen) {
    // Whole groups of four alphabet characters with room for their three bytes, before any
    // pad: the text between line breaks, nearly all of it. Anything else (a break, a pad, a
    // group after a pad, the last bytes of the buffer or the text) goes the careful way below,
    // one group at a time.
    while (PadCount == 0 && End - I >= 4 && BufLen - Written >= 3) {
      const std::uint32_t A = DecodeTable[In[I]], B = DecodeTable[In[I + 1]],
                          C = DecodeTable[In[I + 2]], D = DecodeTable[In[I + 3]];
      if (((A | B | C | D) & Marks) != 0) break;
      const std::uint32_t V = A << 18 | B << 12 | C << 6 | D;
      Out[Written] = static_cast<std::uint8_t>(V >> 16);
      Out[Written + 1] = static_cast<std::uint8_t>(V >> 8);
      Out[Written + 2] = static_cast<std::uint8_t>(V);
      Written += 3;
      I += 4;
    }
    if (I >= End || Written >= BufLen) break;
    // Line breaks between groups are skipped before a group starts, so text ending in a line
    // break after its last group decodes instead of reading as a group cut short.
    while (I < End && IsLineBreak(In[I])) ++I;
    if (I >= End) break;
    if (PadCount > 0) throw Exception("MisConstructed Base 64 Code 1:: Internal Padding \"=\"");
    std::uint32_t V = 0;
    for (int K = 0; K < 4; ++K) {
      V *= 64;
      while (I < End && IsLineBreak(In[I])) ++I;
      if (I >= End) throw Exception("MisConstructed Base 64 Code 2:: No Padding \"=\"");
      const std::uint8_t Value = DecodeTable[In[I]];
      if (Value == PadMark) ++PadCount;
      V += Value & 63u;  // the marks add nothing
      ++I;
    }
    if (PadCount >= 3) continue;
    for (int Shift = 16; Shift >= 16 - 8 * (2 - PadCount); Shift -= 8) {
      if (Written >= BufLen) return -1;
      Out[Written++] = static_cast<std::uint8_t>(V >> Shift);
    }
  }
  return Written;
}

}  // namespace

AnsiString Base64Encode(const AnsiString& S) {
  return BinaryToBase64Encode(S.Pointer(), S.GetLength());
}

AnsiString BinaryToBase64Encode(const void* Buffer, std::int32_t Len) {
  AnsiString Result;
  if (Len < 1) return Result;
  const auto* In = static_cast<const std::uint8_t*>(Buffer);
  const std::size_t Count = static_cast<std::size_t>(Len);
  const std::size_t Groups = (Count + 2) / 3;
  const std::size_t Breaks = (Groups - 1) / LineGroups;
  const std::size_t Size = Groups * 4 + Breaks * 2;
  // A byte string counts its length in an int: more than about 1.5 GiB of input cannot be
  // encoded into one.
  if (Size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    throw Exception("Base64Encode error");
  Result.SetStrLength(static_cast<int>(Size));
  char* Out = reinterpret_cast<char*>(Result.Pointer());

  std::size_t Taken = 0;
  int LineGroup = 0;
  while (Taken < Count) {
    const std::size_t InGroup = Count - Taken < 3 ? Count - Taken : 3;
    std::uint32_t V = std::uint32_t{In[Taken]} << 16;
    if (InGroup > 1) V |= std::uint32_t{In[Taken + 1]} << 8;
    if (InGroup > 2) V |= In[Taken + 2];
    Taken += InGroup;
    MakeCodeStr(V, Out);
    if (InGroup < 3) Out[3] = '=';
    if (InGroup < 2) Out[2] = '=';
    Out += 4;
    if (++LineGroup == LineGroups && Taken < Count) {
      *Out++ = static_cast<char>(CR);
      *Out++ = static_cast<char>(LF);
      LineGroup = 0;
    }
  }
  return Result;
}

std::int32_t Base64ToBinaryDecode(void* Buffer, std::int32_t BufLen, const AnsiString& Code) {
  const std::size_t Length = static_cast<std::size_t>(Code.GetLength());
  if (Length == 0) return 0;
  const auto* In = static_cast<const std::uint8_t*>(Code.Pointer());
  std::size_t End = 0;
  while (End < Length && In[End] != 0) ++End;  // the text ends at its first byte 0
  try {
    return DecodeGroups(static_cast<std::uint8_t*>(Buffer), BufLen, In, End);
  } catch (const Exception& E) {
    throw Exception("Base64ToBinaryDecode :<" + CodeForMessage(Code) + ">:" + E.Message());
  }
}

}  // namespace Cipherpad
