#pragma once
// A form tree without windows for the form utilities' tests: fake forms with geometry and
// state, owned by the test, and a host that logs what was done to them in order; and a host
// with no forms at all for tests that only let window events through.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KVFormsUtil/TApplicationFormUtil.h"
#include "KVFormsUtil/TFormsHost.h"

namespace KVFormsUtil::Testing {

class TFakeHost;

class TFakeForm : public TFormRef {
 public:
  TFakeForm(TFakeHost& Host, std::string Name, std::u16string ClassName, bool Sizeable = true)
      : FHost(Host),
        FName(std::move(Name)),
        FClassName(std::move(ClassName)),
        FSizeable(Sizeable) {}

  UnicodeString FormClassName() const override { return FClassName; }
  TWindowState WindowState() const override { return FState; }
  void SetWindowState(TWindowState State) override;
  bool Sizeable() const override { return FSizeable; }
  TFormRect Bounds() const override { return FBounds; }
  void SetLeft(int Left) override { FBounds.Left = Left; }
  void SetTop(int Top) override { FBounds.Top = Top; }
  void SetWidth(int Width) override { FBounds.Width = Width; }
  void SetHeight(int Height) override { FBounds.Height = Height; }
  void Show() override;
  void BringToFront() override;

  TFakeForm& Own(TFakeForm& Child) {
    FOwned.push_back(&Child);
    return Child;
  }
  const std::vector<TFakeForm*>& Owned() const { return FOwned; }
  const std::string& Name() const { return FName; }

  TFormRect FBounds{5, 5, 50, 40};
  TWindowState FState = TWindowState::wsNormal;

 private:
  TFakeHost& FHost;
  std::string FName;
  std::u16string FClassName;
  bool FSizeable;
  std::vector<TFakeForm*> FOwned;
};

class TFakeHost : public TFormsHost {
 public:
  std::vector<TFormRef*> OwnedForms(TFormRef* Owner) override {
    const std::vector<TFakeForm*>& Forms =
        Owner == nullptr ? FTopLevel : static_cast<TFakeForm*>(Owner)->Owned();
    return {Forms.begin(), Forms.end()};
  }
  TFormRef* MainForm() override { return FMain; }
  TFormRect ScreenArea() override { return {0, 0, 1000, 700}; }
  void MinimizeApplication() override {
    Log.push_back("application:minimise");
    FAppMinimised = true;
    if (OnMinimizeApplication) OnMinimizeApplication();
  }
  bool ApplicationMinimized() override { return FAppMinimised; }
  void ProcessMessages() override { Log.push_back("pump"); }

  // A form the application owns directly.
  TFakeForm& TopLevel(TFakeForm& Form) {
    FTopLevel.push_back(&Form);
    return Form;
  }

  std::vector<std::string> Log;
  TFakeForm* FMain = nullptr;
  bool FAppMinimised = false;
  std::function<void()> OnMinimizeApplication;

 private:
  std::vector<TFakeForm*> FTopLevel;
};

// An application without windows: no forms, the screen Screen, never minimised. Each pump of
// window events is counted and runs Hook, when set.
class TWindowlessHost : public TFormsHost {
 public:
  std::vector<TFormRef*> OwnedForms(TFormRef*) override { return {}; }
  TFormRef* MainForm() override { return nullptr; }
  TFormRect ScreenArea() override { return Screen; }
  void MinimizeApplication() override {}
  bool ApplicationMinimized() override { return false; }
  void ProcessMessages() override {
    ++Pumps;
    if (Hook) Hook();
  }

  TFormRect Screen{};
  std::function<void()> Hook;
  int Pumps = 0;
};

inline const char* StateName(TWindowState State) {
  switch (State) {
    case TWindowState::wsNormal:
      return "normal";
    case TWindowState::wsMinimized:
      return "minimise";
    case TWindowState::wsMaximized:
      return "maximise";
  }
  return "?";
}

inline void TFakeForm::SetWindowState(TWindowState State) {
  FState = State;
  FHost.Log.push_back(FName + ":" + StateName(State));
}
inline void TFakeForm::Show() { FHost.Log.push_back(FName + ":show"); }
inline void TFakeForm::BringToFront() { FHost.Log.push_back(FName + ":front"); }

// Installs a host for one test and takes it away again, with the singleton.
class TInstalledHost {
 public:
  explicit TInstalledHost(TFakeHost& Host) { InstallFormsHost(&Host); }
  ~TInstalledHost() {
    InstallFormsHost(nullptr);
    KVFormsUtilShutDown();
  }
};

}  // namespace KVFormsUtil::Testing
