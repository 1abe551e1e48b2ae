#pragma once
// ShowTimedMessage: the database's message procedure (caption, text, seconds to show). It hands
// the message, as byte text, to the entry that the window unit installs (BusinessWidgets makes
// a timed message window that closes itself); with no entry installed, as in a program or
// test without windows, the message is only recorded, so nothing ever blocks.
//
// GUI thread only; no locks. The entry's exceptions pass through.

#include <functional>
#include <vector>

#include "Bytewell/AnsiString.h"
#include "Platform/PlatformText.h"

namespace KVDlgMessageDlg {

using Bytewell::AnsiString;
using Platform::UnicodeString;

// Makes and shows one timed message window; the window frees itself when it closes.
using TTimedMessageEntry = std::function<void(const AnsiString& ACaption,
                                              const AnsiString& AMessage, int AShowForSeconds)>;

// Installs the entry (an empty function removes it); answers the one installed before.
TTimedMessageEntry SetTimedMessageEntry(TTimedMessageEntry Entry);

// The texts are carried as UTF-8 bytes, so that no character is lost on the way to the window.
void ShowTimedMessage(const UnicodeString& ACaption, const UnicodeString& AMessage,
                      int AShowForSeconds);

// What ShowTimedMessage recorded while no entry was installed, oldest first.
struct TRecordedMessage {
  AnsiString Caption;
  AnsiString Message;
  int Seconds = 0;
};
const std::vector<TRecordedMessage>& RecordedTimedMessages();
void ClearRecordedTimedMessages();

}  // namespace KVDlgMessageDlg
