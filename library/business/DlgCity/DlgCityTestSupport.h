#pragma once
// Test support of the city dialog: a window without a screen whose user is a script, and a
// fixture with the person and address unit started, the dialog registered over that window and
// a stored city table.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DlgCity/TDlgCityEntry.h"
#include "KVDbGeneralObj/KVDbGeneralObjTestSupport.h"
#include "KVDbGeneralObj/TCoreAddressObj.h"
#include "KVGeneralBaseForm/KVGeneralBaseFormUnit.h"
#include "Keepsake/TPFClass.h"
#include "UiSeam/UiServices.h"

namespace DlgCityTesting {

using Bytewell::AnsiString;
using DlgCity::TCityEntryView;
using DlgCity::TCityField;
using DlgCity::TDlgCityEntry;
using KVDbGeneralObj::TCoreAddressObj;
using Platform::UnicodeString;

class TFakeCityView;
using TCityScript = std::function<void(TFakeCityView&, TDlgCityEntry&)>;

// A window without a screen. Its modal run shows it, then plays the script; a run whose script
// never got the window closed ends as if closed with Cancel.
class TFakeCityView : public TCityEntryView {
 public:
  explicit TFakeCityView(TDlgCityEntry& ADialog) : Dialog(ADialog) {}

  KVGeneralBaseForm::TWindowState WindowState() const override {
    return KVGeneralBaseForm::TWindowState::wsNormal;
  }
  void SetWindowState(KVGeneralBaseForm::TWindowState) override {}
  KVGeneralBaseForm::TFormRect Bounds() const override { return {0, 0, 400, 300}; }
  void SetWidth(int) override {}
  void SetHeight(int) override {}
  void SetTop(int) override {}
  void SetLeft(int) override {}
  int RunModal() override {
    Closed = false;
    Shown = true;
    Dialog.FormShow();
    if (Script) Script(*this, Dialog);
    Shown = false;
    return Closed ? Result : KVGeneralBaseForm::mrCancel;
  }
  void ShowNonModal() override {
    Shown = true;
    Dialog.FormShow();
  }
  void RemoveMinimizeButton() override {}
  bool Visible() const override { return Shown; }
  std::vector<KVGeneralBaseForm::TDialogControl*> Controls() override { return {}; }

  UnicodeString FieldText(TCityField F) const override { return Fields[static_cast<int>(F)]; }
  void SetFieldText(TCityField F, const UnicodeString& Text) override {
    Fields[static_cast<int>(F)] = Text;
  }
  void SetNames(const std::vector<UnicodeString>& ANames) override {
    Names = ANames;
    Selected = -1;
  }
  int NameIndex() const override { return Selected; }
  void SetNameIndex(int Index) override { Selected = Index; }
  void SetNamesEnabled(bool Value) override { NamesEnabled = Value; }
  void SetExtractCaption(const UnicodeString& Value) override { ExtractCaption = Value; }
  void SetExtractEnabled(bool Value) override { ExtractEnabled = Value; }
  void SetInsertEnabled(bool Value) override { InsertEnabled = Value; }
  void SetNewEnabled(bool Value) override { NewEnabled = Value; }
  void SetDeleteState(bool Visible, bool Enabled) override {
    DeleteVisible = Visible;
    DeleteEnabled = Enabled;
  }
  void SetCaption(const UnicodeString& Value) override { Caption = Value; }
  void ShowInstructions(const UnicodeString& Text) override {
    Instructions = Text;
    InstructionsVisible = true;
  }

  // The user types the four texts.
  void Type(const char* City, const char* Zip, const char* State, const char* Country) {
    Fields[0] = AnsiString(City);
    Fields[1] = AnsiString(Zip);
    Fields[2] = AnsiString(State);
    Fields[3] = AnsiString(Country);
  }
  bool UserCloses(int AResult) {
    int Asked = AResult;
    if (!Dialog.EditCloseQuery(Asked)) return false;
    Closed = true;
    Result = Asked;
    return true;
  }
  std::vector<std::string> NameTexts() const {
    std::vector<std::string> Out;
    for (const UnicodeString& Name : Names) Out.push_back(AnsiString(Name).ToStdString());
    return Out;
  }
  std::string Text(TCityField F) const { return AnsiString(FieldText(F)).ToStdString(); }

  TDlgCityEntry& Dialog;
  TCityScript Script;
  UnicodeString Fields[4];
  std::vector<UnicodeString> Names;
  int Selected = -1;
  bool NamesEnabled = true;
  UnicodeString ExtractCaption = u"Extract";
  bool ExtractEnabled = true;
  bool InsertEnabled = true;
  bool NewEnabled = true;
  bool DeleteVisible = false;
  bool DeleteEnabled = false;
  UnicodeString Caption = u"Dialog";
  UnicodeString Instructions;
  bool InstructionsVisible = false;
  bool Shown = false;
  bool Closed = false;
  int Result = KVGeneralBaseForm::mrNone;
};

inline TCityScript& CityScript() {
  static TCityScript Script;
  return Script;
}

class CityDialogTest : public KVDbGeneralObjTesting::BusinessRecordsTest {
 protected:
  void SetUp() override {
    BusinessRecordsTest::SetUp();
    Ui = UiSeam::InstallHeadlessUi();
    CityScript() = nullptr;
    DlgCity::RegisterCityEntryDialog([](TDlgCityEntry& Dialog, KvDbGeneralBaseObjs::TKvBaseForm*) {
      auto View = std::make_unique<TFakeCityView>(Dialog);
      View->Script = CityScript();
      return View;
    });
  }
  void TearDown() override {
    CityScript() = nullptr;
    DlgCity::RegisterCityEntryDialog(nullptr);
    KVGeneralBaseForm::KVGeneralBaseFormShutDown();
    BusinessRecordsTest::TearDown();
  }

  // A stored city table with the entries given (city, postcode, state, country each).
  TCoreAddressObj* StoreTable(const std::vector<std::vector<const char*>>& Entries) {
    auto* Table = new TCoreAddressObj(nullptr, nullptr);
    EXPECT_TRUE(Db->WriteIndexedObject(Table));
    for (const auto& E : Entries) Table->InsertEntry(E[0], E[1], E[2], E[3], 0);
    return Table;
  }
  // The entries of the table as a second reader finds them on file.
  std::vector<std::string> EntriesOnFile(std::int32_t TableNumber) const {
    auto Reader = OpenDb(Sharevault::DbOpenReadWrite);
    auto* Table = dynamic_cast<TCoreAddressObj*>(Reader->ReadFileObjectByIndex(TableNumber));
    std::vector<std::string> Out;
    for (int I = 0; Table != nullptr && I < Table->CityList()->Count(); ++I) {
      Out.push_back(AnsiString(Table->CityList()->Get(I)).ToStdString());
    }
    return Out;
  }

  UiSeam::THeadlessUi Ui{};
};

}  // namespace DlgCityTesting
