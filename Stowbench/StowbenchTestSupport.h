#pragma once
// Byte images of a database's files for the reader's tests: data blocks, data files, prime-index
// records, register lists and supplementary index files, each in the layout the engine writes
// (StowbenchLayouts_test.cpp holds each against its bytes), plus a scratch folder and helpers.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Keepsake/TKVObjectFile.h"
#include "Platform/DateTime.h"
#include "Platform/PlatformText.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/RObjRef.h"
#include "Stowbench/TStowbenchReader.h"

namespace StowbenchTesting {

// Value as Count little-endian bytes.
inline std::string LE(std::uint64_t Value, int Count) {
  std::string Bytes;
  for (int I = 0; I < Count; ++I) Bytes.push_back(static_cast<char>((Value >> (8 * I)) & 0xFF));
  return Bytes;
}

inline std::string Repeat(char C, std::size_t Count) { return std::string(Count, C); }

// A block: marker, zero flag, length (Payload + 16), object number, then the payload: class
// number, version, Data and zeros up to Payload bytes.
inline std::string Block(std::uint32_t Payload, std::int32_t ObjectNo, std::uint16_t ClassNo,
                         std::uint16_t Version, const std::string& Data = "") {
  std::string Body = LE(ClassNo, 2) + LE(Version, 2) + Data;
  Body.resize(Payload, '\0');
  return LE(0xAAAAAAAA, 4) + LE(0, 4) + LE(Payload + 16, 4) +
         LE(static_cast<std::uint32_t>(ObjectNo), 4) + Body;
}

// The 8-byte header of a data file (magic number, register-list offset 0).
inline std::string DataFileHeader() {
  return LE(static_cast<std::uint32_t>(Keepsake::MagicNumber), 4) + LE(0, 4);
}

inline std::string PrimeIndex(const std::vector<Sharevault::RObjRef>& Records) {
  std::string Bytes;
  for (const Sharevault::RObjRef& Record : Records) {
    const Sharevault::TRObjRefBytes Encoded = Sharevault::EncodeRObjRef(Record);
    Bytes.append(reinterpret_cast<const char*>(Encoded.data()), Encoded.size());
  }
  return Bytes;
}

inline std::string RegisterList(std::initializer_list<std::string> Names) {
  std::string Bytes = LE(11113, 2) + LE(Names.size(), 4);
  for (const std::string& Name : Names) Bytes += LE(Name.size(), 4) + Name;
  return Bytes + LE(11114, 2);
}

using TKeys = std::vector<std::pair<std::string, std::int32_t>>;

inline std::string SecIndex(const TKeys& Keys) {
  std::string Bytes = LE(11113, 2) + LE(Keys.size(), 2);
  for (const auto& [Key, ObjectNo] : Keys) {
    Bytes += LE(Key.size(), 1) + Key + LE(static_cast<std::uint32_t>(ObjectNo), 4);
  }
  return Bytes + LE(11114, 2);
}

inline std::string U8(const Platform::UnicodeString& Text) { return Platform::UnicodeToUtf8(Text); }

inline std::vector<std::string> U8(const Stowbench::TLines& Lines) {
  std::vector<std::string> Result;
  for (const auto& Line : Lines) Result.push_back(U8(Line));
  return Result;
}

// 5 March 2024, 14:03:09.
inline Platform::TDateTime SampleDate() {
  return Platform::EncodeDate(2024, 3, 5) + Platform::EncodeTime(14, 3, 9, 0);
}

// The sound sample database: register list {TAlpha, TBeta}; blocks
//   at 8:   payload 30,  object 1, class 0 (TAlpha), version 7   data offset 24
//   at 54:  payload 100, object 2, class 1 (TBeta),  version 7   data offset 70
//   at 170: payload 30,  free (object 0)                         data offset 186
// a data file of 216 bytes.
inline std::string SampleBlock1() { return Block(30, 1, 0, 7); }
inline std::string SampleBlock2() { return Block(100, 2, 1, 7); }
inline std::string SampleBlock3() { return Block(30, 0, 0, 7); }

class StowbenchTest : public ::testing::Test {
 protected:
  std::string Base(const std::string& Name = "db") const { return Dir.File(Name); }
  void Write(const std::string& Extension, const std::string& Bytes,
             const std::string& Name = "db") const {
    PlatformTesting::WriteFileBytes(Base(Name) + Extension, Bytes);
  }
  Stowbench::TStowbenchReader Reader(const std::string& Name = "db") const {
    return Stowbench::TStowbenchReader(Bytewell::AnsiString(Base(Name).c_str()));
  }
  // The sample database's data file and register list.
  void WriteSample() const {
    Write(".VDB", DataFileHeader() + SampleBlock1() + SampleBlock2() + SampleBlock3());
    Write(".VIL", RegisterList({"TAlpha", "TBeta"}));
  }

  PlatformTesting::TTempDir Dir;
};

}  // namespace StowbenchTesting
