/*
 * Keeps a string list whose object slots hold wrappers that the list owns. Adding a string builds
 * or takes a wrapper and hands it to AddWrapper, which goes through the base AddObject to
 * InsertItem, where Adopt records its address in FWrappers. That set alone decides ownership:
 * Release deletes an object only if its address is there. Slots are therefore emptied or
 * overwritten before their old object is released. The indexed getters and setters reach the
 * wrapper's fields through one bounds-checked lookup.
 */
#include "Tallyrack/TKvIntPtrStrings.h"

#include <set>
#include <utility>

#include "Headcount/ObjectCounter.h"
#include "Platform/Exception.h"

namespace Tallyrack {

using Platform::TObject;
using Platform::TStrings;
using Platform::UnicodeString;

TKvIntPtrStringsObject::TKvIntPtrStringsObject() { Headcount::IncObjectCount(this); }

TKvIntPtrStringsObject::~TKvIntPtrStringsObject() { Headcount::DecObjectCount(this); }

TKvIntPtrStrings::TKvIntPtrStrings() { Headcount::IncObjectCount(this); }

// The wrappers must go here, since FWrappers and this class's overrides are gone by the time the
// base destructor runs.
TKvIntPtrStrings::~TKvIntPtrStrings() {
  Headcount::DecObjectCount(this);
  for (int I = GetCount() - 1; I >= 0; --I) {
    // The base versions are named on purpose: this class's PutObject would release the object
    // itself.
    TObject* const Object = TStringList::GetObject(I);
    TStringList::PutObject(I, nullptr);
    Release(Object);
  }
}

void TKvIntPtrStrings::Adopt(TObject* AObject) {
  if (dynamic_cast<TKvIntPtrStringsObject*>(AObject) != nullptr) FWrappers.insert(AObject);
}

// Erasing both tests and ends ownership, so a second call with the same address does nothing. The
// address is looked up without reading the object.
void TKvIntPtrStrings::Release(TObject* AObject) {
  if (AObject != nullptr && FWrappers.erase(AObject) != 0) delete AObject;
}

void TKvIntPtrStrings::InsertItem(int Index, const UnicodeString& S, TObject* AObject) {
  // Adopt follows the base insert, so a wrapper whose insert raised is not recorded and stays with
  // the caller.
  TStringList::InsertItem(Index, S, AObject);
  Adopt(AObject);
}

int TKvIntPtrStrings::AddWrapper(const UnicodeString& S,
                                 std::unique_ptr<TKvIntPtrStringsObject> Wrapper) {
  // Wrapper keeps ownership during the call, so it is deleted if the base raises, for example on a
  // refused duplicate.
  const int Index = TStringList::AddObject(S, Wrapper.get());
  // A sorted list that ignores duplicates returns the existing item and keeps its object;
  // only a wrapper that really went into a slot is the list's now.
  if (FWrappers.count(Wrapper.get()) != 0) Wrapper.release();
  return Index;
}

int TKvIntPtrStrings::AddObject(const UnicodeString& S, TObject* AObject) {
  if (auto* Given = dynamic_cast<TKvIntPtrStringsObject*>(AObject)) {
    if (FWrappers.count(Given) == 0) {
      // Held by a unique_ptr from here on, so the caller's wrapper is gone if the add is refused
      // or raises.
      return AddWrapper(S, std::unique_ptr<TKvIntPtrStringsObject>(Given));
    }
    // One of ours already: the new item gets a wrapper of its own with the same fields.
    auto Copy = std::make_unique<TKvIntPtrStringsObject>();
    Copy->StoredObj = Given->StoredObj;
    Copy->StoreInt = Given->StoreInt;
    Copy->StorePointer = Given->StorePointer;
    return AddWrapper(S, std::move(Copy));
  }
  auto Wrapper = std::make_unique<TKvIntPtrStringsObject>();
  // A null AObject still gets a wrapper, so the setters work on that item later.
  Wrapper->StoredObj = AObject;
  return AddWrapper(S, std::move(Wrapper));
}

int TKvIntPtrStrings::AddPointer(const UnicodeString& S, TKVItemValue APtrForObj) {
  auto Wrapper = std::make_unique<TKvIntPtrStringsObject>();
  Wrapper->StorePointer = APtrForObj;
  return AddWrapper(S, std::move(Wrapper));
}

int TKvIntPtrStrings::AddInteger(const UnicodeString& S, std::int32_t AIntegerForObj) {
  auto Wrapper = std::make_unique<TKvIntPtrStringsObject>();
  Wrapper->StoreInt = AIntegerForObj;
  return AddWrapper(S, std::move(Wrapper));
}

void TKvIntPtrStrings::AddStrings(const TStrings& Strings) {
  const auto* Source = dynamic_cast<const TKvIntPtrStrings*>(&Strings);
  if (Source == nullptr) {
    TStringList::AddStrings(Strings);
    return;
  }
  // A wrapper stands in one slot only, so the copy gets wrappers of its own.
  const int N = Source->GetCount();
  BeginUpdate();
  try {
    for (int I = 0; I < N; ++I) {
      auto Wrapper = std::make_unique<TKvIntPtrStringsObject>();
      TObject* const Object = Source->TStringList::GetObject(I);
      if (const auto* From = dynamic_cast<const TKvIntPtrStringsObject*>(Object)) {
        Wrapper->StoredObj = From->StoredObj;
        Wrapper->StoreInt = From->StoreInt;
        Wrapper->StorePointer = From->StorePointer;
      } else {
        // Reached for an empty slot too, which gives a wrapper with a null StoredObj.
        Wrapper->StoredObj = Object;
      }
      AddWrapper(Source->Get(I), std::move(Wrapper));
    }
  } catch (...) {
    // Balances BeginUpdate when an add raises. The items added before that stay.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TKvIntPtrStrings::PutObject(int Index, TObject* AObject) {
  TObject* const Old = TStringList::GetObject(Index);
  // Without this, Release would delete a wrapper that is still in its slot.
  if (Old == AObject) return;
  TStringList::PutObject(Index, AObject);
  Adopt(AObject);
  Release(Old);
}

void TKvIntPtrStrings::Delete(int Index) {
  // Read first, because the slot is gone after the base Delete.
  TObject* const Old = TStringList::GetObject(Index);
  TStringList::Delete(Index);
  Release(Old);
}

void TKvIntPtrStrings::Clear() {
  for (int I = GetCount() - 1; I >= 0; --I) {
    TObject* const Old = TStringList::GetObject(I);
    TStringList::PutObject(I, nullptr);
    Release(Old);
  }
  TStringList::Clear();
}

// Tells an empty slot, which is allowed, from one holding some other object, which raises.
TKvIntPtrStringsObject* TKvIntPtrStrings::WrapperAt(int Index) const {
  TObject* const Object = TStringList::GetObject(Index);
  if (Object == nullptr) return nullptr;
  auto* Wrapper = dynamic_cast<TKvIntPtrStringsObject*>(Object);
  if (Wrapper == nullptr) throw Platform::Exception("Non TKvIntPtrStringsObject on List");
  return Wrapper;
}

TKvIntPtrStringsObject* TKvIntPtrStrings::IndexToObjectWithInBounds(int Index) const {
  if (Index < 0 || Index >= GetCount()) return nullptr;
  return WrapperAt(Index);
}

TObject* TKvIntPtrStrings::ApplicationObjects(int Index) const {
  const TKvIntPtrStringsObject* Wrapper = IndexToObjectWithInBounds(Index);
  return Wrapper ? Wrapper->StoredObj : nullptr;
}

TKVItemValue TKvIntPtrStrings::Pointers(int Index) const {
  const TKvIntPtrStringsObject* Wrapper = IndexToObjectWithInBounds(Index);
  return Wrapper ? Wrapper->StorePointer : TKVItemValue();
}

// A result of 0 may mean a stored 0, an empty slot or an index out of range.
std::int32_t TKvIntPtrStrings::Integers(int Index) const {
  const TKvIntPtrStringsObject* Wrapper = IndexToObjectWithInBounds(Index);
  return Wrapper ? Wrapper->StoreInt : 0;
}

namespace {

// Makes the setters raise where the getters give a default: there is no field to write to without
// a wrapper.
TKvIntPtrStringsObject& Existing(TKvIntPtrStringsObject* Wrapper) {
  if (Wrapper == nullptr) throw Platform::Exception("No Storeage Object at Index");
  return *Wrapper;
}

}  // namespace

void TKvIntPtrStrings::SetApplicationObjects(int Index, TObject* Value) {
  // Only the reference changes; the object referred to before is not deleted.
  Existing(IndexToObjectWithInBounds(Index)).StoredObj = Value;
}

void TKvIntPtrStrings::SetPointers(int Index, TKVItemValue Value) {
  Existing(IndexToObjectWithInBounds(Index)).StorePointer = Value;
}

void TKvIntPtrStrings::SetIntegers(int Index, std::int32_t Value) {
  Existing(IndexToObjectWithInBounds(Index)).StoreInt = Value;
}

void FreeSListFO(std::unique_ptr<TKvIntPtrStrings>& List) {
  // Empties the caller's pointer before any destructor runs.
  std::unique_ptr<TKvIntPtrStrings> Taken = std::move(List);
  if (!Taken) return;
  // Several wrappers may refer to one application object: delete each one once.
  std::set<TObject*> Objects;
  for (TObject* Owned : Taken->FWrappers) {
    // The cast needs no check, since Adopt puts nothing but wrappers into FWrappers.
    auto* Wrapper = static_cast<TKvIntPtrStringsObject*>(Owned);
    // If three wrappers refer to A, A and B, the set ends up with A and B, and no wrapper refers
    // to either by the time they are deleted.
    if (Wrapper->StoredObj != nullptr) Objects.insert(std::exchange(Wrapper->StoredObj, nullptr));
  }
  for (TObject* Object : Objects) delete Object;
  Taken.reset();
}

}  // namespace Tallyrack
