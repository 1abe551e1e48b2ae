#pragma once
// A control that is only a rectangle, for the tests of placement routines.

#include "KVLibVCL/TControl.h"

namespace KVLibVCLTesting {

class TRectControl : public KVLibVCL::TControl {
 public:
  TRectControl(int ALeft, int ATop, int AWidth, int AHeight)
      : FLeft(ALeft), FTop(ATop), FWidth(AWidth), FHeight(AHeight) {}
  int Left() const override { return FLeft; }
  int Top() const override { return FTop; }
  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  void SetLeft(int Value) override { FLeft = Value; }
  void SetTop(int Value) override { FTop = Value; }

 private:
  int FLeft, FTop, FWidth, FHeight;
};

}  // namespace KVLibVCLTesting
