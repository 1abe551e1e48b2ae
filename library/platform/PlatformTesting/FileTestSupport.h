#pragma once
// Helpers for the tests of the file classes: our file names from the scratch folder's, and a
// child process that keeps a file open while the parent tries what an open file must refuse.
// Tests only; the platform's own folder holds none of this.

#include <functional>
#include <string>

#include "Platform/PlatformText.h"
#include "Platform/TFileStream.h"
#include "PlatformTesting/ChildProcess.h"

// In the platform's namespace, beside the file classes it serves.
namespace Platform::FileTesting {

// A scratch-folder path (UTF-8) as the file classes take it.
inline Platform::UnicodeString U(const std::string& S) { return Platform::Utf8ToUnicode(S); }

// The body of a TChildProcess that opens FileName for reading, sharing it with everyone,
// signals once, and keeps it open until the parent releases it; exits with 0.
inline std::function<int(PlatformTesting::TChildProcess&)> HoldOpenUntilReleased(
    const std::string& FileName) {
  return [FileName](PlatformTesting::TChildProcess& Self) {
    Platform::TFileStream Stream(U(FileName), Platform::fmOpenRead | Platform::fmShareDenyNone);
    Self.Signal();
    Self.WaitForParent();
    return 0;
  };
}

}  // namespace Platform::FileTesting
