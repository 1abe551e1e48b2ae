#include "Cipherpad/Base64.h"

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

std::uint32_t Decode(std::uint8_t C) {
  if (C >= 'A' && C <= 'Z') return C - 'A';
  if (C >= 'a' && C <= 'z') return C - 'a' + 26;
  if (C >= '0' && C <= '9') return C - '0' + 52;
  if (C == '+') return 62;
  if (C == '/') return 63;
  return 0;  // "=" and every character outside the alphabet
}

bool IsLineBreak(std::uint8_t C) { return C == CR || C == LF; }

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
  while (I < End && Written < BufLen && Written >= 0) {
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
      V += Decode(In[I]);
      if (In[I] == '=') ++PadCount;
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
