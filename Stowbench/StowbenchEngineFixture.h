#pragma once
// Real databases made with the engine, for the reader's tests and benchmark: objects of two
// classes in three block sizes, some of them deleted, and supplementary index files beside
// them.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/TMemoryStream.h"
#include "Sharevault/SharevaultTestSupport.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"

namespace StowbenchTesting {

struct TEngineObject {
  std::int32_t ObjectNo = 0;
  std::int32_t ClassIndex = 0;
  std::size_t StreamSize = 0;
  bool Deleted = false;
};

// Stores one object per entry of Sizes in a new database at Base, alternating two classes;
// the objects whose position in Sizes is in Deleted are freed afterwards (block and record),
// as a delete leaves them. Returns the objects in creation order.
inline std::vector<TEngineObject> MakeEngineDatabase(const std::string& Base,
                                                     const std::vector<std::size_t>& Sizes,
                                                     const std::vector<std::size_t>& Deleted) {
  Sharevault::TKVMultiUserDBObjectFile Db;
  Db.Open(Bytewell::AnsiString(Base.c_str()), Sharevault::DbCreate);
  SharevaultTesting::TTestClass3 First(nullptr, nullptr);
  SharevaultTesting::TTestClass7 Second(nullptr, nullptr);
  const std::int32_t Classes[2] = {Db.RegisterObject(&First), Db.RegisterObject(&Second)};
  std::vector<TEngineObject> Objects;
  std::vector<Sharevault::TKVIndexObject*> Indexes;
  for (std::size_t I = 0; I < Sizes.size(); ++I) {
    Sharevault::TKVIndexObject* Index = SharevaultTesting::NewIndex(Db);
    TEngineObject Object{Index->index(), Classes[I % 2], Sizes[I], false};
    // A stream starts with its class's register index and its data version.
    std::string Stream(Sizes[I], 's');
    Stream[0] = static_cast<char>(Object.ClassIndex & 0xFF);
    Stream[1] = static_cast<char>(Object.ClassIndex >> 8);
    Stream[2] = static_cast<char>(21900 & 0xFF);
    Stream[3] = static_cast<char>(21900 >> 8);
    SharevaultTesting::Save(Db, Index, Stream);
    Objects.push_back(Object);
    Indexes.push_back(Index);
  }
  for (std::size_t I : Deleted) {
    Sharevault::TKVIndexObject* Index = Indexes[I];
    if (!Db.LockUnlockIndex(Index, true, 0)) throw Platform::Exception("lock refused");
    Db.ReleaseFileSpace(Index);
    Index->SetCurrentOffset(0);
    Index->ReleaseLock();
    Objects[I].Deleted = true;
  }
  return Objects;
}

}  // namespace StowbenchTesting
