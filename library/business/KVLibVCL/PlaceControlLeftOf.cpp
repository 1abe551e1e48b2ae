/*
 * Computes a control's new left and top from a point and its size.
 */
#include "KVLibVCL/PlaceControlLeftOf.h"

namespace KVLibVCL {

void PlaceControlLeftOf(TControl* AControl, int X, int Y) {
  if (AControl == nullptr) return;
  AControl->SetLeft(X - AControl->Width());
  if (Y > 0) AControl->SetTop(Y - AControl->Height() / 2);
}

}  // namespace KVLibVCL
