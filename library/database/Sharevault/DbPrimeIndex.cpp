// The prime index file (.VIX) and the index list kept from it: record i (24 bytes, RObjRef.h)
// at byte i * 24 describes object number i; record 0 is a placeholder of zeros. Entry i of
// the index list is the index object of object number i.

#include <vector>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/PositionedIO.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Sharevault {

TIndexObjectList& TKVMultiUserDBObjectFile::GetListofIndexObjects() {
  if (!FListOfIndexObjects) {
    FListOfIndexObjects = std::make_unique<TIndexObjectList>();
    FListOfIndexObjects->push_back(std::make_unique<TKVIndexObject>(this, 0));
  }
  return *FListOfIndexObjects;
}

void TKVMultiUserDBObjectFile::BuildIndexRefList() {
  TIndexObjectList& List = GetListofIndexObjects();
  if (FInRecoverIndexs || FRemoteFile || !FIndexFile) return;
  const std::int64_t Size = FIndexFile->Size();
  FEndOfIndexFile = Size - 1;
  const auto Known = static_cast<std::int64_t>(List.size());
  const std::int64_t Records = (Size + RObjRefSize - 1) / RObjRefSize;
  if (Records <= Known) return;
  // One read for every record past the end of the list; a partial last record reads as
  // zeros beyond the file's end.
  std::vector<std::uint8_t> Bytes(static_cast<std::size_t>((Records - Known) * RObjRefSize), 0);
  Platform::ReadAt(*FIndexFile, Known * RObjRefSize, Bytes.data(),
                   static_cast<std::int64_t>(Bytes.size()));
  for (std::int64_t N = Known; N < Records; ++N) {
    auto Index = std::make_unique<TKVIndexObject>(this, static_cast<std::int32_t>(N));
    Index->SetCurrentIndexRecord(
        DecodeRObjRef(&Bytes[static_cast<std::size_t>((N - Known) * RObjRefSize)]));
    List.push_back(std::move(Index));
  }
}

void TKVMultiUserDBObjectFile::WriteIndexFile() {
  if (!FIsLocked || FRemoteFile || !FListOfIndexObjects) return;
  if (!FIndexFile) {
    const Platform::UnicodeString Name = ToPlatformName(ResolveDbFile(FIndexFileName));
    const std::uint16_t Mode = Platform::FileExists(Name)
                                   ? Platform::fmOpenReadWrite | Platform::fmShareDenyNone
                                   : Platform::fmCreate | Platform::fmShareDenyNone;
    FIndexFile = std::make_unique<Platform::TFileStream>(Name, Mode);
    FIndexFileHandle = FIndexFile->Handle();
  }
  std::vector<std::uint8_t> Bytes;
  Bytes.reserve(FListOfIndexObjects->size() * RObjRefSize);
  for (const auto& Index : *FListOfIndexObjects) {
    if (!Index) throw Keepsake::EInvalidPersistentFileAction("Non Index Object On List");
    const TRObjRefBytes Record = EncodeRObjRef(Index->CurrentRecord());
    Bytes.insert(Bytes.end(), Record.begin(), Record.end());
  }
  const std::int64_t Written =
      Platform::WriteAt(*FIndexFile, 0, Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  FEndOfIndexFile = FIndexFile->Size() - 1;
  if (Written != static_cast<std::int64_t>(Bytes.size())) {
    throw Keepsake::EInvalidPersistentFileAction("WriteIndexFile::Stream write error");
  }
}

std::int32_t TKVMultiUserDBObjectFile::TotalObjectsInDb() {
  if (!FListOfIndexObjects) return 0;
  return static_cast<std::int32_t>(FListOfIndexObjects->size()) - 1;
}

}  // namespace Sharevault
