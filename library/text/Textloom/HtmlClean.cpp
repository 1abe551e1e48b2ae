#include "Textloom/HtmlClean.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "Bytewell/ByteText.h"
#include "Textloom/CharSet.h"
#include "Textloom/HtmlTagSpan.h"
#include "Textloom/Lines.h"

namespace Textloom {
namespace {

using namespace HtmlTagSpan;

const AnsiString BreakName("br");

// The bytes of View from From on (empty past its end).
std::string_view Rest(std::string_view View, std::int64_t From) {
  return From < static_cast<std::int64_t>(View.size()) ? View.substr(static_cast<std::size_t>(From))
                                                       : std::string_view();
}

// Line with every tag taken out: a '<' and the first '>' after it go with what lies between,
// keeping at most 255 bytes of what follows. A '>' before the first '<' ends the removal.
AnsiString WithoutTags(AnsiString Line) {
  for (;;) {
    const int Open = Bytewell::Pos("<", Line);
    const int Close = Bytewell::Pos(">", Line);
    if (Open < 1 || Close <= Open) return Line;
    Line = Bytewell::Copy(Line, 1, Open - 1) + Bytewell::Copy(Line, Close + 1, 255);
  }
}

// Offset of the first B at or after From within the current line; -1 when a CR, an LF or the
// end of the text comes first.
std::int64_t FindInLine(const PAnsiChar& P, std::int64_t From, std::uint8_t B) {
  for (std::int64_t I = From; I <= Bytewell::MaxLenPAnsiChar; ++I) {
    const std::uint8_t C = ByteAt(P, I);
    if (C == 0 || C == 10 || C == 13) return -1;
    if (C == B) return I;
  }
  return -1;
}

// True when a '<' stands after offset After and before offset Before.
bool OpenBetween(const PAnsiChar& P, std::int64_t After, std::int64_t Before) {
  for (std::int64_t I = After + 1; I < Before; ++I) {
    if (ByteAt(P, I) == '<') return true;
  }
  return false;
}

// The first "br" tag (as NextTagByName finds it) when its '>' comes before the first CR or LF;
// not found otherwise. A tag that a line end interrupts ends a line, not the tag search: its '>'
// and every later one lie past the line end. Reading stops at that line end or that '>', so a
// caller taking a long text line by line reads each byte a bounded number of times instead of
// searching the whole rest of the text for every line.
TTagSpan BreakWithinLine(const PAnsiChar& P) {
  std::int64_t From = 0;
  for (;;) {
    const std::int64_t Open = FindInLine(P, From, '<');
    if (Open < 0) return {};
    std::int64_t Close = FindInLine(P, Open, '>');
    // A '<' before the '>' opens a nested pair: the tag runs on to the '>' after the next one.
    std::int64_t Checked = Open;
    while (Close >= 0 && OpenBetween(P, Checked, Close)) {
      Checked = Close;
      Close = FindInLine(P, Close + 1, '>');
    }
    if (Close < 0) return {};
    const TTagSpan Span{Open, Close};
    if (TagHasName(P, Span, BreakName)) return Span;
    From = Close;
  }
}

}  // namespace

AnsiString ReplaceBreakWithCR(const AnsiString& Html) {
  const PAnsiChar P(Html);
  TTagSpan Span = NextTagByName(P, BreakName);
  if (!Span.Found()) return Html;
  const std::string_view View = Html.View();
  std::string Result;
  std::int64_t Start = 0;
  for (;;) {
    Result.append(
        View.substr(static_cast<std::size_t>(Start), static_cast<std::size_t>(Span.Open - Start)));
    Result += "\r\n";
    Start = Span.Close + 1;
    if (Start >= static_cast<std::int64_t>(View.size())) break;
    PAnsiChar Q(P);
    Q += Start;
    Span = NextTagByName(Q, BreakName);
    if (!Span.Found()) {
      Result.append(Rest(View, Start));
      break;
    }
    Span = {Span.Open + Start, Span.Close + Start};
  }
  return AnsiString(std::string_view(Result));
}

AnsiString ReplaceSpecialHTMLChars(const AnsiString& Html) {
  const AnsiString Text = ReplaceBreakWithCR(Html);
  const std::string_view View = Text.View();
  std::string Result;
  std::size_t At = 0;
  for (;;) {
    const std::size_t Reference = View.find("&#", At);
    if (Reference == std::string_view::npos) {
      Result.append(View.substr(At));
      break;
    }
    Result.append(View.substr(At, Reference - At));
    std::size_t End = Reference + 2;
    while (End < View.size() && View[End] >= '0' && View[End] <= '9') ++End;
    const std::string_view Digits = View.substr(Reference + 2, End - Reference - 2);
    if (End < View.size() && View[End] == ';') ++End;
    if (!Digits.empty()) {
      const std::int32_t Code = Platform::StrToInt(AnsiString(Digits).ASString());
      // A byte holds the code's low 8 bits. For a multiple of 256 those are 0, which would end
      // the text right here: such a character shows as '?', as text that bytes cannot hold.
      const std::uint8_t Byte = static_cast<std::uint8_t>(Code & 0xFF);
      Result += (Byte == 0 && Code != 0) ? '?' : static_cast<char>(Byte);
    }
    At = End;
  }
  // A reference to code 0 ends the text there, as a C string would.
  const std::size_t Zero = Result.find('\0');
  if (Zero != std::string::npos) Result.resize(Zero);
  return AnsiString(std::string_view(Result));
}

AnsiString ReplaceControlWithSpace(const AnsiString& Text) {
  std::string Result;
  bool PreviousCopied = false;
  for (const char C : Text.View()) {
    if (static_cast<std::uint8_t>(C) > 31) {
      Result += C;
      PreviousCopied = true;
    } else {
      if (PreviousCopied) Result += ' ';
      PreviousCopied = false;
    }
  }
  return AnsiString(std::string_view(Result));
}

AnsiString RemoveControlChar(const AnsiString& Text) {
  std::string Result;
  for (const char C : Text.View()) {
    if (static_cast<std::uint8_t>(C) >= 32) Result += C;
  }
  return AnsiString(std::string_view(Result));
}

UnicodeString TakeOneCleanLine(PAnsiChar& P) {
  // The break tag wins only when its '>' comes before the line end: a line end before it leaves
  // the cursor (behind the line end's CR and LF bytes) no further than that '>'.
  const TTagSpan Break = BreakWithinLine(P);
  AnsiString Line;
  if (Break.Found()) {
    Line = BytesBetween(P, 0, Break.Open - 1);
    P += Break.Close + 1;
    if (ByteAt(P, 0) == 0) P = nullptr;
  } else {
    Line = TakeOneLine(P, TSysCharSet(), TSysCharSet{10, 13});
  }
  return WithoutTags(Line).ASString();
}

AnsiString TrimMenuItemCaption(const AnsiString& Caption) {
  std::string Result;
  for (const char C : Caption.View()) {
    if (C != '&') Result += C;
  }
  return AnsiString(std::string_view(Result));
}

}  // namespace Textloom
