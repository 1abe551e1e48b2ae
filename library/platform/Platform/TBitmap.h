#pragma once
// A picture's size, kept where the GUI library's bitmap would be: the library only needs a
// bitmap object to exist and to know its width and height (the shared measuring bitmap).
// No pixels are held. Not shared between threads without a lock of the caller's.

#include "Platform/TObject.h"

namespace Platform {

class TBitmap : public TObject {
  KV_CLASS(TBitmap, TObject)

 public:
  TBitmap() = default;

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // A size below 0 is taken as 0: a bitmap has no negative extent.
  void SetWidth(int Value) { FWidth = Value < 0 ? 0 : Value; }
  void SetHeight(int Value) { FHeight = Value < 0 ? 0 : Value; }
  void SetSize(int NewWidth, int NewHeight) {
    SetWidth(NewWidth);
    SetHeight(NewHeight);
  }

 private:
  int FWidth = 0;
  int FHeight = 0;
};

}  // namespace Platform
