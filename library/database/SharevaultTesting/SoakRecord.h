#pragma once
// The stored class and the database of the reliability harness (the soak worker, the file-set
// checker and their tests): a record whose every version carries a stamp unique to the save
// that made it and the stamp of the version it was made from, two keys and a body of any size;
// and a database that declares two supplementary indexes over the keys (slot 0 over Key1,
// slot 1, raw, over Key2).
//
// The stream a save stores for a record is its class's register index (2 bytes) and then its
// Store output; nothing in it depends on the time, so a worker knows the exact bytes a save
// will put at the head of the object's payload and journals their length and hash.
//
// Threads: as the engine's objects. Throws what the engine throws.

#include <cstdint>
#include <string>

#include "Keepsake/ClassRegister.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"

namespace SharevaultTesting {

class TSoakRecord : public Sharevault::TKVMultiUserDbBaseObj {
  KV_PERSISTENT_CLASS(TSoakRecord, Sharevault::TKVMultiUserDbBaseObj)

 public:
  TSoakRecord(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
      : TKVMultiUserDbBaseObj(IntOwnerList, IntOwner) {}
  void Store(Platform::TStream& S) override;
  void Load(Platform::TStream& S) override;

  Bytewell::AnsiString Stamp;  // "<writer>.<sequence>": unique to the save that made it
  Bytewell::AnsiString Prev;   // the stamp this version was made from; "-" for a new object
  Bytewell::AnsiString Key1;
  Bytewell::AnsiString Key2;
  Bytewell::AnsiString Body;
};

class TSoakDb : public Sharevault::TKVMultiUserDBObjectFile {
 public:
  void LoadIndexs() override;
};

// The data file's base name (no extension) of the harness's database in Dir: Dir/soak, or
// Dir/db/soak when the folder Dir/db exists (a disk of its own, which may be filled up while
// the journals in Dir stay whole).
std::string SoakBase(const std::string& Dir);

// Registers the harness's class and sets the data version (when none is set yet), as an
// application starts the engine; once per process, or again after Keepsake::KeepsakeShutDown.
void SoakStartUp();

// The bytes a save of Record into Db stores at the head of its payload.
std::string SoakStream(Sharevault::TKVMultiUserDBObjectFile& Db, TSoakRecord& Record);
// The same with its class at register index Reg.
std::string SoakStream(std::uint16_t Reg, TSoakRecord& Record);

// FNV-1a, 64 bits: the journal's hash of a stream.
std::uint64_t SoakHash(const std::string& Bytes);

}  // namespace SharevaultTesting
