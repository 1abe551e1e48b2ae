/*
 * Holds the one copy hook of the process behind a mutex; a null pointer means no hook, and every
 * copy is allowed.
 */
#include "Platform/CopyFileHook.h"

#include <memory>
#include <mutex>

namespace Platform {
namespace {

std::mutex& HookMutex() {
  static std::mutex Mutex;
  return Mutex;
}

std::shared_ptr<TCopyFileHook>& HookInForce() {
  static std::shared_ptr<TCopyFileHook> Hook;
  return Hook;
}

}  // namespace

void SetCopyFileHook(TCopyFileHook Hook) {
  std::shared_ptr<TCopyFileHook> New;
  if (Hook) New = std::make_shared<TCopyFileHook>(std::move(Hook));
  const std::lock_guard<std::mutex> Lock(HookMutex());
  HookInForce() = std::move(New);
}

bool CopyFileHookAllows(const UnicodeString& Source, const UnicodeString& Target) {
  // The hook is called after the lock is released, so it may call SetCopyFileHook itself; this
  // copy keeps a replaced hook alive until it returns.
  std::shared_ptr<TCopyFileHook> Hook;
  {
    const std::lock_guard<std::mutex> Lock(HookMutex());
    Hook = HookInForce();
  }
  return !Hook || (*Hook)(Source, Target);
}

}  // namespace Platform
