#pragma once
// Seeds for the fuzz targets, made by the tests: a test that builds a meaningful input (a
// well-formed file, a damaged one, an edge case) offers it here. Nothing happens unless the
// environment variable KV_FUZZ_SEEDS names a folder; scripts/fuzz sets it while it runs the
// tests, and then each seed is written to <folder>/<Target>/<Name>.

#include <string>

namespace PlatformTesting {

void SaveFuzzSeed(const std::string& Target, const std::string& Name, const std::string& Bytes);

}  // namespace PlatformTesting
