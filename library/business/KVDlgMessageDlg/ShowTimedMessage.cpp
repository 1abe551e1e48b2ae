/*
 * Converts the caption and text to UTF-8 and passes them to the installed entry, or appends them
 * to a list when there is none, both being function-local statics that are built on first use.
 */
#include "KVDlgMessageDlg/ShowTimedMessage.h"

#include <string>
#include <string_view>

namespace KVDlgMessageDlg {

namespace {

TTimedMessageEntry& InstalledEntry() {
  static TTimedMessageEntry Entry;
  return Entry;
}

std::vector<TRecordedMessage>& Recorded() {
  static std::vector<TRecordedMessage> Messages;
  return Messages;
}

AnsiString Utf8Bytes(const UnicodeString& Text) {
  const std::string Bytes = Platform::UnicodeToUtf8(Text);
  return AnsiString(std::string_view(Bytes));
}

}  // namespace

TTimedMessageEntry SetTimedMessageEntry(TTimedMessageEntry Entry) {
  // The old entry is moved out before the new one is assigned, which would otherwise destroy it.
  TTimedMessageEntry Previous = std::move(InstalledEntry());
  InstalledEntry() = std::move(Entry);
  return Previous;
}

void ShowTimedMessage(const UnicodeString& ACaption, const UnicodeString& AMessage,
                      int AShowForSeconds) {
  const AnsiString Caption = Utf8Bytes(ACaption);
  const AnsiString Message = Utf8Bytes(AMessage);
  // An empty std::function tests false here; calling it would throw.
  if (InstalledEntry()) {
    InstalledEntry()(Caption, Message, AShowForSeconds);
  } else {
    Recorded().push_back({Caption, Message, AShowForSeconds});
  }
}

// The reference is to the live list, so later messages appear in it and clearing empties it.
const std::vector<TRecordedMessage>& RecordedTimedMessages() { return Recorded(); }

void ClearRecordedTimedMessages() { Recorded().clear(); }

}  // namespace KVDlgMessageDlg
