#pragma once
// What the form utilities need of an application's windows, without naming a GUI library:
// TFormRef is one form (a top-level window), TFormsHost is the application that owns them.
// BusinessWidgets installs the Qt implementation; tests use a fake. Arranging forms is thus
// plain logic over these interfaces, and TileCells/CascadePlan are pure functions on top.
//
// Ownership: the host owns every TFormRef it hands out; a TFormRef stays valid while its form
// lives, and the form utilities never keep one beyond the call that received it.
// Threads: GUI thread only.

#include <vector>

#include "Platform/PlatformText.h"

namespace KVFormsUtil {

using Platform::UnicodeString;

enum class TWindowState { wsNormal, wsMinimized, wsMaximized };

struct TFormRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  friend bool operator==(const TFormRect&, const TFormRect&) = default;
};

class TFormRef {
 public:
  virtual ~TFormRef() = default;
  // The class name the non-tile list is matched against.
  virtual UnicodeString FormClassName() const = 0;
  virtual TWindowState WindowState() const = 0;
  virtual void SetWindowState(TWindowState State) = 0;
  // A form the user may resize; only those get a new width and height when arranged.
  virtual bool Sizeable() const = 0;
  virtual TFormRect Bounds() const = 0;
  virtual void SetLeft(int Left) = 0;
  virtual void SetTop(int Top) = 0;
  virtual void SetWidth(int Width) = 0;
  virtual void SetHeight(int Height) = 0;
  virtual void Show() = 0;
  virtual void BringToFront() = 0;
};

class TFormsHost {
 public:
  virtual ~TFormsHost() = default;
  // The forms Owner owns directly, in creation order; Owner nullptr = the application.
  virtual std::vector<TFormRef*> OwnedForms(TFormRef* Owner) = 0;
  // The form the application designates as its main form, nullptr while it has none.
  virtual TFormRef* MainForm() = 0;
  // The whole screen, the tiling area until one is set.
  virtual TFormRect ScreenArea() = 0;
  virtual void MinimizeApplication() = 0;
  virtual bool ApplicationMinimized() = 0;
  // Lets pending window events run (guarded against re-entry by the host).
  virtual void ProcessMessages() = 0;
};

}  // namespace KVFormsUtil
