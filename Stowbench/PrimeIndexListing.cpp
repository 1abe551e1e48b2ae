// The register list of the lock file, the prime-index list and the lock tabs.

#include <memory>
#include <string>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Exception.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/RegisterLockFile.h"
#include "Stowbench/RegisterListFile.h"
#include "Stowbench/StowbenchReading.h"
#include "Stowbench/StowbenchTexts.h"
#include "Stowbench/TStowbenchReader.h"

namespace Stowbench {

// Refills FRegisterList from the lock file. The stream lives until the method returns, so the
// whole list is read while the lock is held. The list is only touched after the open succeeds, so
// a refused lock leaves it as it was.
void TStowbenchReader::LoadRegisterList() {
  // The exclusive open is the engine's register lock: while a database process holds that
  // lock this open fails, and while it stands no process can take the lock.
  const std::unique_ptr<Platform::TFileStream> File =
      Sharevault::TakeRegisterLock(ExistingFile(".VIL"));
  Sharevault::TFileStreamReader Reader(*File);
  if (!FRegisterList) FRegisterList.emplace();
  FRegisterList->clear();
  ReadRegisterList(Reader, *FRegisterList);
}

// Compares offsets with FFileEnd, so that must be set before this runs. With no index file the
// loop is skipped, and the label still gets its zero Used and Released counts.
void TStowbenchReader::LoadPrimeIndex() {
  FLockLists.clear();
  std::int64_t Used = 0;
  std::int64_t Released = 0;
  const AnsiString IndexName = ExistingFile(".VIX");
  if (!IndexName.IsEmpty()) {
    Platform::TFileStream File(Sharevault::ToPlatformName(IndexName),
                               Platform::fmOpenRead | Platform::fmShareDenyNone);
    Sharevault::TFileStreamReader Reader(File);
    // Integer division drops a partial record at the end: 178 bytes of 24-byte records give 7.
    const std::int64_t Count = Reader.Size() / Sharevault::RObjRefSize;
    // Records are read in runs, one system call for many records.
    constexpr std::int64_t RunRecords = 4096;
    std::vector<std::uint8_t> Run(static_cast<std::size_t>(RunRecords * Sharevault::RObjRefSize));
    for (std::int64_t First = 0; First < Count; First += RunRecords) {
      Progress(First, Count);
      // The last run may be shorter: with 5000 records the second run starts at 4096 and holds
      // 904.
      const std::int64_t InRun = std::min(RunRecords, Count - First);
      // Bytes that a read leaves unfilled then decode as zeros, not as records of the previous
      // run.
      std::fill(Run.begin(), Run.end(), 0);
      Reader.ReadAt(First * Sharevault::RObjRefSize, Run.data(), InRun * Sharevault::RObjRefSize);
      for (std::int64_t K = 0; K < InRun; ++K) {
        const std::int64_t I = First + K;
        const Sharevault::RObjRef Record =
            Sharevault::DecodeRObjRef(Run.data() + K * Sharevault::RObjRefSize);
        const UnicodeString Date = RecordDateText(Record.LastWrite);
        // The call does two jobs: it files a locked record under its holder, and its result picks
        // the line format.
        if (AddLockEntry(Record, I)) {
          FIndexLines.push_back(Num(I) + u"*" + Num(Record.FileOffset) + u" (" +
                                Num(Record.LockID) + u")Locked" + u"      Date=" + Date);
        } else {
          FIndexLines.push_back(Num(I) + u" " + Num(Record.FileOffset) + u"        Date=" + Date);
        }
        ++(Record.FileOffset >= 1 ? Used : Released);
        // This line comes on top of the record's own, so FIndexLines can outgrow the record count
        // shown by Used plus Released.
        if (Record.FileOffset > FFileEnd) {
          FIndexLines.push_back(u"Beyond File End Offset=" + Num(Record.FileOffset) + u"File End=" +
                                Num(FFileEnd) + u"      Date=" + Date);
        }
      }
    }
  }
  FPrimeIndexLabel = u"PrimeIndex (" + Num(static_cast<std::int64_t>(FIndexLines.size())) +
                     u") Used (" + Num(Used) + u") Released (" + Num(Released) + u")";
}

bool TStowbenchReader::AddLockEntry(const Sharevault::RObjRef& Record, std::int64_t I) {
  if (Record.LockID == 0) return false;
  // The key is the id as text, so the tabs follow text order: 1234567 comes before 77.
  FLockLists[Num(Record.LockID)].push_back(
      u"Index:" + Num(I) + u" OffSet = " + Num(Record.FileOffset) + u", Status = " +
      Num(Record.Status) + u" @" + LockDateText(Record.LastWrite));
  return true;
}

// Copies what LoadPrimeIndex collected, so it has to run after it.
void TStowbenchReader::ShowLockTabs() {
  for (const auto& [LockId, Lines] : FLockLists) {
    FLockTabs.push_back({u"Lock " + LockId, Lines});
  }
}

}  // namespace Stowbench
