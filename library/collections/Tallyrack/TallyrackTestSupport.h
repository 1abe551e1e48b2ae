#pragma once
// Helpers for the unit's tests.

#include "Platform/TObject.h"

namespace TallyrackTesting {

// An application object that counts its live instances, so tests can see which objects a
// list deleted and which it left alone. Every test ends with none alive.
class TApp : public Platform::TObject {
  KV_CLASS(TApp, Platform::TObject)

 public:
  static inline int Alive = 0;
  TApp() { ++Alive; }
  ~TApp() override { --Alive; }
};

}  // namespace TallyrackTesting
