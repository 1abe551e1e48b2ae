#pragma once
// Diagnostic text for the developer (reports of objects still alive at shut-down and the
// like). Written to standard error, one line per call, only while the environment variable
// KV_DEBUG_OUTPUT is "1"; otherwise it goes nowhere. Never throws; any thread.

#include "Platform/PlatformText.h"

namespace Platform {

void OutputDebugString(const UnicodeString& Text);

}  // namespace Platform
