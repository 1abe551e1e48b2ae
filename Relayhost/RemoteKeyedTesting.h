#pragma once
// A stored class with two keys for the remote supplementary-index tests, and the databases that
// file it: a remote one (through relayhost) and a local one on the served files, both with the
// index of slot 3 over Key and of slot 7 over Key7.

#include <memory>
#include <string>
#include <vector>

#include "Farvault/TKVMultiUserDBRemote.h"
#include "Keepsake/ClassRegister.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"
#include "Sharevault/TKVSupIndexRef.h"

namespace RelayhostTesting {

class TRemoteKeyed : public Sharevault::TKVMultiUserDbBaseObj {
  KV_PERSISTENT_CLASS(TRemoteKeyed, Sharevault::TKVMultiUserDbBaseObj)

 public:
  TRemoteKeyed(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
      : TKVMultiUserDbBaseObj(IntOwnerList, IntOwner) {}
  void Store(Platform::TStream& S) override {
    TKVMultiUserDbBaseObj::Store(S);
    WriteStrmString(S, Key);
    WriteStrmString(S, Key7);
  }
  void Load(Platform::TStream& S) override {
    TKVMultiUserDbBaseObj::Load(S);
    Key = ReadStrmString(S);
    Key7 = ReadStrmString(S);
  }
  Bytewell::AnsiString Key;
  Bytewell::AnsiString Key7;
};

inline void DeclareKeyedIndexes(Sharevault::TKVMultiUserDBObjectFile& Db) {
  Db.AddIndex(
      [](Sharevault::TKVMultiUserDbBaseObj* Obj) {
        auto* Keyed = dynamic_cast<TRemoteKeyed*>(Obj);
        return Keyed != nullptr ? Keyed->Key : Bytewell::AnsiString();
      },
      Sharevault::idx3, false);
  Db.AddIndex(
      [](Sharevault::TKVMultiUserDbBaseObj* Obj) {
        auto* Keyed = dynamic_cast<TRemoteKeyed*>(Obj);
        return Keyed != nullptr ? Keyed->Key7 : Bytewell::AnsiString();
      },
      Sharevault::idx7, false);
}

class TKeyedRemoteDb : public Farvault::TKVMultiUserDBRemote {
 public:
  void LoadIndexs() override { DeclareKeyedIndexes(*this); }
};

class TKeyedLocalDb : public Sharevault::TKVMultiUserDBObjectFile {
 public:
  void LoadIndexs() override { DeclareKeyedIndexes(*this); }
};

// Stores a new keyed object through Db (which takes it over) and answers it.
inline TRemoteKeyed* SaveKeyedThrough(Sharevault::TKVMultiUserDBObjectFile& Db,
                                      const std::string& Key, const std::string& Key7 = "") {
  auto* Obj = new TRemoteKeyed(nullptr, nullptr);
  Obj->Key = Bytewell::AnsiString(Key.c_str());
  Obj->Key7 = Bytewell::AnsiString(Key7.c_str());
  if (!Db.WriteIndexedObject(Obj)) return nullptr;
  return Obj;
}

// The (key, object number) entries of an index file, read as a free-standing index reads it.
inline std::vector<std::pair<std::string, std::int32_t>> IndexFileEntries(
    const std::string& Base, Sharevault::TIndexRef Slot) {
  Sharevault::TKVSupIndexRef Reader(Slot, Bytewell::AnsiString(Base.c_str()));
  const Sharevault::TKVSupIndexKeyListSnapshot List = Reader.IndexList();
  std::vector<std::pair<std::string, std::int32_t>> Out;
  for (int I = 0; I < List->GetCount(); ++I)
    Out.emplace_back(List->Key(I).ToStdString(), List->ObjectNo(I));
  return Out;
}

}  // namespace RelayhostTesting
