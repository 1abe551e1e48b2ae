/*
 * Passes index requests, index answers and file copies on to the engine's database object, and
 * reads the 9-byte head of an "Rst" answer itself. One function decides from that head whether an
 * answer is kept, another prepares a kept answer for use. Both check the length before they touch
 * the head.
 */
#include "KVDBOflineThreaded/EngineRoads.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "Sharevault/TransactionCodes.h"

namespace KVDBOflineThreaded {

AnsiString PackIndexRequest(Sharevault::TKVMultiUserDBObjectFile& ADb,
                            Sharevault::TKVSupIndexRef& AIndex) {
  return Sharevault::cRefreshSupIndexList() + ADb.PackSupIndexList(&AIndex, false, false);
}

bool ApplyIndexListAnswer(Sharevault::TKVMultiUserDBObjectFile& ADb,
                          Sharevault::TKVSupIndexRef& AIndex, const AnsiString& AAnswer,
                          const AnsiString& AIndexExt, bool ALocalCopy) {
  return ADb.RefreshIndexListFromTransactionRtn(&AIndex, AAnswer, AIndexExt, ALocalCopy);
}

namespace {

constexpr std::size_t ActionAt = 4;
constexpr std::size_t DateAt = 5;
constexpr std::size_t HeadSize = 9;

// Body must hold at least HeadSize bytes. Each byte goes through unsigned char so that 0x80 and
// above is not sign-extended: FF FF FF FF gives -1.
std::int32_t DateOf(std::string_view Body) {
  std::uint32_t Date = 0;
  for (std::size_t I = 0; I < 4; ++I)
    Date |= static_cast<std::uint32_t>(static_cast<unsigned char>(Body[DateAt + I])) << (8 * I);
  return static_cast<std::int32_t>(Date);
}

}  // namespace

bool CacheableAnswer(const AnsiString& AAnswer) {
  const std::string_view Body = AAnswer.View();
  if (Body.size() < HeadSize) return false;
  const char Action = Body[ActionAt];
  return Action == 'Y' || ((Action == 'L' || Action == 'N') && DateOf(Body) <= 0);
}

AnsiString LocalCopyAnswer(const AnsiString& AAnswer) {
  std::string Body(AAnswer.View());
  // Four bytes replace four, so the image still starts at offset 9.
  if (Body.size() >= HeadSize && Body[ActionAt] == 'Y') Body.replace(DateAt, 4, 4, '\0');
  return AnsiString(std::string_view(Body));
}

bool CopyServerFileToNewLocalFile(Sharevault::TKVMultiUserDBObjectFile& ADb,
                                  const AnsiString& AServerFileName,
                                  const AnsiString& ALocalFileName) {
  return ADb.MakeALocalCopyOfFileFromServer(AServerFileName, ALocalFileName);
}

}  // namespace KVDBOflineThreaded
