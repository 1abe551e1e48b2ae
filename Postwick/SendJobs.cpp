/*
 * Empties a database's chain of pending e-mail jobs: each job is popped, turned into a message by
 * MessageOf and handed to SendMail, until the chain is empty or a send fails. The BackUp folder is
 * resolved and the set-up read before the first pop, because the attachment check and the pops
 * depend on them. Reading the set-up, popping and putting back go through Retried, which rides out
 * exceptions from a busy record.
 */
#include "Postwick/SendJobs.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>

#include "Platform/Delay.h"
#include "Platform/Exception.h"
#include "Platform/TFileStream.h"
#include "Postwick/SmtpSend.h"
#include "Sharevault/EmailJobRecords.h"
#include "Sharevault/EngineUtils.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Postwick {

namespace fs = std::filesystem;
using Bytewell::AnsiString;
using Sharevault::TDbEmailDetailObj;
using Sharevault::TKVMultiUserDBObjectFile;

namespace {

// Another process may hold the set-up's record for a moment: each step is tried again, 50 ms
// apart, for up to 20 seconds.
constexpr int ChainTries = 400;
constexpr int ChainPauseMs = 50;

// Runs Step until it returns without throwing a std::exception. A null result counts as success,
// so callers test for null themselves. When it gives up, Result keeps the value the caller gave
// it. Step may run many times and must start afresh each time.
template <typename T>
bool Retried(const std::function<T()>& Step, T& Result) {
  // The first try has no pause before it, so 400 tries hold 399 pauses: 19.95 seconds, plus the
  // time the steps take.
  for (int Try = 0; Try < ChainTries; ++Try) {
    if (Try > 0) Platform::Delay(ChainPauseMs);
    try {
      Result = Step();
      return true;
    } catch (const std::exception&) {
    }
  }
  return false;
}

// The attachment's canonical path when it lies inside BackUp (canonical, itself), else empty.
fs::path ConfinedAttachment(const std::string& Name, const fs::path& BackUp) {
  std::error_code Error;
  // Resolving links and ".." first means the comparison sees the real place:
  // "BackUp/sub/../../secret.txt" is judged as "secret.txt" beside BackUp. A file that does not
  // exist sets Error and is refused.
  const fs::path Full = fs::canonical(fs::path(Name), Error);
  // An empty BackUp must stop here: Folder would become "/", with which every absolute path
  // begins.
  if (Error || BackUp.empty() || !fs::is_regular_file(Full, Error)) return {};
  // The closing slash keeps out neighbours with a longer name: "/data/BackUp2/x" begins with
  // "/data/BackUp" but not with "/data/BackUp/".
  const std::string Folder = BackUp.string() + "/";
  return Full.string().rfind(Folder, 0) == 0 ? Full : fs::path();
}

std::string FileBytes(const fs::path& Path) {
  Platform::TFileStream File(Platform::Utf8ToUnicode(Path.string()),
                             Platform::fmOpenRead | Platform::fmShareDenyNone);
  return Sharevault::StreamAsString(&File).ToStdString();
}

// Builds the message from the job's own fields. An attachment that is refused or cannot be read is
// logged and skipped, and the job still goes out with the rest.
TMailMessage MessageOf(TDbEmailDetailObj& Job, const fs::path& BackUp,
                       TKVMultiUserDBObjectFile& Db) {
  TMailMessage Message;
  Message.From = Job.ReturnAddress().ToStdString();
  Message.To = SplitAddresses(Job.DestinationAddress().ToStdString());
  Message.Cc = SplitAddresses(Job.CopyAddress().ToStdString());
  Message.Bcc = SplitAddresses(Job.BCCAddress().ToStdString());
  Message.Subject = Job.Title().ToStdString();
  Message.Body = Job.Body().ToStdString();
  Platform::TStringList* Files = Job.AttachList();
  for (int I = 0; I < Files->Count(); ++I) {
    const std::string Name = Platform::UnicodeToUtf8(Files->Get(I));
    const fs::path Full = ConfinedAttachment(Name, BackUp);
    if (Full.empty()) {
      Db.LogAMessage(
          AnsiString("Postwick::Attachment left out (not a file of the BackUp folder)::" + Name));
      continue;
    }
    try {
      // The recipient sees the last part of the resolved path, so for a link it is the name of the
      // file linked to.
      Message.Attachments.push_back({Full.filename().string(), FileBytes(Full)});
    } catch (const std::exception& E) {
      Db.LogAMessage(AnsiString("Postwick::Attachment left out::" + Name + "::" + E.what()));
    }
  }
  return Message;
}

}  // namespace

int SendPendingJobs(const std::string& DbFileName, const std::string& CaFile) {
  auto Db = std::make_unique<TKVMultiUserDBObjectFile>();
  try {
    // A failure here goes to stderr alone, as there is no open database whose log could take it.
    Db->Open(AnsiString(DbFileName), Sharevault::DbOpenReadWrite);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "Postwick: cannot open %s: %s\n", DbFileName.c_str(), E.what());
    return CannotOpen;
  }
  std::error_code Error;
  // Error is not tested: on failure canonical returns an empty path, with which ConfinedAttachment
  // refuses every file, while the jobs themselves are still sent.
  const fs::path BackUp =
      fs::canonical(fs::path(Db->FileName().ToStdString()).parent_path() / "BackUp", Error);

  TDbEmailDetailObj* SetUp = nullptr;
  if (!Retried<TDbEmailDetailObj*>([&] { return Db->CoreEmailObject(true); }, SetUp)) {
    Db->LogAMessage("Postwick::E-mail set-up could not be read");
    std::fprintf(stderr, "Postwick: the e-mail set-up of %s could not be read\n",
                 DbFileName.c_str());
    return ChainUnreachable;
  }
  if (SetUp == nullptr) {
    Db->LogAMessage("Postwick::No e-mail set-up");
    std::printf("Postwick: %s has no e-mail set-up: no jobs to send\n", DbFileName.c_str());
    return SentEverything;
  }
  int Sent = 0;
  for (;;) {
    std::unique_ptr<TDbEmailDetailObj> Job;
    if (!Retried<std::unique_ptr<TDbEmailDetailObj>>([&] { return SetUp->PopNextEmailJob(); },
                                                     Job)) {
      Db->LogAMessage("Postwick::Pending jobs could not be taken");
      std::fprintf(stderr, "Postwick: the pending jobs of %s could not be taken (%d sent)\n",
                   DbFileName.c_str(), Sent);
      return ChainUnreachable;
    }
    if (!Job) break;
    const TMailMessage Message = MessageOf(*Job, BackUp, *Db);
    // Server and login come from the job, not from the set-up, so each job is sent with the
    // account stored in it.
    TSmtpAccount Account{Job->SMTPServerName().ToStdString(), Job->LogOnAddress().ToStdString(),
                         Job->LogOnPassword().ToStdString(), CaFile};
    const std::string Failure = SendMail(Account, Message);
    if (Failure.empty()) {
      ++Sent;
      Db->LogAMessage(AnsiString("Postwick::Sent \"" + Message.Subject + "\" from " + Message.From +
                                 " with " + std::to_string(Message.Attachments.size()) +
                                 " attachment(s)"));
      continue;
    }
    Db->LogAMessage(AnsiString("Postwick::Sending \"" + Message.Subject + "\" failed::" + Failure));
    // The job goes back on the chain for a later run.
    bool Back = false;
    // Job stays the owner and is only read below, so a repeated try finds it complete.
    TDbEmailDetailObj* Again = Job.get();
    Retried<bool>(
        [&] {
          // A new copy for every try, because AddEmailJob is given ownership of the one before,
          // even if it then throws.
          std::unique_ptr<TDbEmailDetailObj> Copy = SetUp->NewEmailJob();
          Copy->SetSMTPServerName(Again->SMTPServerName());
          Copy->SetLogOnAddress(Again->LogOnAddress());
          Copy->SetLogOnPassword(Again->LogOnPassword());
          Copy->SetReturnAddress(Again->ReturnAddress());
          Copy->SetCopyAddress(Again->CopyAddress());
          Copy->SetBCCAddress(Again->BCCAddress());
          Copy->SetBody(Again->Body());
          Copy->SetTitle(Again->Title());
          Copy->SetDestinationAddress(Again->DestinationAddress());
          // The whole list is copied, with the names MessageOf left out, so the next run checks
          // them again.
          Copy->AddFiles(*Again->AttachList());
          SetUp->AddEmailJob(std::move(Copy));
          return true;
        },
        Back);
    // Back is still false only when every try threw, which is why the result of Retried itself is
    // not needed.
    if (!Back) Db->LogAMessage("Postwick::A job that was not sent could not be put back");
    std::fprintf(stderr, "Postwick: sending \"%s\" failed (%d sent before it; %s): %s\n",
                 Message.Subject.c_str(), Sent,
                 Back ? "it waits for the next run" : "it could not be put back", Failure.c_str());
    // The run stops at the first failure: the job is on the chain again, and going on could pop
    // and fail it over and over.
    return SendFailed;
  }
  Db->LogAMessage(AnsiString("Postwick::" + std::to_string(Sent) + " job(s) sent"));
  // A failed send has returned already, so a count of 0 means that the first pop found the chain
  // empty.
  if (Sent == 0) {
    std::printf("Postwick: %s has no pending e-mail jobs\n", DbFileName.c_str());
  } else {
    std::printf("Postwick: %d job(s) of %s sent\n", Sent, DbFileName.c_str());
  }
  return SentEverything;
}

}  // namespace Postwick
