/*
 * Arranges the forms of the installed host as a group. Each group operation first collects the
 * forms by walking the ownership tree, then places them or changes their state through the host's
 * interfaces. Collecting also clears the restore toggle, so only a minimising run of MinimizeAll,
 * which sets it after collecting, leaves it on. The host and the single instance are process-wide,
 * and a host must be installed before the operations have any effect.
 */
#include "KVFormsUtil/TApplicationFormUtil.h"

#include <algorithm>
#include <memory>

#include "KVFormsUtil/FormArrangement.h"
#include "Platform/Exception.h"

namespace KVFormsUtil {

namespace {

// GInstance points to whichever instance exists, even one built directly by a caller; GOwned holds
// only the one the accessor made.
TApplicationFormUtil* GInstance = nullptr;
std::unique_ptr<TApplicationFormUtil> GOwned;
TFormsHost* GHost = nullptr;

}  // namespace

TApplicationFormUtil::TApplicationFormUtil() {
  // A constructor that throws never runs its destructor, so the failed second object leaves
  // GInstance pointing to the first.
  if (GInstance != nullptr) throw Platform::Exception("TApplicationFormUtil is a Singleton");
  GInstance = this;
}

TApplicationFormUtil::~TApplicationFormUtil() {
  if (GInstance == this) GInstance = nullptr;
}

void TApplicationFormUtil::AddNonTileClass(const UnicodeString& AFormClassName) {
  if (std::find(FListNonTileable.begin(), FListNonTileable.end(), AFormClassName) ==
      FListNonTileable.end()) {
    FListNonTileable.push_back(AFormClassName);
  }
}

void TApplicationFormUtil::LimitTileArea(int ALeft, int ATop, int AWidth, int AHeight) {
  FTileArea = {ALeft, ATop, AWidth, AHeight};
  FTileAreaSet = true;
}

// Without a host the area stays empty and is not marked as set, so a later call can still ask the
// host. Once read, the screen size is kept and not asked for again.
TFormRect TApplicationFormUtil::TileArea() {
  if (!FTileAreaSet && GHost != nullptr) {
    const TFormRect Screen = GHost->ScreenArea();
    FTileArea = {0, 0, Screen.Width, Screen.Height};
    FTileAreaSet = true;
  }
  return FTileArea;
}

bool TApplicationFormUtil::Tileable(const TFormRef& Form) const {
  return std::find(FListNonTileable.begin(), FListNonTileable.end(), Form.FormClassName()) ==
         FListNonTileable.end();
}

// Depth first, owner before owned: a main form owning A (with A1) and B, beside a top-level C,
// gives A, A1, B, C. The walk goes on below the main form and below non-tile forms, so their
// children are still collected. Ownership must be free of cycles or the recursion does not end.
void TApplicationFormUtil::CollectOwned(TFormRef* Owner, TFormRef* MainForm,
                                        std::vector<TFormRef*>& List) {
  for (TFormRef* Form : GHost->OwnedForms(Owner)) {
    if (Form != MainForm && Tileable(*Form)) List.push_back(Form);
    CollectOwned(Form, MainForm, List);
  }
}

TApplicationFormUtil::TCollected TApplicationFormUtil::CollectForms() {
  FToggleRestore = false;
  TCollected Collected;
  Collected.MainForm = GHost->MainForm();
  Collected.MainTileable = Collected.MainForm != nullptr && Tileable(*Collected.MainForm);
  CollectOwned(nullptr, Collected.MainForm, Collected.Forms);
  return Collected;
}

void TApplicationFormUtil::PlaceForm(TFormRef* AForm, int ALeft, int AWidth, int AHeight,
                                     int ATop) {
  // The form must be back to normal, with the pending events run, before its bounds are set, so
  // that the state change is not still under way when the new position arrives.
  if (AForm->WindowState() != TWindowState::wsNormal) {
    AForm->Show();
    AForm->SetWindowState(TWindowState::wsNormal);
    GHost->ProcessMessages();
  }
  AForm->SetLeft(ALeft);
  AForm->SetTop(ATop);
  if (AForm->Sizeable()) {
    // Zero means keep the present size; CascadePlan answers it for a dimension the caller wants
    // kept.
    if (AHeight > 0) AForm->SetHeight(AHeight);
    if (AWidth > 0) AForm->SetWidth(AWidth);
  }
  AForm->Show();
}

void TApplicationFormUtil::TileForms() {
  if (GHost == nullptr) return;
  const TCollected Collected = CollectForms();
  // The main form is not in Forms, so it is counted separately; the placing below takes one cell
  // per form without checking the index.
  const int Count = static_cast<int>(Collected.Forms.size()) + (Collected.MainTileable ? 1 : 0);
  const std::vector<TFormRect> Cells = TileCells(TileArea(), Count);
  std::size_t Cell = 0;
  auto PlaceInNextCell = [&](TFormRef* Form) {
    const TFormRect& Rect = Cells[Cell++];
    PlaceForm(Form, Rect.Left, Rect.Width, Rect.Height, Rect.Top);
  };
  if (Collected.MainTileable) PlaceInNextCell(Collected.MainForm);
  for (TFormRef* Form : Collected.Forms) PlaceInNextCell(Form);
}

void TApplicationFormUtil::CascadeForms(bool KeepWidth, bool KeepHeight) {
  if (GHost == nullptr) return;
  const TCollected Collected = CollectForms();
  // Unlike TileCells, the plan takes the count without the main form and adds a rectangle for it
  // when it is tileable.
  const std::vector<TFormRect> Plan =
      CascadePlan(TileArea(), static_cast<int>(Collected.Forms.size()), Collected.MainTileable,
                  KeepWidth, KeepHeight);
  std::size_t Next = 0;
  auto PlaceNext = [&](TFormRef* Form) {
    const TFormRect& Rect = Plan[Next++];
    PlaceForm(Form, Rect.Left, Rect.Width, Rect.Height, Rect.Top);
  };
  if (Collected.MainTileable) PlaceNext(Collected.MainForm);
  for (TFormRef* Form : Collected.Forms) PlaceNext(Form);
}

void TApplicationFormUtil::MinimizeAll(bool AConsiderToggle) {
  if (GHost == nullptr || FInMinimise) return;
  FInMinimise = true;
  // Clears the flag on every way out, exceptions from the host included; otherwise one failure
  // would make all later calls return at once.
  struct TClearOnExit {
    bool& Flag;
    ~TClearOnExit() { Flag = false; }
  } ClearOnExit{FInMinimise};

  // RestoreAll collects the forms and thereby spends the toggle, so a third call in a row
  // minimises again.
  if (AConsiderToggle && FToggleRestore) {
    RestoreAll();
  } else {
    const TCollected Collected = CollectForms();
    // Backwards, so that owned forms go before their owners: C, B, A1, A, and the main form last.
    for (auto Form = Collected.Forms.rbegin(); Form != Collected.Forms.rend(); ++Form) {
      (*Form)->SetWindowState(TWindowState::wsMinimized);
    }
    if (Collected.MainForm != nullptr) {
      Collected.MainForm->SetWindowState(TWindowState::wsMinimized);
    }
    // Must follow CollectForms, which clears the toggle.
    FToggleRestore = true;
  }
  GHost->MinimizeApplication();
}

void TApplicationFormUtil::RestoreAll() {
  if (GHost == nullptr) return;
  const TCollected Collected = CollectForms();
  if (Collected.MainForm != nullptr) Collected.MainForm->SetWindowState(TWindowState::wsNormal);
  for (TFormRef* Form : Collected.Forms) Form->SetWindowState(TWindowState::wsNormal);
}

void TApplicationFormUtil::ShowMain(bool AForceMaximise) {
  if (GHost == nullptr) return;
  TFormRef* MainForm = GHost->MainForm();
  if (MainForm == nullptr) return;
  MainForm->Show();
  MainForm->BringToFront();
  // The pump before maximising lets the show and raise take effect first; the one after lets the
  // new state settle before returning.
  if (AForceMaximise && MainForm->WindowState() != TWindowState::wsMaximized) {
    GHost->ProcessMessages();
    MainForm->SetWindowState(TWindowState::wsMaximized);
    GHost->ProcessMessages();
  }
}

bool TApplicationFormUtil::AppMessage(unsigned ACommand, const TFormRef* AThisForm) {
  // The low four bits are not part of the command: 0xF022 masks to 0xF020, minimise.
  const unsigned Command = ACommand & cSystemCommandMask;
  if (Command != cSystemCommandMinimize && Command != cSystemCommandRestore) return false;
  if (GHost == nullptr) return true;
  TFormRef* MainForm = GHost->MainForm();
  // MinimizeAll and RestoreAll handle the main form too, so from another form it is set here first
  // and then again by them.
  const bool MainIsOther = MainForm != nullptr && MainForm != AThisForm;
  if (Command == cSystemCommandMinimize) {
    if (MainIsOther) MainForm->SetWindowState(TWindowState::wsMinimized);
    MinimizeAll(true);
  } else if (!GHost->ApplicationMinimized()) {
    if (MainIsOther) MainForm->SetWindowState(TWindowState::wsNormal);
    RestoreAll();
  }
  return true;
}

void InstallFormsHost(TFormsHost* Host) { GHost = Host; }

TFormsHost* InstalledFormsHost() { return GHost; }

TApplicationFormUtil& ApplicationFormUtil() {
  // The constructor registers itself in GInstance, so the reference below is valid in both cases.
  if (GInstance == nullptr) GOwned = std::make_unique<TApplicationFormUtil>();
  return *GInstance;
}

// Frees only the accessor's own instance; its destructor clears GInstance. The installed host
// stays.
void KVFormsUtilShutDown() { GOwned.reset(); }

}  // namespace KVFormsUtil
