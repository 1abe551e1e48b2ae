// The address's residents: linking and unlinking persons, the prime resident and the repairs
// of the resident list.
//
// An address that a person made for itself and has not stored yet belongs to that person.
// When that person is unlinked from it, the person lets go and the address frees itself
// (RemoveNameLink answers True). Every caller here returns at once then, and outside callers
// check IsPersistentObjectStillValid before touching the address again.

#include <algorithm>
#include <exception>
#include <memory>

#include "KVDbGeneralObj/SaveChange.h"
#include "KVDbGeneralObj/TKVDbAddressOnly.h"
#include "KVDbGeneralObj/TKVDbName.h"
#include "Keepsake/TKVPersistFileObject.h"
#include "Platform/Exception.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace KVDbGeneralObj {

namespace {

bool Listed(const std::vector<std::int32_t>& List, std::int32_t Number) {
  return std::find(List.begin(), List.end(), Number) != List.end();
}

TKVDbName* ReadPerson(Sharevault::TKVMultiUserDBObjectFile* Db, std::int32_t Number) {
  if (Db == nullptr || Number <= 0) return nullptr;
  return dynamic_cast<TKVDbName*>(Db->ReadFOByIndexASClass(Number, TKVDbName::ClassRef()));
}

}  // namespace

bool TKVDbAddressOnly::SetNameLink(TKVDbName* ANameLinkObj, bool WithSave) {
  if (ANameLinkObj == nullptr) return true;
  if (ANameLinkObj->IndexObj() == nullptr) {
    if (FWaitingLink != nullptr && FWaitingLink != ANameLinkObj) {
      throw Platform::Exception("FWaitingLink<>nil");
    }
    FWaitingLink = ANameLinkObj;
    return true;
  }
  const std::int32_t Number = ANameLinkObj->index();
  // Made again on the list as saved when another process changed the address meanwhile: the
  // residents it listed stay, and this one is added to them.
  return SaveChange(*this, [&]() -> bool {
    std::vector<std::int32_t>& Links = NameLinks();
    if (Links.empty()) {
      FPrimeResidentNameIdx = Number;
      Links.push_back(Number);
      return true;
    }
    if (Listed(Links, Number)) return false;
    Links.push_back(Number);
    return WithSave && ANameLinkObj != FWaitingLink;
  });
}

bool TKVDbAddressOnly::DropNameLink(TKVDbName* AObj, bool WithSave) {
  if (AObj == nullptr) return true;
  const std::int32_t Number = AObj->index();
  if (RemoveNameLink(AObj)) return true;  // freed: nothing of this address is left to save
  if (!WithSave) return true;
  return SaveChange(*this, [this, Number] {
    UnlistResident(Number);
    return true;
  });
}

void TKVDbAddressOnly::RemoveListed(std::int32_t Number) {
  if (!FNameLinks) return;
  auto Found = std::find(FNameLinks->begin(), FNameLinks->end(), Number);
  if (Found != FNameLinks->end()) FNameLinks->erase(Found);
}

void TKVDbAddressOnly::UnlistResident(std::int32_t Number) {
  RemoveListed(Number);
  if (Number == FPrimeResidentNameIdx) ResetPrimeResident();
}

bool TKVDbAddressOnly::RemoveNameLink(TKVDbName* APerson) {
  if (APerson == nullptr) return false;
  const std::int32_t Mine = index();
  UnlistResident(APerson->index());
  // The person lets go of its unsaved new address; this address then frees itself once the
  // person is saved, and nothing after that touches it.
  std::unique_ptr<TKVDbAddressOnly> Self;
  if (APerson->FAddressObjectWaitingSave.get() == this) Self = APerson->TakeWaitingAddress();
  SaveChange(*APerson, [APerson, Mine] {
    if (APerson->FAddressObjIdx == Mine) APerson->FAddressObjIdx = 0;
    return true;
  });
  return Self != nullptr;
}

void TKVDbAddressOnly::DropAllResidents() { static_cast<void>(DropAllResidentsOrFree()); }

bool TKVDbAddressOnly::DropAllResidentsOrFree() {
  Sharevault::TKVMultiUserDBObjectFile* Db = DbFileRef();
  bool Freed = false;
  // Made again on the list as saved when another process changed the address meanwhile, so
  // that the residents it added are unlinked too.
  SaveChange(*this, [&] {
    if (!FNameLinks) return true;
    // A copy: RemoveNameLink takes each number out of the list itself.
    const std::vector<std::int32_t> Numbers = *FNameLinks;
    for (auto It = Numbers.rbegin(); It != Numbers.rend(); ++It) {
      try {
        TKVDbName* Person = ReadPerson(Db, *It);
        if (Person == nullptr) continue;
        if (RemoveNameLink(Person)) {
          Freed = true;
          return false;  // this address is gone: nothing of it to save
        }
      } catch (const std::exception&) {
        // A person that cannot be unlinked is passed over; the list is emptied below.
        continue;
      }
    }
    FNameLinks->clear();
    return true;
  });
  return Freed;
}

void TKVDbAddressOnly::ReValidateNameLinks() {
  if (!FNameLinks) return;
  Sharevault::TKVMultiUserDBObjectFile* Db = DbFileRef();
  const std::vector<std::int32_t> Numbers = *FNameLinks;
  for (auto It = Numbers.rbegin(); It != Numbers.rend(); ++It) {
    TKVDbName* Person = ReadPerson(Db, *It);
    if (Person == nullptr || Person->GetAddressObj() == this) continue;
    if (RemoveNameLink(Person)) return;
  }
}

void TKVDbAddressOnly::ResetPrimeResident() {
  FPrimeResidentNameIdx = 0;
  Sharevault::TKVMultiUserDBObjectFile* Db = DbFileRef();
  if (Db == nullptr || !FNameLinks) return;
  for (std::int32_t Number : *FNameLinks) {
    TKVDbName* Person = ReadPerson(Db, Number);
    if (Person != nullptr && Person->AddressObjIdx() != 0) {
      FPrimeResidentNameIdx = Number;
      return;
    }
  }
  FNameLinks->clear();
}

void TKVDbAddressOnly::RepairResidentList() {
  Sharevault::TKVMultiUserDBObjectFile* Db = DbFileRef();
  if (Db == nullptr) return;
  TKVDbName* Prime = ReadPerson(Db, FPrimeResidentNameIdx);
  if (Prime == nullptr) {
    FPrimeResidentNameIdx = 0;
  } else if (Prime->FAddressObjIdx != 0 && Prime->FAddressObjIdx != index()) {
    FPrimeResidentNameIdx = 0;
  } else if (Prime->FAddressObjIdx == 0) {
    Prime->FAddressObjIdx = index();
  }
  if (!FNameLinks) return;
  const std::int32_t Kept = FPrimeResidentNameIdx;
  std::erase_if(*FNameLinks, [Kept](std::int32_t Number) { return Number != Kept; });
}

bool TKVDbAddressOnly::SetPrimeResidentNameIdx(std::int32_t Value) {
  return SaveChange(*this, [this, Value] {
    if (!FNameLinks || !Listed(*FNameLinks, Value) || Value == FPrimeResidentNameIdx) return false;
    FPrimeResidentNameIdx = Value;
    return true;
  });
}

TKVDbName* TKVDbAddressOnly::PrimeResident() {
  if (FPrimeResidentNameIdx == 0 && FNameLinks && !FNameLinks->empty()) {
    FPrimeResidentNameIdx = FNameLinks->front();
  }
  if (FPrimeResidentNameIdx == 0) return FWaitingLink;
  try {
    return ReadPerson(DbFileRef(), FPrimeResidentNameIdx);
  } catch (const std::exception&) {
    return nullptr;  // a resident that cannot be read is no resident
  }
}

AnsiString TKVDbAddressOnly::PrimeResidentName() {
  TKVDbName* Prime = PrimeResident();
  if (Prime != nullptr && Prime->ValidateEdit()) return Prime->FullFriendlyName();
  return "Addressee Unknown";
}

void TKVDbAddressOnly::EraseAddress() {
  Sharevault::TKVMultiUserDBObjectFile* Db = DbFileRef();
  if (Db == nullptr) return;
  const std::int32_t Number = index();
  if (DropAllResidentsOrFree()) return;
  // The delete frees this cached instance.
  Db->DeleteObject(Number);
}

}  // namespace KVDbGeneralObj
