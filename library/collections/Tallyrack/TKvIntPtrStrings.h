#pragma once
// TKvIntPtrStrings: an ordinary string list (sorted, duplicate and case rules of TStringList)
// whose object slots hold small wrapper objects, TKvIntPtrStringsObject, each carrying an
// application object, a list value and an integer for its item. Code that only understands a
// string list with objects can carry integers and class references in it this way; the
// string-pointer list makes one with AsTStringsOfObjects.
//
// Ownership: the wrappers in the object slots are the list's, whichever way they went in
// (a wrapper handed to AddObject that the list does not keep is deleted at once); a wrapper
// stands in one slot only. Deleting or replacing an item, clearing and destroying the list
// delete its wrappers. The application objects the wrappers refer to, and any other object
// put into a slot through PutObject or InsertObject, are never deleted by the list, and the
// list does not look at them when it lets go of them.
//
// Not thread-safe. Raises EStringListError as TStringList does, and Exception with
// "No Storeage Object at Index" or "Non TKvIntPtrStringsObject on List" from the three
// indexed properties.

#include <cstdint>
#include <memory>
#include <set>

#include "Platform/TStringList.h"
#include "Tallyrack/TKVItemValue.h"

namespace Tallyrack {

class TKvIntPtrStringsObject : public Platform::TObject {
  KV_CLASS(TKvIntPtrStringsObject, Platform::TObject)

 public:
  TKvIntPtrStringsObject();
  ~TKvIntPtrStringsObject() override;
  TKvIntPtrStringsObject(const TKvIntPtrStringsObject&) = delete;
  TKvIntPtrStringsObject& operator=(const TKvIntPtrStringsObject&) = delete;

  Platform::TObject* StoredObj = nullptr;  // a reference, not ownership
  std::int32_t StoreInt = 0;
  TKVItemValue StorePointer;
};

class TKvIntPtrStrings : public Platform::TStringList {
  KV_CLASS(TKvIntPtrStrings, Platform::TStringList)

 public:
  TKvIntPtrStrings();
  ~TKvIntPtrStrings() override;

  // A wrapper is stored itself; anything else (nil included) is wrapped in a new wrapper
  // whose StoredObj it becomes. A sorted list with duplicates ignored keeps the existing item
  // and deletes the wrapper.
  int AddObject(const Platform::UnicodeString& S, Platform::TObject* AObject) override;
  // New wrapper carrying APtrForObj, added through AddObject.
  int AddPointer(const Platform::UnicodeString& S, TKVItemValue APtrForObj);
  // New wrapper carrying AIntegerForObj, added through AddObject.
  int AddInteger(const Platform::UnicodeString& S, std::int32_t AIntegerForObj);
  // From another TKvIntPtrStrings each item gets a wrapper of its own with the same three
  // fields; from any other list as TStrings does (each object wrapped by AddObject).
  void AddStrings(const Platform::TStrings& Strings) override;

  void PutObject(int Index, Platform::TObject* AObject) override;
  void Delete(int Index) override;
  void Clear() override;

  // The wrapper at Index; nullptr when Index is outside 0..Count-1 or the slot is empty.
  // Raises "Non TKvIntPtrStringsObject on List" when the slot holds some other object.
  TKvIntPtrStringsObject* IndexToObjectWithInBounds(int Index) const;

  // The wrapper's fields; nullptr / nil / 0 when there is no wrapper at Index.
  Platform::TObject* ApplicationObjects(int Index) const;
  TKVItemValue Pointers(int Index) const;
  std::int32_t Integers(int Index) const;
  // Set the wrapper's field; "No Storeage Object at Index" when there is no wrapper.
  void SetApplicationObjects(int Index, Platform::TObject* Value);
  void SetPointers(int Index, TKVItemValue Value);
  void SetIntegers(int Index, std::int32_t Value);

 protected:
  void InsertItem(int Index, const Platform::UnicodeString& S, Platform::TObject* AObject) override;

 private:
  TKvIntPtrStringsObject* WrapperAt(int Index) const;
  int AddWrapper(const Platform::UnicodeString& S, std::unique_ptr<TKvIntPtrStringsObject> Wrapper);
  // Takes AObject on when it is a wrapper (it is alive: it is just going into a slot).
  void Adopt(Platform::TObject* AObject);
  // Deletes AObject when it is one of the list's wrappers; any other object is not touched.
  void Release(Platform::TObject* AObject);

  friend void FreeSListFO(std::unique_ptr<TKvIntPtrStrings>& List);

  // The wrappers this list owns, by address, so that letting go of a slot's object never
  // reads an object the list does not own (it may be gone already).
  std::set<Platform::TObject*> FWrappers;
};

// Takes the list out of List (List is empty afterwards), deletes the application object of
// every wrapper (clearing StoredObj first), then deletes the list and with it the wrappers.
// Nothing for an empty List.
void FreeSListFO(std::unique_ptr<TKvIntPtrStrings>& List);

}  // namespace Tallyrack
