/*
 * Lets tests run the city dialog without a screen. The fixture registers a factory that gives each
 * new dialog a window whose fields, lists and button states are plain members. The dialog writes
 * to them through the view interface, and the test's script reads them and acts as the user. The
 * script must be set before the dialog is created, because the factory copies it at that moment.
 * Table entries are written through the fixture's database and can be read back through a second
 * one.
 */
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
#include "KVGeneralBaseForm/KVGeneralBaseFormTestSupport.h"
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

// Declared ahead because the script type names the window, and the window's base in turn works
// with scripts.
class TFakeCityView;
using TCityScript = std::function<void(TFakeCityView&, TDlgCityEntry&)>;

// A window without a screen (see TScriptedWindow) with the city dialog's fields and lists.
class TFakeCityView
    : public KVGeneralBaseFormTesting::TScriptedWindow<TCityEntryView, TDlgCityEntry,
                                                       TFakeCityView> {
 public:
  explicit TFakeCityView(TDlgCityEntry& ADialog) : TScriptedWindow(ADialog, {0, 0, 400, 300}) {}

  // The window offers no controls to the base form; what a test needs to see is kept in the
  // members below.
  std::vector<KVGeneralBaseForm::TDialogControl*> Controls() override { return {}; }

  // The field's value is the index, so the enumeration must run from 0 to 3 in the order that Type
  // fills: city, postcode, state, country.
  UnicodeString FieldText(TCityField F) const override { return Fields[static_cast<int>(F)]; }
  void SetFieldText(TCityField F, const UnicodeString& Text) override {
    Fields[static_cast<int>(F)] = Text;
  }
  void SetNames(const std::vector<UnicodeString>& ANames) override {
    Names = ANames;
    // A new list has nothing selected, so a selection has to be set after the names and not
    // before.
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
    // The texts go straight into the fields and the dialog is not told; a script calls the
    // dialog's own handler if one is needed.
    Fields[0] = AnsiString(City);
    Fields[1] = AnsiString(Zip);
    Fields[2] = AnsiString(State);
    Fields[3] = AnsiString(Country);
  }
  std::vector<std::string> NameTexts() const {
    std::vector<std::string> Out;
    for (const UnicodeString& Name : Names) Out.push_back(AnsiString(Name).ToStdString());
    return Out;
  }
  std::string Text(TCityField F) const { return AnsiString(FieldText(F)).ToStdString(); }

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
};

inline TCityScript& CityScript() {
  // One script is shared by the whole program, also when several source files include this header.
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
      // The window gets its own copy, so a script set later applies to the next dialog and not to
      // this one.
      View->Script = CityScript();
      return View;
    });
  }
  void TearDown() override {
    // The script may hold references to locals of the finished test, so it is dropped together
    // with the registration before the base fixture is taken down.
    CityScript() = nullptr;
    DlgCity::RegisterCityEntryDialog(nullptr);
    KVGeneralBaseForm::KVGeneralBaseFormShutDown();
    BusinessRecordsTest::TearDown();
  }

  // A stored city table with the entries given (city, postcode, state, country each).
  TCoreAddressObj* StoreTable(const std::vector<std::vector<const char*>>& Entries) {
    auto* Table = new TCoreAddressObj(nullptr, nullptr);
    // The table is written first, so it has its number in the database before entries are
    // inserted.
    EXPECT_TRUE(Db->WriteIndexedObject(Table));
    for (const auto& E : Entries) Table->InsertEntry(E[0], E[1], E[2], E[3], 0);
    return Table;
  }
  // The entries of the table as a second reader finds them on file.
  std::vector<std::string> EntriesOnFile(std::int32_t TableNumber) const {
    // A separate database object is opened so that the result shows the file and not the objects
    // that Db has in memory.
    auto Reader = OpenDb(Sharevault::DbOpenReadWrite);
    auto* Table = dynamic_cast<TCoreAddressObj*>(Reader->ReadFileObjectByIndex(TableNumber));
    std::vector<std::string> Out;
    // A number that is missing or belongs to another type gives an empty list, the same as a table
    // without entries.
    for (int I = 0; Table != nullptr && I < Table->CityList()->Count(); ++I) {
      Out.push_back(AnsiString(Table->CityList()->Get(I)).ToStdString());
    }
    return Out;
  }

  UiSeam::THeadlessUi Ui{};
};

}  // namespace DlgCityTesting
