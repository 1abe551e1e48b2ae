#pragma once
// A test seam in CopyFile (FileServices.h): a test that must show what a routine does when a
// copy fails part way (a full disk, a lost device) puts a hook in force that fails chosen
// copies. A failed copy behaves as a failed write: CopyFile answers false and removes a target
// it created. Without a hook every copy proceeds.
// Thread-safe: the hook may be replaced while copies run on other threads.

#include <functional>

#include "Platform/PlatformText.h"

namespace Platform {

// Answers false to make the copy of Source to Target fail.
using TCopyFileHook = std::function<bool(const UnicodeString& Source, const UnicodeString& Target)>;

// Puts Hook in force; an empty function removes it.
void SetCopyFileHook(TCopyFileHook Hook);
// True unless a hook in force refuses this copy.
bool CopyFileHookAllows(const UnicodeString& Source, const UnicodeString& Target);

}  // namespace Platform
