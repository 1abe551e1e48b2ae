// The register list of the lock file, the prime-index list and the lock tabs.

#include <memory>
#include <string>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Exception.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/RegisterLockFile.h"
#include "Stowbench/StowbenchReading.h"
#include "Stowbench/StowbenchTexts.h"
#include "Stowbench/TStowbenchReader.h"

namespace Stowbench {
namespace {

constexpr std::uint16_t ListStartMarker = 11113;
constexpr std::uint16_t ListEndMarker = 11114;

}  // namespace

void TStowbenchReader::LoadRegisterList() {
  // The exclusive open is the engine's register lock: while a database process holds that
  // lock this open fails, and while it stands no process can take the lock.
  const std::unique_ptr<Platform::TFileStream> File =
      Sharevault::TakeRegisterLock(ExistingFile(".VIL"));
  Sharevault::TFileStreamReader Reader(*File);
  if (!FRegisterList) FRegisterList.emplace();
  FRegisterList->clear();
  TZeroPaddedCursor Cursor(Reader, 0);
  const std::uint16_t Start = Cursor.U16();
  if (Start != ListStartMarker) {
    throw Keepsake::EInvalidPersistentFileAction("Mis Constructed Ansistring Start Reg No= " +
                                                 std::to_string(Start));
  }
  const std::int32_t Count = Cursor.I32();
  const std::int64_t Size = Reader.Size();
  for (std::int32_t I = 0; I < Count && Cursor.Position() < Size; ++I) {
    const std::int32_t Length = Cursor.I32();
    // A length from the file reads no further than the file holds.
    const std::int64_t Take =
        Length > 0
            ? std::min<std::int64_t>(Length, std::max<std::int64_t>(0, Size - Cursor.Position()))
            : 0;
    std::string Name(static_cast<std::size_t>(Take), '\0');
    if (Take > 0) Reader.ReadAt(Cursor.Position(), Name.data(), Take);
    Cursor.SetPosition(Cursor.Position() + (Length > 0 ? Length : 0));
    FRegisterList->push_back(AnsiString(std::string_view(Name)));
  }
  const std::uint16_t End = Cursor.U16();
  if (End != ListEndMarker) {
    throw Keepsake::EInvalidPersistentFileAction("Mis Constructed Ansistring End Reg No= " +
                                                 std::to_string(End));
  }
}

void TStowbenchReader::LoadPrimeIndex() {
  FLockLists.clear();
  std::int64_t Used = 0;
  std::int64_t Released = 0;
  const AnsiString IndexName = ExistingFile(".VIX");
  if (!IndexName.IsEmpty()) {
    Platform::TFileStream File(Sharevault::ToPlatformName(IndexName),
                               Platform::fmOpenRead | Platform::fmShareDenyNone);
    Sharevault::TFileStreamReader Reader(File);
    const std::int64_t Count = Reader.Size() / Sharevault::RObjRefSize;
    // Records are read in runs, one system call for many records.
    constexpr std::int64_t RunRecords = 4096;
    std::vector<std::uint8_t> Run(static_cast<std::size_t>(RunRecords * Sharevault::RObjRefSize));
    for (std::int64_t First = 0; First < Count; First += RunRecords) {
      Progress(First, Count);
      const std::int64_t InRun = std::min(RunRecords, Count - First);
      std::fill(Run.begin(), Run.end(), 0);
      Reader.ReadAt(First * Sharevault::RObjRefSize, Run.data(), InRun * Sharevault::RObjRefSize);
      for (std::int64_t K = 0; K < InRun; ++K) {
        const std::int64_t I = First + K;
        const Sharevault::RObjRef Record =
            Sharevault::DecodeRObjRef(Run.data() + K * Sharevault::RObjRefSize);
        const UnicodeString Date = RecordDateText(Record.LastWrite);
        if (AddLockEntry(Record, I)) {
          FIndexLines.push_back(Num(I) + u"*" + Num(Record.FileOffset) + u" (" +
                                Num(Record.LockID) + u")Locked" + u"      Date=" + Date);
        } else {
          FIndexLines.push_back(Num(I) + u" " + Num(Record.FileOffset) + u"        Date=" + Date);
        }
        ++(Record.FileOffset >= 1 ? Used : Released);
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
  FLockLists[Num(Record.LockID)].push_back(
      u"Index:" + Num(I) + u" OffSet = " + Num(Record.FileOffset) + u", Status = " +
      Num(Record.Status) + u" @" + LockDateText(Record.LastWrite));
  return true;
}

void TStowbenchReader::ShowLockTabs() {
  for (const auto& [LockId, Lines] : FLockLists) {
    FLockTabs.push_back({u"Lock " + LockId, Lines});
  }
}

}  // namespace Stowbench
