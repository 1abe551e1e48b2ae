#include "Textloom/PercentEscapes.h"

#include <cstdint>
#include <string>

#include "Glyphkit/HexChars.h"
#include "Textloom/HtmlTagSpan.h"
#include "Textloom/WidenBytes.h"

namespace Textloom {
namespace {

using HtmlTagSpan::ByteAt;

constexpr bool IsUpperHexDigit(std::uint8_t C) noexcept {
  return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'F');
}
constexpr bool IsDecimalDigit(std::uint8_t C) noexcept { return C >= '0' && C <= '9'; }

// Up to MaxCount digits from the cursor; the cursor moves past them and becomes nil when the
// text ends right after them.
template <class TIsDigit>
std::string TakeDigits(PAnsiChar& P, int MaxCount, TIsDigit IsDigit) {
  std::string Digits;
  if (P.IsNil()) return Digits;
  while (static_cast<int>(Digits.size()) < MaxCount) {
    const std::uint8_t C = ByteAt(P, static_cast<std::int64_t>(Digits.size()));
    if (!IsDigit(C)) break;
    Digits += static_cast<char>(C);
  }
  P += static_cast<std::int64_t>(Digits.size());
  if (ByteAt(P, 0) == 0) P = nullptr;
  return Digits;
}

// At most 2 hex digits after a "%", at most 8 in a hex reference, at most 9 decimal digits in a
// decimal reference (so the number always fits 32 bits).
constexpr int EscapeHexDigits = 2;
constexpr int ReferenceHexDigits = 8;
constexpr int ReferenceDecimalDigits = 9;

// The character whose code 1 to 4 hex digits give; "?" for anything else.
WideChar HexCharacter(const std::string& Digits) {
  return Glyphkit::StrToHexChar(UnicodeString(Digits.begin(), Digits.end()));
}

// The character of a decimal code, modulo 65536; "?" for no digit.
WideChar DecimalCharacter(const std::string& Digits) {
  if (Digits.empty()) return u'?';
  std::uint32_t Code = 0;
  for (const char C : Digits) Code = Code * 10 + static_cast<std::uint32_t>(C - '0');
  return static_cast<WideChar>(Code & 0xFFFF);
}

// The bytes from the cursor to its terminator.
std::string_view BytesAt(const PAnsiChar& P, std::int64_t Count) {
  return std::string_view(reinterpret_cast<const char*>(P.Address()),
                          static_cast<std::size_t>(Count));
}

bool StartsWith(const PAnsiChar& P, std::string_view Text) {
  for (std::size_t I = 0; I < Text.size(); ++I) {
    if (ByteAt(P, static_cast<std::int64_t>(I)) != static_cast<std::uint8_t>(Text[I])) {
      return false;
    }
  }
  return true;
}

// After "%26%23": a decimal or hex reference closed by "%3B", else the text as written.
void AppendReference(PAnsiChar& P, UnicodeString& Result) {
  const std::uint8_t Marker = ByteAt(P, 0);
  const bool Hex = Marker == 'x' || Marker == 'X';
  if (Hex) {
    P += 1;
    if (ByteAt(P, 0) == 0) P = nullptr;
  }
  const std::string Digits = Hex ? TakeDigits(P, ReferenceHexDigits, IsUpperHexDigit)
                                 : TakeDigits(P, ReferenceDecimalDigits, IsDecimalDigit);
  if (!P.IsNil() && StartsWith(P, "%3B")) {
    Result += Hex ? HexCharacter(Digits) : DecimalCharacter(Digits);
    P += 3;
    if (ByteAt(P, 0) == 0) P = nullptr;
    return;
  }
  Result += u"&#";
  if (Hex) Result += static_cast<WideChar>(Marker);
  Result += WidenBytes(Digits);
}

}  // namespace

UnicodeString ExtractIncNextPercentHex(PAnsiChar& P) {
  UnicodeString Result;
  if (P.IsNil()) return Result;
  if (ByteAt(P, 0) == 0) {
    P = nullptr;
    return Result;
  }
  if (ByteAt(P, 1) == 0) {
    Result += static_cast<WideChar>(ByteAt(P, 0));
    P = nullptr;
    return Result;
  }
  const std::int64_t Percent = HtmlTagSpan::FindByte(P, 0, '%');
  if (Percent < 0) {
    Result = WidenBytes(BytesAt(P, P.GetLength()));
    P = nullptr;
    return Result;
  }
  Result = WidenBytes(BytesAt(P, Percent));
  P += Percent + 1;
  if (ByteAt(P, 0) == 0) P = nullptr;
  const std::string Digits = TakeDigits(P, EscapeHexDigits, IsUpperHexDigit);
  if (Digits == "26" && !P.IsNil() && ByteAt(P, 0) == '%') {
    PAnsiChar Next(P);
    Next += 1;
    const std::string NextDigits = TakeDigits(Next, EscapeHexDigits, IsUpperHexDigit);
    if (NextDigits == "23") {
      P = Next;
      if (!P.IsNil()) {
        AppendReference(P, Result);
      } else {
        Result += u"&#";
      }
      return Result;
    }
    Result += u'&';
    if (!NextDigits.empty()) {
      Result += HexCharacter(NextDigits);
      P = Next;
    }
    return Result;
  }
  Result += HexCharacter(Digits);
  return Result;
}

UnicodeString RecoverPostValue(const AnsiString& Encoded) {
  if (Encoded.IsEmpty()) return UnicodeString();
  std::string Plain(Encoded.View());
  for (char& C : Plain) {
    if (C == '+') C = ' ';
  }
  const AnsiString Text{std::string_view(Plain)};
  UnicodeString Result;
  PAnsiChar P(Text);
  // Every piece consumes at least one byte, so the loop ends.
  while (!P.IsNil()) Result += ExtractIncNextPercentHex(P);
  return Result;
}

}  // namespace Textloom
