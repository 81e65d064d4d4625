#pragma once

// The save dialog drawn by our own UI toolkit, for a desktop where no portal runs: a modal
// dialog (showSaveFileDialog) on the root navigator of the window whose UI is current on
// the UI thread (WidgetsBinding::current(): the program's one window, where the app draws).
// Its texts are the app's, in the user's language, read from the translations above that
// navigator.
//
//   auto dialogs = makeToolkitSaveDialogPort(uiThread);
//   dialogs->show({.suggestedName = "report.txt", .filters = {{"Text", "*.txt"}}}, onAnswer);
//
// It opens in the folder the last answer was saved in, else the home folder. The first
// filter's extension ("*.txt" -> ".txt") is added to a name without it; promptBeforeOverwrite
// asks before an existing file is chosen. A chosen path longer than the request's name
// buffer is error 0x3003; no window with a navigator to show the dialog in is error 0xFFFF.
// The answer comes from the UI thread's loop, never inside show().

#include <memory>

#include "platform/win/dialogs/save_dialog_port.h"

namespace korvel::platform::win {

// The app's translation keys of the dialog's texts.
inline constexpr const char* kSaveDialogTitleText = "save_dialog_title";
inline constexpr const char* kSaveDialogNameText = "save_dialog_name";
inline constexpr const char* kSaveDialogSaveText = "save";
inline constexpr const char* kSaveDialogCancelText = "cancel";
inline constexpr const char* kSaveDialogUpText = "save_dialog_up";
inline constexpr const char* kSaveDialogUnreadableText = "save_dialog_folder_unreadable";
inline constexpr const char* kSaveDialogReplaceTitleText = "save_dialog_replace_title";
inline constexpr const char* kSaveDialogReplaceBodyText = "save_dialog_replace_body";  // {name}
inline constexpr const char* kSaveDialogReplaceText = "save_dialog_replace";

std::unique_ptr<SaveDialogPort> makeToolkitSaveDialogPort(toolkit::async::Executor& uiThread);

}  // namespace korvel::platform::win
