/*
 * Records each start and answers the stop question from the last reported position alone, not the
 * highest.
 */
#include "UiSeam/Progress.h"

namespace UiSeam {

void RecordingProgress::Start(const UnicodeString& Text, std::int64_t Total) {
  FText = Text;
  FTotal = Total;
  ++FStarted;
}

bool RecordingProgress::StopAsked() {
  return FStopAt >= 0 && !FPositions.empty() && FPositions.back() >= FStopAt;
}

}  // namespace UiSeam
