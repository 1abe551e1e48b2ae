#include "DlgAddressEdt/TDialogMenu.h"

#include <algorithm>

namespace DlgAddressEdt {

const TDialogMenuHeader* TDialogMenu::Header(const std::string& ACaption) const {
  for (const TDialogMenuHeader& H : FHeaders) {
    if (H.Caption == ACaption) return &H;
  }
  return nullptr;
}

void TDialogMenu::AddMenuItem(const std::string& AMenuHeader, const std::string& AMenuItem,
                              std::function<void()> AOnClick) {
  auto HeaderAt = std::find_if(FHeaders.begin(), FHeaders.end(), [&](const TDialogMenuHeader& H) {
    return H.Caption == AMenuHeader;
  });
  if (HeaderAt == FHeaders.end()) {
    FHeaders.push_back({AMenuHeader, {}});
    HeaderAt = FHeaders.end() - 1;
  }
  // The caption grows by "Plus" for each handled item of that name already there; a loop, not
  // a recursion, so that no number of repeats can run out of stack.
  std::string Caption = AMenuItem;
  std::vector<TDialogMenuItem>& Items = HeaderAt->Items;
  for (;;) {
    auto ItemAt = std::find_if(Items.begin(), Items.end(),
                               [&](const TDialogMenuItem& I) { return I.Caption == Caption; });
    if (ItemAt == Items.end()) {
      Items.insert(Items.begin(), {Caption, std::move(AOnClick)});
      return;
    }
    if (!ItemAt->OnClick) return;
    Caption += "Plus";
  }
}

}  // namespace DlgAddressEdt
