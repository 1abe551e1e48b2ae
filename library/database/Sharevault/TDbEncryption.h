#pragma once
// TDbEncryption: the encryption of one database object. Stored object streams and
// supplementary-index keys of an encrypted database are scrambled with a key text only
// applications hold (StoredScrambler.h: obfuscation, not protection). This part keeps whether
// the database is encrypted (the flag, which the data file's first 4 bytes decide: MagicNumber,
// or MagicNumber XOR EncryptMagicNumberWith), the key, the classes whose streams always stay in
// clear (by register index), and the state of a running swap of every object to the other
// state (the swap itself is the database's: it runs over every part).
//
// The data file is the database's: the part reads and writes its magic through the stream it
// is handed. The key is never written anywhere. Threads: as its database. Raises
// Keepsake::EInvalidPersistentFileAction where the texts say so.

#include <cstdint>
#include <functional>
#include <vector>

#include "Bytewell/AnsiString.h"
#include "Platform/TFileStream.h"
#include "Platform/TMemoryStream.h"

namespace Sharevault {

using Bytewell::AnsiString;

class TDbEncryption {
 public:
  // The smallest stream that is scrambled: the two header words and at least two bytes more.
  static constexpr std::int64_t SmallestScrambledStream = 6;
  // The data file's first 4 bytes for a database in the state Encrypted.
  static std::int32_t MagicFor(bool Encrypted);
  // The register index of the class a stream holds: its first word (the stream holds two).
  static std::uint16_t StreamClassIndex(const Platform::TMemoryStream& Strm);

  bool Encrypted() const { return FEncrypted; }
  // The flag alone; the data file is not touched.
  void SetEncrypted(bool Value) { FEncrypted = Value; }
  // Reads DataFile's magic again and sets the flag from it; the flag. Neither while a swap
  // runs (the swap sets the flag itself) nor without a data file (nullptr: a remote database
  // follows its server); a file too short or with another magic leaves the flag as it is.
  bool RefreshFromMagic(Platform::TFileStream* DataFile);
  // Writes the magic for Value into DataFile's first 4 bytes in one write, so that another
  // process sees them whole. Raises "SetEncrypted::Stream write error".
  static void WriteMagic(Platform::TFileStream& DataFile, bool Value);

  // Takes a private copy of the key; empty: nothing is scrambled.
  void SetKey(const AnsiString& Key) { FKey = Key; }
  bool HasKey() const { return !FKey.IsEmpty(); }
  // Scrambles (Encrypt) or unscrambles Length bytes at Buffer in place with the key.
  void BlockEncrypt(void* Buffer, std::int64_t Length, bool Encrypt) const;

  // Whether streams of the class at register index RegIndex stay in clear.
  bool IsBarred(std::int32_t RegIndex) const;
  // Enters RegIndex among the classes that stay in clear; True when it was not there yet.
  bool Bar(std::int32_t RegIndex);
  void ClearBarred() { FBarred.clear(); }
  // Whether Strm is written in clear whatever the magic says: too short to be scrambled, or
  // of a barred class.
  bool StaysInClear(Platform::TMemoryStream& Strm) const;
  // Scrambles (Encrypt) or unscrambles Strm from its byte 4 on when the flag is set, unless it
  // stays in clear; Review is called first with its register index and data version. An
  // encrypted database without a key refuses to scramble: "Encrypted Database requires a
  // Key", since a write in clear would read as garbage to every process with the key.
  void ScrambleStream(
      Platform::TMemoryStream& Strm, bool Encrypt,
      const std::function<void(std::uint16_t RegIndex, std::uint16_t Version)>& Review) const;

  // A swap of every object runs: the flag follows the swap, not the magic.
  bool SwapRunning() const { return FSwapRunning; }
  void SetSwapRunning(bool Value) { FSwapRunning = Value; }
  // The state the last stream written was scrambled under (a save checks it again once it
  // holds the record).
  bool ScrambledUnder() const { return FScrambledUnder; }
  void SetScrambledUnder(bool Value) { FScrambledUnder = Value; }

 private:
  bool FEncrypted = false;
  AnsiString FKey;
  std::vector<std::int32_t> FBarred;
  bool FSwapRunning = false;
  bool FScrambledUnder = false;
};

}  // namespace Sharevault
