/*
 * Drives the counter with small classes that count themselves in when constructed and out when
 * destroyed, as its real users do. The tests take it through its states: untracked, tracked, reset
 * and shut down, then reports made while other threads create and free objects. The disposal tests
 * run on the same fixture and use the count to see that objects were really destroyed.
 */
#include "Headcount/ObjectCounter.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Headcount/Disposal.h"

namespace Headcount {
namespace {

class TCounted : public Platform::TObject {
  KV_CLASS(TCounted, Platform::TObject)

 public:
  TCounted() { IncObjectCount(this); }
  // Runs while the object still exists, so a report waiting for the list's lock never reads a
  // destroyed one. For a TOtherCounted the derived part has already ended here.
  ~TCounted() override { DecObjectCount(this); }
};

class TOtherCounted : public TCounted {
  KV_CLASS(TOtherCounted, TCounted)
};

// The counter is the process's: each test starts with it at 0, tracking off and no report of
// left-overs, whatever the tests before it in this process did.
class ObjectCounter : public ::testing::Test {
 protected:
  void SetUp() override { StartAfresh(); }
  void TearDown() override { StartAfresh(); }
  // FinishObjectCounter comes before the release because it may itself store a leftover report
  // when the count is 1 or more. The reset then clears any count, also a negative one, and creates
  // no list since tracking has ended.
  static void StartAfresh() {
    FinishObjectCounter();
    ReleaseLeftOverObjectTypes();
    ObjectCountWithReset();
  }
};
using Disposal = ObjectCounter;

TEST_F(ObjectCounter, CountsUpAndDown) {
  EXPECT_EQ(CurrentObjectCount(), 0);
  {
    TCounted A;
    auto B = std::make_unique<TCounted>();
    EXPECT_EQ(CurrentObjectCount(), 2);
  }
  EXPECT_EQ(CurrentObjectCount(), 0);
}

TEST_F(ObjectCounter, WithoutTrackingReportsAreEmpty) {
  TCounted A;
  EXPECT_EQ(CurrentObjectCount(), 1);
  EXPECT_TRUE(ReportObjectTypes().empty());
  EXPECT_EQ(ObjectTypesAsString(), u"");
}

TEST_F(ObjectCounter, TrackingListsOnlyObjectsCountedAfterItStarted) {
  // Counted in before the list exists, so it is missing from the reports; its destructor later
  // asks for the removal of an object that was never listed, which must pass quietly.
  TCounted Before;
  TrackObjectTypes();
  TOtherCounted After;
  auto Freed = std::make_unique<TCounted>();
  Freed.reset();
  EXPECT_EQ(ReportObjectTypes(), TCtrReportArray{u"TOtherCounted"});
  EXPECT_EQ(ObjectTypesAsString(), u":TOtherCounted");
  TrackObjectTypes();  // a second call keeps the list
  EXPECT_EQ(ReportObjectTypes().size(), 1u);
}

TEST_F(ObjectCounter, ReportFollowsListOrderAndShowsNilAsEmpty) {
  TrackObjectTypes();
  // A nil counts like any object, so the test must count it out again at its end.
  IncObjectCount(nullptr);
  std::vector<std::unique_ptr<TCounted>> Objects;
  Objects.push_back(std::make_unique<TCounted>());
  Objects.push_back(std::make_unique<TOtherCounted>());
  const TCtrReportArray Report = ReportObjectTypes();
  ASSERT_EQ(Report.size(), 3u);
  EXPECT_EQ(Report[0], u"");  // nil sorts first
  // The list is ordered by address, and the heap may place the two objects either way round, so
  // the expected order is worked out at run time.
  const bool InAddressOrder = Objects[0].get() < Objects[1].get();
  EXPECT_EQ(Report[1], InAddressOrder ? u"TCounted" : u"TOtherCounted");
  EXPECT_EQ(Report[2], InAddressOrder ? u"TOtherCounted" : u"TCounted");
  DecObjectCount(nullptr);
}

TEST_F(ObjectCounter, ReportIsCappedAtTwentyEntries) {
  TrackObjectTypes();
  std::vector<std::unique_ptr<TCounted>> Objects;
  // All 25 have one class, so the expected text does not depend on which 20 the report picks.
  for (int I = 0; I < 25; ++I) Objects.push_back(std::make_unique<TCounted>());
  EXPECT_EQ(CurrentObjectCount(), 25);
  EXPECT_EQ(ReportObjectTypes().size(), 20u);
  std::u16string Expected;
  for (int I = 0; I < 20; ++I) Expected += u":TCounted";
  EXPECT_EQ(ObjectTypesAsString(), Expected);
}

TEST_F(ObjectCounter, ResetReturnsOldCountAndLaterFreesGoNegative) {
  TrackObjectTypes();
  auto A = std::make_unique<TCounted>();
  auto B = std::make_unique<TCounted>();
  EXPECT_EQ(ObjectCountWithReset(), 2);
  EXPECT_EQ(CurrentObjectCount(), 0);
  EXPECT_TRUE(ReportObjectTypes().empty());  // the tracking list started over
  // The reset set the count to 0 with both objects alive, so the two destructors take it to -2.
  // The new list does not hold them, and the text stays empty because the count is below 1.
  A.reset();
  B.reset();
  EXPECT_EQ(CurrentObjectCount(), -2);
  EXPECT_EQ(ObjectTypesAsString(), u"");
}

TEST_F(ObjectCounter, ShutDownKeepsLeftOversUntilReleased) {
  TrackObjectTypes();
  auto Leaked = std::make_unique<TOtherCounted>();
  EXPECT_TRUE(LeftOverObjectTypes().empty());
  FinishObjectCounter();
  EXPECT_EQ(LeftOverObjectTypes(), TCtrReportArray{u"TOtherCounted"});
  EXPECT_TRUE(ReportObjectTypes().empty());  // tracking has ended
  Leaked.reset();                            // and counting still works without it
  EXPECT_EQ(CurrentObjectCount(), 0);
  ReleaseLeftOverObjectTypes();
  EXPECT_TRUE(LeftOverObjectTypes().empty());
}

TEST_F(ObjectCounter, ShutDownWithNothingLeftKeepsNoReport) {
  TrackObjectTypes();
  { TCounted Freed; }
  // The count is 0 by now, so the shut-down stores no report at all.
  FinishObjectCounter();
  EXPECT_TRUE(LeftOverObjectTypes().empty());
}

TEST_F(ObjectCounter, ReportsWhileOtherThreadsCreateAndFreeObjects) {
  // A report reads the class of every listed object, so it must never meet one that another
  // thread is freeing (the sanitizer build sees such a read as use after free).
  TrackObjectTypes();
  std::atomic<bool> Done{false};
  std::vector<std::thread> Workers;
  for (int T = 0; T < 4; ++T) {
    Workers.emplace_back([] {
      for (int I = 0; I < 2000; ++I) {
        // Odd rounds make the derived class, even rounds the base class, and each object is freed
        // at the end of its round, so the list changes constantly while reports are built.
        auto Object = I % 2 ? std::unique_ptr<TCounted>(std::make_unique<TOtherCounted>())
                            : std::make_unique<TCounted>();
      }
    });
  }
  std::thread Reporter([&Done] {
    while (!Done) {
      for (const Platform::UnicodeString& Name : ReportObjectTypes()) {
        // Both names are accepted for any entry: a TOtherCounted is listed by its base constructor
        // and removed by its base destructor, and at those moments it may still report itself as
        // TCounted.
        EXPECT_TRUE(Name == u"TCounted" || Name == u"TOtherCounted");
      }
    }
  });
  for (std::thread& Worker : Workers) Worker.join();
  // Set only after the workers have joined, so the reporter keeps running for as long as objects
  // come and go.
  Done = true;
  Reporter.join();
  EXPECT_EQ(CurrentObjectCount(), 0);
  EXPECT_TRUE(ReportObjectTypes().empty());
}

TEST_F(Disposal, DisposeOfAndNilFreesAndClearsTheVariable) {
  std::unique_ptr<TCounted> Owned = std::make_unique<TCounted>();
  DisposeOfAndNil(Owned);
  EXPECT_EQ(Owned, nullptr);
  DisposeOfAndNil(Owned);  // nil: nothing happens

  // A raw pointer selects the second overload, which clears the slot and then deletes the object.
  TCounted* Slot = new TCounted;
  DisposeOfAndNil(Slot);
  EXPECT_EQ(Slot, nullptr);
  EXPECT_EQ(CurrentObjectCount(), 0);
}

TEST_F(Disposal, DecodeQuestionsHaveFixedAnswers) {
  TCounted Alive;
  EXPECT_TRUE(DecodeAfterDispose(nullptr));
  EXPECT_FALSE(DecodeAfterDispose(&Alive));
  EXPECT_FALSE(DecodeInDispose(&Alive));
  EXPECT_FALSE(DecodeInDispose(nullptr));
  EXPECT_EQ(DecodeRefCount(&Alive), 0);
  EXPECT_EQ(DecodeRefCount(nullptr), 0);
}

}  // namespace
}  // namespace Headcount
