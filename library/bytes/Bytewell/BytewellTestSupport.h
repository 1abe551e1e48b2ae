#pragma once
// Helpers for the unit's tests.

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "Bytewell/AnsiString.h"
#include "Platform/Exception.h"

namespace BytewellTesting {

// A byte string of exactly these byte values, byte 0 included.
inline Bytewell::AnsiString Bytes(const std::vector<Bytewell::Byte>& Values) {
  return Bytewell::AnsiString(
      std::string_view(reinterpret_cast<const char*>(Values.data()), Values.size()));
}

// Expects Action to raise Platform::Exception with exactly Message.
template <class F>
void ExpectRaises(F Action, const std::string& Message) {
  try {
    Action();
    ADD_FAILURE() << "no exception, expected: " << Message;
  } catch (const Platform::Exception& E) {
    EXPECT_EQ(E.Message(), Message);
  }
}

}  // namespace BytewellTesting
