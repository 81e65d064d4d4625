#pragma once

// showSaveFileDialog: a modal dialog that asks where to save a file on the local file system.
// It shows the folder it saves in (its path, an "up" button to its parent, and its
// subfolders and files, in listFolder's order), a name field holding the suggested name,
// and "Cancel" and "Save". A tap on a subfolder opens it; a tap on a file puts its name in
// the field. The answer is the chosen file's path; "Cancel", Escape or a tap outside answer
// none.
//
//   std::optional<std::filesystem::path> path = co_await showSaveFileDialog(context, {
//       .folder = home, .suggestedName = "report.txt", .extension = ".txt",
//       .texts = {.title = tr("save_dialog_title"), .save = tr("save"), ...}});
//
// Saving (the button, or Enter in the field) takes the field's text without the spaces
// around it, with `extension` added when the name does not end with it (letters compared
// without case). A name that is empty, "." or "..", or holds a slash or a NUL, cannot be
// saved (the button is disabled). A name that is a subfolder's opens that folder. A name
// that is an existing file asks first, in a second dialog, whether to replace it (unless
// `confirmReplace` is off): only "Replace" answers that path; its "Cancel" goes back to the
// save dialog. The dialog itself writes nothing.
//
// The texts are the caller's, already in the user's language (the toolkit holds no texts of
// its own).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::toolkit::ui {

class NavigatorState;

struct SaveFileDialogTexts {
  std::string title = "Save as";
  std::string name = "File name";
  std::string save = "Save";
  std::string cancel = "Cancel";
  std::string up = "Up one folder";
  std::string folderUnreadable = "This folder cannot be opened";
  std::string replaceTitle = "Replace the file?";
  // The question about the file of that name.
  std::function<std::string(const std::string& fileName)> replaceQuestion = [](const std::string& fileName) {
    return "\"" + fileName + "\" already exists in this folder. Replacing it overwrites its contents.";
  };
  std::string replace = "Replace";
};

struct SaveFileDialogOptions {
  KeyRef key;
  // The folder shown first; one that is not a folder shows its nearest existing ancestor.
  std::filesystem::path folder;
  std::string suggestedName;
  // Added to a name that lacks it (".txt"); empty adds nothing.
  std::string extension;
  bool confirmReplace = true;
  SaveFileDialogTexts texts;
};

// Keys of the dialog's parts, for tests and tools.
inline constexpr const char* kSaveFileDialogKey = "save-file-dialog";
inline constexpr const char* kSaveFileFolderKey = "save-file-folder";
inline constexpr const char* kSaveFileUpKey = "save-file-up";
inline constexpr const char* kSaveFileNameKey = "save-file-name";
inline constexpr const char* kSaveFileSaveKey = "save-file-save";
inline constexpr const char* kSaveFileCancelKey = "save-file-cancel";
inline constexpr const char* kSaveFileReplaceKey = "save-file-replace";
inline constexpr const char* kSaveFileReplaceConfirmKey = "save-file-replace-ok";
inline constexpr const char* kSaveFileReplaceCancelKey = "save-file-replace-cancel";
// "save-file-entry-<name>": a row of the folder's list.
std::string saveFileEntryKey(const std::string& name);

// The dialog's content as a widget (what showSaveFileDialog shows).
class SaveFileDialog final : public PropsWidget<SaveFileDialog, StatefulWidget, SaveFileDialogOptions> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;
};

// On the root navigator above `context`.
async::Future<std::optional<std::filesystem::path>> showSaveFileDialog(BuildContext& context,
                                                                       SaveFileDialogOptions options);
// On `navigator` itself (a caller outside the tree, which found the navigator).
async::Future<std::optional<std::filesystem::path>> showSaveFileDialog(NavigatorState& navigator,
                                                                       SaveFileDialogOptions options);

}  // namespace korvel::toolkit::ui
