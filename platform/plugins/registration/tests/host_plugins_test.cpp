/*
 * Registers the whole host set in a real PluginRegistry and checks the result from three sides:
 * the order of names, which name published each interface, and one setting followed through to a
 * plugin's answer.
 */
#include "platform/plugins/registration/host_plugins.h"

#include <gtest/gtest.h>

#include "lib/time/virtual_clock.h"
#include "platform/plugins/alert_dialogs/alert_dialogs_plugin.h"
#include "platform/plugins/app_links/app_links_plugin.h"
#include "platform/plugins/audio_recording/audio_recording_plugin.h"
#include "platform/plugins/push_core/push_core_plugin.h"
#include "platform/plugins/screen/screen_plugin.h"
#include "platform/plugins/secure_storage/secure_storage_plugin.h"
#include "platform/plugins/sharing/sharing_plugin.h"
#include "platform/plugins/time_zone/time_zone_plugin.h"
#include "platform/plugins/tray/tray_plugin.h"
#include "platform/plugins/url_launcher/url_launcher_plugin.h"
#include "platform/plugins/window_manager/window_manager_plugin.h"
#include "platform/plugins/wireguard/wireguard_plugin.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/channels/binary_messenger.h"

namespace korvel::plugins {
namespace {

class HostPluginsTest : public ::testing::Test {
 protected:
  // Declared in order of dependence: the executor needs the clock, the messenger needs the
  // executor, and the registry needs both the executor and the messenger.
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor ui{clock};
  toolkit::channels::BinaryMessenger messenger{ui};
  toolkit::engine::PluginRegistry registry{ui, messenger};
};

TEST_F(HostPluginsTest, RegistersTheTwelvePluginsInTheHostsOrder) {
  // An empty storage folder would stand for the default one of the user running the test, so the
  // test names its own.
  registerHostPlugins(registry, {.launchArguments = {"--korvel-login", "korvelvpn://open"},
                                 .secureStorage = {.folder = "/nonexistent/korvel-test"}});

  const std::vector<std::string> order = registry.registrationOrder();
  // This must be an ASSERT: the loop indexes kHostPluginOrder by the size of order, and a longer
  // order would read past the array's end.
  ASSERT_EQ(order.size(), kHostPluginOrder.size());
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], kHostPluginOrder[i]) << i;

  // The order alone shows only that the names were registered. These lines also prove that each
  // interface was published, and through the registrar of the expected name.
  EXPECT_EQ(registry.publisherOf<AppLinks>(), "app_links");
  EXPECT_EQ(registry.publisherOf<PushCore>(), "push_core");
  EXPECT_EQ(registry.publisherOf<AlertDialogs>(), "alert_dialogs");
  EXPECT_EQ(registry.publisherOf<SecureStorage>(), "secure_storage");
  EXPECT_EQ(registry.publisherOf<LocalTimeZone>(), "time_zone");
  EXPECT_EQ(registry.publisherOf<AudioRecorder>(), "audio_recording");
  EXPECT_EQ(registry.publisherOf<ScreenInformation>(), "screen");
  EXPECT_EQ(registry.publisherOf<Sharing>(), "sharing");
  EXPECT_EQ(registry.publisherOf<TrayIcon>(), "tray");
  EXPECT_EQ(registry.publisherOf<UrlLauncher>(), "url_launcher");
  EXPECT_EQ(registry.publisherOf<WindowManager>(), "window_manager");
  EXPECT_EQ(registry.publisherOf<WireguardTunnel>(), "wireguard");

  // Shows that launchArguments reach the app-links plugin: of the two arguments, "--korvel-login"
  // is passed over and the link is answered. The future is read after the executor has run.
  auto link = registry.get<AppLinks>()->initialLink();
  ui.runUntilIdle();
  EXPECT_EQ(link.value(), std::optional<std::string>("korvelvpn://open"));
}

}  // namespace
}  // namespace korvel::plugins
