#include "Relayhost/Load/LoadWorker.h"

#include <exception>

#include "Relayhost/Load/LoadRecord.h"

namespace Relayload {

std::int32_t FinalVersion(std::int32_t Serial, std::int32_t Count) {
  // Object k is saved again at the steps i >= 1 with i / 2 == k: 1 (object 0), 2k and 2k + 1.
  std::int32_t Version = 0;
  for (const std::int32_t Step : {2 * Serial, 2 * Serial + 1})
    if (Step >= 1 && Step < Count) ++Version;
  return Version;
}

namespace {

class TRun {
 public:
  TRun(Sharevault::TKVMultiUserDBObjectFile& Db, std::string Owner)
      : FDb(Db), FOwner(std::move(Owner)) {}

  bool SaveNew(std::int32_t Serial) {
    auto* Record = new TLoadRecord(nullptr, nullptr);
    Record->Become(FOwner, Serial, 0);
    // The database's index object owns the record from here on, saved or not.
    if (!FDb.WriteIndexedObject(Record)) return Fail("new object " + Record->Label() + " refused");
    if (Record->index() <= 0) return Fail("new object " + Record->Label() + " got no number");
    FNumbers.push_back(Record->index());
    FVersions.push_back(0);
    ++FResult.Saves;
    return ReadBack(Serial);
  }

  bool SaveAgain(std::int32_t Serial) {
    TLoadRecord* Record = Held(Serial);
    if (Record == nullptr) return false;
    Record->Become(FOwner, Serial, FVersions[static_cast<std::size_t>(Serial)] + 1);
    if (!Record->SaveToDb()) return Fail("save of " + Record->Label() + " refused");
    ++FVersions[static_cast<std::size_t>(Serial)];
    ++FResult.Saves;
    return ReadBack(Serial);
  }

  // Reloads object Serial from the files and holds it to what this run saved last.
  bool ReadBack(std::int32_t Serial) {
    TLoadRecord* Record = Held(Serial);
    if (Record == nullptr) return false;
    const std::int32_t N = FNumbers[static_cast<std::size_t>(Serial)];
    const std::int32_t Version = FVersions[static_cast<std::size_t>(Serial)];
    const std::string Expected =
        FOwner + "#" + std::to_string(Serial) + " v" + std::to_string(Version);
    if (Record->RefreshFromDb(false) != nullptr)
      return Fail("object " + std::to_string(N) + " (" + Expected + ") read back as " +
                  Record->Label());
    if (Record->Label() != Expected || !Record->HoldsItsOwnContent())
      return Fail("object " + std::to_string(N) + " (" + Expected + ") read back as " +
                  Record->Label() + (Record->HoldsItsOwnContent() ? "" : " with another payload"));
    ++FResult.Reads;
    return true;
  }

  std::int32_t Saved() const { return static_cast<std::int32_t>(FNumbers.size()); }
  bool Fail(const std::string& Text) {
    FResult.Faults.push_back(FOwner + ": " + Text);
    return false;
  }
  TLoadRunResult& Result() { return FResult; }

 private:
  // The database's instance of object Serial.
  TLoadRecord* Held(std::int32_t Serial) {
    const std::int32_t N = FNumbers[static_cast<std::size_t>(Serial)];
    auto* Record = static_cast<TLoadRecord*>(FDb.ReadFOByIndexASClass(N, TLoadRecord::ClassRef()));
    if (Record == nullptr) Fail("object " + std::to_string(N) + " no longer reads as a record");
    return Record;
  }

  Sharevault::TKVMultiUserDBObjectFile& FDb;
  std::string FOwner;
  std::vector<std::int32_t> FNumbers;   // by serial
  std::vector<std::int32_t> FVersions;  // by serial
  TLoadRunResult FResult;
};

}  // namespace

TLoadRunResult RunLoad(Sharevault::TKVMultiUserDBObjectFile& Db, const std::string& Owner,
                       std::int32_t Count) {
  TRun Run(Db, Owner);
  try {
    bool Going = true;
    for (std::int32_t I = 0; Going && I < Count; ++I) {
      Going = Run.SaveNew(I) && (I == 0 || Run.SaveAgain(I / 2));
    }
    for (std::int32_t S = 0; Going && S < Run.Saved(); ++S) Going = Run.ReadBack(S);
  } catch (const std::exception& E) {
    Run.Fail(std::string("raised: ") + E.what());
  }
  return Run.Result();
}

}  // namespace Relayload
