/*
 * Drives the toolkit's own save dialog through the port that the Linux program gets where no
 * portal is reachable. The fixture points HOME at a fresh temporary folder containing
 * exports/old.conf; open(), tap() and typeName() play the user and let the widgets settle after
 * each step. The callback stores its result in answer, which the tests compare with paths in that
 * folder. showWindow() has to come before open(), because the dialog is drawn in the window's
 * tree.
 */
#include "platform/win/dialogs/toolkit_save_dialog.h"

#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/l10n/translations.h"
#include "platform/toolkit/ui/material/theme/theme.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/pickers/save_file_dialog.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/win/dialogs/portal_save_dialog.h"
#include "platform/win/dialogs/save_dialog_port.h"
#include "testing/support/source_root.h"

namespace korvel::platform::win {
namespace {

namespace fs = std::filesystem;
namespace ui = toolkit::ui;
namespace l10n = toolkit::l10n;

// The dialog draws with Qt GUI: the program's application is a GUI one, made before any test
// of this binary makes a plain one for its bus (the portal tests).
class GuiApplicationFirst : public ::testing::Environment {
 public:
  void SetUp() override {
    // Qt allows one application object. If one exists already, _app stays null and TearDown()
    // deletes nothing.
    if (QCoreApplication::instance() != nullptr) return;
    // Must be set before the application is built, which reads it. A platform named in the
    // environment wins; otherwise offscreen needs no display.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    _app = new QGuiApplication(_argc, _argv);
  }
  void TearDown() override { delete _app; }

 private:
  // QGuiApplication keeps referring to argc and argv for as long as it lives, so they are members
  // and not locals of SetUp().
  int _argc = 1;
  char _name[32] = "korvel_win_dialogs_tests";
  char* _argv[2] = {_name, nullptr};
  QGuiApplication* _app = nullptr;
};
::testing::Environment* const kGuiApplicationFirst = ::testing::AddGlobalTestEnvironment(new GuiApplicationFirst);

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// Reads the app's own translation files from the source tree, so that words such as "Speichern"
// are checked as the app has them.
std::shared_ptr<const l10n::Localizations> appTexts(const std::string& language) {
  const fs::path folder = korvel::testing::sourceRoot() / "app" / "assets" / "translations";
  auto read = [&](const std::string& name) {
    std::ifstream in(folder / (name + ".json"));
    return l10n::Translations::parse(std::string(std::istreambuf_iterator<char>(in), {}));
  };
  return std::make_shared<const l10n::Localizations>(l10n::Locale(language), read(language), l10n::Locale("en"),
                                                     read("en"));
}

// The program's port on a desktop without a portal (its bus cannot be reached), over a
// window whose tree holds the app's texts and a root navigator.
class ToolkitSaveDialogTest : public ::testing::Test {
 protected:
  ToolkitSaveDialogTest() {
    ui::text_testing::ensureGuiApplication();
    // mkdtemp() replaces the six X in place, so the string must be writable and afterwards holds
    // the real folder name.
    std::string base = (fs::temp_directory_path() / "korvel-toolkit-dialog-XXXXXX").string();
    EXPECT_NE(::mkdtemp(base.data()), nullptr);
    folder = base;
    fs::create_directories(folder / "exports");
    std::ofstream(folder / "exports" / "old.conf") << "old";
    // The port already exists when this body runs, so the tests rely on HOME being looked up when
    // a dialog opens.
    setenv("HOME", folder.c_str(), 1);
  }
  ~ToolkitSaveDialogTest() override {
    // A HOME that was unset is unset again, not left as an empty string.
    if (previousHome) {
      setenv("HOME", previousHome->c_str(), 1);
    } else {
      unsetenv("HOME");
    }
    // With an error_code remove_all() reports a failed removal there instead of throwing out of
    // the destructor.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  void showWindow(const std::string& language) {
    // Texts and theme sit above the navigator, where everything it shows can look them up. The
    // home route is an empty box, so texts found later belong to the dialog.
    tester.pumpWidget(ui::Localizations::create(
        {.localizations = appTexts(language),
         .child = ui::Theme::create({.data = ui::ThemeData::fromSeed(ui::Color(0xFF3DDC84)),
                                     .child = ui::Navigator::create({.routes = {{"/", [](ui::BuildContext&) {
                                                                       return ui::SizedBox::create({});
                                                                     }}}})})}));
  }
  void open(const SaveDialogRequest& request) {
    port->show(request, [this](SaveDialogAnswer a) { answer = a; });
    // Also fails on an answer left from an earlier dialog: a test that opens two must reset it in
    // between.
    EXPECT_FALSE(answer.has_value()) << "never inside show()";
    tester.pumpAndSettle();
  }
  void tap(const std::string& k) {
    tester.tap(ui::find::byKey(key(k)));
    tester.pumpAndSettle();
  }
  void typeName(const std::string& name) {
    tester.enterText(ui::find::byKey(key(ui::kSaveFileNameKey)), name);
    tester.pumpAndSettle();
  }
  // Here the key belongs to the button, so its label is sought among the Text widgets below it;
  // the folder line carries its key on the Text itself.
  std::string textOf(const std::string& k) {
    return tester.widget<ui::Text>(ui::find::descendant(ui::find::byKey(key(k)), ui::find::byType<ui::Text>())).props.data;
  }

  // Member initialisers run before the constructor's body, so this saves HOME before it is
  // changed.
  std::optional<std::string> previousHome =
      std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
  fs::path folder;
  // Declared before the port, which takes its executor: the tester must be built first and
  // destroyed after it.
  ui::WidgetTester tester{ui::WidgetTesterOptions{.fonts = ui::text_testing::testFontRegistry()}};
  // No socket exists at this address, so the portal is not found even on a desktop that runs one.
  std::unique_ptr<SaveDialogPort> port = makeLinuxSaveDialogPort(tester.executor(), "unix:path=/nonexistent/korvel-bus");
  std::optional<SaveDialogAnswer> answer;
};

TEST_F(ToolkitSaveDialogTest, ATypedNameSavedIsTheAnswerAndTheNextDialogOpensInItsFolder) {
  showWindow("en");
  open({.suggestedName = "korvel.conf", .filters = {{"Configuration", "*.conf"}}});
  EXPECT_EQ(tester.widget<ui::Text>(ui::find::byKey(key(ui::kSaveFileFolderKey))).props.data, folder.string())
      << "the first dialog opens in the home folder";
  tap(ui::saveFileEntryKey("exports"));
  // Typed without an extension: the filter *.conf turns "office" into office.conf.
  typeName("office");
  tap(ui::kSaveFileSaveKey);
  EXPECT_EQ(answer, SaveDialogAnswer::chosen((folder / "exports" / "office.conf").string()))
      << "the filter's extension is added";

  answer.reset();
  // Opened on the same port, which starts in exports, where the last file was saved, and no longer
  // in the home folder.
  open({.suggestedName = "korvel.conf"});
  EXPECT_EQ(tester.widget<ui::Text>(ui::find::byKey(key(ui::kSaveFileFolderKey))).props.data,
            (folder / "exports").string());
  tap(ui::kSaveFileCancelKey);
  EXPECT_EQ(answer, SaveDialogAnswer::cancelled());
}

TEST_F(ToolkitSaveDialogTest, TheTextsAreTheAppsInTheUsersLanguage) {
  showWindow("de");
  open({.suggestedName = "old.conf"});
  EXPECT_EQ(textOf(ui::kSaveFileSaveKey), "Speichern");
  EXPECT_EQ(textOf(ui::kSaveFileCancelKey), "Abbrechen");
  EXPECT_EQ(ui::find::text("Speichern unter").count(), 1u);
  tap(ui::saveFileEntryKey("exports"));
  // The fixture put an old.conf into exports, so Save asks about replacing it instead of
  // answering.
  tap(ui::kSaveFileSaveKey);
  EXPECT_EQ(textOf(ui::kSaveFileReplaceConfirmKey), "Ersetzen");
  EXPECT_EQ(ui::find::text("„old.conf“", true).count(), 1u);
  EXPECT_FALSE(answer.has_value()) << "nothing is chosen before the user says to replace";
  tap(ui::kSaveFileReplaceConfirmKey);
  EXPECT_EQ(answer, SaveDialogAnswer::chosen((folder / "exports" / "old.conf").string()));
}

TEST_F(ToolkitSaveDialogTest, APathLongerThanTheNameBufferIsAnError) {
  showWindow("en");
  // "/a.txt" adds 6 characters to the folder, so the path is exactly as long as the buffer. That
  // is already an error, as in the portal's port: the length must stay below the size, and a
  // buffer of one more would do.
  open({.suggestedName = "a.txt", .nameBufferChars = folder.string().size() + 6});
  tap(ui::kSaveFileSaveKey);
  EXPECT_EQ(answer, SaveDialogAnswer::error(kSaveDialogBufferTooSmall));
}

}  // namespace
}  // namespace korvel::platform::win
