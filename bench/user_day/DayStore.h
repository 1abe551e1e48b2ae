#pragma once
// One store under user_day: the contacts kept findable by name and by e-mail address. A store
// object lives in the one process that runs its day (each store's day runs in a process of its
// own, so that its peak memory is its own). Failures throw std::runtime_error naming the
// store and what failed; a refused or lost save is such a failure.

#include <cstdint>
#include <memory>
#include <string>

#include "Contacts.h"

namespace UserDay {

class TDayStore {
 public:
  virtual ~TDayStore() = default;
  virtual std::string Name() const = 0;
  // Makes a new store in the empty Folder and leaves it open.
  virtual void Create(const std::string& Folder) = 0;
  virtual void Open(const std::string& Folder) = 0;
  virtual void Close() = 0;
  // Contacts 0 .. Count - 1 (at version 0), in one bulk update or transaction.
  virtual void Load(std::int64_t Count) = 0;
  // The contact under this name (ByEmail false) or e-mail address; false when none is found.
  virtual bool Lookup(const std::string& Key, bool ByEmail, TContact& Found) = 0;
  // Gives the contact found under OldEmail the address NewEmail and saves it; Found receives
  // the contact as it was found (its Name empty when there was none: nothing was saved).
  virtual void ChangeEmail(const std::string& OldEmail, const std::string& NewEmail,
                           TContact& Found) = 0;
  // Contact I, new.
  virtual void New(std::int64_t I) = 0;
  // Whether the platform's system-call counter sees this store's calls (the engine's only).
  virtual bool CountsSystemCalls() const { return false; }
};

// "engine", "sqlite-normal", "sqlite-off".
std::unique_ptr<TDayStore> MakeDayStore(const std::string& Name);
std::unique_ptr<TDayStore> MakeEngineDay();
std::unique_ptr<TDayStore> MakeSqliteDay(bool SynchronousNormal);

}  // namespace UserDay
