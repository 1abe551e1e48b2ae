#pragma once
// Scopes the controller's handlers share: the re-entry guard, the progress display fed by the
// reader's callback, and a step whose undo runs also when the step raises.

#include <cstdint>
#include <memory>
#include <utility>

#include "Stowbench/TStowbenchController.h"

namespace Stowbench {

// Marks the controller busy for the scope; a handler that finds it busy already does nothing.
class TStowbenchController::TBusy {
 public:
  explicit TBusy(bool& Flag) : FFlag(Flag), FEntered(!Flag) { FFlag = true; }
  ~TBusy() {
    if (FEntered) FFlag = false;
  }
  TBusy(const TBusy&) = delete;
  TBusy& operator=(const TBusy&) = delete;
  bool Entered() const { return FEntered; }

 private:
  bool& FFlag;
  const bool FEntered;
};

// Shows the reader's progress reports in a progress display of the view for the scope. The
// reader reports each of its long steps with its own total (bytes of the data file, then
// records of the prime index); a new total starts the display afresh.
class TStowbenchController::TProgressFeed {
 public:
  TProgressFeed(TStowbenchView& View, TStowbenchReader& Reader, UnicodeString Text)
      : FProgress(View.NewProgress()), FReader(Reader), FText(std::move(Text)) {
    FReader.SetProgress([this](std::int64_t Position, std::int64_t Total) {
      if (!FStarted || Total != FTotal) {
        if (FStarted) FProgress->Finish();
        FProgress->Start(FText, Total);
        FStarted = true;
        FTotal = Total;
      }
      FProgress->Position(Position);
    });
  }
  ~TProgressFeed() {
    FReader.SetProgress({});
    if (FStarted) FProgress->Finish();
  }
  TProgressFeed(const TProgressFeed&) = delete;
  TProgressFeed& operator=(const TProgressFeed&) = delete;

 private:
  std::unique_ptr<UiSeam::Progress> FProgress;
  TStowbenchReader& FReader;
  UnicodeString FText;
  bool FStarted = false;
  std::int64_t FTotal = 0;
};

// Runs Step, then Undo; Undo runs also when Step raises, and the exception goes on.
template <class Step, class Undo>
void RunThenUndo(Step&& Work, Undo&& Restore) {
  try {
    Work();
  } catch (...) {
    Restore();
    throw;
  }
  Restore();
}

}  // namespace Stowbench
