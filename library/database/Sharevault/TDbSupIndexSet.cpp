/*
 * Holds a database object's supplementary indexes by slot and answers which slots have a file from
 * a folder listing that it renews once too old.
 */
#include "Sharevault/TDbSupIndexSet.h"

#include <optional>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/FileServices.h"
#include "Platform/MonotonicClock.h"
#include "Sharevault/DbFileSet.h"
#include "Sharevault/DbNames.h"

namespace Sharevault {

void TDbSupIndexSet::Add(TIndexRef ARef, bool Raw,
                         const std::function<std::unique_ptr<TKVSupIndexRef>()>& Make) {
  std::unique_ptr<TKVSupIndexRef>& Slot = FSlots[static_cast<std::size_t>(ARef)];
  if (Slot) throw Keepsake::EInvalidPersistentFileAction("Index Reference already Exists");
  // If Make raises, the slot stays empty and its raw mark is not set, so it can be declared again.
  Slot = Make();
  if (Raw) FRaw.set(static_cast<std::size_t>(ARef));
}

void TDbSupIndexSet::DropAll() {
  for (std::unique_ptr<TKVSupIndexRef>& Index : FSlots) Index.reset();
}

bool TDbSupIndexSet::SlotFileExists(TIndexRef ARef, const AnsiString& PrimeIndexName) {
  const std::int64_t Now = Platform::MonotonicMilliseconds();
  // A look at 5000 ms serves until 5999; at 6000 the folder is read again. The kept set is not
  // tied to PrimeIndexName, so every call on one object must pass the same prime index.
  if (FSlotFilesSeenAt < 0 || Now < FSlotFilesSeenAt || Now - FSlotFilesSeenAt >= SlotFilesKeptMs) {
    FSlotFiles.reset();
    const Platform::UnicodeString IndexName = ToPlatformName(PrimeIndexName);
    const Platform::UnicodeString Base =
        Platform::ExtractFileName(Platform::ChangeFileExt(IndexName, u""));
    const Platform::UnicodeString Folder = Platform::ExtractFilePath(IndexName);
    for (const Platform::TFileEntry& Entry :
         Platform::FindFiles((Folder.empty() ? Platform::UnicodeString(u"./") : Folder) + u"*")) {
      if (Entry.IsDirectory) continue;
      const std::optional<TDbFile> File = DbFileOf(Base, Entry.Name);
      if (File && File->Role == TDbFileRole::SupIndex) {
        FSlotFiles.set(static_cast<std::size_t>(File->Slot));
      }
    }
    // Stamped last, so a listing that raises is not taken for a finished look.
    FSlotFilesSeenAt = Now;
  }
  return FSlotFiles.test(static_cast<std::size_t>(ARef));
}

}  // namespace Sharevault
