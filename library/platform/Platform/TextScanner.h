#pragma once
// TTextScanner: reads a text from front to back in small steps, for the date and time readers.
// It only looks at the text it is given (which must outlive it) and never throws; each step
// that does not match leaves the position where it was.

#include <cstddef>
#include <string_view>

#include "Platform/PlatformText.h"

namespace Platform {

class TTextScanner {
 public:
  explicit TTextScanner(std::u16string_view S) : FText(S) {}

  // Blanks are the space character only.
  void SkipBlanks() {
    while (FPos < FText.size() && FText[FPos] == u' ') ++FPos;
  }
  bool AtEnd() const { return FPos == FText.size(); }

  // C at the current position.
  bool Take(char16_t C) {
    if (FPos < FText.size() && FText[FPos] == C) {
      ++FPos;
      return true;
    }
    return false;
  }

  // Up to MaxDigits decimal digits into Value; gives how many were read, 0 when none.
  int Number(int MaxDigits, int& Value) {
    const std::size_t Start = FPos;
    Value = 0;
    while (FPos < FText.size() && FText[FPos] >= u'0' && FText[FPos] <= u'9' &&
           FPos - Start < static_cast<std::size_t>(MaxDigits)) {
      Value = Value * 10 + (FText[FPos] - u'0');
      ++FPos;
    }
    return static_cast<int>(FPos - Start);
  }

  // Word at the current position, ASCII letters folded; an empty Word never matches.
  bool TakeText(std::u16string_view Word) {
    if (Word.empty() || FText.size() - FPos < Word.size()) return false;
    if (!SameText(FText.substr(FPos, Word.size()), Word)) return false;
    FPos += Word.size();
    return true;
  }

 private:
  std::u16string_view FText;
  std::size_t FPos = 0;
};

}  // namespace Platform
