#pragma once
// Placing a control (as a rule a label) to the left of a point: its right edge comes to X
// and, when Y > 0, it is centred vertically on Y (Top := Y - Height div 2, the division
// rounding toward zero); with Y <= 0 its top stays. Nothing for nullptr.
// GUI thread only. Throws nothing itself.

#include "KVLibVCL/TControl.h"

namespace KVLibVCL {

void PlaceControlLeftOf(TControl* AControl, int X, int Y);

}  // namespace KVLibVCL
