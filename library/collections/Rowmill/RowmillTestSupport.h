#pragma once
// Helpers for the unit's tests.

#include <initializer_list>
#include <vector>

#include "Rowmill/ArrayTypes.h"

namespace RowmillTesting {

// A byte-string array of these C strings.
inline Rowmill::TArrayOfAnsiStrings Bytes(std::initializer_list<const char*> Items) {
  return Rowmill::TArrayOfAnsiStrings(std::vector<Rowmill::AnsiString>(Items.begin(), Items.end()));
}

}  // namespace RowmillTesting
