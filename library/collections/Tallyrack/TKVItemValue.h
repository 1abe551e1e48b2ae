#pragma once
// TKVItemValue: the value a string-pointer list carries beside each string. It is one of
//   - nil,
//   - an object (a reference only: whoever put it in the list keeps owning it),
//   - a class reference (the class register maps class names to these),
//   - a signed 32-bit integer (index keys carry object numbers this way).
// The integer 0 and nil are the same value, as a zero pointer and nil were: an integer list
// can hold object number 0, and IndexOfInteger(0) also finds items that were added without
// a value. Values compare equal when they are of the same kind with the same payload.
//
// A plain value type: copy it freely; it never owns or frees anything.

#include <cstdint>

#include "Platform/TObject.h"

namespace Tallyrack {

class TKVItemValue {
 public:
  enum class TKind : std::uint8_t { Nil, Object, Class, Integer };

  constexpr TKVItemValue() = default;
  constexpr TKVItemValue(std::nullptr_t) {}  // NOLINT: nil converts implicitly, as a pointer does
  // A nil object or class gives the nil value.
  constexpr TKVItemValue(Platform::TObject* Object)  // NOLINT: objects convert implicitly
      : FKind(Object ? TKind::Object : TKind::Nil), FObject(Object) {}
  constexpr TKVItemValue(const Platform::TClassInfo* Class)  // NOLINT: so do class references
      : FKind(Class ? TKind::Class : TKind::Nil), FClass(Class) {}
  // Integers convert explicitly: a literal 0 must not become a value by accident.
  static constexpr TKVItemValue FromInteger(std::int32_t Value) {
    TKVItemValue Result;
    if (Value != 0) {
      Result.FKind = TKind::Integer;
      Result.FInteger = Value;
    }
    return Result;
  }

  constexpr TKind Kind() const { return FKind; }
  constexpr bool IsNil() const { return FKind == TKind::Nil; }
  constexpr bool IsObject() const { return FKind == TKind::Object; }
  constexpr bool IsClass() const { return FKind == TKind::Class; }

  // The object; nullptr for any other kind.
  constexpr Platform::TObject* AsObject() const {
    return FKind == TKind::Object ? FObject : nullptr;
  }
  // The class reference; nullptr for any other kind.
  constexpr const Platform::TClassInfo* AsClass() const {
    return FKind == TKind::Class ? FClass : nullptr;
  }
  // The integer; 0 for nil and for objects and class references, which have no integer.
  constexpr std::int32_t AsInteger() const { return FKind == TKind::Integer ? FInteger : 0; }

  friend constexpr bool operator==(const TKVItemValue& A, const TKVItemValue& B) {
    if (A.FKind != B.FKind) return false;
    switch (A.FKind) {
      case TKind::Nil:
        return true;
      case TKind::Object:
        return A.FObject == B.FObject;
      case TKind::Class:
        return A.FClass == B.FClass;
      case TKind::Integer:
        return A.FInteger == B.FInteger;
    }
    return false;
  }

 private:
  TKind FKind = TKind::Nil;
  union {
    Platform::TObject* FObject = nullptr;
    const Platform::TClassInfo* FClass;
    std::int32_t FInteger;
  };
};

}  // namespace Tallyrack
