#pragma once
// The engine's run-time settings: one struct, read by every database object of the process,
// set by the application (or a test) at start-up before the first database is opened.
// Threads: set it before other threads use the engine; afterwards it is only read.

#include <cstdint>

#include "Bytewell/AnsiString.h"
#include "Platform/RangeLockPoll.h"

namespace Sharevault {

struct TEngineConfig {
  // How a refused byte-range lock is tried again before the engine reports it: every
  // millisecond for up to 100 ms. Windows refuses at once; a short poll keeps two processes
  // that reach one record in the same instant from failing for nothing.
  Platform::TRangeLockPoll LockPoll;
  // The key the e-mail job records scramble their server, account, password and address
  // fields with (40 bytes); the e-mail sender program reads the same setting. This is
  // obfuscation, not protection: the key is the same for every database that keeps the
  // default. An installation sets its own before the first database is opened.
  Bytewell::AnsiString EmailFieldKey = "MailFieldKey:3f9a1c7e5b2d8046e1c9a7f35b0";
  // PBKDF2 rounds for a password set from now on (each stored hash carries its own count).
  // 600000 rounds of HMAC-SHA256 cost an attacker's guess about as much as the check costs a
  // log-on, a fraction of a second; tests lower it.
  std::uint32_t PasswordIterations = 600000;
};

// The settings in force (defaults until changed).
TEngineConfig& EngineConfig();

}  // namespace Sharevault
