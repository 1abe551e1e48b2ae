#pragma once
// Shut-down of the edit dialogs' unit: frees the preload object, closes the forms log and
// empties the unit's texts (the log's file and user names, the test marker). Start-up has
// nothing to do. Call on the GUI thread after the last dialog is freed. Throws nothing.

namespace KVGeneralBaseForm {

void KVGeneralBaseFormShutDown() noexcept;

}  // namespace KVGeneralBaseForm
