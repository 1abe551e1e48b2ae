// The engine as engine_compare runs it: its own files in the store's folder, objects of one
// stored class that holds the payload as one byte string. A new object is stored with
// WriteIndexedObject, an existing one (held by its index object, as an application holds the
// objects it changes) with SaveToDb, and a read is ReadFileObjectByIndex. Read frees the
// object after copying its payload, so the next read of it goes to the files again;
// ReadCached keeps it, so the next read is served from memory.

#include <stdexcept>

#include "BenchStore.h"
#include "Bytewell/AnsiString.h"
#include "Keepsake/ClassRegister.h"
#include "Keepsake/KeepsakeUnit.h"
#include "Platform/TStream.h"
#include "Sharevault/SharevaultUnit.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"

namespace EngineCompare {
namespace {

using Bytewell::AnsiString;
using Sharevault::TKVMultiUserDbBaseObj;
using Sharevault::TKVMultiUserDBObjectFile;

// The stored object of the benchmark: the base's fields, then the payload as a byte-string
// record.
class TBenchObject : public TKVMultiUserDbBaseObj {
  KV_PERSISTENT_CLASS(TBenchObject, TKVMultiUserDbBaseObj)

 public:
  TBenchObject(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
      : TKVMultiUserDbBaseObj(IntOwnerList, IntOwner) {}
  void Load(Platform::TStream& S) override {
    TKVMultiUserDbBaseObj::Load(S);
    FPayload = ReadStrmAnsiString(S);
  }
  void Store(Platform::TStream& S) override {
    TKVMultiUserDbBaseObj::Store(S);
    WriteStrmString(S, FPayload);
  }

  AnsiString FPayload;
};

// The engine's start-up, once per process (children of a fork inherit it).
void StartEngine() {
  static const bool Started = [] {
    Keepsake::KeepsakeStartUp();
    Sharevault::SharevaultStartUp();
    Keepsake::RegPersistentClasses({TBenchObject::ClassRef()});
    Keepsake::SetCurrentVersion(21900, 18000);
    return true;
  }();
  (void)Started;
}

AnsiString Bytes(const std::string& Payload) { return AnsiString(std::string_view(Payload)); }

class TEngineStore : public TBenchStore {
 public:
  ~TEngineStore() override { Close(); }

  std::string Name() const override { return "engine"; }
  bool HasCachedRead() const override { return true; }
  bool CountsSystemCalls() const override { return true; }

  void Open(const TStorePlace& Place, bool Create) override {
    StartEngine();
    FDb = std::make_unique<TKVMultiUserDBObjectFile>();
    FDb->Open(AnsiString((Place.Folder + "/bench").c_str()),
              Create ? Sharevault::DbCreate : Sharevault::DbOpenReadWrite);
  }

  void Close() override { FDb.reset(); }

  std::int64_t New(const std::string& Payload) override {
    auto* Made = new TBenchObject(nullptr, nullptr);
    Made->FPayload = Bytes(Payload);
    // From the call on, the object belongs to its index object (also when the save fails).
    if (!FDb->WriteIndexedObject(Made)) Fail("new object not saved");
    const std::int64_t Number = Made->index();
    delete Made;  // detaches it: the database holds no object it has saved
    return Number;
  }

  void Prepare(const std::vector<std::int64_t>& Numbers) override {
    for (std::int64_t Number : Numbers) Held(Number);
  }

  void Update(std::int64_t Number, const std::string& Payload) override {
    TBenchObject* Object = Held(Number);
    Object->FPayload = Bytes(Payload);
    if (!Object->SaveToDb()) Fail("save refused for " + std::to_string(Number));
  }

  void Read(std::int64_t Number, std::string& Out) override {
    TKVMultiUserDbBaseObj* Found = FDb->ReadFileObjectByIndex(static_cast<std::int32_t>(Number));
    auto* Object = dynamic_cast<TBenchObject*>(Found);
    Out = Object != nullptr ? Object->FPayload.ToStdString() : std::string();
    delete Found;
  }

  void ReadCached(std::int64_t Number, std::string& Out) override {
    auto* Object =
        dynamic_cast<TBenchObject*>(FDb->ReadFileObjectByIndex(static_cast<std::int32_t>(Number)));
    Out = Object != nullptr ? Object->FPayload.ToStdString() : std::string();
  }

 private:
  TBenchObject* Held(std::int64_t Number) {
    auto* Object =
        dynamic_cast<TBenchObject*>(FDb->ReadFileObjectByIndex(static_cast<std::int32_t>(Number)));
    if (Object == nullptr) Fail("no object " + std::to_string(Number));
    return Object;
  }
  [[noreturn]] static void Fail(const std::string& What) {
    throw std::runtime_error("engine: " + What);
  }

  std::unique_ptr<TKVMultiUserDBObjectFile> FDb;
};

}  // namespace

std::unique_ptr<TBenchStore> MakeEngineStore() { return std::make_unique<TEngineStore>(); }

}  // namespace EngineCompare
