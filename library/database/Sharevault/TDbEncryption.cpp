// The encryption of a database: which streams are scrambled and the data file's magic that
// says whether the database is encrypted.
//
// Data file header, bytes 0-3 (little-endian 32-bit):
//   MagicNumber                            plain database       (34 7D 26 01)
//   MagicNumber XOR EncryptMagicNumberWith encrypted database   (2F D4 E1 5F by default)
// Object stream as stored in an encrypted database:
//   0  Word  class register index    in clear
//   2  Word  data version            in clear
//   4  ...   the rest                scrambled (StoredScrambler.h), only in streams of 6
//                                    bytes or more and not for barred classes
// The mask and the scrambler are obfuscation, not protection: see StoredScrambler.h.

#include "Sharevault/TDbEncryption.h"

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Keepsake/TKVObjectFile.h"
#include "Platform/PositionedIO.h"
#include "Sharevault/StoredScrambler.h"

namespace Sharevault {

using Keepsake::EInvalidPersistentFileAction;

namespace {

std::uint16_t StreamWord(const Platform::TMemoryStream& Strm, int At) {
  const auto* Bytes = static_cast<const std::uint8_t*>(Strm.Memory());
  return static_cast<std::uint16_t>(Bytes[At] | (Bytes[At + 1] << 8));
}

}  // namespace

std::uint16_t TDbEncryption::StreamClassIndex(const Platform::TMemoryStream& Strm) {
  return StreamWord(Strm, 0);
}

std::int32_t TDbEncryption::MagicFor(bool Encrypted) {
  return Encrypted ? (Keepsake::MagicNumber ^ Keepsake::EncryptMagicNumberWith)
                   : Keepsake::MagicNumber;
}

void TDbEncryption::BlockEncrypt(void* Buffer, std::int64_t Length, bool Encrypt) const {
  ScrambleBlock(Buffer, Length, Encrypt, FKey);
}

bool TDbEncryption::IsBarred(std::int32_t RegIndex) const {
  for (std::int32_t Barred : FBarred) {
    if (Barred == RegIndex) return true;
  }
  return false;
}

bool TDbEncryption::Bar(std::int32_t RegIndex) {
  if (IsBarred(RegIndex)) return false;
  FBarred.push_back(RegIndex);
  return true;
}

bool TDbEncryption::RefreshFromMagic(Platform::TFileStream* DataFile) {
  if (FSwapRunning || DataFile == nullptr) return FEncrypted;
  // One pread of 4 bytes: the switch writes them with one pwrite, so they are seen whole.
  std::uint8_t Bytes[4] = {};
  if (Platform::ReadAt(*DataFile, 0, Bytes, 4) != 4) return FEncrypted;
  const auto Magic = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(Bytes[0]) | (static_cast<std::uint32_t>(Bytes[1]) << 8) |
      (static_cast<std::uint32_t>(Bytes[2]) << 16) | (static_cast<std::uint32_t>(Bytes[3]) << 24));
  if (Magic == MagicFor(true)) {
    FEncrypted = true;
  } else if (Magic == MagicFor(false)) {
    FEncrypted = false;
  }
  return FEncrypted;
}

void TDbEncryption::WriteMagic(Platform::TFileStream& DataFile, bool Value) {
  const auto Magic = static_cast<std::uint32_t>(MagicFor(Value));
  const std::uint8_t Bytes[4] = {
      static_cast<std::uint8_t>(Magic), static_cast<std::uint8_t>(Magic >> 8),
      static_cast<std::uint8_t>(Magic >> 16), static_cast<std::uint8_t>(Magic >> 24)};
  if (Platform::WriteAt(DataFile, 0, Bytes, 4) != 4) {
    throw EInvalidPersistentFileAction("SetEncrypted::Stream write error");
  }
}

bool TDbEncryption::StaysInClear(Platform::TMemoryStream& Strm) const {
  return Strm.Size() < SmallestScrambledStream || IsBarred(StreamWord(Strm, 0));
}

void TDbEncryption::ScrambleStream(
    Platform::TMemoryStream& Strm, bool Encrypt,
    const std::function<void(std::uint16_t RegIndex, std::uint16_t Version)>& Review) const {
  if (!FEncrypted || Strm.Size() < SmallestScrambledStream) return;
  const std::uint16_t RegIndex = StreamWord(Strm, 0);
  const std::uint16_t Version = StreamWord(Strm, 2);
  if (IsBarred(RegIndex)) return;
  // Without the key a write would put clear text into an encrypted database, which every
  // process with the key would then read as garbage.
  if (Encrypt && FKey.IsEmpty()) {
    throw EInvalidPersistentFileAction("Encrypted Database requires a Key");
  }
  if (Review) Review(RegIndex, Version);
  BlockEncrypt(static_cast<std::uint8_t*>(Strm.Memory()) + 4, Strm.Size() - 4, Encrypt);
}

}  // namespace Sharevault
