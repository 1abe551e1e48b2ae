#include "Hostshim/ProcessCalls.h"

#include <chrono>
#include <thread>

namespace Hostshim {
namespace {

constexpr std::chrono::milliseconds DebugOutputPause{10};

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
  const auto Elapsed = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Elapsed).count());
}

void OutputDebugString(const WideChar*) { std::this_thread::sleep_for(DebugOutputPause); }

void OutputDebugStringA(const PAnsiChar&) { std::this_thread::sleep_for(DebugOutputPause); }

}  // namespace Hostshim
