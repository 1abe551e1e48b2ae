#pragma once
// TLoadRecord: the stored object of the load harness over relayhost. It carries who made it
// (Owner), its place in its maker's run (Serial), how often it has been saved (Version), and a
// payload drawn from those three, so that a reader tells from the object alone whether it holds
// its own content. The payload's length varies with Serial and Version, so updates move
// objects between block sizes.

#include <cstdint>
#include <string>

#include "Keepsake/StreamIO.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"

namespace Relayload {

using Bytewell::AnsiString;

// The data versions the harness stores with; the server's own objects (its sessions) use the
// same, so the checker reads both.
inline constexpr int LoadDataVersion = 21900;
inline constexpr int LowestLoadDataVersion = 18000;

// The payload of Owner's object Serial at Version.
std::string LoadPayload(const std::string& Owner, std::int32_t Serial, std::int32_t Version);

class TLoadRecord : public Sharevault::TKVMultiUserDbBaseObj {
  KV_PERSISTENT_CLASS(TLoadRecord, Sharevault::TKVMultiUserDbBaseObj)

 public:
  TLoadRecord(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
      : TKVMultiUserDbBaseObj(IntOwnerList, IntOwner) {}

  void Store(Platform::TStream& S) override {
    TKVMultiUserDbBaseObj::Store(S);
    WriteStrmString(S, Owner);
    Keepsake::WriteInt32(S, Serial);
    Keepsake::WriteInt32(S, Version);
    WriteStrmString(S, Payload);
  }
  void Load(Platform::TStream& S) override {
    TKVMultiUserDbBaseObj::Load(S);
    Owner = ReadStrmAnsiString(S);
    Serial = Keepsake::ReadInt32(S);
    Version = Keepsake::ReadInt32(S);
    Payload = ReadStrmAnsiString(S);
  }

  // Sets Owner, Serial and Version and the payload they call for.
  void Become(const std::string& AOwner, std::int32_t ASerial, std::int32_t AVersion);
  // Whether the payload is the one Owner, Serial and Version call for.
  bool HoldsItsOwnContent() const;
  // "Owner#Serial v Version".
  std::string Label() const;

  AnsiString Owner;
  std::int32_t Serial = 0;
  std::int32_t Version = 0;
  AnsiString Payload;
};

// Registers TLoadRecord and sets the data versions; after the units' start-up.
void RegisterLoadClasses();

}  // namespace Relayload
