#pragma once
// TControl: a control of a form as placement routines see it: its position and size in its
// parent's coordinates. The widget unit adapts its widgets to it; tests use plain records.
// GUI thread only. Throws nothing itself.

namespace KVLibVCL {

class TControl {
 public:
  virtual ~TControl() = default;
  virtual int Left() const = 0;
  virtual int Top() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetLeft(int Value) = 0;
  virtual void SetTop(int Value) = 0;
};

}  // namespace KVLibVCL
