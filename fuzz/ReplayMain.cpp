// The plain-program form of a fuzz target, for the builds without libFuzzer: replays every
// file of the folders (or the files) named on its command line through the target once, as
// CI does with the saved corpus and the inputs of past findings. Prints "N passed, 0 failed";
// a finding ends it the way it would end the fuzzer (a crash, or a sanitizer's report).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size);

int main(int argc, char** argv) {
  LLVMFuzzerInitialize(&argc, &argv);
  std::vector<std::filesystem::path> Inputs;
  for (int I = 1; I < argc; ++I) {
    const std::filesystem::path Place(argv[I]);
    if (std::filesystem::is_directory(Place)) {
      for (const auto& Entry : std::filesystem::directory_iterator(Place)) {
        if (Entry.is_regular_file()) Inputs.push_back(Entry.path());
      }
    } else if (std::filesystem::exists(Place)) {
      Inputs.push_back(Place);
    }
  }
  for (const auto& Input : Inputs) {
    std::ifstream In(Input, std::ios::binary);
    const std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size());
  }
  std::cout << Inputs.size() << " passed, 0 failed\n";
  return Inputs.empty() ? 1 : 0;
}
