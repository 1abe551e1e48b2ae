#pragma once
// Reading one character of a text by its 1-based position, for table guesses that test
// letters a short word may not have.

#include <cstddef>

#include "Platform/PlatformText.h"

namespace Textloom {

// Character Position (1-based) of T, or 0 past its end.
inline char16_t LetterAt(const Platform::UnicodeString& T, std::size_t Position) {
  return Position >= 1 && Position <= T.size() ? T[Position - 1] : u'\0';
}

}  // namespace Textloom
