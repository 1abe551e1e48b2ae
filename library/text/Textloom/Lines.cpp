/*
 * Cuts lines off wide and byte cursors through one shared template, and builds the removal of
 * blank lines on it. The removal loop ends when the line taker sets its cursor to nil, so every
 * path that reaches the end of the text must do that.
 */
#include "Textloom/Lines.h"

#include <cstdint>

#include "Corvane/AnsiChr.h"
#include "Textloom/CursorAccess.h"

namespace Textloom {
namespace {

using namespace CursorAccess;

template <class TCursor>
TextOf<TCursor> TakeOneLineAt(TCursor& P, const TSysCharSet& ExtraLineEnds,
                              const TSysCharSet& SkipAfter, std::uint32_t Terminator = 0) {
  if (IsNil(P)) return {};
  std::int64_t I = 0;
  for (;; ++I) {
    const std::uint32_t C = CodeAt(P, I);
    if (C == Terminator || C == 10 || C == 13 || ExtraLineEnds.Contains(C)) break;
  }
  TextOf<TCursor> Line = TextAt(P, I);
  const bool TextEnded = CodeAt(P, I) == Terminator;
  ++I;
  if (TextEnded) {
    SetNil(P);
    return Line;
  }
  while (CodeAt(P, I) != Terminator && SkipAfter.Contains(CodeAt(P, I))) ++I;
  // With {10, 13} skipped, "abc\r\n" ends here with a nil cursor, so no empty line follows "abc".
  if (CodeAt(P, I) == Terminator) {
    SetNil(P);
  } else {
    Advance(P, I);
  }
  return Line;
}

bool HasNonBlank(const UnicodeString& Line) {
  for (const WideChar C : Line) {
    if (C > 32) return true;
  }
  return false;
}

bool HasNonBlank(const AnsiString& Line) {
  for (const char C : Line.View()) {
    // Where char is signed, byte 160 would be -96 and pass for a blank without the cast.
    if (static_cast<std::uint8_t>(C) > 32) return true;
  }
  return false;
}

template <class TText, class TCursor>
TText RemoveBlankLinesFrom(TCursor P, const TText& LineBreak) {
  const TSysCharSet LineEnds{10, 13};
  TText Result;
  bool First = true;
  while (!IsNil(P)) {
    const TText Line = TakeOneLineAt(P, TSysCharSet(), LineEnds);
    if (!HasNonBlank(Line)) continue;
    Result = First ? Line : Result + LineBreak + Line;
    First = false;
  }
  return Result;
}

}  // namespace

UnicodeString TakeOneLine(PWideChar& P, const TSysCharSet& ExtraLineEnds,
                          const TSysCharSet& SkipAfter) {
  return TakeOneLineAt(P, ExtraLineEnds, SkipAfter);
}

AnsiString TakeOneLine(PAnsiChar& P, const TSysCharSet& ExtraLineEnds,
                       const TSysCharSet& SkipAfter) {
  return TakeOneLineAt(P, ExtraLineEnds, SkipAfter, Corvane::AnsiChr(0).FData);
}

UnicodeString RemoveBlankLines(const UnicodeString& Text) {
  return RemoveBlankLinesFrom<UnicodeString>(PWideChar(Text.c_str()), UnicodeString(u"\r\n"));
}

AnsiString RemoveBlankLines(const AnsiString& Text) {
  return RemoveBlankLinesFrom<AnsiString>(PAnsiChar(Text), AnsiString("\r\n"));
}

// Wider than HasNonBlank: bytes 127 to 160 are blank here, yet RemoveBlankLines keeps a line made
// of them.
bool BlankLine(const AnsiString& S) { return S.IsBlank(); }

}  // namespace Textloom
