// The message the sender builds, and its delivery to a mail server on loopback.

#include "Postwick/MailMessage.h"

#include <gtest/gtest.h>

#include "Postwick/SmtpSend.h"
#include "Postwick/SmtpSinkTesting.h"

namespace Postwick {
namespace {

TEST(MailMessage, TheMessageTextIsExact) {
  TMailMessage M;
  M.From = "me@example.org";
  M.To = {"a@example.org", "b@example.org"};
  M.Cc = {"c@example.org"};
  M.Bcc = {"hidden@example.org"};
  M.Subject = "Packaged DB::/data/Stock.VDB\r\nBcc: injected@example.org";
  M.Body = "line 1\nline 2";
  M.Attachments = {{"BU-DB_Stock.VDB", "abc"}};
  EXPECT_EQ(MessageText(M, "B0", "Wed, 16 Dec 2026 12:00:00 +0000"),
            "Date: Wed, 16 Dec 2026 12:00:00 +0000\r\n"
            "From: me@example.org\r\n"
            "To: a@example.org, b@example.org\r\n"
            "Cc: c@example.org\r\n"
            "Subject: Packaged DB::/data/Stock.VDB  Bcc: injected@example.org\r\n"
            "MIME-Version: 1.0\r\n"
            "Content-Type: multipart/mixed; boundary=\"B0\"\r\n"
            "\r\n"
            "--B0\r\n"
            "Content-Type: text/plain; charset=\"utf-8\"\r\n"
            "Content-Transfer-Encoding: 8bit\r\n"
            "\r\n"
            "line 1\r\nline 2\r\n"
            "--B0\r\n"
            "Content-Type: application/octet-stream; name=\"BU-DB_Stock.VDB\"\r\n"
            "Content-Transfer-Encoding: base64\r\n"
            "Content-Disposition: attachment; filename=\"BU-DB_Stock.VDB\"\r\n"
            "\r\n"
            "YWJj\r\n"
            "--B0--\r\n");
}

TEST(MailMessage, AddressFieldsSplitOnSemicolonsAndCommas) {
  struct TCase {
    std::string Field;
    std::vector<std::string> Addresses;
  };
  for (const TCase& Case : std::vector<TCase>{
           {"", {}},
           {"a@x", {"a@x"}},
           {" a@x ; b@y,c@z ", {"a@x", "b@y", "c@z"}},
           {";;, ", {}},
       }) {
    EXPECT_EQ(SplitAddresses(Case.Field), Case.Addresses) << Case.Field;
  }
  EXPECT_EQ(SmtpUrl("mail.example.org"), "smtp://mail.example.org");
  EXPECT_EQ(SmtpUrl("127.0.0.1:2525"), "smtp://127.0.0.1:2525");
  EXPECT_EQ(SmtpUrl("smtps://mail.example.org:465"), "smtps://mail.example.org:465");
}

// Every recipient is in the envelope, the blind copy in no header; a password is never sent
// over a connection the server does not raise to TLS.
TEST(MailMessage, AMessageIsDeliveredAndAPasswordNeverGoesInClear) {
  PostwickTesting::TSmtpSink Sink(true);
  TMailMessage M;
  M.From = "me@example.org";
  M.To = {"to@example.org"};
  M.Cc = {"cc@example.org"};
  M.Bcc = {"bcc@example.org"};
  M.Subject = "Hello";
  M.Body = "text";
  EXPECT_EQ(SendMail({Sink.Server(), "", "", ""}, M), "");
  ASSERT_TRUE(Sink.WaitForMails(1));
  const PostwickTesting::TReceivedMail Got = Sink.Mails()[0];
  EXPECT_EQ(Got.From, "<me@example.org>");
  EXPECT_EQ(Got.Recipients, (std::vector<std::string>{"<to@example.org>", "<cc@example.org>",
                                                      "<bcc@example.org>"}));
  EXPECT_NE(Got.Data.find("Subject: Hello\r\n"), std::string::npos);
  EXPECT_EQ(Got.Data.find("bcc@example.org"), std::string::npos);

  const std::string Failure = SendMail({Sink.Server(), "me@example.org", "Secret-Pa55", ""}, M);
  EXPECT_NE(Failure, "");
  EXPECT_EQ(Failure.find("Secret-Pa55"), std::string::npos);
  EXPECT_EQ(Sink.Mails().size(), 1u);
  for (const auto& Mail : Sink.Mails()) EXPECT_EQ(Mail.AuthLine, "");
}

// The addresses come from job records any client of the database may have written: one that
// would carry a command line of its own into the mail dialogue (a line break, any control
// character) is refused before the server is reached, and nothing is sent.
// The addresses come from job records any client of the database may have written: one that
// would carry a command line of its own into the mail dialogue (a line break, any control
// character) is refused before the server is reached, and nothing is sent.
TEST(MailMessage, ProbeInjection) {
  PostwickTesting::TSmtpSink Sink;
  TMailMessage M;
  M.From = "me@example.org";
  M.To = {"to@example.org>\r\nRCPT TO:<evil@example.org"};
  M.Body = "text";
  std::cout << "result: [" << SendMail({Sink.Server(), "", "", ""}, M) << "]\n";
  for (auto& Mail : Sink.Mails())
    for (auto& R : Mail.Recipients) std::cout << "rcpt " << R << "\n";
}

TEST(MailMessage, AnAddressThatWouldAddACommandIsRefusedBeforeConnecting) {
  PostwickTesting::TSmtpSink Sink;
  for (const std::string& Bad :
       {std::string("to@example.org>\r\nRCPT TO:<evil@example.org"),
        std::string("to@example.org\nRCPT TO:<evil@example.org>"), std::string("to@example.org\rX"),
        std::string("to@exa\tmple.org"), std::string("to@exa") + '\0' + "mple.org",
        std::string("to@example.org\x7f")}) {
    TMailMessage M;
    M.From = "me@example.org";
    M.To = {"to@example.org"};
    M.Body = "text";
    for (auto Field : {&TMailMessage::To, &TMailMessage::Cc, &TMailMessage::Bcc}) {
      SCOPED_TRACE(Bad);
      TMailMessage Copy = M;
      (Copy.*Field).push_back(Bad);
      EXPECT_EQ(SendMail({Sink.Server(), "", "", ""}, Copy), "Bad address");
    }
    M.From = Bad;
    EXPECT_EQ(SendMail({Sink.Server(), "", "", ""}, M), "Bad address");
  }
  EXPECT_EQ(Sink.Connections(), 0);
  EXPECT_TRUE(Sink.Mails().empty());
}

TEST(MailMessage, NoRecipientOrNoSenderIsRefusedBeforeConnecting) {
  PostwickTesting::TSmtpSink Sink;
  TMailMessage M;
  M.From = "me@example.org";
  EXPECT_EQ(SendMail({Sink.Server(), "", "", ""}, M), "No recipient");
  M.From.clear();
  M.To = {"to@example.org"};
  EXPECT_EQ(SendMail({Sink.Server(), "", "", ""}, M), "No sender address");
  EXPECT_EQ(Sink.Connections(), 0);
}

}  // namespace
}  // namespace Postwick
