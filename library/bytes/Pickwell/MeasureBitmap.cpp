#include "Pickwell/MeasureBitmap.h"

#include <memory>

namespace Pickwell {

Platform::TBitmap* GetMeasureBitmap() {
  // A function-local static: made on first use (never by start-up order) and destroyed at
  // program end, after every caller is done with it.
  static const std::unique_ptr<Platform::TBitmap> MeasureBitmap = [] {
    auto Bitmap = std::make_unique<Platform::TBitmap>();
    Bitmap->SetSize(1, 1);
    return Bitmap;
  }();
  return MeasureBitmap.get();
}

}  // namespace Pickwell
