/*
 * Passes the caller's owning pointer by reference to Keepsake::FreeListFO, which frees everything.
 */
#include "FreeListAndObjects/FreeListAndObjects.h"

#include "Keepsake/ListFreeing.h"

namespace FreeListAndObjects {

void FreeListAndObjects(std::unique_ptr<Platform::TList>& AList) { Keepsake::FreeListFO(AList); }

}  // namespace FreeListAndObjects
