/*
 * Writes the step lines of soak workers and reads them back into what each object of the database
 * may hold now. The history is built once, in its constructor: each journal is parsed into
 * versions with a state, kept by object number, and then the confirmed saves of each object are
 * checked against each other. Expect works later from those states alone: it picks the last
 * confirmed version and adds the unsettled ones that grow from it.
 */
#include "SharevaultTesting/SoakJournal.h"

#include <functional>
#include <set>
#include <sstream>

#include "Platform/FileServices.h"
#include "Platform/PlatformText.h"

namespace SharevaultTesting {

// Appending keeps the lines of an earlier run that used the same file name.
TSoakJournalWriter::TSoakJournalWriter(const std::string& FileName)
    : FOut(FileName, std::ios::app | std::ios::binary) {}

void TSoakJournalWriter::Line(const std::string& Text) {
  FOut << Text << '\n';
  FOut.flush();
}

TSoakHistory::TSoakHistory(const std::string& Dir) {
  for (const Platform::TFileEntry& Entry :
       Platform::FindFiles(Platform::Utf8ToUnicode(Dir + "/*.jnl"))) {
    ReadJournal(Dir + "/" + Platform::UnicodeToUtf8(Entry.Name));
  }
  // Checked only after the last file is read: a save in one writer's journal may be made from a
  // version that stands in another's.
  for (const auto& [No, Object] : FObjects) CheckObject(No, Object);
}

void TSoakHistory::ReadJournal(const std::string& FileName) {
  std::ifstream In(FileName, std::ios::binary);
  std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  // A line without its end was being written when the worker died: it does not count.
  const std::size_t Whole = Text.rfind('\n');
  // With the last line end at offset 7 of 11 bytes, 8 bytes stay and the torn rest goes; with no
  // line end at all, nothing stays.
  Text.resize(Whole == std::string::npos ? 0 : Whole + 1);
  std::istringstream Lines(Text);
  std::string Line;
  // The steps begun and not yet ended, by object number.
  std::map<std::int32_t, std::vector<std::string>> Pending;
  std::map<std::int32_t, bool> DeletePending;
  while (std::getline(Lines, Line)) {
    std::istringstream Fields(Line);
    std::string Kind;
    Fields >> Kind;
    if (Kind == "steps") {
      std::uint64_t N = 0;
      if (Fields >> N) FSteps += N;
      continue;
    }
    std::int32_t No = 0;
    // A note such as "# new" stops here, since no number follows its mark.
    if (Kind.size() != 1 || !(Fields >> No) || No <= 0) continue;
    TObject& Object = FObjects[No];
    switch (Kind[0]) {
      case 'B': {
        TSoakVersion V;
        std::string Hash;
        if (!(Fields >> V.Stamp >> V.Prev >> V.Length >> Hash >> V.Key1 >> V.Key2)) break;
        V.Hash = std::stoull(Hash, nullptr, 16);
        // Stays listed until an S, F or E line of the same file takes it off.
        Pending[No].push_back(V.Stamp);
        Object.Versions[V.Stamp] = V;
        break;
      }
      case 'S':
      case 'F':
      case 'E': {
        std::string Stamp;
        if (!(Fields >> Stamp)) break;
        // An ending whose begin line was skipped has no version to settle and is dropped.
        auto Found = Object.Versions.find(Stamp);
        if (Found == Object.Versions.end()) break;
        Found->second.State = Kind == "S"   ? TSoakVersion::Confirmed
                              : Kind == "F" ? TSoakVersion::Refused
                                            : TSoakVersion::Uncertain;
        std::erase(Pending[No], Stamp);
        break;
      }
      case 'X':
        DeletePending[No] = true;
        break;
      case 'D':
        Object.DeleteConfirmed = true;
        DeletePending[No] = false;
        break;
      case 'G':
        DeletePending[No] = false;
        break;
      case 'R':
        // The delete has ended, so it is not counted as in flight, yet the object may be there or
        // gone.
        Object.DeleteUncertain = true;
        DeletePending[No] = false;
        break;
      default:
        break;
    }
  }
  // Both maps are local to one file, so what is left here is what this one journal began and never
  // ended.
  for (const auto& [No, Stamps] : Pending) {
    for (const std::string& Stamp : Stamps) {
      FObjects[No].Versions[Stamp].State = TSoakVersion::Uncertain;
      ++FInFlight;
    }
  }
  for (const auto& [No, Open] : DeletePending) {
    if (!Open) continue;
    FObjects[No].DeleteUncertain = true;
    ++FInFlight;
  }
}

void TSoakHistory::CheckObject(std::int32_t No, const TObject& Object) {
  std::map<std::string, std::string> ConfirmedFrom;  // prev -> the confirmed save made from it
  for (const auto& [Stamp, V] : Object.Versions) {
    if (V.State != TSoakVersion::Confirmed) continue;
    if (V.Prev != "-") {
      auto Prev = Object.Versions.find(V.Prev);
      // An uncertain predecessor is no fault: it may have been stored after all.
      if (Prev == Object.Versions.end() || Prev->second.State == TSoakVersion::Refused) {
        FFaults.push_back("object " + std::to_string(No) + ": confirmed save " + Stamp +
                          " was made from " + V.Prev + ", which was refused or never saved");
      }
    }
    // With a.2 and b.1 both confirmed from p.1, the second emplace adds nothing and At gives a.2
    // for the message. Two confirmed saves from "-" are reported the same way.
    auto [At, New] = ConfirmedFrom.emplace(V.Prev, Stamp);
    if (!New) {
      FFaults.push_back("object " + std::to_string(No) + ": confirmed saves " + At->second +
                        " and " + Stamp + " were both made from " + V.Prev + " (a lost update)");
    }
  }
}

std::vector<std::int32_t> TSoakHistory::Objects() const {
  std::vector<std::int32_t> Out;
  for (const auto& Entry : FObjects) Out.push_back(Entry.first);
  return Out;
}

// The pointer leads into the history's own map, so it must not outlive the history.
const TSoakVersion* TSoakHistory::Version(std::int32_t No, const std::string& Stamp) const {
  auto Object = FObjects.find(No);
  if (Object == FObjects.end()) return nullptr;
  auto Found = Object->second.Versions.find(Stamp);
  return Found == Object->second.Versions.end() ? nullptr : &Found->second;
}

TSoakExpectation TSoakHistory::Expect(std::int32_t No) const {
  TSoakExpectation E;
  E.No = No;
  auto At = FObjects.find(No);
  if (At == FObjects.end()) {
    E.MayBeEmpty = E.MustBeEmpty = true;
    return E;
  }
  const TObject& Object = At->second;
  // The depth of a version in its chain of saves; the confirmed one deepest down is the last.
  std::map<std::string, int> Depths;
  std::function<int(const std::string&, int)> Depth = [&](const std::string& Stamp, int Guard) {
    // Guard ends the recursion when damaged journals make a chain that loops.
    if (Stamp == "-" || Guard > 100000) return 0;
    auto Known = Depths.find(Stamp);
    if (Known != Depths.end()) return Known->second;
    auto V = Object.Versions.find(Stamp);
    // p.1 made from "-" has depth 1 and a.4 made from p.1 has depth 2; a stamp without a version
    // counts 0.
    const int D = V == Object.Versions.end() ? 0 : Depth(V->second.Prev, Guard + 1) + 1;
    Depths[Stamp] = D;
    return D;
  };
  int Best = -1;
  for (const auto& [Stamp, V] : Object.Versions) {
    if (V.State != TSoakVersion::Confirmed) continue;
    const int D = Depth(Stamp, 0);
    // On equal depths the first stamp in string order stays the head.
    if (D > Best) {
      Best = D;
      E.Head = &V;
    }
  }
  if (E.Head != nullptr) {
    E.Accepted.push_back(E.Head);
  } else {
    E.MayBeEmpty = true;
  }
  // Versions in flight or uncertain made from what may show may show too.
  std::set<std::string> Reach{E.Head != nullptr ? E.Head->Stamp : std::string("-")};
  // The map runs in string order, so w.10 comes before w.9: if w.10 was made from w.9, it is
  // reached only on the next pass. The loop ends with a pass that adds nothing.
  for (bool Grew = true; Grew;) {
    Grew = false;
    for (const auto& [Stamp, V] : Object.Versions) {
      if ((V.State == TSoakVersion::Uncertain || V.State == TSoakVersion::Open) &&
          Reach.contains(V.Prev) && !Reach.contains(Stamp)) {
        Reach.insert(Stamp);
        E.Accepted.push_back(&V);
        Grew = true;
      }
    }
  }
  // A confirmed delete outweighs the saves, though Head still points to the last confirmed
  // version.
  if (Object.DeleteConfirmed) {
    E.Accepted.clear();
    E.MayBeEmpty = E.MustBeEmpty = true;
  } else if (Object.DeleteUncertain) {
    E.MayBeEmpty = true;
  }
  return E;
}

}  // namespace SharevaultTesting
