// The calls of an index rebuild that belong to the supplementary indexes: deleting every
// index file of the database and putting every stored object's keys into the indexes again.

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/FileServices.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Sharevault {

void TKVMultiUserDBObjectFile::ClearIndexFilesForRebuild() {
  // The prime index goes first and alone decides: another process that has the database
  // open holds it, and then no index file is touched.
  FListOfIndexObjects.reset();
  FIndexFile.reset();
  FIndexFileHandle = 0;
  const AnsiString PrimeIndex = ExistingDbFile(FIndexFileName);
  if (!PrimeIndex.IsEmpty() && !Platform::DeleteFile(ToPlatformName(PrimeIndex))) {
    throw Keepsake::EInvalidPersistentFileAction(
        "The Index File " + PrimeIndex.ToStdString() +
        " which implies the database is in use. Cannot clear indexs");
  }
  for (int Slot = 0; Slot < IndexRefCount; ++Slot) {
    const AnsiString Name = ExistingDbFile(FromPlatformName(Platform::ChangeFileExt(
        ToPlatformName(FIndexFileName),
        ToPlatformName(IndexExtentionClass(static_cast<TIndexRef>(Slot))))));
    if (Name.IsEmpty()) continue;
    if (!Platform::DeleteFile(ToPlatformName(Name))) LogAMessage("Unable to delete Index " + Name);
  }
}

void TKVMultiUserDBObjectFile::RefreshSupIndexesForRebuild() {}

}  // namespace Sharevault
