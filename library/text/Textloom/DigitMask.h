#pragma once
// Masking digits in byte text, so that digit tests pass over them: MaskNumbers stores each digit
// byte d ('0'..'9', 48..57) as d - 32 (16..25, control bytes no digit test accepts), and
// UnMaskNumbers adds the 32 back to every byte from 16 to 25.
//
// Both write into the string's own bytes without making them unique first: every copy that
// shares those bytes (see AnsiString) sees the change. Call UniqueString() first to keep the
// copies as they are. Nothing throws.

#include "Bytewell/AnsiString.h"

namespace Textloom {

using Bytewell::AnsiString;

// True when at least one byte was changed.
bool MaskNumbers(AnsiString& Text);
bool UnMaskNumbers(AnsiString& Text);

}  // namespace Textloom
