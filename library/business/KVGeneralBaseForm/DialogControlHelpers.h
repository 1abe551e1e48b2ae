#pragma once
// Helpers the derived edit dialogs use on their controls: checking a combo box's entry,
// filling a combo box from a configured value list, and changing an edit for a test harness.
// GUI thread only.

#include "KVGeneralBaseForm/TEditDialogView.h"
#include "Rowmill/ArrayTypes.h"

namespace KVGeneralBaseForm {

// For a combo box with a non-blank text: the selected item, or else the item whose text
// matches (ignoring case), is looked up; found, the box turns white and shows that item's
// text; not found, unless the text is "No Details Loaded", the box turns yellow and shows
// "Error". Anything else is left alone.
void CheckComboEntry(TDialogControl* AControl);

// Fills ACombo from a configured value list: every active entry (ConfigEntryIsActive) with
// its position in AArray as its object, then the text AText. ALabel (optional): a label with
// empty text hides both; a label at or below the combo's top is placed left of the combo,
// centred on it. A list that is empty or only "#No Data#" hides both. True when they are
// shown; False without a combo box.
bool LoadComboFromArray(TComboControl* ACombo, const Rowmill::TArrayOfAnsiStrings& AArray,
                        TDialogControl* ALabel, const UnicodeString& AText);

// Changes AEdit's text so its change handler fires: removes TestEditMarker() and what follows
// when the text holds it, else appends it. Raises "TestEditAChange not initialized" while the
// marker is empty.
void TestEditAChange(TDialogControl* AEdit);

}  // namespace KVGeneralBaseForm
