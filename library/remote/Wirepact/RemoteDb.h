#pragma once
// TRemoteDb: the database object with which a server performs its clients' transactions.
// Declared here with its class functions only: the markers of the connection handshake and the
// server's side of it, usable without an instance.
//
// The handshake ("Sct"), as the server sees it. The client sends
//   scramble(PersonalityAsTransactionData(personality) + FileNameAsTransactionData(file), key)
// where key is an 8-byte start key (a date-time double, little-endian) and scramble XORs data
// byte i with key byte i mod 8. Since the data begins with the client's personality marker, the
// server recovers the key by XOR-ing the first 16 received bytes with each candidate marker:
// the right candidate gives the same 8 bytes twice. Only a key above 4.0 is taken.
//
// THIS IS OBFUSCATION, NOT AUTHENTICATION. One captured handshake gives the start key, the
// personality and, from the reply, the session key of the whole connection; a captured
// handshake can be replayed. Run the TCP road on a trusted network or inside a tunnel, and the
// HTTP road behind https.
//
// Access rights come from the access-rights file (AccessRightsFile.h) beside the server
// program, read anew on every call. Its [AUTHORIZE] keys are tried exactly as written, because
// the marker bytes must match what the client sends, while database sections are compared in
// capitals: a personality with lower-case letters must be spelled in [AUTHORIZE] as the client
// spells it.
//
// The class functions keep no state: thread-safe. They raise as stated per function.

#include "Bytewell/AnsiString.h"
#include "Platform/DateTime.h"
#include "Platform/PlatformText.h"

namespace Wirepact {

using Bytewell::AnsiString;

class TRemoteDb {
 public:
  // "Pr^~}" + APersonality + "e~}^" when APersonality has at least 8 characters, else the fixed
  // "Pr^~}NO PERSONALITYe~}^".
  static AnsiString PersonalityAsTransactionData(const AnsiString& APersonality);
  // "fn^~}" + AFileName + "e~}^".
  static AnsiString FileNameAsTransactionData(const AnsiString& AFileName);
  // The bytes between the first "Pr^~}" of AData and the first "e~}^" after it; empty when
  // either is missing or nothing lies between. The searches stop at a zero byte.
  static AnsiString PersonalityFromTransactionData(const AnsiString& AData);
  // The same between "fn^~}" and the next "e~}^".
  static AnsiString FileNameFromTransactionData(const AnsiString& AData);

  // The access-rights file: the running program's full path with its extension changed to
  // ".vsa" (added when it has none); empty when the system cannot name the program.
  static Platform::UnicodeString AuthoriseFileName();

  // The server's side of the handshake, over the request body AData: True when the client may
  // use the database it names.
  //   AKey: the start key found (NonAuthStartupKey when none; a refusal is scrambled with it).
  //   ADbFileName: the file name the client sent, or "No Db Found" when no start key was found,
  //     or "No Authorise File::" + the file's name when there is no access-rights file.
  //   ACurrentPersonality: the client's personality in capitals (empty when no key was found).
  // When a key is found, AData is unscrambled in place: the caller's text holds the plain
  // handshake data afterwards.
  // Raises "RecoverStartupKey::[DATABASES] Database not Known::" + the database's bare name
  // in capitals when [DATABASES] does not list it, and the platform's stream exceptions when
  // the access-rights file exists but cannot be read.
  static bool RecoverStartupKey(AnsiString& AData, const AnsiString& ADefaultPersonality,
                                Platform::TDateTime& AKey, AnsiString& ADbFileName,
                                AnsiString& ACurrentPersonality);

  // The start key that the first 16 bytes ALocalKeyRecord of a request would carry if the
  // client's personality were APersonality; NonAuthStartupKey when they do not fit it.
  static Platform::TDateTime TestConnectionData(const AnsiString& ALocalKeyRecord,
                                                const AnsiString& APersonality);
};

}  // namespace Wirepact
