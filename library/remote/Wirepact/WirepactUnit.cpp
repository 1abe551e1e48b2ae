/*
 * Reports sockets left open at process end by sending a non-zero StreamCount to the debug output.
 */
#include "Wirepact/WirepactUnit.h"

#include <atomic>
#include <string>

#include "Platform/DebugOutput.h"
#include "Wirepact/StreamCount.h"

namespace Wirepact {

void WirepactShutDown() {
  static std::atomic<bool> Done{false};
  // The exchange lets just one of several simultaneous callers go on.
  if (Done.exchange(true)) return;
  const int Live = StreamCount.load();
  if (Live != 0)
    Platform::OutputDebugString(Platform::Utf8ToUnicode("StreamCount::" + std::to_string(Live)));
}

}  // namespace Wirepact
