#pragma once
// Freeing a list together with the objects it holds, as the configuration manager's user
// records free their form placement records. The rules are the persistent object file's
// (Keepsake/ListFreeing.h): the variable is emptied before anything is freed, a nil entry is
// passed over, each object is freed once from the first entry to the last, and the list
// itself last. Destructors do not throw in this library, so one object cannot stop the
// others from being freed (there is no failure left to report).
// GUI thread only. Throws nothing.

#include <concepts>
#include <memory>

#include "Platform/TList.h"

namespace FreeListAndObjects {

void FreeListAndObjects(std::unique_ptr<Platform::TList>& AList);

template <typename T>
requires(std::derived_from<T, Platform::TList> &&
         !std::same_as<T, Platform::TList>) void FreeListAndObjects(std::unique_ptr<T>& AList) {
  std::unique_ptr<Platform::TList> Taken(AList.release());
  FreeListAndObjects(Taken);
}

}  // namespace FreeListAndObjects
