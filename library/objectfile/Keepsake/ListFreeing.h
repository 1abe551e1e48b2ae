#pragma once
// Freeing a list together with the objects it holds ("FO": the objects are freed too), and
// re-parenting the persistent objects of a list after it was built or moved.
//
// The freeing routines take the list out of the caller's variable first (the variable is
// empty from then on, also while the objects are freed), clear each item's slot before its
// object is deleted, so the list never holds a freed object, and delete each object once
// however often the list names it. An owning list (a TKVObjList that owns its objects, a
// TStringList made with OwnsObjects) is made to let go of its objects first, so nothing is
// deleted twice. Destructors do not throw in this library, so no item can stop the others
// from being freed.
//
// Items of a TList must be objects (TObject pointers) or nil, as in every list of objects;
// a list of integers must not be handed to these routines.
//
// Threads: none are started and no lock is taken; nobody else may use the list meanwhile.
// Throws: nothing.

#include <concepts>
#include <memory>

#include "Platform/TList.h"
#include "Platform/TObject.h"
#include "Platform/TStringList.h"

namespace Keepsake {

// Takes the list out of List, deletes every object in it and then the list. Nothing for an
// empty List.
void FreeListFO(std::unique_ptr<Platform::TList>& List);

// The same for a variable holding a list of a derived type (TKVObjList and the like).
template <typename T>
requires(std::derived_from<T, Platform::TList> &&
         !std::same_as<T, Platform::TList>) void FreeListFO(std::unique_ptr<T>& List) {
  std::unique_ptr<Platform::TList> Taken(List.release());
  FreeListFO(Taken);
}

// Takes the string list out of List, deletes the object of every item (a tagged-value list
// frees the application objects its wrappers refer to, and the list its wrappers), then the
// list. Nothing for an empty List.
void FreeSListFO(std::unique_ptr<Platform::TStringList>& List);

template <typename T>
requires(std::derived_from<T, Platform::TStringList> &&
         !std::same_as<T, Platform::TStringList>) void FreeSListFO(std::unique_ptr<T>& List) {
  std::unique_ptr<Platform::TStringList> Taken(List.release());
  FreeSListFO(Taken);
}

// For every item of AList (a TList, or a TStringList through its object slots) that is a
// persistent object: its owner list becomes AList and, when AOwner is not nil, its owner
// AOwner. Nil and non-persistent items are skipped; any other kind of AList, nil included,
// is left alone.
void ResetListOwnership(Platform::TObject* AList, Platform::TObject* AOwner);

}  // namespace Keepsake
