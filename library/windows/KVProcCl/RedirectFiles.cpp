/*
 * Opens the files that a started program is redirected to. An input file is opened as it stands,
 * while an output name first goes through FreeRedirectFileName, which probes it with an exclusive
 * open and changes one character per try until a name is free.
 */
#include "KVProcCl/RedirectFiles.h"

#include <string>

#include "Platform/Exception.h"
#include "Platform/FileServices.h"

namespace KVProcCl {
namespace {

// Every EFOpenError counts as in use, whatever its cause. The probe closes on return, so it does
// not block the real open that follows.
bool InUse(const UnicodeString& FileName) {
  try {
    Platform::TFileStream Probe(FileName, Platform::fmOpenRead | Platform::fmShareExclusive);
    return false;
  } catch (const Platform::EFOpenError&) {
    return true;
  }
}

[[noreturn]] void Refuse(const char* Reason, const UnicodeString& FileName) {
  throw Platform::Exception(std::string(Reason) +
                            " in CreateProcessAndWait::" + Platform::UnicodeToUtf8(FileName));
}

}  // namespace

bool FreeRedirectFileName(UnicodeString& FileName) {
  for (int Try = 1; Platform::FileExists(FileName) && InUse(FileName); ++Try) {
    // Stops before a tenth replacement, since '0' + 10 is no longer a digit.
    if (Try > 9) Refuse("Looping 9 times", FileName);
    const std::size_t NameStart = FileName.rfind(Platform::PathDelim) + 1;  // npos + 1 = 0
    const std::size_t Dot = FileName.find(u'.', NameStart);
    // "run.out" gives a distance of 3 and passes; "a.txt" gives 1 and is refused, as its only
    // character would be replaced.
    if (Dot == UnicodeString::npos || Dot - NameStart < 2) Refuse("Illegal File Name", FileName);
    FileName[Dot - 1] = static_cast<char16_t>(u'0' + Try);
  }
  return true;
}

std::unique_ptr<Platform::TFileStream> OpenRedirectFile(const UnicodeString& FileName,
                                                        bool ForInput) {
  if (ForInput) {
    if (!Platform::FileExists(FileName)) return nullptr;
    return std::make_unique<Platform::TFileStream>(
        FileName, Platform::fmOpenRead | Platform::fmShareDenyWrite);
  }
  // A copy, so the caller's name stays unchanged; the name really used can be read from the
  // stream's FileName.
  UnicodeString FreeName = FileName;
  FreeRedirectFileName(FreeName);
  return std::make_unique<Platform::TFileStream>(FreeName,
                                                 Platform::fmCreate | Platform::fmShareDenyNone);
}

}  // namespace KVProcCl
