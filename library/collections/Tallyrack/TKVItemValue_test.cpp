/*
 * Tests that a TKVItemValue answers only for the kind it holds, and that every way of giving it a
 * zero or null payload ends in the same nil value.
 */
#include "Tallyrack/TKVItemValue.h"

#include <gtest/gtest.h>

namespace Tallyrack {
namespace {

// Supplies both an object and a class reference, so the two pointer kinds can be compared.
class TThing : public Platform::TObject {
  KV_CLASS(TThing, Platform::TObject)
};

TEST(KVItemValue, KeepsEachKindApart) {
  TThing Thing;
  const Platform::TClassInfo* Class = &TThing::StaticClass();
  const TKVItemValue Object(&Thing);
  const TKVItemValue ClassRef(Class);
  const TKVItemValue Integer = TKVItemValue::FromInteger(-7);

  EXPECT_EQ(Object.AsObject(), &Thing);
  EXPECT_EQ(Object.AsClass(), nullptr);
  EXPECT_EQ(Object.AsInteger(), 0);
  EXPECT_EQ(ClassRef.AsClass(), Class);
  EXPECT_EQ(ClassRef.AsObject(), nullptr);
  EXPECT_EQ(Integer.AsInteger(), -7);
  EXPECT_EQ(Integer.AsObject(), nullptr);
  // Values of different kinds are unequal before any payload is looked at.
  EXPECT_FALSE(Object == ClassRef);
  EXPECT_FALSE(Integer == TKVItemValue::FromInteger(7));
  EXPECT_TRUE(Integer == TKVItemValue::FromInteger(-7));
}

TEST(KVItemValue, ZeroNilObjectAndNilClassAreAllNil) {
  const TKVItemValue Values[] = {TKVItemValue(), TKVItemValue(nullptr),
                                 TKVItemValue(static_cast<Platform::TObject*>(nullptr)),
                                 TKVItemValue(static_cast<const Platform::TClassInfo*>(nullptr)),
                                 TKVItemValue::FromInteger(0)};
  // The constructors and FromInteger choose the kind from the payload, so all five collapse to
  // Nil.
  for (const TKVItemValue& Value : Values) {
    EXPECT_TRUE(Value.IsNil());
    EXPECT_TRUE(Value == TKVItemValue());
    EXPECT_EQ(Value.AsInteger(), 0);
  }
}

}  // namespace
}  // namespace Tallyrack
