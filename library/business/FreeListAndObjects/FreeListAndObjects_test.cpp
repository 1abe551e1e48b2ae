/*
 * Checks the order of freeing through destructors that write to one shared log. Each test clears
 * the log first, since it outlives the single test.
 */
#include "FreeListAndObjects/FreeListAndObjects.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace FreeListAndObjects {
namespace {

std::vector<std::string>& Freed() {
  static std::vector<std::string> Names;
  return Names;
}

class TNamed : public Platform::TObject {
 public:
  explicit TNamed(std::string AName) : Name(std::move(AName)) {}
  // Logs the name at destruction, so a double free would show up as a repeated entry.
  ~TNamed() override { Freed().push_back(Name); }
  std::string Name;
};

// A list that notes when it goes, after its objects.
class TWatchedList : public Platform::TList {
 public:
  ~TWatchedList() override { Freed().push_back("list"); }
};

TEST(FreeListAndObjects, FreesEveryObjectInOrderPassingNilsThenTheList) {
  Freed().clear();
  auto List = std::make_unique<TWatchedList>();
  List->Add(static_cast<Platform::TObject*>(new TNamed("a")));
  List->Add(nullptr);
  List->Add(static_cast<Platform::TObject*>(new TNamed("b")));
  List->Add(nullptr);
  // The pointer is to a derived list, so this goes through the template overload, which must still
  // empty the caller's variable.
  FreeListAndObjects(List);
  EXPECT_EQ(List, nullptr);
  EXPECT_EQ(Freed(), (std::vector<std::string>{"a", "b", "list"}));
}

TEST(FreeListAndObjects, ANilVariableIsLeftAlone) {
  Freed().clear();
  std::unique_ptr<Platform::TList> None;
  // Declared as a plain TList pointer, which selects the non-template overload.
  FreeListAndObjects(None);
  EXPECT_EQ(None, nullptr);
  EXPECT_TRUE(Freed().empty());
}

}  // namespace
}  // namespace FreeListAndObjects
