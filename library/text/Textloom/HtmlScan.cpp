#include "Textloom/HtmlScan.h"

#include <cstdint>

#include "Bytewell/ByteText.h"
#include "Textloom/HtmlTagSpan.h"

namespace Textloom {
namespace {

using namespace HtmlTagSpan;

// The longest tag and end tag returned whole, and what a longer one is cut to.
constexpr std::int64_t MaxTagLength = 301;
constexpr std::int64_t CutTagLength = 299;
constexpr std::int64_t MaxEndTagLength = 201;
constexpr std::int64_t CutEndTagLength = 199;

// The span's text, cut to Cut bytes when it is longer than Max.
AnsiString SpanText(const PAnsiChar& P, const TTagSpan& Span, std::int64_t Max, std::int64_t Cut) {
  const std::int64_t Length = Span.Length() > Max ? Cut : Span.Length();
  return BytesBetween(P, Span.Open, Span.Open + Length - 1);
}

// The span moved by Offset bytes (for a span found from a cursor Offset bytes on).
TTagSpan Shifted(const TTagSpan& Span, std::int64_t Offset) {
  return Span.Found() ? TTagSpan{Span.Open + Offset, Span.Close + Offset} : Span;
}

// The element name a found start tag really has: its run of letters and digits right after the
// '<' (lower-cased); Fallback when there is none.
AnsiString NameOfTag(const PAnsiChar& P, const TTagSpan& Span, const AnsiString& Fallback) {
  std::string Run;
  for (std::int64_t At = Span.Open + 1; At <= Span.Close; ++At) {
    const std::uint8_t C = LowerByte(ByteAt(P, At));
    if (!((C >= 'a' && C <= 'z') || (C >= '0' && C <= '9'))) break;
    Run += static_cast<char>(C);
  }
  return Run.empty() ? Fallback : AnsiString(std::string_view(Run));
}

// True when the tag's lower-cased text starts with "</" + Name.
bool IsEndTagOf(const PAnsiChar& P, const TTagSpan& Span, const AnsiString& Name) {
  if (!Span.Found() || ByteAt(P, Span.Open) != '<' || ByteAt(P, Span.Open + 1) != '/') {
    return false;
  }
  std::int64_t At = Span.Open + 2;
  for (const char C : Name.View()) {
    if (At > Span.Close || LowerByte(ByteAt(P, At)) != static_cast<std::uint8_t>(C)) return false;
    ++At;
  }
  return true;
}

// The next tag named Name after offset From, with offsets from P.
TTagSpan NextTagByNameFrom(const PAnsiChar& P, std::int64_t From, const AnsiString& Name) {
  if (From < 0) return {};
  PAnsiChar Q(P);
  Q += From;
  return Shifted(NextTagByName(Q, Name), From);
}

// The first end tag named Name at or after the '>' at offset From; not found when the text
// ends first. The start tag itself counts when it is such an end tag.
TTagSpan FirstEndTagOf(const PAnsiChar& P, const TTagSpan& StartSpan, const AnsiString& Name) {
  if (IsEndTagOf(P, StartSpan, Name)) return StartSpan;
  std::int64_t From = StartSpan.Close;
  for (;;) {
    PAnsiChar Q(P);
    Q += From;
    const TTagSpan End = Shifted(NextEndTag(Q), From);
    if (!End.Found() || IsEndTagOf(P, End, Name)) return End;
    From = End.Close;
  }
}

// Offset of the first byte B at or after From and at or before Last; -1 when the text ends or
// Last is passed first.
std::int64_t FindByteUpTo(const PAnsiChar& P, std::int64_t From, std::uint8_t B,
                          std::int64_t Last) {
  for (std::int64_t I = From; I <= Last && I <= Bytewell::MaxLenPAnsiChar; ++I) {
    const std::uint8_t C = ByteAt(P, I);
    if (C == 0) return -1;
    if (C == B) return I;
  }
  return -1;
}

// FirstEndTagOf when the end tag it finds has its '>' at or before offset Last; not found
// otherwise. The search stops at Last instead of running on to the end of the text.
TTagSpan FirstEndTagOfUpTo(const PAnsiChar& P, const TTagSpan& StartSpan, const AnsiString& Name,
                           std::int64_t Last) {
  if (IsEndTagOf(P, StartSpan, Name)) return StartSpan;
  std::int64_t From = StartSpan.Close;
  for (;;) {
    std::int64_t Open = FindByteUpTo(P, From, '<', Last);
    while (Open >= 0 && ByteAt(P, Open + 1) != '/') Open = FindByteUpTo(P, Open + 1, '<', Last);
    if (Open < 0) return {};
    const std::int64_t Close = FindByteUpTo(P, Open, '>', Last);
    if (Close < 0) return {};
    const TTagSpan End{Open, Close};
    if (IsEndTagOf(P, End, Name)) return End;
    From = Close;
  }
}

// The matching end tag of the element that StartSpan opens, counting nested start tags of the
// same name: each nested start tag that comes before the end tag found so far pushes the match
// on to the next end tag of the name.
TTagSpan MatchingEndTag(const PAnsiChar& P, const TTagSpan& StartSpan, const AnsiString& Name) {
  TTagSpan End = FirstEndTagOf(P, StartSpan, Name);
  TTagSpan Nested = NextTagByNameFrom(P, StartSpan.Close, Name);
  while (End.Found() && Nested.Found() && Nested.Close < End.Close) {
    Nested = NextTagByNameFrom(P, Nested.Close, Name);
    PAnsiChar Q(P);
    Q += End.Close;
    // The end tag just found belongs to the nested element: look for the one after it.
    TTagSpan Next = Shifted(NextEndTag(Q), End.Close);
    while (Next.Found() && !IsEndTagOf(P, Next, Name)) {
      PAnsiChar R(P);
      R += Next.Close;
      Next = Shifted(NextEndTag(R), Next.Close);
    }
    End = Next;
  }
  return End;
}

// The bytes between the start tag's '>' and the end tag's '<'; empty when there are none.
AnsiString BytesInside(const PAnsiChar& P, const TTagSpan& StartSpan, const TTagSpan& EndSpan) {
  return BytesBetween(P, StartSpan.Close + 1, EndSpan.Open - 1);
}

}  // namespace

AnsiString HTMLExtractNextTab(PAnsiChar& P) {
  if (P.IsNil()) return AnsiString();
  const TTagSpan Span = NextTag(P);
  if (!Span.Found()) {
    P = nullptr;
    return AnsiString();
  }
  AnsiString Result = SpanText(P, Span, MaxTagLength, CutTagLength);
  P += Span.Close;
  return Result;
}

AnsiString HTMLExtractNextEndTab(PAnsiChar& P) {
  if (P.IsNil()) return AnsiString();
  const TTagSpan Span = NextEndTag(P);
  if (!Span.Found()) {
    P = nullptr;
    return AnsiString();
  }
  AnsiString Result = SpanText(P, Span, MaxEndTagLength, CutEndTagLength).UpperCase();
  P += Span.Close;
  return Result;
}

AnsiString HTMLExtractNextTagByType(PAnsiChar& P, const AnsiString& Name) {
  if (P.IsNil()) return AnsiString();
  const TTagSpan Span = NextTagByName(P, Name);
  if (!Span.Found()) {
    P = nullptr;
    return AnsiString();
  }
  AnsiString Result = SpanText(P, Span, MaxTagLength, CutTagLength);
  P += Span.Close;
  return Result;
}

AnsiString HTMLExtractToNextTagByType(PAnsiChar& P, const AnsiString& Name) {
  if (P.IsNil()) return AnsiString();
  const TTagSpan Span = NextTagByName(P, Name);
  if (Span.Found()) {
    AnsiString Result = BytesBetween(P, 0, Span.Open - 1);
    P += Span.Close + 1;
    if (ByteAt(P, 0) == 0) P = nullptr;
    return Result;
  }
  AnsiString Result = BytesBetween(P, 0, P.GetLength() - 1);
  P = nullptr;
  int Cut = Bytewell::Pos("<b", Result) - 1;
  if (Cut < 1) Cut = Bytewell::Pos("<B", Result) - 1;
  if (Cut >= 2 && Cut < Result.Length()) Result = Bytewell::Copy(Result, 1, Cut);
  return Result;
}

AnsiString HTMLExtractTagContents(PAnsiChar& P, AnsiString& StartTag, const AnsiString& Name) {
  StartTag = AnsiString();
  if (P.IsNil()) return AnsiString();
  if (ByteAt(P, 0) == 0) {
    P = nullptr;
    return AnsiString();
  }
  const AnsiString Lower = Name.LowerCase();
  const TTagSpan StartSpan = NextTagByName(P, Lower);
  if (!StartSpan.Found()) {
    P = nullptr;
    return AnsiString();
  }
  const AnsiString ElementName = NameOfTag(P, StartSpan, Lower);
  StartTag = SpanText(P, StartSpan, MaxTagLength, CutTagLength);
  if (!EndTagRequired(ElementName)) {
    P += StartSpan.Close;
    return AnsiString();
  }
  const TTagSpan EndSpan = MatchingEndTag(P, StartSpan, ElementName);
  if (!EndSpan.Found()) {
    P = nullptr;
    return AnsiString();
  }
  AnsiString Result = BytesInside(P, StartSpan, EndSpan);
  P += EndSpan.Close;
  return Result;
}

void HTMLExtractTagWithOptionalContents(PAnsiChar& P, AnsiString& StartTag, AnsiString& Contents,
                                        const AnsiString& Name) {
  StartTag = AnsiString();
  Contents = AnsiString();
  if (P.IsNil()) return;
  if (ByteAt(P, 0) == 0) {
    P = nullptr;
    return;
  }
  const AnsiString Lower = Name.LowerCase();
  const TTagSpan StartSpan = NextTagByName(P, Lower);
  if (!StartSpan.Found()) {
    P = nullptr;
    return;
  }
  const AnsiString ElementName = NameOfTag(P, StartSpan, Lower);
  StartTag = SpanText(P, StartSpan, MaxTagLength, CutTagLength);
  // The element ends at the first end tag of its name, unless a second start tag of the name
  // comes first: then it was left without an end tag. Looking for the end tag only up to that
  // start tag keeps a walk over many items without end tags from searching the rest of the
  // text for each of them.
  const TTagSpan Next = NextTagByNameFrom(P, StartSpan.Close, ElementName);
  const TTagSpan EndSpan = FirstEndTagOfUpTo(P, StartSpan, ElementName,
                                             Next.Found() ? Next.Close : Bytewell::MaxLenPAnsiChar);
  if (!EndSpan.Found()) {
    P += StartSpan.Close;
    return;
  }
  Contents = BytesInside(P, StartSpan, EndSpan);
  P += EndSpan.Close;
}

bool EndTagRequired(const AnsiString& Name) {
  const AnsiString Lower = Name.LowerCase();
  const std::string_view N = Lower.View();
  return !(N == "br" || N == "hr" || N == "img" || N == "link");
}

}  // namespace Textloom
