/*
 * Cuts fields off zero-terminated text, with one template per job shared by the UTF-16 and the
 * byte cursor. The cursor functions at the end pass their arguments on to these templates, which
 * do their nil tests, reads and moves through the CursorAccess helpers. A field is taken before
 * the cursor moves, because its text is measured from the old position. The SepStrg form for a
 * string variable has no cursor and works through Pos instead.
 */
#include "Textloom/Fields.h"

#include <cstdint>

#include "Textloom/CursorAccess.h"

namespace Textloom {
namespace {

using namespace CursorAccess;

// The byte cursor keeps its place on an exhausted text; the UTF-16 cursor becomes nil there.
enum class TAtEnd { BecomeNil, StayOnTerminator };

// K counts from 0 in both overloads, and both widen to 32 bits so that the template can compare
// the result with CodeAt.
std::uint32_t SepCode(const UnicodeString& Sep, std::int64_t K) { return Sep[K]; }
std::uint32_t SepCode(const AnsiString& Sep, std::int64_t K) {
  return Sep.GetData(static_cast<int>(K)).FData;
}
std::int64_t SepLength(const UnicodeString& Sep) { return static_cast<std::int64_t>(Sep.size()); }
std::int64_t SepLength(const AnsiString& Sep) { return Sep.Length(); }

template <class TCursor, class TText>
TextOf<TCursor> SepStrgAt(TCursor& P, const TText& Sep, TAtEnd AtEnd) {
  if (IsNil(P)) return {};
  // Without this early return the scan below would find an empty rest and set the byte cursor to
  // nil.
  if (AtEnd == TAtEnd::StayOnTerminator && CodeAt(P, 0) == 0) return {};
  const std::int64_t Length = SepLength(Sep);
  if (Length > 0) {
    for (std::int64_t F = 0; CodeAt(P, F) != 0; ++F) {
      if (CodeAt(P, F) != SepCode(Sep, 0)) continue;
      // Compare the rest of the separator, never past the terminator of the text.
      std::int64_t K = 1;
      while (K < Length && CodeAt(P, F + K) != 0 && CodeAt(P, F + K) == SepCode(Sep, K)) ++K;
      // A partial match resumes one character further on, so "a-x--b" with "--" fails at 1 and
      // matches at 3.
      if (K < Length) continue;
      TextOf<TCursor> Result = TextAt(P, F);
      Advance(P, F + Length);
      if (AtEnd == TAtEnd::BecomeNil && CodeAt(P, 0) == 0) SetNil(P);
      return Result;
    }
  }
  std::int64_t Rest = 0;
  while (CodeAt(P, Rest) != 0) ++Rest;
  TextOf<TCursor> Result = TextAt(P, Rest);
  SetNil(P);
  return Result;
}

template <class TCursor>
TextOf<TCursor> FieldSepAt(TCursor& P, std::uint32_t Sep) {
  // A zero Sep would equal the terminator, and the skipping loop below would run past the end of
  // the text.
  if (IsNil(P) || Sep == 0) return {};
  while (CodeAt(P, 0) == Sep) Advance(P, 1);
  std::int64_t F = 0;
  while (CodeAt(P, F) != 0 && CodeAt(P, F) != Sep) ++F;
  TextOf<TCursor> Result = TextAt(P, F);
  if (CodeAt(P, F) == Sep) {
    Advance(P, F + 1);
  } else {
    SetNil(P);
  }
  return Result;
}

template <class TCursor>
TCursor BackScanAt(TCursor Q, const TSysCharSet& Set, int MaxCount) {
  if (IsNil(Q) || Set.IsEmpty()) return Q;
  int Count = MaxCount;
  while (Count >= 1) {
    if (Set.Contains(CodeAt(Q, 0))) break;
    --Count;
    // Moved only while characters remain to examine: the cursor never steps before the
    // last character the caller allowed.
    if (Count >= 1) Advance(Q, -1);
  }
  // Count falls below 1 only when no examined character was a member, or when MaxCount was below 1
  // from the start.
  if (Count < 1) SetNil(Q);
  return Q;
}

}  // namespace

UnicodeString SepStrg(PWideChar& P, const UnicodeString& Sep) {
  return SepStrgAt(P, Sep, TAtEnd::BecomeNil);
}

AnsiString SepStrg(PAnsiChar& P, const AnsiString& Sep) {
  return SepStrgAt(P, Sep, TAtEnd::StayOnTerminator);
}

AnsiString SepStrg(AnsiString& S, const AnsiString& Sep) {
  const int Position = Bytewell::Pos(Sep, S);
  if (Position < 1) {
    AnsiString Result = S;
    S = AnsiString();
    return Result;
  }
  // Bytes looks into S, so both pieces are taken before S is replaced. "a--b--c" with "--" has
  // Position 2: the result is "a" and S keeps "b--c" from offset 3.
  const std::string_view Bytes = S.View();
  AnsiString Result(Bytes.substr(0, Position - 1));
  S = AnsiString(Bytes.substr(Position - 1 + Sep.Length()));
  return Result;
}

UnicodeString FieldSep(PWideChar& P, WideChar Sep) { return FieldSepAt(P, Sep); }

AnsiString FieldSep(PAnsiChar& P, AnsiChar Sep) { return FieldSepAt(P, Sep.FData); }

AnsiString FirstField(PAnsiChar P, AnsiChar Sep) { return FieldSep(P, Sep); }

PWideChar BackScanFromHere(PWideChar P, const TSysCharSet& Set, int MaxCount) {
  return BackScanAt(P, Set, MaxCount);
}

PAnsiChar BackScanFromHere(const PAnsiChar& P, const TSysCharSet& Set, int MaxCount) {
  return BackScanAt(P, Set, MaxCount);
}

}  // namespace Textloom
