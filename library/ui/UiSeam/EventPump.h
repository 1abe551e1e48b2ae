#pragma once
// EventPump: lets pending window events run in the middle of long work on the GUI thread.
//
// A pumped event may run a handler that pumps again; that nested call does nothing and
// answers False. Without the guard a click handled inside the pump could start the same work
// a second time inside the first, on the same objects.
//
// CountingEventPump is the headless stand-in: it counts the pumps and runs a hook inside each,
// where a test plays the event that would arrive. GUI thread only.

#include <functional>

namespace UiSeam {

class EventPump {
 public:
  virtual ~EventPump() = default;
  // Runs the pending events; False, doing nothing, when called from inside a pump.
  bool ProcessMessages();
  bool Pumping() const { return FPumping; }

 protected:
  virtual void DoProcessMessages() = 0;

 private:
  bool FPumping = false;
};

class CountingEventPump : public EventPump {
 public:
  // Runs inside every pump, as a pending event would.
  void SetHook(std::function<void()> Hook) { FHook = std::move(Hook); }
  int Pumps() const { return FPumps; }

 protected:
  void DoProcessMessages() override;

 private:
  std::function<void()> FHook;
  int FPumps = 0;
};

}  // namespace UiSeam
