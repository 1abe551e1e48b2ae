#pragma once
// Filling dialogs during idle time. A dialog made for preloading (CreateAsPreloadWithObject)
// waits in the process's one preload object; each idle turn of the application takes the
// first waiting dialog off the list and runs its PreloadActivate, one dialog per turn, so the
// window stays responsive while several dialogs fill. An exception from PreloadActivate drops
// the whole list (the remaining dialogs are not preloaded) and is raised to the turn's caller.
//
// Idle turns come from the installed TIdleTurns: the widget unit asks its event loop for a turn
// (a 0 ms timer) each time one is wanted; without one nothing runs by itself and tests call
// ApplicationIdleEvent. A requested turn finds the preload object anew when it runs, so a turn
// that arrives after the unit's shut-down does nothing.
//
// Ownership: the object owns its list, not the dialogs; a dialog takes itself off when it is
// freed. One instance per process (PreloadFormActivateObject), made on first use and freed
// at the unit's shut-down. Threads: GUI thread only.

#include <functional>
#include <vector>

namespace KVGeneralBaseForm {

class TKvGeneralBaseEditDialog;

class TIdleTurns {
 public:
  virtual ~TIdleTurns() = default;
  // Runs Turn once, soon, from the event loop (never inside this call).
  virtual void Request(std::function<void()> Turn) = 0;
};

// Installs Turns (not owned; nullptr: none).
void InstallIdleTurns(TIdleTurns* Turns);

class TPreloadFormActivateObject {
 public:
  TPreloadFormActivateObject() = default;
  TPreloadFormActivateObject(const TPreloadFormActivateObject&) = delete;
  TPreloadFormActivateObject& operator=(const TPreloadFormActivateObject&) = delete;

  void AddForm(TKvGeneralBaseEditDialog* ANewForm);
  void DropForm(TKvGeneralBaseEditDialog* AForm);
  // One idle turn: preloads the first waiting dialog.
  void ApplicationIdleEvent();
  const std::vector<TKvGeneralBaseEditDialog*>& Waiting() const { return FList; }

 private:
  void RequestTurn();

  std::vector<TKvGeneralBaseEditDialog*> FList;
  bool FTurnRequested = false;
};

// The process's preload object, made on first call.
TPreloadFormActivateObject& PreloadFormActivateObject();
// The preload object when one exists, else nullptr (never makes one).
TPreloadFormActivateObject* ExistingPreloadObject();
// Frees the preload object (the unit's shut-down).
void FreePreloadObject();

}  // namespace KVGeneralBaseForm
