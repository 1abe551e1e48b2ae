/*
 * Draws a record's payload from its owner, serial and version, so a reader can judge a record
 * without a second copy. Become stamps the three fields and the payload together, and
 * HoldsItsOwnContent computes the text again from the fields and compares. Changing LoadPayload's
 * formula makes records stored earlier fail that comparison.
 */
#include "Relayhost/Load/LoadRecord.h"

#include "Keepsake/ClassRegister.h"

namespace Relayload {

// For Serial 3 the lengths at versions 0 to 3 are 135, 346, 557 and 191: the remainder wraps, so
// an update may grow or shrink the object.
std::string LoadPayload(const std::string& Owner, std::int32_t Serial, std::int32_t Version) {
  // 24 to 600 bytes: small objects and ones that need a larger block than their last save.
  const std::size_t Length = 24 + static_cast<std::size_t>((Serial * 37 + Version * 211) % 577);
  // The marks between the numbers keep serial 1 version 12 ("#1v12;") apart from serial 11 version
  // 2 ("#11v2;").
  const std::string Seed =
      Owner + "#" + std::to_string(Serial) + "v" + std::to_string(Version) + ";";
  std::string Text;
  while (Text.size() < Length) Text += Seed;
  Text.resize(Length);
  return Text;
}

void TLoadRecord::Become(const std::string& AOwner, std::int32_t ASerial, std::int32_t AVersion) {
  Owner = AnsiString(AOwner.c_str());
  Serial = ASerial;
  Version = AVersion;
  Payload = AnsiString(LoadPayload(AOwner, ASerial, AVersion).c_str());
}

bool TLoadRecord::HoldsItsOwnContent() const {
  return Payload.ToStdString() == LoadPayload(Owner.ToStdString(), Serial, Version);
}

std::string TLoadRecord::Label() const {
  return Owner.ToStdString() + "#" + std::to_string(Serial) + " v" + std::to_string(Version);
}

void RegisterLoadClasses() {
  Keepsake::RegPersistentClasses({&TLoadRecord::StaticClass()});
  // A data version set earlier stays as it is.
  if (Keepsake::CurrentVersion() == 0)
    Keepsake::SetCurrentVersion(LoadDataVersion, LowestLoadDataVersion);
}

}  // namespace Relayload
