#pragma once
// ContainsReplace: replace a pattern in a text and tell whether it was there.
// Pure; any thread; nothing throws.

#include "Platform/PlatformText.h"
#include "Textloom/PWideChar.h"

namespace Textloom {

using Platform::TReplaceFlags;

// When Text contains OldPattern (with rfIgnoreCase: folding the ASCII letters only), Text
// becomes Platform::StringReplace(Text, OldPattern, NewPattern, Flags): every occurrence with
// rfReplaceAll, else the first. True when it was found; an empty OldPattern never is.
bool ContainsReplace(UnicodeString& Text, const UnicodeString& OldPattern,
                     const UnicodeString& NewPattern, TReplaceFlags Flags);

}  // namespace Textloom
