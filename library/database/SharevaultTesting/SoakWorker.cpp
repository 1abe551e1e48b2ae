#include "SharevaultTesting/SoakWorker.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>

#include "Keepsake/ClassRegister.h"
#include "Keepsake/KeepsakeUnit.h"
#include "Platform/Delay.h"
#include "Platform/Exception.h"
#include "Platform/KillPoint.h"
#include "Platform/TestTime.h"
#include "Sharevault/IndexRef.h"
#include "Sharevault/RObjRef.h"
#include "Sharevault/TKVIndexObject.h"
#include "SharevaultTesting/FileSetChecker.h"
#include "SharevaultTesting/SoakJournal.h"
#include "SharevaultTesting/SoakRecord.h"

namespace SharevaultTesting {

namespace {

using Bytewell::AnsiString;

std::string Hex(std::uint64_t V) {
  char Text[17];
  std::snprintf(Text, sizeof Text, "%016llx", static_cast<unsigned long long>(V));
  return Text;
}

// An error text on one journal line.
std::string OneLine(std::string Text) {
  for (char& C : Text) {
    if (C == '\n' || C == '\r') C = ' ';
  }
  return Text;
}

std::unique_ptr<TSoakDb> OpenSoak(const std::string& Dir, std::uint16_t Mode) {
  auto Db = std::make_unique<TSoakDb>();
  Db->Open(AnsiString(SoakBase(Dir).c_str()), Mode);
  return Db;
}

// The object numbers whose prime-index records carry a lock id, read from the file.
std::vector<std::int32_t> LockedRecords(const std::string& Dir) {
  std::ifstream In(SoakBase(Dir) + ".VIX", std::ios::binary);
  const std::string Prime((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  std::vector<std::int32_t> Out;
  for (std::size_t No = 1; (No + 1) * Sharevault::RObjRefSize <= Prime.size(); ++No) {
    const auto Rec = Sharevault::DecodeRObjRef(reinterpret_cast<const std::uint8_t*>(Prime.data()) +
                                               No * Sharevault::RObjRefSize);
    if (Rec.LockID != 0) Out.push_back(static_cast<std::int32_t>(No));
  }
  return Out;
}

class TWorker {
 public:
  TWorker(const std::string& Dir, const std::string& Id, std::uint32_t Seed)
      : FDir(Dir), FId(Id), FJournal(Dir + "/" + Id + ".jnl"), FRandom(Seed) {}

  // Keys made from here on are KeyLength letters long at least, so that a few hundred
  // objects fill supplementary index files of many pages.
  void SetKeyLength(std::size_t KeyLength) { FKeyLength = KeyLength; }

  void Open(std::uint16_t Mode) { FDb = OpenSoak(FDir, Mode); }
  void Close() {
    FDb.reset();
    FJournal.Line("steps " + std::to_string(Platform::KillPointSteps()));
  }
  void Note(const std::string& Text) { FJournal.Line("# " + Text); }

  // The shared objects, as the creating process journalled them.
  // The objects the creating process confirmed (p.jnl), whoever saved them since.
  void FindShared() {
    std::ifstream In(FDir + "/p.jnl");
    for (std::string Line; std::getline(In, Line);) {
      std::istringstream Words(Line);
      std::string Kind, Stamp;
      std::int32_t No = 0;
      if (Words >> Kind >> No >> Stamp && Kind == "S" && Stamp.starts_with("p."))
        FShared.push_back(No);
    }
  }

  std::int32_t NewObject(std::size_t BodySize, std::vector<std::string>* Deferred = nullptr) {
    auto Owned = std::make_unique<TSoakRecord>(nullptr, nullptr);
    TSoakRecord* R = Owned.get();
    FDb->AllocateNewIndex(R);
    R->IndexObj()->SetObject(std::move(Owned));
    const std::int32_t No = R->index();
    R->Prev = "-";
    NewKeys(*R);
    R->Body = Body(BodySize);
    if (Save(R, false, Deferred)) FOwn.push_back(No);
    return No;
  }

  // An in-place change, a grow or a shrink of one of this writer's objects.
  void Change(std::size_t BodySize, bool Shrink) {
    if (FOwn.empty()) return;
    TSoakRecord* R = Read(Pick(FOwn));
    if (R == nullptr) return;
    R->Body = Body(BodySize);
    Save(R, Shrink, nullptr);
  }

  void ChangeKeys() {
    if (FOwn.empty()) return;
    TSoakRecord* R = Read(Pick(FOwn));
    if (R == nullptr) return;
    NewKeys(*R);
    Save(R, false, nullptr);
  }

  void Delete() {
    if (FOwn.empty()) return;
    const std::size_t At = FRandom() % FOwn.size();
    const std::int32_t No = FOwn[At];
    TSoakRecord* R = Read(No);
    if (R == nullptr) return;
    FOwn.erase(FOwn.begin() + static_cast<std::ptrdiff_t>(At));
    FJournal.Line("X " + std::to_string(No) + " " + R->Stamp.ToStdString());
    try {
      FJournal.Line((FDb->DeleteObject(No) ? "D " : "G ") + std::to_string(No));
    } catch (const Platform::Exception& E) {
      // Ended, though its outcome is not known: a delete whose record was emptied still
      // raises when an index file stays busy past every try.
      FJournal.Line("R " + std::to_string(No));
      Note("delete of " + std::to_string(No) + " raised: " + OneLine(E.Message()));
    }
  }

  void SaveShared() {
    if (FShared.empty()) return;
    TSoakRecord* R = Read(Pick(FShared));
    if (R == nullptr) return;
    R->Body = Body(20 + FRandom() % 400);
    if (FRandom() % 4 == 0) R->Key2 = AnsiString(("k" + Letters(6)).c_str());
    Save(R, false, nullptr);
  }

  void BulkUpdate() {
    if (!FDb->StartBulkUpDate()) {
      Note("bulk update not started");
      return;
    }
    std::vector<std::string> Deferred;
    try {
      NewObject(30 + FRandom() % 200, &Deferred);
      if (!FOwn.empty()) {
        TSoakRecord* R = Read(Pick(FOwn));
        if (R != nullptr) {
          R->Body = Body(30 + FRandom() % 900);
          Save(R, false, &Deferred);
        }
      }
    } catch (const Platform::Exception& E) {
      Note("bulk step raised: " + OneLine(E.Message()));
    }
    bool Ended = false;
    std::string Why;
    try {
      Ended = FDb->EndBulkUpDate();
    } catch (const Platform::Exception& E) {
      Why = OneLine(E.Message());
    }
    for (const std::string& Line : Deferred) {
      FJournal.Line(Ended ? "S " + Line : "E " + Line + " bulk update not ended " + Why);
    }
  }

  // Count objects stored in one bulk update, confirmed at its end.
  void Fill(int Count) {
    if (!FDb->StartBulkUpDate()) throw Platform::Exception("bulk update not started");
    std::vector<std::string> Deferred;
    for (int I = 0; I < Count; ++I) NewObject(20 + FRandom() % 60, &Deferred);
    const bool Ended = FDb->EndBulkUpDate();
    for (const std::string& Line : Deferred) FJournal.Line((Ended ? "S " : "E ") + Line);
  }

  // The lost-update round: Count increments of the counter in the first shared object's body,
  // each made on a fresh read of it; a refused save is read again and made again. Prints the
  // increments confirmed.
  void CountUp(int Count) {
    if (FShared.empty()) throw Platform::Exception("no shared object");
    const std::int32_t No = FShared.front();
    int Confirmed = 0;
    for (int Tries = 0; Confirmed < Count && Tries < 100 * Count; ++Tries) {
      TSoakRecord* R = Read(No);
      if (R == nullptr) continue;
      try {
        R->RefreshFromDb(false);
      } catch (const Platform::Exception& E) {
        Note("refresh of " + std::to_string(No) + " raised: " + OneLine(E.Message()));
        continue;
      }
      R->Body = AnsiString(std::to_string(CounterValue(R->Body) + 1).c_str());
      if (Save(R, false, nullptr)) ++Confirmed;
    }
    std::cout << "confirmed " << Confirmed << "\n";
  }

  // The counter's value as stored: its body's digits (0 for a body of letters).
  static long long CounterValue(const AnsiString& Body) {
    const std::string Text = Body.ToStdString();
    if (Text.empty() || Text.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::stoll(Text);
  }

  // A save made under the writer's own explicit record lock.
  void LockedSave() {
    if (FOwn.empty()) return;
    TSoakRecord* R = Read(Pick(FOwn));
    if (R == nullptr) return;
    try {
      R->SetLock(true);
    } catch (const Platform::Exception& E) {
      Note("lock refused: " + OneLine(E.Message()));
      return;
    }
    R->Body = Body(20 + FRandom() % 80);
    Save(R, false, nullptr);
    try {
      if (R->GetLock()) R->SetLock(false);
    } catch (const Platform::Exception& E) {
      Note("unlock refused: " + OneLine(E.Message()));
    }
  }

  // A step that raises (a dead writer's lock on the control object refuses the register lock
  // until it is forced away, say) is noted, and the writer goes on.
  void Guarded(const std::function<void()>& Step) {
    try {
      Step();
    } catch (const Platform::Exception& E) {
      Note("step raised: " + OneLine(E.Message()));
    }
  }

  void RandomStep() {
    Guarded([this] { AnyStep(); });
  }

  void AnyStep() {
    const unsigned Roll = FRandom() % 100;
    if (Roll < 22 || FOwn.size() < 3) {
      NewObject(10 + FRandom() % 80);
    } else if (Roll < 40) {
      Change(10 + FRandom() % 80, false);
    } else if (Roll < 48) {
      Change(1000 + FRandom() % 6000, false);  // grows into a larger block
    } else if (Roll < 55) {
      Change(10 + FRandom() % 40, true);  // shrinks into a smaller block
    } else if (Roll < 62) {
      Delete();
    } else if (Roll < 72) {
      ChangeKeys();
    } else if (Roll < 92) {
      SaveShared();
    } else if (Roll < 96) {
      BulkUpdate();
    } else {
      LockedSave();
    }
  }

  // One of each step, in a fixed order.
  void Tour() {
    Note("new");
    NewObject(40);
    NewObject(60);
    NewObject(20);
    Note("in place");
    Change(50, false);
    Note("grow");
    Change(2500, false);
    Note("shrink");
    Change(30, true);
    Note("keys");
    ChangeKeys();
    Note("shared");
    SaveShared();
    Note("locked save");
    LockedSave();
    Note("bulk update");
    BulkUpdate();
    Note("delete");
    Delete();
    Note("done");
  }

  // Every record left locked: a save is refused while the lock stands and goes through once
  // ForceLockReleaseIn has cleared it.
  int ReleaseDeadLocks() {
    int Faults = 0;
    for (std::int32_t No : LockedRecords(FDir)) {
      auto* R = dynamic_cast<TSoakRecord*>(FDb->ReadFileObjectByIndex(No));
      if (R != nullptr) {
        R->Body = Body(25);
        if (Save(R, false, nullptr)) {
          std::cout << "FAULT object " << No << ": saved over another holder's lock\n";
          ++Faults;
        }
      }
      // Also the records that hold no object yet (a new object's first save) and the
      // control object's.
      FDb->ForceLockReleaseIn(FDb->IndexObjByRefNo(No), 0);
      R = dynamic_cast<TSoakRecord*>(FDb->ReadFileObjectByIndex(No));
      if (R == nullptr) continue;
      R->Body = Body(26);
      if (!Save(R, false, nullptr)) {
        std::cout << "FAULT object " << No << ": not saved after ForceLockReleaseIn\n";
        ++Faults;
      }
    }
    return Faults;
  }

  TSoakDb& Db() { return *FDb; }
  bool OwnsAny() const { return !FOwn.empty(); }

 private:
  std::int32_t Pick(const std::vector<std::int32_t>& From) { return From[FRandom() % From.size()]; }

  std::string Letters(std::size_t N) {
    std::string Out(N, 'a');
    for (char& C : Out) C = static_cast<char>('a' + FRandom() % 26);
    return Out;
  }
  AnsiString Body(std::size_t N) { return AnsiString(Letters(N).c_str()); }
  void NewKeys(TSoakRecord& R) {
    std::string Key1 = "K" + FId + "-" + std::to_string(FSequence + 1);
    if (Key1.size() < FKeyLength) Key1 += "-" + std::string(FKeyLength - Key1.size(), 'x');
    R.Key1 = AnsiString(Key1.c_str());
    R.Key2 = AnsiString(("k" + Letters(FKeyLength > 7 ? FKeyLength - 1 : 6)).c_str());
  }

  TSoakRecord* Read(std::int32_t No) {
    try {
      auto* R = dynamic_cast<TSoakRecord*>(FDb->ReadFileObjectByIndex(No));
      if (R == nullptr) Note("object " + std::to_string(No) + " not read");
      return R;
    } catch (const Platform::Exception& E) {
      Note("object " + std::to_string(No) + " not read: " + OneLine(E.Message()));
      return nullptr;
    }
  }

  // Saves R's new version; with Deferred (inside a bulk update) its confirmation waits for
  // the end of the bulk update. A refused or failed save puts R's fields back and refreshes it.
  bool Save(TSoakRecord* R, bool Shrink, std::vector<std::string>* Deferred) {
    const AnsiString Old[5] = {R->Stamp, R->Prev, R->Key1, R->Key2, R->Body};
    const std::int32_t No = R->index();
    if (R->Prev != "-" || !R->Stamp.IsEmpty()) R->Prev = R->Stamp;
    R->Stamp = AnsiString((FId + "." + std::to_string(++FSequence)).c_str());
    const std::string Stamp = R->Stamp.ToStdString();
    const std::string Head = std::to_string(No) + " " + Stamp;
    bool Saved = false;
    try {
      const std::string Stream = SoakStream(*FDb, *R);
      FJournal.Line("B " + Head + " " + R->Prev.ToStdString() + " " +
                    std::to_string(Stream.size()) + " " + Hex(SoakHash(Stream)) + " " +
                    R->Key1.ToStdString() + " " + R->Key2.ToStdString());
      Saved = Shrink ? R->IndexObj()->SaveAndAllowCompressFileSpace() : R->SaveToDb();
      if (!Saved) {
        FJournal.Line("F " + Head);
      } else if (Deferred != nullptr) {
        Deferred->push_back(Head);
      } else {
        FJournal.Line("S " + Head);
      }
    } catch (const Platform::Exception& E) {
      FJournal.Line("E " + Head + " " + OneLine(E.Message()));
    }
    if (!Saved) {
      R->Stamp = Old[0];
      R->Prev = Old[1];
      R->Key1 = Old[2];
      R->Key2 = Old[3];
      R->Body = Old[4];
      try {
        R->RefreshFromDb(false);
      } catch (const Platform::Exception& E) {
        Note("refresh of " + std::to_string(No) + " raised: " + OneLine(E.Message()));
      }
    }
    return Saved;
  }

  std::string FDir;
  std::string FId;
  TSoakJournalWriter FJournal;
  std::mt19937 FRandom;
  std::unique_ptr<TSoakDb> FDb;
  std::vector<std::int32_t> FOwn;
  std::vector<std::int32_t> FShared;
  int FSequence = 0;
  std::size_t FKeyLength = 0;
};

int Check(const std::string& Dir, bool AfterKill, TFileSetReport* Out) {
  TFileSetCheckOptions Options;
  Options.AfterKill = AfterKill;
  TFileSetReport Report = CheckSoakFileSet(Dir, Options);
  std::cout << Report.Text();
  const int Faults = static_cast<int>(Report.Faults.size());
  if (Out != nullptr) *Out = std::move(Report);
  return Faults;
}

// The engine's own view of every journalled object against what the files hold.
int Verify(const std::string& Dir, bool AfterKill) {
  TFileSetReport Report;
  int Faults = Check(Dir, AfterKill, &Report);
  const auto Db = OpenSoak(Dir, Sharevault::DbOpenReadWrite);
  const auto Fault = [&](std::int32_t No, const std::string& Text) {
    std::cout << "FAULT engine: object " << No << ": " << Text << "\n";
    ++Faults;
  };
  for (const auto& [No, Stamp] : Report.Found) {
    if (Stamp == "?") continue;  // already a fault of the files
    try {
      auto* R = dynamic_cast<TSoakRecord*>(Db->ReadFileObjectByIndex(No));
      const std::string Read = R != nullptr ? R->Stamp.ToStdString() : std::string();
      if (Read != Stamp) Fault(No, "reads as '" + Read + "', the files hold '" + Stamp + "'");
      // An object whose save was in flight may still be filed under its old key.
      if (R == nullptr || !Report.Settled.contains(No) || Report.IndexUpdatesFailed) continue;
      const AnsiString Key1 = R->Key1;
      auto* ByKey = Db->ReadFileObjectBySecondaryIndex(Key1, Sharevault::idx0, true, true);
      if (ByKey == nullptr || ByKey->index() != No) {
        Fault(No, "not found by its key " + Key1.ToStdString());
      }
    } catch (const Platform::Exception& E) {
      Fault(No, "raised " + E.Message());
    }
  }
  int Walked = 0;
  try {
    for (auto* R = Db->NextPrevObjectByClass(TSoakRecord::ClassRef(), false, false, true);
         R != nullptr;
         R = Db->NextPrevObjectByClass(TSoakRecord::ClassRef(), false, false, false)) {
      ++Walked;
    }
  } catch (const Platform::Exception& E) {
    Fault(0, "class walk raised " + E.Message());
  }
  if (Walked != Report.Live) {
    Fault(0, "the class walk found " + std::to_string(Walked) + " objects, the files hold " +
                 std::to_string(Report.Live));
  }
  return Faults;
}

// The register indexes a read resolves to the harness's class: every entry of the register list
// whose name is the class's without regard to letter case, as a read resolves a stored index. A
// letter's case flipped in the list loses nothing: the objects saved under that entry still read
// as the class (and a save registers the exact name again, under a new index), so an object is
// judged by the class its index resolves to, not by the index a save would give it now.
std::vector<std::uint16_t> SoakClassIndexes(TSoakDb& Db) {
  std::vector<std::uint16_t> Found;
  Tallyrack::TKVStringPtrList* List = Db.RegisterList();
  for (int I = 0; List != nullptr && I < List->Count(); ++I) {
    if (Keepsake::ReferenceClassbyClassName(List->Get(I)) == TSoakRecord::ClassRef())
      Found.push_back(static_cast<std::uint16_t>(I));
  }
  return Found;
}

void CompareWithJournals(const std::string& Dir, TSoakDb& Db, std::int64_t From, std::int64_t To) {
  const TSoakHistory History(Dir);
  std::vector<std::uint16_t> Classes;
  try {
    Classes = SoakClassIndexes(Db);
  } catch (const Platform::Exception& E) {
    std::cout << "register list: " << OneLine(E.Message()) << "\n";
    return;
  }
  const auto Holds = [&](std::int32_t No) {
    const Sharevault::TKVIndexObject* Index = Db.RecoverIndexObject(No);
    if (Index == nullptr || Index->CurrentOffset() <= 0) return false;
    const std::int64_t Start = Index->CurrentOffset() - 16;
    return From < Start + 16 + static_cast<std::int64_t>(Index->CurrentAllocSize()) && To >= Start;
  };
  for (std::int32_t No : History.Objects()) {
    const TSoakExpectation E = History.Expect(No);
    TSoakRecord* R = nullptr;
    try {
      R = dynamic_cast<TSoakRecord*>(Db.ReadFileObjectByIndex(No));
    } catch (const Platform::Exception&) {
      continue;  // an error, printed by the probe's own read
    }
    if (R == nullptr || Holds(No)) continue;
    const std::string Stamp = R->Stamp.ToStdString();
    bool Allowed = false;
    for (const std::uint16_t Reg : Classes) {
      const std::uint64_t Hash = SoakHash(SoakStream(Reg, *R));
      for (const TSoakVersion* V : E.Accepted)
        Allowed = Allowed || (V->Stamp == Stamp && V->Hash == Hash);
    }
    if (!Allowed) {
      std::cout << "FAULT compare: object " << No << " reads as '" << Stamp
                << "', which its journal does not allow\n";
      continue;
    }
    for (const auto& [Key, Slot] :
         {std::pair{R->Key1, Sharevault::idx0}, std::pair{R->Key2, Sharevault::idx1}}) {
      Sharevault::TKVMultiUserDbBaseObj* ByKey = nullptr;
      try {
        ByKey = Db.ReadFileObjectBySecondaryIndex(Key, Slot, true, true);
      } catch (const Platform::Exception&) {
        continue;
      }
      auto* Found = dynamic_cast<TSoakRecord*>(ByKey);
      if (Found == nullptr || Found->index() == No) continue;
      if ((Slot == Sharevault::idx0 ? Found->Key1 : Found->Key2) == Key) continue;
      std::cout << "FAULT compare: key " << Key.ToStdString() << " of object " << No
                << " finds object " << Found->index() << "\n";
    }
  }
}

// A database that may be damaged: every error is printed, and none may be anything but the
// engine's own exceptions.
// With Compare, every object that reads must read as a version its journal allows (stamp and
// stream), and a key must find its own object or nothing: a damaged file may make a read fail,
// never return other data without an error. The data file's bytes From..To (a flipped bit)
// may change the object whose block holds them: that one is not compared.
int Probe(const std::string& Dir, bool Compare, std::int64_t From, std::int64_t To) {
  Platform::SetDelay([](std::int64_t) {});
  std::unique_ptr<TSoakDb> Db;
  const auto Step = [](const std::string& What, const auto& Action) {
    try {
      Action();
    } catch (const Platform::Exception& E) {
      std::cout << What << ": " << OneLine(E.Message()) << "\n";
    }
  };
  Step("open", [&] { Db = OpenSoak(Dir, Sharevault::DbOpenReadWrite); });
  if (!Db) {
    std::cout << "probed\n";
    return 0;
  }
  std::int32_t Total = 0;
  Step("count", [&] { Total = Db->TotalObjectsInDb(); });
  for (std::int32_t No = 1; No <= Total + 1; ++No) {
    Step("read " + std::to_string(No), [&] { Db->ReadFileObjectByIndex(No); });
  }
  Step("walk", [&] {
    for (int I = 0; I < Total + 2; ++I) {
      if (Db->NextPrevObjectByClass(TSoakRecord::ClassRef(), false, true, I == 0) == nullptr) break;
    }
  });
  Step("look up", [&] {
    Db->ReadFileObjectBySecondaryIndex(AnsiString("K"), Sharevault::idx0, false, true);
    Db->ReadFileObjectBySecondaryIndex(AnsiString("k"), Sharevault::idx1, false, true);
  });
  if (Compare) CompareWithJournals(Dir, *Db, From, To);
  Step("close", [&] { Db.reset(); });
  std::cout << "probed\n";
  return 0;
}

// The further arguments of each command, after DIR: what each is called and what it takes.
struct TSoakArgument {
  const char* Name;
  enum class TKind { Id, Count, Seed, Offset, Fixed } Kind;
  const char* Fixed = nullptr;  // the one word a Fixed argument may be
};
using TKind = TSoakArgument::TKind;
struct TSoakCommand {
  const char* Name;
  std::vector<TSoakArgument> Arguments;
};

const std::vector<TSoakCommand>& SoakCommands() {
  static const std::vector<TSoakCommand> Commands = {
      {"create", {{"HOT", TKind::Count}, {"FILL", TKind::Count}}},
      {"run", {{"ID", TKind::Id}, {"SAVES", TKind::Count}, {"SEED", TKind::Seed}}},
      {"tour", {{"ID", TKind::Id}}},
      {"new", {{"ID", TKind::Id}}},
      {"count", {{"ID", TKind::Id}, {"N", TKind::Count}}},
      {"counter", {}},
      {"release", {{"ID", TKind::Id}}},
      {"rebuild", {{"deleted", TKind::Fixed, "deleted"}}},
      {"check", {{"afterkill", TKind::Fixed, "afterkill"}}},
      {"verify", {{"afterkill", TKind::Fixed, "afterkill"}}},
      {"probe",
       {{"compare", TKind::Fixed, "compare"}, {"FROM", TKind::Offset}, {"TO", TKind::Offset}}},
  };
  return Commands;
}

// Whether Text is a whole number of type T, within its range.
template <class T>
bool IsNumber(const std::string& Text, T& Value) {
  const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  return !Text.empty() && Error == std::errc() && End == Text.data() + Text.size();
}

// What is wrong with a command line (command, DIR, further arguments), told before anything is
// opened or made; empty when nothing is.
std::string ArgumentMistake(const std::vector<std::string>& A) {
  const TSoakCommand* Command = nullptr;
  for (const TSoakCommand& Known : SoakCommands())
    if (A[0] == Known.Name) Command = &Known;
  if (Command == nullptr) return "unknown command '" + A[0] + "'";
  std::string Shape = std::string(Command->Name) + " DIR";
  for (const TSoakArgument& Argument : Command->Arguments)
    Shape += std::string(" [") + Argument.Name;
  Shape += std::string(Command->Arguments.size(), ']');
  if (A.size() - 2 > Command->Arguments.size())
    return "too many arguments: the command is " + Shape + ", not '" + A.back() + "' too";
  for (std::size_t I = 2; I < A.size(); ++I) {
    const TSoakArgument& Argument = Command->Arguments[I - 2];
    const std::string& Given = A[I];
    const std::string Named = std::string(Argument.Name) + " '" + Given + "'";
    int Count = 0;
    std::uint32_t Seed = 0;
    std::int64_t Offset = 0;
    switch (Argument.Kind) {
      case TKind::Id:
        if (Given.empty()) return std::string(Argument.Name) + " is empty";
        break;
      case TKind::Count:
        if (!IsNumber(Given, Count) || Count < 0)
          return Named + " is not a count (a whole number from 0)";
        break;
      case TKind::Seed:
        if (!IsNumber(Given, Seed)) return Named + " is not a seed (a whole number from 0)";
        break;
      case TKind::Offset:
        if (!IsNumber(Given, Offset)) return Named + " is not a file offset (a whole number)";
        break;
      case TKind::Fixed:
        if (Given != Argument.Fixed) return "'" + Given + "' is not a word " + Shape + " takes";
        break;
    }
  }
  if (Command->Name == std::string("probe") && A.size() == 4)
    return "compare needs both FROM and TO: the command is " + Shape;
  // Every command but create works on a database that is there: none is made for it. A probe
  // is shown damaged databases, files missing among them.
  const std::string& Dir = A[1];
  if (A[0] != "create" && A[0] != "probe") {
    const std::string Base = SoakBase(Dir);
    bool Any = false;
    for (const char* Extension : {".VDB", ".VIX", ".VIL"})
      Any = Any || std::ifstream(Base + Extension).good();
    if (!Any) return "no database in " + Dir + " (no soak.VDB, soak.VIX or soak.VIL there)";
  }
  return std::string();
}

int Run(const std::vector<std::string>& A) {
  const std::string& Command = A[0];
  const std::string& Dir = A[1];
  const auto Arg = [&](std::size_t I, const char* Default) {
    return I < A.size() ? A[I] : std::string(Default);
  };
  if (Command == "create") {
    {
      TWorker W(Dir, "p", 1);
      W.Open(Sharevault::DbCreate);
      const int Shared = std::stoi(Arg(2, "4"));
      for (int I = 0; I < Shared; ++I) W.NewObject(40);
      W.Close();
    }
    // Objects of long keys, journalled apart so that they are not shared ones.
    if (const int Fill = std::stoi(Arg(3, "0")); Fill > 0) {
      TWorker F(Dir, "f", 2);
      F.SetKeyLength(60);
      F.Open(Sharevault::DbOpenReadWrite);
      F.Fill(Fill);
      F.Close();
    }
    return 0;
  }
  if (Command == "new") {
    TWorker W(Dir, Arg(2, "n"), 3);
    W.Open(Sharevault::DbOpenReadWrite);
    W.NewObject(40);
    const bool Stored = W.OwnsAny();
    W.Close();
    if (!Stored) std::cout << "FAULT a new object was not stored (" << Arg(2, "n") << ".jnl)\n";
    return Stored ? 0 : 1;
  }
  if (Command == "count") {
    TWorker W(Dir, Arg(2, "c"), static_cast<std::uint32_t>(std::hash<std::string>{}(Arg(2, "c"))));
    W.FindShared();
    W.Open(Sharevault::DbOpenReadWrite);
    W.CountUp(std::stoi(Arg(3, "100")));
    W.Close();
    return 0;
  }
  if (Command == "counter") {
    const TSoakHistory History(Dir);
    const auto Db = OpenSoak(Dir, Sharevault::DbOpenReadWrite);
    for (std::int32_t No : History.Objects()) {
      if (History.Version(No, "p.1") == nullptr) continue;
      auto* R = dynamic_cast<TSoakRecord*>(Db->ReadFileObjectByIndex(No));
      std::cout << "counter " << (R != nullptr ? TWorker::CounterValue(R->Body) : -1) << "\n";
      return 0;
    }
    return 1;
  }
  if (Command == "run" || Command == "tour") {
    const std::string Id = Arg(2, "w");
    TWorker W(Dir, Id,
              static_cast<std::uint32_t>(std::stoul(Arg(4, "1"))) * 7919U +
                  static_cast<std::uint32_t>(std::hash<std::string>{}(Id)));
    W.FindShared();
    W.Open(Sharevault::DbOpenReadWrite);
    if (Command == "tour") {
      W.Tour();
    } else {
      const int Steps = std::stoi(Arg(3, "100"));
      for (int I = 0; I < Steps; ++I) W.RandomStep();
    }
    W.Close();
    return 0;
  }
  if (Command == "release") {
    TWorker W(Dir, Arg(2, "r"), 2);
    W.Open(Sharevault::DbOpenReadWrite);
    const int Faults = W.ReleaseDeadLocks();
    W.Close();
    return Faults == 0 ? 0 : 1;
  }
  if (Command == "rebuild") {
    if (Arg(2, "") == "deleted") {
      // The prime index lost outright, no copy of it set aside: the open rebuilds it from
      // the data file's blocks alone.
      if (std::remove((SoakBase(Dir) + ".VIX").c_str()) != 0) {
        std::cout << "no prime index to delete\n";
        return 1;
      }
    } else {
      OpenSoak(Dir, Sharevault::DbOpenReadWrite)->ForceIndexRebuild();
    }
    try {
      OpenSoak(Dir, Sharevault::DbOpenReadWrite).reset();
    } catch (const Platform::Exception& E) {
      // Duplicate blocks a killed save left are resolved and reported: the open that rebuilt
      // raises with what it repaired, and the next one opens the rebuilt database.
      std::cout << "repaired: " << OneLine(E.Message()) << "\n";
      if (!E.Message().starts_with("There were errors in recovered indexs::")) return 1;
    }
    OpenSoak(Dir, Sharevault::DbOpenReadWrite).reset();
    std::cout << "rebuilt\n";
    return 0;
  }
  if (Command == "check") return Check(Dir, Arg(2, "") == "afterkill", nullptr) == 0 ? 0 : 1;
  if (Command == "verify") return Verify(Dir, Arg(2, "") == "afterkill") == 0 ? 0 : 1;
  if (Command == "probe") {
    const bool Compare = Arg(2, "") == "compare";
    return Probe(Dir, Compare, std::stoll(Arg(3, "-1")), std::stoll(Arg(4, "-1")));
  }
  return 2;
}

}  // namespace

std::string SoakProgram() { return KV_SOAK_PROGRAM; }

int SoakWorkerMain(const std::vector<std::string>& Args) {
  Platform::ArmKillPointFromEnvironment();
  Platform::TakeTestTimeFromEnvironment();
  if (Args.size() < 2) {
    std::cerr << "usage: sharevault_soak create|run|tour|release|rebuild|check|verify|probe DIR "
                 "...\n";
    return 2;
  }
  if (const std::string Mistake = ArgumentMistake(Args); !Mistake.empty()) {
    std::cerr << "sharevault_soak: " << Mistake << "\nRun with --help for the usage.\n";
    return 2;
  }
  SoakStartUp();
  try {
    return Run(Args);
  } catch (const std::exception& E) {
    std::cout << "raised: " << OneLine(E.what()) << "\n";
    return 3;
  }
}

}  // namespace SharevaultTesting
