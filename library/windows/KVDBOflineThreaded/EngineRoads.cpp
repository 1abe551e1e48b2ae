#include "KVDBOflineThreaded/EngineRoads.h"

#include <mutex>
#include <string>

#include "Platform/Exception.h"
#include "Sharevault/TransactionCodes.h"

namespace KVDBOflineThreaded {

AnsiString PackIndexRequest(Sharevault::TKVMultiUserDBObjectFile& /*ADb*/,
                            Sharevault::TKVSupIndexRef& AIndex) {
  std::string Body(AIndex.IndexExtention().View());
  Body.push_back('N');
  const std::lock_guard<Platform::TCriticalSection> Hold(AIndex.ReloadLock());
  const auto Date = static_cast<std::uint32_t>(AIndex.LastFileDate());
  for (int Shift = 0; Shift < 32; Shift += 8) Body.push_back(static_cast<char>(Date >> Shift));
  return Sharevault::cRefreshSupIndexList() + AnsiString(Body);
}

bool ApplyIndexListAnswer(Sharevault::TKVMultiUserDBObjectFile& /*ADb*/,
                          Sharevault::TKVSupIndexRef& /*AIndex*/, const AnsiString& /*AAnswer*/,
                          const AnsiString& /*AIndexExt*/, bool /*ALocalCopy*/) {
  throw Platform::Exception("ApplyIndexListAnswer:: index lists of a remote database not built");
}

bool CopyServerFileToNewLocalFile(Sharevault::TKVMultiUserDBObjectFile& /*ADb*/,
                                  const AnsiString& /*AServerFileName*/,
                                  const AnsiString& /*ALocalFileName*/) {
  throw Platform::Exception("CopyServerFileToNewLocalFile:: server file copies not built");
}

}  // namespace KVDBOflineThreaded
