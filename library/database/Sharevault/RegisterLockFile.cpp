/*
 * Resolves the database file name, converts it to the platform's form and opens it once, with no
 * retry.
 */
#include "Sharevault/RegisterLockFile.h"

#include "Sharevault/DbNames.h"

namespace Sharevault {

std::unique_ptr<Platform::TFileStream> TakeRegisterLock(const Bytewell::AnsiString& LockFileName) {
  return std::make_unique<Platform::TFileStream>(
      ToPlatformName(ResolveDbFile(LockFileName)),
      Platform::fmOpenReadWrite | Platform::fmShareExclusive);
}

}  // namespace Sharevault
