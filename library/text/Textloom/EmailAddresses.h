#pragma once
// A plausibility test of an e-mail address as a user types it, with or without a display
// name: "a@b.c", "Joe Bloggs <joe@example.com>". It checks the shape only.
// Pure function: any thread; nothing raises.

#include "Platform/PlatformText.h"

namespace Textloom {

using Platform::UnicodeString;

// True when the address is 3 to 99 characters long and, from its '<' on (when it holds one,
// which a '>' must then follow) or else from its start, holds no blank, holds an '@', and
// holds a '.' after that '@'.
bool ValidEmailAddress(const UnicodeString& Address);

}  // namespace Textloom
