#include "KVFormsUtil/ShowWaitForm.h"

#include "KVFormsUtil/TApplicationFormUtil.h"

namespace KVFormsUtil {

namespace {

TWaitFormEntry& InstalledWaitEntry() {
  // A static inside the function is made on first use, so the entry can be installed even while
  // other files' statics are being set up.
  static TWaitFormEntry Entry;
  return Entry;
}

std::vector<UnicodeString>& RecordedCaptions() {
  static std::vector<UnicodeString> Captions;
  return Captions;
}

// The form of a program without windows: it only keeps its text.
class THeadlessWaitForm : public TWaitFormRef {
 public:
  explicit THeadlessWaitForm(UnicodeString Caption) : FCaption(std::move(Caption)) {}
  UnicodeString Caption() const override { return FCaption; }
  void SetCaption(const UnicodeString& ACaption) override { FCaption = ACaption; }

 private:
  UnicodeString FCaption;
};

}  // namespace

TWaitFormEntry SetWaitFormEntry(TWaitFormEntry Entry) {
  TWaitFormEntry Previous = std::move(InstalledWaitEntry());
  InstalledWaitEntry() = std::move(Entry);
  return Previous;
}

std::unique_ptr<TWaitFormRef> ShowWaitForm(const UnicodeString& ACaption, TFormRef* AOwner) {
  std::unique_ptr<TWaitFormRef> Form;
  if (InstalledWaitEntry()) {
    Form = InstalledWaitEntry()(ACaption, AOwner);
  } else {
    RecordedCaptions().push_back(ACaption);
    Form = std::make_unique<THeadlessWaitForm>(ACaption);
  }
  // The pump comes after the form is made; the other way round, its first paint would have to wait
  // for the caller's long step.
  if (TFormsHost* Host = InstalledFormsHost()) Host->ProcessMessages();
  return Form;
}

const std::vector<UnicodeString>& RecordedWaitForms() { return RecordedCaptions(); }

}  // namespace KVFormsUtil
