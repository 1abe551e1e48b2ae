#pragma once
// ReadValueFrmTStrings: the value of a key in two parallel string lists, the key at position i
// of Keys naming the value at position i of Values.
// Reads the lists only; any thread that may read them; nothing throws.

#include "Bytewell/AnsiString.h"
#include "Platform/TStrings.h"

namespace Textloom {

// Values[Keys.IndexOf(Key)] as byte text (empty when a character is above 255). Empty when Key
// is empty, a list is missing, or the key is absent or has no value at its position. IndexOf
// uses the key list's own comparison rule.
Bytewell::AnsiString ReadValueFrmTStrings(const Platform::TStrings* Values,
                                          const Platform::TStrings* Keys,
                                          const Bytewell::AnsiString& Key);

}  // namespace Textloom
