/*
 * Gives fixed answers for waiting, folder lookup and shell execution, ignoring the arguments
 * except the folder number. Tick counts and debug output go through the platform's clock and delay
 * instead, so replacing those two there also changes what these calls read and how they pause.
 */
#include "Hostshim/ProcessCalls.h"

#include "Platform/Delay.h"
#include "Platform/MonotonicClock.h"

namespace Hostshim {
namespace {

constexpr std::int64_t DebugOutputPause = 10;  // milliseconds

}  // namespace

std::uint32_t WaitForSingleObject(THandle, std::uint32_t) { return 0; }

UnicodeString RecoverSpecialFileDirectory(std::uint16_t FolderId) {
  return FolderId == 0 ? u"users/Me" : u"users";
}

std::uint32_t ShellExecuteA(THandle, const PAnsiChar&, const PAnsiChar&, const PAnsiChar&,
                            const PAnsiChar&, int) {
  return 0;
}

std::uint32_t GetTickCount() {
  // The low 32 bits: the count wraps around as the host's own does.
  return static_cast<std::uint32_t>(Platform::MonotonicMilliseconds());
}

void OutputDebugString(const WideChar*) { Platform::Delay(DebugOutputPause); }

void OutputDebugStringA(const PAnsiChar&) { Platform::Delay(DebugOutputPause); }

}  // namespace Hostshim
