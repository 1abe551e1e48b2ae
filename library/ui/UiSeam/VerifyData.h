#pragma once
// The check behind the one-field data-entry dialog: the entry is trimmed, held to a minimum
// and maximum length, and read as the dialog's data type; some types rewrite it (upper or
// lower case, a money text).
//
// Messages (a later one replaces an earlier one; the entry is valid when none is left):
//   "Entry must be at least <n> long", "Entry must be no more than <n> long",
//   "Entry must be an Integer", "Entry must be a Number (Floating Point Real)",
//   "Entry must be a Dollar Value".
// Real numbers are read with the process-wide format settings (the user's locale); money
// amounts as the text utilities read them, a text without digits counting as 0.
// Pure apart from reading the format settings; nothing throws.

#include "Platform/PlatformText.h"

namespace UiSeam {

using Platform::UnicodeString;

enum TDataDlgVerifyTypes { dtInteger, dtText, dtUppercase, dtLwrcase, dtReal, dtDollar };

// Checks and rewrites Text in place. MinLength and MaxLength of 0 set no limit. ErrorMsg is
// emptied first and holds the last failure; the result is True when it stays empty.
bool VerifyData(UnicodeString& Text, TDataDlgVerifyTypes Type, int MinLength, int MaxLength,
                UnicodeString& ErrorMsg);

}  // namespace UiSeam
