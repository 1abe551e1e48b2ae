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

}  // namespace

AnsiString ReplaceBreakWithCR(const AnsiString& Html) {
  const PAnsiChar P(Html);
  TTagSpan Span = NextTagByName(P, BreakName);
  if (!Span.Found()) return Html;
  const std::string_view View = Html.View();
  std::string Result;
  std::int64_t Start = 0;
  for (;;) {
    Result.append(View.substr(static_cast<std::size_t>(Start),
                              static_cast<std::size_t>(Span.Open - Start)));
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
      Result += static_cast<char>(static_cast<std::uint8_t>(Code & 0xFF));
    }
    At = End;
  }
  // A reference to byte 0 ends the text there, as a C string would.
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
  PAnsiChar LineEnd(P);
  AnsiString Line = TakeOneLine(LineEnd, TSysCharSet(), TSysCharSet{10, 13});
  const TTagSpan Break = NextTagByName(P, BreakName);
  const bool LineEndsFirst =
      !LineEnd.IsNil() && (LineEnd.Address() - P.Address()) <= Break.Close;
  if (!Break.Found() || LineEndsFirst) {
    P = LineEnd;
  } else {
    Line = BytesBetween(P, 0, Break.Open - 1);
    P += Break.Close + 1;
    if (ByteAt(P, 0) == 0) P = nullptr;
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
