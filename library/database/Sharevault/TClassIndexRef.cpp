// The class walker. Block heads are read as DataBlocks.h draws them: the block's size 8 bytes
// before the payload, its object number 4 bytes before it, and the object stream's class
// register index (a little-endian Word) as the payload's first two bytes.

#include "Sharevault/TClassIndexRef.h"

#include <string>

#include "Platform/Exception.h"
#include "Platform/PositionedIO.h"
#include "Platform/RangeLockPoll.h"
#include "Sharevault/EngineConfig.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Sharevault {

namespace {

// Block size, object number, class register index.
constexpr std::int64_t BlockHeadBytes = 10;
// Register indexes from here up are no class (0xFFFF is the nil record's marker).
constexpr std::uint32_t FirstNonClassIndex = 65534;

std::uint32_t LittleEndianAt(const std::uint8_t* Bytes, int Width) {
  std::uint32_t Value = 0;
  for (int I = 0; I < Width; ++I) Value |= static_cast<std::uint32_t>(Bytes[I]) << (8 * I);
  return Value;
}

}  // namespace

TClassIndexRef::TClassIndexRef(Keepsake::TPFClass AClass, TKVMultiUserDBObjectFile* AOwnerDb,
                               bool AReverse, bool AIncludeDecendants)
    : FIndexClass(AClass),
      FOwnerDB(AOwnerDb),
      FGoingBackwards(AReverse),
      FIncludeDecendants(AIncludeDecendants) {
  SetArrays();
}

void TClassIndexRef::SetArrays() {
  if (FOwnerDB == nullptr) return;
  Tallyrack::TKVStringPtrList* Register = FOwnerDB->RegisterList();
  const int Count = Register != nullptr ? Register->Count() : 0;
  FInclude.resize(static_cast<std::size_t>(Count), false);
  for (int I = 0; I < Count; ++I) {
    Keepsake::TPFClass Class = nullptr;
    try {
      Class = FOwnerDB->GetFileObjClass(I);
    } catch (const Platform::Exception&) {
      // A class this program does not know cannot be the walked one.
    }
    if (Class == nullptr || FIndexClass == nullptr) continue;
    if (Class == FIndexClass) FClassRef = I;
    if (FIncludeDecendants) {
      const bool Matches = Class->InheritsFrom(*FIndexClass);
      FInclude[static_cast<std::size_t>(I)] = Matches;
      if (FClassRef < 0 && Matches) FClassRef = I;
    }
  }
  FArrayMax = Count - 1;
}

bool TClassIndexRef::DoesItMatch(std::int32_t AObjectNo) {
  if (FClassRef < 0 && FIndexClass != nullptr) SetArrays();  // registered since?
  // A server's walker with descendants has no class reference at all: the client's match
  // table alone says which register indexes are walked.
  const bool ByTableOnly = FIndexClass == nullptr && FIncludeDecendants;
  if ((FClassRef < 0 && !ByTableOnly) || FOwnerDB == nullptr) return false;
  try {
    TIndexObjectList& List = FOwnerDB->GetListofIndexObjects();
    if (AObjectNo <= 0 || AObjectNo >= List.Count()) return false;
    TKVIndexObject* Index = List.At(AObjectNo);
    if (Index == nullptr) return false;
    Platform::TFileStream* Data = FOwnerDB->FTheFile.get();
    if (Data == nullptr) return false;
    std::uint8_t Head[BlockHeadBytes] = {};
    bool Owned = false;
    for (int Try = 0; Try < 2 && !Owned; ++Try) {
      if (Try == 1) FOwnerDB->UpdateIndexRecord(Index);  // the object may have moved
      const std::int64_t Offset = Index->CurrentOffset();
      if (Offset <= 0) return false;
      Platform::TPolledRangeLock Read(Data->Handle(), static_cast<std::uint64_t>(Offset - 8),
                                      BlockHeadBytes, Platform::TRangeLockKind::Shared,
                                      EngineConfig().LockPoll);
      if (!Read.Locked()) throw Platform::Exception("Unable to lock in DoesItMatch");
      if (Platform::ReadAt(*Data, Offset - 8, Head, BlockHeadBytes) != BlockHeadBytes) {
        throw Platform::EReadError("Stream read error");
      }
      Owned = static_cast<std::int32_t>(LittleEndianAt(Head + 4, 4)) == AObjectNo;
    }
    if (!Owned) return false;
    const std::uint32_t RegIndex = LittleEndianAt(Head + 8, 2);
    if (RegIndex != static_cast<std::uint32_t>(FClassRef) && RegIndex < FirstNonClassIndex &&
        FIncludeDecendants && RegIndex >= FInclude.size()) {
      FOwnerDB->LogAMessage(AnsiString(
          "Error::TClassIndexRef.DoesItMatch :: Reference number outside SetArrays Ref::" +
          std::to_string(RegIndex) +
          ":: Array High:: " + std::to_string(static_cast<std::int64_t>(FInclude.size()) - 1) +
          ":: Object Index::" + std::to_string(AObjectNo)));
    }
    return MatchesClassIndex(RegIndex);
  } catch (const Platform::Exception& E) {
    throw Platform::Exception("DoesItMatch::" + E.Message());
  }
}

bool TClassIndexRef::MatchesClassIndex(std::uint32_t RegIndex) const {
  if (RegIndex == static_cast<std::uint32_t>(FClassRef)) return true;
  if (RegIndex >= FirstNonClassIndex || !FIncludeDecendants || RegIndex >= FInclude.size())
    return false;
  return FInclude[RegIndex];
}

void TClassIndexRef::DoNext() {
  if (FOwnerDB == nullptr) return;
  // A remote database walks on the server, which answers with the new position.
  if (FOwnerDB->RemoteFile()) {
    FOwnerDB->GetByClassTransaction(this);
    return;
  }
  const auto Highest = FOwnerDB->GetListofIndexObjects().Count() - 1;
  if (Highest <= 0) {
    // Nothing stored: the walk is over before it began, and a position left standing would
    // name an object that was never matched once objects arrive.
    FLastIndex = 0;
    return;
  }
  for (;;) {
    if (FGoingBackwards) {
      --FLastIndex;
      if (FLastIndex <= 0) break;
    } else {
      ++FLastIndex;
      if (FLastIndex > Highest) break;
    }
    if (DoesItMatch(FLastIndex)) return;
  }
  FLastIndex = 0;
}

TKVMultiUserDbBaseObj* TClassIndexRef::NextInLine(bool ABackwards, bool AIncludeDecendants) {
  if (FOwnerDB == nullptr) return nullptr;
  Tallyrack::TKVStringPtrList* Register = FOwnerDB->RegisterList();
  const int Count = Register != nullptr ? Register->Count() : 0;
  if (AIncludeDecendants != FIncludeDecendants || (FIncludeDecendants && Count != FArrayMax + 1)) {
    // A new class may be one of the walked ones: the walk starts again with a fresh table.
    FLastIndex = 0;
    FInclude.clear();
    // A descendant that stood for an unregistered class matches no more without descendants.
    FClassRef = -1;
    FIncludeDecendants = AIncludeDecendants;
    SetArrays();
  }
  if (ABackwards != FGoingBackwards) {
    FLastIndex = 0;
    FGoingBackwards = ABackwards;
  }
  if (FGoingBackwards && FLastIndex == 0) {
    // A remote database's list holds only the numbers it has met so far: it is brought up to
    // the server's count first, or a backwards walk would start below the highest objects.
    if (FOwnerDB->RemoteFile()) FOwnerDB->BuildIndexRefList();
    FLastIndex = FOwnerDB->GetListofIndexObjects().Count();
  }
  DoNext();
  if (FLastIndex <= 0) return nullptr;
  return FOwnerDB->ReadFileObjectByIndex(FLastIndex);
}

}  // namespace Sharevault
