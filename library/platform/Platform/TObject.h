#pragma once
// The root of every class that is asked for its class at run time: stored classes are
// written to files by class name and re-created from it, so the name each class reports
// is part of the stored format and must never change.

#include <string_view>

namespace Platform {

// What a class reference points at: the class's name and its parent's record. Units whose
// classes have virtual constructors derive their own record from this one and add the
// factory with the constructor's signature (see the persistent object file's TPFClass).
struct TClassInfo {
  std::string_view Name;
  const TClassInfo* Parent = nullptr;

  // True when this class is Other or derives from it.
  bool InheritsFrom(const TClassInfo& Other) const;
};

class TObject {
 public:
  virtual ~TObject() = default;

  static const TClassInfo& StaticClass();
  virtual const TClassInfo& ClassType() const { return StaticClass(); }

  std::string_view ClassName() const { return ClassType().Name; }
  bool InheritsFrom(const TClassInfo& Other) const { return ClassType().InheritsFrom(Other); }
};

}  // namespace Platform

// Gives a class its class record. Place it at the top of the class body:
//   class TFoo : public TBar { KV_CLASS(TFoo, TBar) ... };
// The record lives in a function-local static of an inline function, so there is exactly one
// per class in the program and it is ready before first use, whatever the start-up order.
#define KV_CLASS(Self, Parent)                                                       \
 public:                                                                             \
  static const ::Platform::TClassInfo& StaticClass() {                               \
    static const ::Platform::TClassInfo Info{#Self, &Parent::StaticClass()};         \
    return Info;                                                                     \
  }                                                                                  \
  const ::Platform::TClassInfo& ClassType() const override { return StaticClass(); } \
                                                                                     \
 private:
