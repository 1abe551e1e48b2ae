#pragma once
// Helpers for the unit's tests.

#include <string>

#include <gtest/gtest.h>

#include "Platform/Exception.h"

namespace BytewellTesting {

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
