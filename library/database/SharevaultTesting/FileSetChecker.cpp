/*
 * Compares the files left by a soak run with the journals of what was saved, and gathers faults,
 * notes and counts in one report. CheckSoakFileSet runs a TChecker, which reads the register list,
 * walks the data blocks, matches the records to them and compares each journalled object's bytes
 * with its accepted versions. It then checks the supplementary indexes and the log. Later steps
 * use maps filled by earlier ones, so their order counts. With AfterKill set, some leftovers of an
 * interrupted run become notes.
 */
#include "SharevaultTesting/FileSetChecker.h"

#include <fstream>
#include <iterator>
#include <set>

#include "Sharevault/DataBlocks.h"
#include "Sharevault/RObjRef.h"
#include "SharevaultTesting/SoakJournal.h"
#include "SharevaultTesting/SoakRecord.h"

namespace SharevaultTesting {

namespace {

// A missing file and an empty one both give an empty string; Exists tells them apart. Binary mode
// keeps line ends and other bytes unchanged.
std::string ReadAll(const std::string& FileName, bool& Exists) {
  std::ifstream In(FileName, std::ios::binary);
  Exists = static_cast<bool>(In);
  return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

// Reads Width bytes, lowest first, without a bounds check, so the caller tests the size
// beforehand. The bytes 69 2B give 0x2B69 = 11113. The cast to an unsigned byte keeps values above
// 127 from spreading their sign bit.
std::uint32_t Le(const std::string& Bytes, std::size_t At, int Width) {
  std::uint32_t V = 0;
  for (int I = 0; I < Width; ++I) {
    V |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(Bytes[At + I])) << (8 * I);
  }
  return V;
}

// The stamp at the head of a harness record's stream: register index, data version, then the
// stamp's string record (11120, Int32 length, bytes).
std::string StampIn(const std::string& Payload) {
  // Four bytes of index and version, two of marker and four of length put the text at offset 10.
  // The result "?" stands for a head that cannot be read.
  if (Payload.size() < 10 || Le(Payload, 4, 2) != 11120) return "?";
  const std::uint32_t N = Le(Payload, 6, 4);
  if (N > 64 || 10 + N > Payload.size()) return "?";
  return Payload.substr(10, N);
}

struct TChecker {
  const std::string Dir;
  const TFileSetCheckOptions Options;
  TFileSetReport R;

  void Fault(const std::string& Text) { R.Faults.push_back(Text); }
  // Takes findings that a killed process can explain, such as a block cut off at the end of the
  // file. Fault is for those that not even a kill excuses.
  void Odd(const std::string& Text) {
    if (Options.AfterKill) {
      R.Notes.push_back(Text);
    } else {
      Fault(Text);
    }
  }

  // Index entries by object number: the keys each number is filed under.
  std::map<std::int32_t, std::vector<std::string>> ReadSupIndex(const std::string& Ext) {
    std::map<std::int32_t, std::vector<std::string>> Entries;
    bool Exists = false;
    const std::string Image = ReadAll(SoakBase(Dir) + Ext, Exists);
    if (!Exists) return Entries;  // written with the first key
    if (Image.size() < 6 || Le(Image, 0, 2) != 11113) {
      Fault(Ext + ": no start marker");
      return Entries;
    }
    // The layout is a two-byte marker, a two-byte count, the entries and an end marker. An entry
    // is a length byte, the key and a four-byte object number, so a key of 5 characters takes 10
    // bytes and puts the next entry at offset 14.
    const std::uint32_t Count = Le(Image, 2, 2);
    std::size_t At = 4;
    for (std::uint32_t I = 0; I < Count; ++I) {
      // The first half makes sure that the length byte exists before the second half reads it. An
      // entry that does not fit ends the reading, and the entries found so far are still returned.
      if (At + 1 > Image.size() ||
          At + 1 + static_cast<std::uint8_t>(Image[At]) + 4 > Image.size()) {
        Fault(Ext + ": entry " + std::to_string(I) + " runs past the end");
        return Entries;
      }
      const std::size_t L = static_cast<std::uint8_t>(Image[At]);
      const auto No = static_cast<std::int32_t>(Le(Image, At + 1 + L, 4));
      Entries[No].push_back(Image.substr(At + 1, L));
      At += 1 + L + 4;
    }
    if (At + 2 > Image.size() || Le(Image, At, 2) != 11114) Fault(Ext + ": no end marker");
    return Entries;
  }

  void CheckLockFile() {
    bool Exists = false;
    const std::string Image = ReadAll(SoakBase(Dir) + ".VIL", Exists);
    if (Image.size() < 8 || Le(Image, 0, 2) != 11113) {
      Fault(".VIL: no register list");
      return;
    }
    // The count takes four bytes here, unlike in the supplementary indexes, so the entries start
    // at offset 6. Each is a four-byte length followed by the class name.
    const std::uint32_t Count = Le(Image, 2, 4);
    std::set<std::string> Names;
    std::size_t At = 6;
    for (std::uint32_t I = 0; I < Count; ++I) {
      if (At + 4 > Image.size() || At + 4 + Le(Image, At, 4) > Image.size()) {
        Fault(".VIL: entry " + std::to_string(I) + " runs past the end");
        return;
      }
      const std::string Name = Image.substr(At + 4, Le(Image, At, 4));
      if (!Names.insert(Name).second) Fault(".VIL: class " + Name + " listed twice");
      At += 4 + Name.size();
    }
    if (At + 2 > Image.size() || Le(Image, At, 2) != 11114) Fault(".VIL: no end marker");
  }

  void Run() {
    const TSoakHistory History(Dir);
    for (const std::string& F : History.Faults()) Fault("journals: " + F);
    R.InFlight = History.InFlight();
    CheckLockFile();

    bool Exists = false;
    const std::string Data = ReadAll(SoakBase(Dir) + ".VDB", Exists);
    const std::string Prime = ReadAll(SoakBase(Dir) + ".VIX", Exists);
    // Without a header there are no blocks to walk. The return also skips the checks of objects,
    // indexes and log further down.
    if (Data.size() < 8) {
      Fault(".VDB: no header");
      return;
    }
    // The check goes on after this fault: the record count below is rounded down, so an incomplete
    // last record is ignored.
    if (Prime.size() % Sharevault::RObjRefSize != 0) {
      Fault(".VIX: " + std::to_string(Prime.size()) + " bytes, not whole records");
    }
    // The blocks, walked from the header on: payload offset -> owner.
    std::map<std::int64_t, std::int32_t> Blocks;
    std::map<std::int64_t, std::uint32_t> Sizes;
    for (std::size_t At = 8; At < Data.size();) {
      if (At + Sharevault::BlockHeaderSize > Data.size()) {
        Odd(".VDB: ends inside a block header at " + std::to_string(At));
        break;
      }
      const std::uint32_t L = Le(Data, At + 8, 4);
      if (Le(Data, At, 4) != Sharevault::OneOHWord || Le(Data, At + 4, 4) != 0 ||
          !Sharevault::IsAValidAllocationBlk(L)) {
        // The next block's start follows from this one's length, so the walk cannot go on past a
        // damaged block. Records pointing further into the file are then reported as having no
        // block.
        Fault(".VDB: damaged block at " + std::to_string(At));
        break;
      }
      if (At + L > Data.size()) {
        Odd(".VDB: ends inside the block at " + std::to_string(At));
        break;
      }
      // The maps are keyed by the offset behind the block header, because that is what a record's
      // FileOffset is looked up by. The length L includes the header, so the header's size is
      // taken off for the payload.
      const auto Payload = static_cast<std::int64_t>(At) + Sharevault::BlockHeaderSize;
      Blocks[Payload] = static_cast<std::int32_t>(Le(Data, At + 12, 4));
      Sizes[Payload] = L - Sharevault::BlockHeaderSize;
      At += L;
    }
    // The records.
    const std::int32_t Records = static_cast<std::int32_t>(Prime.size() / Sharevault::RObjRefSize);
    std::map<std::int64_t, std::int32_t> Referenced;
    std::map<std::int32_t, std::string> Payloads;
    // Starts at 1 because number 0 belongs to no stored object; a blank index object carries it.
    for (std::int32_t No = 1; No < Records; ++No) {
      const Sharevault::RObjRef Rec = Sharevault::DecodeRObjRef(
          reinterpret_cast<const std::uint8_t*>(Prime.data()) + No * Sharevault::RObjRefSize);
      if (Rec.LockID != 0) Odd("object " + std::to_string(No) + ": record still locked");
      // An emptied record gets no payload, so the object counts as empty further down if a journal
      // names it.
      if (Rec.FileOffset == 0 || Rec.Status == Sharevault::EmptyRecordStatus) continue;
      const std::string Who = "object " + std::to_string(No) + ": ";
      auto Block = Blocks.find(Rec.FileOffset);
      if (Block == Blocks.end()) {
        Fault(Who + "record points at " + std::to_string(Rec.FileOffset) + ", no block there");
        continue;
      }
      if (Block->second != No) {
        Fault(Who + "record points at the block of object " + std::to_string(Block->second));
      }
      // emplace keeps the first object seen at an offset. When a second record points there, New
      // is false and Other names the first one.
      auto [Other, New] = Referenced.emplace(Rec.FileOffset, No);
      if (!New) Fault(Who + "shares its block with object " + std::to_string(Other->second));
      Payloads[No] = Data.substr(static_cast<std::size_t>(Rec.FileOffset), Sizes[Rec.FileOffset]);
    }
    // The reverse check, from blocks to records. Blocks with owner 0 are passed over; one with an
    // owner but no record pointing at it is reported.
    for (const auto& [Offset, Owner] : Blocks) {
      if (Owner != 0 && !Referenced.contains(Offset)) {
        Odd("block at " + std::to_string(Offset) + " owned by object " + std::to_string(Owner) +
            " is not its object's");
      }
    }

    // Every journalled object against its data.
    std::map<std::int32_t, const TSoakVersion*> FoundVersion;
    std::map<std::int32_t, TSoakExpectation> Expectations;
    for (std::int32_t No : History.Objects()) {
      const TSoakExpectation E = History.Expect(No);
      Expectations[No] = E;
      if (E.Head != nullptr && !E.MustBeEmpty) ++R.Confirmed;
      const std::string Who = "object " + std::to_string(No) + ": ";
      auto Payload = Payloads.find(No);
      if (Payload == Payloads.end()) {
        R.Found[No] = "";
        ++R.Empty;
        if (!E.MayBeEmpty) {
          Fault(Who + "empty, but confirmed at " + (E.Head ? E.Head->Stamp : std::string("?")));
        }
        continue;
      }
      const std::string Stamp = StampIn(Payload->second);
      R.Found[No] = Stamp;
      ++R.Live;
      const TSoakVersion* Match = nullptr;
      // A payload runs to the end of its block and may be longer than the saved data, so only the
      // first V->Length bytes are hashed. The loop does not stop at a match, so the last matching
      // version counts.
      for (const TSoakVersion* V : E.Accepted) {
        if (V->Length <= Payload->second.size() &&
            SoakHash(Payload->second.substr(0, V->Length)) == V->Hash) {
          Match = V;
        }
      }
      if (Match == nullptr) {
        // The fault is already certain here. The stamp read from the data only serves to word the
        // reason: a refused save, or a known version whose bytes do not match its hash.
        const TSoakVersion* Named = History.Version(No, Stamp);
        std::string Why = E.MustBeEmpty ? "deleted" : "last confirmed at ";
        if (!E.MustBeEmpty) Why += E.Head ? E.Head->Stamp : std::string("(none)");
        if (Named != nullptr && Named->Stamp == Stamp && Named->State == TSoakVersion::Refused) {
          Why += "; holds a version whose save was refused";
        } else if (Named != nullptr && Named->Length <= Payload->second.size() &&
                   SoakHash(Payload->second.substr(0, Named->Length)) != Named->Hash) {
          Why += "; its bytes are not the ones saved (torn)";
        }
        Fault(Who + "holds " + Stamp + ", " + Why);
        continue;
      }
      FoundVersion[No] = Match;
      // An object that matches a version still unconfirmed is left out of Settled.
      if (Match->State == TSoakVersion::Confirmed) R.Settled.insert(No);
    }

    // The supplementary indexes. An update the engine could not make (the index file stayed
    // held by others through every retry) is logged and the save still stands, as designed:
    // with such a line in the log, a stale entry is a note, not a fault.
    bool Exists2 = false;
    const std::string LogText = ReadAll(SoakBase(Dir) + ".log", Exists2);
    R.IndexUpdatesFailed = LogText.find("UpdateIndex::") != std::string::npos;
    // The log is judged as a whole, so a single such line turns the findings reported through this
    // lambda into notes for both index files. Damage found by ReadSupIndex itself remains a fault.
    const auto IndexFault = [&](const std::string& Text) {
      if (R.IndexUpdatesFailed) {
        R.Notes.push_back(Text + " (an index update failure is logged)");
      } else {
        Fault(Text);
      }
    };
    // The supplementary indexes.
    const char* Exts[2] = {".VX0", ".VX1"};
    for (int Slot = 0; Slot < 2; ++Slot) {
      const auto Entries = ReadSupIndex(Exts[Slot]);
      for (const auto& [No, Keys] : Entries) {
        const std::string Who = std::string(Exts[Slot]) + ": object " + std::to_string(No);
        auto E = Expectations.find(No);
        if (E == Expectations.end()) {
          IndexFault(Who + " has an entry, but no journal names it");
          continue;
        }
        if (Keys.size() > 1) IndexFault(Who + " has " + std::to_string(Keys.size()) + " entries");
        auto Found = FoundVersion.find(No);
        std::set<std::string> Allowed;
        const auto KeyOf = [&](const TSoakVersion* V) { return Slot == 0 ? V->Key1 : V->Key2; };
        if (Found != FoundVersion.end()) {
          Allowed.insert(KeyOf(Found->second));
          // Killed between the save and the index update: the key it had before.
          if (Found->second->State != TSoakVersion::Confirmed) {
            // If an unconfirmed save changed the key from A to B, both A and B pass. Once the save
            // is confirmed, only B does.
            if (const TSoakVersion* P = History.Version(No, Found->second->Prev)) {
              Allowed.insert(KeyOf(P));
            }
          }
        } else if (!E->second.MustBeEmpty) {
          // A delete in flight: the record is emptied before the entries go. Or a first save
          // that never reached the prime index: a bulk update killed in its end writes the
          // indexes first. The engine drops such entries when a lookup meets them.
          if (E->second.Head != nullptr) Allowed.insert(KeyOf(E->second.Head));
          for (const TSoakVersion* V : E->second.Accepted) {
            if (V->State != TSoakVersion::Confirmed) Allowed.insert(KeyOf(V));
          }
        }
        // For an object that must be empty and has no matching version, Allowed is empty, so each
        // key still filed for it is reported.
        for (const std::string& Key : Keys) {
          if (!Allowed.contains(Key)) IndexFault(Who + " filed under " + Key + ", not its key");
        }
      }
      // The loop above sees only numbers that the index contains. This one finds live objects
      // missing from it, and excuses only an unconfirmed first save, whose Prev is "-".
      for (const auto& [No, V] : FoundVersion) {
        // Killed between a new object's first save and its index update.
        const bool MayLackEntry = V->State != TSoakVersion::Confirmed && V->Prev == "-";
        if (!Entries.contains(No) && !MayLackEntry) {
          IndexFault(std::string(Exts[Slot]) + ": live object " + std::to_string(No) +
                     " has no entry");
        }
      }
    }

    const std::string Log = ReadAll(SoakBase(Dir) + ".log", Exists);
    // A log line ends with LF CR (the engine's own line end), or LF alone.
    const bool Whole = Log.empty() || Log.ends_with("\n") || Log.ends_with("\n\r");
    // A missing log passes as well, because it reads as an empty string.
    if (!Whole) Fault(".log: the last line is not whole");
  }
};

}  // namespace

// The first line holds the counts; each fault and then each note follows on a line of its own.
std::string TFileSetReport::Text() const {
  std::string Out = std::to_string(Live) + " live, " + std::to_string(Empty) + " empty, " +
                    std::to_string(InFlight) + " in flight, " + std::to_string(Confirmed) +
                    " confirmed, " + std::to_string(Faults.size()) + " faults, " +
                    std::to_string(Notes.size()) + " notes\n";
  for (const std::string& F : Faults) Out += "FAULT " + F + "\n";
  for (const std::string& N : Notes) Out += "note " + N + "\n";
  return Out;
}

TFileSetReport CheckSoakFileSet(const std::string& Dir, const TFileSetCheckOptions& Options) {
  TChecker Checker{Dir, Options, {}};
  Checker.Run();
  return Checker.R;
}

}  // namespace SharevaultTesting
