/*
 * Checks a finished load in two independent ways: CheckLockIds decodes the prime index as raw
 * bytes, and CheckObjects reads each object through the engine. CheckLoad opens the database
 * itself, read-only, while CheckLoadThrough reads through one its caller has open. Both run
 * CheckLockIds first, because it sets the IndexRecords that CheckObjects compares with the
 * engine's own count. Mismatches gather as lines in one report, so a single fault does not hide
 * those after it.
 */
#include "Relayhost/Load/LoadCheck.h"

#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "Relayhost/Load/LoadRecord.h"
#include "Relayhost/Load/LoadWorker.h"
#include "Sharevault/EngineClasses.h"
#include "Sharevault/RObjRef.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TRemDbControlObj.h"

namespace Relayload {

namespace {

// Works in two directions: the loop over object numbers finds what should not be there and fills
// Seen, then the loop over owners and serials finds what Seen lacks. Owners must hold no name
// twice, or the expected total comes out too high.
void CheckObjects(Sharevault::TKVMultiUserDBObjectFile& Db, const std::vector<std::string>& Owners,
                  std::int32_t Count, TLoadCheckReport& Report) {
  Report.Objects = Db.TotalObjectsInDb();
  if (Report.Objects != Report.IndexRecords)
    Report.Faults.push_back("the database counts " + std::to_string(Report.Objects) +
                            " objects, its prime index " + std::to_string(Report.IndexRecords));
  const std::set<std::string> Known(Owners.begin(), Owners.end());
  std::map<std::string, std::int32_t> Seen;  // "owner#serial" -> number
  for (std::int32_t N = 1; N <= Report.Objects; ++N) {
    const std::string At = "object " + std::to_string(N);
    Sharevault::TKVMultiUserDbBaseObj* Object = nullptr;
    // Caught per object, so one that raises costs a single fault and the loop goes on to the next
    // number.
    try {
      Object = Db.ReadFileObjectByIndex(N);
    } catch (const std::exception& E) {
      Report.Faults.push_back(At + " does not read: " + E.what());
      continue;
    }
    if (Object == nullptr) {
      Report.Faults.push_back(At + " is empty");
      continue;
    }
    auto* Record = dynamic_cast<TLoadRecord*>(Object);
    if (Record == nullptr) {
      if (dynamic_cast<Sharevault::TRemDbControlObj*>(Object) != nullptr ||
          dynamic_cast<Sharevault::TKVSessionObj*>(Object) != nullptr) {
        ++Report.ServerObjects;
      } else {
        Report.Faults.push_back(At + " is of an unexpected class");
      }
      continue;
    }
    ++Report.Records;
    const std::string Owner = Record->Owner.ToStdString();
    const std::string Key = Owner + "#" + std::to_string(Record->Serial);
    const auto [Earlier, Fresh] = Seen.emplace(Key, N);
    // emplace keeps the first number for a key: if objects 5, 9 and 12 hold the same one, 9 and 12
    // are both reported against 5. The repeat is still counted and its content still checked.
    if (!Fresh) {
      Report.Faults.push_back(At + " holds " + Key + " as object " +
                              std::to_string(Earlier->second) + " does");
    }
    // The serial's range is settled here, before FinalVersion is asked about it. A stranger is
    // already in Report.Records, so it also shows in the total below.
    if (Known.count(Owner) == 0 || Record->Serial < 0 || Record->Serial >= Count) {
      Report.Faults.push_back(At + " holds " + Record->Label() + ", which no run made");
      continue;
    }
    if (!Record->HoldsItsOwnContent())
      Report.Faults.push_back(At + " (" + Record->Label() + ") holds another payload");
    const std::int32_t Final = FinalVersion(Record->Serial, Count);
    if (Record->Version != Final)
      Report.Faults.push_back(At + " holds " + Record->Label() + ", not its last version " +
                              std::to_string(Final));
  }
  for (const std::string& Owner : Owners)
    for (std::int32_t Serial = 0; Serial < Count; ++Serial)
      if (Seen.count(Owner + "#" + std::to_string(Serial)) == 0)
        Report.Faults.push_back(Owner + "#" + std::to_string(Serial) + " is missing");
  // The total alone proves little: with 3 owners and 200 serials, one record lost and another
  // doubled still make 600. The duplicate and missing checks above catch that case.
  const auto Expected = static_cast<std::int32_t>(Owners.size()) * Count;
  if (Report.Records != Expected)
    Report.Faults.push_back(std::to_string(Report.Records) + " load records, not " +
                            std::to_string(Expected));
}

}  // namespace

void CheckLockIds(const std::string& DbBase, TLoadCheckReport& Report) {
  std::ifstream File(DbBase + ".VIX", std::ios::binary);
  if (!File) {
    Report.Faults.push_back(".VIX does not open");
    return;
  }
  const std::string Bytes{std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
  // A torn last record is a fault, yet the whole ones before it are still checked: the division
  // below drops the remainder, so decoding stays inside the buffer.
  if (Bytes.size() % Sharevault::RObjRefSize != 0)
    Report.Faults.push_back(".VIX: " + std::to_string(Bytes.size()) + " bytes, not whole records");
  const std::size_t Records = Bytes.size() / Sharevault::RObjRefSize;
  // Records is unsigned, so an empty file must not reach the subtraction.
  Report.IndexRecords = Records > 0 ? static_cast<std::int32_t>(Records - 1) : 0;
  for (std::size_t I = 1; I < Records; ++I) {
    const Sharevault::RObjRef Record = Sharevault::DecodeRObjRef(
        reinterpret_cast<const std::uint8_t*>(Bytes.data()) + I * Sharevault::RObjRefSize);
    if (Record.LockID == 0) continue;
    ++Report.LockedRecords;
    Report.Faults.push_back("object " + std::to_string(I) + ": lock id " +
                            std::to_string(Record.LockID) + " left in .VIX");
  }
}

std::string TLoadCheckReport::Text() const {
  std::string Text = std::to_string(Objects) + " objects: " + std::to_string(Records) +
                     " load records, " + std::to_string(ServerObjects) + " of the server; " +
                     std::to_string(LockedRecords) + " locked records; " +
                     std::to_string(Faults.size()) + " faults\n";
  for (const std::string& Fault : Faults) Text += "fault: " + Fault + "\n";
  return Text;
}

TLoadCheckReport CheckLoad(const std::string& DbBase, const std::vector<std::string>& Owners,
                           std::int32_t Count) {
  TLoadCheckReport Report;
  CheckLockIds(DbBase, Report);
  try {
    Sharevault::TKVMultiUserDBObjectFile Db;
    Db.Open(AnsiString(DbBase.c_str()), Sharevault::DbOpenReadOnly);
    CheckObjects(Db, Owners, Count, Report);
  } catch (const std::exception& E) {
    // The report lives outside the try, so lock faults and any object faults found before the
    // failure are kept.
    Report.Faults.push_back(std::string("the database does not read: ") + E.what());
  }
  return Report;
}

TLoadCheckReport CheckLoadThrough(Sharevault::TKVMultiUserDBObjectFile& Db,
                                  const std::string& DbBase, const std::vector<std::string>& Owners,
                                  std::int32_t Count) {
  TLoadCheckReport Report;
  CheckLockIds(DbBase, Report);
  try {
    CheckObjects(Db, Owners, Count, Report);
  } catch (const std::exception& E) {
    Report.Faults.push_back(std::string("the database does not read: ") + E.what());
  }
  return Report;
}

}  // namespace Relayload
