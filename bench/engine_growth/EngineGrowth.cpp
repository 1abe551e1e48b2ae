// The engine as engine_growth runs it: its own files in the store's folder, objects of one
// stored class holding a key and a payload, the key filed in supplementary index idx0. A
// store is built inside one bulk update; a new object is stored with WriteIndexedObject, a
// held one with SaveToDb, a lookup is ReadFileObjectBySecondaryIndex with the list brought up
// to date first (as a process sharing the database must), and the walk is
// NextPrevObjectByClass over every object of the class (in number order) or WalkClassInFileOrder
// (in file order).

#include <stdexcept>

#include "Bytewell/AnsiString.h"
#include "GrowthStore.h"
#include "Keepsake/ClassRegister.h"
#include "Keepsake/KeepsakeUnit.h"
#include "Platform/TStream.h"
#include "Sharevault/SharevaultUnit.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"

namespace EngineGrowth {
namespace {

using Bytewell::AnsiString;
using Sharevault::TKVMultiUserDbBaseObj;
using Sharevault::TKVMultiUserDBObjectFile;

class TGrowthObject : public TKVMultiUserDbBaseObj {
  KV_PERSISTENT_CLASS(TGrowthObject, TKVMultiUserDbBaseObj)

 public:
  TGrowthObject(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
      : TKVMultiUserDbBaseObj(IntOwnerList, IntOwner) {}
  void Load(Platform::TStream& S) override {
    TKVMultiUserDbBaseObj::Load(S);
    FKey = ReadStrmAnsiString(S);
    FPayload = ReadStrmAnsiString(S);
  }
  void Store(Platform::TStream& S) override {
    TKVMultiUserDbBaseObj::Store(S);
    WriteStrmString(S, FKey);
    WriteStrmString(S, FPayload);
  }

  AnsiString FKey;
  AnsiString FPayload;
};

class TGrowthDb : public TKVMultiUserDBObjectFile {
 public:
  void LoadIndexs() override {
    AddIndex(
        [](TKVMultiUserDbBaseObj* Obj) {
          auto* Object = dynamic_cast<TGrowthObject*>(Obj);
          return Object != nullptr ? Object->FKey : AnsiString();
        },
        Sharevault::idx0, true);
  }
};

void StartEngine() {
  static const bool Started = [] {
    Keepsake::KeepsakeStartUp();
    Sharevault::SharevaultStartUp();
    Keepsake::RegPersistentClasses({TGrowthObject::ClassRef()});
    Keepsake::SetCurrentVersion(21900, 18000);
    return true;
  }();
  (void)Started;
}

AnsiString Bytes(const std::string& Text) { return AnsiString(std::string_view(Text)); }

[[noreturn]] void Fail(const std::string& What) { throw std::runtime_error("engine: " + What); }

class TEngineGrowth : public TGrowthStore {
 public:
  ~TEngineGrowth() override { Close(); }
  std::string Name() const override { return "engine"; }

  void Build(const std::string& Folder, std::int64_t Objects, std::int64_t Keyed,
             std::size_t Size) override {
    StartEngine();
    {
      TGrowthDb Create;
      Create.Open(Bytes(Folder + "/growth"), Sharevault::DbCreate);
    }
    Open(Folder);
    if (!FDb->StartBulkUpDate()) Fail("bulk update not started");
    const std::string Payload(Size, 'p');
    for (std::int64_t I = 1; I <= Objects; ++I) {
      New(Payload, I <= Keyed ? KeyText(I) : std::string());
    }
    if (!FDb->EndBulkUpDate()) Fail("bulk update not ended");
    Close();
  }

  void Open(const std::string& Folder) override {
    StartEngine();
    FDb = std::make_unique<TGrowthDb>();
    FDb->Open(Bytes(Folder + "/growth"), Sharevault::DbOpenReadWrite);
  }

  void Close() override { FDb.reset(); }

  void New(const std::string& Payload, const std::string& Key) override {
    auto* Made = new TGrowthObject(nullptr, nullptr);
    Made->FKey = Bytes(Key);
    Made->FPayload = Bytes(Payload);
    // The object belongs to its index object from the call on, also when the save fails.
    if (!FDb->WriteIndexedObject(Made)) Fail("new object not saved");
    delete Made;  // detaches it: the database keeps no object it has saved
  }

  std::int64_t Walk() override {
    std::int64_t Count = 0;
    bool First = true;
    while (TKVMultiUserDbBaseObj* Found =
               FDb->NextPrevObjectByClass(TGrowthObject::ClassRef(), false, false, First)) {
      First = false;
      auto* Object = dynamic_cast<TGrowthObject*>(Found);
      if (Object == nullptr || Object->FPayload.IsEmpty()) Fail("walk read no payload");
      ++Count;
    }
    return Count;
  }

  std::int64_t WalkInFileOrder() override {
    return FDb->WalkClassInFileOrder(TGrowthObject::ClassRef(), false,
                                     [](TKVMultiUserDbBaseObj* Found) {
                                       auto* Object = dynamic_cast<TGrowthObject*>(Found);
                                       if (Object == nullptr || Object->FPayload.IsEmpty())
                                         Fail("walk read no payload");
                                       return true;
                                     });
  }

  bool Lookup(const std::string& Key) override { return Find(Key) != nullptr; }

  std::string KeyListFile(const std::string& Folder) const override {
    return Folder + "/growth.VX0";
  }

  void Prepare(const std::vector<std::string>& Keys) override {
    for (const std::string& Key : Keys) {
      if (Find(Key) == nullptr) Fail("no object under " + Key);
    }
  }

  void ChangeKey(const std::string& OldKey, const std::string& NewKey) override {
    TGrowthObject* Object = Find(OldKey);
    if (Object == nullptr) Fail("no object under " + OldKey);
    Object->FKey = Bytes(NewKey);
    if (!Object->SaveToDb()) Fail("save refused");
  }

 private:
  TGrowthObject* Find(const std::string& Key) {
    return dynamic_cast<TGrowthObject*>(
        FDb->ReadFileObjectBySecondaryIndex(Bytes(Key), Sharevault::idx0, true, true, nullptr));
  }

  std::unique_ptr<TGrowthDb> FDb;
};

}  // namespace

std::unique_ptr<TGrowthStore> MakeEngineGrowth() { return std::make_unique<TEngineGrowth>(); }

}  // namespace EngineGrowth
