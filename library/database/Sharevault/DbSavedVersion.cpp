// Whether the version of an object that this process holds is still the one on file.

#include "Platform/RangeLockPoll.h"
#include "Platform/TFileStream.h"
#include "Sharevault/EngineConfig.h"
#include "Sharevault/RObjRef.h"
#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Sharevault {

bool TKVMultiUserDBObjectFile::SupersededOnFile(const TKVIndexObject* Index) {
  if (Index == nullptr || FRemoteFile || !FIndexFile || BulkUpdateInProgress()) return false;
  const std::int32_t N = Index->index();
  if (N <= 0) return false;
  // Shared: a save writes the record under the exclusive form, so the read is never torn.
  Platform::TPolledRangeLock Range(FIndexFile->Handle(),
                                   static_cast<std::uint64_t>(N) * RObjRefSize, RObjRefSize,
                                   Platform::TRangeLockKind::Shared, EngineConfig().LockPoll);
  if (!Range.Locked()) return false;
  const RObjRef OnFile = ReadRecordAt(N);
  const RObjRef& Held = Index->CurrentIndexRecord();
  return OnFile.FileOffset != Held.FileOffset || OnFile.LastWrite != Held.LastWrite;
}

}  // namespace Sharevault
