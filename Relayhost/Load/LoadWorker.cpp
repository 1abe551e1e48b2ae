#include "Relayhost/Load/LoadWorker.h"

#include <chrono>
#include <exception>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>

#include "Relayhost/Load/LoadRecord.h"
#include "Sharevault/TKVIndexObject.h"

namespace Relayload {

std::int32_t FinalVersion(std::int32_t Serial, std::int32_t Count) {
  // Object k is saved again at the steps i >= 1 with i / 2 == k: 1 (object 0), 2k and 2k + 1.
  std::int32_t Version = 0;
  for (const std::int32_t Step : {2 * Serial, 2 * Serial + 1})
    if (Step >= 1 && Step < Count) ++Version;
  return Version;
}

namespace {

// How long a patient run goes on saving a refused object again, and its pause between tries.
constexpr auto PatienceLimit = std::chrono::minutes(1);
constexpr auto PatiencePause = std::chrono::milliseconds(100);

class TRun {
 public:
  TRun(Sharevault::TKVMultiUserDBObjectFile& Db, std::string Owner, bool Patient)
      : FDb(Db), FOwner(std::move(Owner)), FPatient(Patient) {}

  // Runs Attempt until it answers True; a patient run takes a refusal (False, or a failure
  // raised) for a lock another holds, and tries again after a pause. The last failure's text
  // goes into Why.
  template <typename F>
  bool Persist(F Attempt, std::string& Why) {
    const auto Until = std::chrono::steady_clock::now() + PatienceLimit;
    for (;;) {
      try {
        if (Attempt()) return true;
        Why.clear();
      } catch (const std::exception& E) {
        if (!FPatient) throw;
        Why = E.what();
      }
      if (!FPatient || std::chrono::steady_clock::now() > Until) return false;
      ++FResult.Retries;
      std::this_thread::sleep_for(PatiencePause);
    }
  }

  bool SaveNew(std::int32_t Serial) {
    TLoadRecord* Record = nullptr;
    std::string Why;
    const bool Saved = Persist(
        [&] {
          Record = new TLoadRecord(nullptr, nullptr);
          Record->Become(FOwner, Serial, 0);
          // The database's index object owns the record from here on, saved or not; one that
          // did not get that far is the run's to free.
          std::unique_ptr<TLoadRecord> Unheld(Record);
          const auto Held = [&] {
            return Record->IndexObj() != nullptr && Record->IndexObj()->GetObject() == Record;
          };
          try {
            const bool Done = FDb.WriteIndexedObject(Record);
            if (Held()) Unheld.release();
            return Done;
          } catch (...) {
            if (Held()) Unheld.release();
            throw;
          }
        },
        Why);
    // A refused record was freed with its last try: it is named by what it was to hold.
    const std::string Label = FOwner + "#" + std::to_string(Serial) + " v0";
    if (!Saved) return Fail("new object " + Label + " refused" + (Why.empty() ? "" : ": " + Why));
    if (Record->index() <= 0) return Fail("new object " + Label + " got no number");
    FNumbers.push_back(Record->index());
    FVersions.push_back(0);
    ++FResult.Saves;
    return ReadBack(Serial);
  }

  bool SaveAgain(std::int32_t Serial) {
    TLoadRecord* Record = nullptr;
    std::string Why;
    bool Again = false;
    const bool Saved = Persist(
        [&] {
          Record = Held(Serial);
          if (Record == nullptr) throw std::runtime_error("no record");
          // A refused save leaves the record stamped anew on file (its lock was taken and
          // given back): the copy is read again before the next try, as an application does.
          if (std::exchange(Again, true)) Record->RefreshFromDb(false);
          Record->Become(FOwner, Serial, FVersions[static_cast<std::size_t>(Serial)] + 1);
          return Record->SaveToDb();
        },
        Why);
    if (Record == nullptr) return false;
    if (!Saved)
      return Fail("save of " + Record->Label() + " refused" + (Why.empty() ? "" : ": " + Why));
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
    Sharevault::TKVMultiUserDbBaseObj* Found = nullptr;
    std::string Why = "nothing";
    try {
      Found = FDb.ReadFileObjectByIndex(N);
      if (Found != nullptr) Why = "a " + std::string(Found->ClassName());
    } catch (const std::exception& E) {
      Why = E.what();
    }
    auto* Record = dynamic_cast<TLoadRecord*>(Found);
    if (Record == nullptr)
      Fail("object " + std::to_string(N) + " no longer reads as a record: " + Why);
    return Record;
  }

  Sharevault::TKVMultiUserDBObjectFile& FDb;
  std::string FOwner;
  bool FPatient = false;
  std::vector<std::int32_t> FNumbers;   // by serial
  std::vector<std::int32_t> FVersions;  // by serial
  TLoadRunResult FResult;
};

}  // namespace

TLoadRunResult RunLoad(Sharevault::TKVMultiUserDBObjectFile& Db, const std::string& Owner,
                       std::int32_t Count, const TLoadOptions& Options) {
  TRun Run(Db, Owner, Options.Patient);
  bool InBulk = false;
  try {
    bool Going = true;
    for (std::int32_t I = 0; Going && I < Count; ++I) {
      if (Options.BulkEvery > 0 && I % Options.BulkEvery == 0) {
        std::string Why;
        InBulk = Run.Persist([&] { return Db.StartBulkUpDate(); }, Why);
        if (!InBulk) Going = Run.Fail("no bulk update at step " + std::to_string(I) + ": " + Why);
      }
      Going = Going && Run.SaveNew(I) && (I == 0 || Run.SaveAgain(I / 2));
      if (InBulk && ((I + 1) % Options.BulkEvery == 0 || I + 1 == Count)) {
        InBulk = false;
        if (!Db.EndBulkUpDate())
          Going = Run.Fail("the bulk update ending at step " + std::to_string(I) + " failed");
      }
    }
    for (std::int32_t S = 0; Going && S < Run.Saved(); ++S) Going = Run.ReadBack(S);
  } catch (const std::exception& E) {
    Run.Fail(std::string("raised: ") + E.what());
  }
  if (InBulk) {
    try {
      Db.EndBulkUpDate();
    } catch (const std::exception& E) {
      Run.Fail(std::string("ending the bulk update raised: ") + E.what());
    }
  }
  return Run.Result();
}

}  // namespace Relayload
