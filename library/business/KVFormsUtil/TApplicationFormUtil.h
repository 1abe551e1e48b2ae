#pragma once
// TApplicationFormUtil arranges all of an application's forms together: tile, cascade, minimise
// and restore them, bring the main form forward. One instance per process: the accessor
// ApplicationFormUtil() makes it on first use, a second construction raises
// "TApplicationFormUtil is a Singleton", and KVFormsUtilShutDown() frees it.
//
// It works on the forms of the installed TFormsHost (InstallFormsHost; BusinessWidgets installs
// the Qt one); without a host every operation does nothing. The main form is the one the host
// designates; forms whose class is in the non-tile list keep their place and size.
//
// Threads: GUI thread only. Exceptions of the host pass through.

#include <vector>

#include "KVFormsUtil/TFormsHost.h"
#include "Platform/PlatformText.h"

namespace KVFormsUtil {

// System command values of the window menu, as the stay-on-top forms receive them.
inline constexpr unsigned cSystemCommandMask = 0xFFF0;
inline constexpr unsigned cSystemCommandMinimize = 0xF020;
inline constexpr unsigned cSystemCommandRestore = 0xF120;

class TApplicationFormUtil {
 public:
  TApplicationFormUtil();
  ~TApplicationFormUtil();
  TApplicationFormUtil(const TApplicationFormUtil&) = delete;
  TApplicationFormUtil& operator=(const TApplicationFormUtil&) = delete;

  // Leaves forms of this class out of tiling and cascading (once per name).
  void AddNonTileClass(const UnicodeString& AFormClassName);
  void LimitTileArea(int ALeft, int ATop, int AWidth, int AHeight);
  // The tiling area: the screen until LimitTileArea sets one.
  TFormRect TileArea();

  void TileForms();
  void CascadeForms(bool KeepWidth, bool KeepHeight);
  // Minimises every form and the main form; asked to consider the toggle right after a call
  // that minimised everything, restores them instead. The application is minimised either way.
  // A call made while one runs is ignored.
  void MinimizeAll(bool AConsiderToggle);
  void RestoreAll();
  void ShowMain(bool AForceMaximise);

  // What a stay-on-top form does with a window-menu command that reached it: minimise makes
  // the main form (when it is not AThisForm) minimised and runs MinimizeAll(True); restore,
  // unless the application is minimised, makes it normal and runs RestoreAll. True when the
  // command was one of the two (it is handled then).
  bool AppMessage(unsigned ACommand, const TFormRef* AThisForm);

 private:
  struct TCollected {
    TFormRef* MainForm = nullptr;
    bool MainTileable = false;
    std::vector<TFormRef*> Forms;
  };
  TCollected CollectForms();
  void CollectOwned(TFormRef* Owner, TFormRef* MainForm, std::vector<TFormRef*>& List);
  bool Tileable(const TFormRef& Form) const;
  void PlaceForm(TFormRef* AForm, int ALeft, int AWidth, int AHeight, int ATop);

  std::vector<UnicodeString> FListNonTileable;
  bool FTileAreaSet = false;
  TFormRect FTileArea;
  bool FToggleRestore = false;
  bool FInMinimise = false;
};

// The host every form operation of this unit works through; not owned, nullptr removes it.
void InstallFormsHost(TFormsHost* Host);
TFormsHost* InstalledFormsHost();

// The process's one instance, made on first use.
TApplicationFormUtil& ApplicationFormUtil();

// The unit's shut-down: frees the instance (a later ApplicationFormUtil() makes a new one).
void KVFormsUtilShutDown();

}  // namespace KVFormsUtil
