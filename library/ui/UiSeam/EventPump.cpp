/*
 * Runs pending events under a flag that turns nested pumps away.
 */
#include "UiSeam/EventPump.h"

namespace UiSeam {

bool EventPump::ProcessMessages() {
  if (FPumping) return false;
  FPumping = true;
  // Clears the flag even when an event handler throws, so later pumps still run.
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } Reset{FPumping};
  DoProcessMessages();
  return true;
}

void CountingEventPump::DoProcessMessages() {
  ++FPumps;
  if (FHook) FHook();
}

}  // namespace UiSeam
