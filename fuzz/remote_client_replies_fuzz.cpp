// Fuzz target for what a remote client reads from its server's replies. The input is a run of
// replies in the form SharevaultTesting/ReplyTour.h describes (a flags byte, a 4-byte length,
// the body), handed out in order to a remote database object over the loopback, which makes
// every request of the tour: the register list, the prime index, reads, a new object's save
// and its key lists, record locks, a lookup by key, a class walk, a copy of a server file, a
// deletion and a bulk update. Its server may be broken or hostile, and so may anyone between:
// the client may refuse a reply only with the engine's own exceptions, which fail that request
// and leave the client usable. A crash, a leak, another exception, undefined behaviour, or
// memory or time out of proportion to the bytes received is a finding.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Platform/Delay.h"
#include "Platform/FileServices.h"
#include "Platform/PlatformText.h"
#include "PlatformTesting/TempDir.h"
#include "SharevaultTesting/LoopbackTransport.h"
#include "SharevaultTesting/ReplyTour.h"
#include "SharevaultTesting/SoakRecord.h"

namespace {

PlatformTesting::TTempDir* Scratch = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  SharevaultTesting::SoakStartUp();
  Platform::SetDelay([](std::int64_t) {});
  Scratch = new PlatformTesting::TTempDir;  // lives as long as the process
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  SharevaultTesting::TReplyScript Script(Data, Size);
  auto Client = std::make_unique<SharevaultTesting::TLoopbackClientDb>(
      [&Script](const Bytewell::AnsiString& Request) { return Script.Next(Request); },
      Bytewell::AnsiString(Scratch->File("client.log").c_str()));
  SharevaultTesting::RunReplyTour(*Client);
  Client.reset();
  Platform::DeleteFile(Platform::Utf8ToUnicode(Scratch->File("client.log")));
  return 0;
}
