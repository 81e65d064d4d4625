#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/material/theme/theme.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/pickers/save_file_dialog.h"
#include "platform/win/dialogs/save_dialog_port.h"
#include "platform/win/files/file_port.h"
#include "platform/win/identity/identity_port.h"
#include "windows/host/export/artifact_export_channel.h"
#include "windows/host/login/tests/channel_harness.h"

namespace korvel::runner {
namespace {

namespace fs = std::filesystem;
namespace ui = toolkit::ui;
namespace win = platform::win;
using toolkit::channels::Bytes;
using toolkit::channels::EncodableMap;
using toolkit::channels::MethodOutcome;

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// The Linux program's export on a desktop without a portal: the channel asks with the save
// dialog drawn in the window (its bus cannot be reached, so no portal answers) and writes
// the real file system.
class ArtifactExportWindowTest : public testing::RunnerChannelTest {
 protected:
  ArtifactExportWindowTest() : RunnerChannelTest(kArtifactExportChannel) {
    ui::text_testing::ensureGuiApplication();
    std::string base = (fs::temp_directory_path() / "korvel-export-window-XXXXXX").string();
    EXPECT_NE(::mkdtemp(base.data()), nullptr);
    folder = base;
    fs::create_directories(folder / "exports");
    std::ofstream(folder / "exports" / "korvel.conf") << "old content";
    setenv("HOME", folder.c_str(), 1);
    serve([this](toolkit::channels::MethodCall call, toolkit::channels::MethodResult result) {
      channel.HandleMethodCall(std::move(call), std::move(result));
    });
    tester.pumpWidget(ui::Localizations::create(
        {.localizations = std::make_shared<const toolkit::l10n::Localizations>(
             toolkit::l10n::Localizations::empty(toolkit::l10n::Locale("en"))),
         .child = ui::Theme::create({.data = ui::ThemeData::fromSeed(ui::Color(0xFF3DDC84)),
                                     .child = ui::Navigator::create({.routes = {{"/", [](ui::BuildContext&) {
                                                                       return ui::SizedBox::create({});
                                                                     }}}})})}));
  }
  ~ArtifactExportWindowTest() override {
    if (previousHome) {
      setenv("HOME", previousHome->c_str(), 1);
    } else {
      unsetenv("HOME");
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  toolkit::async::Future<MethodOutcome> startExport() {
    auto outcome = invoke("saveArtifact", EncodableMap{{"fileName", "korvel.conf"},
                                                        {"mediaType", "text/plain"},
                                                        {"bytes", Bytes{'n', 'e', 'w'}}});
    tester.pumpAndSettle();
    return outcome;
  }
  void tap(const std::string& k) {
    tester.tap(ui::find::byKey(key(k)));
    tester.pumpAndSettle();
    executor.runUntilIdle();
  }
  void typeName(const std::string& name) {
    tester.enterText(ui::find::byKey(key(ui::kSaveFileNameKey)), name);
    tester.pumpAndSettle();
  }
  static std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::size_t entriesOf(const fs::path& path) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(path), fs::directory_iterator()));
  }

  std::optional<std::string> previousHome =
      std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
  fs::path folder;
  ui::WidgetTester tester{clock, ui::WidgetTesterOptions{.fonts = ui::text_testing::testFontRegistry()}};
  std::unique_ptr<win::SaveDialogPort> dialogPort =
      win::makeLinuxSaveDialogPort(tester.executor(), "unix:path=/nonexistent/korvel-bus");
  std::unique_ptr<win::FilePort> files = win::makeLinuxFilePort();
  std::unique_ptr<win::IdentityPort> identity = win::makeLinuxIdentityPort();
  ArtifactExportChannel channel{*dialogPort, *files, *identity};
};

TEST_F(ArtifactExportWindowTest, TheFileIsWrittenWhereTheDialogSays) {
  auto outcome = startExport();
  ASSERT_EQ(ui::find::byKey(key(ui::kSaveFileDialogKey)).count(), 1u) << "the dialog shows in the window";
  EXPECT_FALSE(outcome.isReady());
  tap(ui::saveFileEntryKey("exports"));
  typeName("office.conf");
  tap(ui::kSaveFileSaveKey);
  ASSERT_TRUE(outcome.isReady());
  EXPECT_EQ(outcome.value(), MethodOutcome::success("completed"));
  EXPECT_EQ(contents(folder / "exports" / "office.conf"), "new");
  EXPECT_EQ(contents(folder / "exports" / "korvel.conf"), "old content");
  EXPECT_EQ(entriesOf(folder / "exports"), 2u);
}

TEST_F(ArtifactExportWindowTest, AnExistingFileIsReplacedOnlyWhenTheUserSaysSoAndCancelWritesNothing) {
  auto outcome = startExport();
  tap(ui::saveFileEntryKey("exports"));
  tap(ui::kSaveFileSaveKey);
  ASSERT_EQ(ui::find::byKey(key(ui::kSaveFileReplaceKey)).count(), 1u);
  tap(ui::kSaveFileReplaceCancelKey);
  tap(ui::kSaveFileCancelKey);
  ASSERT_TRUE(outcome.isReady());
  EXPECT_EQ(outcome.value(), MethodOutcome::success("cancelled"));
  EXPECT_EQ(contents(folder / "exports" / "korvel.conf"), "old content");

  outcome = startExport();
  tap(ui::saveFileEntryKey("exports"));
  tap(ui::kSaveFileSaveKey);
  EXPECT_FALSE(outcome.isReady());
  tap(ui::kSaveFileReplaceConfirmKey);
  ASSERT_TRUE(outcome.isReady());
  EXPECT_EQ(outcome.value(), MethodOutcome::success("completed"));
  EXPECT_EQ(contents(folder / "exports" / "korvel.conf"), "new");
  EXPECT_EQ(entriesOf(folder / "exports"), 1u);
}

}  // namespace
}  // namespace korvel::runner
