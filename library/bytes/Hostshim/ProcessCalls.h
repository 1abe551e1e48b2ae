#pragma once
// Process, shell and debug-output calls under the names the engine's code uses. Nothing in
// the library depends on their results; they exist so that code written against those names
// builds and runs. Thread-safe; nothing here throws.

#include <cstdint>

#include "Bytewell/PAnsiChar.h"
#include "Hostshim/HostTypes.h"
#include "Platform/PlatformText.h"

namespace Hostshim {

using Bytewell::PAnsiChar;
using Platform::UnicodeString;
using Platform::WideChar;

// Returns 0 at once: the object counts as signalled.
std::uint32_t WaitForSingleObject(THandle Handle, std::uint32_t Milliseconds);

// "users/Me" for FolderId 0, "users" for any other.
UnicodeString RecoverSpecialFileDirectory(std::uint16_t FolderId);

// Starts nothing; returns 0.
std::uint32_t ShellExecuteA(THandle Window, const PAnsiChar& Operation, const PAnsiChar& File,
                            const PAnsiChar& Parameters, const PAnsiChar& Directory,
                            int ShowCommand);

// Milliseconds since an arbitrary start, wrapping around after about 49.7 days: the low 32
// bits of the platform's monotonic clock (Platform::MonotonicMilliseconds).
std::uint32_t GetTickCount();

// Write nothing anywhere; each pauses the calling thread for 10 milliseconds (Platform::Delay),
// the pace at which a debugger would take the text.
void OutputDebugString(const WideChar* Text);
void OutputDebugStringA(const PAnsiChar& Text);

}  // namespace Hostshim
