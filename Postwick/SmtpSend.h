#pragma once
// Sending one message to a mail server over SMTP with libcurl.
//
// The server is "host", "host:port" (port 25 by default), or an "smtp://" or "smtps://" URL.
// On smtp:// the connection is raised to TLS with STARTTLS whenever the server offers it, and
// an account's password is only ever sent over TLS: a server that does not offer STARTTLS is
// refused when a password is set, rather than handed the password in clear. smtps:// is TLS
// from the start. Certificates are verified (against the system's authorities, or CaFile).
// An address holding a control character (a line break would start a command of its own in
// the mail dialogue) is refused before the server is reached.
//
// Threads: one message at a time per call; libcurl's global start-up is done once, on first
// use. Never throws (but std::bad_alloc); the error text never holds the password.

#include <string>

#include "Postwick/MailMessage.h"

namespace Postwick {

struct TSmtpAccount {
  std::string Server;
  std::string User;      // the log-on address; no log-on when empty
  std::string Password;  // secret: never logged, never written anywhere
  std::string CaFile;    // certificate authorities to trust instead of the system's; empty: system
};

// The URL libcurl is given for a server text.
std::string SmtpUrl(const std::string& Server);

// Sends Message; empty when the server accepted it, else what went wrong.
std::string SendMail(const TSmtpAccount& Account, const TMailMessage& Message);

}  // namespace Postwick
