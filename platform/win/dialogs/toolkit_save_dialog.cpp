/*
 * Opens the toolkit's save dialog and turns its outcome into a SaveDialogAnswer. A call to show()
 * finds the root navigator, gathers the start folder, extension and translated texts, opens the
 * dialog there and leaves a handler that maps an error, a dismissal or a path to the answer. The
 * last folder sits behind a shared pointer held by the port and those handlers, so a later dialog
 * starts where an earlier one ended.
 */
#include "platform/win/dialogs/toolkit_save_dialog.h"

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <optional>

#include "lib/log/log.h"
#include "lib/text/utf16.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/pickers/save_file_dialog.h"
#include "platform/win/dialogs/portal_save_dialog.h"

namespace korvel::platform::win {

namespace {

namespace fs = std::filesystem;
namespace ui = toolkit::ui;

// The outermost navigator of the current window's tree (the app's root navigator), found
// breadth first; null when there is no window or no navigator in it.
ui::NavigatorState* rootNavigator() {
  ui::WidgetsBinding* binding = ui::WidgetsBinding::current();
  if (binding == nullptr || binding->rootElement() == nullptr) return nullptr;
  // First in, first out gives level order: a navigator at depth 2 is found before one at depth 5,
  // whichever branch each is in.
  std::deque<ui::Element*> next{binding->rootElement()};
  while (!next.empty()) {
    ui::Element* element = next.front();
    next.pop_front();
    // An element whose state is no navigator fails the cast; an unmounted navigator is passed
    // over, and its children are still searched.
    if (auto* navigator = dynamic_cast<ui::NavigatorState*>(element->stateBase()); navigator && navigator->mounted()) {
      return navigator;
    }
    element->visitChildren([&](ui::Element& child) { next.push_back(&child); });
  }
  return nullptr;
}

// ".txt" of "*.txt"; nothing for "*.*", "*" or a pattern of several parts.
std::string extensionOf(const std::vector<FileTypeFilter>& filters) {
  if (filters.empty()) return {};
  const std::string& pattern = filters.front().pattern;
  if (pattern.size() < 3 || pattern.compare(0, 2, "*.") != 0) return {};
  const std::string extension = pattern.substr(1);
  // Dots are allowed, so "*.tar.gz" gives ".tar.gz", while "*.txt;*.md" is cut to ".txt;*.md" and
  // refused for its semicolon.
  if (extension.find_first_of("*?;[]/ ", 1) != std::string::npos) return {};
  return extension;
}

ui::SaveFileDialogTexts textsAbove(ui::NavigatorState& navigator) {
  std::shared_ptr<const toolkit::l10n::Localizations> texts = ui::Localizations::maybeOf(navigator.context());
  ui::SaveFileDialogTexts dialog;
  // With no translations above the navigator, the dialog keeps the default texts of
  // SaveFileDialogTexts.
  if (!texts) return dialog;
  dialog.title = texts->tr(kSaveDialogTitleText);
  dialog.name = texts->tr(kSaveDialogNameText);
  dialog.save = texts->tr(kSaveDialogSaveText);
  dialog.cancel = texts->tr(kSaveDialogCancelText);
  dialog.up = texts->tr(kSaveDialogUpText);
  dialog.folderUnreadable = texts->tr(kSaveDialogUnreadableText);
  dialog.replaceTitle = texts->tr(kSaveDialogReplaceTitleText);
  // Holds the translations by shared pointer, because the question is put together once a file
  // name is known, after this function has returned.
  dialog.replaceQuestion = [texts](const std::string& fileName) {
    return texts->tr(kSaveDialogReplaceBodyText, {{"name", fileName}});
  };
  dialog.replace = texts->tr(kSaveDialogReplaceText);
  return dialog;
}

fs::path homeFolder() {
  const char* home = std::getenv("HOME");
  // An unset, empty or relative HOME falls back to the root folder, so the result is an absolute
  // path.
  return home != nullptr && *home == '/' ? fs::path(home) : fs::path("/");
}

class ToolkitSaveDialogPort final : public SaveDialogPort {
 public:
  explicit ToolkitSaveDialogPort(toolkit::async::Executor& uiThread) : _uiThread(uiThread) {}

  void show(const SaveDialogRequest& request, AnswerCallback onAnswer) override {
    ui::NavigatorState* navigator = rootNavigator();
    if (navigator == nullptr) {
      log::error("dialogs", "no window shows a navigator: the save dialog cannot open");
      _uiThread.post([onAnswer = std::move(onAnswer)] { onAnswer(SaveDialogAnswer::error(kSaveDialogUnavailable)); });
      return;
    }
    auto answer = ui::showSaveFileDialog(*navigator, {.folder = _lastFolder->empty() ? homeFolder() : *_lastFolder,
                                                      .suggestedName = request.suggestedName,
                                                      .extension = extensionOf(request.filters),
                                                      .confirmReplace = request.promptBeforeOverwrite,
                                                      .texts = textsAbove(*navigator)});
    // The handler takes along what it needs of the request and the port, as it may run after
    // show() has returned.
    answer.onComplete([lastFolder = _lastFolder, buffer = request.nameBufferChars, onAnswer = std::move(onAnswer)](
                          const toolkit::async::Future<std::optional<fs::path>>& done) {
      if (done.hasError()) {
        onAnswer(SaveDialogAnswer::error(kSaveDialogUnavailable));
        return;
      }
      const std::optional<fs::path>& chosen = done.value();
      if (!chosen) {
        onAnswer(SaveDialogAnswer::cancelled());
        return;
      }
      std::string path = chosen->string();
      // Counted in UTF-16 units, and the path must be strictly shorter than the buffer: with 260,
      // a path of 259 units passes and one of 260 is an error.
      if (text::utf16Length(path) >= buffer) {
        onAnswer(SaveDialogAnswer::error(kSaveDialogBufferTooSmall));
        return;
      }
      *lastFolder = chosen->parent_path();
      // Reached with an accepted path only, so a cancelled or too long choice leaves the
      // remembered folder as it was.
      onAnswer(SaveDialogAnswer::chosen(std::move(path)));
    });
  }

 private:
  toolkit::async::Executor& _uiThread;
  // Shared with the open dialogs' answers, which may come after the port went.
  std::shared_ptr<fs::path> _lastFolder = std::make_shared<fs::path>();
};

}  // namespace

std::unique_ptr<SaveDialogPort> makeToolkitSaveDialogPort(toolkit::async::Executor& uiThread) {
  return std::make_unique<ToolkitSaveDialogPort>(uiThread);
}

}  // namespace korvel::platform::win
