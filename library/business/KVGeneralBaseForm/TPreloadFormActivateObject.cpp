/*
 * Keeps a first-in, first-out queue of dialogs and drains it through a chain of idle turns.
 * AddForm queues a dialog and asks for a turn; the turn's callback calls ApplicationIdleEvent,
 * which asks for the next turn while dialogs remain. InstallIdleTurns has to come before AddForm
 * for the chain to start, since installing a source requests nothing for dialogs already waiting.
 */
#include "KVGeneralBaseForm/TPreloadFormActivateObject.h"

#include <algorithm>
#include <memory>

#include "KVGeneralBaseForm/TKvGeneralBaseEditDialog.h"

namespace KVGeneralBaseForm {

namespace {

TIdleTurns* GTurns = nullptr;
std::unique_ptr<TPreloadFormActivateObject> GPreload;

}  // namespace

void InstallIdleTurns(TIdleTurns* Turns) { GTurns = Turns; }

TPreloadFormActivateObject& PreloadFormActivateObject() {
  if (!GPreload) GPreload = std::make_unique<TPreloadFormActivateObject>();
  return *GPreload;
}

TPreloadFormActivateObject* ExistingPreloadObject() { return GPreload.get(); }

void FreePreloadObject() { GPreload.reset(); }

void TPreloadFormActivateObject::AddForm(TKvGeneralBaseEditDialog* ANewForm) {
  if (ANewForm == nullptr) return;
  FList.push_back(ANewForm);
  RequestTurn();
}

void TPreloadFormActivateObject::DropForm(TKvGeneralBaseEditDialog* AForm) {
  std::erase(FList, AForm);
}

void TPreloadFormActivateObject::RequestTurn() {
  if (FTurnRequested || GTurns == nullptr || FList.empty()) return;
  FTurnRequested = true;
  GTurns->Request([] {
    if (TPreloadFormActivateObject* Preload = ExistingPreloadObject()) {
      // Cleared before the dialog runs, so that RequestTurn can ask again from within
      // ApplicationIdleEvent.
      Preload->FTurnRequested = false;
      Preload->ApplicationIdleEvent();
    }
  });
}

void TPreloadFormActivateObject::ApplicationIdleEvent() {
  if (FList.empty()) return;
  TKvGeneralBaseEditDialog* Next = FList.front();
  // Taken off before PreloadActivate runs, so a DropForm or AddForm made from there cannot disturb
  // this step.
  FList.erase(FList.begin());
  try {
    Next->PreloadActivate();
  } catch (...) {
    FList.clear();
    throw;
  }
  RequestTurn();
}

}  // namespace KVGeneralBaseForm
