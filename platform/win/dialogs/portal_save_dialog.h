#pragma once

// The save dialog of the desktop portal (org.freedesktop.portal.FileChooser on the session
// bus): SaveFile opens the desktop's own file dialog, in which the user picks the folder and
// name; the portal's request object answers later with the chosen file's URI. Everything
// runs asynchronously on the UI thread, which runs Qt's event loop: no call waits for the
// user.
//
//   auto dialogs = makePortalSaveDialogPort(uiThread, "");    // none when no portal runs
//
// Response 0 with a local file is the chosen path; 1 and 2 (the user cancelled, or the dialog
// ended otherwise) are cancelled; a call the portal refuses, or an answer that is no local
// file, is error 0xFFFF. A path longer than the request's name buffer is error 0x3003, as
// the system dialog reports a buffer too small.

#include <memory>
#include <string>

#include "platform/win/dialogs/save_dialog_port.h"

namespace korvel::platform::win {

inline constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
inline constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
inline constexpr const char* kFileChooserInterface = "org.freedesktop.portal.FileChooser";
inline constexpr const char* kPortalRequestInterface = "org.freedesktop.portal.Request";
inline constexpr std::uint32_t kSaveDialogUnavailable = 0xFFFF;
inline constexpr std::uint32_t kSaveDialogBufferTooSmall = 0x3003;

// The session bus when `busAddress` is empty, else the bus at that address; none when the bus
// cannot be reached or the portal's name neither has an owner nor can be started there.
std::unique_ptr<SaveDialogPort> makePortalSaveDialogPort(toolkit::async::Executor& uiThread,
                                                         const std::string& busAddress);

}  // namespace korvel::platform::win
