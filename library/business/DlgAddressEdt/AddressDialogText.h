#pragma once
// Small text helpers and measures the address dialog's files share. Pure functions; any thread.

#include <string>

#include "Bytewell/AnsiString.h"
#include "Platform/PlatformText.h"

namespace DlgAddressEdt::Detail {

using Bytewell::AnsiString;
using Platform::UnicodeString;

// The width below which the location edit counts as collapsed.
inline constexpr int CollapsedLocationWidth = 5;

inline UnicodeString NumberText(std::int64_t Value) {
  return Platform::Utf8ToUnicode(std::to_string(Value));
}

inline AnsiString Ansi(const UnicodeString& Text) { return AnsiString(Text); }

// The upper-case trimmed text, as the address keeps its parts.
inline AnsiString UpperTrimmed(const UnicodeString& Text) {
  return AnsiString(Platform::UpperCase(Platform::Trim(Text)));
}

// Notes are kept with CR LF line ends; the window's memo uses LF alone.
inline UnicodeString ToMemoLines(const UnicodeString& Text) {
  UnicodeString Out;
  for (std::size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] == u'\r' && I + 1 < Text.size() && Text[I + 1] == u'\n') continue;
    Out += Text[I];
  }
  return Out;
}

inline UnicodeString ToStoredLines(const UnicodeString& Text) {
  UnicodeString Out;
  for (std::size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] == u'\n' && (I == 0 || Text[I - 1] != u'\r')) Out += u'\r';
    Out += Text[I];
  }
  return Out;
}

// The lines a memo holding Text shows: none for no text, and a line break at the very end
// starts no line of its own.
inline int MemoLineCount(const UnicodeString& Text) {
  if (Text.empty()) return 0;
  int Lines = 1;
  for (std::size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] == u'\n' && I + 1 < Text.size()) ++Lines;
  }
  return Lines;
}

}  // namespace DlgAddressEdt::Detail
