// The address's residents: linking and unlinking persons, the prime resident and the repairs
// of the resident list.
//
// An address that a person made for itself and has not stored yet belongs to that person.
// When that person is unlinked from it, the person lets go and the address frees itself
// (RemoveNameLink answers Freed). Every caller here returns at once then, and outside callers
// check IsPersistentObjectStillValid before touching the address again.
//
// A person is taken off the list only once the person's own side is saved: a person another
// process holds stays listed, and pointing here, so that the two sides never disagree on file.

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
  switch (RemoveNameLink(AObj)) {
    case TUnlinked::Freed:
      return true;  // nothing of this address is left to save
    case TUnlinked::Refused:
      return false;
    case TUnlinked::Done:
      break;
  }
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

TKVDbAddressOnly::TUnlinked TKVDbAddressOnly::RemoveNameLink(TKVDbName* APerson) {
  if (APerson == nullptr) return TUnlinked::Done;
  const std::int32_t Mine = index();
  const std::int32_t Number = APerson->index();
  // The person lets go of its unsaved new address; this address then frees itself once the
  // person is saved, and nothing after that touches it.
  std::unique_ptr<TKVDbAddressOnly> Self;
  if (APerson->FAddressObjectWaitingSave.get() == this) Self = APerson->TakeWaitingAddress();
  // Made again on the person as saved; a person that points elsewhere by then has nothing to
  // save.
  const bool Saved = SaveChange(*APerson, [APerson, Mine] {
    if (APerson->FAddressObjIdx != Mine) return false;
    APerson->FAddressObjIdx = 0;
    return true;
  });
  if (Self != nullptr) return TUnlinked::Freed;
  if (!Saved) return TUnlinked::Refused;
  UnlistResident(Number);
  return TUnlinked::Done;
}

bool TKVDbAddressOnly::DropAllResidents() { return DropAllResidentsOrFree() != TUnlinked::Refused; }

TKVDbAddressOnly::TUnlinked TKVDbAddressOnly::DropAllResidentsOrFree() {
  Sharevault::TKVMultiUserDBObjectFile* Db = DbFileRef();
  bool Freed = false;
  std::vector<std::int32_t> Kept;
  // Made again on the list as saved when another process changed the address meanwhile, so
  // that the residents it added are unlinked too.
  const bool Saved = SaveChange(*this, [&] {
    Kept.clear();
    if (!FNameLinks) return true;
    // A copy: RemoveNameLink takes each number out of the list itself.
    const std::vector<std::int32_t> Numbers = *FNameLinks;
    for (auto It = Numbers.rbegin(); It != Numbers.rend(); ++It) {
      try {
        TKVDbName* Person = ReadPerson(Db, *It);
        if (Person == nullptr) continue;
        const TUnlinked Unlinked = RemoveNameLink(Person);
        if (Unlinked == TUnlinked::Freed) {
          Freed = true;
          return false;  // this address is gone: nothing of it to save
        }
        if (Unlinked == TUnlinked::Refused) Kept.push_back(*It);
      } catch (const std::exception&) {
        // A person that cannot be unlinked is passed over; the list is emptied below.
        continue;
      }
    }
    // Every other number goes; a person that could not be saved stays listed, as it still
    // points here.
    std::erase_if(*FNameLinks, [&Kept](std::int32_t Number) { return !Listed(Kept, Number); });
    if (!Listed(*FNameLinks, FPrimeResidentNameIdx)) {
      FPrimeResidentNameIdx = FNameLinks->empty() ? 0 : FNameLinks->front();
    }
    return true;
  });
  if (Freed) return TUnlinked::Freed;
  return Saved && Kept.empty() ? TUnlinked::Done : TUnlinked::Refused;
}

void TKVDbAddressOnly::ReValidateNameLinks() {
  if (!FNameLinks) return;
  Sharevault::TKVMultiUserDBObjectFile* Db = DbFileRef();
  const std::vector<std::int32_t> Numbers = *FNameLinks;
  for (auto It = Numbers.rbegin(); It != Numbers.rend(); ++It) {
    TKVDbName* Person = ReadPerson(Db, *It);
    if (Person == nullptr || Person->GetAddressObj() == this) continue;
    // Such a person points elsewhere: only this list changes, and nothing is saved.
    if (RemoveNameLink(Person) == TUnlinked::Freed) return;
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

bool TKVDbAddressOnly::EraseAddress() {
  Sharevault::TKVMultiUserDBObjectFile* Db = DbFileRef();
  if (Db == nullptr) return false;
  const std::int32_t Number = index();
  TEraseHold Hold(*this);
  if (!Hold.Held()) return false;
  switch (DropAllResidentsOrFree()) {
    case TUnlinked::Freed:
      Hold.Erased();
      return true;
    case TUnlinked::Refused:
      return false;  // a resident still points here: the address stays
    case TUnlinked::Done:
      break;
  }
  // The delete frees this cached instance.
  if (!Db->DeleteObject(Number)) return false;
  Hold.Erased();
  return true;
}

}  // namespace KVDbGeneralObj
