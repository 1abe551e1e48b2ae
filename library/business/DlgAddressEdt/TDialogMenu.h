#pragma once
// TDialogMenu: the main menu of the address dialog as its logic keeps it: headers, each with
// its items and their handlers. Applications add their own items to it when they customise the
// dialog (AddMenuItem); the window builds its menu bar from it. GUI thread only. Throws
// nothing itself.

#include <functional>
#include <string>
#include <vector>

namespace DlgAddressEdt {

struct TDialogMenuItem {
  std::string Caption;
  // Empty: an item without a handler.
  std::function<void()> OnClick;
};

struct TDialogMenuHeader {
  std::string Caption;
  std::vector<TDialogMenuItem> Items;
};

class TDialogMenu {
 public:
  // The header captioned AMenuHeader is found or added at the end. Under it an item captioned
  // AMenuItem that is missing is put first with AOnClick; one that is there with a handler
  // makes the call repeat with "Plus" appended to AMenuItem, so a second application's item of
  // the same name is kept apart; one there without a handler is left alone.
  void AddMenuItem(const std::string& AMenuHeader, const std::string& AMenuItem,
                   std::function<void()> AOnClick);

  const std::vector<TDialogMenuHeader>& Headers() const { return FHeaders; }
  // The header captioned ACaption; nullptr when there is none.
  const TDialogMenuHeader* Header(const std::string& ACaption) const;

 private:
  std::vector<TDialogMenuHeader> FHeaders;
};

}  // namespace DlgAddressEdt
