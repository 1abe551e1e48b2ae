// The executor's handlers of a client's commands ("Smp"), blocks of server files ("FtB") and
// e-mail ("Edb", "Eml"). The work is the engine's (DbSimpleActions.cpp, DbEmailSender.cpp);
// here is what only the server knows: which session asks, which other sessions are open, and
// which addresses the access rights allow the database's files to be mailed to.
//
// The e-mail replies are fixed texts: why a request failed (the sender's path on this machine,
// an incomplete set-up) is logged here and never told to the client.

#include <exception>
#include <string>

#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Sharevault/EngineUtils.h"
#include "Wirepact/AccessRightsFile.h"
#include "Wirepact/RemoteDb.h"

namespace Wirepact {

namespace {

// A client's address as a log line may carry it, taken no further than an address needs.
std::string AddressForLog(std::string_view Text) {
  static constexpr std::size_t Longest = 200;
  return Sharevault::LogSafeText(Text.substr(0, Longest));
}

}  // namespace

void TRemoteDb::ProcessSimpleRemoteActionTxn(TTransactionData& ATxnObj) {
  const std::string_view Command = ATxnObj.TrnData.View();
  Platform::TObject* Caller = ATxnObj.Caller();
  if (Command.starts_with("SetEncrypted")) {
    // The remote encryption switch sends it inside its own bulk update, once every object is
    // converted; from anyone else it would flip the magic under objects stored the other way.
    if (Caller == nullptr || !BulkUpdateInProgress() || LockHolder() != Caller)
      throw Platform::Exception(
          "SetEncrypted::Only the holder of the bulk update may switch encryption");
  }
  if (Command.starts_with("ForceIndexRebuild")) {
    // The rebuild closes and reopens this database object under every session's feet.
    if (FSessions->OthersLive(Caller))
      throw Platform::Exception("ForceIndexRebuild::Other sessions are open");
  }
  const bool WasEncrypted = Encrypted();
  ATxnObj.ResponseData = DoSimpleRemoteAction(ATxnObj.TrnData);
  if (Encrypted() != WasEncrypted) FSessions->MarkEncryptionChanged(Caller);
  ATxnObj.SetEvent();
}

bool TRemoteDb::RefuseIfEncryptionChanged(TTransactionData& ATxnObj) {
  if (!FSessions->EncryptionChangedFor(ATxnObj.Caller())) return false;
  ReplyError(ATxnObj, "Encryption changed: connect again");
  return true;
}

void TRemoteDb::ProcessFileTransferBlock(TTransactionData& ATxnObj) {
  try {
    ATxnObj.ResponseData = ServeFileTransferBlock(ATxnObj.TrnData);
    ATxnObj.SetEvent();
  } catch (const std::exception& E) {
    ReplyError(ATxnObj, E.what());
  }
}

void TRemoteDb::ProcessEmailRemoteDb(TTransactionData& ATxnObj) {
  const std::string_view Request = ATxnObj.TrnData.View();
  AnsiString Destination;
  AnsiString Notes;
  if (Request.size() > 3) {
    const std::size_t Caret = Request.find('^');
    // A "^" among the first two bytes (1-based position below 3) is part of the address.
    if (Caret == std::string_view::npos || Caret + 1 < 3) {
      Destination = AnsiString(Request);
    } else {
      Destination = AnsiString(Request.substr(0, Caret));
      Notes = AnsiString(Request.substr(Caret + 1));
    }
  }
  try {
    // Any client may rewrite the set-up record, so only the server's own list of addresses
    // decides where the database's files may go.
    const Platform::UnicodeString Rights =
        FAccessRightsFile.empty() ? AuthoriseFileName() : FAccessRightsFile;
    if (Destination.IsEmpty() || Rights.empty() || !Platform::FileExists(Rights) ||
        !TAccessRightsFile::LoadFromFile(Rights).HasKey(AnsiString("EMAIL"), Destination))
      throw Platform::Exception("Destination not listed in [EMAIL]: <" +
                                AddressForLog(Destination.View()) + ">");
    if (!EmailAllDbFiles(Destination, Notes)) throw Platform::Exception("Not queued");
    ATxnObj.ResponseData = AnsiString();
    ATxnObj.SetEvent();
  } catch (const std::exception& E) {
    LogAMessage("ProcessEmailRemoteDb::" + AnsiString(E.what()));
    ReplyError(ATxnObj, " Unable to Email Db");
  }
}

void TRemoteDb::ProcessEmailFromRemoteDb(TTransactionData& ATxnObj) {
  try {
    if (!EmailStartJob()) throw Platform::Exception("The sender did not start");
    ATxnObj.ResponseData = AnsiString();
    ATxnObj.SetEvent();
  } catch (const std::exception& E) {
    LogAMessage("ProcessEmailFromRemoteDb::" + AnsiString(E.what()));
    ReplyError(ATxnObj, "No Job Started");
  }
}

}  // namespace Wirepact
