/*
 * Sets the data version on the first call only; GStartUps counts the calls, and later ones return
 * early.
 */
#include "KvDbGeneralBaseObjs/KvDbGeneralBaseObjsUnit.h"

#include "Keepsake/ClassRegister.h"

namespace KvDbGeneralBaseObjs {

namespace {

int GStartUps = 0;

}  // namespace

void KvDbGeneralBaseObjsStartUp() {
  if (GStartUps++ > 0) return;
  Keepsake::SetCurrentVersion(BusinessCurrentVersion, BusinessLowestVersion);
}

}  // namespace KvDbGeneralBaseObjs
