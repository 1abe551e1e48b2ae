#pragma once
// Helpers for the unit's tests: building and reading raw record bytes, the text of a raised
// exception, and a fixture with one persistent object that has no owners.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Keepsake/TKVPersistFileObject.h"
#include "Keepsake/TestClasses.h"
#include "Platform/Exception.h"
#include "Platform/TMemoryStream.h"

namespace KeepsakeTesting {

// Bytes from their values: B({0x70, 0x2B, 3, 0}).
inline std::string B(std::initializer_list<int> Values) {
  std::string Result;
  for (int V : Values) Result.push_back(static_cast<char>(V));
  return Result;
}

// The bytes of a memory stream.
inline std::string Bytes(Platform::TMemoryStream& S) {
  return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<std::size_t>(S.Size()));
}

// A memory stream holding Data, positioned at its start.
inline std::unique_ptr<Platform::TMemoryStream> StreamOf(const std::string& Data) {
  auto S = std::make_unique<Platform::TMemoryStream>();
  S->WriteBuffer(Data.data(), static_cast<std::int64_t>(Data.size()));
  S->SetPosition(0);
  return S;
}

// The message of the exception Action raises, or "(nothing raised)".
inline std::string MessageOf(const std::function<void()>& Action) {
  try {
    Action();
  } catch (const Platform::Exception& E) {
    return E.Message();
  }
  return "(nothing raised)";
}

// The record of a TTestNote titled Title with an empty text and Number, written under
// register index Index at the current data version.
inline std::string NoteRecord(int Index, char Title, int Number) {
  return B({Index, 0,    0x8C, 0x55, 0x70, 0x2B, 1,      0, 0, 0, Title,
            0x71,  0x2B, 0,    0,    0,    0,    Number, 0, 0, 0});
}

// One persistent object with no owner list and no owner, for the record readers and writers.
class PersistentObjectTest : public KeepsakeTest {
 protected:
  void SetUp() override {
    KeepsakeTest::SetUp();
    Object = std::make_unique<Keepsake::TKVPersistFileObject>(nullptr, nullptr);
  }
  void TearDown() override {
    Object.reset();
    KeepsakeTest::TearDown();
  }
  std::unique_ptr<Keepsake::TKVPersistFileObject> Object;
};

}  // namespace KeepsakeTesting
