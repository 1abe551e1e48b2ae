#pragma once
// What the edit dialog's logic (TKvGeneralBaseEditDialog) needs of its window, without naming a
// window library: the window's placement and modal run, and its input controls by kind. The
// widget unit implements it over a Qt dialog (BusinessWidgets' TQtEditDialogView); tests use a
// fake window whose "user" is a script.
//
// The window calls back into its dialog at four points, and only there:
//   - when it is shown: TKvGeneralBaseEditDialog::FormShow;
//   - when it is asked to close with a result: EditCloseQuery, which may refuse (the window
//     then stays open) and may turn the result into Cancel;
//   - when a key goes down in it: EditKeyDown, which may swallow the key;
//   - when handling one of its events fails: WindowEventFailed.
//
// Ownership: the dialog owns its window; the window owns its control adapters, which stay
// valid while the window lives. Threads: GUI thread only. What the calls throw is the
// window's.

#include <functional>
#include <vector>

#include "KVFormsUtil/TFormsHost.h"
#include "KVLibVCL/TControl.h"
#include "Platform/PlatformText.h"

namespace KVGeneralBaseForm {

using KVFormsUtil::TFormRect;
using KVFormsUtil::TWindowState;
using Platform::UnicodeString;

// Modal results.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;

enum class TControlKind { Edit, Memo, ListBox, CheckBox, ComboBox, Label, Other };

// One control of the window.
class TDialogControl : public KVLibVCL::TControl {
 public:
  virtual TControlKind Kind() const = 0;
  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool Value) = 0;
  // Memos only: the user may read but not change the text.
  virtual bool ReadOnly() const = 0;
  virtual void SetReadOnly(bool Value) = 0;
  virtual bool Visible() const = 0;
  virtual void SetVisible(bool Value) = 0;
  // Edits, combo boxes and memos: the handler called when the user changes the text.
  virtual bool HasChangeHandler() const = 0;
  virtual void SetChangeHandler(std::function<void()> Handler) = 0;
  // The text of an edit, memo, combo box or label.
  virtual UnicodeString Text() const = 0;
  // Setting the text of an edit or memo fires its change handler, as a user's change does.
  virtual void SetText(const UnicodeString& Value) = 0;
  virtual bool Focused() const = 0;
  virtual void SelectAll() = 0;
};

enum class TComboColor { Normal, White, Yellow };

class TComboControl : public TDialogControl {
 public:
  virtual int ItemCount() const = 0;
  virtual UnicodeString Item(int Index) const = 0;
  virtual int ItemObject(int Index) const = 0;
  // -1 when no item is selected.
  virtual int ItemIndex() const = 0;
  virtual void Clear() = 0;
  virtual void AddItem(const UnicodeString& Text, int Object) = 0;
  virtual void SetColor(TComboColor Color) = 0;
};

enum TShiftFlag : unsigned { ssShift = 1, ssCtrl = 2, ssAlt = 4 };
using TShiftState = unsigned;

class TEditDialogView {
 public:
  virtual ~TEditDialogView() = default;

  virtual TWindowState WindowState() const = 0;
  virtual void SetWindowState(TWindowState State) = 0;
  virtual TFormRect Bounds() const = 0;
  virtual void SetWidth(int Width) = 0;
  virtual void SetHeight(int Height) = 0;
  virtual void SetTop(int Top) = 0;
  virtual void SetLeft(int Left) = 0;

  // Shows the window modally and runs until it closes; answers the modal result it closed with.
  virtual int RunModal() = 0;
  virtual void ShowNonModal() = 0;
  virtual void RemoveMinimizeButton() = 0;
  // True while the window is shown.
  virtual bool Visible() const = 0;

  // Every control of the window, in creation order.
  virtual std::vector<TDialogControl*> Controls() = 0;
};

}  // namespace KVGeneralBaseForm
