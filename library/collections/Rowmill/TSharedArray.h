#pragma once
// TSharedArray<T>: the counted, shared dynamic array that every array type of this unit is
// built on (the named types are in "Rowmill/ArrayTypes.h").
//
// An array variable is a handle on a counted buffer:
//   - copying a handle (assignment, passing by value, returning) shares the buffer;
//   - writing an element through any handle is seen by every handle on the same buffer
//     (there is no copy on write);
//   - SetLength first gives the handle it is called on a buffer of its own whenever the
//     buffer is shared, so the other handles keep their length and contents; this holds
//     even when the length does not change, which is how a caller makes a buffer its own;
//   - an empty array holds no buffer, so two empty arrays are alike in every way.
// A two-dimensional array is a TSharedArray of rows, and the rows are handles themselves:
// copying the outer array shares the rows, and a row taken out of it shares its buffer.
// CopyArray and SetLengthUnique ("Rowmill/ArrayReshape.h") give arrays that share nothing.
//
// Indexes run from 0. An index outside 0 .. Length - 1, and a negative length, raise
// Platform::ERangeError ("Range check error"); nothing is read or written out of bounds.
// References and pointers to elements are invalidated by SetLength on the same handle.
// The array is a contiguous range, so it passes as std::span<const T> to routines that take
// an open list ("any array or part of one").
//
// Threads: the count is not atomic. A buffer and every handle on it belong to one thread
// at a time (or are only read).

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "Platform/Exception.h"

namespace Rowmill {

template <class T>
class TSharedArray {
 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  TSharedArray() = default;
  TSharedArray(std::initializer_list<T> Items) { Adopt(std::vector<T>(Items)); }
  // Takes the elements as the array's buffer.
  explicit TSharedArray(std::vector<T> Items) { Adopt(std::move(Items)); }

  int Length() const { return FBuffer ? static_cast<int>(FBuffer->size()) : 0; }
  // The last index: Length() - 1, so -1 for an empty array.
  int High() const { return Length() - 1; }
  bool IsEmpty() const { return !FBuffer; }

  // Sets the number of elements: the first min(old, NewLength) stay, new ones hold T{}.
  // A shared buffer is copied first; 0 drops the buffer; below 0 raises ERangeError.
  void SetLength(int NewLength) {
    if (NewLength < 0) ThrowRange();
    if (NewLength == 0) {
      FBuffer.reset();
      return;
    }
    const std::size_t Wanted = static_cast<std::size_t>(NewLength);
    if (FBuffer && FBuffer.use_count() == 1) {
      FBuffer->resize(Wanted);
      return;
    }
    auto Own = std::make_shared<std::vector<T>>();
    Own->reserve(Wanted);
    if (FBuffer) {
      const std::size_t Kept = std::min(Wanted, FBuffer->size());
      Own->assign(FBuffer->begin(), FBuffer->begin() + static_cast<std::ptrdiff_t>(Kept));
    }
    Own->resize(Wanted);
    FBuffer = std::move(Own);
  }

  T& operator[](int Index) {
    Check(Index);
    return (*FBuffer)[static_cast<std::size_t>(Index)];
  }
  const T& operator[](int Index) const {
    Check(Index);
    return (*FBuffer)[static_cast<std::size_t>(Index)];
  }

  T* begin() { return FBuffer ? FBuffer->data() : nullptr; }
  T* end() { return FBuffer ? FBuffer->data() + FBuffer->size() : nullptr; }
  const T* begin() const { return FBuffer ? FBuffer->data() : nullptr; }
  const T* end() const { return FBuffer ? FBuffer->data() + FBuffer->size() : nullptr; }

  // True when both handles are on the same buffer (two empty arrays share nothing).
  bool SharesBufferWith(const TSharedArray& Other) const {
    return FBuffer && FBuffer == Other.FBuffer;
  }
  // Number of handles on the buffer; 0 for an empty array.
  long RefCount() const { return FBuffer.use_count(); }

  // Same length and equal elements (==), whether or not the buffers are shared.
  friend bool operator==(const TSharedArray& Left, const TSharedArray& Right) {
    if (Left.Length() != Right.Length()) return false;
    for (int I = 0; I < Left.Length(); ++I)
      if (!(Left[I] == Right[I])) return false;
    return true;
  }

 private:
  void Adopt(std::vector<T>&& Items) {
    if (!Items.empty()) FBuffer = std::make_shared<std::vector<T>>(std::move(Items));
  }
  void Check(int Index) const {
    if (Index < 0 || Index >= Length()) ThrowRange();
  }
  [[noreturn]] static void ThrowRange() { throw Platform::ERangeError("Range check error"); }

  std::shared_ptr<std::vector<T>> FBuffer;  // nullptr exactly when the array is empty
};

}  // namespace Rowmill
