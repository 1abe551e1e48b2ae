#pragma once
// Test support of the business object base: a form that records what is done to it, the
// dialog class that makes it, stored business classes with and without a form, and a fixture
// with the business layer started and a database in a scratch folder.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Keepsake/ClassRegister.h"
#include "Keepsake/LiveObjects.h"
#include "KvDbGeneralBaseObjs/KvDbGeneralBaseObjsUnit.h"
#include "KvDbGeneralBaseObjs/TEditDialogClass.h"
#include "KvDbGeneralBaseObjs/TKvDbBase.h"
#include "Sharevault/SharevaultTestSupport.h"

namespace KvDbGeneralBaseObjsTesting {

using KvDbGeneralBaseObjs::TFormRect;
using KvDbGeneralBaseObjs::TKvBaseForm;
using KvDbGeneralBaseObjs::TKvDbBase;
using KvDbGeneralBaseObjs::TWindowState;

class TFakeForm;

// What happened to the fake forms of one test, and how the next ones behave.
struct TFakeForms {
  std::vector<std::string> Events;
  int Made = 0;
  int Freed = 0;
  // The run of a form; it confirms when unset.
  std::function<bool(TFakeForm&)> OnExecute;
  std::function<void(TFakeForm&)> OnShowNonModal;
};

inline TFakeForms& FakeForms() {
  static TFakeForms Forms;
  return Forms;
}

inline const char* StateName(TWindowState State) {
  switch (State) {
    case TWindowState::wsNormal:
      return "normal";
    case TWindowState::wsMinimized:
      return "minimised";
    case TWindowState::wsMaximized:
      return "maximised";
  }
  return "?";
}

// A form that logs every call into FakeForms().Events as "<name> <call>", and, as a real
// dialog does, drops itself from its object when it is freed.
class TFakeForm : public TKvBaseForm {
 public:
  TFakeForm(TKvDbBase* AObject, TKvBaseForm* AOwner, bool APreload)
      : Object(AObject),
        Owner(AOwner),
        Preload(APreload),
        Name("form" + std::to_string(++FakeForms().Made)) {
    Log(APreload ? "made preload" : "made");
  }
  ~TFakeForm() override {
    Log("freed");
    ++FakeForms().Freed;
    if (Object != nullptr && Keepsake::IsLiveObject(Object)) Object->DropForm(this);
  }

  std::string FormClassName() const override { return "TTestEditDialog"; }
  TWindowState WindowState() const override { return State; }
  void SetWindowState(TWindowState AState) override {
    State = AState;
    Log(std::string("state ") + StateName(AState));
  }
  TFormRect Bounds() const override { return Rect; }
  void SetWidth(int V) override { Rect.Width = V, Log("width " + std::to_string(V)); }
  void SetHeight(int V) override { Rect.Height = V, Log("height " + std::to_string(V)); }
  void SetTop(int V) override { Rect.Top = V, Log("top " + std::to_string(V)); }
  void SetLeft(int V) override { Rect.Left = V, Log("left " + std::to_string(V)); }
  bool ShownModally() const override { return Running; }
  void SetDataEntryCodes(std::uint32_t Codes) override { DataEntryCodes = Codes; }
  bool FormReadOnly() const override { return ReadOnly; }
  void SetFormReadOnly(bool Value) override { ReadOnly = Value; }
  void SetDbLink(Sharevault::TKVMultiUserDBObjectFile* Db) override { DbLink = Db; }
  bool Execute() override {
    Log("run");
    Running = true;
    struct TStop {
      bool& Flag;
      ~TStop() { Flag = false; }
    } Stop{Running};
    return FakeForms().OnExecute ? FakeForms().OnExecute(*this) : true;
  }
  void ShowNonModal() override {
    Log("show");
    if (FakeForms().OnShowNonModal) FakeForms().OnShowNonModal(*this);
  }
  void LogFormMessage(const Bytewell::AnsiString& Text) noexcept override {
    Log("log " + Text.ToStdString());
  }

  void Log(const std::string& What) const { FakeForms().Events.push_back(Name + " " + What); }

  TKvDbBase* Object;
  TKvBaseForm* Owner;
  bool Preload;
  std::string Name;
  TWindowState State = TWindowState::wsNormal;
  TFormRect Rect{10, 20, 300, 200};
  bool Running = false;
  bool ReadOnly = false;
  std::uint32_t DataEntryCodes = 0;
  Sharevault::TKVMultiUserDBObjectFile* DbLink = nullptr;
};

inline void RegisterFakeDialogClass() {
  KvDbGeneralBaseObjs::RegisterEditDialogClass(
      {"TTestEditDialog", [](TKvDbBase* Object, TKvBaseForm* Owner, bool Preload) {
         return std::make_unique<TFakeForm>(Object, Owner, Preload);
       }});
}

// A stored business object whose form is the fake dialog class, with a name and a number.
class TTestEditedRecord : public TKvDbBase {
  KV_PERSISTENT_CLASS(TTestEditedRecord, TKvDbBase)

 public:
  TTestEditedRecord(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
      : TKvDbBase(IntOwnerList, IntOwner) {}
  KvDbGeneralBaseObjs::TEditDialogClassRef EditDialogClass() override {
    return KvDbGeneralBaseObjs::FindEditDialogClass("TTestEditDialog");
  }
  void Store(Platform::TStream& S) override {
    TKvDbBase::Store(S);
    WriteStrmString(S, Name);
  }
  void Load(Platform::TStream& S) override {
    TKvDbBase::Load(S);
    Name = ReadStrmAnsiString(S);
  }

  Bytewell::AnsiString Name;
};

// The business layer started as an application starts it, with a database in a scratch
// folder (opened by the tests that need one).
class BusinessBaseTest : public SharevaultTesting::SharevaultTest {
 protected:
  void SetUp() override {
    KvDbGeneralBaseObjs::KvDbGeneralBaseObjsStartUp();
    SharevaultTest::SetUp();
    Keepsake::RegPersistentClasses({TKvDbBase::ClassRef(), TTestEditedRecord::ClassRef()});
    RegisterFakeDialogClass();
    FakeForms() = {};
  }
  void TearDown() override {
    FakeForms() = {};
    KvDbGeneralBaseObjs::ClearEditDialogClasses();
    SharevaultTest::TearDown();
  }
};

}  // namespace KvDbGeneralBaseObjsTesting
