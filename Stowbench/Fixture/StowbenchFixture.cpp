/*
 * Builds databases by driving the engine's lower-level calls: MakeDatabase registers one sample of
 * each stored class, writes hand-made streams under newly allocated index objects, then deletes
 * the chosen ones. WriteIndexFile bypasses the engine and lays down an index file's bytes itself;
 * both build their numbers with PutLE. The stored classes have to be registered in the process
 * before a database is made.
 */
#include "Stowbench/Fixture/StowbenchFixture.h"

#include <algorithm>
#include <memory>

#include "Keepsake/ClassRegister.h"
#include "Keepsake/KeepsakeUnit.h"
#include "Keepsake/TKVPersistFileObject.h"
#include "Platform/Exception.h"
#include "Platform/TFileStream.h"
#include "Platform/TMemoryStream.h"
#include "Sharevault/SharevaultUnit.h"
#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"
#include "Stowbench/Fixture/FixtureClasses.h"

namespace StowbenchFixture {
namespace {

constexpr std::uint16_t DataVersion = 21900;

// Appends the low Count bytes of Value, lowest first, and drops any higher ones: 21900 (0x558C) in
// 2 bytes becomes 8C 55.
void PutLE(std::string& Bytes, std::uint64_t Value, int Count) {
  for (int I = 0; I < Count; ++I) Bytes.push_back(static_cast<char>((Value >> (8 * I)) & 0xFF));
}

}  // namespace

void RegisterFixtureClasses() {
  Keepsake::RegPersistentClasses(
      {TStockItem::ClassRef(), TSupplier::ClassRef(), TStockNote::ClassRef()});
}

void StartFixtureUnits() {
  Keepsake::KeepsakeStartUp();
  Sharevault::SharevaultStartUp();
  RegisterFixtureClasses();
  // A version that is already set stays; MakeDatabase still stamps its streams with DataVersion.
  if (Keepsake::CurrentVersion() == 0) Keepsake::SetCurrentVersion(DataVersion, 18000);
}

std::vector<TFixtureObject> MakeDatabase(const std::string& Base,
                                         const std::vector<std::size_t>& Sizes,
                                         const std::vector<std::size_t>& Deleted) {
  Sharevault::TKVMultiUserDBObjectFile Db;
  Db.Open(Bytewell::AnsiString(Base.c_str()), Sharevault::DbCreate);
  TStockItem Item(nullptr, nullptr);
  TSupplier Supplier(nullptr, nullptr);
  TStockNote Note(nullptr, nullptr);
  Keepsake::TKVPersistFileObject* Samples[3] = {&Item, &Supplier, &Note};
  std::int32_t Classes[3];
  for (int I = 0; I < 3; ++I) Classes[I] = Db.RegisterObject(Samples[I]);

  std::vector<TFixtureObject> Objects;
  std::vector<Sharevault::TKVIndexObject*> Indexes;
  for (std::size_t I = 0; I < Sizes.size(); ++I) {
    Sharevault::TKVMultiUserDbBaseObj Holder(nullptr, nullptr);
    Db.AllocateNewIndex(&Holder);
    Sharevault::TKVIndexObject* Index = Holder.IndexObj();
    const std::int32_t Class = Classes[I % 3];
    // A stream starts with its class's register index and its data version.
    std::string Stream;
    PutLE(Stream, static_cast<std::uint16_t>(Class), 2);
    PutLE(Stream, DataVersion, 2);
    // The minimum of 4 keeps the header whole: a size of 10 gives 4 header bytes and 6 of filler,
    // a size of 2 gives the header alone. StreamSize reports the resulting length.
    Stream.resize(std::max<std::size_t>(Sizes[I], 4), 's');
    Platform::TMemoryStream S;
    S.WriteBuffer(Stream.data(), static_cast<std::int64_t>(Stream.size()));
    Db.PutStream(S, Index, true);
    Objects.push_back(
        {Index->index(), std::string(Samples[I % 3]->ClassName()), Stream.size(), false});
    Indexes.push_back(Index);
  }
  // Deleting only after every stream is written keeps later objects from taking the freed blocks.
  // The space is released before the offset is set to 0, while Index still tells where the block
  // lies. A position outside Sizes makes at() throw.
  for (std::size_t I : Deleted) {
    Sharevault::TKVIndexObject* Index = Indexes.at(I);
    if (!Db.LockUnlockIndex(Index, true, 0)) throw Platform::Exception("Fixture delete refused");
    Db.ReleaseFileSpace(Index);
    Index->SetCurrentOffset(0);
    Index->ReleaseLock();
    Objects[I].Deleted = true;
  }
  return Objects;
}

void WriteIndexFile(const std::string& Base, const std::string& Extension, const TIndexKeys& Keys) {
  // +0 UInt16 11113 | +2 UInt16 count | count x (UInt8 length, key, Int32 object) | UInt16 11114
  std::string Bytes;
  PutLE(Bytes, 11113, 2);
  PutLE(Bytes, Keys.size(), 2);
  for (const auto& [Key, ObjectNo] : Keys) {
    // One length byte is why a key may have at most 255 bytes. The key "a:b" for object 1 is
    // written as 03 61 3A 62 01 00 00 00.
    PutLE(Bytes, Key.size(), 1);
    Bytes += Key;
    PutLE(Bytes, static_cast<std::uint32_t>(ObjectNo), 4);
  }
  PutLE(Bytes, 11114, 2);
  Platform::TFileStream File(Platform::Utf8ToUnicode(Base + Extension), Platform::fmCreate);
  File.WriteBuffer(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
}

}  // namespace StowbenchFixture
