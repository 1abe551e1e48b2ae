// Lookups in a supplementary index: exact and nearest keys in the case-free order, and the
// cursor stepping through the list.

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Delay.h"
#include "PlatformTesting/ChildProcess.h"
#include "Sharevault/SupIndexTestSupport.h"

namespace Sharevault {
namespace {

using PlatformTesting::WriteFileBytes;
using SharevaultTesting::Entries;
using SharevaultTesting::IndexImage;
using SharevaultTesting::S;

using TEntries = std::vector<std::pair<std::string, std::int32_t>>;

class SupIndexLookup : public SharevaultTesting::SupIndexTest {
 protected:
  // Db's idx0 loaded from a file holding Image.
  TKVSupIndexRef* Loaded(TKVMultiUserDBObjectFile& Db, const TEntries& Image) {
    WriteFileBytes(IndexFile(), IndexImage(Image));
    Db.SecondaryIndexStringList(idx0, true);
    return Db.SupIndex(idx0);
  }

  // The numbers of three keyed objects saved into a new database, keyed "alpha", "beta" and
  // "gamma".
  struct TThree {
    std::int32_t Alpha = 0;
    std::int32_t Beta = 0;
    std::int32_t Gamma = 0;
  };
  TThree SaveThreeKeyed() {
    auto Db = OpenKeyed(DbCreate);
    TThree Three;
    Three.Alpha = No(SaveKeyed(*Db, "alpha"));
    Three.Beta = No(SaveKeyed(*Db, "beta"));
    Three.Gamma = No(SaveKeyed(*Db, "gamma"));
    return Three;
  }
};

TEST_F(SupIndexLookup, KeysSortCaseFreeWithTheLettersFoldedUpAndEqualKeysKeepFileOrder) {
  auto Db = OpenKeyed(DbCreate);
  TKVSupIndexRef* Index = Loaded(*Db, {{"_x", 1}, {"b", 2}, {"Z", 3}, {"abc", 4}, {"ABC", 5}});
  // '_' lies above the upper-case letters, where the lower-case ones fold to.
  EXPECT_EQ(Entries(*Index->CurrentList()),
            (TEntries{{"abc", 4}, {"ABC", 5}, {"b", 2}, {"Z", 3}, {"_x", 1}}));
  EXPECT_EQ(Index->FindFirstExact("Abc"), 4);
  EXPECT_EQ(Index->FindFirstExact("z"), 3);
}

TEST_F(SupIndexLookup, TheFirstOfEqualKeysIsFoundAlsoAfterASaveAndReload) {
  auto Db = OpenKeyed(DbCreate);
  TKVSupIndexRef* Index = Loaded(*Db, {{"ABC", 3}, {"abc", 9}});
  EXPECT_EQ(Index->FindFirstExact("abc"), 3);
  EXPECT_EQ(Index->CurrentPosition(), 0);
  const std::string Image = IndexBytes();
  for (int Round = 0; Round < 3; ++Round) {
    ASSERT_TRUE(Index->SaveToFile(nullptr));
    EXPECT_EQ(IndexBytes(), Image);
    Index->DropIndexData();
    EXPECT_EQ(Db->SecondaryIndexStringList(idx0, false)->GetCount(), 2);
    EXPECT_EQ(Index->FindFirstExact("abc"), 3);
  }
  // Another process that reads the same file sees the same order.
  auto Other = OpenKeyed(DbOpenReadWrite);
  Other->SecondaryIndexStringList(idx0, false);
  EXPECT_EQ(Other->SupIndex(idx0)->FindFirstExact("aBc"), 3);
}

TEST_F(SupIndexLookup, AMissingKeyLeavesTheCursorWhereTheKeyWouldGo) {
  auto Db = OpenKeyed(DbCreate);
  TKVSupIndexRef* Index = Loaded(*Db, {{"b", 2}, {"d", 4}, {"f", 6}});
  struct TCase {
    const char* Key;
    std::int32_t Exact;
    int Cursor;
    std::int32_t Previous;  // GetPreviousIndex right after
    std::int32_t Best;
  };
  for (const TCase& Case : std::vector<TCase>{{"a", -1, 0, 0, 2},
                                              {"c", -1, 1, 2, 4},
                                              {"D", 4, 1, 2, 4},
                                              {"e", -1, 2, 4, 6},
                                              {"z", -1, 3, 6, 6}}) {
    SCOPED_TRACE(Case.Key);
    EXPECT_EQ(Index->FindFirstExact(Case.Key), Case.Exact);
    EXPECT_EQ(Index->CurrentPosition(), Case.Cursor);
    EXPECT_EQ(Index->GetPreviousIndex(), Case.Previous);
    EXPECT_EQ(Index->BestFit(Case.Key), Case.Best);
    EXPECT_EQ(Index->CurrentPosition(), std::min(Case.Cursor, 2));
  }
}

TEST_F(SupIndexLookup, WithoutAListOrEntriesNothingIsFoundAndTheCursorStays) {
  // Opened again: a create stores the control object, and that save brings the lists in.
  OpenKeyed(DbCreate).reset();
  auto Db = OpenKeyed(DbOpenReadWrite);
  TKVSupIndexRef* Index = Db->SupIndex(idx0);
  ASSERT_FALSE(Index->ListLoaded());
  EXPECT_EQ(Index->FindFirstExact("a"), -1);
  EXPECT_EQ(Index->BestFit("a"), 0);
  EXPECT_EQ(Index->CurrentPosition(), -1);
  Db->SecondaryIndexStringList(idx0, true);
  EXPECT_EQ(Index->BestFit("a"), 0);
  EXPECT_EQ(Index->FindFirstExact("a"), -1);
  EXPECT_EQ(Index->CurrentPosition(), 0);
  EXPECT_EQ(Index->SetCurrenTIndex(3), 0);
  EXPECT_EQ(Index->CurrentPosition(), -1);
  EXPECT_EQ(Index->GetNextIndex(), 0);
  EXPECT_EQ(Index->GetPreviousIndex(), 0);
}

TEST_F(SupIndexLookup, TheCursorStepsAndStopsAtBothEnds) {
  OpenKeyed(DbCreate).reset();  // see above: no list is loaded at a plain open
  auto Db = OpenKeyed(DbOpenReadWrite);
  WriteFileBytes(IndexFile(), IndexImage({{"a", 1}, {"b", 2}, {"c", 3}}));
  TKVSupIndexRef* Index = Db->SupIndex(idx0);
  // The steps load a list that is not there yet; from the start the first step gives the
  // first entry.
  EXPECT_EQ(Index->GetNextIndex(), 1);
  EXPECT_EQ(Index->GetNextIndex(), 2);
  EXPECT_EQ(Index->GetNextIndex(), 3);
  EXPECT_EQ(Index->GetNextIndex(), 0);
  EXPECT_EQ(Index->CurrentPosition(), 2);
  EXPECT_EQ(Index->GetPreviousIndex(), 2);
  EXPECT_EQ(Index->GetPreviousIndex(), 1);
  EXPECT_EQ(Index->GetPreviousIndex(), 0);
  EXPECT_EQ(Index->CurrentPosition(), -1);
  EXPECT_EQ(Index->GetPreviousIndex(), 0);
  EXPECT_EQ(Index->GetNextIndex(), 1);

  for (int Outside : {-5, -1, 3, 4}) {
    SCOPED_TRACE(Outside);
    EXPECT_EQ(Index->SetCurrenTIndex(Outside), 3);
    EXPECT_EQ(Index->CurrentPosition(), 2);
  }
  EXPECT_EQ(Index->SetCurrenTIndex(1), 2);
  EXPECT_EQ(Index->GetNextIndex(), 3);

  // A cursor left past the end of a list that has since shrunk steps back onto its last entry.
  Index->FindFirstExact("zz");
  EXPECT_EQ(Index->CurrentPosition(), 3);
  Index->ChangeList([&](TKVSupIndexKeyList& L) { L.Delete(2); });
  Index->ChangeList([&](TKVSupIndexKeyList& L) { L.Delete(1); });
  EXPECT_EQ(Index->GetNextIndex(), 0);
  EXPECT_EQ(Index->GetPreviousIndex(), 1);
}

// A lookup whose entry leads to an object that does not carry the key asked for (a damaged
// index entry) reports the mismatch rather than answer that object: raised, or with errors
// suppressed, no object and the mismatch in the last error. A prime-index record damaged to
// point at another object's block still leads to the object of the key (its block is found
// by its owner's number).
TEST_F(SupIndexLookup, AnEntryLeadingToAnObjectOfAnotherKeyIsReported) {
  struct TCase {
    const char* Damage;
    bool Suppressed;
    bool Reported;
  } Cases[] = {{"index entry", false, true},
               {"index entry", true, true},
               {"prime-index record", false, false}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(std::string(Case.Damage) + (Case.Suppressed ? ", errors suppressed" : ""));
    for (const char* Ext : {".VDB", ".VIL", ".VIX", ".VX0", ".VXB", ".log"}) {
      std::remove((Base() + Ext).c_str());
    }
    const auto [Alpha, Beta, Gamma] = SaveThreeKeyed();
    if (Case.Reported) {
      WriteFileBytes(IndexFile(), IndexImage({{"alpha", Beta}, {"beta", Alpha}, {"gamma", Gamma}}));
    } else {
      std::string Vix = PlatformTesting::ReadFileBytes(Base() + ".VIX");
      Vix.replace(static_cast<std::size_t>(Alpha) * 24, 24, Vix,
                  static_cast<std::size_t>(Beta) * 24, 24);
      WriteFileBytes(Base() + ".VIX", Vix);
    }
    auto Db = OpenKeyed(DbOpenReadWrite);
    Db->SetSuppressDbErrors(Case.Suppressed);
    TKVMultiUserDbBaseObj* Found = nullptr;
    std::string Raised;
    try {
      Found = Db->ReadFileObjectBySecondaryIndex("alpha", idx0, true, true);
    } catch (const std::exception& E) {
      Raised = E.what();
    }
    const std::string Reported = Case.Suppressed ? S(Db->LastDbError()) : Raised;
    if (Case.Reported) {
      EXPECT_EQ(Found, nullptr);
      EXPECT_NE(Reported.find("Index Key Mismatch ::.VX0::alpha::Object " + std::to_string(Beta) +
                              "::beta"),
                std::string::npos)
          << Reported;
    } else {
      ASSERT_NE(Found, nullptr) << Reported;
      EXPECT_EQ(Found->IndexObj()->index(), Alpha);
      EXPECT_EQ(Reported, "");
    }
    // An entry whose object carries its key is found as ever.
    Db->SetSuppressDbErrors(true);
    TKVMultiUserDbBaseObj* Other = Db->ReadFileObjectBySecondaryIndex("gamma", idx0, true, true);
    ASSERT_NE(Other, nullptr);
    EXPECT_EQ(S(dynamic_cast<SharevaultTesting::TKeyedObj*>(Other)->Key), "gamma");
  }
}

// The same for objects the database holds already (read before the lookup, as a program that
// walked the objects has them): an entry damaged to name another object (a flipped bit in its
// object number, the object's own entry behind it then dropped as a second entry of one
// object) is reported, never answered with that object, by an exact and a nearest lookup
// alike. An object whose key was changed in memory and not saved yet is still found by the
// key it is filed under, without a report.
TEST_F(SupIndexLookup, AnEntryNamingAHeldObjectOfAnotherKeyIsReported) {
  const auto [Alpha, Beta, Gamma] = SaveThreeKeyed();
  WriteFileBytes(IndexFile(), IndexImage({{"alpha", Beta}, {"beta", Beta}, {"gamma", Gamma}}));
  for (const bool Exact : {true, false}) {
    SCOPED_TRACE(Exact ? "exact" : "nearest");
    auto Db = OpenKeyed(DbOpenReadWrite);
    for (std::int32_t N : {Alpha, Beta, Gamma}) ASSERT_NE(Db->ReadFileObjectByIndex(N), nullptr);
    Db->SetSuppressDbErrors(true);
    EXPECT_EQ(Db->ReadFileObjectBySecondaryIndex("alpha", idx0, Exact, true), nullptr);
    EXPECT_NE(
        S(Db->LastDbError())
            .find("Index Key Mismatch ::.VX0::alpha::Object " + std::to_string(Beta) + "::beta"),
        std::string::npos)
        << S(Db->LastDbError());
    // An entry that leads to its own object is found as ever; so is one whose held object's
    // key was changed and not saved.
    auto* Gam = dynamic_cast<SharevaultTesting::TKeyedObj*>(
        Db->ReadFileObjectBySecondaryIndex("gamma", idx0, Exact, true));
    ASSERT_NE(Gam, nullptr);
    EXPECT_EQ(Gam->IndexObj()->index(), Gamma);
    Gam->Key = "delta";
    const std::string Before = S(Db->LastDbError());
    EXPECT_EQ(Db->ReadFileObjectBySecondaryIndex("gamma", idx0, Exact, true), Gam);
    EXPECT_EQ(S(Db->LastDbError()), Before);
    EXPECT_EQ(S(Gam->Key), "delta");
  }
}

// A lookup racing another process's key change: the other process has saved the object under
// its new key and not filed it yet (it is held just then, inside its key function) when the
// lookup by the old key reads the object. The lookup reads the list again, waits, and reads it
// again once the change is filed: the old key finds nothing (never the object the first
// reading led to) and the new one the object, and no mismatch is raised or logged.
TEST_F(SupIndexLookup, ALookupRacingAKeyChangeAnswersWithoutAMismatch) {
  const auto [Alpha, Beta, Gamma] = SaveThreeKeyed();
  auto Db = OpenKeyed(DbOpenReadWrite);
  Db->SecondaryIndexStringList(idx0, true);
  PlatformTesting::TChildProcess Writer([&, Alpha = Alpha](PlatformTesting::TChildProcess& Self) {
    auto Theirs = OpenKeyed(DbOpenReadWrite);
    bool Paused = false;
    Theirs->Hook = [&](TKVMultiUserDbBaseObj*) {
      if (Paused) return;
      Paused = true;
      Self.Signal();
      Self.WaitForParent();
    };
    auto* Obj = dynamic_cast<SharevaultTesting::TKeyedObj*>(Theirs->ReadFileObjectByIndex(Alpha));
    if (Obj == nullptr) return 1;
    Obj->Key = "delta";
    if (!Obj->SaveToDb()) return 2;
    Self.Signal();
    return 0;
  });
  Writer.WaitForSignal();
  // The lookup's first pause lets the writer file its key.
  bool LetGo = false;
  const auto LetWriterGo = [&] {
    if (LetGo) return;
    LetGo = true;
    Writer.Release();
    Writer.WaitForSignal();
  };
  Platform::SetDelay([&](std::int64_t) { LetWriterGo(); });
  std::string Raised;
  TKVMultiUserDbBaseObj* Found = nullptr;
  try {
    Found = Db->ReadFileObjectBySecondaryIndex("alpha", idx0, true, true);
  } catch (const std::exception& E) {
    Raised = E.what();
  }
  Platform::SetDelay([](std::int64_t) {});
  EXPECT_TRUE(LetGo);
  LetWriterGo();
  EXPECT_EQ(Writer.Wait(), 0);
  EXPECT_EQ(Raised, "");
  EXPECT_EQ(Found, nullptr);
  TKVMultiUserDbBaseObj* Renamed = Db->ReadFileObjectBySecondaryIndex("delta", idx0, true, true);
  ASSERT_NE(Renamed, nullptr);
  EXPECT_EQ(Renamed->IndexObj()->index(), Alpha);
  EXPECT_EQ(Log().find("Index Key Mismatch"), std::string::npos) << Log();
}

}  // namespace
}  // namespace Sharevault
