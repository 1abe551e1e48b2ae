#include "KVDbGeneralObj/SaveChange.h"

#include <cstdint>

#include "Platform/Delay.h"
#include "Platform/Exception.h"
#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"

namespace KVDbGeneralObj {

namespace {

// The pause after a round refused by another process's record lock grows by this much a round
// (25, 50, ... ms): about a second in all.
constexpr std::int64_t LockPauseStepMs = 25;

// Reads the object again in place from the database; False when that failed (logged).
bool ReadAgain(Sharevault::TKVIndexObject& Index) {
  std::uint16_t Status = 0;
  return Index.RefreshDbObject(Status, false, Bytewell::AnsiString());
}

}  // namespace

bool SaveChange(Sharevault::TKVMultiUserDbBaseObj& AObject, const TObjectChange& AChange,
                bool AReadFirst) {
  Sharevault::TKVIndexObject* Index = AObject.IndexObj();
  if (Index == nullptr || Index->DbFileRef() == nullptr || Index->SaveRunning()) {
    AChange();
    return true;
  }
  if (AReadFirst && !ReadAgain(*Index)) return false;
  for (int Round = 1; Round <= SaveChangeRounds; ++Round) {
    if (!AChange()) return true;
    if (AObject.SaveToDb()) return true;
    // Refused: what is in memory is not on file. The next round starts from the file.
    if (Round < SaveChangeRounds && Index->IsLockedByOther()) {
      Platform::Delay(LockPauseStepMs * Round);
    }
    if (!ReadAgain(*Index)) return false;
  }
  return false;
}

TEraseHold::TEraseHold(Sharevault::TKVMultiUserDbBaseObj& AObject) {
  if (AObject.IndexObj() == nullptr || AObject.GetLock()) return;
  try {
    AObject.SetLock(true);
  } catch (const Platform::Exception&) {
    FHeld = false;
    return;
  }
  FObject = &AObject;
}

TEraseHold::~TEraseHold() {
  if (FObject == nullptr) return;
  try {
    FObject->SetLock(false);
  } catch (const Platform::Exception&) {
    // An unlock that failed leaves nothing more to do here.
  }
}

}  // namespace KVDbGeneralObj
