// The person's side of the link to its address, and the removal and copying of its identity.
//
// The person's unsaved new address (FAddressObjectWaitingSave) is the person's own until it is
// stored; from then on the database's index object holds it. Every way out of the waiting
// slot goes through TakeWaitingAddress, which also stops remembering it as the old address:
// the old address is released later by SetAddressObj, and must never be one already freed.

#include <exception>
#include <memory>

#include "KVDbGeneralObj/ByteTextHelpers.h"
#include "KVDbGeneralObj/SaveChange.h"
#include "KVDbGeneralObj/TKVDbAddressOnly.h"
#include "KVDbGeneralObj/TKVDbName.h"
#include "KVProcCl/TimeHelpers.h"
#include "Platform/DateTime.h"
#include "Platform/Exception.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace KVDbGeneralObj {

namespace {

// Dates below this mean "unknown".
constexpr Platform::TDateTime KnownDateFrom = 3;

// Raised from the person's Store when the address side of its link could not be saved: the
// person's save then writes nothing either, so the two sides never disagree on file.
const char* const LinkNotSaved = "Address Link not saved - Record may be locked by other user";

void LinkedOrRaise(bool Linked) {
  if (!Linked) throw Platform::Exception(LinkNotSaved);
}

}  // namespace

std::unique_ptr<TKVDbAddressOnly> TKVDbName::TakeWaitingAddress() {
  std::unique_ptr<TKVDbAddressOnly> Waiting = std::move(FAddressObjectWaitingSave);
  if (Waiting == nullptr) return nullptr;
  if (FOldNamelinkedAddressObj == Waiting.get()) FOldNamelinkedAddressObj = nullptr;
  // Stored by someone else meanwhile: its index object holds it now, not the person.
  if (Waiting->IndexObj() != nullptr) {
    static_cast<void>(Waiting.release());
    return nullptr;
  }
  return Waiting;
}

void TKVDbName::FreeWaitingAddress() { TakeWaitingAddress().reset(); }

TKVDbAddressOnly* TKVDbName::GetAddressObj() {
  if (FAddressObjIdx > 0) {
    if (Sharevault::TKVMultiUserDBObjectFile* Db = DbFileRef()) {
      if (auto* Address = dynamic_cast<TKVDbAddressOnly*>(
              Db->ReadFOByIndexASClass(FAddressObjIdx, TKVDbAddressOnly::ClassRef()))) {
        return Address;
      }
    }
  }
  return FAddressObjectWaitingSave.get();
}

bool TKVDbName::SetAddressObj(TKVDbAddressOnly* Value) {
  // A stored address lists a stored person before anything else changes: when its list
  // cannot be saved, no side of the link is made. (An address listing a person who points
  // elsewhere is what ReValidateNameLinks mends; the other way round nothing would.)
  const bool BothStored = Value != nullptr && Value->index() != 0 && IndexObj() != nullptr;
  if (BothStored && !Value->SetNameLink(this, true)) return false;
  // 1. The new address handed back, or an unsaved one of this person's own that is dropped.
  std::unique_ptr<TKVDbAddressOnly> Adopted;
  if (Value != nullptr && Value == FAddressObjectWaitingSave.get()) {
    Adopted = TakeWaitingAddress();
  } else if (FAddressObjectWaitingSave != nullptr &&
             FAddressObjectWaitingSave->PrimeResident() == this) {
    FreeWaitingAddress();
  }
  // 2. The address the person has now is released, unless it is Value itself. Releasing this
  // person's unsaved address frees it: Released is compared below, never used. An old address
  // whose list cannot be saved keeps listing a person who lives elsewhere, which
  // ReValidateNameLinks takes off; a person that cannot be saved fails in step 5.
  const TKVDbAddressOnly* Released = nullptr;
  if (!(FAddressObjIdx > 0 && Value != nullptr && Value->index() == FAddressObjIdx)) {
    if (TKVDbAddressOnly* Current = GetAddressObj()) {
      Released = Current;
      static_cast<void>(Current->DropNameLink(this, true));
    }
  }
  // 3. The address the person had when it started a new one, the same way.
  if (TKVDbAddressOnly* Old = FOldNamelinkedAddressObj) {
    FOldNamelinkedAddressObj = nullptr;
    if (Old != Released && Old != Value) static_cast<void>(Old->DropNameLink(this, true));
  }
  // 4. The link to Value.
  if (Value != nullptr) {
    if (Value->index() == 0) {
      // Kept as the person's own until stored; another unsaved one it still had goes.
      if (FAddressObjectWaitingSave != nullptr && FAddressObjectWaitingSave.get() != Value) {
        FreeWaitingAddress();
      }
      FAddressObjectWaitingSave =
          Adopted ? std::move(Adopted) : std::unique_ptr<TKVDbAddressOnly>(Value);
    } else {
      FAddressObjIdx = Value->index();
    }
    Value->SetNameLink(this, true);
  } else {
    FAddressObjIdx = 0;
  }
  // 5. The person's side, made again on the person as saved when another process saved it
  // meanwhile. When it cannot be saved the address lets go of the person again.
  const std::int32_t Linked = FAddressObjIdx;
  if (SaveChange(*this, [this, Linked] {
        FAddressObjIdx = Linked;
        return true;
      })) {
    return true;
  }
  if (BothStored) {
    const std::int32_t Number = index();
    SaveChange(*Value, [Value, Number] {
      Value->UnlistResident(Number);
      return true;
    });
  }
  return false;
}

void TKVDbName::StoreWaitingAddress() {
  PreGetIndexNo();
  if (FAddressObjectWaitingSave != nullptr) {
    if (TKVDbAddressOnly* Instead = FAddressObjectWaitingSave->UseExistingAddressObject()) {
      LinkedOrRaise(SetAddressObj(Instead));
      FreeWaitingAddress();
      return;
    }
    Sharevault::TKVMultiUserDBObjectFile* Db = DbFileRef();
    if (Db == nullptr) return;  // nowhere to store it yet: it stays the person's
    std::unique_ptr<TKVDbAddressOnly> Held = TakeWaitingAddress();
    TKVDbAddressOnly* Address = Held.get();
    // Once the database has given the address an index object, that holds it (also when the
    // save itself fails); until then it is still the person's.
    bool Stored = false;
    try {
      Stored = Db->WriteIndexedObject(Address);
    } catch (...) {
      if (Address->IndexObj() != nullptr) {
        static_cast<void>(Held.release());
      } else {
        FAddressObjectWaitingSave = std::move(Held);
      }
      throw;
    }
    if (Address->IndexObj() == nullptr) {
      FAddressObjectWaitingSave = std::move(Held);
      return;
    }
    static_cast<void>(Held.release());
    // Not on file: the person is not linked to a record that holds nothing.
    if (Stored) LinkedOrRaise(SetAddressObj(Address));
    return;
  }
  if (FAddressObjIdx <= 0) return;
  TKVDbAddressOnly* Linked = GetAddressObj();
  if (Linked == nullptr) return;
  if (TKVDbAddressOnly* Instead = Linked->UseExistingAddressObject()) {
    LinkedOrRaise(SetAddressObj(Instead));
    Linked->SetUseExistingAddressObject(nullptr);
    Linked = GetAddressObj();
  }
  if (Linked != nullptr) LinkedOrRaise(Linked->SetNameLink(this, true));
}

TKVDbAddressOnly* TKVDbName::CheckCreateAddress() {
  if (FAddressObjIdx > 0 && DbFileRef() != nullptr) {
    if (auto* Linked = dynamic_cast<TKVDbAddressOnly*>(
            DbFileRef()->ReadFOByIndexASClass(FAddressObjIdx, TKVDbAddressOnly::ClassRef()))) {
      return Linked;
    }
  }
  // Only a stored address is remembered as the old one: the unsaved one stays the new one.
  if (TKVDbAddressOnly* Current = GetAddressObj();
      Current != nullptr && Current != FAddressObjectWaitingSave.get()) {
    FOldNamelinkedAddressObj = Current;
  }
  if (FAddressObjectWaitingSave == nullptr) {
    FAddressObjectWaitingSave = std::make_unique<TKVDbAddressOnly>(nullptr, nullptr);
    FAddressObjectWaitingSave->SetNameLink(this, true);
  }
  return FAddressObjectWaitingSave.get();
}

bool TKVDbName::AddressIsAllocated() const {
  return FAddressObjIdx > 0 || FAddressObjectWaitingSave != nullptr;
}

bool TKVDbName::OwnsAnAddress() {
  if (FAddressObjectWaitingSave != nullptr) return true;
  Sharevault::TKVMultiUserDBObjectFile* Db = DbFileRef();
  if (FAddressObjIdx <= 0 || Db == nullptr) return false;
  auto* Address = dynamic_cast<TKVDbAddressOnly*>(
      Db->ReadFOByIndexASClass(FAddressObjIdx, TKVDbAddressOnly::ClassRef()));
  if (Address == nullptr) return false;
  const TKVDbName* Prime = Address->PrimeResident();
  return Prime != nullptr && (Prime == this || (index() > 0 && Prime->index() == index()));
}

void TKVDbName::ReleaseNewAddress() {
  FOldNamelinkedAddressObj = nullptr;
  FreeWaitingAddress();
}

bool TKVDbName::EraseName() {
  Sharevault::TKVMultiUserDBObjectFile* Db = DbFileRef();
  if (Db == nullptr) return false;
  TEraseHold Hold(*this);
  if (!Hold.Held()) return false;
  const std::int32_t Home = FAddressObjIdx;
  if (TKVDbAddressOnly* Address = GetAddressObj();
      Address != nullptr && !Address->DropNameLink(this, true)) {
    // The address still lists the person: the person points at it again, and stays.
    SaveChange(*this, [this, Home] {
      if (FAddressObjIdx == Home) return false;
      FAddressObjIdx = Home;
      return true;
    });
    return false;
  }
  // The delete frees this cached instance.
  if (!Db->DeleteObject(index())) return false;
  Hold.Erased();
  return true;
}

bool TKVDbName::DeIdentify() {
  if (!SetAddressObj(nullptr)) return false;
  if (IndexObj() == nullptr) {
    RemoveIdentity();
    return false;  // nowhere to save it
  }
  // Made again on the person as saved when another process saved it meanwhile.
  return SaveChange(*this, [this] {
    RemoveIdentity();
    return true;
  });
}

void TKVDbName::RemoveIdentity() {
  FAddressObjIdx = 0;
  const bool Known = FDateOfBirth > KnownDateFrom;
  if (Known) SetDateOfBirth(KVProcCl::FirstDayOfMonth(FDateOfBirth));
  FFamilyName = "Identity Removed::" + IntText(index());
  FHonerific = AnsiString();
  if (Known) {
    std::uint16_t Year = 0;
    std::uint16_t Month = 0;
    std::uint16_t Day = 0;
    Platform::DecodeDate(FDateOfBirth, Year, Month, Day);
    FGivenNames = IntText(Year);
  } else {
    FGivenNames = AnsiString();
  }
  FFamiliarName = FGivenNames;
  FEmailAddress = AnsiString();
  FExtraPostalAddress = AnsiString();
  FSTDCode = AnsiString();
  FPhoneNumber = AnsiString();
  FStdFax = AnsiString();
  FFaxNumber = AnsiString();
  FMobilePhoneNumber = AnsiString();
  FBusSTDCode = AnsiString();
  FBusPhoneNumber = AnsiString();
  FDeIdentfied = true;
}

void TKVDbName::CopyNameDetails(TKVDbName* AFrom) {
  if (AFrom == nullptr) return;
  SetPhoneNumber(AFrom->PhoneNumber());
  FGivenNames = AFrom->FGivenNames;
  SetFamilyName(AFrom->FFamilyName);
  FFamiliarName = AFrom->FFamiliarName;
  SetHonerific(AFrom->FHonerific);
  FEmailAddress = AFrom->FEmailAddress;
  FMobilePhoneNumber = AFrom->FMobilePhoneNumber;
  SetFaxNumber(AFrom->FaxNumber());
  SetDateOfBirth(AFrom->FDateOfBirth);
}

}  // namespace KVDbGeneralObj
