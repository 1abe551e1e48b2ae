#pragma once
// The sorted pointer list that registers live persistent objects (LiveObjects.h). It is the
// live-object counter's class, shared so that there is one implementation of it; see
// Headcount/TSortedPointerList.h for its contract.

#include "Headcount/TSortedPointerList.h"

namespace Keepsake {

using TSortedPointerList = Headcount::TSortedPointerList;

}  // namespace Keepsake
