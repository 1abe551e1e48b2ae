// Server file copies of a remote database handed to its background thread when no stream is
// given, against the server's core in process: a local folder that is missing refuses the copy,
// the form that deletes the server copy makes it and queues the copy and the delete; the
// user is told what arrived and what failed, through the program's dispatcher when it has one.

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "KVDBOflineThreaded/MainThreadDispatch.h"
#include "KVDBOflineThreaded/OfflineHostTestSupport.h"
#include "KVDBOflineThreaded/TBackgroundThread.h"

namespace {

using Bytewell::AnsiString;
using KVDBOflineThreaded::TBackgroundThread;
using KVDBOflineThreadedTesting::Pattern;
using KVDBOflineThreadedTesting::TShown;

class OfflineCopies : public KVDBOflineThreadedTesting::OfflineHostTest {
 protected:
  void TearDown() override {
    KVDBOflineThreaded::SetMainThreadDispatcher(nullptr);
    OfflineHostTest::TearDown();
  }

  // Returns once the thread has worked every request queued before this call.
  void Drain(Farvault::TKVMultiUserDBRemote& Db) {
    auto Sentinel = SimpleRequest(Db, "NoSuchCommand");
    ASSERT_TRUE(SupportOf(Db)->BackgroundThread()->AddTransaction(Sentinel));
    Settled(*Sentinel);
    ASSERT_TRUE(Sentinel->ReplyIn() || Sentinel->Abandoned());
  }
};

TEST_F(OfflineCopies, FileCopiesGoToTheThreadWhenNoStreamIsGiven) {
  auto Host = StartHost();
  const std::string Transfer = "Tmp~FileTransfer~20261216_101010_0001Snap.tmp";
  std::filesystem::create_directory(Served() + "/TempSnapShots");
  PlatformTesting::WriteFileBytes(Served() + "/TempSnapShots/" + Transfer, Pattern(250000));
  auto Db = OpenRemote();
  TShown Shown;
  Db->SetShowMessageProc(Shown.Proc());
  const AnsiString ServerFile(("TempSnapShots\\" + Transfer).c_str());

  // Into a folder that does not exist: nothing is queued.
  EXPECT_FALSE(Db->StreamACopyOfFileFromServer(ServerFile, AnsiString(Dir.File("nowhere/copy.tmp")),
                                               nullptr));
  TBackgroundThread* Thread = SupportOf(*Db)->ExistingThread();
  ASSERT_NE(Thread, nullptr);
  EXPECT_EQ(Thread->RequestsQueued(), 0);

  // With the server copy deleted after: the folder is made, a copy and a delete queued.
  const std::string Local = Dir.File("got/here/copy.tmp");
  ASSERT_TRUE(Db->StreamACopyOfFileFromServerAndDelete(ServerFile, AnsiString(Local), nullptr));
  EXPECT_EQ(Thread->RequestsQueued(), 2);
  Drain(*Db);
  EXPECT_EQ(PlatformTesting::ReadFileBytes(Local), Pattern(250000));
  EXPECT_FALSE(std::filesystem::exists(Served() + "/TempSnapShots/" + Transfer));
  const std::vector<std::pair<std::string, std::string>> Expected = {
      {"File Received", "The File copy.tmp has been downloaded"}};
  EXPECT_EQ(Shown.Messages(), Expected);

  // A server file that is not there: "Action Error", and no local file is left.
  ASSERT_TRUE(
      Db->StreamACopyOfFileFromServer(ServerFile, AnsiString(Dir.File("got/again.tmp")), nullptr));
  Drain(*Db);
  ASSERT_EQ(Shown.Messages().size(), 2u);
  EXPECT_EQ(Shown.Messages()[1].first, "Action Error");
  EXPECT_EQ(Shown.Messages()[1].second.rfind("Error::", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(Dir.File("got/again.tmp")));
}

// A program with windows queues the message for its event loop: the thread hands it over
// without waiting for it, so that the database's owner can stop and join the thread while the
// message still waits; the message, run afterwards, still shows what arrived.
TEST_F(OfflineCopies, AMessageWaitingInTheProgramsDispatcherNeverHoldsTheThreadsStop) {
  auto Host = StartHost();
  const std::string Transfer = "Tmp~FileTransfer~20261216_101010_0002Snap.tmp";
  std::filesystem::create_directory(Served() + "/TempSnapShots");
  PlatformTesting::WriteFileBytes(Served() + "/TempSnapShots/" + Transfer, Pattern(1000));
  std::mutex QueueMutex;
  std::vector<KVDBOflineThreaded::TMainThreadWork> Queued;
  KVDBOflineThreaded::SetMainThreadDispatcher([&](KVDBOflineThreaded::TMainThreadWork AWork) {
    const std::lock_guard<std::mutex> Hold(QueueMutex);
    Queued.push_back(std::move(AWork));
  });
  TShown Shown;
  const std::string Local = Dir.File("copy.tmp");
  {
    auto Db = OpenRemote();
    Db->SetShowMessageProc(Shown.Proc());
    ASSERT_TRUE(Db->StreamACopyOfFileFromServer(AnsiString(("TempSnapShots\\" + Transfer).c_str()),
                                                AnsiString(Local), nullptr));
    Drain(*Db);
    EXPECT_TRUE(Shown.Messages().empty());
  }  // the database goes, and with it its thread, joined
  EXPECT_EQ(PlatformTesting::ReadFileBytes(Local), Pattern(1000));
  std::vector<KVDBOflineThreaded::TMainThreadWork> Works;
  {
    const std::lock_guard<std::mutex> Hold(QueueMutex);
    Works.swap(Queued);
  }
  ASSERT_EQ(Works.size(), 1u);
  Works[0]();
  const std::vector<std::pair<std::string, std::string>> Expected = {
      {"File Received", "The File copy.tmp has been downloaded"}};
  EXPECT_EQ(Shown.Messages(), Expected);
}

}  // namespace
