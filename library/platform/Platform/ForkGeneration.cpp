/*
 * A child-side fork handler raises the child's copy of a counter, leaving the parent's unchanged.
 */
#include "Platform/ForkGeneration.h"

#include <atomic>

#include <pthread.h>

namespace Platform {
namespace {

std::atomic<unsigned> Generation{0};

void CountForkInChild() { Generation.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

unsigned ForkGeneration() {
  // Static, so registration runs once; a second handler would count each fork twice.
  static const bool Registered = ::pthread_atfork(nullptr, nullptr, CountForkInChild) == 0;
  static_cast<void>(Registered);
  return Generation.load(std::memory_order_relaxed);
}

}  // namespace Platform
