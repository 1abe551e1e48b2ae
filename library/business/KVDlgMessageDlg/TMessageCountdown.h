#pragma once
// The count-down of a timed message window: one Tick per second of its timer. A window shown
// for N > 0 seconds closes on the N-th tick; one shown for 0 or fewer seconds never closes by
// itself and waits for its Ok button. Keeping the window above the others is set once when it
// is made (a window flag), so a tick has nothing else to do. Not thread-safe (GUI thread).

namespace KVDlgMessageDlg {

class TMessageCountdown {
 public:
  explicit TMessageCountdown(int SecondsToShow) : FSecondsLeft(SecondsToShow) {}

  // One second passed; true when the window must close now.
  bool Tick();
  int SecondsLeft() const { return FSecondsLeft; }

 private:
  int FSecondsLeft;
};

}  // namespace KVDlgMessageDlg
