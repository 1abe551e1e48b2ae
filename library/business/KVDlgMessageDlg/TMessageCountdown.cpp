/*
 * Counts down to zero and reports true only on the step from 1 to 0.
 */
#include "KVDlgMessageDlg/TMessageCountdown.h"

namespace KVDlgMessageDlg {

bool TMessageCountdown::Tick() {
  if (FSecondsLeft <= 0) return false;
  --FSecondsLeft;
  return FSecondsLeft == 0;
}

}  // namespace KVDlgMessageDlg
