#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/win/shell/desktop/linux_shell_port.h"
#include "platform/win/shell/desktop/tests/desktop_tree.h"
#include "windows/host/login/tests/channel_harness.h"
#include "windows/host/programs/installed_programs.h"

namespace korvel::runner {
namespace {

namespace win = platform::win;
using namespace std::chrono_literals;
using toolkit::channels::Bytes;
using toolkit::channels::EncodableList;
using toolkit::channels::EncodableMap;
using toolkit::channels::EncodableValue;
using toolkit::channels::MethodOutcome;
using win::testing::desktopEntry;

// The runner's installed-programs channel over the Linux shell of a fixture desktop session,
// called as the app calls it.
class DesktopProgramsTest : public testing::RunnerChannelTest {
 protected:
  DesktopProgramsTest() : RunnerChannelTest(kInstalledAppsChannel) {}
  ~DesktopProgramsTest() override {
    if (!programs) return;
    programs->ShutdownInstalledPrograms();
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (programs->workerAlive() && std::chrono::steady_clock::now() < until) {
      executor.runUntilIdle();
      std::this_thread::yield();
    }
  }

  void start() {
    programs = std::make_unique<InstalledPrograms>(win::makeLinuxShellPort(tree.variables({{"LANG", "fr_FR.UTF-8"}})),
                                                   executor);
    programs->RegisterInstalledProgramsChannel(messenger);
  }

  MethodOutcome callAndWait(const std::string& method, EncodableValue arguments = {}) {
    auto outcome = invoke(method, std::move(arguments));
    executor.pumpUntil([&] { return outcome.isReady(); }, 10000ms);
    EXPECT_TRUE(outcome.isReady()) << method;
    return outcome.isReady() ? outcome.value() : MethodOutcome::noHandler();
  }

  static QImage image(const MethodOutcome& outcome) {
    const auto* bytes = outcome.value().getIf<Bytes>();
    if (bytes == nullptr) return {};
    return QImage::fromData(bytes->data(), static_cast<int>(bytes->size()), "PNG");
  }

  win::testing::DesktopTree tree;
  std::unique_ptr<InstalledPrograms> programs;
};

TEST_F(DesktopProgramsTest, ListsTheDesktopsApplicationsAndTheirIcons) {
  const std::string mail = tree.program("bin/mail");
  const std::string browser = tree.program("bin/browser");
  tree.write("sys2/icons/hicolor/index.theme",
             "[Icon Theme]\nDirectories=48x48/apps,128x128/apps\n[48x48/apps]\nSize=48\nType=Fixed\n"
             "[128x128/apps]\nSize=128\nType=Fixed\n");
  tree.png("sys2/icons/hicolor/48x48/apps/mail.png", 48, 48);
  tree.png("sys2/icons/hicolor/128x128/apps/mail.png", 128, 128, QColor(200, 0, 0));
  tree.write("data/applications/mail.desktop", desktopEntry("Mail", "mail %u", "Name[fr]=Courrier\nIcon=mail\n"));
  // A second entry of the same program is one program; a hidden one is not listed.
  tree.write("sys1/applications/mail-compose.desktop", desktopEntry("Compose", "mail --compose"));
  tree.write("sys1/applications/browser.desktop", desktopEntry("Browser", "browser %U"));
  tree.write("sys1/applications/helper.desktop", desktopEntry("Helper", "browser --helper", "NoDisplay=true\n"));
  start();

  const EncodableList expected = {EncodableMap{{"packageName", browser}, {"label", "Browser"}},
                                  EncodableMap{{"packageName", mail}, {"label", "Courrier"}}};
  EXPECT_EQ(callAndWait("getLaunchableApps"), MethodOutcome::success(expected));

  // The icon of the size closest to the one asked, drawn at that size.
  const QImage icon = image(callAndWait("getAppIcon", EncodableMap{{"packageName", mail}, {"size", 96}}));
  ASSERT_EQ(icon.size(), QSize(96, 96));
  EXPECT_EQ(QColor(icon.pixel(48, 48)).red(), 200);
  // The app's program key of the path finds the same program.
  std::string key = mail;
  std::replace(key.begin(), key.end(), '/', '\\');
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
  EXPECT_EQ(image(callAndWait("getAppIcon", EncodableMap{{"packageName", key}})).size(), QSize(48, 48));
  // A program without an icon, and one the desktop does not list, answer none.
  EXPECT_EQ(callAndWait("getAppIcon", EncodableMap{{"packageName", browser}}), MethodOutcome::success());
  EXPECT_EQ(callAndWait("getAppIcon", EncodableMap{{"packageName", tree.path("bin/none")}}), MethodOutcome::success());
}

TEST_F(DesktopProgramsTest, AnEmptyDesktopListsNothing) {
  start();
  EXPECT_EQ(callAndWait("getLaunchableApps"), MethodOutcome::success(EncodableList{}));
}

}  // namespace
}  // namespace korvel::runner
