/*
 * Checks run-time class names and ancestry on a small chain of test classes and on a thrown
 * exception.
 */
#include "Platform/TObject.h"

#include <gtest/gtest.h>

#include "Platform/Exception.h"

namespace Platform {
namespace {

class TAnimal : public TObject {
  KV_CLASS(TAnimal, TObject)
};

class TDog : public TAnimal {
  KV_CLASS(TDog, TAnimal)
};

TEST(TObject, ReportsItsExactClassNameThroughABaseReference) {
  TDog Dog;
  const TObject& Object = Dog;
  EXPECT_EQ(Object.ClassName(), "TDog");
  // Compares addresses, since InheritsFrom depends on each class having a single record.
  EXPECT_EQ(&Object.ClassType(), &TDog::StaticClass());
}

TEST(TObject, InheritsFromFollowsTheParentChainOnly) {
  TDog Dog;
  TAnimal Animal;
  EXPECT_TRUE(Dog.InheritsFrom(TAnimal::StaticClass()));
  EXPECT_TRUE(Dog.InheritsFrom(TObject::StaticClass()));
  // The walk goes upwards only: from TAnimal to TObject, then it ends.
  EXPECT_FALSE(Animal.InheritsFrom(TDog::StaticClass()));
  EXPECT_FALSE(Dog.InheritsFrom(Exception::StaticClass()));
}

TEST(Exception, CarriesItsMessageAndClassName) {
  try {
    throw EStringListError("List index out of bounds (3)");
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(), "List index out of bounds (3)");
    // Caught as the base class, yet ClassType still resolves to the class that was thrown.
    EXPECT_EQ(E.ClassName(), "EStringListError");
    EXPECT_TRUE(E.InheritsFrom(Exception::StaticClass()));
  }
}

}  // namespace
}  // namespace Platform
