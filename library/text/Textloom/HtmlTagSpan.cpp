/*
 * Locates tags in byte text as pairs of offsets, leaving the caller's cursor where it is.
 * NextTagByName repeats NextTag from the end of each rejected tag and lets TagHasName judge the
 * candidates. The scans end at a 0 byte or at MaxLenPAnsiChar, while BytesBetween copies directly
 * and relies on offsets that lie inside the text, such as those of a found span.
 */
#include "Textloom/HtmlTagSpan.h"

#include <string_view>

namespace Textloom::HtmlTagSpan {
namespace {

using Bytewell::AnsiString;
using Bytewell::PAnsiChar;

// The characters that may continue a tag name; a tag whose name runs on is another element.
constexpr bool IsNameByte(std::uint8_t C) noexcept {
  // Capitals are absent because TagHasName lower-cases the byte before asking.
  return C == '-' || C == '_' || (C >= '0' && C <= '9') || (C >= 'a' && C <= 'z');
}

}  // namespace

std::uint8_t ByteAt(const PAnsiChar& P, std::int64_t Offset) noexcept {
  if (P.IsNil() || Offset < 0 || Offset > Bytewell::MaxLenPAnsiChar) return 0;
  return P.GetData(Offset).FData;
}

std::int64_t FindByte(const PAnsiChar& P, std::int64_t From, std::uint8_t B) noexcept {
  if (P.IsNil() || From < 0) return -1;
  for (std::int64_t I = From; I <= Bytewell::MaxLenPAnsiChar; ++I) {
    const std::uint8_t C = P.GetData(I).FData;
    if (C == 0) return -1;
    if (C == B) return I;
  }
  return -1;
}

TTagSpan NextTag(const PAnsiChar& P) noexcept {
  const std::int64_t Open = FindByte(P, 0, '<');
  if (Open < 0) return {};
  std::int64_t Close = FindByte(P, Open, '>');
  std::int64_t Inner = FindByte(P, Open + 1, '<');
  // Each round moves Close on, so the loop ends at the terminator at the latest.
  while (Inner >= 0 && Close >= 0 && Inner < Close) {
    // Only whether some '<' precedes Close counts, not how many: "<a<b<c>>" first tries offset 6,
    // then settles on 7.
    const std::int64_t PreviousClose = Close;
    Close = FindByte(P, PreviousClose + 1, '>');
    Inner = FindByte(P, PreviousClose + 1, '<');
  }
  if (Close < 0) return {};
  return {Open, Close};
}

TTagSpan NextEndTag(const PAnsiChar& P) noexcept {
  std::int64_t Open = FindByte(P, 0, '<');
  while (Open >= 0 && ByteAt(P, Open + 1) != '/') Open = FindByte(P, Open + 1, '<');
  if (Open < 0) return {};
  const std::int64_t Close = FindByte(P, Open, '>');
  if (Close < 0) return {};
  return {Open, Close};
}

bool TagHasName(const PAnsiChar& P, const TTagSpan& Span, const AnsiString& Name) noexcept {
  if (!Span.Found()) return false;
  // Only the tag's own bytes take part: a name longer than the tag does not match.
  const auto TagByte = [&](std::int64_t At) -> std::uint8_t {
    return At <= Span.Close ? LowerByte(ByteAt(P, At)) : 0;
  };
  std::int64_t At = Span.Open + 1;
  for (const char C : Name.View()) {
    const std::uint8_t Got = TagByte(At);
    // The cast lets bytes above 127 compare equal where char is signed.
    if (Got == 0 || Got != static_cast<std::uint8_t>(C)) return false;
    ++At;
  }
  return !IsNameByte(TagByte(At));
}

TTagSpan NextTagByName(const PAnsiChar& P, const AnsiString& Name) noexcept {
  std::int64_t From = 0;
  for (;;) {
    PAnsiChar Q(P);
    Q += From;
    const TTagSpan Span = NextTag(Q);
    if (!Span.Found()) return {};
    if (TagHasName(Q, Span, Name)) return {From + Span.Open, From + Span.Close};
    // Resuming on the '>' cannot find the same tag again, and tags nested inside a rejected one
    // are skipped with it.
    From += Span.Close;
  }
}

AnsiString BytesBetween(const PAnsiChar& P, std::int64_t From, std::int64_t To) {
  // An empty element arrives as To one below From: "<p></p>" asks for 3 to 2.
  if (P.IsNil() || From < 0 || To < From) return AnsiString();
  return AnsiString(std::string_view(reinterpret_cast<const char*>(P.Address() + From),
                                     static_cast<std::size_t>(To - From + 1)));
}

}  // namespace Textloom::HtmlTagSpan
