/*
 * Decides from an entry's length and its first two bytes alone.
 */
#include "KvDbGeneralBaseObjs/ConfigEntryIsActive.h"

namespace KvDbGeneralBaseObjs {

namespace {

bool SwitchesOff(char C) { return C == '/' || C == '['; }

}  // namespace

bool ConfigEntryIsActive(const Bytewell::AnsiString& AEntry) {
  // Must come before the indexing below, which reads Bytes[0] and may read Bytes[1].
  if (AEntry.Length() <= 1) return false;
  const std::string_view Bytes = AEntry.View();
  return !(SwitchesOff(Bytes[0]) && SwitchesOff(Bytes[1]));
}

}  // namespace KvDbGeneralBaseObjs
