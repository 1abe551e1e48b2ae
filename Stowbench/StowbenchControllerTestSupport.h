#pragma once
// The controller's tests: a main window that records what the controller shows and answers
// the number prompt from a script, and a test fixture with the headless UI services and a
// database made by the engine.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformTesting/TempDir.h"
#include "Sharevault/SharevaultTestSupport.h"
#include "Stowbench/Fixture/StowbenchFixture.h"
#include "Stowbench/StowbenchTestSupport.h"
#include "Stowbench/TPackDatabase.h"
#include "Stowbench/TRegisterListRepair.h"
#include "Stowbench/TStowbenchController.h"
#include "Stowbench/TStowbenchView.h"
#include "UiSeam/Progress.h"
#include "UiSeam/UiServices.h"

namespace StowbenchTesting {

// A progress display that records into the view and runs the view's hook at each position,
// where a test plays a click that arrives while the work runs.
class TViewProgress : public UiSeam::RecordingProgress {
 public:
  explicit TViewProgress(std::function<void()> Hook, int& Started, int& Finished)
      : FHook(std::move(Hook)), FStarted(Started), FFinished(Finished) {}
  void Start(const Platform::UnicodeString& Text, std::int64_t Total) override {
    ++FStarted;
    UiSeam::RecordingProgress::Start(Text, Total);
  }
  void Position(std::int64_t Value) override {
    if (FHook) FHook();
    UiSeam::RecordingProgress::Position(Value);
  }
  void Finish() override {
    ++FFinished;
    UiSeam::RecordingProgress::Finish();
  }

 private:
  std::function<void()> FHook;
  int& FStarted;
  int& FFinished;
};

class TRecordingView : public Stowbench::TStowbenchView {
 public:
  Stowbench::TFormPlace Place() override { return FPlace; }
  void SetPlace(const Stowbench::TFormPlace& Place) override { FPlace = Place; }
  void UseFirstStartSize() override { Steps.push_back("first start size"); }
  void SetPanelVisible(bool Visible) override {
    PanelVisible = Visible;
    Steps.push_back(Visible ? "panel shown" : "panel hidden");
  }
  void SetDataMemoVisible(bool Visible) override {
    DataMemoVisible = Visible;
    Steps.push_back(Visible ? "data shown" : "data hidden");
  }
  void ShowReader(const Stowbench::TStowbenchReader& Reader) override {
    Steps.push_back("reader shown");
    DataLines = U8(Reader.DataLines());
    IndexLines = U8(Reader.IndexLines());
    Label = U8(Reader.PrimeIndexLabel());
  }
  std::unique_ptr<UiSeam::Progress> NewProgress() override {
    return std::make_unique<TViewProgress>(ProgressHook, ProgressStarted, ProgressFinished);
  }
  bool AskNumber(const Platform::UnicodeString& Caption, const Platform::UnicodeString& Label_,
                 Platform::UnicodeString& Entry) override {
    Prompts.push_back(U8(Caption) + " / " + U8(Label_));
    if (Numbers.empty() || !Numbers.front()) {
      if (!Numbers.empty()) Numbers.pop_front();
      return false;
    }
    Entry = Platform::Utf8ToUnicode(*Numbers.front());
    Numbers.pop_front();
    return true;
  }
  void ShowAllocTable(const Stowbench::TAllocTableView& Table) override { Tables.push_back(Table); }
  void ShowObjectText(const Stowbench::TObjectTextView& View) override {
    TextViews.push_back(View);
  }
  void ShowObjectData(const Stowbench::TObjectAtLocation& Object) override {
    Objects.push_back(Object);
  }
  // The tools' dialogs play what the test scripts; without a script they are cancelled.
  bool ExecutePack(Stowbench::TPackDatabase& Pack) override {
    Steps.push_back("pack dialog");
    return OnPack ? OnPack(Pack) : false;
  }
  bool ExecuteRegisterRepair(Stowbench::TRegisterListRepair& Repair) override {
    Steps.push_back("repair dialog");
    return OnRepair ? OnRepair(Repair) : false;
  }

  Stowbench::TFormPlace FPlace{1, 2, 3, 4};
  bool PanelVisible = true;
  bool DataMemoVisible = true;
  std::vector<std::string> Steps;
  std::vector<std::string> DataLines;
  std::vector<std::string> IndexLines;
  std::string Label;
  std::function<void()> ProgressHook;
  int ProgressStarted = 0;
  int ProgressFinished = 0;
  // Answers of the number prompt: an entry, or std::nullopt for Cancel.
  std::deque<std::optional<std::string>> Numbers;
  std::vector<std::string> Prompts;
  std::vector<Stowbench::TAllocTableView> Tables;
  std::vector<Stowbench::TObjectTextView> TextViews;
  std::vector<Stowbench::TObjectAtLocation> Objects;
  std::function<bool(Stowbench::TPackDatabase&)> OnPack;
  std::function<bool(Stowbench::TRegisterListRepair&)> OnRepair;
};

// Objects in three block sizes (30, 100 and 300-byte payloads), the second and fifth deleted.
inline const std::vector<std::size_t>& FixtureSizes() {
  static const std::vector<std::size_t> Sizes = {10, 50, 200, 20, 80, 250};
  return Sizes;
}

class StowbenchControllerTest : public SharevaultTesting::SharevaultTest {
 protected:
  void SetUp() override {
    SharevaultTesting::SharevaultTest::SetUp();
    StowbenchFixture::RegisterFixtureClasses();
    Ui = UiSeam::InstallHeadlessUi();
  }
  // An engine-made database at Base() ("db" in the scratch folder).
  std::vector<StowbenchFixture::TFixtureObject> MakeDatabase() {
    return StowbenchFixture::MakeDatabase(Base(), FixtureSizes(), {1, 4});
  }
  // Opens the database at Base() through the controller's open dialog.
  void OpenThroughDialog() {
    Ui.Files->Answer(Platform::Utf8ToUnicode(Base() + ".VDB"));
    Controller.BtnOpenDbClick();
  }
  // The message texts shown, in order.
  std::vector<std::string> Messages() const { return U8(Ui.Messages->Texts()); }

  UiSeam::THeadlessUi Ui{};
  TRecordingView View;
  Stowbench::TStowbenchController Controller{View};
};

}  // namespace StowbenchTesting
