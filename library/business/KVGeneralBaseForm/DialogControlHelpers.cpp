/*
 * Works on dialog controls through their interfaces and keeps no state here; the one shared value
 * is the test marker, which lives with the forms log. An entry is checked against the items the
 * box holds at that moment, so the list has to be filled before the check.
 */
#include "KVGeneralBaseForm/DialogControlHelpers.h"

#include "KVGeneralBaseForm/FormsLog.h"
#include "KVLibVCL/PlaceControlLeftOf.h"
#include "KvDbGeneralBaseObjs/ConfigEntryIsActive.h"
#include "Platform/Exception.h"

namespace KVGeneralBaseForm {

namespace {

bool IsBlank(const UnicodeString& Text) {
  for (char16_t C : Text) {
    // Everything up to U+0020 counts as blank, tabs and line ends included; a no-break space
    // (U+00A0) does not.
    if (C > u' ') return false;
  }
  return true;
}

int FindItem(const TComboControl& Combo, const UnicodeString& Text) {
  // A selection wins without comparing texts, so a different typed text is later replaced by the
  // selected item's.
  if (Combo.ItemIndex() >= 0) return Combo.ItemIndex();
  for (int I = 0; I < Combo.ItemCount(); ++I) {
    if (Platform::SameText(Combo.Item(I), Text)) return I;
  }
  return -1;
}

}  // namespace

void CheckComboEntry(TDialogControl* AControl) {
  auto* Combo = dynamic_cast<TComboControl*>(AControl);
  if (Combo == nullptr || Combo->Kind() != TControlKind::ComboBox) return;
  const UnicodeString Text = Combo->Text();
  if (IsBlank(Text)) return;
  const int Found = FindItem(*Combo, Text);
  if (Found >= 0) {
    Combo->SetColor(TComboColor::White);
    Combo->SetText(Combo->Item(Found));
  } else if (Text != u"No Details Loaded") {
    Combo->SetColor(TComboColor::Yellow);
    Combo->SetText(u"Error");
  }
}

bool LoadComboFromArray(TComboControl* ACombo, const Rowmill::TArrayOfAnsiStrings& AArray,
                        TDialogControl* ALabel, const UnicodeString& AText) {
  if (ACombo == nullptr) return false;
  bool Show = true;
  if (ALabel != nullptr) {
    if (ALabel->Text().empty()) {
      Show = false;
    } else if (ALabel->Top() >= ACombo->Top()) {
      // Right edge and vertical centre: a combo at left 100, top 50, height 21 gives 95 and 60.
      KVLibVCL::PlaceControlLeftOf(ALabel, ACombo->Left() - 5,
                                   ACombo->Top() + ACombo->Height() / 2);
    }
  }
  // The length is tested first, so AArray[0] is never read from an empty list.
  if (Show) Show = AArray.Length() > 0 && !(AArray.Length() == 1 && AArray[0] == "#No Data#");
  if (Show) {
    ACombo->Clear();
    for (int I = 0; I < AArray.Length(); ++I) {
      if (KvDbGeneralBaseObjs::ConfigEntryIsActive(AArray[I])) ACombo->AddItem(AArray[I], I);
    }
    ACombo->SetText(AText);
  }
  ACombo->SetVisible(Show);
  if (ALabel != nullptr) ALabel->SetVisible(Show);
  return Show;
}

void TestEditAChange(TDialogControl* AEdit) {
  const UnicodeString Marker = TestEditMarker().ASString();
  // An empty marker would be found at position 0 and the edit's whole text cut away.
  if (Marker.empty()) throw Platform::Exception("TestEditAChange not initialized");
  if (AEdit == nullptr) return;
  const UnicodeString Text = AEdit->Text();
  const std::size_t At = Text.find(Marker);
  AEdit->SetText(At != UnicodeString::npos ? Text.substr(0, At) : Text + Marker);
}

}  // namespace KVGeneralBaseForm
