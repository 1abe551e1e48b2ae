#pragma once
// Test support of the edit dialogs: a window without a screen whose user is a script (and the
// window part of such a fake for other dialogs' views), plain controls, a dialog over them for the
// test record of the business object base, and a fixture with the business layer started, the
// headless UI installed and a database open.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KVGeneralBaseForm/KVGeneralBaseFormUnit.h"
#include "KVGeneralBaseForm/TEditDialogView.h"
#include "KVGeneralBaseForm/TKvGeneralBaseEditDialog.h"
#include "KvDbGeneralBaseObjs/KvDbGeneralBaseObjsTestSupport.h"
#include "Platform/Clock.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/RObjRef.h"
#include "UiSeam/UiServices.h"

namespace KVGeneralBaseFormTesting {

using namespace KVGeneralBaseForm;
using KvDbGeneralBaseObjsTesting::TTestEditedRecord;

// A control with every capability; Kind says which it plays.
class TFakeControl : public TComboControl {
 public:
  TFakeControl(TControlKind AKind, std::string AName) : FKind(AKind), Name(std::move(AName)) {}

  TControlKind Kind() const override { return FKind; }
  bool Enabled() const override { return FEnabled; }
  void SetEnabled(bool Value) override { FEnabled = Value; }
  bool ReadOnly() const override { return FReadOnly; }
  void SetReadOnly(bool Value) override { FReadOnly = Value; }
  bool Visible() const override { return FVisible; }
  void SetVisible(bool Value) override { FVisible = Value; }
  bool HasChangeHandler() const override { return static_cast<bool>(FOnChange); }
  void SetChangeHandler(std::function<void()> Handler) override { FOnChange = std::move(Handler); }
  UnicodeString Text() const override { return FText; }
  void SetText(const UnicodeString& Value) override {
    FText = Value;
    if (FOnChange) FOnChange();
  }
  bool Focused() const override { return FFocused; }
  void SelectAll() override { ++SelectAllCalls; }
  int ItemCount() const override { return static_cast<int>(Items.size()); }
  UnicodeString Item(int Index) const override {
    return Items.at(static_cast<std::size_t>(Index)).first;
  }
  int ItemObject(int Index) const override {
    return Items.at(static_cast<std::size_t>(Index)).second;
  }
  int ItemIndex() const override { return FItemIndex; }
  void Clear() override {
    Items.clear();
    FItemIndex = -1;
  }
  void AddItem(const UnicodeString& Text, int Object) override { Items.emplace_back(Text, Object); }
  void SetColor(TComboColor Value) override { Color = Value; }
  int Left() const override { return Rect.Left; }
  int Top() const override { return Rect.Top; }
  int Width() const override { return Rect.Width; }
  int Height() const override { return Rect.Height; }
  void SetLeft(int Value) override { Rect.Left = Value; }
  void SetTop(int Value) override { Rect.Top = Value; }

  // What a user's typing does: the text changes and the change handler runs.
  void UserTypes(const UnicodeString& Value) { SetText(Value); }

  TControlKind FKind;
  std::string Name;
  bool FEnabled = true;
  bool FReadOnly = false;
  bool FVisible = true;
  bool FFocused = false;
  std::function<void()> FOnChange;
  UnicodeString FText;
  std::vector<std::pair<UnicodeString, int>> Items;
  int FItemIndex = -1;
  TComboColor Color = TComboColor::Normal;
  TFormRect Rect{0, 0, 100, 21};
  int SelectAllCalls = 0;
};

// A fake window's place: kept in Rect, which it starts at.
template <class TView>
class TPlacedWindow : public TView {
 public:
  explicit TPlacedWindow(TFormRect ARect) : Rect(ARect) {}

  TFormRect Bounds() const override { return Rect; }
  void SetWidth(int V) override { Rect.Width = V; }
  void SetHeight(int V) override { Rect.Height = V; }
  void SetTop(int V) override { Rect.Top = V; }
  void SetLeft(int V) override { Rect.Left = V; }

  TFormRect Rect;
};

class TFakeView;
using TUserScript = std::function<void(TFakeView&)>;

// A window without a screen. Its modal run shows it (the dialog's show handler), then plays
// the script, in which the "user" types and asks to close; a run whose script never got the
// window closed ends as if it were closed with Cancel.
class TFakeView : public TPlacedWindow<TEditDialogView> {
 public:
  TFakeView() : TPlacedWindow({50, 60, 400, 300}) {}

  TWindowState WindowState() const override { return State; }
  void SetWindowState(TWindowState Value) override { State = Value; }
  int RunModal() override {
    Closed = false;
    Result = mrNone;
    Running = true;
    Dialog->FormShow();
    if (Script) Script(*this);
    Running = false;
    return Closed ? Result : mrCancel;
  }
  void ShowNonModal() override {
    ShownNonModal = true;
    Dialog->FormShow();
  }
  void RemoveMinimizeButton() override { MinimizeButton = false; }
  bool Visible() const override { return ShownNonModal || Running; }
  std::vector<TDialogControl*> Controls() override {
    std::vector<TDialogControl*> Out;
    for (auto& Control : Owned) Out.push_back(Control.get());
    return Out;
  }

  // The user asks to close with AResult; true when the window closed.
  bool UserCloses(int AResult) {
    int Asked = AResult;
    if (!Dialog->EditCloseQuery(Asked)) return false;
    Closed = true;
    Result = Asked;
    return true;
  }
  TFakeControl& Add(TControlKind Kind, const std::string& Name) {
    Owned.push_back(std::make_unique<TFakeControl>(Kind, Name));
    return *Owned.back();
  }
  TFakeControl& Control(const std::string& Name) {
    for (auto& Control : Owned) {
      if (Control->Name == Name) return *Control;
    }
    throw std::runtime_error("no control " + Name);
  }

  TKvGeneralBaseEditDialog* Dialog = nullptr;
  TUserScript Script;
  TWindowState State = TWindowState::wsNormal;
  bool Closed = false;
  int Result = mrNone;
  bool ShownNonModal = false;
  bool Running = false;
  bool MinimizeButton = true;
  std::vector<std::unique_ptr<TFakeControl>> Owned;
};

// The window part of a fake view of a dialog of class TDialog: TView is the dialog's view
// interface, TWindow the fake made from this (which its script is handed). The window has no
// screen: it keeps its place, shows normal, and its modal run shows it (the dialog's show
// handler), then plays the script; a run whose script never got the window closed ends as if
// closed with Cancel.
template <class TView, class TDialog, class TWindow>
class TScriptedWindow : public TPlacedWindow<TView> {
 public:
  using TScript = std::function<void(TWindow&, TDialog&)>;

  TScriptedWindow(TDialog& ADialog, TFormRect ARect)
      : TPlacedWindow<TView>(ARect), Dialog(ADialog) {}

  TWindowState WindowState() const override { return TWindowState::wsNormal; }
  void SetWindowState(TWindowState) override {}
  int RunModal() override {
    Closed = false;
    Running = true;
    Dialog.FormShow();
    if (Script) Script(static_cast<TWindow&>(*this), Dialog);
    Running = false;
    return Closed ? Result : mrCancel;
  }
  void ShowNonModal() override {
    Running = true;
    Dialog.FormShow();
  }
  void RemoveMinimizeButton() override {}
  bool Visible() const override { return Running; }

  // The user asks to close with AResult; true when the window closed.
  bool UserCloses(int AResult) {
    int Asked = AResult;
    if (!Dialog.EditCloseQuery(Asked)) return false;
    Closed = true;
    Result = Asked;
    return true;
  }

  TDialog& Dialog;
  TScript Script;
  bool Running = false;
  bool Closed = false;
  int Result = mrNone;
};

// The script the next dialogs' windows play, and what the dialogs saw.
struct TDialogScripts {
  TUserScript User;
  int ObjectToFormCalls = 0;
  int PreloadCalls = 0;
  std::function<void()> OnPreload;
  std::function<void()> OnObjectToForm;
};

inline TDialogScripts& DialogScripts() {
  static TDialogScripts Scripts;
  return Scripts;
}

// The edit dialog of the test record: its name in an edit, and one of each other control. A
// name "bad" is refused with the error text "X".
class TTestRecordDialog : public TKvGeneralBaseEditDialog {
  KV_CLASS(TTestRecordDialog, TKvGeneralBaseEditDialog)

 public:
  TTestRecordDialog(Platform::TObject* AObject, TKvBaseForm* AOwner)
      : TKvGeneralBaseEditDialog(AObject, AOwner) {
    auto Window = std::make_unique<TFakeView>();
    Window->Dialog = this;
    Window->Script = DialogScripts().User;
    Window->Add(TControlKind::Label, "LblName");
    Window->Add(TControlKind::Edit, "EdtName");
    Window->Add(TControlKind::Memo, "MmoNotes");
    Window->Add(TControlKind::ComboBox, "CmbKind");
    Window->Add(TControlKind::CheckBox, "ChkActive");
    Window->Add(TControlKind::ListBox, "LstOld");
    FWindow = Window.get();
    AttachView(std::move(Window));
  }

  TFakeView& Window() { return *FWindow; }
  // Validates on OK without saving.
  void ExcludeCommit() { FExcludeCommit = true; }
  TTestEditedRecord* Record() { return dynamic_cast<TTestEditedRecord*>(MainObject()); }

  void ObjectToForm() override {
    ++DialogScripts().ObjectToFormCalls;
    if (DialogScripts().OnObjectToForm) DialogScripts().OnObjectToForm();
    if (Record() != nullptr) FWindow->Control("EdtName").SetText(Record()->Name);
  }
  bool FormToObject() override {
    const UnicodeString Name = FWindow->Control("EdtName").Text();
    if (Name == u"bad") {
      FDataEntryErrors = "X";
      return false;
    }
    if (Record() != nullptr) Record()->Name = Bytewell::AnsiString(Name);
    return true;
  }
  void PreloadActivate() override {
    ++DialogScripts().PreloadCalls;
    if (DialogScripts().OnPreload) DialogScripts().OnPreload();
  }

 private:
  TFakeView* FWindow;
};

inline void RegisterTestRecordDialog() {
  KvDbGeneralBaseObjs::RegisterEditDialogClass(
      {"TTestEditDialog", &MakeEditDialog<TTestRecordDialog>});
}

class EditDialogTest : public KvDbGeneralBaseObjsTesting::BusinessBaseTest {
 protected:
  void SetUp() override {
    BusinessBaseTest::SetUp();
    RegisterTestRecordDialog();
    DialogScripts() = {};
    Ui = UiSeam::InstallHeadlessUi();
    Platform::SetClock([this] { return FNow; });
  }
  void TearDown() override {
    DialogScripts() = {};
    KVGeneralBaseFormShutDown();
    Platform::SetClock(nullptr);
    BusinessBaseTest::TearDown();
  }

  // A database with one stored test record named Name; answers its number.
  std::int32_t StoreRecord(Sharevault::TKVMultiUserDBObjectFile& Db, const char* Name) {
    auto* Record = new TTestEditedRecord(nullptr, nullptr);
    Record->Name = Name;
    EXPECT_TRUE(Db.WriteIndexedObject(Record));
    return Record->index();
  }
  static TTestEditedRecord* ReadRecord(Sharevault::TKVMultiUserDBObjectFile& Db, std::int32_t N) {
    return dynamic_cast<TTestEditedRecord*>(Db.ReadFileObjectByIndex(N));
  }
  std::uint16_t StatusOnFile(std::int32_t N) const {
    const std::string Bytes = PlatformTesting::ReadFileBytes(Base() + ".VIX");
    return Sharevault::DecodeRObjRef(reinterpret_cast<const std::uint8_t*>(Bytes.data()) + 24 * N)
        .Status;
  }
  std::vector<UnicodeString> Asked() const { return Ui.Messages->Texts(); }

  UiSeam::THeadlessUi Ui{};
  Platform::TDateTime FNow = Platform::EncodeDate(2026, 12, 16) + 0.5;
};

}  // namespace KVGeneralBaseFormTesting
