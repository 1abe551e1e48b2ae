#include "UiWidgets/QtProgress.h"

#include <algorithm>

#include "UiWidgets/QtText.h"

namespace UiWidgets {

namespace {

// The dialog's range: fine enough for a smooth bar, whatever the total.
constexpr int Steps = 1000;

}  // namespace

QtProgress::~QtProgress() = default;

void QtProgress::Start(const Platform::UnicodeString& Text, std::int64_t Total) {
  FTotal = std::max<std::int64_t>(Total, 1);
  FDialog = std::make_unique<QProgressDialog>(ToQString(Text), QStringLiteral("Cancel"), 0, Steps,
                                              FParent.data());
  FDialog->setWindowModality(Qt::ApplicationModal);
  FDialog->setMinimumDuration(0);
  FDialog->setAutoClose(false);
  FDialog->setAutoReset(false);
  FDialog->setValue(0);
}

void QtProgress::Position(std::int64_t Value) {
  if (!FDialog) return;
  const std::int64_t Clamped = std::clamp<std::int64_t>(Value, 0, FTotal);
  FDialog->setValue(static_cast<int>(Clamped * Steps / FTotal));
}

bool QtProgress::StopAsked() { return FDialog && FDialog->wasCanceled(); }

void QtProgress::Finish() { FDialog.reset(); }

}  // namespace UiWidgets
