// The address dialog's search as the user types: the similar addresses in the grid, the best
// row, the buttons that take an existing street or address, the match panel's flash, and the
// typed texts written back in their normal form with the caret where the user expects it.

#include <algorithm>
#include <exception>

#include "DlgAddressEdt/AddressDialogText.h"
#include "DlgAddressEdt/TDlgEditAddress.h"
#include "KVDbGeneralObj/TAddressDb.h"
#include "KVDbGeneralObj/TKVDbAddressOnly.h"
#include "Platform/Exception.h"
#include "Rowmill/ArrayTypes.h"
#include "Sharevault/IndexRef.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "UiSeam/GridModel.h"
#include "UiSeam/KvArrayToTMSGridUtils.h"

namespace DlgAddressEdt {

using KVDbGeneralObj::TKVDbAddressOnly;
using namespace Detail;

namespace {

// The most characters of a completed street name selected after the caret.
constexpr int MaxCompletion = 99;
// The grid's cell margin on each side.
constexpr int GridCellMargin = 5;

// These are the controls whose caret is read before the search. For another sender, such as the
// suburb box, or for none, the caret stays -1 and no typed blank is looked for.
bool IsTypedInto(TAddressControl Which) {
  return Which == TAddressControl::EdtUnitStreetNo || Which == TAddressControl::EdtStreetName ||
         Which == TAddressControl::EdtAddressLocationName ||
         Which == TAddressControl::CmbxStreetAve;
}

bool EndsWithBlank(const UnicodeString& Text) { return !Text.empty() && Text.back() == u' '; }

bool StartsWithFolded(const UnicodeString& Text, const UnicodeString& Prefix) {
  return Text.size() >= Prefix.size() &&
         Platform::SameText(std::u16string_view(Text).substr(0, Prefix.size()), Prefix);
}

// Clears the flag when the scope ends, and then tells the dialog the sender changed.
class TAddressChangeScope {
 public:
  // Holds the flag by reference, so the flag has to outlive the scope. Copying is ruled out below
  // because a second destructor would clear the flag early and call AOnEnd twice.
  TAddressChangeScope(bool& AFlag, std::function<void()> AOnEnd)
      : FFlag(AFlag), FOnEnd(std::move(AOnEnd)) {
    FFlag = true;
  }
  ~TAddressChangeScope() {
    // Cleared before the callback, so whatever the callback sets off finds the guard already down.
    FFlag = false;
    FOnEnd();
  }
  TAddressChangeScope(const TAddressChangeScope&) = delete;
  TAddressChangeScope& operator=(const TAddressChangeScope&) = delete;

 private:
  bool& FFlag;
  std::function<void()> FOnEnd;
};

}  // namespace

void TDlgEditAddress::EdtAddressChange(std::optional<TAddressControl> Sender) {
  // Writing the normal forms back raises change events of its own; the flag makes those nested
  // calls return here instead of searching again without end.
  if (FInAddressChange || Address() == nullptr || AddressDb() == nullptr) return;
  // While either edit still holds its sample text there is nothing to search for. The comparison
  // is exact, so one changed character lets the search run.
  if (Text(TAddressControl::EdtStreetName) == UnicodeString(u"Insert Street Name") ||
      Text(TAddressControl::EdtUnitStreetNo) == UnicodeString(u"Eg. Flat 5 46")) {
    return;
  }
  // Declared outside the try so that it ends after the handler: the sender's change is reported
  // once the texts are final, and also when the search failed. Without a sender nothing is
  // reported.
  TAddressChangeScope Scope(FInAddressChange, [this, Sender] {
    if (Sender) ControlChanged(FWindow->Control(*Sender));
  });
  try {
    SearchAndShow(Sender);
  } catch (const std::exception&) {
    // A failing search never disturbs typing: the search controls go instead.
    HideSearchControls();
  }
}

void TDlgEditAddress::HideSearchControls() {
  for (TAddressControl Which :
       {TAddressControl::BtnThisStreet, TAddressControl::BtnThisAddress,
        TAddressControl::BtnShowAddressLists, TAddressControl::AdvGrdSimilarAddress}) {
    FWindow->SetShown(Which, false);
  }
  SetAddressFlash(false);
}

// Takes in the typed texts and the caret first, because the write-back further down replaces them.
// Then it searches, fills the grid, decides the buttons, rewrites the three edits and finally
// brings the layout in line.
void TDlgEditAddress::SearchAndShow(std::optional<TAddressControl> Sender) {
  const UnicodeString TypedName = Text(TAddressControl::EdtStreetName);
  AnsiString Name = UpperTrimmed(TypedName);
  AnsiString Type = Ansi(Text(TAddressControl::CmbxStreetAve));
  AnsiString Number = Ansi(Platform::Trim(Text(TAddressControl::EdtUnitStreetNo)));
  int Caret = -1;
  bool BlankBeforeCaret = false;
  UnicodeString SenderText;
  if (Sender && IsTypedInto(*Sender)) {
    SenderText = Text(*Sender);
    // Clamped because the caret serves as an index and a length below; a caret of 7 reported for a
    // text of 5 characters counts as 5.
    Caret = std::clamp(FWindow->CaretPosition(*Sender), 0, static_cast<int>(SenderText.size()));
    BlankBeforeCaret = Caret > 0 && SenderText[static_cast<std::size_t>(Caret - 1)] == u' ';
  }

  SetAddressFlash(false);
  const UnicodeString Suburb = Text(TAddressControl::CmbxSuburbPostCode);
  AnsiString Line;
  int MatchChars = 0;
  int Best = 0;
  Rowmill::TTwoDArrayOfAnsiString Rows;
  Rowmill::TArrayofInteger Numbers;
  // Number, Name and Type are read again after the call, so whatever they hold then is what the
  // edits get back.
  const bool EqualFound = AddressDb()->SearchAddresses(
      Sharevault::idx0, 0, Line, Number, Name, Type, MatchChars, Best, Rows, Numbers, Ansi(Suburb));

  UiSeam::GridModel& Grid = FWindow->SimilarGrid();
  {
    UiSeam::TGridUpdate Update(Grid);
    UiSeam::ArrayToTMSGrid(&Grid, Rows);
    Grid.AutoSizeColumns(2 * GridCellMargin);
    UiSeam::FitColumns(&Grid, 3, 0);
  }
  // Keeps the record number of each grid row under the same index. The row lookups below rely on
  // this, so it has to be refreshed whenever the grid is filled.
  FGridNumbers.assign(Numbers.begin(), Numbers.end());
  FWindow->BringGridToFront();
  if (Best >= 0 && Best < Rows.Length()) FWindow->SelectGridRow(Best);

  // The match runs past the street name into the type: this street exists.
  const bool StreetExists = MatchChars > Name.Length() + 2;
  // Hidden only when nothing is left to take: the street matches and a suburb is filled in. With
  // "MAIN" the match must exceed 4 + 2, so 7 characters count as an existing street and 6 do not.
  FWindow->SetShown(TAddressControl::BtnThisStreet, !(StreetExists && !Suburb.empty()));
  const bool OfferAddress = StreetExists && IsNewAddress();
  FWindow->SetShown(TAddressControl::BtnThisAddress, OfferAddress);
  if (OfferAddress && EqualFound) SetAddressFlash(true);
  // A new address gets its grid back with each search, even after the user hid it; for a stored
  // address the grid stays as the user left it.
  if (!FWindow->Shown(TAddressControl::AdvGrdSimilarAddress) && IsNewAddress()) {
    FWindow->SetShown(TAddressControl::AdvGrdSimilarAddress, true);
  }

  // The typed name is the beginning of the best row's street: the rest is offered, selected,
  // so that further typing replaces it.
  UnicodeString NameText = Name;
  int NameStart = static_cast<int>(NameText.size());
  int NameSelected = 0;
  const bool InName = Sender == TAddressControl::EdtStreetName;
  // Completes only when the caret stands at the end of the name and the whole name matched. Typing
  // "MAI" with 3 matching characters and a best row "MAIN" gives the text "MAIN", start 3, and 1
  // character selected. A caret in the middle, or a blank at the end, gives no completion.
  if (InName && Caret == MatchChars && Caret == static_cast<int>(NameText.size()) && Best >= 0 &&
      Best < Rows.Length() && Rows[Best].Length() > 0) {
    const UnicodeString Street = Rows[Best][0];
    if (Street.size() > NameText.size() && StartsWithFolded(Street, NameText)) {
      NameText = Street;
      NameStart = Caret;
      NameSelected = std::min(MaxCompletion, static_cast<int>(Street.size()) - Caret);
    }
  }
  if (InName && NameSelected == 0) {
    // The trim took away the blank just typed, and without it a second word could not be started.
    // "HIGH " with the caret at 5 comes down to "HIGH" and is written back as "HIGH " with the
    // caret at 5 again.
    if (BlankBeforeCaret) {
      NameText = Platform::TrimRight(NameText.substr(0, static_cast<std::size_t>(Caret))) + u" ";
      NameStart = static_cast<int>(NameText.size());
    } else {
      // Trimmed leading blanks can leave the text shorter than the old caret: " MAIN" with the
      // caret at 5 becomes "MAIN" with the caret at 4.
      NameStart = std::min(Caret, static_cast<int>(NameText.size()));
    }
  }
  // The edit being typed into is always rewritten, since its caret and selection need setting even
  // when the text is unchanged. From another sender it is touched only if the text differs.
  if (InName || NameText != TypedName) {
    FWindow->SetEditText(TAddressControl::EdtStreetName, NameText, NameStart, NameSelected);
  }

  UnicodeString NumberText = Number;
  if (Sender == TAddressControl::EdtUnitStreetNo) {
    // Keeps a blank typed at the very end, which the trim removed, so that "5 " can go on to "5
    // 46".
    if (EndsWithBlank(SenderText) && Caret == static_cast<int>(SenderText.size())) {
      NumberText += u" ";
    }
    FWindow->SetEditText(TAddressControl::EdtUnitStreetNo, NumberText,
                         std::min(Caret, static_cast<int>(NumberText.size())), 0);
  } else if (NumberText != Text(TAddressControl::EdtUnitStreetNo)) {
    FWindow->SetEditText(TAddressControl::EdtUnitStreetNo, NumberText,
                         static_cast<int>(NumberText.size()), 0);
  }

  UnicodeString TypeText = Type;
  if (Sender == TAddressControl::CmbxStreetAve) {
    if (EndsWithBlank(SenderText)) TypeText += u" ";
    const int TypeCaret =
        Caret <= static_cast<int>(TypeText.size()) ? Caret : static_cast<int>(TypeText.size());
    FWindow->SetEditText(TAddressControl::CmbxStreetAve, TypeText, TypeCaret, 0);
  } else if (TypeText != Text(TAddressControl::CmbxStreetAve)) {
    FWindow->SetEditText(TAddressControl::CmbxStreetAve, TypeText,
                         static_cast<int>(TypeText.size()), 0);
  }

  // Has to follow the button decisions above, because it hides some of those buttons again for a
  // read-only form or a hidden grid.
  ToggleSimilarAddresses();
  SizeNotesMemo();
}

// Fits the buttons and the caption to the grid's present visibility without changing the grid
// itself, so callers show or hide the grid first.
void TDlgEditAddress::ToggleSimilarAddresses() {
  if (Address() == nullptr) return;
  const bool GridShown = FWindow->Shown(TAddressControl::AdvGrdSimilarAddress);
  if (FormReadOnly()) {
    for (TAddressControl Which : {TAddressControl::BtnThisAddress, TAddressControl::BtnThisStreet,
                                  TAddressControl::PnlAddressFlash, TAddressControl::CancelBtn,
                                  TAddressControl::BtnEraseAddress}) {
      FWindow->SetShown(Which, false);
    }
  } else if (!IsNewAddress()) {
    FWindow->SetShown(TAddressControl::PnlAddressFlash, true);
    FWindow->SetShown(TAddressControl::BtnShowAddressLists, true);
    FWindow->SetCaption(TAddressControl::BtnShowAddressLists,
                        GridShown ? u"Hide Search" : u"Similar Addresses");
  } else {
    // For a new address the button exists only while the grid is shown, so its caption can only
    // offer hiding; the next search brings the grid back.
    FWindow->SetShown(TAddressControl::PnlAddressFlash, true);
    FWindow->SetShown(TAddressControl::BtnShowAddressLists, GridShown);
    FWindow->SetCaption(TAddressControl::BtnShowAddressLists, u"Hide Search");
  }
  // Can only hide the button, never show it: taking a street needs a visible grid to choose from.
  if (FWindow->Shown(TAddressControl::BtnThisStreet)) {
    FWindow->SetShown(TAddressControl::BtnThisStreet, GridShown);
  }
}

// Sets state, colour and timer together so they cannot drift apart. Switching off leaves the
// panel's visibility alone.
void TDlgEditAddress::SetAddressFlash(bool AOn) {
  FFlashing = AOn;
  FFlashLime = AOn;
  if (AOn) FWindow->SetShown(TAddressControl::PnlAddressFlash, true);
  FWindow->SetFlashLime(AOn);
  FWindow->SetFlashTimer(AOn);
}

void TDlgEditAddress::FlashTimer() {
  FFlashLime = !FFlashLime;
  FWindow->SetFlashLime(FFlashLime);
}

// Gives -1 when the selection has no record number behind it, as after a search without results;
// callers must test for that before indexing FGridNumbers.
int TDlgEditAddress::SelectedGridRow() {
  const int Row = FWindow->SimilarGrid().Selection().Top;
  return Row >= 0 && Row < static_cast<int>(FGridNumbers.size()) ? Row : -1;
}

void TDlgEditAddress::BtnThisStreetClick() {
  const int Row = SelectedGridRow();
  if (Row < 0) return;
  const UiSeam::GridModel& Grid = FWindow->SimilarGrid();
  {
    // One search once all three are in, not one per edit.
    const bool Old = FInAddressChange;
    // The guard also protects the row being copied: a search started by the first edit would
    // refill the grid before the type and suburb cells are read.
    FInAddressChange = true;
    try {
      const UnicodeString Street = Platform::Trim(Grid.Cell(0, Row));
      FWindow->SetEditText(TAddressControl::EdtStreetName, Street, static_cast<int>(Street.size()),
                           0);
      const UnicodeString Type = Platform::Trim(Grid.Cell(1, Row));
      FWindow->SetEditText(TAddressControl::CmbxStreetAve, Type, static_cast<int>(Type.size()), 0);
      if (auto* Suburb = FWindow->Control(TAddressControl::CmbxSuburbPostCode)) {
        Suburb->SetText(Platform::Trim(Grid.Cell(2, Row)));
      }
    } catch (...) {
      FInAddressChange = Old;
      throw;
    }
    // Puts back the earlier value instead of false, so an outer guard survives. It must happen
    // before the search below, which would otherwise return at once.
    FInAddressChange = Old;
  }
  EdtAddressChange(std::nullopt);
}

void TDlgEditAddress::BtnThisAddressClick() {
  const int Row = SelectedGridRow();
  // Read before the street is taken, because that runs a search which refills FGridNumbers. 0
  // stands for no row.
  const std::int32_t Chosen = Row >= 0 ? FGridNumbers[static_cast<std::size_t>(Row)] : 0;
  BtnThisStreetClick();
  auto* Existing = Chosen > 0
                       ? dynamic_cast<TKVDbAddressOnly*>(DbLink()->ReadFileObjectByIndex(Chosen))
                       : nullptr;
  if (Existing == nullptr) throw Platform::Exception("No Address Found");
  {
    const bool Old = FInAddressChange;
    FInAddressChange = true;
    const UnicodeString Number = Existing->StrNo();
    FWindow->SetEditText(TAddressControl::EdtUnitStreetNo, Number, static_cast<int>(Number.size()),
                         0);
    FInAddressChange = Old;
  }
  // The exclusion below follows what the address holds after this call, not the record passed in,
  // so the two steps must keep this order and both come before closing.
  Address()->SetUseExistingAddressObject(Existing);
  // The person takes the chosen address when it is stored; storing this one as well would
  // only leave a duplicate behind.
  FExcludeCommit = Address()->UseExistingAddressObject() != nullptr;
  FWindow->CloseWith(KVGeneralBaseForm::mrOk);
}

void TDlgEditAddress::BtnShowAddressListsClick() {
  const bool Show = !FWindow->Shown(TAddressControl::AdvGrdSimilarAddress);
  // Set before the search, whose last step reads the grid's visibility to choose the button's
  // caption.
  FWindow->SetShown(TAddressControl::AdvGrdSimilarAddress, Show);
  if (Show) {
    EdtAddressChange(std::nullopt);
  } else {
    ToggleSimilarAddresses();
  }
}

// Choosing a row by hand offers both buttons, whatever the last search decided; the next search
// decides anew.
void TDlgEditAddress::AdvGrdSimilarAddressClickCell(int /*ACol*/, int /*ARow*/) {
  FWindow->SetShown(TAddressControl::BtnThisStreet, true);
  FWindow->SetShown(TAddressControl::BtnThisAddress, true);
  SetAddressFlash(false);
}

void TDlgEditAddress::AdvGrdSimilarAddressDblClickCell(int /*ACol*/, int ARow) {
  if (ARow <= 0 || FormReadOnly() || ARow >= static_cast<int>(FGridNumbers.size())) return;
  // A record of another kind, or none, gives null here, and the double click then does nothing.
  auto* Row = dynamic_cast<KvDbGeneralBaseObjs::TKvDbBase*>(
      DbLink()->ReadFileObjectByIndex(FGridNumbers[static_cast<std::size_t>(ARow)]));
  if (Row != nullptr) Row->EditObject(true, nullptr, nullptr, 4);
}

}  // namespace DlgAddressEdt
