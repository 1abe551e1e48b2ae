/*
 * Pairs start-up with a shut-down that takes the survivor count before releasing the class
 * register.
 */
#include "Keepsake/KeepsakeUnit.h"

#include "Keepsake/ClassRegister.h"
#include "Keepsake/LiveObjects.h"

namespace Keepsake {

void KeepsakeStartUp() { RegisterIt(); }

int KeepsakeShutDown() {
  KillIt();
  const int Left = ReportRemaining(true);
  ReleaseClassRegister();
  return Left;
}

}  // namespace Keepsake
