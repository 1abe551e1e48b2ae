#include "Keepsake/ObjectRecordRules.h"

#include <string>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Keepsake/KVPermObjConst.h"

namespace Keepsake {

namespace {

// Per thread: the levels belong to the call stack that reads them.
thread_local int ObjectNestingDepth = 0;

}  // namespace

std::uint16_t StoredRegisterIndex(std::int32_t Index) {
  if (Index < 0 || Index >= NullObjectFlag) {
    throw EInvalidPersistentFileAction("Invalid Register Index " + std::to_string(Index));
  }
  return static_cast<std::uint16_t>(Index);
}

TObjectNestingLevel::TObjectNestingLevel() {
  if (ObjectNestingDepth >= MaxObjectNesting) {
    throw EInvalidPersistentFileAction("Objects Nested Too Deep on Stream");
  }
  ++ObjectNestingDepth;
}

TObjectNestingLevel::~TObjectNestingLevel() { --ObjectNestingDepth; }

}  // namespace Keepsake
