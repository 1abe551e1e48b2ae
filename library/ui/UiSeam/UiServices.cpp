#include "UiSeam/UiServices.h"

#include "Platform/DebugOutput.h"

namespace UiSeam {

namespace {

std::unique_ptr<UiServices>& Current() {
  static std::unique_ptr<UiServices> Services;
  return Services;
}

struct THeadlessRecord {
  std::unique_ptr<UiServices> Services = std::make_unique<UiServices>();
  THeadlessUi Observers{};
};

THeadlessRecord MakeHeadless() {
  THeadlessRecord Made;
  UiServices& S = *Made.Services;
  auto Messages = std::make_unique<ScriptedMessageBox>();
  auto Files = std::make_unique<ScriptedFileDialogs>();
  auto Store = std::make_unique<MemorySettings>();
  auto Cursor = std::make_unique<CountingBusyCursor>();
  auto Pump = std::make_unique<CountingEventPump>();
  auto Clip = std::make_unique<MemoryClipboard>();
  auto Editor = std::make_unique<RecordingEditorLauncher>();
  // Taken before the moves below, after which get() on these locals would give null. The objects
  // stay where they are on the heap, so the pointers remain good in the record.
  Made.Observers = {Messages.get(), Files.get(), Store.get(), Cursor.get(),
                    Pump.get(),     Clip.get(),  Editor.get()};
  S.Messages = std::move(Messages);
  S.Files = std::move(Files);
  S.Store = std::move(Store);
  S.Cursor = std::move(Cursor);
  S.Pump = std::move(Pump);
  S.Clip = std::move(Clip);
  S.Editor = std::move(Editor);
  return Made;
}

void ShowText(const UnicodeString& Text) {
  UiServices& S = Ui();
  // A record may have no message box; the text is then dropped and the caller carries on.
  if (S.Messages) S.Messages->Show(S.ApplicationTitle, Text, mtError, {mbOK});
}

}  // namespace

UiServices& Ui() {
  std::unique_ptr<UiServices>& Services = Current();
  // Also runs after ReplaceUi was given null, so the reference returned here has a record behind
  // it.
  if (!Services) Services = MakeHeadless().Services;
  return *Services;
}

std::unique_ptr<UiServices> ReplaceUi(std::unique_ptr<UiServices> Services) {
  std::unique_ptr<UiServices> Old = std::move(Current());
  Current() = std::move(Services);
  return Old;
}

THeadlessUi InstallHeadlessUi() {
  THeadlessRecord Made = MakeHeadless();
  // The replaced record is dropped here and its services with it, so observers from an earlier
  // install must not be used any more.
  ReplaceUi(std::move(Made.Services));
  return Made.Observers;
}

UnicodeString CurrentExceptionText() {
  try {
    // Rethrows the exception being handled to learn its type; with none in flight this would end
    // the program.
    throw;
  } catch (const std::exception& E) {
    return Platform::Utf8ToUnicode(E.what());
  } catch (...) {
    return u"Unknown exception";
  }
}

void ShowException(const std::exception& E) { ShowText(Platform::Utf8ToUnicode(E.what())); }

bool runGuarded(const std::function<void()>& Action) noexcept {
  try {
    Action();
    return true;
  } catch (...) {
    // Showing the message can throw too, and an exception leaving a noexcept function would end
    // the program.
    try {
      ShowText(CurrentExceptionText());
    } catch (...) {
      // The message box itself failed: the one place left to say so is the debug output.
      Platform::OutputDebugString(u"runGuarded: an exception could not be shown");
    }
    return false;
  }
}

}  // namespace UiSeam
