/*
 * Runs the save dialog against a real temporary folder, built before each test and removed after
 * it. Tests type names, tap rows and buttons, and then compare the future's answer with a path
 * under that folder. Because the dialog writes nothing, the folder stays as it was built, and one
 * test can open several dialogs over it in turn. The folder listing behind the dialog is also
 * checked directly.
 */
#include "platform/toolkit/ui/widgets/pickers/save_file_dialog.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/ui/widgets/pickers/folder_listing.h"
#include "platform/toolkit/ui/widgets/pickers/tests/picker_test_app.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::toolkit::ui {
namespace {

namespace fs = std::filesystem;
using picker_testing::key;
using Answer = async::Future<std::optional<fs::path>>;

// A folder of its own: "docs/" (with "inner/"), ".hidden", "Beta.txt", "alpha.txt".
class SaveFileDialogTest : public picker_testing::PickerApp {
 protected:
  // mkdtemp replaces the X's in place with a unique ending, so it needs the writable buffer of a
  // string, and the folder is taken from that string only afterwards. Each stream is a temporary
  // that closes at the end of its statement, so the contents are on disk before a test starts.
  SaveFileDialogTest() {
    std::string base = (fs::temp_directory_path() / "korvel-save-dialog-XXXXXX").string();
    EXPECT_NE(::mkdtemp(base.data()), nullptr);
    folder = base;
    fs::create_directories(folder / "docs" / "inner");
    std::ofstream(folder / ".hidden") << "h";
    std::ofstream(folder / "Beta.txt") << "b";
    std::ofstream(folder / "alpha.txt") << "old";
  }
  // The overload with an error code reports a failed removal there and does not throw from the
  // destructor.
  ~SaveFileDialogTest() override {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  // Empty options are filled in here, so a test cannot open the dialog with an empty suggested
  // name this way; it has to clear the field by typing.
  Answer open(SaveFileDialogOptions options = {}) {
    show();
    if (options.folder.empty()) options.folder = folder;
    if (options.suggestedName.empty()) options.suggestedName = "report.txt";
    Answer answer = showSaveFileDialog(home(), std::move(options));
    tester->pumpAndSettle();
    return answer;
  }
  // The text given replaces what the field held: typing "summary.log" over "report.txt" leaves
  // just "summary.log".
  void typeName(const std::string& name) {
    tester->enterText(find::byKey(key(kSaveFileNameKey)), name);
    tester->pumpAndSettle();
  }
  std::string shownFolder() { return tester->widget<Text>(find::byKey(key(kSaveFileFolderKey))).props.data; }
  // Reports a pending future as a failure and reads it as none, without calling value() on it.
  std::optional<fs::path> answered(const Answer& answer) {
    EXPECT_TRUE(answer.isReady());
    return answer.isReady() ? answer.value() : std::nullopt;
  }

  fs::path folder;
};

TEST_F(SaveFileDialogTest, ListsTheFoldersFirstThenTheFilesWithoutHiddenOnes) {
  const FolderListing listing = listFolder(folder);
  EXPECT_TRUE(listing.readable);
  // In byte order "Beta.txt" would come before "alpha.txt"; this order compares letters without
  // case.
  EXPECT_EQ(listing.entries, (std::vector<FolderEntry>{{"docs", true}, {"alpha.txt", false}, {"Beta.txt", false}}));
  // Three entries are visible, so a limit of 2 cuts the list short.
  EXPECT_TRUE(listFolder(folder, 2).truncated);
  EXPECT_FALSE(listFolder(folder / "missing").readable);
}

TEST_F(SaveFileDialogTest, SaveAnswersThePathOfTheTypedNameInTheShownFolder) {
  struct Case {
    const char* what;
    std::string typed;
    std::string extension;
    std::string saved;
  };
  const std::vector<Case> cases = {
      {"the suggested name", "", "", "report.txt"},
      {"a typed name", "summary.log", "", "summary.log"},
      {"spaces around it", "  notes.md ", "", "notes.md"},
      {"the extension added", "config", ".conf", "config.conf"},
      {"the extension kept", "CONFIG.CONF", ".conf", "CONFIG.CONF"},
  };
  // "report.txt" is never created by these rounds, so no replace question comes between the tap
  // and the answer.
  for (const Case& c : cases) {
    Answer answer = open({.extension = c.extension});
    EXPECT_EQ(shownFolder(), folder.string()) << c.what;
    if (!c.typed.empty()) typeName(c.typed);
    tap(kSaveFileSaveKey);
    EXPECT_EQ(answered(answer), std::optional<fs::path>(folder / c.saved)) << c.what;
    EXPECT_FALSE(shows(kSaveFileDialogKey)) << c.what;
  }
  // The iterator does not descend, so the four are "docs", ".hidden", "Beta.txt" and "alpha.txt";
  // "inner" is not counted.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 4) << "the dialog writes nothing";
}

TEST_F(SaveFileDialogTest, FoldersAreEnteredAndLeftAndAFileRowGivesItsName) {
  Answer answer = open();
  tap(saveFileEntryKey("docs"));
  EXPECT_EQ(shownFolder(), (folder / "docs").string());
  EXPECT_TRUE(shows(saveFileEntryKey("inner")));
  EXPECT_FALSE(shows(saveFileEntryKey("alpha.txt")));
  tap(kSaveFileUpKey);
  EXPECT_EQ(shownFolder(), folder.string());
  // A typed name that is a subfolder's opens it, with the suggested name back in the field.
  typeName("docs");
  tap(kSaveFileSaveKey);
  EXPECT_FALSE(answer.isReady());
  EXPECT_EQ(shownFolder(), (folder / "docs").string());
  // The first save only opened "docs"; the second one saves the suggested name there.
  tap(kSaveFileSaveKey);
  EXPECT_EQ(answered(answer), std::optional<fs::path>(folder / "docs" / "report.txt"));

  answer = open();
  tap(saveFileEntryKey("Beta.txt"));
  tap(kSaveFileSaveKey);
  // "report.txt" does not exist and would be answered without a question, so the question proves
  // that the field took the row's name.
  EXPECT_TRUE(shows(kSaveFileReplaceKey)) << "the tapped file's name is the one saved";
}

TEST_F(SaveFileDialogTest, NamesThatAreNoFileOfTheFolderCannotBeSaved) {
  for (const std::string typed : {"", "   ", ".", "..", "a/b.txt"}) {
    Answer answer = open();
    // Entered directly for the empty string too, as the field starts with the suggested name.
    tester->enterText(find::byKey(key(kSaveFileNameKey)), typed);
    tester->pumpAndSettle();
    tap(kSaveFileSaveKey);
    // Enter in the field is a second way to save besides the button, so both must refuse the name.
    press(LogicalKey::enter);
    EXPECT_FALSE(answer.isReady()) << "'" << typed << "'";
    EXPECT_TRUE(shows(kSaveFileDialogKey));
    tap(kSaveFileCancelKey);
  }
}

TEST_F(SaveFileDialogTest, CancelEscapeAndATapOutsideAnswerNone) {
  const std::vector<std::function<void(SaveFileDialogTest&)>> dismissals = {
      [](SaveFileDialogTest& t) { t.tap(kSaveFileCancelKey); },
      [](SaveFileDialogTest& t) { t.press(LogicalKey::escape); },
      [](SaveFileDialogTest& t) {
        t.tester->tapAt({4, 4});
        t.tester->pumpAndSettle();
      }};
  for (const auto& dismiss : dismissals) {
    Answer answer = open();
    // A typed name must not leak into the answer of a dismissed dialog.
    typeName("other.txt");
    dismiss(*this);
    ASSERT_TRUE(answer.isReady());
    EXPECT_EQ(answer.value(), std::nullopt);
    EXPECT_FALSE(shows(kSaveFileDialogKey));
  }
}

TEST_F(SaveFileDialogTest, AnExistingFileIsReplacedOnlyAfterTheUserSaysSo) {
  Answer answer = open();
  typeName("alpha.txt");
  tap(kSaveFileSaveKey);
  ASSERT_TRUE(shows(kSaveFileReplaceKey));
  EXPECT_FALSE(answer.isReady());
  // "Cancel" goes back to the save dialog, which still holds the name.
  tap(kSaveFileReplaceCancelKey);
  EXPECT_FALSE(shows(kSaveFileReplaceKey));
  EXPECT_TRUE(shows(kSaveFileDialogKey));
  EXPECT_FALSE(answer.isReady());
  // No tap on the field comes first, so closing the question must give the focus back to the save
  // dialog.
  press(LogicalKey::enter);
  ASSERT_TRUE(shows(kSaveFileReplaceKey)) << "Enter asks too";
  tap(kSaveFileReplaceConfirmKey);
  EXPECT_EQ(answered(answer), std::optional<fs::path>(folder / "alpha.txt"));
  EXPECT_FALSE(shows(kSaveFileDialogKey));
  std::ifstream in(folder / "alpha.txt");
  // The default-made iterator marks the end of the stream, so this reads the whole file; "old" is
  // what the fixture wrote, even though replacing was confirmed.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");

  // Without the question the path is answered at once.
  answer = open({.confirmReplace = false});
  // The file still exists, so the same name would bring up the question if the option were on.
  typeName("alpha.txt");
  tap(kSaveFileSaveKey);
  EXPECT_FALSE(shows(kSaveFileReplaceKey));
  EXPECT_EQ(answered(answer), std::optional<fs::path>(folder / "alpha.txt"));
}

TEST_F(SaveFileDialogTest, AFolderThatIsGoneShowsItsNearestExistingAncestor) {
  // Neither "gone" nor "deeper" exists, so the dialog has to climb two levels.
  Answer answer = open({.folder = folder / "gone" / "deeper"});
  EXPECT_EQ(shownFolder(), folder.string());
  tap(kSaveFileCancelKey);
}

}  // namespace
}  // namespace korvel::toolkit::ui
