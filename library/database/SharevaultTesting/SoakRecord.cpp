/*
 * Gives the soak harness its record and its database: the record's stream format, its two key
 * indexes, the place of the files and the hash of a stream. A worker builds a record's stream
 * before saving it and journals the length and hash; a later comparison builds the stream again
 * from the record it read and expects the same hash.
 */
#include "SharevaultTesting/SoakRecord.h"

#include "Keepsake/KeepsakeUnit.h"
#include "Platform/FileServices.h"
#include "Platform/PlatformText.h"
#include "Platform/TMemoryStream.h"
#include "Sharevault/IndexRef.h"
#include "Sharevault/SharevaultUnit.h"

namespace SharevaultTesting {

namespace {

// An object of another class gets an empty key.
Bytewell::AnsiString KeyOfSoak(Sharevault::TKVMultiUserDbBaseObj* Obj, bool First) {
  auto* Record = dynamic_cast<TSoakRecord*>(Obj);
  if (Record == nullptr) return {};
  return First ? Record->Key1 : Record->Key2;
}

}  // namespace

// The field order is the stream format: Load must read in the same order, and a change here also
// changes the hash journalled for a record.
void TSoakRecord::Store(Platform::TStream& S) {
  TKVMultiUserDbBaseObj::Store(S);
  WriteStrmString(S, Stamp);
  WriteStrmString(S, Prev);
  WriteStrmString(S, Key1);
  WriteStrmString(S, Key2);
  WriteStrmString(S, Body);
}

void TSoakRecord::Load(Platform::TStream& S) {
  TKVMultiUserDbBaseObj::Load(S);
  Stamp = ReadStrmAnsiString(S);
  Prev = ReadStrmAnsiString(S);
  Key1 = ReadStrmAnsiString(S);
  Key2 = ReadStrmAnsiString(S);
  Body = ReadStrmAnsiString(S);
}

void TSoakDb::LoadIndexs() {
  AddIndex([](Sharevault::TKVMultiUserDbBaseObj* Obj) { return KeyOfSoak(Obj, true); },
           Sharevault::idx0, false);
  AddIndex([](Sharevault::TKVMultiUserDbBaseObj* Obj) { return KeyOfSoak(Obj, false); },
           Sharevault::idx1, true);
}

std::string SoakBase(const std::string& Dir) {
  const std::string Disk = Dir + "/db";
  // Looked up on each call, so Dir/db must not appear or vanish between two opens of one database.
  return (Platform::DirectoryExists(Platform::Utf8ToUnicode(Disk)) ? Disk : Dir) + "/soak";
}

void SoakStartUp() {
  Keepsake::KeepsakeStartUp();
  Sharevault::SharevaultStartUp();
  Keepsake::RegPersistentClasses({TSoakRecord::ClassRef()});
  // Set once for the process: a test program starts the units again for each of its tests.
  if (Keepsake::CurrentVersion() == 0) Keepsake::SetCurrentVersion(21900, 18000);
}

std::string SoakStream(Sharevault::TKVMultiUserDBObjectFile& Db, TSoakRecord& Record) {
  return SoakStream(static_cast<std::uint16_t>(Db.GetObjectIndex(&Record)), Record);
}

std::string SoakStream(std::uint16_t Reg, TSoakRecord& Record) {
  Platform::TMemoryStream S;
  // Low byte first: register index 258 gives the bytes 2 and 1.
  const std::uint8_t Head[2] = {static_cast<std::uint8_t>(Reg),
                                static_cast<std::uint8_t>(Reg >> 8)};
  S.WriteBuffer(Head, 2);
  Record.Store(S);
  return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<std::size_t>(S.Size()));
}

std::uint64_t SoakHash(const std::string& Bytes) {
  std::uint64_t H = 14695981039346656037ULL;
  // Unsigned, so that byte 233 is mixed in as 233; a negative char would flip the upper bits of H
  // as well.
  for (unsigned char C : Bytes) {
    H ^= C;
    H *= 1099511628211ULL;
  }
  return H;
}

}  // namespace SharevaultTesting
