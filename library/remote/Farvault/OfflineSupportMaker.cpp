/*
 * Holds one process-wide maker of offline support, which the setter replaces and
 * MakeOfflineSupport calls.
 */
#include "Farvault/OfflineSupportMaker.h"

namespace Farvault {

namespace {

TOfflineSupportMaker& OfflineMaker() {
  static TOfflineSupportMaker Registered;
  return Registered;
}

}  // namespace

void SetOfflineSupportMaker(TOfflineSupportMaker AMaker) { OfflineMaker() = std::move(AMaker); }

bool OfflineSupportAvailable() { return static_cast<bool>(OfflineMaker()); }

std::unique_ptr<Sharevault::TOffLineSupportBase> MakeOfflineSupport(TKVMultiUserDBRemote* ADb) {
  // Calling an empty std::function would raise std::bad_function_call, so absence is answered with
  // nullptr.
  if (!OfflineMaker()) return nullptr;
  return OfflineMaker()(ADb);
}

}  // namespace Farvault
