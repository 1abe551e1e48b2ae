#pragma once
// The stored classes of the fixture databases, as an application declares its own: stock
// items with a code, suppliers with a name, notes with a key, each with a text that sets how
// large its stream is. Registered by RegisterFixtureClasses.

#include "Bytewell/AnsiString.h"
#include "Platform/TStream.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"

namespace StowbenchFixture {

class TStockItem : public Sharevault::TKVMultiUserDbBaseObj {
  KV_PERSISTENT_CLASS(TStockItem, Sharevault::TKVMultiUserDbBaseObj)

 public:
  TStockItem(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
      : TKVMultiUserDbBaseObj(IntOwnerList, IntOwner) {}
  void Store(Platform::TStream& S) override {
    TKVMultiUserDbBaseObj::Store(S);
    WriteStrmString(S, Code);
    WriteStrmString(S, Text);
  }
  void Load(Platform::TStream& S) override {
    TKVMultiUserDbBaseObj::Load(S);
    Code = ReadStrmAnsiString(S);
    Text = ReadStrmAnsiString(S);
  }

  Bytewell::AnsiString Code;
  Bytewell::AnsiString Text;
};

class TSupplier : public Sharevault::TKVMultiUserDbBaseObj {
  KV_PERSISTENT_CLASS(TSupplier, Sharevault::TKVMultiUserDbBaseObj)

 public:
  TSupplier(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
      : TKVMultiUserDbBaseObj(IntOwnerList, IntOwner) {}
  void Store(Platform::TStream& S) override {
    TKVMultiUserDbBaseObj::Store(S);
    WriteStrmString(S, Name);
  }
  void Load(Platform::TStream& S) override {
    TKVMultiUserDbBaseObj::Load(S);
    Name = ReadStrmAnsiString(S);
  }

  Bytewell::AnsiString Name;
};

class TStockNote : public Sharevault::TKVMultiUserDbBaseObj {
  KV_PERSISTENT_CLASS(TStockNote, Sharevault::TKVMultiUserDbBaseObj)

 public:
  TStockNote(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
      : TKVMultiUserDbBaseObj(IntOwnerList, IntOwner) {}
  void Store(Platform::TStream& S) override {
    TKVMultiUserDbBaseObj::Store(S);
    WriteStrmString(S, Key);
    WriteStrmString(S, Text);
  }
  void Load(Platform::TStream& S) override {
    TKVMultiUserDbBaseObj::Load(S);
    Key = ReadStrmAnsiString(S);
    Text = ReadStrmAnsiString(S);
  }

  Bytewell::AnsiString Key;
  Bytewell::AnsiString Text;
};

}  // namespace StowbenchFixture
