/*
 * Runs the two shut-down steps in order, the preload object first and the forms log last.
 */
#include "KVGeneralBaseForm/KVGeneralBaseFormUnit.h"

#include "KVGeneralBaseForm/FormsLog.h"
#include "KVGeneralBaseForm/TPreloadFormActivateObject.h"

namespace KVGeneralBaseForm {

void KVGeneralBaseFormShutDown() noexcept {
  FreePreloadObject();
  ResetFormsLog();
}

}  // namespace KVGeneralBaseForm
