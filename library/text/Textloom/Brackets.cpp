#include "Textloom/Brackets.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/Exception.h"
#include "Platform/PlatformText.h"

namespace Textloom {
namespace {

// Byte text in messages: one character per byte, as Latin-1.
std::string MessageText(std::string_view Bytes) {
  Platform::UnicodeString Text;
  for (const char C : Bytes) Text += static_cast<Platform::WideChar>(static_cast<std::uint8_t>(C));
  return Platform::UnicodeToUtf8(Text);
}

// Where the next bracketed part lies, as offsets from the start of the scan.
struct TBracketPart {
  bool Found = false;      // an opening bracket was met
  bool Closed = false;     // and its partner too
  std::int64_t Open = 0;   // offset of the opening bracket
  std::int64_t Close = 0;  // offset of the closing bracket, or of the terminator when unclosed
};

// Finds the next bracketed part in the text read by At(offset), which gives 0 at the end.
template <class TAt>
TBracketPart ScanBracket(TAt At) {
  TBracketPart Part;
  std::int64_t I = 0;
  while (At(I) != 0 && !OpenBracket.Contains(At(I))) ++I;
  if (At(I) == 0) return Part;
  Part.Found = true;
  Part.Open = I;
  const std::uint32_t OpenChar = At(I);
  const std::uint32_t CloseChar = MatchingCloseBracket(static_cast<Byte>(OpenChar)).FData;
  int Depth = 0;
  for (++I; At(I) != 0; ++I) {
    const std::uint32_t C = At(I);
    if (C == CloseChar) {
      if (Depth == 0) {
        Part.Closed = true;
        Part.Close = I;
        return Part;
      }
      --Depth;
    } else if (C == OpenChar) {
      ++Depth;
    }
  }
  Part.Close = I;
  return Part;
}

// The bytes of Text up to its first byte 0: what a cursor on it reads.
std::string_view CursorText(const AnsiString& Text) {
  const std::string_view Bytes = Text.View();
  return Bytes.substr(0, Bytes.find('\0'));
}

TBracketPart ScanBracket(std::string_view Bytes, std::size_t From) {
  return ScanBracket([&](std::int64_t I) -> std::uint32_t {
    const std::size_t At = From + static_cast<std::size_t>(I);
    return At < Bytes.size() ? static_cast<std::uint8_t>(Bytes[At]) : 0;
  });
}

std::string MismatchMessage(std::string_view OpenAndContents) {
  return "Mismatched Brackets in >>" + MessageText(OpenAndContents);
}

std::string_view TrimBlanks(std::string_view S) {
  while (!S.empty() && static_cast<std::uint8_t>(S.front()) <= 32) S.remove_prefix(1);
  while (!S.empty() && static_cast<std::uint8_t>(S.back()) <= 32) S.remove_suffix(1);
  return S;
}

}  // namespace

AnsiChar MatchingCloseBracket(Byte Open) {
  switch (Open) {
    case '(':
      return ')';
    case '<':
      return '>';
    case '[':
      return ']';
    case '{':
      return '}';
    default:
      throw Platform::Exception("No MatchingCloseBracket for " +
                                MessageText(std::string_view(reinterpret_cast<char*>(&Open), 1)));
  }
}

AnsiString ExtractNextBracket(PAnsiChar& P, bool IgnoreMismatch) {
  if (P.IsNil()) return AnsiString();
  const TBracketPart Part =
      ScanBracket([&](std::int64_t I) -> std::uint32_t { return P.GetData(I).FData; });
  if (!Part.Found) {
    P = nullptr;
    return AnsiString();
  }
  const std::string_view Bytes(reinterpret_cast<const char*>(P.Address()),
                               static_cast<std::size_t>(Part.Close));
  const AnsiString Contents(Bytes.substr(static_cast<std::size_t>(Part.Open) + 1));
  if (!Part.Closed) {
    // The message is made before the cursor lets go: it may hold the only share of the bytes.
    const std::string Message = MismatchMessage(Bytes.substr(static_cast<std::size_t>(Part.Open)));
    P = nullptr;
    if (!IgnoreMismatch) throw Platform::Exception(Message);
    return Contents;
  }
  P += Part.Close + 1;
  return Contents;
}

AnsiString RemoveBracketedText(const AnsiString& Text, bool IgnoreMismatch) {
  // Brackets are looked for up to the first byte 0 only (ScanBracket stops there), but the
  // bytes after it belong to the text and stay in the result.
  std::string Result(Text.View());
  for (;;) {
    const TBracketPart Part = ScanBracket(Result, 0);
    if (!Part.Found) break;
    const std::string_view Bytes = Result;
    const std::string_view Before =
        TrimBlanks(Bytes.substr(0, static_cast<std::size_t>(Part.Open)));
    if (!Part.Closed) {
      if (!IgnoreMismatch) {
        throw Platform::Exception(
            MismatchMessage(Bytes.substr(static_cast<std::size_t>(Part.Open))));
      }
      Result = std::string(Before);
      break;
    }
    const std::string_view After =
        TrimBlanks(Bytes.substr(static_cast<std::size_t>(Part.Close) + 1));
    Result = std::string(TrimBlanks(std::string(Before) + " " + std::string(After)));
  }
  return AnsiString(std::string_view(Result));
}

AnsiString RemoveMismatchedBracket(const AnsiString& Text, AnsiChar Replacement) {
  if (Text.IsEmpty()) return Text;
  const std::string_view Bytes = CursorText(Text);
  // Pass over the well-formed parts with contents; an empty pair or an unclosed part stops.
  std::size_t From = 0;
  for (;;) {
    const TBracketPart Part = ScanBracket(Bytes, From);
    if (!Part.Found) return Text;
    if (!Part.Closed) break;
    From += static_cast<std::size_t>(Part.Close) + 1;
    if (Part.Close == Part.Open + 1) break;
  }
  const TBracketPart Next = ScanBracket(Bytes, From);
  if (!Next.Found || Next.Closed) return Text;
  // A new string: copies of Text share its bytes and must keep them.
  std::string Result(Text.View());
  Result[From + static_cast<std::size_t>(Next.Open)] = static_cast<char>(Replacement.FData);
  return AnsiString(std::string_view(Result));
}

}  // namespace Textloom
