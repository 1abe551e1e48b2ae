/*
 * Delivers one TMailMessage over SMTP with libcurl and reports the outcome as text, empty for
 * success. SendMail refuses missing or unusable addresses before it opens a connection, then
 * builds the whole message in memory and lets libcurl fetch it piece by piece through ReadUpload.
 * Each call has a transfer handle of its own; the one-time start of libcurl is all that calls
 * share.
 */
#include "Postwick/SmtpSend.h"

#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

#include <curl/curl.h>

#include "Platform/RandomBytes.h"

namespace Postwick {

namespace {

// libcurl must be initialised before its first use. With call_once, threads that arrive together
// wait until the first has finished doing so.
void GlobalStartUp() {
  static std::once_flag Once;
  std::call_once(Once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Text is a reference, so the string must outlive the transfer; At counts the bytes already handed
// over.
struct TUpload {
  const std::string& Text;
  std::size_t At = 0;
};

// libcurl calls this repeatedly until it returns 0, which ends the message. With 100 bytes of text
// and room for 64 it returns 64, then 36, then 0.
std::size_t ReadUpload(char* Buffer, std::size_t Size, std::size_t Count, void* User) {
  auto* Upload = static_cast<TUpload*>(User);
  const std::size_t Room = Size * Count;
  const std::size_t Left = Upload->Text.size() - Upload->At;
  const std::size_t N = Left < Room ? Left : Room;
  std::memcpy(Buffer, Upload->Text.data() + Upload->At, N);
  Upload->At += N;
  return N;
}

// An address the mail dialogue can carry: a line break (or any other control character) would
// end the command it stands in and start one of the sender's choosing.
bool PlainAddress(const std::string& Address) {
  for (const char C : Address) {
    // Where char is signed, a UTF-8 byte from 0x80 up would be negative, and the test below would
    // refuse it as a control character.
    const auto Byte = static_cast<unsigned char>(C);
    if (Byte < 0x20 || Byte == 0x7f) return false;
  }
  return true;
}

// An address as the envelope wants it: inside angle brackets.
std::string Angled(const std::string& Address) {
  if (!Address.empty() && Address.front() == '<') return Address;
  return "<" + Address + ">";
}

std::string NowAsMailDate() {
  const std::time_t Now = std::time(nullptr);
  std::tm Parts{};
  gmtime_r(&Now, &Parts);
  // The names are spelled out because strftime would take them from the current locale, while a
  // mail date needs the English ones.
  static const char* const Days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char Text[64];
  std::snprintf(Text, sizeof Text, "%s, %02d %s %04d %02d:%02d:%02d +0000", Days[Parts.tm_wday],
                Parts.tm_mday, Months[Parts.tm_mon], Parts.tm_year + 1900, Parts.tm_hour,
                Parts.tm_min, Parts.tm_sec);
  return Text;
}

// Gives 11 fixed characters and 24 random hex digits, within the 70 that MIME allows. The
// underscore is not in the base64 alphabet, so encoded attachments cannot contain the boundary.
std::string NewBoundary() {
  unsigned char Bytes[12];
  Platform::RandomBytes(Bytes, sizeof Bytes);
  std::string Result = "=_Postwick_";
  static const char Hex[] = "0123456789abcdef";
  for (unsigned char B : Bytes) {
    // High half first: the byte 0xa7 gives "a7".
    Result += Hex[B >> 4];
    Result += Hex[B & 15];
  }
  return Result;
}

}  // namespace

std::string SmtpUrl(const std::string& Server) {
  if (Server.rfind("smtp://", 0) == 0 || Server.rfind("smtps://", 0) == 0) return Server;
  return "smtp://" + Server;
}

std::string SendMail(const TSmtpAccount& Account, const TMailMessage& Message) {
  GlobalStartUp();
  std::vector<std::string> Recipients;
  // The envelope takes all three lists, and it is the one place where Bcc recipients are used for
  // delivery.
  for (const auto* List : {&Message.To, &Message.Cc, &Message.Bcc}) {
    for (const std::string& Address : *List) Recipients.push_back(Angled(Address));
  }
  if (Recipients.empty()) return "No recipient";
  if (Message.From.empty()) return "No sender address";
  for (const auto* List : {&Message.To, &Message.Cc, &Message.Bcc}) {
    for (const std::string& Address : *List) {
      if (!PlainAddress(Address)) return "Bad address";
    }
  }
  if (!PlainAddress(Message.From)) return "Bad address";

  // The body goes out unencoded and could contain the boundary, which would end its part early.
  // Each added "_" makes a longer string to look for, until the body has no match.
  std::string Boundary = NewBoundary();
  while (Message.Body.find(Boundary) != std::string::npos) Boundary += "_";
  const std::string Text = MessageText(Message, Boundary, NowAsMailDate());

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> Curl(curl_easy_init(), curl_easy_cleanup);
  if (!Curl) return "Mail transport could not start";
  curl_slist* RecipientList = nullptr;
  for (const std::string& R : Recipients)
    RecipientList = curl_slist_append(RecipientList, R.c_str());
  // libcurl does not copy this list, so it has to live until the transfer is over. The holder is
  // made after the loop, when the head pointer is final.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> RecipientsHeld(RecipientList,
                                                                             curl_slist_free_all);
  const std::string Url = SmtpUrl(Account.Server);
  const std::string From = Angled(Message.From);
  TUpload Upload{Text};
  // Zeroed so that an empty first character later shows that libcurl wrote no detail.
  char ErrorText[CURL_ERROR_SIZE] = {};
  CURL* C = Curl.get();
  curl_easy_setopt(C, CURLOPT_URL, Url.c_str());
  curl_easy_setopt(C, CURLOPT_MAIL_FROM, From.c_str());
  curl_easy_setopt(C, CURLOPT_MAIL_RCPT, RecipientList);
  curl_easy_setopt(C, CURLOPT_READFUNCTION, ReadUpload);
  curl_easy_setopt(C, CURLOPT_READDATA, &Upload);
  curl_easy_setopt(C, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(C, CURLOPT_ERRORBUFFER, ErrorText);
  // Keeps libcurl from using signals for its timeouts, which would disturb other threads of the
  // process.
  curl_easy_setopt(C, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(C, CURLOPT_CONNECTTIMEOUT, 60L);
  // This limit covers the whole transfer, connecting included, so a large message has ten minutes
  // at most.
  curl_easy_setopt(C, CURLOPT_TIMEOUT, 600L);
  curl_easy_setopt(C, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(C, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(C, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!Account.CaFile.empty()) curl_easy_setopt(C, CURLOPT_CAINFO, Account.CaFile.c_str());
  // STARTTLS whenever offered; required when a password would otherwise go in clear.
  curl_easy_setopt(C, CURLOPT_USE_SSL,
                   Account.Password.empty() ? static_cast<long>(CURLUSESSL_TRY)
                                            : static_cast<long>(CURLUSESSL_ALL));
  if (!Account.User.empty()) {
    curl_easy_setopt(C, CURLOPT_USERNAME, Account.User.c_str());
    if (!Account.Password.empty()) curl_easy_setopt(C, CURLOPT_PASSWORD, Account.Password.c_str());
  }
  // Blocks until the mail is accepted or has failed; ReadUpload runs inside this call, while Text
  // and Upload still exist.
  const CURLcode Result = curl_easy_perform(C);
  if (Result == CURLE_OK) return std::string();
  std::string Error = curl_easy_strerror(Result);
  if (ErrorText[0] != '\0') Error += ": " + std::string(ErrorText);
  if (!Account.Password.empty()) {
    for (std::size_t At; (At = Error.find(Account.Password)) != std::string::npos;) {
      Error.replace(At, Account.Password.size(), "***");
    }
  }
  return Error;
}

}  // namespace Postwick
