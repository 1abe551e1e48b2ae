/*
 * Checks both ways a message can go, into the record without an entry and to the entry once one is
 * installed.
 */
#include "KVDlgMessageDlg/ShowTimedMessage.h"

#include <gtest/gtest.h>

namespace KVDlgMessageDlg {
namespace {

TEST(ShowTimedMessage, WithoutWindowsTheMessageIsRecordedAsUtf8Bytes) {
  // The record outlives a single test, so each test empties it before counting.
  ClearRecordedTimedMessages();
  ShowTimedMessage(u"Server", u"Connection lost \u20ac", 5);
  ASSERT_EQ(RecordedTimedMessages().size(), 1u);
  EXPECT_EQ(RecordedTimedMessages()[0].Caption.ToStdString(), "Server");
  // The euro sign U+20AC becomes the three bytes E2 82 AC.
  EXPECT_EQ(RecordedTimedMessages()[0].Message.ToStdString(), "Connection lost \xE2\x82\xAC");
  EXPECT_EQ(RecordedTimedMessages()[0].Seconds, 5);
}

TEST(ShowTimedMessage, AnInstalledEntryGetsTheMessageInsteadOfTheRecord) {
  ClearRecordedTimedMessages();
  std::vector<std::string> Shown;
  const TTimedMessageEntry Before =
      SetTimedMessageEntry([&](const AnsiString& Caption, const AnsiString& Message, int Seconds) {
        Shown.push_back(Caption.ToStdString() + "|" + Message.ToStdString() + "|" +
                        std::to_string(Seconds));
      });
  EXPECT_FALSE(Before);
  ShowTimedMessage(u"Db", u"Saved", 0);
  EXPECT_EQ(Shown, std::vector<std::string>{"Db|Saved|0"});
  EXPECT_TRUE(RecordedTimedMessages().empty());

  // Removing the entry matters beyond the check: the lambda refers to the local Shown, which is
  // gone once this test returns.
  EXPECT_TRUE(SetTimedMessageEntry(nullptr));
  ShowTimedMessage(u"Db", u"Again", 1);
  EXPECT_EQ(Shown.size(), 1u);
  EXPECT_EQ(RecordedTimedMessages().size(), 1u);
}

}  // namespace
}  // namespace KVDlgMessageDlg
