#pragma once
// The business layer's message box, with the redirect a program without a screen assigns, and
// the mandatory software level of this software.
//
// DbMessageDlg shows its question through the UI seam's message box (UiSeam/MessageBox.h)
// and answers the code of the button chosen (1 OK, 2 Cancel, 6 Yes, 7 No). While
// DbMessageDlgRedirect is assigned, the text goes to it instead, nothing is shown, and the
// answer is 1 whatever buttons were offered: a Yes/No question then reads as neither Yes nor
// No. A program that runs without a screen and opens databases whose mandatory level is
// older than its own must therefore suppress the mandatory check rather than rely on the
// redirect to agree.
//
// Threads: GUI thread only. Throws what the message box or the redirect throws.

#include <cstdint>
#include <functional>

#include "Bytewell/AnsiString.h"
#include "Platform/PlatformText.h"
#include "UiSeam/MessageBox.h"

namespace KvDbGeneralBaseObjs {

using TDbMessageDlgRedirect = std::function<void(const Bytewell::AnsiString& AMessage)>;

// Unassigned (empty) at start; nothing in the library assigns it.
TDbMessageDlgRedirect& DbMessageDlgRedirect();

// The mandatory update level of this software, compared at log-on with the level the
// database records. 21509 at start.
std::uint16_t& MandatorySoftwareLevel();
inline constexpr std::uint16_t DefaultMandatorySoftwareLevel = 21509;

// Shows AMsg (centred, under the application's title) and answers the button's code; with the
// redirect assigned, hands it the text as bytes (UTF-8) and answers 1. AHelpCtx is carried
// for callers and not used.
int DbMessageDlg(const Platform::UnicodeString& AMsg, UiSeam::TMsgDlgType ADlgType,
                 UiSeam::TMsgDlgButtons AButtons, int AHelpCtx);

}  // namespace KvDbGeneralBaseObjs
