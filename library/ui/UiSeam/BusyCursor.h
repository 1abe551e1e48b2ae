#pragma once
// BusyCursor: the wait cursor shown during short waits. Shows nest: the cursor comes back only
// when every Show has had its Restore. Use TBusyScope rather than the calls themselves, so an
// exception cannot leave the wait cursor up.
//
// CountingBusyCursor is the headless stand-in; it tells how deep the nesting is.
// GUI thread only.

namespace UiSeam {

class BusyCursor {
 public:
  virtual ~BusyCursor() = default;
  virtual void Show() = 0;
  virtual void Restore() = 0;
};

class CountingBusyCursor : public BusyCursor {
 public:
  void Show() override {
    if (++FDepth > FDeepest) FDeepest = FDepth;
  }
  void Restore() override {
    if (FDepth > 0) --FDepth;
  }
  int Depth() const { return FDepth; }
  int Deepest() const { return FDeepest; }

 private:
  int FDepth = 0;
  int FDeepest = 0;
};

// Shows the current services' wait cursor for the scope's lifetime.
class TBusyScope {
 public:
  TBusyScope();
  ~TBusyScope();
  TBusyScope(const TBusyScope&) = delete;
  TBusyScope& operator=(const TBusyScope&) = delete;

 private:
  BusyCursor* FCursor;  // the cursor shown, restored by the same object
};

}  // namespace UiSeam
