#pragma once
// The shared one-pixel bitmap an application measures text against.

#include "Platform/TBitmap.h"

namespace Pickwell {

// The shared measuring bitmap, 1 x 1 pixel, created on the first call and released when the
// program ends. The caller shares it and must not free it. Creation is safe to race from
// several threads; using the bitmap is not.
Platform::TBitmap* GetMeasureBitmap();

}  // namespace Pickwell
