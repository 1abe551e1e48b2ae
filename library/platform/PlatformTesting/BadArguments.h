#pragma once
// A program given arguments it must refuse, run as a newcomer runs it: in an empty folder of its
// own (or one holding only the files a case lays there first). It must say what is wrong (on
// standard error, or where the program reports its outcome), end with its code for the
// mistake, and leave the folder as it was.

#include <string>
#include <utility>
#include <vector>

namespace PlatformTesting {

struct TBadArguments {
  std::vector<std::string> Args;  // after the program's name
  std::string Said;               // a text its standard error or output must hold
  int Code;                       // its exit code
  std::vector<std::pair<std::string, std::string>> Environment = {};  // set for this run
  std::vector<std::string> Unset = {};  // variables of this process it runs without
  // Files laid in the folder first (a name, which may hold folders, and the bytes).
  std::vector<std::pair<std::string, std::string>> Files = {};
};

// Runs Program with Case's arguments in a new folder holding Case's files alone, and checks
// (with gtest's EXPECT) what it said, its exit code and that the folder holds the same files
// with the same bytes afterwards, and nothing else.
void ExpectRefused(const std::string& Program, const TBadArguments& Case);

}  // namespace PlatformTesting
