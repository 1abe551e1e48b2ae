/*
 * Hands both names to rename(2) as UTF-8; only its zero result becomes true.
 */
#include "Platform/ReplacingRename.h"

#include <stdio.h>

namespace Platform {

bool ReplaceFileByRename(const UnicodeString& Source, const UnicodeString& Target) {
  return ::rename(UnicodeToUtf8(Source).c_str(), UnicodeToUtf8(Target).c_str()) == 0;
}

}  // namespace Platform
