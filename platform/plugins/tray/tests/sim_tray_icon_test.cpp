/*
 * Checks the in-memory tray on a virtual clock and executor, acting as the app, the user and the
 * shell in turn. Queued work runs only when the test drains the executor.
 */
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

  // Neither this click nor the menu pick may leave an event behind; the list compared at the end
  // would show it.
  tray.click();
  EXPECT_FALSE(tray.clickMenuItem("quit")) << "no icon yet";
  tray.setIcon("/icons/tray.png");
  tray.setContextMenu({{.key = "show", .label = "Show"},
                       {.separator = true},
                       {.key = "more", .label = "More", .submenu = {{.id = 7, .key = "quit", .label = "Quit"}}},
                       {.key = "off", .label = "Off", .enabled = false}});
  tray.click(true);
  // The item sits inside the "more" submenu, so this also covers the nested search and the
  // reporting of id 7.
  EXPECT_TRUE(tray.clickMenuItem("quit"));
  EXPECT_FALSE(tray.clickMenuItem("off"));
  EXPECT_FALSE(tray.clickMenuItem("missing"));
  tray.destroy();
  tray.click();
  ui.runUntilIdle();

  // Compares the whole list, so the left click after destroy() must be absent as well.
  EXPECT_EQ(events, (std::vector<TrayEvent>{{TrayEventKind::rightMouseDown, "", 0},
                                            {TrayEventKind::rightMouseUp, "", 0},
                                            {TrayEventKind::menuItemClick, "quit", 7}}));
  EXPECT_FALSE(tray.iconShown());
}

TEST(SimTrayIconTest, BoundsFollowTheIconAndTheShell) {
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor ui{clock};
  SimTrayIcon tray(ui);
  auto boundsNow = [&] {
    auto f = tray.bounds();
    // The future is read only after the executor has run dry.
    ui.runUntilIdle();
    return f.value();
  };

  EXPECT_FALSE(boundsNow().has_value()) << "no icon set";
  tray.setIcon("/icons/connected.png");
  ASSERT_TRUE(boundsNow().has_value());
  EXPECT_GT(boundsNow()->width, 0);
  tray.shellRestart();
  EXPECT_FALSE(boundsNow().has_value()) << "the shell dropped the icon";
  tray.setIcon("/icons/connected.png");
  EXPECT_TRUE(boundsNow().has_value()) << "set again after the restart";
  // The icon is still set here; only the shell's refusal to show it removes the bounds.
  tray.setShellShowsIcons(false);
  EXPECT_FALSE(boundsNow().has_value());
}

}  // namespace
}  // namespace korvel::plugins
