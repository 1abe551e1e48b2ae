// The engine as user_day runs it: its own files in the store's folder, one stored class of
// contacts (name, e-mail address, data), names filed in supplementary indexes idx0 to idxG and
// e-mail addresses in idxH to idxX, each key in the one slot its text hashes to (Contacts.h).
// The load is one bulk update of WriteIndexedObject; a lookup is
// ReadFileObjectBySecondaryIndex with the list brought up to date first (as a process sharing
// the database must); an e-mail change is that lookup, the address set and SaveToDb; a new
// contact is WriteIndexedObject. Every object read or saved is freed (detached) once used, so
// that the process holds no contact between operations and each lookup reads the files.

#include <stdexcept>

#include "Bytewell/AnsiString.h"
#include "DayStore.h"
#include "Keepsake/ClassRegister.h"
#include "Keepsake/KeepsakeUnit.h"
#include "Platform/TStream.h"
#include "Sharevault/SharevaultUnit.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"

namespace UserDay {
namespace {

using Bytewell::AnsiString;
using Sharevault::TKVMultiUserDbBaseObj;
using Sharevault::TKVMultiUserDBObjectFile;

class TContactObject : public TKVMultiUserDbBaseObj {
  KV_PERSISTENT_CLASS(TContactObject, TKVMultiUserDbBaseObj)

 public:
  TContactObject(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
      : TKVMultiUserDbBaseObj(IntOwnerList, IntOwner) {}
  void Load(Platform::TStream& S) override {
    TKVMultiUserDbBaseObj::Load(S);
    FName = ReadStrmAnsiString(S);
    FEmail = ReadStrmAnsiString(S);
    FData = ReadStrmAnsiString(S);
  }
  void Store(Platform::TStream& S) override {
    TKVMultiUserDbBaseObj::Store(S);
    WriteStrmString(S, FName);
    WriteStrmString(S, FEmail);
    WriteStrmString(S, FData);
  }

  AnsiString FName;
  AnsiString FEmail;
  AnsiString FData;
};

class TDayDb : public TKVMultiUserDBObjectFile {
 public:
  void LoadIndexs() override {
    for (int Slot = 0; Slot < 2 * SlotsPerKey; ++Slot) {
      AddIndex(
          [Slot](TKVMultiUserDbBaseObj* Obj) {
            const auto* Contact = dynamic_cast<TContactObject*>(Obj);
            if (Contact == nullptr) return AnsiString();
            if (Slot < SlotsPerKey)
              return NameSlot(Contact->FName.View()) == Slot ? Contact->FName : AnsiString();
            return EmailSlot(Contact->FEmail.View()) == Slot ? Contact->FEmail : AnsiString();
          },
          static_cast<Sharevault::TIndexRef>(Slot), true);
    }
  }
};

void StartEngine() {
  static const bool Started = [] {
    Keepsake::KeepsakeStartUp();
    Sharevault::SharevaultStartUp();
    Keepsake::RegPersistentClasses({TContactObject::ClassRef()});
    Keepsake::SetCurrentVersion(21900, 18000);
    return true;
  }();
  (void)Started;
}

AnsiString Bytes(const std::string& Text) { return AnsiString(std::string_view(Text)); }

[[noreturn]] void Fail(const std::string& What) { throw std::runtime_error("engine: " + What); }

void Copy(const TContactObject& Contact, TContact& Out) {
  Out.Name = Contact.FName.ToStdString();
  Out.Email = Contact.FEmail.ToStdString();
  Out.Data = Contact.FData.ToStdString();
}

class TEngineDay : public TDayStore {
 public:
  ~TEngineDay() override { Close(); }
  std::string Name() const override { return "engine"; }
  bool CountsSystemCalls() const override { return true; }

  void Create(const std::string& Folder) override {
    StartEngine();
    FDb = std::make_unique<TDayDb>();
    FDb->Open(Bytes(Folder + "/day"), Sharevault::DbCreate);
  }

  void Open(const std::string& Folder) override {
    StartEngine();
    FDb = std::make_unique<TDayDb>();
    FDb->Open(Bytes(Folder + "/day"), Sharevault::DbOpenReadWrite);
  }

  void Close() override { FDb.reset(); }

  void Load(std::int64_t Count) override {
    if (!FDb->StartBulkUpDate()) Fail("bulk update not started");
    for (std::int64_t I = 0; I < Count; ++I) New(I);
    if (!FDb->EndBulkUpDate()) Fail("bulk update not ended");
    if (!FDb->LastDbError().IsEmpty()) Fail("load: " + FDb->LastDbError().ToStdString());
  }

  bool Lookup(const std::string& Key, bool ByEmail, TContact& Found) override {
    TContactObject* Contact = Find(Key, ByEmail);
    if (Contact == nullptr) return false;
    Copy(*Contact, Found);
    delete Contact;  // detaches it: the next lookup reads the files again
    return true;
  }

  void ChangeEmail(const std::string& OldEmail, const std::string& NewEmail,
                   TContact& Found) override {
    Found = TContact();
    TContactObject* Contact = Find(OldEmail, true);
    if (Contact == nullptr) return;
    Copy(*Contact, Found);
    Contact->FEmail = Bytes(NewEmail);
    const bool Saved = Contact->SaveToDb();
    delete Contact;
    if (!Saved) Fail("save refused for " + OldEmail);
  }

  void New(std::int64_t I) override {
    auto* Made = new TContactObject(nullptr, nullptr);
    Made->FName = Bytes(ContactName(I));
    Made->FEmail = Bytes(ContactEmail(I, 0));
    Made->FData = Bytes(ContactData(I));
    // The object belongs to its index object from the call on, also when the save fails.
    if (!FDb->WriteIndexedObject(Made)) Fail("new contact not saved");
    delete Made;  // detaches it: the database keeps no object it has saved
  }

 private:
  TContactObject* Find(const std::string& Key, bool ByEmail) {
    const int Slot = ByEmail ? EmailSlot(Key) : NameSlot(Key);
    return dynamic_cast<TContactObject*>(FDb->ReadFileObjectBySecondaryIndex(
        Bytes(Key), static_cast<Sharevault::TIndexRef>(Slot), true, true, nullptr));
  }

  std::unique_ptr<TDayDb> FDb;
};

}  // namespace

std::unique_ptr<TDayStore> MakeEngineDay() { return std::make_unique<TEngineDay>(); }

}  // namespace UserDay
