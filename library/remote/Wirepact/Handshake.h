#pragma once
// The client's side of the connection handshake: the start key and the request text, and the
// start-key scrambling both sides apply (the server's side is TRemoteDb::RecoverStartupKey).
//
// Request text: "Sct" + scramble(PersonalityAsTransactionData(personality) +
// FileNameAsTransactionData(file name), start key), packed with an empty session key so the body
// travels exactly as scrambled here. The reply body, unscrambled with the same start key:
//
//   offset  length  content
//   0       1       "D" granted, database not encrypted; "E" granted, encrypted; "U" refused
//   1       1       when granted: "F" when the server's index build failed, else "S"
//   2       rest    when granted: the session key text (empty: bodies travel unscrambled)
//
// Obfuscation only (see RemoteDb.h). Thread-safe; nothing here raises.

#include "Bytewell/AnsiString.h"
#include "Platform/DateTime.h"

namespace Wirepact {

using Bytewell::AnsiString;

// A new start key: now + 1 day + a random fraction of a second, so that two clients starting in
// the same clock tick do not send the same key (a server may refuse a key it has seen).
Platform::TDateTime NewStartKey();

// XORs Data in place with the 8 bytes of Key (a little-endian double), repeated. Applying it
// twice restores Data. Data is given an array of its own first, so its copies keep their bytes.
void ScrambleWithStartKey(AnsiString& Data, Platform::TDateTime Key);

// The handshake request text for a start key.
AnsiString HandshakeRequestText(const AnsiString& Personality, const AnsiString& DbFileName,
                                Platform::TDateTime StartKey);

}  // namespace Wirepact
