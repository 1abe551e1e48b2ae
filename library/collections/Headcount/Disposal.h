#pragma once
// Freeing an object held in a variable, and the questions other code asks about an object's
// life. Objects here are not reference counted: an object is alive until its single owner
// frees it, so the reference-count questions have fixed answers.
//
// Throws: nothing (destructors do not throw).

#include <memory>

#include "Platform/TObject.h"

namespace Headcount {

// Takes the object out of Obj (Obj is empty from then on, also while the object's destructor
// runs) and destroys it. An empty Obj is left alone.
template <typename T>
void DisposeOfAndNil(std::unique_ptr<T>& Obj) noexcept {
  std::unique_ptr<T> Taken = std::move(Obj);
  Taken.reset();
}

// The same for an object owned through a raw slot, such as a list item that its list owns:
// the slot is cleared first, then the object is deleted.
template <typename T>
void DisposeOfAndNil(T*& Obj) noexcept {
  T* Taken = Obj;
  Obj = nullptr;
  delete Taken;
}

// References to Obj besides the caller's: always 0, there is no reference counting.
inline int DecodeRefCount(const Platform::TObject* /*Obj*/) { return 0; }
// True when Obj is nil. An object that was freed is gone, not "disposed but referenced".
inline bool DecodeAfterDispose(const Platform::TObject* Obj) { return Obj == nullptr; }
// Always False.
inline bool DecodeInDispose(const Platform::TObject* /*Obj*/) { return false; }

}  // namespace Headcount
