#include "Textloom/Numbers.h"

#include <string_view>

#include "Platform/FormatSettings.h"
#include "Platform/PlatformText.h"
#include "Platform/StrToTime.h"
#include "Platform/Val.h"
#include "Textloom/CharClasses.h"
#include "Textloom/CursorAccess.h"

namespace Textloom {
namespace {

using namespace CursorAccess;

// Skips characters outside the class, then returns the length of the run inside it, leaving
// the cursor on the run's start; the caller moves past the run.
template <class TCursor, class TTest>
std::int64_t SkipToRun(TCursor& P, TTest InClass) {
  while (CodeAt(P, 0) != 0 && !InClass(CodeAt(P, 0))) Advance(P, 1);
  std::int64_t Length = 0;
  while (CodeAt(P, Length) != 0 && InClass(CodeAt(P, Length))) ++Length;
  return Length;
}

template <class TCursor>
AnsiString ExtractNumberCharsAt(TCursor& P, bool SignAndPoint) {
  if (IsNil(P)) return AnsiString();
  const std::int64_t Length =
      SkipToRun(P, [SignAndPoint](std::uint32_t C) { return IsNumericCode(C, SignAndPoint); });
  std::string Run;
  for (std::int64_t I = 0; I < Length; ++I) Run += static_cast<char>(CodeAt(P, I));
  Advance(P, Length);
  if (CodeAt(P, 0) == 0) SetNil(P);
  return AnsiString(std::string_view(Run));
}

template <class TCursor>
std::int32_t ExtractNumberAt(TCursor& P) {
  const AnsiString Digits = ExtractNumberCharsAt(P, false);
  if (Digits.IsEmpty()) return 0;
  return Platform::StrToInt(Digits.UnCompressedToUnicode());
}

// The next run of digits at the cursor without its leading zeros ("" for the value 0 or no
// run), so that runs of any length compare by value: the longer is larger, else by digits.
std::u16string_view NextDigitRun(PWideChar& P) {
  if (P == nullptr) return {};
  const std::int64_t Length = SkipToRun(P, [](std::uint32_t C) { return IsDigitCode(C); });
  std::u16string_view Run(P, static_cast<std::size_t>(Length));
  Advance(P, Length);
  if (*P == 0) P = nullptr;
  while (!Run.empty() && Run.front() == u'0') Run.remove_prefix(1);
  return Run;
}

int CompareRuns(std::u16string_view A, std::u16string_view B) {
  if (A.size() != B.size()) return A.size() < B.size() ? -1 : 1;
  const int Order = A.compare(B);
  return Order < 0 ? -1 : (Order > 0 ? 1 : 0);
}

// The lenient reading of the whole text; when it stops at position p, the text from p on (up
// to 255 characters) is cut off and the rest read again.
template <class TValue>
TValue ReadFront(UnicodeString Text) {
  TValue Value = 0;
  int Code = 0;
  Platform::Val(Text, Value, Code);
  if (Code != 0) {
    Text.erase(static_cast<std::size_t>(Code - 1), 255);
    Platform::Val(Text, Value, Code);
  }
  return Value;
}

}  // namespace

AnsiString ExtractNumberChars(PAnsiChar& P, bool SignAndPoint) {
  return ExtractNumberCharsAt(P, SignAndPoint);
}

AnsiString ExtractNumberChars(PWideChar& P, bool SignAndPoint) {
  return ExtractNumberCharsAt(P, SignAndPoint);
}

std::int32_t ExtractNumber(PAnsiChar& P) { return ExtractNumberAt(P); }

std::int32_t ExtractNumber(PWideChar& P) { return ExtractNumberAt(P); }

int CompareSeparatedNumbers(const UnicodeString& A, const UnicodeString& B) {
  if (A == B) return 0;
  if (B.empty()) return PosFirstNumeric(A) >= 0 ? 1 : 0;
  if (A.empty()) return PosFirstNumeric(B) >= 0 ? -1 : 0;
  PWideChar PA = A.c_str();
  PWideChar PB = B.c_str();
  int Result = 0;
  while (Result == 0 && PA != nullptr && PB != nullptr) {
    const std::u16string_view RunA = NextDigitRun(PA);
    const std::u16string_view RunB = NextDigitRun(PB);
    Result = CompareRuns(RunA, RunB);
  }
  return Result;
}

std::int32_t ExtractInt(const UnicodeString& Text) { return ReadFront<std::int32_t>(Text); }

double ExtractReal(const UnicodeString& Text) { return ReadFront<double>(Text); }

std::int32_t FrontInteger(const UnicodeString& Text) {
  std::int32_t Value = 0;
  int Code = 0;
  Platform::Val(Text, Value, Code);
  if (Code >= 1) Platform::Val(std::u16string_view(Text).substr(0, Code - 1), Value, Code);
  return Value;
}

TDateTime ExtractTime(const UnicodeString& Text, TDateTime Default) {
  const WideChar Separator = Platform::FormatSettings().TimeSeparator;
  UnicodeString Time = Text;
  const int P = Platform::Pos(std::u16string_view(&Separator, 1), Text);
  if (P >= 4) {
    const int Q = Platform::Pos(u" ", Text);
    if (Q >= 1 && Q < P) Time = Text.substr(static_cast<std::size_t>(Q));
  }
  return Platform::StrToTimeDef(Time, Default);
}

}  // namespace Textloom
