#include "app/services/installed_apps/installed_apps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/utils/testing/app_loop_test.h"
#include "platform/toolkit/channels/binary_messenger.h"
#include "testing/fakes/channels/scripted_channel.h"

namespace korvel::app {

void PrintTo(const InstalledAppInfo& app, std::ostream* out) { *out << app.toString(); }

namespace {

namespace channels = toolkit::channels;
using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;
using korvel::testing::fakes::Reply;
using korvel::testing::fakes::ScriptedChannel;

EncodableMap program(const std::string& path, std::optional<std::string> label) {
  EncodableMap entry{{EncodableValue("packageName"), EncodableValue(path)}};
  if (label) entry.set(EncodableValue("label"), EncodableValue(*label));
  return entry;
}

class InstalledAppsTest : public testing::AppLoopTest {
 protected:
  std::vector<InstalledAppInfo> listed() { return await(apps.launchableApps()); }
  AppIconBytes icon(const std::string& key) { return await(apps.appIcon(key)); }

  std::pair<std::unique_ptr<channels::BinaryMessenger>, std::unique_ptr<channels::BinaryMessenger>> ends =
      channels::BinaryMessenger::linkedPair(executor);
  ScriptedChannel runner{AndroidInstalledApps::kChannel, *ends.first};
  AndroidInstalledApps apps{*ends.second};
};

TEST_F(InstalledAppsTest, TheListHoldsOneWindowsRecordPerKeySortedByLabel) {
  runner.script("getLaunchableApps",
                {Reply::value(EncodableList{
                    program("C:\\Apps\\Chat\\app-1.2.3\\Chat.exe", std::string("b")),
                    program("C:\\Tools\\Editor.exe", std::string("A")),
                    program("C:\\APPS\\chat\\app-1.2.4\\chat.exe", std::string("later chat")),
                    program("C:\\Tools\\Unnamed.exe", std::nullopt),
                    program("C:\\Tools\\blank.exe", std::string("")),
                    EncodableMap{{EncodableValue("label"), EncodableValue("no package")}},
                    EncodableValue(7),
                    program("C:\\Tools\\lower.exe", std::string("a")),
                })});
  const std::vector<InstalledAppInfo> apps1 = listed();
  ASSERT_EQ(apps1.size(), 5u);
  // "A" and "a" (either order) before "b"; a missing or empty label is the path.
  EXPECT_EQ(std::set<std::string>({apps1[0].label(), apps1[1].label()}), (std::set<std::string>{"A", "a"}));
  EXPECT_EQ(apps1[2], InstalledAppInfo("c:\\apps\\chat\\app-*\\chat.exe", "b", false));
  EXPECT_EQ(apps1[3], InstalledAppInfo("c:\\tools\\blank.exe", "C:\\Tools\\blank.exe", false));
  EXPECT_EQ(apps1[4], InstalledAppInfo("c:\\tools\\unnamed.exe", "C:\\Tools\\Unnamed.exe", false));
  // The key of the two chat versions remembers the path listed last.
  EXPECT_EQ(apps.pathOf("c:\\apps\\chat\\app-*\\chat.exe"), "C:\\APPS\\chat\\app-1.2.4\\chat.exe");
}

TEST_F(InstalledAppsTest, OnlyANonEmptyListIsKept) {
  runner.script("getLaunchableApps",
                {Reply::value(EncodableValue()), Reply::value(EncodableList{}), Reply::error("WINDOW_CLOSING"),
                 Reply::notImplemented(),
                 Reply::value(EncodableList{program("C:\\Tools\\Editor.exe", std::string("Editor"))})});
  for (int empty = 0; empty < 4; ++empty) EXPECT_TRUE(listed().empty()) << empty;
  EXPECT_EQ(listed().size(), 1u);
  EXPECT_EQ(listed().size(), 1u);
  EXPECT_EQ(runner.callCount("getLaunchableApps"), 5u);
  // The list with system programs is a list of its own.
  runner.script("getLaunchableApps", {Reply::value(EncodableList{})});
  EXPECT_TRUE(await(apps.launchableApps(true)).empty());
  EXPECT_EQ(runner.callCount("getLaunchableApps"), 6u);
  EXPECT_TRUE(unhandled.empty());
}

TEST_F(InstalledAppsTest, WithoutARunnerHandlerTheListIsEmpty) {
  auto [runnerEnd, appEnd] = channels::BinaryMessenger::linkedPair(executor);
  AndroidInstalledApps alone{*appEnd};
  EXPECT_TRUE(await(alone.launchableApps()).empty());
  EXPECT_EQ(await(alone.appIcon("c:\\tools\\editor.exe")), std::nullopt);
  AndroidInstalledApps unplugged;
  EXPECT_TRUE(await(unplugged.launchableApps()).empty());
}

TEST_F(InstalledAppsTest, IconsAreAskedOncePerKeyWithTheListedPath) {
  runner.script("getLaunchableApps",
                {Reply::value(EncodableList{program("C:\\Apps\\Chat\\app-1.2.3\\Chat.exe", std::string("Chat"))})});
  ASSERT_EQ(listed().size(), 1u);
  const channels::Bytes png{0x89, 'P', 'N', 'G'};
  runner.script("getAppIcon", {Reply::after(std::chrono::seconds(1), Reply::value(EncodableValue(png)))});
  // Two callers while the request runs share it.
  auto first = apps.appIcon("c:\\apps\\chat\\app-*\\chat.exe");
  auto second = apps.appIcon("c:\\apps\\chat\\app-*\\chat.exe");
  executor.runUntilIdle();
  ASSERT_EQ(runner.callCount("getAppIcon"), 1u);
  const korvel::testing::fakes::RecordedCall call = runner.calls("getAppIcon")[0];
  EXPECT_EQ(call.text("packageName"), "C:\\Apps\\Chat\\app-1.2.3\\Chat.exe");
  EXPECT_EQ(*call.argument("size"), EncodableValue(96));
  EXPECT_EQ(await(first), png);
  EXPECT_EQ(await(second), png);
  EXPECT_EQ(icon("c:\\apps\\chat\\app-*\\chat.exe"), png);
  EXPECT_EQ(runner.callCount("getAppIcon"), 1u);
}

TEST_F(InstalledAppsTest, IconsWithoutAPathOrWithAFailedRequestStayNone) {
  // A key with "*" that no list named is not asked for.
  EXPECT_EQ(icon("c:\\apps\\chat\\app-*\\chat.exe"), std::nullopt);
  EXPECT_EQ(runner.callCount("getAppIcon"), 0u);
  // A key loaded from storage is asked for as it is; its failure is kept for the process.
  runner.script("getAppIcon", {Reply::error("WINDOW_CLOSING")});
  runner.setDefault("getAppIcon", Reply::value(EncodableValue(channels::Bytes{1})));
  EXPECT_EQ(icon("c:\\tools\\editor.exe"), std::nullopt);
  EXPECT_EQ(runner.calls("getAppIcon")[0].text("packageName"), "c:\\tools\\editor.exe");
  EXPECT_EQ(icon("c:\\tools\\editor.exe"), std::nullopt);
  EXPECT_EQ(runner.callCount("getAppIcon"), 1u);
  // A reply that is no bytes is none.
  runner.script("getAppIcon", {Reply::value(EncodableValue("png"))});
  EXPECT_EQ(icon("c:\\tools\\other.exe"), std::nullopt);
}

}  // namespace
}  // namespace korvel::app
