#include "platform/plugins/tray/sim_tray_icon.h"

#include <gtest/gtest.h>

#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::plugins {
namespace {

TEST(SimTrayIconTest, ReportsClicksOnlyWhileTheIconShowsAndOnlyForEnabledItems) {
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor ui{clock};
  SimTrayIcon tray(ui);
  std::vector<TrayEvent> events;
  tray.setListener([&](const TrayEvent& e) { events.push_back(e); });

  tray.click();
  EXPECT_FALSE(tray.clickMenuItem("quit")) << "no icon yet";
  tray.setIcon("/icons/tray.png");
  tray.setContextMenu({{.key = "show", .label = "Show"},
                       {.separator = true},
                       {.key = "more", .label = "More", .submenu = {{.key = "quit", .label = "Quit"}}},
                       {.key = "off", .label = "Off", .enabled = false}});
  tray.click(true);
  EXPECT_TRUE(tray.clickMenuItem("quit"));
  EXPECT_FALSE(tray.clickMenuItem("off"));
  EXPECT_FALSE(tray.clickMenuItem("missing"));
  tray.destroy();
  tray.click();
  ui.runUntilIdle();

  EXPECT_EQ(events, (std::vector<TrayEvent>{{TrayEventKind::rightMouseDown, ""},
                                            {TrayEventKind::rightMouseUp, ""},
                                            {TrayEventKind::menuItemClick, "quit"}}));
  EXPECT_FALSE(tray.iconShown());
}

}  // namespace
}  // namespace korvel::plugins
