#pragma once

// The save dialog, asynchronous: show() returns at once and the answer comes later, on the
// UI thread, through the callback (never inside show() itself). No nested event loop runs
// while the dialog is open.
//
//   dialogs->show(SaveDialogRequest{.suggestedName = "report.txt"},
//                 [](SaveDialogAnswer answer) { /* chosen, cancelled or error */ });
//
// The Linux program's port is the desktop portal's file dialog (portal_save_dialog.h) where a
// portal runs; elsewhere it is a dialog drawn by our UI toolkit in the program's window
// (toolkit_save_dialog.h), which answers an error (extended error 0xFFFF) only where no
// window shows one. Tests of Windows behaviour use the sim, which they script.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvel::toolkit::async {
class Executor;
}

namespace korvel::platform::win {

namespace sim {
class SimHost;
}

struct FileTypeFilter {
  std::string name;     // "All files"
  std::string pattern;  // "*.*"

  friend bool operator==(const FileTypeFilter&, const FileTypeFilter&) = default;
};

struct SaveDialogRequest {
  std::string suggestedName;  // the name field's starting text
  std::vector<FileTypeFilter> filters{{"All files", "*.*"}};
  std::size_t nameBufferChars = 32768;  // UTF-16 characters the chosen path may take
  bool promptBeforeOverwrite = true;
  bool keepCurrentFolder = true;  // the process's current folder stays as it is
  bool pathMustExist = true;      // the chosen folder must exist

  friend bool operator==(const SaveDialogRequest&, const SaveDialogRequest&) = default;
};

struct SaveDialogAnswer {
  enum class Kind { chosen, cancelled, error };
  Kind kind = Kind::cancelled;
  std::string path;                // the chosen path (UTF-8) when chosen
  std::uint32_t extendedError = 0;  // the dialog's extended error when it failed

  static SaveDialogAnswer chosen(std::string path) { return {Kind::chosen, std::move(path), 0}; }
  static SaveDialogAnswer cancelled() { return {Kind::cancelled, {}, 0}; }
  static SaveDialogAnswer error(std::uint32_t code) { return {Kind::error, {}, code}; }

  friend bool operator==(const SaveDialogAnswer&, const SaveDialogAnswer&) = default;
};

class SaveDialogPort {
 public:
  using AnswerCallback = std::function<void(SaveDialogAnswer)>;

  virtual ~SaveDialogPort() = default;
  // Shows the dialog owned by the thread's active window; onAnswer runs once, later, on
  // the UI thread.
  virtual void show(const SaveDialogRequest& request, AnswerCallback onAnswer) = 0;
};

// The portal's dialog on the session bus (or the bus at busAddress); where no portal runs,
// the toolkit's dialog in the current window, its answers on uiThread.
std::unique_ptr<SaveDialogPort> makeLinuxSaveDialogPort(toolkit::async::Executor& uiThread,
                                                        const std::string& busAddress = {});
// Over the host's SimSaveDialogs facet (sim_save_dialog.h).
std::unique_ptr<SaveDialogPort> makeSimSaveDialogPort(sim::SimHost& host);

}  // namespace korvel::platform::win
